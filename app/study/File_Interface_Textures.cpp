// The study's 3D textures: the intensity and gradient textures resampled from the voxels, and the two
// cache files through which the volume viewer reads them.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/common/Image_Stretch_Unit.h"
#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "platform/Platform_Unit_Model.h"

namespace qrn {

int32_t Texture_Build_Threads = 0;
ssize_t (*Texture_File_Write)(int fd, const void* data, size_t size, off_t offset) = ::pwrite;

namespace {

const char* const Texture_File_Names[2] = {"Texture_Gradient_Data", "Texture_Intensity_Data"};

// Runs work(scratch, item) for item 0..count-1 on all cores, each thread with a Scratch of its own. Only
// the calling thread reports progress (it owns the status window), with the number of items finished so
// far. Each item writes its own output, so the result does not depend on the number of threads.
template <typename Scratch, typename Work, typename Progress>
void Parallel_Items(int32_t count, const Work& work, const Progress& progress) {
  std::atomic<int32_t> next{0}, done{0};
  auto run = [&](bool report) {
    Scratch scratch;
    for (int32_t i = next++; i < count; i = next++) {
      work(scratch, i);
      const int32_t d = ++done;
      if (report) progress(d - 1);
    }
  };
  const unsigned n = Texture_Build_Threads > 0 ? unsigned(Texture_Build_Threads)
                                               : std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  TWorker_Group helpers(size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(n), count) - 1)),
                        [&](size_t) { run(false); });
  run(true);
  helpers.Wait();
  progress(count - 1);
}

// What a thread of the xy or z pass keeps from item to item.
struct TPlane_Scratch {
  TLanczos_Plane::TScratch lanczos;
  std::vector<uint8_t> source, target;
};
struct TNo_Scratch {};

// The grey byte of every stored sample word: the blue byte of the value's colour in the grey table (`grey`
// indexed by the value). Bytes 1 and 2 of a colour voxel are never needed, its blue byte is its own.
struct TGrey_Bytes {
  std::vector<uint8_t> of_word;  // 256 or 65536 entries by the sample's bits; empty for colour and others
  TGrey_Bytes(const TFrame_Format& f, const uint32_t* grey) {
    if (f.Samples_Per_Pixel != 1 || (f.Sample_Bytes != 1 && f.Sample_Bytes != 2)) return;
    of_word.resize(f.Sample_Bytes == 1 ? 0x100 : 0x10000);
    for (size_t w = 0; w < of_word.size(); ++w) {
      const int32_t value = f.Sample_Bytes == 2 && f.Signed_Data ? int32_t(int16_t(uint16_t(w))) : int32_t(w);
      of_word[w] = uint8_t(grey[value] & 0xFF);
    }
  }
  // The grey bytes of one slice into `s`; samples of other widths read as value 0, layouts that are
  // neither grey nor colour as 0.
  void Slice(const TFrame_Format& f, const uint32_t* grey, const uint8_t* v, uint8_t* s) const {
    const size_t count = size_t(f.Dimension_X) * size_t(f.Dimension_Y);
    const uint8_t* table = of_word.data();
    if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 1) {
      for (size_t i = 0; i < count; ++i) s[i] = table[v[i]];
    } else if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 2) {
      for (size_t i = 0; i < count; ++i) s[i] = table[v[2 * i] | (v[2 * i + 1] << 8)];
    } else if (f.Samples_Per_Pixel == 1) {
      std::fill_n(s, count, uint8_t(grey[0] & 0xFF));
    } else if (Is_Colour_Layout(f.Samples_Per_Pixel, f.Sample_Bytes)) {
      for (size_t i = 0; i < count; ++i) s[i] = v[i * size_t(f.Samples_Per_Pixel)];
    } else {
      std::fill_n(s, count, uint8_t(0));
    }
  }
};

}  // namespace

