// The image viewer frame's input: clicks and double-clicks on the cells, mouse moves (read-out,
// level/window drag, paging, measuring), the wheel, measuring and its drawing, and the Qt event routing.

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"

namespace qrn {

namespace {

constexpr TColor32 Measure_Line_Color = 0x80FFFF00;
constexpr TColor32 Measure_Point_Color = 0xFFFF0000;
constexpr TColor32 Measure_Text_Color = 0xFFFFFF00;

std::string To_Std(const QString& s) { return s.toStdString(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Event handlers

int TImage_Viewer_Frame::Cell_Of(const QObject* object) const {
  // Any of a cell's four widgets maps to that cell's index. A widget outside every cell gives -1,
  // which makes eventFilter pass the event on.
  for (int i = 0; i < Image_Viewer_Cell_Count; ++i) {
    const TImage_Viewer_Cell& c = Cells[size_t(i)];
    if (object == c.Panel || object == c.Scroll_Box || object == c.Image || object == c.Scroll_Box->viewport())
      return i;
  }
  return -1;
}

void TImage_Viewer_Frame::Image_SB_Resize(QScrollArea* box) {
  const int i = Cell_Of(box);
  if (i < 0) return;
  TImage_Canvas* image = Cells[size_t(i)].Image;
  const QSize view = box->viewport()->size();
  int x = image->x(), y = image->y();
  // A viewport wider than the image centres it and resets the scroll, e.g. a 500-pixel view and a
  // 300-pixel image give x = 100. When the image is larger, the scrolled position is kept.
  if (view.width() >= image->width()) {
    box->horizontalScrollBar()->setValue(0);
    x = std::max((view.width() - image->width()) / 2, 0);
  }
  if (view.height() >= image->height()) {
    box->verticalScrollBar()->setValue(0);
    y = std::max((view.height() - image->height()) / 2, 0);
  }
  // The image is moved only when its place changes.
  if (QPoint(x, y) != image->pos()) image->move(x, y);
}

void TImage_Viewer_Frame::Image_Click(TImage_Canvas* image, QPoint global) {
  mouse_global_ = global;
  // Outside measuring mode, a click only makes its cell the active one, as a double-click does.
  if (!Port().Is_Measuring()) {
    Image_DblClick(image);
    return;
  }
  // A measurement is made where it is clicked: a click in another cell makes that cell the active one
  // and starts there.
  const int clicked = Cell_Of(image);
  // Clicking another cell drops any half-made measurement, so the code below starts a new one
  // there.
  if (clicked >= 0 && clicked != Active_Cell) {
    if (TImage_Viewer_Cell* previous = Active()) previous->Image->setCursor(Qt::ArrowCursor);
    Measuring = false;
    Port().Select_Image_Cell(clicked);
  }
  TImage_Viewer_Cell* cell = Active();
  if (!cell) return;
  // The first click sets the start. An end of (-1, -1) means no band is drawn yet, so the first
  // erase finds nothing to clear.
  if (!Measuring) {
    Measuring = true;
    cell->Image->setCursor(Qt::CrossCursor);
    Measure_Cell = Active_Cell;
    Measure_Start = Get_Mouse_Bitmap_Position(cell->Image);
    Measure_End = QPoint(-1, -1);
    cell->Measure_Layer->Set_Visible(true);
    cell->Band_Layer->Set_Visible(true);
    return;
  }
  // The second click ends the measurement. Both layers are suspended so that erasing the band and
  // drawing the result repaint once. The band is erased at the old end before Measure_End moves,
  // since erasing redraws the same figure in colour 0. The final figure is then drawn blended into
  // Measure_Layer.
  cell->Band_Layer->Begin_Update();
  cell->Measure_Layer->Begin_Update();
  Draw_Distance(cell->Band_Layer, true, false);
  Measure_End = Get_Mouse_Bitmap_Position(cell->Image);
  Draw_Distance(cell->Measure_Layer, false, true);
  cell->Measure_Ready = false;
  cell->Measure_Layer->End_Update();
  cell->Band_Layer->End_Update();
  cell->Image->setCursor(Qt::ArrowCursor);
  Measuring = false;
}

void TImage_Viewer_Frame::Image_DblClick(TImage_Canvas* image) {
  const int i = Cell_Of(image);
  // The chain of double-click handlers ends at Panel_DblClick, which makes the cell the active
  // one.
  if (i >= 0) Scrollbox_DblClick(Cells[size_t(i)].Scroll_Box);
}

void TImage_Viewer_Frame::Scrollbox_DblClick(QScrollArea* box) {
  const int i = Cell_Of(box);
  if (i >= 0) Panel_DblClick(Cells[size_t(i)].Panel);
}

void TImage_Viewer_Frame::Panel_DblClick(QWidget* panel) {
  for (int i = 0; i < Image_Viewer_Cell_Count; ++i) {
    if (Cells[size_t(i)].Panel == panel) {
      Port().Select_Image_Cell(i);
      return;
    }
  }
}

void TImage_Viewer_Frame::Image_Mouse_Move(TImage_Canvas* image, Qt::MouseButtons buttons, QPoint global) {
  mouse_global_ = global;
  IViewer_Port& port = Port();
  TImage_Viewer_Cell* cell = Active();
  if (cell && image == cell->Image) {
    const QPoint b = Get_Mouse_Bitmap_Position(image);
    const TBitmap32& bmp = image->Bitmap();
    // y counts rows from the bottom, and Last_Mouse keeps the same coordinates, so drags are
    // measured in bitmap pixels.
    const int32_t x = b.x(), y = bmp.Height() - 1 - b.y();
    // The read-out names the voxel: the pixel of the unturned slice, its row counted from the bottom.
    const TImage_Turn& turn = cell->View.Turn;
    const auto [u, v] = turn.Unturned(b.x(), b.y(), bmp.Width(), bmp.Height());
    // A transposing turn swaps the sides, so the slice's height is the bitmap's width. For a
    // transposed 256-wide bitmap, v = 10 gives vy = 256 - 1 - 10 = 245.
    const int32_t slice_height = turn.Transposed() ? bmp.Width() : bmp.Height();
    const int32_t vx = u, vy = slice_height - 1 - v;
    const auto axes = Get_Plane_Axes(cell->View.Slice_Kind);
    const double hx = study_ ? study_->Iso_Spacing[axes.first] : 0.0;
    const double hy = study_ ? study_->Iso_Spacing[axes.second] : 0.0;
    // Without a spacing there are no millimetres to show; beside the picture (the cell's margin) there is no
    // voxel to name.
    if (b.x() < 0 || b.y() < 0 || b.x() >= bmp.Width() || b.y() >= bmp.Height())
      port.Show_Position(-1, -1, -1.0, -1.0);
    else
      port.Show_Position(vx, vy, hx > 0.0 ? vx * hx : -1.0, hy > 0.0 ? vy * hy : -1.0);
    // Dragging with the left button moves the level and window by the bitmap pixels moved. Moving
    // 3 pixels right and 2 up widens the window by 3 and lowers the level by 2. This does not
    // happen while measuring.
    if ((buttons & Qt::LeftButton) && port.Level_Window_Enabled() && !port.Is_Measuring()) {
      const int32_t dx = x - Last_Mouse.x(), dy = y - Last_Mouse.y();
      port.Set_Level_Window_Level(port.Level_Window_Level() - dy);
      port.Set_Level_Window_Window(port.Level_Window_Window() + dx);
    }
    if ((buttons & Qt::RightButton) && port.Image_Selection_Enabled()) {
      // Page_Step adds up horizontal movement in Paging_Accumulator, so slow right-button drags
      // still page once enough has gathered.
      const int32_t step = Page_Step(Paging_Accumulator, x - Last_Mouse.x());
      if (step != 0) port.Set_Image_Selection_Value(port.Image_Selection_Value() + step);
    }
    // Last_Mouse follows every move over the active image, even without buttons, so a drag's first
    // delta starts from where the press was.
    Last_Mouse = QPoint(x, y);
  }
  cell = Active();
  if (!cell) return;
  // The band follows the mouse only for a measurement begun in the cell that is still active.
  // Otherwise the measuring state is dropped.
  if (port.Is_Measuring() && Measuring && Measure_Cell == Active_Cell) {
    cell->Band_Layer->Begin_Update();
    // The old band is erased and redrawn at the new end, unblended, within one repaint.
    Draw_Distance(cell->Band_Layer, true, false);
    Measure_End = Get_Mouse_Bitmap_Position(cell->Image);
    Draw_Distance(cell->Band_Layer, false, false);
    cell->Measure_Ready = false;
    cell->Band_Layer->End_Update();
  } else {
    cell->Image->setCursor(Qt::ArrowCursor);
    Measuring = false;
  }
}

// Leaving the image clears the read-out, the band and the measuring state. The finished
// measurement on Measure_Layer stays.
void TImage_Viewer_Frame::Image_Mouse_Leave(TImage_Canvas*) {
  Port().Show_Position(-1, -1, -1.0, -1.0);
  if (TImage_Viewer_Cell* cell = Active()) {
    cell->Image->setCursor(Qt::ArrowCursor);
    cell->Band_Layer->Bitmap.Fill(0);
    cell->Band_Layer->Changed();
  }
  Measuring = false;
}

bool TImage_Viewer_Frame::FrameMouseWheel(int32_t delta) {
  // Fine-grained wheels send parts of a notch: they count once they add up to whole notches.
  const int32_t notches = wheel_.Add(delta);
  // Parts of a notch are reported as handled too, so they do not fall through to another handler.
  if (notches == 0) return true;
  // -1 is passed when there is no active cell.
  const double zoom = Active() ? Active()->View.Zoom : -1.0;
  Port().Set_Zoom_Edit_Value(Wheel_Zoom(zoom, notches));
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Measuring

QPoint TImage_Viewer_Frame::Get_Mouse_Bitmap_Position(TImage_Canvas* image) const {
  if (!image) return QPoint(-1, -1);
  // The position comes from the last stored event point, not from the cursor now.
  return image->Control_To_Bitmap(image->mapFromGlobal(mouse_global_));
}

double TImage_Viewer_Frame::Measured_Distance(QPoint start, QPoint end) const {
  const TImage_Viewer_Cell* cell = Active();
  // The scale is 0 without an active cell or a study.
  const double scale = cell && study_ ? study_->Get_Plane_Scale_X(cell->View.Slice_Kind) : 0.0;
  return Measure_Distance(start.x(), start.y(), end.x(), end.y(), scale);
}

void TImage_Viewer_Frame::Draw_Distance(TImage_Layer* layer, bool erase, bool blend) {
  const TImage_Viewer_Cell* cell = Active();
  if (!layer || !cell) return;
  const QLocale locale;
  QString group = locale.groupSeparator();
  // Digits are grouped only if the locale does so.
  if (locale.numberOptions() & QLocale::OmitGroupSeparator) group.clear();
  const QString text = QString::fromStdString(
      Format_Distance(Measured_Distance(Measure_Start, Measure_End), To_Std(locale.decimalPoint()), To_Std(group)));
  // The font height is the rise passed on to the label's placement.
  const int32_t h = QFontMetrics(cell->Image->font()).height();
  if (erase) {
    // Nothing is erased before an end point exists.
    if (Measure_End.x() == -1 || Measure_End.y() == -1) return;
    // Erasing repeats the drawing in colour 0 in the same order. The text is formatted from the
    // same start and end, so the same pixels are cleared.
    Draw_Distance_Text(layer, Measure_End, h, text, blend, 0);
    Draw_Line(layer->Bitmap, Measure_Start.x(), Measure_Start.y(), Measure_End.x(), Measure_End.y(), 0, blend);
    Put_Pixel(layer->Bitmap, Measure_Start.x(), Measure_Start.y(), 0, blend);
    Put_Pixel(layer->Bitmap, Measure_End.x(), Measure_End.y(), 0, blend);
  } else {
    Draw_Distance_Text(layer, Measure_End, h, text, blend, Measure_Text_Color);
    Draw_Line(layer->Bitmap, Measure_Start.x(), Measure_Start.y(), Measure_End.x(), Measure_End.y(), Measure_Line_Color,
              blend);
    Put_Pixel(layer->Bitmap, Measure_Start.x(), Measure_Start.y(), Measure_Point_Color, blend);
    Put_Pixel(layer->Bitmap, Measure_End.x(), Measure_End.y(), Measure_Point_Color, blend);
  }
  layer->Changed();
}

void TImage_Viewer_Frame::Draw_Distance_Text(TImage_Layer* layer, QPoint end, int32_t rise, const QString& text,
                                             bool blend, TColor32 color) {
  const TImage_Viewer_Cell* cell = Active();
  if (!layer || !cell) return;
  QFont font = cell->Image->font();
  // The label's point size comes from the cell's zoom.
  font.setPointSize(Measure_Font_Size(cell->View.Zoom));
  // Without antialiasing each text pixel is fully set or not, so the non-zero test below gives a
  // hard-edged label in one colour.
  font.setStyleStrategy(QFont::NoAntialias);
  // The spaces give the label a margin inside its box.
  const QString label = QStringLiteral(" ") + text + QStringLiteral(" ");
  const QFontMetrics metrics(font);
  const int tw = std::max(1, metrics.horizontalAdvance(label)), th = std::max(1, metrics.height());
  QImage temp(tw, th, QImage::Format_ARGB32);
  temp.fill(0);
  {
    QPainter p(&temp);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, tw, th), Qt::AlignLeft | Qt::AlignTop, label);
  }
  TBitmap32& dst = layer->Bitmap;
  // Measure_Label_Origin places the box from the end point, the rise, the label size and the
  // layer's size.
  const TLabel_Origin at = Measure_Label_Origin(end.x(), end.y(), rise, tw, th, dst.Width(), dst.Height());
  const int32_t x = at.X, y = at.Y;
  for (int j = 0; j < th; ++j) {
    const uint32_t* line = reinterpret_cast<const uint32_t*>(temp.constScanLine(j));
    for (int i = 0; i < tw; ++i) {
      // Unblended, the box's empty pixels are written as 0, which clears whatever lay under the
      // label.
      const TColor32 c = line[i] != 0 ? color : 0;
      if (blend)
        Put_Pixel(dst, x + i, y + j, c, true);
      else
        Put_Pixel(dst, x + i, y + j, c, false);
    }
  }
  layer->Changed();
}

// ---------------------------------------------------------------------------------------------------
// Qt events

void TImage_Viewer_Frame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Cells fitted while hidden take the percentage of their box as shown.
  for (size_t i = 0; i < Cells.size(); ++i) Refit_Shown_Cell(Cells[i], int(i));
  Frame_Shown();
}

void TImage_Viewer_Frame::Refit_Shown_Cell(TImage_Viewer_Cell& cell, int index) {
  const TBitmap32& bmp = cell.Image->Bitmap();
  // Only fitted, visible cells with a picture and a non-empty control take a new zoom.
  if (!cell.Image->Fit_Mode() || !cell.Scroll_Box->isVisible() || bmp.Empty() || cell.Image->width() <= 0 ||
      cell.Image->height() <= 0)
    return;
  const double zoom = Fit_Zoom(cell.Image->width(), cell.Image->height(), bmp.Width(), bmp.Height());
  if (zoom == cell.View.Zoom) return;
  cell.View.Zoom = zoom;
  // Only the active cell's zoom is shown in the controls.
  if (index == Active_Cell) Port().Update_Zoom_Controls();
}

void TImage_Viewer_Frame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Frame_Hidden();
}

bool TImage_Viewer_Frame::eventFilter(QObject* watched, QEvent* event) {
  const int i = Cell_Of(watched);
  if (i < 0) return QWidget::eventFilter(watched, event);
  TImage_Viewer_Cell& cell = Cells[size_t(i)];
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      // A wheel over any part of any cell is consumed and zooms the active cell.
      FrameMouseWheel(e->angleDelta().y());
      e->accept();
      return true;
    }
    case QEvent::MouseMove:
      if (watched == cell.Image) {
        auto* e = static_cast<QMouseEvent*>(event);
        Image_Mouse_Move(cell.Image, e->buttons(), e->globalPosition().toPoint());
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      // Any left press clears the pressed image, so a press that began elsewhere cannot end as a
      // click on an image.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_image_ = nullptr;
      if (watched == cell.Image) {
        auto* e = static_cast<QMouseEvent*>(event);
        mouse_global_ = e->globalPosition().toPoint();
        if (e->button() == Qt::LeftButton) pressed_image_ = cell.Image;
        return true;
      }
      break;
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Other buttons' releases are consumed only on the image itself.
      if (e->button() != Qt::LeftButton) return watched == cell.Image;
      if (watched == cell.Image) {
        // A release is a click only if it follows a left press on the same image, is not the
        // release of a double-click and falls inside the image.
        const bool click = pressed_image_ == cell.Image && double_clicked_image_ != cell.Image &&
                           cell.Image->rect().contains(e->position().toPoint());
        pressed_image_ = nullptr;
        // Both marks are cleared, so the next press and release are judged afresh.
        double_clicked_image_ = nullptr;
        if (click) Image_Click(cell.Image, e->globalPosition().toPoint());
        return true;
      }
      if (watched == cell.Scroll_Box->viewport() || watched == cell.Scroll_Box) {
        Scrollbox_Click(cell.Scroll_Box);
        return true;
      }
      if (watched == cell.Panel) {
        Panel_Click(cell.Panel);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      if (watched == cell.Image) {
        // Marking the image makes the release after the double-click not count as a further click.
        double_clicked_image_ = cell.Image;
        pressed_image_ = cell.Image;
        Image_DblClick(cell.Image);
        return true;
      }
      if (watched == cell.Scroll_Box->viewport() || watched == cell.Scroll_Box) {
        Scrollbox_DblClick(cell.Scroll_Box);
        return true;
      }
      if (watched == cell.Panel) {
        Panel_DblClick(cell.Panel);
        return true;
      }
      break;
    case QEvent::Leave:
      // Leave is not consumed, so the default handling still runs.
      if (watched == cell.Image) Image_Mouse_Leave(cell.Image);
      break;
    case QEvent::Resize:
      // A fitted image follows its box: its zoom stays the percentage it is shown at.
      if (watched == cell.Image) Refit_Shown_Cell(cell, i);
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qrn
