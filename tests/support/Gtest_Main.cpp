// main() of the test programs that need no display: GoogleTest with the watchdog that names a hung test
// in a pinned environment, or one child entry when the program was started to run it.

#include <gtest/gtest.h>

#include "support/Child_Process.h"
#include "support/Test_Environment.h"
#include "support/Test_Watchdog.h"

int main(int argc, char** argv) {
  qrn::test::Run_Child_Entry_If_Asked(argc, argv);
  qrn::test::Pin_Test_Environment(qrn::test::TTest_Display::None);
  ::testing::InitGoogleTest(&argc, argv);
  qrn::test::Install_Test_Watchdog();
  return RUN_ALL_TESTS();
}
