/*
 * A Qt widget around TSpeed_Button_Model and TOXT_Button_Glyph. The constructor points the model's
 * repaint, click, group and cursor callbacks at the widget, and the Qt mouse, enter and leave
 * events are passed on to the model. paintEvent first lets the model settle its State, then draws
 * the frame or the flat face and hands the glyph and caption to the glyph object. The button can
 * be tied to a QAction, whose changed signal copies the caption, enabled state, tooltip, check
 * state and image.
 */
#include "components/OXT_Speed_Button_Unit.h"

#include <QAction>
#include <QEnterEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Action_Images.h"
#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

TOXT_Speed_Button::TOXT_Speed_Button(QWidget* parent) : QWidget(parent) {
  glyph_.On_Glyph_Change = [this] { update(); };
  core_.Repaint = [this] { update(); };
  core_.Click = [this] { Click(); };
  core_.Cursor_Over = [this] { return underMouse(); };
  // The group is every TOXT_Speed_Button among the parent's child controls, found again on each
  // broadcast.
  core_.Group = [this] {
    std::vector<TSpeed_Button_Model*> group;
    for (QWidget* w : Child_Controls(parentWidget()))
      if (auto* b = dynamic_cast<TOXT_Speed_Button*>(w)) group.push_back(&b->core_);
    return group;
  };
  // Mouse moves arrive without a pressed button too, so Mouse_Move can check hover for flat
  // buttons.
  setMouseTracking(true);
  setGeometry(0, 0, 23, 22);
  // The model's Inside test uses its own size; resizeEvent keeps it in step later.
  core_.Width = 23;
  core_.Height = 22;
}

TOXT_Speed_Button::~TOXT_Speed_Button() {
  // action_ is a QPointer, so a deleted action reads as null here.
  if (action_) QObject::disconnect(action_link_);
}

void TOXT_Speed_Button::Set_As_Icon(bool v) {
  if (v == core_.As_Icon) return;
  core_.As_Icon = v;
  update();
}

void TOXT_Speed_Button::Set_Show_Caption(bool v) {
  if (v == show_caption_) return;
  show_caption_ = v;
  // This overwrites any spacing set through Set_Spacing.
  spacing_ = v ? 4 : 256;
  update();
}

void TOXT_Speed_Button::Set_Flat(bool v) {
  if (v == core_.Flat) return;
  core_.Flat = v;
  update();
}

void TOXT_Speed_Button::Set_Glyph(const QImage& image) {
  glyph_.Set_Glyph(image);
  update();
}

void TOXT_Speed_Button::Set_Layout(TButtonLayout v) {
  if (v == layout_) return;
  layout_ = v;
  update();
}

void TOXT_Speed_Button::Set_Margin_X(int32_t v) {
  // Values below -1 are ignored.
  if (v == margin_x_ || v < -1) return;
  margin_x_ = v;
  update();
}

void TOXT_Speed_Button::Set_Margin_Y(int32_t v) {
  if (v == margin_y_ || v < -1) return;
  margin_y_ = v;
  update();
}

void TOXT_Speed_Button::Set_NumGlyphs(int v) {
  // Capped at 4 glyph cells.
  if (v > 4) v = 4;
  if (v == glyph_.Glyph_Count()) return;
  glyph_.Set_Glyph_Count(v);
  update();
}

void TOXT_Speed_Button::Set_Spacing(int32_t v) {
  if (v == spacing_) return;
  spacing_ = v;
  update();
}

void TOXT_Speed_Button::Set_Transparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  // A button that isn't transparent paints every pixel, so Qt skips clearing its background.
  setAttribute(Qt::WA_OpaquePaintEvent, !v);
  update();
}

void TOXT_Speed_Button::Set_Caption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  Update_Mnemonic();
  update();
}

void TOXT_Speed_Button::Update_Mnemonic() {
  // The old shortcut is released first, so each button holds at most one. An empty sequence (no
  // mnemonic in the caption) grabs nothing; the grab is served in event().
  if (shortcut_id_ != 0) releaseShortcut(shortcut_id_);
  shortcut_id_ = 0;
  const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(caption_));
  if (!key.isEmpty()) shortcut_id_ = grabShortcut(key, Qt::WindowShortcut);
}

void TOXT_Speed_Button::Set_Action(QAction* action) {
  if (action_) QObject::disconnect(action_link_);
  action_ = action;
  if (action) {
    // The current check state is stored first, so Action_Change below sees no change and doesn't
    // set Down from it.
    action_checked_ = action->isChecked();
    action_link_ = connect(action, &QAction::changed, this, [this] { Action_Change(); });
    Action_Change();
  }
}

void TOXT_Speed_Button::Action_Change() {
  if (!action_) return;
  Set_Caption(action_->text().toStdString());
  Set_Enabled(action_->isEnabled());
  setToolTip(action_->toolTip());
  // Only a new check state reaches Down: other changes of the action leave a latched button alone.
  const bool checked = action_->isChecked();
  if (checked != action_checked_) {
    action_checked_ = checked;
    Set_Down(checked);
  }
  // The image is copied only when the action's index falls inside its image list.
  const TImage_List* images = Action_Images(action_);
  const int index = Action_Image_Index(action_);
  if (images && index >= 0 && index < images->Count()) Copy_Action_Image();
}

