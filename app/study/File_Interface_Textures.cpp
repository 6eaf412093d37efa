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

#include "app/study/File_Interface_Unit.h"
#include "app/common/Image_Stretch_Unit.h"
#include "platform/Platform_Unit_Model.h"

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

}  // namespace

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
  const int32_t X = Dimension_X, Y = Dimension_Y, Z = Dimension_Z;
  const int32_t edge = Texture_Sizes[Texture_Resolution <= 2 ? Texture_Resolution : 0];
  const int32_t g = std::min(edge, 256), e = edge;
  Gradient_Texture_Dimension_X = Gradient_Texture_Dimension_Y = Gradient_Texture_Dimension_Z = g;
  Intensity_Texture_Dimension_X = Intensity_Texture_Dimension_Y = Intensity_Texture_Dimension_Z = e;
  Gradient_Texture_Bytes = int32_t(Get_Gradient_Texture_Size());
  Intensity_Texture_Bytes = int32_t(Get_Intensity_Texture_Size());
  const size_t g_plane = size_t(g) * size_t(g), e_plane = size_t(e) * size_t(e);

  try {
    // The grey table maps the study's whole value range onto 0..255; its blue byte is the grey value (a
    // colour study's voxels give their own blue channel).
    auto lut = std::make_unique<TColor_LUT>();
    lut->fill(0);
    Build_Color_LUT(*lut, 0, Get_Pixel_Type(), (Minimum_Value + Maximum_Value) / 2, Maximum_Value - Minimum_Value,
                    Inverted_Data, Signed_Data);

    // xy step: each slice stretched to the two texture planes; rows stored from the last to the first.
    std::vector<uint8_t> temp_g(g_plane * size_t(Z)), temp_i(e_plane * size_t(Z));
    Next_Status_Step(Medical_Step_Texts, 9);
    {
      const TPlane_Stretch to_g(X, Y, g, g), to_i(X, Y, e, e);
      Parallel_Items(
          Z,
          [&](int32_t z) {
            std::vector<uint8_t> s(size_t(X) * size_t(Y)), out(std::max(g_plane, e_plane));
            const size_t count = size_t(X) * size_t(Y);
            const uint8_t* v = Volume_Data + int64_t(z) * Frame_Bytes;
            const TColor32* grey = lut->data() + LUT_Offset;  // every 8- and 16-bit value has an entry
            if (Samples_Per_Pixel == 1 && Sample_Bytes == 1) {
              for (size_t i = 0; i < count; ++i) s[i] = uint8_t(grey[v[i]] & 0xFF);
            } else if (Samples_Per_Pixel == 1 && Sample_Bytes == 2) {
              for (size_t i = 0; i < count; ++i) {
                const uint16_t w = uint16_t(v[2 * i] | (v[2 * i + 1] << 8));
                s[i] = uint8_t(grey[Signed_Data ? int32_t(int16_t(w)) : int32_t(w)] & 0xFF);
              }
            } else {
              for (int32_t y = 0; y < Y; ++y)
                for (int32_t x = 0; x < X; ++x)
                  s[size_t(y) * size_t(X) + size_t(x)] = uint8_t(Get_LUT_Color(*lut, Get_Voxel(x, y, z)) & 0xFF);
            }
            auto store = [&](const TPlane_Stretch& st, int32_t w, std::vector<uint8_t>& temp) {
              st.Run(s.data(), out.data());
              uint8_t* dst = temp.data() + size_t(z) * size_t(w) * size_t(w);
              for (int32_t r = w - 1; r >= 0; --r, dst += w) std::copy_n(out.data() + size_t(r) * size_t(w), w, dst);
            };
            store(to_g, g, temp_g);
            if (e == g)
              std::copy_n(temp_g.data() + size_t(z) * g_plane, g_plane, temp_i.data() + size_t(z) * e_plane);
            else
              store(to_i, e, temp_i);
          },
          [&](int32_t item) { Show_Item_Progress(item, Z); });
    }
    lut.reset();

    // z step: each stored row stretched along z; x mirrored on the way into the final buffers.
    Next_Status_Step(Medical_Step_Texts, 9);
    auto z_pass = [&](const std::vector<uint8_t>& temp, int32_t w, std::vector<uint8_t>& final_plane, int32_t first) {
      const TPlane_Stretch st(Z, w, w, w);  // S is Z wide and w high, the target w (k) by w (x)
      Parallel_Items(
          w,
          [&](int32_t r) {
            std::vector<uint8_t> s(size_t(Z) * size_t(w)), out(size_t(w) * size_t(w));
            for (int32_t z = 0; z < Z; ++z)
              for (int32_t x = 0; x < w; ++x)
                s[size_t(x) * size_t(Z) + size_t(z)] =
                    temp[(size_t(z) * size_t(w) + size_t(r)) * size_t(w) + size_t(x)];
            st.Run(s.data(), out.data());
            for (int32_t k = 0; k < w; ++k) {
              uint8_t* row = final_plane.data() + (size_t(k) * size_t(w) + size_t(r)) * size_t(w);
              for (int32_t x = w - 1, t = 0; x >= 0; --x, ++t) row[t] = out[size_t(x) * size_t(w) + size_t(k)];
            }
          },
          [&](int32_t item) { Show_Item_Progress(first + item, 2 * w); });
    };
    std::vector<uint8_t> intensity_g(g_plane * size_t(g));
    z_pass(temp_g, g, intensity_g, 0);
    temp_g = {};
    {
      std::vector<uint8_t> intensity(e_plane * size_t(e));
      if (e == g)
        intensity = intensity_g;
      else
        z_pass(temp_i, e, intensity, e);
      temp_i = {};
      if (!Save_Texture_Data(1, intensity.data())) {
        Show_Error_Message("ERROR", "The texture file \"" + Texture_File_Name(1) + "\" could not be written.");
        return false;
      }
    }

    // Gradient step: central differences, normalised and stored as 128 + 127 x component; the border stays 0.
    Next_Status_Step(Medical_Step_Texts, 9);
    std::vector<uint8_t> gradient(size_t(Get_Gradient_Texture_Size()), 0);
    auto I = [&](int32_t i, int32_t j, int32_t k) {
      return float(intensity_g[(size_t(k) * size_t(g) + size_t(j)) * size_t(g) + size_t(i)]);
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
              uint8_t* t = gradient.data() + ((size_t(k) * size_t(g) + size_t(j)) * size_t(g) + size_t(i)) * 4;
              t[0] = encode(dx);
              t[1] = encode(dy);
              t[2] = encode(dz);
              t[3] = uint8_t(I(i, j, k));
            }
        },
        [&](int32_t item) { Show_Item_Progress(item, g - 2); });
    if (!Save_Texture_Data(0, gradient.data())) {
      Show_Error_Message("ERROR", "The texture file \"" + Texture_File_Name(0) + "\" could not be written.");
      return false;
    }
  } catch (const std::bad_alloc& e) {
    Show_Error_Message("ERROR", Failure_Text(e));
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
