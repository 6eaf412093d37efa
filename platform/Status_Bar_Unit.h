#pragma once
// The status bar of the main window: a row of sunken text panels, each as wide as its share of the bar in
// percent; a panel may shorten its text with an ellipsis when the text does not fit.

#include <QString>
#include <QWidget>
#include <vector>

namespace qrn {

class TStatus_Bar : public QWidget {
 public:
  explicit TStatus_Bar(QWidget* parent = nullptr);

  struct TPanel {
    QString Name;
    QString Text;
    int Width_Percent = 10;
    bool Ellipsis = false;
  };

  int Panel_Count() const { return int(panels_.size()); }
  int Add_Panel(const QString& name, const QString& text, int width_percent, bool ellipsis = false);
  QString Text(int index) const;
  // Repaints that panel at once.
  void Set_Text(int index, const QString& text);
  // The panel's rectangle in the bar, and the part of it that shows the text.
  QRect Panel_Rect(int index) const;
  QRect Text_Rect(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<TPanel> panels_;
};

}  // namespace qrn
