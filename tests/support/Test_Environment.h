#pragma once
// What a test program would otherwise take from the desktop it runs on, pinned in its main() before
// anything reads it, so that one program run by ctest from a desktop shell gives the outcome the whole
// suite gives on a bare machine:
//   - Qt's settings in the environment (scale factors, style, platform theme, font resolution, input
//     method) are cleared; the platform is the one the program is built for.
//     QRN_TEST_KEEP_QT_SETTINGS keeps them, to show that a test passes only with the pin (tests/CMakeLists.txt).
//   - DISPLAY and WAYLAND_DISPLAY are cleared for programs that need no display; OpenGL programs keep the
//     X server xvfb-run started for them.
//   - HOME and the per-user folders (XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME) lie in a folder of the
//     process's own, removed at its end: a user's ~/.config/qrn is neither read nor written.
//   - The printing system is one that does not exist (CUPS_SERVER names no server, PRINTER and LPDEST are
//     cleared): no test sees the machine's printers or sends them a job.
//   - The locale is C.UTF-8 (LC_ALL); the tests of a decimal-comma locale set theirs themselves.
// The program's own code is not told: it runs as a user's copy does under such an environment.

namespace qrn::test {

enum class TTest_Display {
  None,       // toolkit-free tests
  Offscreen,  // widget tests: Qt's offscreen platform
  Xvfb,       // OpenGL tests: the xcb platform on the X server of xvfb-run
};

// Pins the environment above for the rest of the process and the processes it starts; call first in
// main(), after a child entry had its chance to run. A test program started by a pinned one (a child
// entry, or the program run again to watch it hang) keeps the environment its test gave it.
void Pin_Test_Environment(TTest_Display display);

}  // namespace qrn::test
