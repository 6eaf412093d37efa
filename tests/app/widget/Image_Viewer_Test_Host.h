/*
 * Stands in for the main window behind the image viewer frame. Each query the frame makes is
 * answered from a T_DICOM_Data when Study is set, or else from a voxel array built by Make_Volume,
 * so a test can compare drawn pixels with Slice_Value. Setters forward to Frame when it is set,
 * giving the same round trip a real window would, and each call is also kept in public fields for
 * the test to check. Dims start at zero, so the synthetic path draws nothing until Make_Volume has
 * run.
 */
#pragma once
// A host for the image viewer frame in tests: a synthetic volume and the main window's controls as plain
// values, with a record of what the frame asked for.

#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Diverse_Unit.h"
#include "app/File_Interface_Unit.h"
#include "app/Image_Viewer_Frame_Unit.h"

namespace qrn::test {

class TTest_Host : public IImage_Viewer_Host {
 public:
  // A volume of x x y x z voxels; value(x, y, z) gives the stored values.
  void Make_Volume(int32_t x, int32_t y, int32_t z, int32_t bits, bool is_signed, int32_t (*value)(int, int, int)) {
    // Dims are set before filling because Index reads them.
    Dims[0] = x;
    Dims[1] = y;
    Dims[2] = z;
    Bits = bits;
    Signed = is_signed;
    // The size_t cast keeps x * y * z from overflowing int on large volumes.
    Voxels.assign(size_t(x) * y * z, 0);
    // x varies fastest, which is the same order Index lays the voxels out in.
    for (int k = 0; k < z; ++k)
      for (int j = 0; j < y; ++j)
        for (int i = 0; i < x; ++i) Voxels[Index(i, j, k)] = value(i, j, k);
    Loaded = true;
  }
  // Layout is x fastest, then y, then z; with Dims 4 x 3 x 2, voxel (1, 2, 1) sits at (1*3 + 2)*4
  // + 1 = 21.
  size_t Index(int i, int j, int k) const { return (size_t(k) * Dims[1] + j) * Dims[0] + i; }
  int32_t Voxel(int i, int j, int k) const { return Voxels[Index(i, j, k)]; }

  // The raw value that column u, row v (from the top) of a slice shows: axial rows are y from the top,
  // coronal and sagittal rows are z from the bottom; coronal index p is y = Y-1-p, sagittal x = X-1-p.
  int32_t Slice_Value(uint8_t kind, int32_t p, int u, int v) const {
    // Example with Dims 4 x 3 x 2: coronal p = 0, u = 1, v = 0 reads Voxel(1, 2, 1), the top row
    // being the highest z.
    switch (kind) {
      case 0: return Voxel(u, v, p);
      case 1: return Voxel(u, Dims[1] - 1 - p, Dims[2] - 1 - v);
      // Any kind other than 0 or 1 is read as sagittal; Get_Slice_Bitmap rejects kinds above 2
      // before it gets here.
      default: return Voxel(Dims[0] - 1 - p, u, Dims[2] - 1 - v);
    }
  }

  // With Study set, the study questions go to the real study object instead of the synthetic volume.
  const T_DICOM_Data* Study = nullptr;

