/*
 * Lays out and draws a status bar of framed text panels. Status_Bar_Panel_Widths turns each
 * panel's claim (percent share, kept width, needed width, ellipsis flag) into one row of pixel
 * widths, shrinking panels in a fixed order when they overflow. Status_Bar_Rows chooses between
 * one row and two and lays out each row with it. TStatus_Bar measures its panels' texts in the
 * widget font each time Layout runs, so rectangles, height and painting all follow the current
 * panels_ and width. Fit_Height keeps the fixed height at rows times Row_Height, and waits while
 * the parent's aligner is aligning.
 */
#include "platform/Status_Bar_Unit.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "platform/Align_Unit.h"

namespace qrn {

namespace {

// Frame and margins around a panel's text: Text_Rect's insets.
constexpr int Text_Left = 1 + 4, Text_Right = 1 + 3;

// Takes up to `amount` pixels from the panels in `order`, each down to its floor; returns what is left.
int Take(std::vector<int>& widths, const std::vector<int>& floors, const std::vector<size_t>& order, int amount) {
  // Example: widths {50, 30}, floors {40, 30}, order {0, 1}, amount 15: panel 0 gives 10, panel 1
  // gives 0, and 5 is returned.
  for (size_t i : order) {
    if (amount <= 0) break;
    const int give = std::min(amount, std::max(0, widths[i] - floors[i]));
    widths[i] -= give;
    amount -= give;
  }
  return amount;
}

// Panel `index` in the bar's layout, each row `row_height` pixels high.
QRect Rect_Of(const TStatus_Bar_Layout& layout, int index, int row_height) {
  const size_t i = size_t(index);
  // A panel is in the second row only when there are two rows and its index is at or after the
  // split. Its x is the sum of the widths before it in the same row.
  const bool second = layout.Rows > 1 && i >= layout.First_Of_Row_2;
  int left = 0;
  for (size_t j = second ? layout.First_Of_Row_2 : 0; j < i; ++j) left += layout.Widths[j];
  return QRect(left, second ? row_height : 0, layout.Widths[i], row_height);
}

// The width a panel asks for to show its text whole.
int Whole_Width(const TStatus_Panel_Claim& claim) {
  // A non-ellipsis panel asks for the wider of kept and needed, so it does not shrink back after a
  // longer text. An ellipsis panel asks only for its current text.
  return claim.Ellipsis ? claim.Needed : std::max(claim.Kept, claim.Needed);
}

// The part of a panel that shows its text.
QRect Text_Part(const QRect& panel) { return panel.adjusted(Text_Left, 2 + 1, -Text_Right, -1 - 1); }

}  // namespace

std::vector<int> Status_Bar_Panel_Widths(int bar_width, const std::vector<TStatus_Panel_Claim>& claims,
                                         int least_ellipsis) {
  const size_t n = claims.size();
  std::vector<int> widths(n), shares(n);
  int percent = 0;
  for (const TStatus_Panel_Claim& c : claims) percent += std::max(0, c.Percent);
  int left = 0;
  for (size_t i = 0; i < n; ++i) {
    // Integer division truncates. Example: bar 100 and three panels of 1 percent each give 33 and
    // 33, and the last panel gets the remaining 34.
    shares[i] = percent > 0 ? std::max(0, bar_width * claims[i].Percent / percent) : 0;
    // The last panel's share is what the others leave (as the bar always had it).
    if (i + 1 == n) shares[i] = std::max(0, bar_width - left);
    left += shares[i];
    // The total may now exceed the bar; the block below takes the surplus back.
    widths[i] = std::max(shares[i], Whole_Width(claims[i]));
  }
  int total = 0;
  for (int w : widths) total += w;
  int excess = total - bar_width;
  if (excess > 0) {
    std::vector<size_t> ellipsis, others;
    std::vector<int> kept(n), needed(n), least(n);
    for (size_t i = 0; i < n; ++i) {
      (claims[i].Ellipsis ? ellipsis : others).push_back(i);
      // The floors are capped at the current width, so Take only ever narrows a panel.
      needed[i] = std::min(widths[i], claims[i].Needed);
      kept[i] = claims[i].Ellipsis ? needed[i] : std::min(widths[i], std::max(claims[i].Kept, claims[i].Needed));
      least[i] = std::min(widths[i], least_ellipsis);
    }
    // Other panels first give up share beyond their whole width, then the room kept for wider
    // texts. Ellipsis panels give way only after that, down to the ellipsis width.
    excess = Take(widths, kept, others, excess);
    excess = Take(widths, needed, others, excess);
    excess = Take(widths, least, ellipsis, excess);
    // Nothing holds its text any more: the panels on the right give way, down to nothing.
    std::vector<size_t> from_right;
    // Any surplus left after the last pass is dropped, so widths can reach zero.
    for (size_t i = n; i-- > 0;) from_right.push_back(i);
    Take(widths, std::vector<int>(n, 0), from_right, excess);
  }
  return widths;
}

TStatus_Bar_Layout Status_Bar_Rows(int bar_width, const std::vector<TStatus_Panel_Claim>& claims,
                                   int least_ellipsis) {
  const size_t n = claims.size();
  int total = 0;
  for (const TStatus_Panel_Claim& c : claims) total += Whole_Width(c);
  TStatus_Bar_Layout layout;
  layout.First_Of_Row_2 = n;
  // A single panel never splits, however wide its text.
  if (total > bar_width && n > 1) {
    bool best_holds = false;
    int best_wider = 0;
    int first = 0;
    for (size_t k = 1; k < n; ++k) {
      first += Whole_Width(claims[k - 1]);
      const int wider = std::max(first, total - first);
      const bool holds = wider <= bar_width;
      // Split 1 is the starting choice. A split whose rows both fit beats one that does not, and
      // between equals the narrower wider row wins. Example: whole widths 100, 60, 80 on a 180
      // bar: split 1 gives a wider row of 140, which fits; split 2 gives 160, so split 1 stays.
      if (k == 1 || (holds && !best_holds) || (holds == best_holds && wider < best_wider)) {
        layout.First_Of_Row_2 = k;
        best_holds = holds;
        best_wider = wider;
      }
    }
    layout.Rows = 2;
  }
  const auto row_1 = claims.begin() + std::ptrdiff_t(layout.First_Of_Row_2);
  // Each row is laid out on its own over the full bar width.
  layout.Widths = Status_Bar_Panel_Widths(bar_width, {claims.begin(), row_1}, least_ellipsis);
  if (layout.Rows > 1) {
    const std::vector<int> second = Status_Bar_Panel_Widths(bar_width, {row_1, claims.end()}, least_ellipsis);
    layout.Widths.insert(layout.Widths.end(), second.begin(), second.end());
  }
  return layout;
}

TStatus_Bar::TStatus_Bar(QWidget* parent) : QWidget(parent) {
  // With no panels yet the bar has one row.
  setFixedHeight(sizeHint().height());
  // paintEvent fills the whole rectangle, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int TStatus_Bar::Add_Panel(const QString& name, const QString& text, int width_percent, bool ellipsis) {
  // Widest starts as the initial text.
  panels_.push_back({name, text, width_percent, ellipsis, text});
  Fit_Height();
  update();
  return int(panels_.size()) - 1;
}

QString TStatus_Bar::Text(int index) const {
  return index >= 0 && index < Panel_Count() ? panels_[size_t(index)].Text : QString();
}

void TStatus_Bar::Set_Text(int index, const QString& text) {
  // An out-of-range index or an unchanged text does nothing, not even a repaint.
  if (index < 0 || index >= Panel_Count() || panels_[size_t(index)].Text == text) return;
  TPanel& panel = panels_[size_t(index)];
  // The widths are taken before the text changes, so the comparison below can tell whether any
  // panel moved.
  const std::vector<int> before = Layout().Widths;
  panel.Text = text;
  const QFontMetrics m = fontMetrics();
  if (m.horizontalAdvance(text) > m.horizontalAdvance(panel.Widest)) panel.Widest = text;
  const TStatus_Bar_Layout after = Layout();
  // The layout just computed gives the row count, so Fit_Height does not measure every panel
  // again.
  Fit_Height(after.Rows);
  if (after.Widths != before)
    repaint();
  else
    repaint(Rect_Of(after, index, Row_Height()));
}

void TStatus_Bar::Keep_Room(int index, const QString& text) {
  if (index < 0 || index >= Panel_Count()) return;
  TPanel& panel = panels_[size_t(index)];
  const QFontMetrics m = fontMetrics();
  // Widest is reset to the wider of the two texts, so wider texts shown earlier no longer hold
  // room.
  panel.Widest = m.horizontalAdvance(text) > m.horizontalAdvance(panel.Text) ? text : panel.Text;
  Fit_Height();
  update();
}

TStatus_Bar_Layout TStatus_Bar::Layout() const {
  const QFontMetrics m = fontMetrics();
  std::vector<TStatus_Panel_Claim> claims;
  claims.reserve(panels_.size());
  for (const TPanel& p : panels_) {
    // This matches Text_Part's horizontal insets plus one pixel.
    const int frame = Text_Left + Text_Right + 1;
    claims.push_back(
        {p.Width_Percent, m.horizontalAdvance(p.Widest) + frame, m.horizontalAdvance(p.Text) + frame, p.Ellipsis});
  }
  // An ellipsis panel never shrinks below room for one ellipsis character plus the frame.
  const int least = m.horizontalAdvance(QStringLiteral("\u2026")) + Text_Left + Text_Right + 1;
  return Status_Bar_Rows(width(), claims, least);
}

int TStatus_Bar::Rows() const { return Layout().Rows; }

// The extra 8 pixels cover Text_Part's vertical insets and the frame.
int TStatus_Bar::Row_Height() const { return fontMetrics().height() + 8; }

void TStatus_Bar::Fit_Height() { Fit_Height(Rows()); }

void TStatus_Bar::Fit_Height(int rows) {
  const int wanted = rows * Row_Height();
  // Returning early stops a loop, since setting the height resizes the bar and resizeEvent calls
  // Fit_Height again.
  if (height() == wanted) return;
  // Inside the container's layout pass a new height would not be laid out: set it once the pass is over.
  const TAligner* aligner = TAligner::Of(parentWidget());
  if (aligner && aligner->Aligning()) {
    // fit_queued_ allows only one queued call at a time. That call counts the rows again when it
    // runs, not when it is queued.
    if (!fit_queued_) {
      fit_queued_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            fit_queued_ = false;
            Fit_Height();
          },
          Qt::QueuedConnection);
    }
    return;
  }
  setFixedHeight(wanted);
}

