#pragma once
// The system beep (MessageBeep with a sound type), routed through a replaceable sink as the message sink
// is: the program installs the toolkit's beep, tests count beeps instead of sounding them. Without a
// sink the beep is silent.

#include <functional>

namespace qrn {

using TBeep_Sink = std::function<void(unsigned type)>;

// Sounds the beep of `type` (0 = the default beep).
void Message_Beep(unsigned type = 0);
// Replaces the sink; an empty sink makes the beep silent.
void Set_Beep_Sink(TBeep_Sink sink);

}  // namespace qrn
