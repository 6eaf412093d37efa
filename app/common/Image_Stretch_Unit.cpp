/*
 * Resamples a 32-bit bitmap onto part of a larger drawn rectangle and writes opaque pixels into a
 * caller's buffer. Stretch_Nearest maps each output pixel to one source pixel through
 * Nearest_Source. Stretch_Lanczos builds one weight table per axis with Lanczos_Taps, which
 * samples Lanczos3, and then filters in two passes: a horizontal pass over only the source rows
 * that the vertical taps reach, then a vertical pass. Lanczos_Channel runs the same two passes on
 * a single strided 8-bit channel. Positions are given in drawn-rectangle coordinates, so a region
 * drawn on its own matches the same pixels of a full stretch.
 */
#include "app/common/Image_Stretch_Unit.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qrn {

// The Lanczos pass reads bytes 0, 1 and 2 of each pixel as blue, green and red. That reading holds
// only for this byte order of 0xAARRGGBB words.
static_assert(std::endian::native == std::endian::little, "channel offsets assume 0xAARRGGBB as B, G, R, A bytes");

// Computed in integers: (2d + 1) n / (2 drawn) is the centre of drawn pixel d mapped onto the
// source, then floored. For example, with drawn 2 and n 5, d 0 gives 5 / 4 = 1 and d 1 gives 15 /
// 4 = 3. An empty axis returns 0, and the clamp keeps every result in 0..n-1.
int32_t Nearest_Source(int32_t d, int32_t drawn, int32_t n) {
  if (drawn <= 0 || n <= 0) return 0;
  const int64_t s = ((2 * int64_t(d) + 1) * n) / (2 * int64_t(drawn));
  return int32_t(std::clamp<int64_t>(s, 0, n - 1));
}

void Stretch_Nearest(const TBitmap32& src, const TStretch_Region& r, uint32_t* out, int32_t stride) {
  const int32_t bw = src.Width(), bh = src.Height();
  if (bw <= 0 || bh <= 0 || r.Width <= 0 || r.Height <= 0) return;
  // The source column of each output column is computed once per region and shared by every row.
  std::vector<int32_t> xs(size_t(r.Width));
  for (int32_t i = 0; i < r.Width; ++i) xs[size_t(i)] = Nearest_Source(r.X0 + i, r.Drawn_Width, bw);
  const int32_t* xi = xs.data();
  int32_t last_sy = -1;
  const uint32_t* last_row = nullptr;
  for (int32_t j = 0; j < r.Height; ++j) {
    const int32_t sy = Nearest_Source(r.Y0 + j, r.Drawn_Height, bh);
    uint32_t* o = out + int64_t(j) * stride;
    // When enlarging, several output rows map to the same source row. The row already written is
    // copied instead of being sampled again.
    if (sy == last_sy && last_row) {  // same source row as the line above: copy it
      std::copy(last_row, last_row + r.Width, o);
      continue;
    }
    const TColor32* line = src.Scan_Line(sy);
    // The source alpha is discarded and every output pixel is forced opaque.
    for (int32_t i = 0; i < r.Width; ++i) o[i] = line[xi[i]] | 0xFF000000u;
    last_sy = sy;
    last_row = o;
  }
}

