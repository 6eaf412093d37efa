// The study's worker threads: started once, then kept waiting for the next group of tasks, so a load
// and its texture passes do not each pay for starting and ending threads.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "app/study/File_Interface_Internal.h"

namespace qrn {

namespace {

// The threads wait for tasks until the process ends; the pool is never torn down, so no thread can
// outlive it. A child process (fork) has none of its parent's threads: it starts a pool of its own.
class TWorker_Pool {
 public:
  static TWorker_Pool& Instance() {
    static std::once_flag once;
    std::call_once(once, [] {
      pool_ = new TWorker_Pool;
      ::pthread_atfork(nullptr, nullptr, [] { pool_ = new TWorker_Pool; });
    });
    return *pool_;
  }

  // Queues the tasks; a thread is started for each task no waiting thread can take.
  void Post(std::vector<std::function<void()>>& tasks) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::function<void()>& t : tasks) queue_.push_back(std::move(t));
      while (waiting_ + starting_ < queue_.size()) {
        ++starting_;
        std::thread([this] { Loop(); }).detach();
      }
    }
    work_.notify_all();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    --starting_;
    for (;;) {
      ++waiting_;
      work_.wait(lock, [&] { return !queue_.empty(); });
      --waiting_;
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task holds goes before the thread waits again
      lock.lock();
    }
  }

  static inline std::atomic<TWorker_Pool*> pool_{nullptr};
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::function<void()>> queue_;
  size_t waiting_ = 0;   // threads waiting for a task
  size_t starting_ = 0;  // threads started that have not yet begun to wait
};

}  // namespace

TWorker_Group::TWorker_Group(size_t count, const std::function<void(size_t)>& body) : left_(count) {
  if (count == 0) return;
  std::vector<std::function<void()>> tasks;
  tasks.reserve(count);
  for (size_t i = 0; i < count; ++i)
    tasks.push_back([this, body, i] {
      try {
        body(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (--left_ == 0) done_.notify_all();
    });
  TWorker_Pool::Instance().Post(tasks);
}

TWorker_Group::~TWorker_Group() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return left_ == 0; });
}

void TWorker_Group::Wait() {
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return left_ == 0; });
    std::swap(error, error_);
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace qrn
