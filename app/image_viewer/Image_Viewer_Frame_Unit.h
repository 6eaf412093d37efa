#pragma once
// The 2D slice viewer: 16 image cells in a 4 x 4 grid, of which a layout kind shows 1, 2, 4, 6, 9 or 16.
// One cell is active; the main window's controls edit it and only it is rendered on a change.
// It reads the study directly and reaches the main window's controls through its port
// (app/Viewer_Port_Model.h says how a viewer frame is wired).

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>

#include <cstddef>  // size_t for the bitmap header
#include "app/common/Diverse_Unit.h"
#include "app/image_viewer/Image_Viewer_Model.h"
#include "app/Viewer_Port_Model.h"
#include "base/Bitmap32_Unit.h"
#include "base/Color_Unit.h"

class QScrollArea;

namespace qrn {

class T_DICOM_Data;
class TOXT_Control_Panel;
class TImage_Canvas;
class TImage_Layer;

// One cell: its widgets and layers, and its view settings.
struct TImage_Viewer_Cell {
  TOXT_Control_Panel* Panel = nullptr;
  QScrollArea* Scroll_Box = nullptr;
  TImage_Canvas* Image = nullptr;
  TImage_Layer* Grid_Layer = nullptr;
  TImage_Layer* Measure_Layer = nullptr;
  TImage_Layer* Band_Layer = nullptr;
  bool Measure_Ready = false;
  TImage_View View;
  TColor_LUT LUT{};  // built from View at each render
};

constexpr int Image_Viewer_Cell_Count = 16;

// The study and the port come through TViewer_Seam (Set_Study, Set_Port).
class TImage_Viewer_Frame : public QWidget, public TViewer_Seam {
 public:
  explicit TImage_Viewer_Frame(QWidget* parent = nullptr);
  ~TImage_Viewer_Frame() override;

  void Begin_Update();
  void End_Update();
  bool Updating() const { return Updating_; }
  // Empties every cell; the active cell shows the study's middle axial slice in the study's own window.
  void Init_Cells();

  uint8_t Layout_Kind() const { return Layout_Kind_; }
  void Set_Layout_Kind(uint8_t kind);

  void Set_Active_Cell(int32_t index);
  int32_t Get_Active_Cell() const { return Active_Cell; }
  TImage_Canvas* Get_Active_Image() const;

  // The active cell's view (a default view without one); setting it applies the view through the
  // setters below, in their order.
  TImage_View View() const;
  void Set_View(const TImage_View& view);

  // Properties of the active cell (defaults without one: 4, -1, -1.0, false, false, -1, -1, 3, false).
  TSlice_Kind Slice_Kind() const;
  void Set_Slice_Kind(TSlice_Kind value);
  int32_t Position() const;
  void Set_Position(int32_t value);
  double Zoom_Factor() const;
  void Set_Zoom_Factor(double value);
  bool Interpolated_Enabled() const;
  void Set_Interpolated_Enabled(bool value);
  bool Grid_Enabled() const;
  void Set_Grid_Enabled(bool value);
  int32_t Level() const;
  void Set_Level(int32_t value);
  int32_t Window() const;
  void Set_Window(int32_t value);
  uint8_t LUT_Kind() const;
  void Set_LUT_Kind(uint8_t value);
  bool Inverted_Color() const;
  void Set_Inverted_Color(bool value);

  void Render_Active_Cell();
  // 0 counterclockwise, 1 clockwise / 0 left-right, 1 top-bottom; the active cell keeps the turn for its
  // later renders until Init_Cells.
  void Rotate(int direction);
  void Flip(int direction);

  QWidget* Get_Parent(QWidget* control) const;
  TImage_Canvas* Get_Cell_Image(QWidget* panel) const;

  // Event handlers.
  void Image_SB_Resize(QScrollArea* scroll_box);
  void Image_Click(TImage_Canvas* image, QPoint global);
  void Image_DblClick(TImage_Canvas* image);
  void Scrollbox_DblClick(QScrollArea* scroll_box);
  void Scrollbox_Click(QScrollArea* scroll_box) { Scrollbox_DblClick(scroll_box); }
  void Panel_DblClick(QWidget* panel);
  void Panel_Click(QWidget* panel) { Panel_DblClick(panel); }
  // `global` is the cursor position on the screen.
  void Image_Mouse_Move(TImage_Canvas* image, Qt::MouseButtons buttons, QPoint global);
  void Image_Mouse_Leave(TImage_Canvas* image);
  // A wheel turn of `delta` (120 a notch, positive away from the user), counted once the turns add up to
  // whole notches; always handled.
  bool FrameMouseWheel(int32_t delta);

  // Measuring. The cursor position is the one of the last mouse event the frame saw.
  QPoint Get_Mouse_Bitmap_Position(TImage_Canvas* image) const;
  double Measured_Distance(QPoint start, QPoint end) const;
  void Draw_Distance(TImage_Layer* layer, bool erase, bool blend);
  // The label right of and `rise` above the line's end, kept whole inside the picture.
  void Draw_Distance_Text(TImage_Layer* layer, QPoint end, int32_t rise, const QString& text, bool blend,
                          TColor32 color);

  // Visibility hooks (empty).
  virtual void Frame_Shown() {}
  virtual void Frame_Hidden() {}

  // --- fields ---
  int32_t Update_Count = 0;
  std::array<TImage_Viewer_Cell, Image_Viewer_Cell_Count> Cells;
  TOXT_Control_Panel* Display_0_P = nullptr;
  std::array<TOXT_Control_Panel*, 4> Row_Panels{};
  int32_t Active_Cell = -1;
  bool Measuring = false;
  int32_t Measure_Cell = -1;
  QPoint Measure_Start{-1, -1};
  QPoint Measure_End{-1, -1};
  TColor32 Grid_Color = 0x800000FF;
  QPoint Last_Mouse{0, 0};
  double Paging_Accumulator = 0.0;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Cell_Of(const QObject* object) const;
  TImage_Viewer_Cell* Active() { return Active_Cell >= 0 ? &Cells[size_t(Active_Cell)] : nullptr; }
  const TImage_Viewer_Cell* Active() const { return Active_Cell >= 0 ? &Cells[size_t(Active_Cell)] : nullptr; }
  // Writes one setting of the active cell and renders it again when the value changed.
  template <typename T>
  void Set_Active_Setting(T TImage_View::*setting, T value) {
    TImage_Viewer_Cell* cell = Active();
    if (!cell || cell->View.*setting == value) return;
    cell->View.*setting = value;
    Render_Active_Cell();
  }
  int32_t Slice_Count(TSlice_Kind kind) const;
  TImage_Canvas* Begin_Reorientation(TImage_Viewer_Cell& cell);
  void Apply_Zoom(TImage_Viewer_Cell& cell);
  void Fit_Image(TImage_Viewer_Cell& cell);
  // A fitted cell that is shown takes the percentage its box gives its picture (kept as a fit while hidden).
  void Refit_Shown_Cell(TImage_Viewer_Cell& cell, int index);
  void Update_Grid(TImage_Viewer_Cell& cell);

  bool Updating_ = false;
  uint8_t Layout_Kind_ = 0;
  TWheel_Accumulator wheel_;
  QPoint mouse_global_{0, 0};
  TImage_Canvas* pressed_image_ = nullptr;
  TImage_Canvas* double_clicked_image_ = nullptr;
};

}  // namespace qrn
