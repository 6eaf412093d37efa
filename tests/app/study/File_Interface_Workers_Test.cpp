// The study's worker threads: a group's tasks run at once on threads of their own, threads are kept for
// the next group, an exception reaches the caller, and a thread that cannot start fails its group alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Internal.h"

using namespace qrn;

namespace {

using Clock = std::chrono::steady_clock;

// Every task waits until all of its group have started, up to one deadline for the whole group; the
// tasks that saw all arrive are counted. All of them do only when the tasks run at once: run one after
// another, the first waits out the deadline alone.
size_t Run_Meeting_Group(size_t count, std::set<std::thread::id>& ids, std::mutex& m) {
  std::mutex meet;
  std::condition_variable arrival;
  size_t arrived = 0, met = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  TWorker_Group group(count, [&](size_t) {
    {
      std::lock_guard<std::mutex> lock(m);
      ids.insert(std::this_thread::get_id());
    }
    std::unique_lock<std::mutex> lock(meet);
    if (++arrived == count) arrival.notify_all();
    if (arrival.wait_until(lock, deadline, [&] { return arrived == count; })) ++met;
  });
  group.Wait();
  return met;
}

TEST(Worker_Group_Test, TasksRunAtOnceOnThreadsThatAreKept) {
  std::set<std::thread::id> first, second;
  std::mutex m;
  const size_t count = 12;
  EXPECT_EQ(Run_Meeting_Group(count, first, m), count);
  EXPECT_EQ(first.size(), count);
  EXPECT_EQ(first.count(std::this_thread::get_id()), 0u);
  // The pool has threads enough for a group of this size now: the next one starts none.
  const size_t threads = Worker_Threads();
  EXPECT_GE(threads, count);
  EXPECT_EQ(Run_Meeting_Group(count, second, m), count);
  EXPECT_EQ(second.size(), count);
  EXPECT_EQ(Worker_Threads(), threads);
}

TEST(Worker_Group_Test, TwoGroupsAtOnceEachGetTheirThreads) {
  std::set<std::thread::id> a, b;
  std::mutex m;
  size_t met_a = 0;
  std::thread other([&] { met_a = Run_Meeting_Group(4, a, m); });
  const size_t met_b = Run_Meeting_Group(4, b, m);
  other.join();
  EXPECT_EQ(met_a, 4u);
  EXPECT_EQ(met_b, 4u);
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(b.size(), 4u);
}

TEST(Worker_Group_Test, EveryTaskRunsOnceAndTheFirstExceptionReachesWait) {
  std::atomic<int> runs{0}, mask{0};
  TWorker_Group group(5, [&](size_t task) {
    ++runs;
    mask |= 1 << task;
    if (task == 3) throw std::runtime_error("task 3");
  });
  EXPECT_THROW(group.Wait(), std::runtime_error);
  EXPECT_EQ(runs.load(), 5);
  EXPECT_EQ(mask.load(), 0x1F);
  TWorker_Group none(0, [](size_t) {});
  none.Wait();
}

// A group that needs new threads, whose n-th thread start fails: the group throws at once with none of
// its tasks run, the threads started before the failure stay in the pool, and a group that needs every
// thread of the pool at once meets afterwards (a thread counted but never started would leave one of
// its tasks waiting for a thread).
TEST(Worker_Group_Test, AThreadThatCannotStartFailsItsGroupAndThePoolStaysWhole) {
  for (size_t failing : {size_t(1), size_t(5)}) {
    SCOPED_TRACE("start " + std::to_string(failing) + " fails");
    const size_t before = Worker_Threads();
    size_t starts = 0;
    Worker_Start_Hook = [&](size_t started) {
      EXPECT_EQ(started, before + starts);
      if (++starts == failing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    std::atomic<int> runs{0};
    try {
      TWorker_Group group(before + 8, [&](size_t) { ++runs; });
      ADD_FAILURE() << "the group started";
    } catch (const std::system_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Unable to start a worker thread: ", 0), 0u) << e.what();
    }
    Worker_Start_Hook = nullptr;
    EXPECT_EQ(starts, failing);
    EXPECT_EQ(Worker_Threads(), before + failing - 1);

    std::set<std::thread::id> ids;
    std::mutex m;
    const size_t all = Worker_Threads() + 2;
    EXPECT_EQ(Run_Meeting_Group(all, ids, m), all);
    EXPECT_EQ(Worker_Threads(), all);
    EXPECT_EQ(runs.load(), 0);  // none of the failed group's tasks was left in the queue
  }
}

}  // namespace