void TOXT_Speed_Button::Copy_Action_Image() { Set_Glyph(*Action_Images(action_), Action_Image_Index(action_)); }

void TOXT_Speed_Button::Set_Glyph(const TImage_List& images, int index) {
  QImage img(images.Width(), images.Height(), QImage::Format_ARGB32);
  // The key colour is laid down first, so whatever the image leaves uncovered is keyed out.
  img.fill(Color_To_Color32(0xFF00FF));
  {
    QPainter p(&img);
    // The painter's scope ends here, so drawing is done before the image is used.
    images.Draw(p, 0, 0, index, true);
  }
  Set_Glyph(img);
}

// OnClick takes precedence; the action is triggered only when no OnClick is set.
void TOXT_Speed_Button::Click() {
  if (OnClick)
    OnClick();
  else if (action_)
    action_->trigger();
}

void TOXT_Speed_Button::Loaded() {
  // Called once loading is done: builds the state image and sets the spacing from show_caption_,
  // overriding any loaded spacing.
  glyph_.Make_State_Image(isEnabled() ? State_Up : State_Disabled);
  spacing_ = show_caption_ ? 4 : 256;
}

void TOXT_Speed_Button::paintEvent(QPaintEvent*) {
  core_.Enabled = isEnabled();
  // The model needs the current enabled state before Paint_State picks the disabled look.
  core_.Paint_State();
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::ButtonText));
  TRect r{0, 0, width(), height()};
  const Button_State s = core_.State;
  const bool pushed = s == State_Down || s == State_Exclusive;
  if (!core_.Flat) {
    // Pressed swaps the light and dark edges for a sunken frame.
    if (pushed) {
      Frame_3D(p, r, cl3DDkShadow, clBtnHighlight, 1);
      Frame_3D(p, r, clBtnShadow, cl3DLight, 1);
    } else {
      Frame_3D(p, r, clBtnHighlight, cl3DDkShadow, 1);
      Frame_3D(p, r, cl3DLight, clBtnShadow, 1);
    }
    Fill_Rect(p, r, clBtnFace);
  } else {
    // A flat button draws a frame only when pressed or hot.
    if (pushed || (core_.Mouse_In_Control && s != State_Disabled)) {
      TRect e = r;
      if (pushed)
        Frame_3D(p, e, clBtnShadow, clBtnHighlight, 1);
      else
        Frame_3D(p, e, clBtnHighlight, clBtnShadow, 1);
      if (!transparent_) Fill_Rect(p, e, clBtnFace);
    } else if (!transparent_) {
      Fill_Rect(p, r, Control_Color(this));
    }
    // The flat face shrinks by one pixel on each side.
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  // A latched button gets the checker pattern, except a flat one under the pointer.
  if (s == State_Exclusive && (!core_.Flat || !core_.Mouse_In_Control)) Fill_Checker(p, r, clBtnFace, clBtnHighlight);
  // Pressed faces shift glyph and caption one pixel right and down.
  const TPoint offset = pushed ? TPoint{1, 1} : TPoint{0, 0};
  glyph_.Draw_Button_Face(p, r, offset, QString::fromStdString(caption_), layout_, margin_x_, margin_y_, spacing_, s,
                          transparent_, layoutDirection() == Qt::RightToLeft);
}

void TOXT_Speed_Button::mousePressEvent(QMouseEvent* e) {
  // Mouse_Down does nothing on a disabled button, so the flag is refreshed first.
  core_.Enabled = isEnabled();
  core_.Mouse_Down(e->button() == Qt::LeftButton);
}

void TOXT_Speed_Button::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  core_.Mouse_Move(p.x(), p.y());
}

void TOXT_Speed_Button::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  core_.Mouse_Up(p.x(), p.y());
}

void TOXT_Speed_Button::mouseDoubleClickEvent(QMouseEvent* e) {
  mousePressEvent(e);
  // A double click acts as another press; OnDblClick fires only if the button is down afterwards.
  if (e->button() == Qt::LeftButton && core_.Down && OnDblClick) OnDblClick();
}

void TOXT_Speed_Button::enterEvent(QEnterEvent*) {
  QWidget* grabber = QWidget::mouseGrabber();
  // While another widget holds the mouse grab, entering doesn't make a flat button hot.
  core_.Mouse_Enter(false, grabber && grabber != this);
}

void TOXT_Speed_Button::leaveEvent(QEvent*) { core_.Mouse_Leave(); }

void TOXT_Speed_Button::resizeEvent(QResizeEvent*) {
  core_.Width = width();
  core_.Height = height();
}

void TOXT_Speed_Button::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    core_.Enabled = isEnabled();
    glyph_.Make_State_Image(isEnabled() ? State_Up : State_Disabled);
    core_.Update_Tracking();
    // repaint() draws at once, unlike update().
    repaint();
  } else if (e->type() == QEvent::FontChange) {
    update();
  } else if (e->type() == QEvent::PaletteChange) {
    // The system colours changed: the state images are made again.
    glyph_.Release_State_Images();
    glyph_.Make_State_Image(core_.State);
  }
  QWidget::changeEvent(e);
}

bool TOXT_Speed_Button::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    // A mnemonic clicks only a visible, enabled button on a visible parent; otherwise the event is
    // returned unhandled.
    if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible()) {
      Click();
      return true;
    }
    return false;
  }
  return QWidget::event(e);
}

}  // namespace qrn
