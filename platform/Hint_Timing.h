#pragma once
// The application's hint timings: the pause before a hint shows, how long it stays, and the shorter
// pause before the next hint while one is showing. Applied to every widget of the application through
// a proxy of the current style.

namespace qrn {

struct THint_Timing {
  int Pause_ms = 0;        // the mouse rests this long before a hint shows
  int Hide_Pause_ms = 0;   // the hint stays this long
  int Short_Pause_ms = 0;  // moving onto another control while a hint shows
};

// Sets the timings for the whole application (the running style stays; only its hint timings change).
void Set_Hint_Timing(const THint_Timing& timing);

}  // namespace qrn
