/*
 * A bar that resizes the neighbouring control sharing its alignment. A press records the global
 * mouse coordinate and the control's size. Each move adds the mouse's travel to that size,
 * reversed for right and bottom bars, and passes it to Set_Control_Size, which clamps it and calls
 * OnMoved.
 */
#include "platform/Splitter_Unit.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qrn {

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
  resize(6, 100);
  Set_Align(this, alLeft);
  setCursor(Qt::SplitHCursor);
}

bool TSplitter::Horizontal() const {
  const TAlign a = Align_Of(this);
  return a == alLeft || a == alRight;
}

QWidget* TSplitter::Resized_Control() const {
  const TAlign a = Align_Of(this);
  for (QWidget* w : Child_Controls(parentWidget())) {
    if (w == this || !w->isVisibleTo(parentWidget()) || Align_Of(w) != a) continue;
    const QRect g = w->geometry();
    // A left bar needs the control's right edge at the bar's x, and a bottom bar needs the
    // control's top at the bar's bottom.
    const bool touches = (a == alLeft && g.x() + g.width() == x()) || (a == alRight && g.x() == x() + width()) ||
                         (a == alTop && g.y() + g.height() == y()) || (a == alBottom && g.y() == y() + height());
    if (touches) return w;
  }
  return nullptr;
}

void TSplitter::Set_Control_Size(int size) {
  QWidget* c = Resized_Control();
  QWidget* parent = parentWidget();
  if (!c || !parent) return;
  const bool h = Horizontal();
  const int extent = h ? parent->width() : parent->height();
  const int own = h ? width() : height();
  // The control and what is left for the others both keep MinSize.
  const int max_size = std::max(min_size_, extent - own - min_size_ - (h ? c->x() : c->y()));
  size = std::clamp(size, min_size_, max_size);
  if (h)
    c->resize(size, c->height());
  else
    c->resize(c->width(), size);
  if (OnMoved) OnMoved();
}

void TSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // Bevelled: light top-left, dark bottom-right.
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  QWidget* c = Resized_Control();
  if (event->button() != Qt::LeftButton || !c) return;
  dragging_ = true;
  const QPointF g = event->globalPosition();
  // A global coordinate keeps the reference fixed while the bar itself moves during the drag.
  grab_ = int(Horizontal() ? g.x() : g.y());
  start_size_ = Horizontal() ? c->width() : c->height();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPointF g = event->globalPosition();
  int delta = int(Horizontal() ? g.x() : g.y()) - grab_;
  const TAlign a = Align_Of(this);
  // For a right or bottom bar, dragging towards the parent's start makes the control grow.
  if (a == alRight || a == alBottom) delta = -delta;
  Set_Control_Size(start_size_ + delta);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace qrn
