#include "app/Viewer_Port_Model.h"

namespace qrn {

namespace {

// The controls of a frame without a port.
class TInert_Port final : public IViewer_Port {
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

}  // namespace

IViewer_Port& TViewer_Seam::Port() const {
  static TInert_Port inert;
  return port_ ? *port_ : inert;
}

}  // namespace qrn
