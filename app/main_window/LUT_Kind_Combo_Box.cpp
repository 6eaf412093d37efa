/*
 * A combo box for lookup-table kinds that draws only the short name in its closed face, while its
 * list shows the whole names and opens at least as wide as the widest one plus its icon.
 */
#include "app/main_window/LUT_Kind_Combo_Box.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace qrn {

QString Short_Kind_Name(const QString& name) {
  // "B/W             (gray)" finds its first double blank after "B/W" and gives "B/W".
  const qsizetype run = name.indexOf(QStringLiteral("  "));
  return run < 0 ? name : name.left(run).trimmed();
}

TLUT_Kind_Combo_Box::TLUT_Kind_Combo_Box(QWidget* parent) : QComboBox(parent) {}

QString TLUT_Kind_Combo_Box::Shown_Text() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return option.currentText;
}

void TLUT_Kind_Combo_Box::initStyleOption(QStyleOptionComboBox* option) const {
  QComboBox::initStyleOption(option);
  // Only the painted text is shortened; itemText and currentText keep the whole names.
  option->currentText = Short_Kind_Name(option->currentText);
}

void TLUT_Kind_Combo_Box::showPopup() {
  // The list holds the whole names with their pictures, however narrow the box.
  int widest = 0;
  const QFontMetrics m = view()->fontMetrics();
  for (int i = 0; i < count(); ++i) widest = std::max(widest, m.horizontalAdvance(itemText(i)));
  // The width is the widest whole name plus the icon width plus 24 pixels, set before the base
  // opens the list.
  view()->setMinimumWidth(widest + iconSize().width() + 24);
  QComboBox::showPopup();
}

}  // namespace qrn
