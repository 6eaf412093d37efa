/*
 * Runs the installed pump, if any, and counts nesting; the local guard's destructor lowers the
 * count even when the pump throws.
 */
#include "base/Message_Pump_Unit.h"

namespace qrn {

namespace {
TMessage_Pump g_pump;
int g_depth = 0;
}  // namespace

void Process_Messages() {
  ++g_depth;
  struct Leave {
    ~Leave() { --g_depth; }
  } leave;
  if (g_pump) g_pump();
}

int Process_Messages_Depth() { return g_depth; }

void Set_Message_Pump(TMessage_Pump pump) { g_pump = std::move(pump); }

}  // namespace qrn
