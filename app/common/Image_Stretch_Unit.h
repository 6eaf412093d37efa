#pragma once
// Stretching a 32-bit bitmap onto a drawn rectangle, one visible region at a time: nearest neighbour, or
// Lanczos-3 on each colour channel. Toolkit-free; the output is opaque (alpha 0xFF), the input's alpha is
// ignored (colour voxels come with alpha 0).

#include <cstdint>
#include <vector>

#include <cstddef>  // size_t for the bitmap header
#include "base/Bitmap32_Unit.h"

namespace qrn {

// A region of the drawn rectangle (dw x dh, the whole bitmap stretched onto it): the pixels x0..x0+w-1,
// y0..y0+h-1 of the drawn rectangle are written to `out` (row stride `stride` pixels). The region must lie
// inside the drawn rectangle.
struct TStretch_Region {
  int32_t Drawn_Width = 0, Drawn_Height = 0;
  int32_t X0 = 0, Y0 = 0, Width = 0, Height = 0;
};

void Stretch_Nearest(const TBitmap32& src, const TStretch_Region& region, uint32_t* out, int32_t stride);
void Stretch_Lanczos(const TBitmap32& src, const TStretch_Region& region, uint32_t* out, int32_t stride);

// The source pixel that drawn position d (0..drawn-1) shows along one axis: floor((d + 0.5) x n / drawn).
int32_t Nearest_Source(int32_t d, int32_t drawn, int32_t n);

// Lanczos-3 kernel: sinc(x) sinc(x / 3) for |x| < 3, else 0.
double Lanczos3(double x);

// Weights of one output sample along one axis.
struct TFilter_Taps {
  int32_t First = 0;           // first source index (clamped indices are folded into the ends)
  std::vector<float> Weights;  // normalised to a sum of 1
};
// Taps for drawn positions d0..d0+count-1 of an axis of `n` source samples stretched to `drawn`.
std::vector<TFilter_Taps> Lanczos_Taps(int32_t n, int32_t drawn, int32_t d0, int32_t count);

// Resamples one 8-bit channel: `src` rows of `sw` samples (sample stride `pitch` bytes, row stride
// `row_pitch` bytes) through the given column and row taps into `dst` (sample stride `dst_pitch` bytes,
// row stride `dst_row_pitch` bytes), rounded and clamped to 0..255.
void Lanczos_Channel(const uint8_t* src, int32_t pitch, int32_t row_pitch, const std::vector<TFilter_Taps>& columns,
                     const std::vector<TFilter_Taps>& rows, uint8_t* dst, int32_t dst_pitch, int32_t dst_row_pitch);

}  // namespace qrn
