#pragma once
// The message pump step, injected like the message sink: toolkit-free code (the study, the status
// display) calls Process_Messages; the program installs the pump that runs the toolkit's pending events.
// Without a pump the step does nothing.

#include <functional>

namespace qrn {

using TMessage_Pump = std::function<void()>;

// Lets the installed pump process every pending event. Nested calls are counted so callers can tell
// whether they run inside such a loop.
void Process_Messages();
int Process_Messages_Depth();

// Replaces the pump; an empty pump makes Process_Messages do nothing.
void Set_Message_Pump(TMessage_Pump pump);

}  // namespace qrn
