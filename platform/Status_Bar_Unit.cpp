#include "platform/Status_Bar_Unit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace qrn {

TStatus_Bar::TStatus_Bar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(sizeHint().height());
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int TStatus_Bar::Add_Panel(const QString& name, const QString& text, int width_percent, bool ellipsis) {
  panels_.push_back({name, text, width_percent, ellipsis});
  update();
  return int(panels_.size()) - 1;
}

QString TStatus_Bar::Text(int index) const {
  return index >= 0 && index < Panel_Count() ? panels_[size_t(index)].Text : QString();
}

void TStatus_Bar::Set_Text(int index, const QString& text) {
  if (index < 0 || index >= Panel_Count() || panels_[size_t(index)].Text == text) return;
  panels_[size_t(index)].Text = text;
  repaint(Panel_Rect(index));
}

QRect TStatus_Bar::Panel_Rect(int index) const {
  if (index < 0 || index >= Panel_Count()) return {};
  int left = 0;
  for (int i = 0; i < index; ++i) left += width() * panels_[size_t(i)].Width_Percent / 100;
  int w = width() * panels_[size_t(index)].Width_Percent / 100;
  if (index == Panel_Count() - 1) w = width() - left;  // the last panel takes the rest
  return QRect(left, 0, w, height());
}

QSize TStatus_Bar::sizeHint() const { return QSize(200, fontMetrics().height() + 8); }

QRect TStatus_Bar::Text_Rect(int index) const { return Panel_Rect(index).adjusted(1 + 4, 2 + 1, -1 - 3, -1 - 1); }

void TStatus_Bar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  for (int i = 0; i < Panel_Count(); ++i) {
    const QRect r = Panel_Rect(i).adjusted(1, 2, -1, -1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect t = Text_Rect(i);
    const TPanel& panel = panels_[size_t(i)];
    const QString text = panel.Ellipsis ? fontMetrics().elidedText(panel.Text, Qt::ElideMiddle, t.width()) : panel.Text;
    p.setPen(pal.color(QPalette::WindowText));
    p.setClipRect(t);
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.setClipping(false);
  }
}

}  // namespace qrn
