#include "support/Test_Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace qrn::test {

namespace {

using Clock = std::chrono::steady_clock;

// What runs now and since when. Never freed: the watching thread runs until the process ends, past
// the destruction of main's objects and of the statics.
struct TWatch {
  std::mutex mutex;
  std::string what = "the program's start";
  Clock::time_point since = Clock::now();
  long limit_seconds = QRN_TEST_CASE_SECONDS;

  void Enter(std::string now_running) {
    const std::lock_guard<std::mutex> lock(mutex);
    what = std::move(now_running);
    since = Clock::now();
  }
};

TWatch* Watch = nullptr;

std::string Full_Name(const ::testing::TestInfo& test) {
  return std::string(test.test_suite_name()) + "." + test.name();
}

class TWatch_Listener : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
    Watch->Enter(std::string("the set-up of test suite ") + suite.name());
  }
  void OnTestStart(const ::testing::TestInfo& test) override { Watch->Enter("test " + Full_Name(test)); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    Watch->Enter("the clean-up after test " + Full_Name(test));
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { Watch->Enter("the program's end after its tests"); }
};

[[noreturn]] void Watch_Loop(std::promise<void> running) {
  running.set_value();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string what;
    long seconds = 0;
    {
      const std::lock_guard<std::mutex> lock(Watch->mutex);
      seconds = long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - Watch->since).count());
      if (seconds < Watch->limit_seconds) continue;
      what = Watch->what;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "\n*** HUNG: %s has run for %ld s, past the limit of %ld s; the program stops here.\n",
                 what.c_str(), seconds, Watch->limit_seconds);
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace

void Install_Test_Watchdog() {
  if (Watch) return;
  Watch = new TWatch;
  if (const char* text = std::getenv("QRN_TEST_CASE_SECONDS")) {
    const long seconds = std::atol(text);
    if (seconds > 0) Watch->limit_seconds = seconds;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new TWatch_Listener);
  // The tests start once the thread is set up and asleep in its loop: a test that forks must not find
  // it inside the allocator (a child inherits the locks it holds).
  std::promise<void> running;
  std::future<void> started = running.get_future();
  std::thread(Watch_Loop, std::move(running)).detach();
  started.wait();
}

}  // namespace qrn::test
