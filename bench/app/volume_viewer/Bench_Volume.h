#pragma once
// The volume viewer benchmarks' volume and settings. The volume: n^3 16-bit CT-like values (a sphere of 1000 with a core of 1400 and a little
// texture, 24 outside), textures built at resolution 1 into a per-process temporary folder.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"

namespace qrn {

inline bool Make_Bench_Sphere_Volume(T_DICOM_Data& d, int n, const char* tag) {
  d.Texture_Folder = std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(getpid()));
  d.Textures_Available = true;
  d.Dimension_X = d.Dimension_Y = d.Dimension_Z = n;
  d.Display_Dimension_X = d.Display_Dimension_Y = d.Display_Dimension_Z = n;
  d.Slice_Count_Axial = d.Slice_Count_Coronal = d.Slice_Count_Sagittal = n;
  d.Samples_Per_Pixel = 1;
  d.Bits_Per_Pixel = 16;
  d.Sample_Bytes = 2;
  d.Frame_Bytes = n * n * 2;
  if (!d.Allocate_Volume(true)) return false;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int dx = x - n / 2, dy = y - n / 2, dz = z - n / 2;
        const int r2 = dx * dx + dy * dy + dz * dz;
        d.Set_Voxel(x, y, z, r2 < 100 * 100 ? (r2 < 40 * 40 ? 1400 : 1000) + (x * 7 + y * 13 + z * 31) % 100 : 24);
      }
  d.Minimum_Value = 24;
  d.Maximum_Value = 1499;
  d.Texture_Resolution = 1;
  return d.Calculate_3D_Texture();
}

// The graphics probe, its renderer printed; false without 3D textures or shaders.
inline bool Bench_Probe(TGraphics_Support& support) {
  support = Probe_Graphics();
  std::printf("renderer: %s\n", support.Renderer.c_str());
  return support.Textures_3D && support.Shaders;
}

// The viewer settings the benchmarks render the sphere with: the sphere's values shown, the outside
// transparent.
inline TVolume_Viewer_Settings Bench_Settings(bool slices_visible) {
  TVolume_Viewer_Settings s;
  s.Level = 1000;
  s.Window = 1200;
  s.Transparency_Left = 900;
  s.Transparency_Right = 1500;
  s.Slice_Visible = {slices_visible, slices_visible, slices_visible};
  return s;
}

}  // namespace qrn
