#pragma once
// The lookup-table kind box of the level/window group. Its names line up their explanations with runs of
// blanks ("B/W             (gray)"): the open list shows them whole and wide enough, the closed box,
// narrower than any whole name, shows the kind's short name before the blanks.

#include <QComboBox>
#include <QString>

namespace qrn {

// The part of a name before its first run of two or more blanks (the whole name without one).
QString Short_Kind_Name(const QString& name);

class TLUT_Kind_Combo_Box : public QComboBox {
 public:
  explicit TLUT_Kind_Combo_Box(QWidget* parent = nullptr);
  // The text the closed box shows.
  QString Shown_Text() const;

 protected:
  void initStyleOption(QStyleOptionComboBox* option) const override;
  void showPopup() override;
};

}  // namespace qrn
