#pragma once
// The surroundings of an image viewer frame in tests: a study (a synthetic volume filled in place, or a
// real study object) and the main window's controls as plain values, with a record of what the frame
// asked for.

#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "app/common/Diverse_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"

namespace qrn::test {

class TTest_Host : public IViewer_Port {
 public:
  // A volume of x x y x z voxels; value(x, y, z) gives the stored values (with Colour set before Attach:
  // 0x00BBGGRR colours of 8-bit samples).
  void Make_Volume(int32_t x, int32_t y, int32_t z, int32_t bits, bool is_signed, int32_t (*value)(int, int, int)) {
    Dims[0] = x;
    Dims[1] = y;
    Dims[2] = z;
    Bits = bits;
    Signed = is_signed;
    Voxels.assign(size_t(x) * y * z, 0);
    for (int k = 0; k < z; ++k)
      for (int j = 0; j < y; ++j)
        for (int i = 0; i < x; ++i) Voxels[Index(i, j, k)] = value(i, j, k);
    Loaded = true;
  }
  size_t Index(int i, int j, int k) const { return (size_t(k) * Dims[1] + j) * Dims[0] + i; }
  int32_t Voxel(int i, int j, int k) const { return Voxels[Index(i, j, k)]; }

  // The raw value that column u, row v (from the top) of a slice shows: axial rows are y from the top,
  // coronal and sagittal rows are z from the bottom; coronal index p is y = Y-1-p, sagittal x = X-1-p.
  int32_t Slice_Value(uint8_t kind, int32_t p, int u, int v) const {
    switch (kind) {
      case 0: return Voxel(u, v, p);
      case 1: return Voxel(u, Dims[1] - 1 - p, Dims[2] - 1 - v);
      default: return Voxel(Dims[0] - 1 - p, u, Dims[2] - 1 - v);
    }
  }

  // Installs the study and this port in `frame`: the real study when Study is set, else the synthetic
  // volume (none while nothing is Loaded).
  void Attach(TImage_Viewer_Frame& frame) {
    Frame = &frame;
    frame.Set_Port(this);
    if (!Study && Loaded) Build_Synthetic_Study();
    frame.Set_Study(Loaded ? Study : nullptr);
  }

  // Voxel size of the synthetic study in millimetres on all three axes (0: unknown).
  void Set_Spacing(double mm) {
    Spacing = mm;
    Synthetic.Spacing_X = Synthetic.Spacing_Y = Synthetic.Spacing_Z = mm;
    for (double& s : Synthetic.Iso_Spacing) s = mm;
  }

  // The study shown: set by hand to a real study, or by Attach to the synthetic one.
  const T_DICOM_Data* Study = nullptr;

  int32_t Level_Window_Level() const override { return Slider_Level; }
  int32_t Level_Window_Window() const override { return Slider_Window; }
  void Set_Level_Window_Level(int32_t v) override {
    Slider_Level = v;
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
    if (Frame) Frame->Set_Position(v - 1);
  }
  bool Image_Selection_Enabled() const override { return Selection_Enabled; }
  void Set_Zoom_Edit_Value(int32_t v) override {
    Zoom_Edits.push_back(v);
    if (Frame) Frame->Set_Zoom_Factor(double(v));
  }
  void Update_Zoom_Controls() override { Zoom_Shows.push_back(Frame ? Frame->Zoom_Factor() : -1.0); }
  bool Is_Measuring() const override { return Measuring_Tool; }
  void Release_Grid_And_Measure_Buttons() override {
    ++Releases;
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

  TImage_Viewer_Frame* Frame = nullptr;
  bool Loaded = false;
  int32_t Dims[3] = {0, 0, 0};
  int32_t Bits = 16;
  bool Signed = false;
  bool Colour = false;
  double Spacing = 1.0;
  std::vector<int32_t> Voxels;
  T_DICOM_Data Synthetic;

  int32_t Slider_Level = 128, Slider_Window = 256;
  bool Slider_Enabled = true;
  int32_t Selection = 1;
  bool Selection_Enabled = true;
  std::vector<int32_t> Zoom_Edits;
  std::vector<double> Zoom_Shows;  // the active cell's zoom at each refresh of the zoom controls
  bool Measuring_Tool = false;
  int Releases = 0;
  int32_t Pos_X = -2, Pos_Y = -2;
  double Pos_X_mm = -2, Pos_Y_mm = -2;
  int Index_Shows = 0;
  std::vector<int32_t> Selected;

 private:
  // Fills Synthetic in place from Voxels: grey samples of Bits bits (two bytes above 8), or RGB colours.
  void Build_Synthetic_Study() {
    T_DICOM_Data& d = Synthetic;
    d.Dimension_X = Dims[0];
    d.Dimension_Y = Dims[1];
    d.Dimension_Z = Dims[2];
    d.Samples_Per_Pixel = Colour ? 3 : 1;
    d.Bits_Allocated = Colour || Bits == 8 ? 8 : 16;
    d.Bits_Stored = Colour ? 8 : Bits;
    d.Bits_Per_Pixel = Colour ? 24 : Bits;
    d.Sample_Bytes = d.Bits_Allocated / 8;
    d.Signed_Data = Signed;
    d.Slice_Bytes = d.Frame_Bytes = Dims[0] * Dims[1] * d.Sample_Bytes * d.Samples_Per_Pixel;
    d.Is_Volume = Dims[2] > 1;
    Set_Spacing(Spacing);
    d.Calculate_Display_Size();
    if (!d.Allocate_Volume(true)) return;
    for (int k = 0; k < Dims[2]; ++k)
      for (int j = 0; j < Dims[1]; ++j)
        for (int i = 0; i < Dims[0]; ++i) d.Set_Voxel(i, j, k, Voxel(i, j, k));
    Study = &Synthetic;
  }
};

}  // namespace qrn::test
