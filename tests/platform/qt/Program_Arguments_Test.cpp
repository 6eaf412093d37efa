// The program's command line: file names reach the program as the bytes the system gave, and the toolkit
// takes none of them as its own option. Each case builds the application object in a child process (one
// application object per process).

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QGuiApplication>

#include "platform/Platform_Unit.h"
#include "support/Child_Process.h"

namespace {

using qrn::TProgram_Arguments;
using qrn::TQrn_Application;

// The application object of the command line `args` (program name first), in a child: 0 when the toolkit
// kept only the program's name and the file names came through as given; another code names the first
// check that failed.
QRN_CHILD_ENTRY(Start_Application) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<std::string> line = args;
  std::vector<char*> argv;
  for (std::string& a : line) argv.push_back(a.data());
  argv.push_back(nullptr);
  TProgram_Arguments arguments(int(line.size()), argv.data());
  TQrn_Application app(arguments);
  if (arguments.Files() != std::vector<std::string>(line.begin() + 1, line.end())) return 2;
  if (QCoreApplication::arguments() != QStringList{QString::fromStdString(line[0])}) return 3;
  if (QGuiApplication::layoutDirection() != Qt::LeftToRight) return 4;
  if (QGuiApplication::platformName() != QStringLiteral("offscreen")) return 5;
  return 0;
}

int Start_With(const std::vector<std::string>& line) { return qrn::test::Run_Child("Start_Application", line).status; }

TEST(Program_Arguments, FileNamesAreBytesAndNoneIsAToolkitOption) {
  const std::vector<std::vector<std::string>> lines = {
      {"qrn", "M\xfcller.dcm"},                           // Latin-1: no valid UTF-8
      {"qrn", "-platform", "ok.dcm"},                     // a file named -platform (an unknown plugin)
      {"qrn", "-reverse", "-style", "-platform", "xcb"},  // options of the toolkit, each a file here
      {"qrn", "/data/a b/\xe9t\xe9.img", "-qwindowgeometry", "1x1"},
      {"qrn"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.size() > 1 ? line[1] : std::string("(none)"));
    EXPECT_EQ(Start_With(line), 0) << "2: files changed, 3: toolkit arguments, 4: reversed, 5: platform; "
                                      "below 0: the child ended by a signal";
  }
}

TEST(Program_Arguments, AProgramWithoutANameStillStarts) {
  TProgram_Arguments arguments(0, nullptr);
  EXPECT_TRUE(arguments.Files().empty());
  EXPECT_EQ(arguments.Toolkit_Argc(), 1);
  EXPECT_STREQ(arguments.Toolkit_Argv()[0], "qrn");
  EXPECT_EQ(arguments.Toolkit_Argv()[1], nullptr);
}

}  // namespace