  bool Data_Loaded() const override { return Loaded; }
  int32_t Slice_Count(uint8_t kind) const override {
    // Whenever Study is set, it answers every question in place of the synthetic volume.
    if (Study)
      return kind == 0   ? Study->Slice_Count_Axial
             : kind == 1 ? Study->Slice_Count_Coronal
             : kind == 2 ? Study->Slice_Count_Sagittal
                         : 0;
    // Axial slices step through z, coronal through y and sagittal through x; any other kind has 0
    // slices.
    return kind == 0 ? Dims[2] : kind == 1 ? Dims[1] : kind == 2 ? Dims[0] : 0;
  }
  TPixel_Type Pixel_Type() const override {
    if (Study) return Study->Get_Pixel_Type();
    // Colour takes precedence over Bits, and any Bits other than 8 or 12 gives 2.
    return Colour ? 5 : Bits == 8 ? 0 : Bits == 12 ? 1 : 2;
  }
  bool Signed_Data() const override { return Study ? Study->Signed_Data : Signed; }
  int32_t Samples_Per_Pixel() const override { return Study ? Study->Samples_Per_Pixel : Colour ? 3 : 1; }
  int32_t Display_Dimension(int axis) const override {
    if (Study)
      return axis == 0   ? Study->Display_Dimension_X
             : axis == 1 ? Study->Display_Dimension_Y
             : axis == 2 ? Study->Display_Dimension_Z
                         : 0;
    return axis >= 0 && axis < 3 ? Dims[axis] : 0;
  }
  double Iso_Spacing(int axis) const override {
    if (Study) return axis >= 0 && axis < 3 ? Study->Iso_Spacing[axis] : 0.0;
    // One Spacing value serves all three axes, and an axis outside 0..2 gives 0.
    return axis >= 0 && axis < 3 ? Spacing : 0.0;
  }
  double Get_Plane_Scale_X(uint8_t kind) const override {
    // Without a study, the scale is the spacing of the plane's first axis as Get_Plane_Axes gives
    // it.
    return Study ? Study->Get_Plane_Scale_X(kind) : Iso_Spacing(Get_Plane_Axes(kind).first);
  }
  double Get_Plane_Scale_Y(uint8_t kind) const override {
    return Study ? Study->Get_Plane_Scale_Y(kind) : Iso_Spacing(Get_Plane_Axes(kind).second);
  }
  void Get_Slice_Bitmap(uint8_t kind, int32_t index, TBitmap32& bitmap, const TColor_LUT& lut) const override {
    // This is counted before the Study branch, so calls on both paths are recorded; it is mutable
    // because this method is const.
    ++Slice_Calls;
    if (Study) {
      Study->Get_Slice_Bitmap(kind, index, bitmap, lut);
      return;
    }
    // A bad kind or index leaves the bitmap untouched.
    if (kind > 2 || index < 0 || index >= Slice_Count(kind)) return;
    const auto axes = Get_Plane_Axes(kind);
    const int w = Dims[axes.first], h = Dims[axes.second];
    // The bitmap is resized only when its size differs, so a bitmap that is reused keeps its size.
    if (bitmap.Width() != w || bitmap.Height() != h) bitmap.Set_Size(w, h);
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) {
        const int32_t raw = Slice_Value(kind, index, u, v);
        // A grey value indexes the LUT after a shift by LUT_Offset; a colour volume uses the raw
        // value as the pixel colour.
        bitmap.Set_Pixel(u, v, Colour ? TColor32(raw) : lut[size_t(raw + LUT_Offset)]);
      }
  }

  int32_t Level_Window_Level() const override { return Slider_Level; }
  int32_t Level_Window_Window() const override { return Slider_Window; }
  void Set_Level_Window_Level(int32_t v) override {
    Slider_Level = v;
    // The value is stored before it is forwarded, so the frame can read the new value back through
    // Level_Window_Level.
    if (Frame) Frame->Set_Level(v);
  }
  void Set_Level_Window_Window(int32_t v) override {
    Slider_Window = v;
    if (Frame) Frame->Set_Window(v);
  }
  bool Level_Window_Enabled() const override { return Slider_Enabled; }
  int32_t Image_Selection_Value() const override { return Selection; }
  void Set_Image_Selection_Value(int32_t v) override {
    Selection = v;
    // The selection control counts from 1 and the frame counts from 0, so selection 1 becomes
    // position 0.
    if (Frame) Frame->Set_Position(v - 1);
  }
  bool Image_Selection_Enabled() const override { return Selection_Enabled; }
  void Set_Zoom_Edit_Value(int32_t v) override {
    Zoom_Edits.push_back(v);
    // The edit value is passed unchanged as the factor, so 150 becomes 150.0.
    if (Frame) Frame->Set_Zoom_Factor(double(v));
  }
  bool Is_Measuring() const override { return Measuring_Tool; }
  void Release_Grid_And_Measure_Buttons() override {
    ++Releases;
    // Releasing the buttons also ends measuring, so Is_Measuring returns false afterwards.
    Measuring_Tool = false;
  }
  void Show_Position(int32_t x, int32_t y, double x_mm, double y_mm) override {
    Pos_X = x;
    Pos_Y = y;
    Pos_X_mm = x_mm;
    Pos_Y_mm = y_mm;
  }
  void Show_Current_Index() override { ++Index_Shows; }
  void Select_Image_Cell(int32_t index) override {
    Selected.push_back(index);
    if (Frame) Frame->Set_Active_Cell(index);
  }

  // While Frame is null, the setters only record their values.
  TImage_Viewer_Frame* Frame = nullptr;
  bool Loaded = false;
  int32_t Dims[3] = {0, 0, 0};
  int32_t Bits = 16;
  bool Signed = false;
  bool Colour = false;
  double Spacing = 1.0;
  std::vector<int32_t> Voxels;
  mutable int Slice_Calls = 0;

  // These are the same start level and window that the design test expects of Level_Window_S.
  int32_t Slider_Level = 128, Slider_Window = 256;
  bool Slider_Enabled = true;
  int32_t Selection = 1;
  bool Selection_Enabled = true;
  std::vector<int32_t> Zoom_Edits;
  bool Measuring_Tool = false;
  int Releases = 0;
  // These start at -2, a value no call has set.
  int32_t Pos_X = -2, Pos_Y = -2;
  double Pos_X_mm = -2, Pos_Y_mm = -2;
  int Index_Shows = 0;
  std::vector<int32_t> Selected;
};

}  // namespace qrn::test
