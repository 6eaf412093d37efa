#pragma once
// A watchdog for the test programs: a test case that runs past its time limit is named on stderr and the
// program aborts, so a hang fails the run with the name of what hung instead of stalling it. The time
// before the first test case, between test cases and after the last one is watched the same way.

namespace qrn::test {

// Starts the watchdog and adds its listener to GoogleTest's; call after InitGoogleTest. The limit is
// QRN_TEST_CASE_SECONDS from the environment when set, else the one the build gives.
void Install_Test_Watchdog();

}  // namespace qrn::test
