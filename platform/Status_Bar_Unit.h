#pragma once
// The status bar of the main window: a row of sunken text panels, each as wide as its share of the bar in
// percent and, where there is room, as wide as the widest text it has shown; a panel that shortens its text
// with an ellipsis gives up room for the others' texts and takes it from the room they keep. Where one row
// cannot hold every text whole, the panels stand in two rows.

#include <QString>
#include <QWidget>
#include <vector>

namespace qrn {

// One panel's claim on the bar: its share in percent, the width it keeps (with the frame and the margins)
// for the widest text it has shown, the width its text needs now, and whether it may show less than that
// (an ellipsis panel).
struct TStatus_Panel_Claim {
  int Percent = 10;
  int Kept = 0;
  int Needed = 0;
  bool Ellipsis = false;
};

// The panels' widths on a bar `bar_width` pixels wide. Each panel gets its share, widened to the width it
// keeps (an ellipsis panel: to its text's). The room this takes comes first from panels whose share is
// more than they keep, then from the room panels keep for a wider text than they show now, then from the
// ellipsis panels (down to `least_ellipsis` each): so the ellipsis panel's text shows whole wherever the
// others' texts leave room for it.
// A panel's share is its percent of the claims' total percent.
std::vector<int> Status_Bar_Panel_Widths(int bar_width, const std::vector<TStatus_Panel_Claim>& claims,
                                         int least_ellipsis);

// The panels in rows: the first `First_Of_Row_2` panels in the first row, the rest (if any) in the second,
// each row laid out as Status_Bar_Panel_Widths does.
struct TStatus_Bar_Layout {
  int Rows = 1;
  size_t First_Of_Row_2 = 0;
  std::vector<int> Widths;
};

// One row when it holds every panel's kept text (an ellipsis panel's whole text); otherwise two, split where
// both rows hold their texts and the wider row is narrowest (where no split holds them, the narrowest).
TStatus_Bar_Layout Status_Bar_Rows(int bar_width, const std::vector<TStatus_Panel_Claim>& claims, int least_ellipsis);

class TStatus_Bar : public QWidget {
 public:
  explicit TStatus_Bar(QWidget* parent = nullptr);

  struct TPanel {
    QString Name;
    QString Text;
    int Width_Percent = 10;
    bool Ellipsis = false;
    QString Widest;  // the widest text shown so far: the panel keeps room for it, so it does not jump
  };

  int Panel_Count() const { return int(panels_.size()); }
  int Add_Panel(const QString& name, const QString& text, int width_percent, bool ellipsis = false);
  QString Text(int index) const;
  // Repaints that panel at once (the whole bar when the panels' widths change).
  void Set_Text(int index, const QString& text);
  // From now on the panel keeps room for `text` and for what it shows, no longer for wider texts shown
  // before: so a panel whose texts are known in advance takes its room at once.
  void Keep_Room(int index, const QString& text);
  int Rows() const;
  // The panel's rectangle in the bar, and the part of it that shows the text.
  QRect Panel_Rect(int index) const;
  QRect Text_Rect(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TStatus_Bar_Layout Layout() const;
  int Row_Height() const;
  // Makes the bar as high as its rows (after the container's layout pass when one is running); `rows`
  // when the caller has just laid the bar out.
  void Fit_Height();
  void Fit_Height(int rows);
  std::vector<TPanel> panels_;
  bool fit_queued_ = false;
};

}  // namespace qrn
