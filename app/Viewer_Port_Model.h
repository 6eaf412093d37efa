#pragma once
// The port from a viewer frame to the main window's controls.
//
// How a viewer frame is wired (the image viewer does it; the volume and information viewers, the image
// selection window and any new frame do the same): it derives from TViewer_Seam beside QWidget and gets
//   - the study: `Set_Study(const T_DICOM_Data*)`, read only, null while no study is loaded. The frame
//     asks the study itself (slice counts, dimensions, spacing, slice bitmaps); nothing forwards it.
//   - the controls: `Set_Port(IViewer_Port*)`, the one small interface below, implemented once by the
//     main window (tests install a recording fake). Without a port the controls are inert.
//   - its view settings: a plain struct in the frame's `_Model` header (`TImage_View`,
//     `TVolume_Viewer_Settings`), copied, compared and stored whole.
// Toolkit-free: a frame reaches no control widget and no main window through it.

#include <cstdint>

namespace qrn {

class T_DICOM_Data;

class IViewer_Port {
 public:
  virtual ~IViewer_Port() = default;

  // Level/window slider: its values and whether it takes input. The setters move the slider, whose
  // change handler hands the values to the active viewer.
  virtual int32_t Level_Window_Level() const = 0;
  virtual int32_t Level_Window_Window() const = 0;
  virtual void Set_Level_Window_Level(int32_t value) = 0;
  virtual void Set_Level_Window_Window(int32_t value) = 0;
  virtual bool Level_Window_Enabled() const = 0;

  // The image position control (1-based slice number; the setter applies it through its change handler).
  virtual int32_t Image_Selection_Value() const = 0;
  virtual void Set_Image_Selection_Value(int32_t value) = 0;
  virtual bool Image_Selection_Enabled() const = 0;

  // Writes the zoom edit (percent), which applies the value through its final-change handler.
  virtual void Set_Zoom_Edit_Value(int32_t value) = 0;
  // Rewrites the zoom controls from the active cell (no handler runs), after its fit changed.
  virtual void Update_Zoom_Controls() = 0;

  // Tool buttons: the measuring tool is down; releasing the grid and the measuring tool.
  virtual bool Is_Measuring() const = 0;
  virtual void Release_Grid_And_Measure_Buttons() = 0;

  // Status bar read-outs: the cursor's pixel and millimetres (-1 where there is none), the slice shown.
  virtual void Show_Position(int32_t x, int32_t y, double x_mm, double y_mm) = 0;
  virtual void Show_Current_Index() = 0;
  // Opacity-range slider of the volume viewer: its level and window; the setters move the slider, whose
  // change handler hands the values on. A port without the slider keeps 0.
  virtual int32_t Transparency_Level() const { return 0; }
  virtual int32_t Transparency_Window() const { return 0; }
  virtual void Set_Transparency_Level(int32_t /*value*/) {}
  virtual void Set_Transparency_Window(int32_t /*value*/) {}
  // The volume viewer's frame rate, or -1 to clear the panel; a port without the panel shows nothing.
  virtual void Show_Frames_Per_Second(double /*rate*/) {}
  // Writes the 1-based slice number of slice kind `kind` (0 axial, 1 coronal, 2 sagittal) into the volume
  // viewer's axis control, which applies it through its final-change handler. A port without them ignores it.
  virtual void Set_Axis_Slice_Value(int32_t /*kind*/, int32_t /*value*/) {}

  // Makes cell `index` of the image viewer active and rewrites the controls from it.
  virtual void Select_Image_Cell(int32_t index) = 0;
};

// The controls of a frame without a port: level 128, window 256, image 1, nothing enabled, every setter
// ignored. A port that fills only some controls derives from it.
class TInert_Viewer_Port : public IViewer_Port {
 public:
  int32_t Level_Window_Level() const override { return 128; }
  int32_t Level_Window_Window() const override { return 256; }
  void Set_Level_Window_Level(int32_t) override {}
  void Set_Level_Window_Window(int32_t) override {}
  bool Level_Window_Enabled() const override { return false; }
  int32_t Image_Selection_Value() const override { return 1; }
  void Set_Image_Selection_Value(int32_t) override {}
  bool Image_Selection_Enabled() const override { return false; }
  void Set_Zoom_Edit_Value(int32_t) override {}
  void Update_Zoom_Controls() override {}
  bool Is_Measuring() const override { return false; }
  void Release_Grid_And_Measure_Buttons() override {}
  void Show_Position(int32_t, int32_t, double, double) override {}
  void Show_Current_Index() override {}
  void Select_Image_Cell(int32_t) override {}
};

// The study and the port of a viewer frame. Neither is owned.
class TViewer_Seam {
 public:
  void Set_Study(const T_DICOM_Data* study) { study_ = study; }
  const T_DICOM_Data* Study() const { return study_; }
  void Set_Port(IViewer_Port* port) { port_ = port; }
  // The port set, or inert controls (level 128, window 256, image 1, nothing enabled) without one.
  IViewer_Port& Port() const;

 protected:
  ~TViewer_Seam() = default;
  const T_DICOM_Data* study_ = nullptr;

 private:
  IViewer_Port* port_ = nullptr;
};

}  // namespace qrn
