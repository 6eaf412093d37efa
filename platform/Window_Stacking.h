#pragma once
// Keeps a dialog above the program's own windows, those that stay on top (the program information
// window, the load status window) included, whatever the window manager does with new windows.

class QWidget;

namespace qrn {

// A visible top-level window of the program, other than `except`, that stays on top (the active one when
// it does); nullptr when none does.
QWidget* Topmost_Own_Window(const QWidget* except);

// Prepares `dialog` (a parentless top-level, not yet shown): when one of the program's windows stays on
// top, the dialog stays on top too; and it is made transient for that window (else for the active
// window), so that window managers stack it above.
void Keep_Above_Own_Windows(QWidget* dialog);

}  // namespace qrn