QRect TStatus_Bar::Panel_Rect(int index) const {
  if (index < 0 || index >= Panel_Count()) return {};
  return Rect_Of(Layout(), index, Row_Height());
}

QSize TStatus_Bar::sizeHint() const { return QSize(200, Rows() * Row_Height()); }

QRect TStatus_Bar::Text_Rect(int index) const { return Text_Part(Panel_Rect(index)); }

void TStatus_Bar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font changes both the text widths and the row height.
  if (event->type() == QEvent::FontChange) {
    Fit_Height();
    update();
  }
}

void TStatus_Bar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can change the number of rows.
  Fit_Height();
}

void TStatus_Bar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  // The layout once for the whole bar: it costs a measure of every panel's text.
  const TStatus_Bar_Layout layout = Layout();
  const int row_height = Row_Height();
  for (int i = 0; i < Panel_Count(); ++i) {
    const QRect panel_rect = Rect_Of(layout, i, row_height);
    // Dark top and left edges with light bottom and right edges draw the panel sunken.
    const QRect r = panel_rect.adjusted(1, 2, -1, -1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect t = Text_Part(panel_rect);
    const TPanel& panel = panels_[size_t(i)];
    // Only ellipsis panels shorten their text in the middle. The other panels' text is cut off at
    // the clip rectangle.
    const QString text = panel.Ellipsis ? fontMetrics().elidedText(panel.Text, Qt::ElideMiddle, t.width()) : panel.Text;
    p.setPen(pal.color(QPalette::WindowText));
    p.setClipRect(t);
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.setClipping(false);
  }
}

}  // namespace qrn
