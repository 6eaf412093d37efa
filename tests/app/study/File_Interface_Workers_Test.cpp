// The study's worker threads: a group's tasks run at once on threads of their own, threads are kept for
// the next group, and an exception reaches the caller.

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Internal.h"

using namespace qrn;

namespace {

// Every task waits until all of its group have started: this ends only when they run at once.
void Run_Meeting_Group(size_t count, std::set<std::thread::id>& ids, std::mutex& m) {
  std::atomic<size_t> arrived{0};
  TWorker_Group group(count, [&](size_t) {
    {
      std::lock_guard<std::mutex> lock(m);
      ids.insert(std::this_thread::get_id());
    }
    ++arrived;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (arrived < count && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  });
  group.Wait();
  EXPECT_EQ(arrived.load(), count);
}

TEST(Worker_Group_Test, TasksRunAtOnceOnThreadsThatAreKept) {
  std::set<std::thread::id> first, second;
  std::mutex m;
  // More tasks than the pool has threads from earlier tests, so the first group meets every thread.
  Run_Meeting_Group(32, first, m);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.count(std::this_thread::get_id()), 0u);
  Run_Meeting_Group(3, second, m);
  EXPECT_EQ(second.size(), 3u);
  for (const std::thread::id& id : second) EXPECT_EQ(first.count(id), 1u);  // no new thread was needed
}

TEST(Worker_Group_Test, TwoGroupsAtOnceEachGetTheirThreads) {
  std::set<std::thread::id> a, b;
  std::mutex m;
  std::thread other([&] { Run_Meeting_Group(4, a, m); });
  Run_Meeting_Group(4, b, m);
  other.join();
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

}  // namespace
