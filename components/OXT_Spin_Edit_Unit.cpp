/*
 * A Qt line edit with a two-half arrow button, TOXT_Up_Down, at its right. Clicks on the button,
 * auto-repeated by a timer, step the value through TSpin_Edit_Model, whose text callbacks read and
 * write the line edit. Keys are filtered before QLineEdit sees them: arrows step, Escape passes
 * up, cut and paste are gated, and characters are checked. The edit keeps a minimum height taken
 * from its fonts and keeps the button inside its frame. TOXT_Spin_Edit adds the focus rules so
 * that the model reports a changed value when the focus leaves.
 */
#include "components/OXT_Spin_Edit_Unit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "base/Beep_Unit.h"
#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

// ---- TOXT_Up_Down ----

TOXT_Up_Down::TOXT_Up_Down(QWidget* parent) : QWidget(parent) {
  // Clicking the arrows leaves the keyboard focus in the edit.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  resize(15, 17);
  connect(&repeat_, &QTimer::timeout, this, [this] { Repeat(); });
}

int TOXT_Up_Down::Half_At(QPoint p) const {
  // -1 outside, 0 for the upper half, 1 for the lower: at height 17, y below 8 is the upper half.
  if (!rect().contains(p)) return -1;
  return p.y() < height() / 2 ? 0 : 1;
}

void TOXT_Up_Down::Repeat() {
  // The first timeout comes after the threshold; from then on the timer runs at the repeat rate.
  repeat_.setInterval(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, this));
  // Repeats step only while the pointer stays over the pressed half.
  if (pressed_ >= 0 && over_pressed_ && OnClick) OnClick(pressed_ == 0 ? btNext : btPrev);
}

void TOXT_Up_Down::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int h = height() / 2;
  const TRect halves[2] = {{0, 0, width(), h}, {0, h, width(), height()}};
  for (int i = 0; i < 2; ++i) {
    TRect r = halves[i];
    Fill_Rect(p, r, clBtnFace);
    const bool down = pressed_ == i && over_pressed_;
    if (down)
      Frame_3D(p, r, clBtnShadow, clBtnHighlight, 1);
    else
      Frame_3D(p, r, clBtnHighlight, cl3DDkShadow, 1);
    const QColor arrow = isEnabled() ? To_QColor(clBtnText) : To_QColor(clGrayText);
    const int cx = (halves[i].Left + halves[i].Right) / 2 + (down ? 1 : 0);
    const int cy = (halves[i].Top + halves[i].Bottom) / 2 + (down ? 1 : 0);
    // A three-row arrow: 1, 3 and 5 pixels wide.
    for (int row = 0; row < 3; ++row) {
      // Rows run from cy-1 to cy+1 with widths 1, 3 and 5, so the upper arrow points up; the lower
      // half reverses the rows.
      const int y = i == 0 ? cy - 1 + row : cy + 1 - row;
      p.fillRect(QRect(cx - row, y, 2 * row + 1, 1), arrow);
    }
  }
}

void TOXT_Up_Down::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = e->position().y() < height() / 2 ? 0 : 1;
  over_pressed_ = true;
  update();
  // One step at once; repeats start after the threshold delay.
  repeat_.start(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, this));
  if (OnClick) OnClick(pressed_ == 0 ? btNext : btPrev);
}

void TOXT_Up_Down::mouseMoveEvent(QMouseEvent* e) {
  // pressed_ of -1 means no half is held.
  if (pressed_ < 0) return;
  const bool over = Half_At(e->position().toPoint()) == pressed_;
  if (over == over_pressed_) return;
  over_pressed_ = over;
  update();
}

void TOXT_Up_Down::mouseReleaseEvent(QMouseEvent*) {
  repeat_.stop();
  pressed_ = -1;
  over_pressed_ = false;
  update();
}

// ---- TOXT_Custom_Spin_Edit ----

TOXT_Custom_Spin_Edit::TOXT_Custom_Spin_Edit(QWidget* parent) : QLineEdit(parent) {
  // The model works on the live line edit text instead of its own copy.
  core_.Read_Text = [this] { return text().toStdString(); };
  core_.Write_Text = [this](const std::string& s) { setText(QString::fromStdString(s)); };
  core_.Is_Loading = [this] { return Loading(); };
  core_.OnFinalChange = [this] {
    if (OnFinalChange) OnFinalChange();
  };
  const QString sep = QLocale().decimalPoint();
  // Only the first character of the locale's decimal point is used, with '.' when it is empty.
  core_.Decimal_Separator = sep.isEmpty() ? U'.' : char32_t(sep.at(0).unicode());
  up_down_ = new TOXT_Up_Down(this);
  up_down_->OnClick = [this](TOXT_Up_Down::TUDBtnType b) { Up_Down_Click(b); };
  setAttribute(Qt::WA_OpaquePaintEvent);
  setText(QStringLiteral("0"));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The right text margin keeps the text clear of the arrow button.
  setTextMargins(0, 0, up_down_->width() + 2, 0);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) OnChange();
  });
  resize(121, std::max(21, Get_Min_Height()));
  Place_Up_Down();
}

void TOXT_Custom_Spin_Edit::Set_Alignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  // Any alignment other than right or centre maps to left.
  const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  setAlignment(h | Qt::AlignVCenter);
}

