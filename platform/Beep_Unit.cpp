/*
 * Sounds the beep through a replaceable sink, falling back to the application's beep only when a
 * widget application exists.
 */
#include "platform/Beep_Unit.h"

#include <QApplication>

namespace qrn {

namespace {
TBeep_Sink g_beep_sink;
}

void Message_Beep(unsigned type) {
  if (g_beep_sink) {
    g_beep_sink(type);
    return;
  }
  if (QCoreApplication::instance() && qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void Set_Beep_Sink(TBeep_Sink sink) { g_beep_sink = std::move(sink); }

}  // namespace qrn
