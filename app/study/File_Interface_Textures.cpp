// The study's 3D textures: the intensity and gradient textures resampled from the voxels, and the two
// cache files through which the volume viewer reads them.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "app/common/Image_Stretch_Unit.h"

namespace qrn {

int32_t Texture_Build_Threads = 0;

namespace {

const char* const Texture_File_Names[2] = {"Texture_Gradient_Data", "Texture_Intensity_Data"};

// Lanczos stretch of one 8-bit plane (sw x sh, rows of sw bytes) onto dw x dh, the whole source onto the
// whole target, so every texel carries data.
struct TPlane_Stretch {
  int32_t sw, dw;
  std::vector<TFilter_Taps> columns, rows;
  TPlane_Stretch(int32_t sw_, int32_t sh, int32_t dw_, int32_t dh)
      : sw(sw_), dw(dw_), columns(Lanczos_Taps(sw_, dw_, 0, dw_)), rows(Lanczos_Taps(sh, dh, 0, dh)) {}
  void Run(const uint8_t* src, uint8_t* dst) const { Lanczos_Channel(src, 1, sw, columns, rows, dst, 1, dw); }
};

// Runs work(item) for item 0..count-1 on all cores. Only the calling thread reports progress (it owns the
// status window), with the number of items finished so far. Each item writes its own output, so the result
// does not depend on the number of threads.
template <typename Work, typename Progress>
void Parallel_Items(int32_t count, const Work& work, const Progress& progress) {
  std::atomic<int32_t> next{0}, done{0};
  auto run = [&](bool report) {
    for (int32_t i = next++; i < count; i = next++) {
      work(i);
      const int32_t d = ++done;
      if (report) progress(d - 1);
    }
  };
  const unsigned n = Texture_Build_Threads > 0 ? unsigned(Texture_Build_Threads)
                                               : std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < n && int32_t(t) < count; ++t) helpers.emplace_back(run, false);
  run(true);
  for (std::thread& t : helpers) t.join();
  progress(count - 1);
}

// The grey byte of each voxel of one slice: the blue byte of its colour in the grey table (`grey` indexed
// by the value), a colour voxel's own blue byte, 0 for layouts without values.
void Grey_Bytes(const TFrame_Format& f, const TColor32* grey, const uint8_t* v, uint8_t* s) {
  const size_t count = size_t(f.Dimension_X) * size_t(f.Dimension_Y);
  if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 1) {
    for (size_t i = 0; i < count; ++i) s[i] = uint8_t(grey[v[i]] & 0xFF);
  } else if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 2) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t w = uint16_t(v[2 * i] | (v[2 * i + 1] << 8));
      s[i] = uint8_t(grey[f.Signed_Data ? int32_t(int16_t(w)) : int32_t(w)] & 0xFF);
    }
  } else if (f.Samples_Per_Pixel == 1) {  // samples of other widths read as 0
    std::fill_n(s, count, uint8_t(grey[0] & 0xFF));
  } else if (Is_Colour_Layout(f.Samples_Per_Pixel, f.Sample_Bytes)) {
    for (size_t i = 0; i < count; ++i) s[i] = v[i * size_t(f.Samples_Per_Pixel)];
  } else {
    std::fill_n(s, count, uint8_t(0));
  }
}

}  // namespace

TTexture_Planes::TTexture_Planes(const TTexture_Shape& s)
    : Shape(s),
      Gradient(size_t(s.Gradient_Edge) * size_t(s.Gradient_Edge) * size_t(s.Z)),
      Intensity(s.Intensity_Edge == s.Gradient_Edge ? 0
                                                    : size_t(s.Intensity_Edge) * size_t(s.Intensity_Edge) * size_t(s.Z)) {}

void Texture_XY_Pass(const TFrame_Format& f, const uint32_t* grey, const uint8_t* volume, TTexture_Planes& planes,
                     const std::function<void(int32_t)>& progress) {
  const TTexture_Shape& sh = planes.Shape;
  const int32_t g = sh.Gradient_Edge, e = sh.Intensity_Edge;
  const size_t g_plane = size_t(g) * size_t(g), e_plane = size_t(e) * size_t(e);
  const TPlane_Stretch to_g(sh.X, sh.Y, g, g), to_i(sh.X, sh.Y, e, e);
  Parallel_Items(
      sh.Z,
      [&](int32_t z) {
        std::vector<uint8_t> s(size_t(sh.X) * size_t(sh.Y)), out(std::max(g_plane, e_plane));
        Grey_Bytes(f, grey, volume + int64_t(z) * f.Frame_Bytes, s.data());
        // Rows are stored from the last to the first.
        auto store = [&](const TPlane_Stretch& st, int32_t w, uint8_t* dst) {
          st.Run(s.data(), out.data());
          for (int32_t r = w - 1; r >= 0; --r, dst += w) std::copy_n(out.data() + size_t(r) * size_t(w), w, dst);
        };
        store(to_g, g, planes.Gradient.data() + size_t(z) * g_plane);
        if (e != g) store(to_i, e, planes.Intensity.data() + size_t(z) * e_plane);
      },
      progress);
}

