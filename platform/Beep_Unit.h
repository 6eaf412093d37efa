#pragma once
// The system beep (MessageBeep with a sound type), routed through a replaceable sink so tests can count
// beeps instead of sounding them.

#include <functional>

namespace qrn {

using TBeep_Sink = std::function<void(unsigned type)>;

// Sounds the beep of `type` (0 = the default beep).
void Message_Beep(unsigned type = 0);
// Replaces the sink; an empty sink restores the application's beep.
void Set_Beep_Sink(TBeep_Sink sink);

}  // namespace qrn
