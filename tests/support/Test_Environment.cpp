#include "support/Test_Environment.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/Scratch_Folder.h"

namespace qrn::test {

namespace {

// Qt's settings a desktop may hold in the environment.
constexpr const char* Qt_Settings[] = {
    "QT_SCALE_FACTOR",     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI", "QT_STYLE_OVERRIDE",
    "QT_QPA_PLATFORMTHEME", "QT_IM_MODULE",            "QT_ACCESSIBILITY"};

// Locale variables beside LC_ALL, which overrides them.
constexpr const char* Locale_Settings[] = {"LANG", "LANGUAGE", "LC_NUMERIC", "LC_CTYPE", "LC_MESSAGES"};

// Names the home of the test program that pinned the environment, for the programs it starts.
constexpr const char* Pinned_Home = "QRN_TEST_HOME";

// Keeps Qt's settings of the environment: a run that shows what the pin is for.
constexpr const char* Keep_Qt_Settings = "QRN_TEST_KEEP_QT_SETTINGS";

// The process's own home; removed when the program ends.
std::unique_ptr<TScratch_Folder> g_home;

}  // namespace

void Pin_Test_Environment(TTest_Display display) {
  // A test program started by another one (to watch it hang) keeps the environment it was given.
  if (const char* pinned = std::getenv(Pinned_Home); pinned && std::filesystem::is_directory(pinned)) return;
  if (!std::getenv(Keep_Qt_Settings))
    for (const char* name : Qt_Settings) ::unsetenv(name);
  switch (display) {
    case TTest_Display::None:
    case TTest_Display::Offscreen:
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      break;
    case TTest_Display::Xvfb:
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      break;
  }

  g_home = std::make_unique<TScratch_Folder>("qrn_test_home");
  const std::filesystem::path& home = g_home->Path();
  ::setenv(Pinned_Home, home.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);

  ::setenv("CUPS_SERVER", (home / "no-print-server").c_str(), 1);
  ::unsetenv("PRINTER");
  ::unsetenv("LPDEST");

  for (const char* name : Locale_Settings) ::unsetenv(name);
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

}  // namespace qrn::test