namespace {

// Each stored row of Z planes of w x w stretched along z onto w slices, x mirrored on the way into
// `texture` (w x w x w); progress counts rows from `first` of `total`.
void Z_Pass_Of(const std::vector<uint8_t>& planes, int32_t Z, int32_t w, std::vector<uint8_t>& texture, int32_t first,
               int32_t total, const std::function<void(int32_t, int32_t)>& progress) {
  texture.assign(size_t(w) * size_t(w) * size_t(w), 0);
  const TPlane_Stretch st(Z, w, w, w);  // the source is Z wide and w high, the target w (k) by w (x)
  Parallel_Items(
      w,
      [&](int32_t r) {
        std::vector<uint8_t> s(size_t(Z) * size_t(w)), out(size_t(w) * size_t(w));
        for (int32_t z = 0; z < Z; ++z)
          for (int32_t x = 0; x < w; ++x)
            s[size_t(x) * size_t(Z) + size_t(z)] = planes[(size_t(z) * size_t(w) + size_t(r)) * size_t(w) + size_t(x)];
        st.Run(s.data(), out.data());
        for (int32_t k = 0; k < w; ++k) {
          uint8_t* row = texture.data() + (size_t(k) * size_t(w) + size_t(r)) * size_t(w);
          for (int32_t x = w - 1, t = 0; x >= 0; --x, ++t) row[t] = out[size_t(x) * size_t(w) + size_t(k)];
        }
      },
      [&](int32_t item) { progress(first + item, total); });
}

}  // namespace

void Texture_Z_Pass(TTexture_Planes& planes, std::vector<uint8_t>& gradient_source, std::vector<uint8_t>& intensity,
                    const std::function<void(int32_t, int32_t)>& progress) {
  const TTexture_Shape& sh = planes.Shape;
  const int32_t g = sh.Gradient_Edge, e = sh.Intensity_Edge;
  Z_Pass_Of(planes.Gradient, sh.Z, g, gradient_source, 0, 2 * g, progress);
  std::vector<uint8_t>().swap(planes.Gradient);
  if (e != g) Z_Pass_Of(planes.Intensity, sh.Z, e, intensity, e, 2 * e, progress);
  std::vector<uint8_t>().swap(planes.Intensity);
}

void Texture_Gradient_Pass(const std::vector<uint8_t>& source, int32_t g, uint8_t* gradient,
                           const std::function<void(int32_t)>& progress) {
  auto I = [&](int32_t i, int32_t j, int32_t k) {
    return float(source[(size_t(k) * size_t(g) + size_t(j)) * size_t(g) + size_t(i)]);
  };
  auto encode = [](float c) { return uint8_t((int32_t(std::trunc(127.0f * c)) + 128) & 0xFF); };
  Parallel_Items(
      std::max(0, g - 2),
      [&](int32_t item) {
        const int32_t k = item + 1;
        for (int32_t j = 1; j + 1 < g; ++j)
          for (int32_t i = 1; i + 1 < g; ++i) {
            float dx = I(i + 1, j, k) - I(i - 1, j, k), dy = I(i, j + 1, k) - I(i, j - 1, k),
                  dz = I(i, j, k + 1) - I(i, j, k - 1);
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (len > 0) dx /= len, dy /= len, dz /= len;
            uint8_t* t = gradient + ((size_t(k) * size_t(g) + size_t(j)) * size_t(g) + size_t(i)) * 4;
            t[0] = encode(dx);
            t[1] = encode(dy);
            t[2] = encode(dz);
            t[3] = uint8_t(I(i, j, k));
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

bool T_DICOM_Data::Save_Texture_Data(int kind, const uint8_t* buffer) const {
  const int64_t bytes = kind == 0 ? Get_Gradient_Texture_Size() : Get_Intensity_Texture_Size();
  std::error_code ec;
  if (!Texture_Folder.empty()) std::filesystem::create_directories(Texture_Folder, ec);
  std::ofstream out(Texture_File_Name(kind), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(buffer), std::streamsize(bytes));
  out.close();
  return !out.fail();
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

  try {
    // The grey table maps the study's whole value range onto 0..255; its blue byte is the grey value (a
    // colour study's voxels give their own blue channel).
    auto lut = std::make_unique<TColor_LUT>();
    lut->fill(0);
    Build_Color_LUT(*lut, 0, Get_Pixel_Type(), (Minimum_Value + Maximum_Value) / 2, Maximum_Value - Minimum_Value,
                    Inverted_Data, Signed_Data);

    Next_Status_Step(Medical_Step_Texts, 9);
    TTexture_Planes planes(shape);
    Texture_XY_Pass(Frame_Format(), lut->data() + LUT_Offset, Volume_Data, planes,
                    [&](int32_t item) { Show_Item_Progress(item, shape.Z); });
    lut.reset();

    // The intensity texture at the gradient's edge is the gradient pass's source; at a larger edge the
    // intensity texture is a z pass of its own.
    Next_Status_Step(Medical_Step_Texts, 9);
    std::vector<uint8_t> source, intensity;
    Texture_Z_Pass(planes, source, intensity,
                   [&](int32_t item, int32_t count) { Show_Item_Progress(item, count); });
    if (!Save_Texture_Data(1, intensity.empty() ? source.data() : intensity.data())) {
      Show_Error_Message("ERROR", "The texture file \"" + Texture_File_Name(1) + "\" could not be written.");
      return false;
    }
    std::vector<uint8_t>().swap(intensity);

    Next_Status_Step(Medical_Step_Texts, 9);
    std::vector<uint8_t> gradient(size_t(Get_Gradient_Texture_Size()), 0);
    Texture_Gradient_Pass(source, shape.Gradient_Edge, gradient.data(),
                          [&](int32_t item) { Show_Item_Progress(item, shape.Gradient_Edge - 2); });
    if (!Save_Texture_Data(0, gradient.data())) {
      Show_Error_Message("ERROR", "The texture file \"" + Texture_File_Name(0) + "\" could not be written.");
      return false;
    }
  } catch (const std::bad_alloc&) {
    Show_Error_Message("ERROR", "Not enough memory for the 3D textures.");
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
