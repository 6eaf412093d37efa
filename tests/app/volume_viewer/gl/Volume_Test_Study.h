#pragma once
// The OpenGL tests' studies: an 8-bit volume of 0 with a bright box of 255, its 3D textures built.

#include <gtest/gtest.h>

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

// nx x ny x nz voxels of spacing 1 (display size equal), 0 but the box lo..hi - 1 on each axis, which is 255;
// textures in `cache`.
inline void Make_Box_Study(T_DICOM_Data& study, const std::string& cache, int nx, int ny, int nz, const int lo[3],
                           const int hi[3]) {
  study.Texture_Folder = cache;
  study.Textures_Available = true;
  study.Dimension_X = study.Display_Dimension_X = study.Slice_Count_Sagittal = nx;
  study.Dimension_Y = study.Display_Dimension_Y = study.Slice_Count_Coronal = ny;
  study.Dimension_Z = study.Display_Dimension_Z = study.Slice_Count_Axial = nz;
  study.Samples_Per_Pixel = 1;
  study.Sample_Bytes = 1;
  study.Bits_Per_Pixel = 8;
  study.Frame_Bytes = nx * ny;
  ASSERT_TRUE(study.Allocate_Volume(true));
  for (int z = lo[2]; z < hi[2]; ++z)
    for (int y = lo[1]; y < hi[1]; ++y)
      for (int x = lo[0]; x < hi[0]; ++x) study.Set_Voxel(x, y, z, 255);
  study.Minimum_Value = 0;
  study.Maximum_Value = 255;
  ASSERT_TRUE(study.Calculate_3D_Texture());
}

}  // namespace qrn
