// The test programs' watchdog: a test case that runs past the limit is named and its program aborts.

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/Child_Process.h"
#include "support/Scratch_Folder.h"

namespace {

// Hangs until something ends the process; runs only when the test below starts this program for it.
TEST(Test_Watchdog, DISABLED_HangsUntilStopped) {
  for (;;) ::pause();
}

TEST(Test_Watchdog, NamesAHungTestAndAborts) {
  TScratch_Folder dir{"qrn_watchdog"};
  const std::string err = dir / "stderr.txt";
  const qrn::test::TChild_Result r = qrn::test::Run_Program(
      {qrn::test::Own_Program(), "--gtest_filter=Test_Watchdog.DISABLED_HangsUntilStopped",
       "--gtest_also_run_disabled_tests"},
      {"QRN_TEST_CASE_SECONDS=1"}, err, 300);
  std::ifstream in(err);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(r.status, -SIGABRT) << "-" << SIGALRM << ": the child was not stopped by the watchdog";
  EXPECT_NE(text.find("*** HUNG: test Test_Watchdog.DISABLED_HangsUntilStopped has run for "), std::string::npos)
      << text;
  EXPECT_NE(text.find(" s, past the limit of 1 s; the program stops here."), std::string::npos) << text;
}

}  // namespace
