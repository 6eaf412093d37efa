#include "platform/Interface_Font.h"

namespace qrn {

QFont Interface_Font() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStretch(QFont::SemiCondensed);  // fontconfig's "DejaVu Sans Condensed" face
  font.setPixelSize(11);
  return font;
}

}  // namespace qrn
