#include "platform/Status_Bar_Unit.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace qrn {

namespace {

// Frame and margins around a panel's text: Text_Rect's insets.
constexpr int Text_Left = 1 + 4, Text_Right = 1 + 3;

// Takes up to `amount` pixels from the panels in `order`, each down to its floor; returns what is left.
int Take(std::vector<int>& widths, const std::vector<int>& floors, const std::vector<size_t>& order, int amount) {
  for (size_t i : order) {
    if (amount <= 0) break;
    const int give = std::min(amount, std::max(0, widths[i] - floors[i]));
    widths[i] -= give;
    amount -= give;
  }
  return amount;
}

// Panel `index` of a bar `height` pixels high whose panels are `widths` wide.
QRect Rect_Of(const std::vector<int>& widths, int index, int height) {
  int left = 0;
  for (int i = 0; i < index; ++i) left += widths[size_t(i)];
  return QRect(left, 0, widths[size_t(index)], height);
}

// The part of a panel that shows its text.
QRect Text_Part(const QRect& panel) { return panel.adjusted(Text_Left, 2 + 1, -Text_Right, -1 - 1); }

}  // namespace

std::vector<int> Status_Bar_Panel_Widths(int bar_width, const std::vector<TStatus_Panel_Claim>& claims,
                                         int least_ellipsis) {
  const size_t n = claims.size();
  std::vector<int> widths(n), shares(n);
  int left = 0;
  for (size_t i = 0; i < n; ++i) {
    shares[i] = std::max(0, bar_width * claims[i].Percent / 100);
    // The last panel's share is what the others leave (as the bar always had it).
    if (i + 1 == n) shares[i] = std::max(0, bar_width - left);
    left += shares[i];
    widths[i] = std::max(shares[i], claims[i].Ellipsis ? claims[i].Needed : std::max(claims[i].Kept, claims[i].Needed));
  }
  int total = 0;
  for (int w : widths) total += w;
  int excess = total - bar_width;
  if (excess > 0) {
    std::vector<size_t> ellipsis, others;
    std::vector<int> kept(n), needed(n), least(n);
    for (size_t i = 0; i < n; ++i) {
      (claims[i].Ellipsis ? ellipsis : others).push_back(i);
      needed[i] = std::min(widths[i], claims[i].Needed);
      kept[i] = claims[i].Ellipsis ? needed[i] : std::min(widths[i], std::max(claims[i].Kept, claims[i].Needed));
      least[i] = std::min(widths[i], least_ellipsis);
    }
    excess = Take(widths, kept, others, excess);
    excess = Take(widths, needed, others, excess);
    excess = Take(widths, least, ellipsis, excess);
    // Nothing holds its text any more: the panels on the right give way, down to nothing.
    std::vector<size_t> from_right;
    for (size_t i = n; i-- > 0;) from_right.push_back(i);
    Take(widths, std::vector<int>(n, 0), from_right, excess);
  }
  return widths;
}

TStatus_Bar::TStatus_Bar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(sizeHint().height());
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int TStatus_Bar::Add_Panel(const QString& name, const QString& text, int width_percent, bool ellipsis) {
  panels_.push_back({name, text, width_percent, ellipsis, text});
  update();
  return int(panels_.size()) - 1;
}

QString TStatus_Bar::Text(int index) const {
  return index >= 0 && index < Panel_Count() ? panels_[size_t(index)].Text : QString();
}

void TStatus_Bar::Set_Text(int index, const QString& text) {
  if (index < 0 || index >= Panel_Count() || panels_[size_t(index)].Text == text) return;
  TPanel& panel = panels_[size_t(index)];
  const std::vector<int> before = Widths();
  panel.Text = text;
  const QFontMetrics m = fontMetrics();
  if (m.horizontalAdvance(text) > m.horizontalAdvance(panel.Widest)) panel.Widest = text;
  const std::vector<int> after = Widths();
  if (after != before)
    repaint();
  else
    repaint(Rect_Of(after, index, height()));
}

std::vector<int> TStatus_Bar::Widths() const {
  const QFontMetrics m = fontMetrics();
  std::vector<TStatus_Panel_Claim> claims;
  claims.reserve(panels_.size());
  for (const TPanel& p : panels_) {
    const int frame = Text_Left + Text_Right + 1;
    claims.push_back(
        {p.Width_Percent, m.horizontalAdvance(p.Widest) + frame, m.horizontalAdvance(p.Text) + frame, p.Ellipsis});
  }
  const int least = m.horizontalAdvance(QStringLiteral("\u2026")) + Text_Left + Text_Right + 1;
  return Status_Bar_Panel_Widths(width(), claims, least);
}

QRect TStatus_Bar::Panel_Rect(int index) const {
  if (index < 0 || index >= Panel_Count()) return {};
  return Rect_Of(Widths(), index, height());
}

QSize TStatus_Bar::sizeHint() const { return QSize(200, fontMetrics().height() + 8); }

QRect TStatus_Bar::Text_Rect(int index) const { return Text_Part(Panel_Rect(index)); }

void TStatus_Bar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    setFixedHeight(sizeHint().height());
    update();
  }
}

void TStatus_Bar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  // The widths once for the whole bar: each costs a measure of every panel's text.
  const std::vector<int> widths = Widths();
  for (int i = 0; i < Panel_Count(); ++i) {
    const QRect panel_rect = Rect_Of(widths, i, height());
    const QRect r = panel_rect.adjusted(1, 2, -1, -1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect t = Text_Part(panel_rect);
    const TPanel& panel = panels_[size_t(i)];
    const QString text = panel.Ellipsis ? fontMetrics().elidedText(panel.Text, Qt::ElideMiddle, t.width()) : panel.Text;
    p.setPen(pal.color(QPalette::WindowText));
    p.setClipRect(t);
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.setClipping(false);
  }
}

}  // namespace qrn