void TOXT_Custom_Spin_Edit::Set_ReadOnly(bool v) {
  setReadOnly(v);
  core_.ReadOnly = v;
}

void TOXT_Custom_Spin_Edit::Set_MaxLength(int v) {
  if (v < 0) return;
  max_length_ = v;
  // 0 means the QLineEdit default of 32767.
  setMaxLength(v == 0 ? 32767 : v);
}

TColor TOXT_Custom_Spin_Edit::Color() const { return Control_Color(this); }
void TOXT_Custom_Spin_Edit::Set_Color(TColor c) { Set_Control_Color(this, c); }

int TOXT_Custom_Spin_Edit::Get_Min_Height() const {
  const int own = QFontMetrics(font()).height();
  const int sys = QFontMetrics(QApplication::font()).height();
  // With an own font height of 16 and a system height of 15: 16 + 15/4 + 4 + 1 = 24.
  return own + std::min(own, sys) / 4 + 4 * 1 + 1;
}

int TOXT_Custom_Spin_Edit::Width_For(const QString& text) const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents =
      style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
  // The line edit keeps 2 pixels on either side of its text.
  const int room = contents.width() - 2 * 2;
  // The width that fits the text: the current width, minus the room the text now has, plus the
  // text's advance.
  return width() - room + QFontMetrics(font()).horizontalAdvance(text);
}

void TOXT_Custom_Spin_Edit::Place_Up_Down() {
  // The platform's edit frame is 2 pixels wide: the button sits inside it at the right.
  up_down_->setGeometry(width() - up_down_->width() - 2, 2, up_down_->width(), std::max(0, height() - 4));
  setTextMargins(0, 0, up_down_->width() + 2, 0);
}

void TOXT_Custom_Spin_Edit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  const int min_h = Get_Min_Height();
  if (height() < min_h) {
    // The resize sends another resizeEvent, which places the button, so this one returns.
    resize(width(), min_h);
    return;
  }
  Place_Up_Down();
}

void TOXT_Custom_Spin_Edit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange && height() < Get_Min_Height()) resize(width(), Get_Min_Height());
}

void TOXT_Custom_Spin_Edit::Up_Down_Click(TOXT_Up_Down::TUDBtnType button) {
  if (button == TOXT_Up_Down::btNext)
    Up_Click();
  else
    Down_Click();
  // After a click on the arrows, focus returns to the edit.
  setFocus(Qt::MouseFocusReason);
}

void TOXT_Custom_Spin_Edit::keyPressEvent(QKeyEvent* e) {
  const int qt_key = e->key();
  if (qt_key == Qt::Key_Up) {
    Up_Click();
    return;
  }
  if (qt_key == Qt::Key_Down) {
    Down_Click();
    return;
  }
  if (qt_key == Qt::Key_Escape) {
    // Handed on to the form (its own Escape handling, e.g. a Cancel button).
    e->ignore();
    return;
  }
  if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)) {
    if (core_.Can_Cut_Paste()) QLineEdit::keyPressEvent(e);
    return;
  }
  int key = qt_key;
  // OnKeyDown may change the key, or set it to 0 to swallow it.
  if (OnKeyDown) OnKeyDown(key);
  if (key == 0) return;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    core_.Enter_Pressed();
    // Enter is no valid character: it beeps unless a default button takes it.
    bool default_button = false;
    // Searches the whole window for a visible, enabled default push button.
    if (QWidget* w = window())
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible() && b->isEnabled()) default_button = true;
    if (!default_button) Message_Beep(0);
    // Ignored, so the key goes on to the parent and can reach a default button.
    e->ignore();
    return;
  }
  const QString text = e->text();
  if (!text.isEmpty()) {
    // Only the first code point is checked; DEL (127) always passes.
    const char32_t ch = text.toUcs4().value(0);
    if (ch != 127 && !Is_Valid_Char(ch)) {
      Message_Beep(0);
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TOXT_Custom_Spin_Edit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Keyboard focus selects all; focus taken with the left button held keeps the click's caret.
  if (auto_select_ && !(QApplication::mouseButtons() & Qt::LeftButton)) selectAll();
}

void TOXT_Custom_Spin_Edit::contextMenuEvent(QContextMenuEvent* e) {
  // The menu's cut and paste follow the same rule as the keys.
  if (!core_.Can_Cut_Paste()) {
    // The context menu is suppressed whenever the keys would refuse cut and paste.
    e->ignore();
    return;
  }
  QLineEdit::contextMenuEvent(e);
}

// ---- TOXT_Spin_Edit ----

TOXT_Spin_Edit::TOXT_Spin_Edit(QWidget* parent) : TOXT_Custom_Spin_Edit(parent) {}

void TOXT_Spin_Edit::focusInEvent(QFocusEvent* e) {
  // The value is stored before the base handler runs, for Focus_Exit to compare.
  core_.Focus_Enter();
  TOXT_Custom_Spin_Edit::focusInEvent(e);
}

void TOXT_Spin_Edit::focusOutEvent(QFocusEvent* e) {
  TOXT_Custom_Spin_Edit::focusOutEvent(e);
  // Losing the focus to another window or a popup is not leaving the control.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  core_.Focus_Exit();
}

}  // namespace qrn
