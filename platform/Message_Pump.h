#pragma once
// The message pump step, declared without Qt headers so toolkit-free code can name it.

namespace qrn {

// Lets the application process every pending event. Nested calls are counted so callers can tell
// whether they run inside such a loop. Does nothing when no application object exists.
void Process_Messages();
int Process_Messages_Depth();

}  // namespace qrn
