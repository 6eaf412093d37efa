/*
 * A progress widget that keeps its segment geometry, percentage, colours and border style as
 * state. Each setter stores a changed value and calls update(). Every paintEvent rebuilds the
 * whole off-screen image in Compose and copies it to the widget in one drawImage call. Compose
 * writes the widget's current size into the geometry, so no setter has to follow resizes.
 */
#include "components/OXT_Progress_Bar_Unit.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

TOXT_Progress_Bar::TOXT_Progress_Bar(QWidget* parent) : QWidget(parent), background_color_(clBtnFace) {
  // Compose paints every pixel of the image, so Qt need not clear the widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 18);
}

void TOXT_Progress_Bar::Set_BorderStyle(StyleType v) {
  if (v == border_style_) return;
  border_style_ = v;
  update();
}

void TOXT_Progress_Bar::Set_XSegmentGap(int32_t v) {
  // Zero and negative values are ignored, so SegmentWidth + XSegmentGap stays positive and
  // Pb_Segment_Count never divides by zero.
  if (v <= 0 || v == geometry_.XSegmentGap) return;
  geometry_.XSegmentGap = v;
  update();
}

void TOXT_Progress_Bar::Set_YSegmentGap(int32_t v) {
  if (v <= 0 || v == geometry_.YSegmentGap) return;
  geometry_.YSegmentGap = v;
  update();
}

void TOXT_Progress_Bar::Set_SegmentWidth(int32_t v) {
  if (v <= 0 || v == geometry_.SegmentWidth) return;
  geometry_.SegmentWidth = v;
  update();
}

void TOXT_Progress_Bar::Set_SegmentColor(TColor c) {
  if (c == segment_color_) return;
  segment_color_ = c;
  update();
}

void TOXT_Progress_Bar::Set_BackGroundColor(TColor c) {
  if (c == background_color_) return;
  background_color_ = c;
  update();
}

void TOXT_Progress_Bar::Set_Progress(int32_t v) {
  if (v == progress_) return;
  // Values are clamped into 0..100, so 150 is stored as 100 and -5 as 0.
  progress_ = v < 0 ? 0 : v > 100 ? 100 : v;
  update();
}

void TOXT_Progress_Bar::Set_Kind(TGaugeKind v) {
  if (v == geometry_.Kind) return;
  geometry_.Kind = v;
  update();
}

void TOXT_Progress_Bar::Set_ShowText(bool v) {
  if (v == show_text_) return;
  show_text_ = v;
  update();
}

void TOXT_Progress_Bar::Compose() {
  const int w = width(), h = height();
  // The image is reallocated only when the size changes; std::max keeps it at least 1 x 1 when the
  // widget has zero size.
  if (off_screen_.size() != QSize(w, h)) off_screen_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  QPainter p(&off_screen_);
  if (border_style_ == st95None) {
    Fill_Rect(p, {0, 0, w, h}, background_color_);
  } else {
    // Lowered borders put the shadow at the top and left and the highlight at the right and
    // bottom; raised borders swap the two.
    const TColor first = border_style_ == st95Lowered ? clBtnShadow : clBtnHighlight;
    const TColor second = border_style_ == st95Lowered ? clBtnHighlight : clBtnShadow;
    Fill_Rect(p, {0, 0, 1, h}, first);
    Fill_Rect(p, {0, 0, w, 1}, first);
    Fill_Rect(p, {w - 1, 0, w, h}, second);
    Fill_Rect(p, {0, h - 1, w, h}, second);
    Fill_Rect(p, {1, 1, w - 1, h - 1}, background_color_);
  }
  // The geometry always uses the live widget size, so segment layout follows resizes without a
  // setter.
  geometry_.Width = w;
  geometry_.Height = h;
  for (const TRect& r : Pb_Segments(geometry_, progress_)) Fill_Rect(p, r, segment_color_);
  if (show_text_) {
    const QString text = QString::fromStdString(Pb_Text(progress_));
    p.setFont(font());
    const QFontMetrics fm(font());
    int32_t x = 0, y = 0;
    Pb_Text_Pos(w, h, fm.horizontalAdvance(text), fm.height(), x, y);
    // The painter clip keeps the text inside the one-pixel border, while TextDontClip stops the
    // tight text rectangle from cutting glyphs.
    p.setClipRect(QRect(1, 1, w - 2, h - 2));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               text);
  }
}

void TOXT_Progress_Bar::paintEvent(QPaintEvent*) {
  Compose();
  QPainter p(this);
  p.drawImage(0, 0, off_screen_);
}

void TOXT_Progress_Bar::mouseReleaseEvent(QMouseEvent* e) {
  // A click counts only for a left-button release inside the widget and only when OnClick is set.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

}  // namespace qrn