TLanczos_Plane::TLanczos_Plane(int32_t sw, int32_t sh, int32_t dw, int32_t dh)
    : sw_(sw), dw_(dw), columns_(Lanczos_Taps(sw, dw, 0, dw)), rows_(Lanczos_Taps(sh, dh, 0, dh)) {
  if (rows_.empty()) return;
  r0_ = r1_ = rows_.front().First;
  for (const TFilter_Taps& t : rows_) {
    r0_ = std::min(r0_, t.First);
    r1_ = std::max(r1_, t.First + int32_t(t.Weights.size()) - 1);
  }
}

void TLanczos_Plane::Run(const uint8_t* src, uint8_t* dst, TScratch& s) const {
  if (columns_.empty() || rows_.empty() || sw_ <= 0) return;
  typedef float TLanes __attribute__((vector_size(16)));
  constexpr int32_t Vectors = 4, Lanes = 4 * Vectors;
  const size_t cw = columns_.size();
  s.mid.resize(size_t(r1_ - r0_ + 1) * cw);
  s.block.resize(size_t(sw_) * Lanes);
  // Horizontal pass, Lanes source rows at once: sample x of row y0 + l sits at block[x x Lanes + l] (the
  // last row repeats past r1), so each tap is one multiply-add per vector and every lane sums like the
  // one-row loop.
  for (int32_t y0 = r0_; y0 <= r1_; y0 += Lanes) {
    const uint8_t* lines[Lanes];
    for (int32_t l = 0; l < Lanes; ++l) lines[l] = src + int64_t(std::min(y0 + l, r1_)) * sw_;
    float* b = s.block.data();
    for (int32_t x = 0; x < sw_; ++x, b += Lanes)
      for (int32_t l = 0; l < Lanes; ++l) b[l] = float(lines[l][x]);
    const int32_t lanes = std::min(Lanes, r1_ - y0 + 1);
    for (size_t i = 0; i < cw; ++i) {
      const TFilter_Taps& t = columns_[i];
      const float* p = s.block.data() + size_t(t.First) * Lanes;
      TLanes acc[Vectors] = {};
      for (const float w : t.Weights) {
        for (int32_t v = 0; v < Vectors; ++v) {
          TLanes x;
          std::memcpy(&x, p + 4 * v, sizeof x);
          acc[v] += w * x;
        }
        p += Lanes;
      }
      float sums[Lanes];
      std::memcpy(sums, acc, sizeof sums);
      for (int32_t l = 0; l < lanes; ++l) s.mid[size_t(y0 - r0_ + l) * cw + i] = sums[l];
    }
  }
  // Vertical pass: every output column is a sum of its own, formed as Lanczos_Channel forms it.
  s.acc.resize(cw);
  for (size_t j = 0; j < rows_.size(); ++j) {
    const TFilter_Taps& t = rows_[j];
    float* acc = s.acc.data();
    std::fill_n(acc, cw, 0.0f);
    for (size_t k = 0; k < t.Weights.size(); ++k) {
      const float w = t.Weights[k];
      const float* m = s.mid.data() + size_t(t.First + int32_t(k) - r0_) * cw;
      for (size_t i = 0; i < cw; ++i) acc[i] += w * m[i];
    }
    uint8_t* o = dst + int64_t(j) * dw_;
    for (size_t i = 0; i < cw; ++i) {
      const float v = std::nearbyint(acc[i]);
      o[i] = uint8_t(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    }
  }
}

TTexture_Planes::TTexture_Planes(const TTexture_Shape& s)
    : Shape(s),
      Gradient(size_t(s.Gradient_Edge) * size_t(s.Gradient_Edge) * size_t(s.Z)),
      Intensity(
          s.Intensity_Edge == s.Gradient_Edge ? 0 : size_t(s.Intensity_Edge) * size_t(s.Intensity_Edge) * size_t(s.Z)) {
}

void Texture_XY_Pass(const TFrame_Format& f, const uint32_t* grey, const uint8_t* volume, TTexture_Planes& planes,
                     const std::function<void(int32_t)>& progress) {
  const TTexture_Shape& sh = planes.Shape;
  const int32_t g = sh.Gradient_Edge, e = sh.Intensity_Edge;
  const size_t g_plane = size_t(g) * size_t(g), e_plane = size_t(e) * size_t(e);
  const TLanczos_Plane to_g(sh.X, sh.Y, g, g), to_i(sh.X, sh.Y, e, e);
  const TGrey_Bytes bytes(f, grey);
  Parallel_Items<TPlane_Scratch>(
      sh.Z,
      [&](TPlane_Scratch& scratch, int32_t z) {
        std::vector<uint8_t>&s = scratch.source, &out = scratch.target;
        s.resize(size_t(sh.X) * size_t(sh.Y));
        out.resize(std::max(g_plane, e_plane));
        bytes.Slice(f, grey, volume + int64_t(z) * f.Frame_Bytes, s.data());
        // Rows are stored from the last to the first.
        auto store = [&](const TLanczos_Plane& st, int32_t w, uint8_t* dst) {
          st.Run(s.data(), out.data(), scratch.lanczos);
          for (int32_t r = w - 1; r >= 0; --r, dst += w) std::copy_n(out.data() + size_t(r) * size_t(w), w, dst);
        };
        store(to_g, g, planes.Gradient.Data() + size_t(z) * g_plane);
        if (e != g) store(to_i, e, planes.Intensity.Data() + size_t(z) * e_plane);
      },
      progress);
}

namespace {

// Each stored row of Z planes of w x w stretched along z onto w slices, x mirrored on the way into
// `texture` (w x w x w); progress counts rows from `first` of `total`.
void Z_Pass_Of(const TPage_Buffer& planes, int32_t Z, int32_t w, TPage_Buffer& texture, int32_t first, int32_t total,
               const std::function<void(int32_t, int32_t)>& progress) {
  texture = TPage_Buffer(size_t(w) * size_t(w) * size_t(w));
  const TLanczos_Plane st(Z, w, w, w);  // the source is Z wide and w high, the target w (k) by w (x)
  Parallel_Items<TPlane_Scratch>(
      w,
      [&](TPlane_Scratch& scratch, int32_t r) {
        std::vector<uint8_t>&s = scratch.source, &out = scratch.target;
        s.resize(size_t(Z) * size_t(w));
        out.resize(size_t(w) * size_t(w));
        for (int32_t z = 0; z < Z; ++z) {
          const uint8_t* row = planes.Data() + (size_t(z) * size_t(w) + size_t(r)) * size_t(w);
          for (int32_t x = 0; x < w; ++x) s[size_t(x) * size_t(Z) + size_t(z)] = row[x];
        }
        st.Run(s.data(), out.data(), scratch.lanczos);
        for (int32_t k = 0; k < w; ++k) {
          uint8_t* row = texture.Data() + (size_t(k) * size_t(w) + size_t(r)) * size_t(w);
          for (int32_t x = w - 1, t = 0; x >= 0; --x, ++t) row[t] = out[size_t(x) * size_t(w) + size_t(k)];
        }
      },
      [&](int32_t item) { progress(first + item, total); });
}

}  // namespace

void Texture_Z_Pass(TTexture_Planes& planes, TPage_Buffer& gradient_source, TPage_Buffer& intensity,
                    const std::function<void(int32_t, int32_t)>& progress) {
  const TTexture_Shape& sh = planes.Shape;
  const int32_t g = sh.Gradient_Edge, e = sh.Intensity_Edge;
  Z_Pass_Of(planes.Gradient, sh.Z, g, gradient_source, 0, 2 * g, progress);
  planes.Gradient.Release();
  if (e != g) Z_Pass_Of(planes.Intensity, sh.Z, e, intensity, e, 2 * e, progress);
  planes.Intensity.Release();
}

void Texture_Gradient_Pass(const uint8_t* source, int32_t g, uint8_t* gradient,
                           const std::function<void(int32_t)>& progress) {
  auto encode = [](float c) { return int32_t(std::trunc(127.0f * c)) + 128; };
  const size_t row = size_t(g), plane = size_t(g) * size_t(g);
  Parallel_Items<TNo_Scratch>(
      std::max(0, g - 2),
      [&](TNo_Scratch&, int32_t item) {
        const int32_t k = item + 1;
        for (int32_t j = 1; j + 1 < g; ++j) {
          // A row of texels at a time, from its neighbour rows: one plain loop the compiler vectorises.
          const uint8_t* c = source + size_t(k) * plane + size_t(j) * row;
          const uint8_t *down = c - row, *up = c + row, *back = c - plane, *front = c + plane;
          uint8_t* t = gradient + (size_t(k) * plane + size_t(j) * row) * 4;
          for (int32_t i = 1; i + 1 < g; ++i) {
            const float dx = float(c[i + 1]) - float(c[i - 1]), dy = float(up[i]) - float(down[i]),
                        dz = float(front[i]) - float(back[i]);
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            // A zero vector stays zero: its components over 1 are what they are.
            const float by = len > 0 ? len : 1.0f;
            const uint32_t texel = uint32_t(encode(dx / by) & 0xFF) | uint32_t(encode(dy / by) & 0xFF) << 8 |
                                   uint32_t(encode(dz / by) & 0xFF) << 16 | uint32_t(c[i]) << 24;
            t[4 * i] = uint8_t(texel);
            t[4 * i + 1] = uint8_t(texel >> 8);
            t[4 * i + 2] = uint8_t(texel >> 16);
            t[4 * i + 3] = uint8_t(texel >> 24);
          }
        }
      },
      progress);
}

std::string T_DICOM_Data::Texture_File_Name(int kind) const {
  const char* name = Texture_File_Names[kind == 0 ? 0 : 1];
  return Texture_Folder.empty() ? std::string(name) : Texture_Folder + "/" + name;
}

int64_t T_DICOM_Data::Get_Gradient_Texture_Size() const {
  return int64_t(Gradient_Texture_Dimension_X) * Gradient_Texture_Dimension_Y * Gradient_Texture_Dimension_Z * 4;
}

int64_t T_DICOM_Data::Get_Intensity_Texture_Size() const {
  return int64_t(Intensity_Texture_Dimension_X) * Intensity_Texture_Dimension_Y * Intensity_Texture_Dimension_Z;
}

bool T_DICOM_Data::Save_Texture_Data(int kind, const uint8_t* buffer, std::string* reason) const {
  const int64_t bytes = kind == 0 ? Get_Gradient_Texture_Size() : Get_Intensity_Texture_Size();
  const std::string name = Texture_File_Name(kind);
  std::error_code ec;
  if (!Texture_Folder.empty()) std::filesystem::create_directories(Texture_Folder, ec);
  // A file left by the last build is written over in place and then cut to size: its pages are used
  // again instead of being freed and taken anew, which costs more than the writing.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  int error = fd < 0 ? errno : 0;
  int64_t done = 0;
  while (error == 0 && done < bytes) {
    const ssize_t n =
        Texture_File_Write(fd, buffer + done, size_t(std::min<int64_t>(bytes - done, int64_t(1) << 30)), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else if (n == 0)
      error = EIO;
    else
      done += n;
  }
  if (error == 0 && ::ftruncate(fd, off_t(bytes)) != 0) error = errno;
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  // What was written is of no use and may fill the disk that the next build needs.
  if (fd >= 0) ::unlink(name.c_str());
  if (reason) *reason = std::strerror(error);
  return false;
}

bool T_DICOM_Data::Load_Texture_Data(int kind, uint8_t* buffer) const {
  const std::string name = Texture_File_Name(kind);
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return true;
  const int64_t bytes = kind == 0 ? Get_Gradient_Texture_Size() : Get_Intensity_Texture_Size();
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(buffer), std::streamsize(bytes));
  return in.gcount() == std::streamsize(bytes);
}

bool T_DICOM_Data::Calculate_3D_Texture() {
  if (!Textures_Available || Dimension_X == 0 || Dimension_Y == 0 || Dimension_Z == 0 || !Volume_Data) return false;
  const int32_t edge = Texture_Sizes[Texture_Resolution <= 2 ? Texture_Resolution : 0];
  TTexture_Shape shape;
  shape.X = Dimension_X;
  shape.Y = Dimension_Y;
  shape.Z = Dimension_Z;
  shape.Gradient_Edge = std::min(edge, 256);
  shape.Intensity_Edge = edge;
  Gradient_Texture_Dimension_X = Gradient_Texture_Dimension_Y = Gradient_Texture_Dimension_Z = shape.Gradient_Edge;
  Intensity_Texture_Dimension_X = Intensity_Texture_Dimension_Y = Intensity_Texture_Dimension_Z = edge;
  Gradient_Texture_Bytes = int32_t(Get_Gradient_Texture_Size());
  Intensity_Texture_Bytes = int32_t(Get_Intensity_Texture_Size());

  std::string reason;
  const auto Report_Texture_Write_Failure = [this](int kind, const std::string& why) {
    Show_Error_Message("ERROR", "The texture file \"" + Texture_File_Name(kind) + "\" could not be written (" + why + ").");
  };
  try {
    // The grey table maps the study's whole value range onto 0..255; its blue byte is the grey value (a
    // colour study's voxels give their own blue channel). Inverted data were inverted at load: the table
    // is never inverted, so the gradients point from low values to high ones whatever the file stored.
    auto lut = std::make_unique<TColor_LUT>();
    lut->fill(0);
    Build_Color_LUT(*lut, 0, Get_Pixel_Type(), (Minimum_Value + Maximum_Value) / 2, Maximum_Value - Minimum_Value,
                    false, Signed_Data);

    Next_Status_Step(Medical_Step_Texts, 9);
    TTexture_Planes planes(shape);
    Texture_XY_Pass(Frame_Format(), lut->data() + LUT_Offset, Volume_Data, planes,
                    [&](int32_t item) { Show_Item_Progress(item, shape.Z); });
    lut.reset();

    // The intensity texture at the gradient's edge is the gradient pass's source; at a larger edge the
    // intensity texture is a z pass of its own.
    Next_Status_Step(Medical_Step_Texts, 9);
    TPage_Buffer source, intensity;
    Texture_Z_Pass(planes, source, intensity, [&](int32_t item, int32_t count) { Show_Item_Progress(item, count); });
    if (!Save_Texture_Data(1, intensity.Empty() ? source.Data() : intensity.Data(), &reason)) {
      Report_Texture_Write_Failure(1, reason);
      return false;
    }
    intensity.Release();

    Next_Status_Step(Medical_Step_Texts, 9);
    const TPage_Buffer gradient{size_t(Get_Gradient_Texture_Size())};  // zeroed: the border stays 0
    Texture_Gradient_Pass(source.Data(), shape.Gradient_Edge, gradient.Data(),
                          [&](int32_t item) { Show_Item_Progress(item, shape.Gradient_Edge - 2); });
    if (!Save_Texture_Data(0, gradient.Data(), &reason)) {
      Report_Texture_Write_Failure(0, reason);
      return false;
    }
  } catch (...) {
    // Any failure of a pass (memory, a worker thread that cannot start) leaves the study without
    // textures; the volume stays loaded.
    Show_Error_Message("ERROR", Failure_Text(std::current_exception()));
    return false;
  }
  return true;
}

bool T_DICOM_Data::Change_Texture_Resolution(uint8_t resolution) {
  if (resolution == Texture_Resolution || resolution > 2) return false;
  Texture_Resolution = resolution;
  struct Guard {
    T_DICOM_Data& d;
    std::unique_ptr<IStatus_Window> window;
    ~Guard() { d.Status_Form = nullptr; }
  } guard{*this, nullptr};
  if (Status_Window_Factory) guard.window = Status_Window_Factory(true);
  Status_Form = guard.window.get();
  Status_Steps = 9;
  Status_Step = 5;
  if (Status_Form) {
    Status_Form->Set_Title("Changing texture resolution");
    Status_Form->Set_Status_Text(Medical_Step_Texts[5]);
    Status_Form->Set_Progress(0);
  }
  return Calculate_3D_Texture();
}

}  // namespace qrn
