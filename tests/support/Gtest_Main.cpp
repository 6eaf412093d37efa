// main() of the test programs that need no display: GoogleTest with the watchdog that names a hung test.

#include <gtest/gtest.h>

#include "support/Test_Watchdog.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qrn::test::Install_Test_Watchdog();
  return RUN_ALL_TESTS();
}
