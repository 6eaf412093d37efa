// main() of the widget and OpenGL test programs: a pinned environment, a QApplication with the Fusion style
// and a pinned font, then GoogleTest with the watchdog that names a hung test; or one child entry when the
// program was started to run it.

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include "platform/Platform_Unit.h"
#include "support/Child_Process.h"
#include "support/Test_Environment.h"
#include "support/Test_Watchdog.h"

int main(int argc, char** argv) {
  qrn::test::Run_Child_Entry_If_Asked(argc, argv);
  // OpenGL test programs run on the X server of xvfb-run, widget test programs offscreen.
  qrn::test::Pin_Test_Environment(QRN_TEST_XVFB ? qrn::test::TTest_Display::Xvfb : qrn::test::TTest_Display::Offscreen);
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
