/*
 * Converts colour values in the header's encoding to RGB and to Qt colours, and stores a colour on
 * a control. Values with clSystemColor set are resolved through kScheme by their low byte; other
 * values keep their low 24 bits. Set_Control_Color keeps the raw value as a dynamic property and
 * writes it into one palette role. Control_Color reads that value back unresolved.
 */
#include "platform/System_Colors.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace qrn {

namespace {

// Classic desktop scheme, indexed by the system colour number.
constexpr TColor kScheme[25] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080,
    0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF,
};

constexpr const char* kColorProperty = "qrnColor";

bool Has_Text_Field_Background(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

TColor Color_To_RGB(TColor color) {
  if (color & clSystemColor) {
    const unsigned index = color & 0xFF;
    // A system index of 25 or more resolves to black.
    return index < 25 ? kScheme[index] : clBlack;
  }
  // For plain colours the high byte is dropped.
  return color & 0xFFFFFF;
}

QColor To_QColor(TColor color) {
  const TColor c = Color_To_RGB(color);
  return QColor(Color_Red(c), Color_Green(c), Color_Blue(c));
}

TColor From_QColor(const QColor& color) { return Make_Color(color.red(), color.green(), color.blue()); }

void Set_Control_Color(QWidget* widget, TColor color) {
  if (!widget) return;
  // Keeping the raw value lets Control_Color return a system colour as it was set.
  widget->setProperty(kColorProperty, QVariant::fromValue<quint32>(color));
  QPalette pal = widget->palette();
  const QColor q = To_QColor(color);
  // Text-field widgets get the Base role and others the Window role, set for all three colour
  // groups so the colour stays the same when inactive or disabled.
  if (Has_Text_Field_Background(widget)) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, QPalette::Base, q);
  } else {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, QPalette::Window, q);
  }
  widget->setPalette(pal);
}

TColor Control_Color(const QWidget* widget) {
  // A null widget answers clBtnFace.
  if (!widget) return clBtnFace;
  const QVariant v = widget->property(kColorProperty);
  if (v.isValid()) return v.value<quint32>();
  return Has_Text_Field_Background(widget) ? clWindow : clBtnFace;
}

}  // namespace qrn
