#pragma once
// The font of the whole interface: condensed DejaVu Sans at 11 pixels, so that the control panel's edits
// and the status bar's panels, laid out in pixels, hold their numbers.

#include <QFont>

namespace qrn {

QFont Interface_Font();

}  // namespace qrn
