// main() of the widget and OpenGL test programs: a QApplication with the Fusion style and a pinned font,
// then GoogleTest with the watchdog that names a hung test; or one child entry when the program was started
// to run it.

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/Platform_Unit.h"
#include "support/Child_Process.h"
#include "support/Test_Watchdog.h"

int main(int argc, char** argv) {
  qrn::test::Run_Child_Entry_If_Asked(argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  qrn::test::Install_Test_Watchdog();
  QApplication app(argc, argv);
  qrn::Install_Qt_Message_Pump_And_Beep();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);
  return RUN_ALL_TESTS();
}
