#pragma once
// The OpenGL tests' studies: a volume of one value with a box of another, its 3D textures built.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"

namespace qrn {

// A context with 3D textures and shaders, or a failure (never a skip).
inline void Expect_Volume_Graphics(TGraphics_Support& support) {
  support = Probe_Graphics();
  ASSERT_TRUE(support.Textures_3D) << "no OpenGL context with 3D textures: " << support.Renderer;
  ASSERT_TRUE(support.Shaders) << support.Renderer;
}

// nx x ny x nz voxels of spacing 1 (display size equal), `outside` but the box lo..hi - 1 on each axis, which
// is `inside`; samples of 1 or 2 bytes; textures in `cache`.
inline void Make_Box_Study(T_DICOM_Data& study, const std::string& cache, int nx, int ny, int nz, const int lo[3],
                           const int hi[3], int inside = 255, int outside = 0, int sample_bytes = 1) {
  study.Texture_Folder = cache;
  study.Textures_Available = true;
  study.Dimension_X = study.Display_Dimension_X = study.Slice_Count_Sagittal = nx;
  study.Dimension_Y = study.Display_Dimension_Y = study.Slice_Count_Coronal = ny;
  study.Dimension_Z = study.Display_Dimension_Z = study.Slice_Count_Axial = nz;
  study.Samples_Per_Pixel = 1;
  study.Sample_Bytes = sample_bytes;
  study.Bits_Per_Pixel = 8 * sample_bytes;
  study.Frame_Bytes = nx * ny * sample_bytes;
  ASSERT_TRUE(study.Allocate_Volume(true));
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const bool in = x >= lo[0] && x < hi[0] && y >= lo[1] && y < hi[1] && z >= lo[2] && z < hi[2];
        study.Set_Voxel(x, y, z, in ? inside : outside);
      }
  study.Minimum_Value = std::min(inside, outside);
  study.Maximum_Value = std::max(inside, outside);
  ASSERT_TRUE(study.Calculate_3D_Texture());
}

}  // namespace qrn
