/*
 * Turns the slider models into Qt widgets. Qt's mouse, key, focus, enable and activation events
 * are translated into the core's Mouse_Down, Key_Down, Focus_Changed and similar calls, with
 * modifiers and held buttons packed into shift-state bits. The core calls back through the host
 * hooks to repaint, grab the mouse, take focus, resize and load pictures. Painting runs in a fixed
 * order: Paint_Background draws the bevel, fill, prebuilt ruler bitmap, focus frame and ticks,
 * then paintEvent draws the thumbs from images_. Each widget builds its ruler bitmap in
 * Build_Ruler_Picture, stretched for the level/window slider and tiled for the single-thumb one.
 */
#include "components/OXT_Level_Window_Slider_Unit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <climits>

#include "components/OXT_Slider_Pictures.h"
#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

namespace {

// Packs keyboard modifiers and held mouse buttons into the core's bit set. For example, Ctrl with
// the left button held gives ssCtrl | ssLeft.
TSlider_Shift_State Shift_Of(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TSlider_Shift_State s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Only the left, right and middle buttons map to a core button. For any other button it returns
// false and leaves `out` unset, so callers drop the event.
bool Button_Of(Qt::MouseButton button, TSlider_Button& out) {
  switch (button) {
    case Qt::LeftButton: out = TSlider_Button::Left; return true;
    case Qt::RightButton: out = TSlider_Button::Right; return true;
    case Qt::MiddleButton: out = TSlider_Button::Middle; return true;
    default: return false;
  }
}

// Keys the core has no name for become Other, and the core's Key_Down decides whether to handle
// them.
TSlider_Key Key_Of(int key) {
  switch (key) {
    case Qt::Key_Home: return TSlider_Key::Home;
    case Qt::Key_End: return TSlider_Key::End;
    case Qt::Key_Left: return TSlider_Key::Left;
    case Qt::Key_Right: return TSlider_Key::Right;
    case Qt::Key_Up: return TSlider_Key::Up;
    case Qt::Key_Down: return TSlider_Key::Down;
    default: return TSlider_Key::Other;
  }
}

QRect To_QRect(const TSlider_Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

QColor Button_Shadow(const QWidget*) { return To_QColor(clBtnShadow); }
QColor Button_Highlight(const QWidget*) { return To_QColor(clBtnHighlight); }

// A one-pixel 3D frame on `r`, which then shrinks inside it.
void Draw_Bevel(const QWidget* w, QPainter& p, QRect& r, TBevelCut style) {
  // With bvNone, `r` keeps its full size, so the background fill covers the whole widget. A
  // lowered bevel puts the shadow top-left and the highlight bottom-right, and a raised one swaps
  // them. For example, a 150x40 rect at 0,0 leaves 148x38 at 1,1.
  if (style == bvNone) return;
  const QColor top_left = style == bvLowered ? Button_Shadow(w) : Button_Highlight(w);
  const QColor bottom_right = style == bvLowered ? Button_Highlight(w) : Button_Shadow(w);
  p.setPen(top_left);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottom_right);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

// Draws `source` of `picture` at `at`, leaving its bottom-left colour out when `transparent`.
void Draw_Picture(QPainter& p, QPoint at, const QImage& picture, const QRect& source, bool transparent) {
  // A null picture or an empty source rectangle draws nothing.
  if (picture.isNull() || source.isEmpty()) return;
  if (transparent)
    p.drawImage(at, Slider_Transparent_Copy(picture), source);
  else
    p.drawImage(at, picture, source);
}

// A thumb: its state picture (right half when pressed or disabled), cut at the given columns.
void Draw_Thumb(QPainter& p, const QImage& picture, int states, bool down, const TSlider_Rect& r, bool transparent,
                int cut_left = INT_MIN, int cut_right = INT_MAX) {
  if (picture.isNull()) return;
  // A two-state picture holds both states side by side. For example, a picture 22 pixels wide has
  // 11-pixel states, and the pressed one is read from x 11.
  const int state_width = states == 2 ? picture.width() / 2 : picture.width();
  QRect source(states == 2 && down ? state_width : 0, 0, state_width, picture.height());
  int x = r.Left;
  // Clips the left side. For example, a thumb at x 1 with cut_left 5 gives d 4, so the source
  // starts 4 columns in and is drawn at 5. If d reaches the state width, the whole thumb lies left
  // of the cut and nothing is drawn.
  if (x < cut_left) {
    const int d = cut_left - x;
    if (d >= source.width()) return;
    source.setLeft(source.left() + d);
    x = cut_left;
  }
  // INT_MAX means no right cut. For example, x 140 with width 11 and cut_right 147 shortens the
  // source to 7 columns.
  if (cut_right != INT_MAX) {
    if (x >= cut_right) return;
    if (x + source.width() > cut_right) source.setWidth(cut_right - x);
  }
  Draw_Picture(p, QPoint(x, r.Top), picture, source, transparent);
}

// On a horizontal slider each tick is a vertical line at Position, running Length pixels down from
// `start`. On a vertical slider the line runs across instead. Ticks of zero or negative length are
// skipped.
void Draw_Ticks(const QWidget* w, QPainter& p, const std::vector<TSlider_Tick>& ticks, int start, bool vertical) {
  p.setPen(To_QColor(clWindowText));
  for (const TSlider_Tick& t : ticks) {
    if (t.Length <= 0) continue;
    if (vertical)
      p.drawLine(start, t.Position, start + t.Length - 1, t.Position);
    else
      p.drawLine(t.Position, start, t.Position, start + t.Length - 1);
  }
}

// Caps the edge so that, for a positive extent, the two edges leave at least one middle column,
// and keeps it from going negative. For example, extent 10 allows at most 4 (middle 2), and extent
// 9 allows 4 (middle 1).
int Safe_Edge(int edge, int extent) { return std::max(0, std::min(edge, (extent - 1) / 2)); }

// The level/window ruler: the middle of the source stretched over the whole width, the edge columns
// copied unscaled at both ends.
QImage Stretched_Ruler(const QImage& source, int edge_size, QSize size) {
  // Returns a null image for an empty size or a missing source. For example, a source 40 wide with
  // edge 5 has its 30 middle columns scaled to the full target size. The 5 edge columns are then
  // drawn at their own size over both ends, so they overwrite the ends of the stretched middle.
  if (size.width() <= 0 || size.height() <= 0 || source.isNull()) return QImage();
  QImage ruler(size, QImage::Format_RGB32);
  ruler.fill(Slider_Picture_Background);
  const int e = Safe_Edge(edge_size, source.width());
  const int middle = std::max(0, source.width() - 2 * e);
  QPainter p(&ruler);
  if (middle > 0) p.drawImage(QRect(0, 0, size.width(), size.height()), source.copy(e, 0, middle, source.height()));
  if (e > 0) {
    p.drawImage(QPoint(0, 0), source, QRect(0, 0, e, source.height()));
    p.drawImage(QPoint(size.width() - e, 0), source, QRect(source.width() - e, 0, e, source.height()));
  }
  return ruler;
}

// The single slider's ruler: the left edge and one tile, further tiles, then the end of a tile and the
// right edge (rows instead of columns for a vertical ruler).
QImage Tiled_Ruler(const QImage& source, int edge_size, QSize size, bool vertical) {
  // For example, take a horizontal source 20 wide, edge 4 and target 50. Then m is 12, the span
  // between the edges is 42, n is 3 and rest is 6. The first piece draws columns 0..15, the loop
  // draws tiles at 16 and 28, and the last piece takes source columns 10..19 (the end of a tile
  // plus the right edge) into 40..49. If less than one tile fits between the edges, n is 0 and
  // only the first piece is drawn, clipped by the ruler, with no right edge.
  if (size.width() <= 0 || size.height() <= 0 || source.isNull()) return QImage();
  QImage ruler(size, QImage::Format_RGB32);
  ruler.fill(Slider_Picture_Background);
  const int s_len = vertical ? source.height() : source.width();
  const int t_len = vertical ? size.height() : size.width();
  const int across = vertical ? source.width() : source.height();
  const int e = Safe_Edge(edge_size, s_len);
  const int m = s_len - 2 * e;
  if (m <= 0) return ruler;
  const int n = t_len - 2 * e > 0 ? (t_len - 2 * e) / m : 0;
  const int rest = t_len - 2 * e > 0 ? (t_len - 2 * e) % m : 0;
  QPainter p(&ruler);
  auto piece = [&](int src, int len, int dst) {
    if (vertical)
      p.drawImage(QPoint(0, dst), source, QRect(0, src, across, len));
    else
      p.drawImage(QPoint(dst, 0), source, QRect(src, 0, len, across));
  };
  piece(0, s_len - e, 0);
  for (int i = 1; i < n; ++i) piece(e, m, e + i * m);
  if (n > 0) piece(e + m - rest, e + rest, e + n * m);
  return ruler;
}

// The core may only take focus when the widget is enabled, visible and accepts focus at all.
bool Widget_Can_Focus(const QWidget* w) { return w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus; }

// The mouse is ours while we grab it and no popup has taken it over.
bool Widget_Has_Capture(const QWidget* w) {
  return QWidget::mouseGrabber() == w && QApplication::activePopupWidget() == nullptr;
}

// Focus that leaves for a popup or another window still belongs to the control.
bool Leaves_Control(Qt::FocusReason reason) {
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Outside a thumb the cursor is unset, so the parent's cursor shows again.
void Set_Thumb_Cursor(QWidget* w, bool over_thumb) {
  if (over_thumb)
    w->setCursor(Qt::PointingHandCursor);
  else
    w->unsetCursor();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

TQt_Slider_Timer::TQt_Slider_Timer() {
  // The QTimer repeats at the started interval until Stop. Each timeout reaches On_Tick only if a
  // handler is assigned.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (On_Tick) On_Tick();
  });
}

void TQt_Slider_Timer::Start(int interval_ms) { timer_.start(interval_ms); }

void TQt_Slider_Timer::Stop() { timer_.stop(); }

// ---------------------------------------------------------------------------------------------------------
// Shared widget glue

template <class TCore>
TSlider_Widget<TCore>::TSlider_Widget(QWidget* parent) : QWidget(parent) {
  // StrongFocus allows both tabbing and clicking in. Mouse tracking delivers moves with no button
  // held, which the thumb cursor needs. The opaque-paint attribute holds because paint fills every
  // pixel (bevel plus fill).
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  this->Set_Timer(std::make_unique<TQt_Slider_Timer>());
}

template <class TCore>
TSlider_Widget<TCore>::~TSlider_Widget() {
  // The change handlers, draw handler and timer are cleared, and a held grab is released, so
  // nothing is called back from here on.
  this->OnChange = nullptr;
  this->OnChanged = nullptr;
  OnDrawPoints = nullptr;
  this->Set_Timer(nullptr);
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

template <class TCore>
void TSlider_Widget<TCore>::Create_Widget_Pictures() {
  // The core creates its pictures through the hooks, then the widget is resized to the client size
  // the core reports.
  this->Create_Pictures();
  resize(this->Client_Width(), this->Client_Height());
}

template <class TCore>
void TSlider_Widget<TCore>::Set_Image(T_Slider_Image slot, const QImage& picture) {
  // Out-of-range slots are ignored. A null picture hands the slot back to the core's reset.
  // Otherwise the image is stored and its size reported to the core.
  if (slot >= Slider_Image_Count) return;
  if (picture.isNull()) {
    this->Image_Reset(slot);
  } else {
    images_[slot] = picture;
    this->Image_Assigned(slot, {picture.width(), picture.height()});
  }
}

template <class TCore>
TSlider_Size TSlider_Widget<TCore>::Load_Picture(T_Slider_Image slot, const std::string& name) {
  // This hook does no slot range check. It reports 0x0 if the named picture cannot be loaded into
  // a non-null image.
  images_[slot] = Slider_Picture(name);
  return {images_[slot].width(), images_[slot].height()};
}

template <class TCore>
TColor TSlider_Widget<TCore>::Color() const {
  // While ParentColor is set, the colour follows the parent's control colour rather than the
  // widget's own.
  return parent_color_ ? Control_Color(parentWidget()) : Control_Color(this);
}

template <class TCore>
void TSlider_Widget<TCore>::Set_Color(TColor color) {
  parent_color_ = false;
  Set_Control_Color(this, color);
  update();
}

template <class TCore>
void TSlider_Widget<TCore>::Set_ParentColor(bool value) {
  // Setting the same value again causes no repaint.
  if (value == parent_color_) return;
  parent_color_ = value;
  update();
}

template <class TCore>
void TSlider_Widget<TCore>::Invalidate() {
  update();
}

template <class TCore>
void TSlider_Widget<TCore>::Invalidate_Rect(const TSlider_Rect& r) {
  update(To_QRect(r));
}

template <class TCore>
void TSlider_Widget<TCore>::Repaint_Now() {
  // Paints synchronously, but only while the widget is shown.
  if (isVisible()) repaint();
}

template <class TCore>
bool TSlider_Widget<TCore>::Can_Focus() const {
  return Widget_Can_Focus(this);
}

template <class TCore>
void TSlider_Widget<TCore>::Take_Focus() {
  setFocus(Qt::MouseFocusReason);
}

template <class TCore>
void TSlider_Widget<TCore>::Capture_Mouse() {
  grabMouse();
}

template <class TCore>
void TSlider_Widget<TCore>::Release_Mouse() {
  // Releases only a grab this widget holds, so another widget's grab stays untouched.
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

template <class TCore>
bool TSlider_Widget<TCore>::Has_Mouse_Capture() const {
  return Widget_Has_Capture(this);
}

template <class TCore>
void TSlider_Widget<TCore>::Set_Bounds_Size(int32_t width, int32_t height) {
  // The core learns the new size at once. resizeEvent reports it again when Qt delivers the
  // resize.
  resize(width, height);
  this->Set_Client_Size(width, height);
}

template <class TCore>
TSlider_Rect TSlider_Widget<TCore>::Paint_Background(QPainter& p, int focus_inset_y) {
  // The bevel shrinks `r` before the fill, so the fill stays inside the frame. The ruler is drawn
  // at the core's origin and is transparent unless soRulerOpaque. The focus frame sits inside the
  // bounds rectangle. Ticks come from OnDrawPoints if set, otherwise from the default with the
  // increment and lengths 3 and 5.
  QRect r = rect();
  Draw_Bevel(this, p, r, this->BevelStyle());
  p.fillRect(r, To_QColor(Color()));
  const T_Slider_Options options = this->Options();
  if (ruler_bitmap_.width() > 0)
    Draw_Picture(p, QPoint(this->Ruler_Origin().X, this->Ruler_Origin().Y), ruler_bitmap_, ruler_bitmap_.rect(),
                 !options.Contains(soRulerOpaque));
  TSlider_Rect b;
  this->Get_Bounds_Rect(b);
  if (options.Contains(soShowFocus) && this->Focused())
    Draw_Focus_Rect(p, {b.Left + 2, b.Top + focus_inset_y, b.Right - 2, b.Bottom - focus_inset_y});
  if (options.Contains(soShowPoints)) {
    if (OnDrawPoints)
      OnDrawPoints(p);
    else
      Default_Draw_Points(p, this->Increment(), 3, 5);
  }
  return b;
}

template <class TCore>
void TSlider_Widget<TCore>::resizeEvent(QResizeEvent* event) {
  // Keeps the core's client size in step with every resize, including those made by layouts.
  QWidget::resizeEvent(event);
  this->Set_Client_Size(width(), height());
}

template <class TCore>
void TSlider_Widget<TCore>::mousePressEvent(QMouseEvent* event) {
  TSlider_Button button;
  // Presses of other buttons never reach the core.
  if (!Button_Of(event->button(), button)) return;
  const QPoint pos = event->position().toPoint();
  this->Mouse_Down(button, Shift_Of(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

template <class TCore>
void TSlider_Widget<TCore>::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double-click comes before the second press, which then counts as part of it.
  TSlider_Button button;
  if (!Button_Of(event->button(), button)) return;
  const QPoint pos = event->position().toPoint();
  // The press is passed on with ssDouble added to its shift state.
  this->Mouse_Down(button, Shift_Of(event->modifiers(), event->buttons()) | ssDouble, pos.x(), pos.y());
}

template <class TCore>
void TSlider_Widget<TCore>::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Moves are forwarded whether or not a button is held. The cursor is set after the core has
  // handled the move, from the thumb position it now reports.
  this->Mouse_Move(Shift_Of(event->modifiers(), event->buttons()), pos.x(), pos.y());
  Set_Thumb_Cursor(this, this->Is_Over_Thumb(pos.x(), pos.y()));
}

template <class TCore>
void TSlider_Widget<TCore>::mouseReleaseEvent(QMouseEvent* event) {
  TSlider_Button button;
  if (!Button_Of(event->button(), button)) return;
  const QPoint pos = event->position().toPoint();
  this->Mouse_Up(button, Shift_Of(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

template <class TCore>
void TSlider_Widget<TCore>::keyPressEvent(QKeyEvent* event) {
  // A key event carries no button state, so the currently held mouse buttons are read from the
  // application.
  if (this->Key_Down(Key_Of(event->key()), Shift_Of(event->modifiers(), QGuiApplication::mouseButtons())))
    event->accept();
  else
    QWidget::keyPressEvent(event);  // unhandled keys go on to the parent (a dialog's Escape and Enter)
}

template <class TCore>
void TSlider_Widget<TCore>::focusInEvent(QFocusEvent* event) {
  this->Focus_Changed(true);
  QWidget::focusInEvent(event);
}

template <class TCore>
void TSlider_Widget<TCore>::focusOutEvent(QFocusEvent* event) {
  // Focus that goes to a popup or another window leaves the core's focus state as it was.
  // changeEvent syncs it again when the window is reactivated.
  if (Leaves_Control(event->reason())) this->Focus_Changed(false);
  QWidget::focusOutEvent(event);
}

template <class TCore>
void TSlider_Widget<TCore>::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // When the window is reactivated, the core gets the real focus state. When it is deactivated
  // during a drag, the grab is dropped.
  if (event->type() == QEvent::EnabledChange) {
    this->Enabled_Changed();
  } else if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      this->Focus_Changed(hasFocus());
    else if (this->Tracking())
      Release_Mouse();  // another window takes the mouse
  }
}

// Explicit instantiations for both models. They match the extern declarations in the header, so
// these members are compiled only here.
template class TSlider_Widget<TLevel_Window_Slider_Model>;
template class TSlider_Widget<TCustom_Slider_Model>;

// ---------------------------------------------------------------------------------------------------------
// Level/window slider

TOXT_Level_Window_Slider::TOXT_Level_Window_Slider(QWidget* parent) : TSlider_Widget(parent) {
  // Called here rather than in the base constructor, so the core reaches this class's
  // Build_Ruler_Picture and Hint_Changed.
  Create_Widget_Pictures();
}

void TOXT_Level_Window_Slider::Build_Ruler_Picture(T_Slider_Image slot, TSlider_Size size) {
  ruler_bitmap_ = Stretched_Ruler(images_[slot], EdgeSize(), QSize(size.Width, size.Height));
}

// The core's hint becomes the widget's tooltip.
void TOXT_Level_Window_Slider::Hint_Changed(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

void TOXT_Level_Window_Slider::Default_Draw_Points(QPainter& painter, int32_t step, int32_t normal_length,
                                                   int32_t extreme_length) {
  // This slider is always horizontal, so ticks hang down from the top of the points rectangle.
  Draw_Ticks(this, painter, Tick_Marks(step, normal_length, extreme_length), Points_Rect().Top, false);
}

void TOXT_Level_Window_Slider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The returned bounds clip the side thumbs: the left one at b.Left + 3 and the right one at
  // b.Right - 3, while the main thumb is not clipped. A disabled slider shows every thumb in its
  // second (pressed) state.
  const TSlider_Rect b = Paint_Background(p, 0);
  const bool disabled = !isEnabled();
  const bool transparent = !Options().Contains(soThumbOpaque);
  Draw_Thumb(p, images_[si_Main_Thumb], Main_Thumb_States_N(), Main_Thumb_Pressed() || disabled, Main_Thumb_Rect(),
             transparent);
  Draw_Thumb(p, images_[si_Left_Thumb], Left_Thumb_States_N(), Left_Thumb_Pressed() || disabled, Left_Thumb_Rect(),
             transparent, b.Left + 3);
  Draw_Thumb(p, images_[si_Right_Thumb], Right_Thumb_States_N(), Right_Thumb_Pressed() || disabled, Right_Thumb_Rect(),
             transparent, INT_MIN, b.Right - 3);
  if (Options().Contains(soShowRangeLine)) {
    const QImage& lp = images_[si_Left_Thumb];
    // The range line runs from the right end of the left thumb's state to the right thumb's left
    // edge, with rows taken from the left picture's height. For example, a left thumb at x 10 with
    // state width 11, a right thumb at 60 and height 16 at the same top give a shadow row at top +
    // 12 and a highlight row at top + 13, both spanning 21..59.
    const int x1 = Left_Thumb_Rect().Left + (Left_Thumb_States_N() == 2 ? lp.width() / 2 : lp.width());
    const int x2 = Right_Thumb_Rect().Left;
    const int y1 = Left_Thumb_Rect().Top + lp.height() - 4;
    const int y2 = Right_Thumb_Rect().Top + lp.height() - 3;
    if (x2 > x1 && y2 > y1) {
      p.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), Button_Shadow(this));
      p.fillRect(QRect(QPoint(x1, y1 + 1), QPoint(x2 - 1, y2)), Button_Highlight(this));
    }
  }
}

void TOXT_Level_Window_Slider::mouseDoubleClickEvent(QMouseEvent* event) {
  // A left double-click first toggles the thumb mode (with soToggleThumb).
  TSlider_Button button;
  // The toggle happens before the base class forwards the press with ssDouble.
  if (Button_Of(event->button(), button) && button == TSlider_Button::Left) Toggle_Thumb_Mode();
  TSlider_Widget::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// Single-thumb slider

TOXT_Custom_Slider::TOXT_Custom_Slider(QWidget* parent) : TSlider_Widget(parent) { Create_Widget_Pictures(); }

void TOXT_Custom_Slider::Build_Ruler_Picture(T_Slider_Image slot, TSlider_Size size) {
  // The ruler is tiled along the rows when the orientation is vertical.
  ruler_bitmap_ = Tiled_Ruler(images_[slot], EdgeSize(), QSize(size.Width, size.Height), Orientation() == soVertical);
}

void TOXT_Custom_Slider::Default_Draw_Points(QPainter& painter, int32_t step, int32_t normal_length,
                                             int32_t extreme_length) {
  // Ticks start at the points rectangle's left edge on a vertical slider and at its top on a
  // horizontal one.
  const bool vertical = Orientation() == soVertical;
  Draw_Ticks(this, painter, Tick_Marks(step, normal_length, extreme_length),
             vertical ? Points_Rect().Left : Points_Rect().Top, vertical);
}

void TOXT_Custom_Slider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The focus frame is inset 2 pixels vertically. The thumb picture is the slot the core picks,
  // and it is drawn without clipping.
  Paint_Background(p, 2);
  Draw_Thumb(p, images_[Thumb_Slot()], NumThumbStates(), Thumb_Pressed() || !isEnabled(), Thumb_Rect(),
             !Options().Contains(soThumbOpaque));
}

}  // namespace qrn
