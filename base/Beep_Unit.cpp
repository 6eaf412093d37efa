/*
 * Keeps one beep sink and passes each beep's type to it when set.
 */
#include "base/Beep_Unit.h"

namespace qrn {

namespace {
TBeep_Sink g_beep_sink;
}

void Message_Beep(unsigned type) {
  if (g_beep_sink) g_beep_sink(type);
}

void Set_Beep_Sink(TBeep_Sink sink) { g_beep_sink = std::move(sink); }

}  // namespace qrn