double Lanczos3(double x) {
  x = std::fabs(x);
  // The limit of the kernel at 0 is 1, and returning it directly avoids the division 0 / 0.
  if (x < 1e-9) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = M_PI * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Each output position maps back to the source centre (d + 0.5) x ratio - 0.5. The kernel reaches
// 3 source pixels either side, widened by the shrink factor when shrinking. For example, with n 4,
// drawn 8 and d 0, the centre is -0.25 and the taps run from -3 to 2. Taps -3..-1 fold into index
// 0, which gives First 0 and three weights.
std::vector<TFilter_Taps> Lanczos_Taps(int32_t n, int32_t drawn, int32_t d0, int32_t count) {
  std::vector<TFilter_Taps> taps(size_t(std::max(count, 0)));
  if (n <= 0 || drawn <= 0) return taps;
  const double ratio = double(n) / double(drawn);
  const double f = std::max(1.0, ratio);  // shrinking widens the kernel
  const double support = 3.0 * f;
  for (int32_t k = 0; k < count; ++k) {
    const double centre = (double(d0 + k) + 0.5) * ratio - 0.5;
    const int32_t lo = int32_t(std::ceil(centre - support)), hi = int32_t(std::floor(centre + support));
    const int32_t first = std::clamp(lo, 0, n - 1), last = std::clamp(hi, 0, n - 1);
    TFilter_Taps& t = taps[size_t(k)];
    t.First = first;
    t.Weights.assign(size_t(last - first + 1), 0.0f);
    double sum = 0.0;
    std::vector<double> w(t.Weights.size(), 0.0);
    for (int32_t i = lo; i <= hi; ++i) {
      const double v = Lanczos3((double(i) - centre) / f);
      const int32_t at = std::clamp(i, 0, n - 1);  // edge samples repeat
      w[size_t(at - first)] += v;
      sum += v;
    }
    // A zero sum would divide by zero, so in that case the weights are left unnormalised.
    if (std::fabs(sum) < 1e-12) sum = 1.0;
    for (size_t i = 0; i < w.size(); ++i) t.Weights[i] = float(w[i] / sum);
  }
  return taps;
}

void Lanczos_Channel(const uint8_t* src, int32_t pitch, int32_t row_pitch, const std::vector<TFilter_Taps>& columns,
                     const std::vector<TFilter_Taps>& rows, uint8_t* dst, int32_t dst_pitch, int32_t dst_row_pitch) {
  // Nothing is written when either tap list is empty.
  if (columns.empty() || rows.empty()) return;
  // Source rows that the row taps reach.
  int32_t r0 = rows.front().First, r1 = r0;
  for (const TFilter_Taps& t : rows) {
    r0 = std::min(r0, t.First);
    r1 = std::max(r1, t.First + int32_t(t.Weights.size()) - 1);
  }
  const size_t cw = columns.size();
  // mid holds one horizontally filtered value per output column for each source row r0..r1. Each
  // source row is filtered once, even though the windows of neighbouring output rows overlap.
  std::vector<float> mid(size_t(r1 - r0 + 1) * cw);
  for (int32_t y = r0; y <= r1; ++y) {
    const uint8_t* line = src + int64_t(y) * row_pitch;
    float* m = mid.data() + size_t(y - r0) * cw;
    for (size_t i = 0; i < cw; ++i) {
      const TFilter_Taps& t = columns[i];
      const uint8_t* p = line + int64_t(t.First) * pitch;
      float acc = 0.0f;
      for (float w : t.Weights) {
        acc += w * float(*p);
        p += pitch;
      }
      m[i] = acc;
    }
  }
  std::vector<float> acc(cw);
  for (size_t j = 0; j < rows.size(); ++j) {
    const TFilter_Taps& t = rows[j];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (size_t k = 0; k < t.Weights.size(); ++k) {
      const float w = t.Weights[k];
      const float* m = mid.data() + size_t(t.First + int32_t(k) - r0) * cw;
      for (size_t i = 0; i < cw; ++i) acc[i] += w * m[i];
    }
    uint8_t* o = dst + int64_t(j) * dst_row_pitch;
    for (size_t i = 0; i < cw; ++i) {
      // nearbyint rounds in the current rounding mode, which is to nearest by default, before the
      // value is clamped to a byte.
      const float v = std::nearbyint(acc[i]);
      o[int64_t(i) * dst_pitch] = uint8_t(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    }
  }
}

void Stretch_Lanczos(const TBitmap32& src, const TStretch_Region& r, uint32_t* out, int32_t stride) {
  const int32_t bw = src.Width(), bh = src.Height();
  if (bw <= 0 || bh <= 0 || r.Width <= 0 || r.Height <= 0) return;
  const auto columns = Lanczos_Taps(bw, r.Drawn_Width, r.X0, r.Width);
  const auto rows = Lanczos_Taps(bh, r.Drawn_Height, r.Y0, r.Height);
  // The three colour channels go through the single-channel resampler together: one horizontal pass over
  // the source rows the row taps reach into one plane per channel, then the vertical pass.
  int32_t r0 = rows.front().First, r1 = r0;
  for (const TFilter_Taps& t : rows) {
    r0 = std::min(r0, t.First);
    r1 = std::max(r1, t.First + int32_t(t.Weights.size()) - 1);
  }
  const size_t cw = columns.size(), plane = size_t(r1 - r0 + 1) * cw;
  // Column taps as one fixed-width table (zero-padded), so the inner loop has a constant length.
  size_t k_max = 1;
  for (const TFilter_Taps& t : columns) k_max = std::max(k_max, t.Weights.size());
  // The fixed-width table is used only when the widest tap window fits inside a source row.
  // Otherwise each column walks its own taps.
  const bool fixed = int32_t(k_max) <= bw;
  std::vector<int32_t> first(cw);
  std::vector<float> weights(fixed ? cw * k_max : 0, 0.0f);
  if (fixed) {
    for (size_t i = 0; i < cw; ++i) {
      const TFilter_Taps& t = columns[i];
      // Moving the start left keeps all k_max reads inside the row. The real weights are placed at
      // offset First - f and the rest of the window stays zero, so the sum does not change.
      const int32_t f = std::min(t.First, bw - int32_t(k_max));  // keep the window inside the row
      first[i] = f;
      for (size_t k = 0; k < t.Weights.size(); ++k) weights[i * k_max + size_t(t.First - f) + k] = t.Weights[k];
    }
  }
  // Three planes in the order blue, green, red, each (r1 - r0 + 1) x cw floats.
  std::vector<float> mid(3 * plane);
  for (int32_t y = r0; y <= r1; ++y) {
    const uint8_t* line = reinterpret_cast<const uint8_t*>(src.Scan_Line(y));
    float* m0 = mid.data() + size_t(y - r0) * cw;
    float* m1 = m0 + plane;
    float* m2 = m1 + plane;
    for (size_t i = 0; i < cw; ++i) {
      float b = 0, g = 0, rr = 0;
      if (fixed) {
        const uint8_t* p = line + int64_t(first[i]) * 4;  // bytes B, G, R, A
        const float* w = weights.data() + i * k_max;
        for (size_t k = 0; k < k_max; ++k, p += 4) {
          b += w[k] * float(p[0]);
          g += w[k] * float(p[1]);
          rr += w[k] * float(p[2]);
        }
      } else {
        const TFilter_Taps& t = columns[i];
        const uint8_t* p = line + int64_t(t.First) * 4;
        for (float w : t.Weights) {
          b += w * float(p[0]);
          g += w * float(p[1]);
          rr += w * float(p[2]);
          p += 4;
        }
      }
      m0[i] = b;
      m1[i] = g;
      m2[i] = rr;
    }
  }
  std::vector<float> acc(3 * cw);
  for (size_t j = 0; j < rows.size(); ++j) {
    const TFilter_Taps& t = rows[j];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int c = 0; c < 3; ++c) {
      float* a = acc.data() + size_t(c) * cw;
      for (size_t k = 0; k < t.Weights.size(); ++k) {
        const float w = t.Weights[k];
        const float* m = mid.data() + size_t(c) * plane + size_t(t.First + int32_t(k) - r0) * cw;
        for (size_t i = 0; i < cw; ++i) a[i] += w * m[i];
      }
    }
    uint32_t* o = out + int64_t(j) * stride;
    const float* ab = acc.data();
    const float* ag = ab + cw;
    const float* ar = ag + cw;
    for (size_t i = 0; i < cw; ++i) {
      // Negative lobes of the kernel can push sums below 0 or above 255, so each value is clamped
      // before it is rounded.
      auto byte = [](float v) { return uint32_t(std::lrint(std::clamp(v, 0.0f, 255.0f))); };
      // The blue, green and red planes are repacked as 0xFFRRGGBB.
      o[i] = 0xFF000000u | byte(ar[i]) << 16 | byte(ag[i]) << 8 | byte(ab[i]);
    }
  }
}

}  // namespace qrn
