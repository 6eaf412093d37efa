/*
 * Maps a colour reference to a QColor. A reference whose top byte is 0x80 is looked up in the
 * given palette through a fixed table of roles; any other reference is split into its red, green
 * and blue.
 */
#include "components/OXT_System_Colors.h"

namespace qrn {

QColor Resolve_Color(TColor color, const QPalette& palette) {
  if ((color & 0xFF000000u) != 0x80000000u) return QColor(Color_Red(color), Color_Green(color), Color_Blue(color));
  switch (color) {
    case clActiveCaption: return palette.color(QPalette::Active, QPalette::Highlight);
    case clInactiveCaption: return palette.color(QPalette::Inactive, QPalette::Mid);
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::Text);
    case clHighlight: return palette.color(QPalette::Highlight);
    case clBtnFace: return palette.color(QPalette::Button);
    case clBtnShadow: return palette.color(QPalette::Dark);
    case clBtnText: return palette.color(QPalette::ButtonText);
    case clBtnHighlight: return palette.color(QPalette::Light);
    case cl3DDkShadow: return palette.color(QPalette::Shadow);
    // A system colour number that is not one of the cases above falls back to the palette's Window
    // role.
    default: return palette.color(QPalette::Window);
  }
}

}  // namespace qrn
