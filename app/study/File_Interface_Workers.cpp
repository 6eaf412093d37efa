// The study's worker threads: started once, then kept waiting for the next group of tasks, so a load
// and its texture passes do not each pay for starting and ending threads.

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "app/study/File_Interface_Internal.h"

namespace qrn {

std::function<void(size_t started)> Worker_Start_Hook;

namespace {

// A task of a group: Run on a worker thread, then Finish under the pool's lock once the thread is free.
struct TWorker_Task {
  std::function<void()> Run, Finish;
};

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

  // Starts a thread for each task that no waiting or starting thread is left for, then queues the
  // tasks. When a thread cannot start, nothing is queued and the exception passes on; the threads
  // started before it stay and wait for later tasks.
  void Post(std::list<TWorker_Task>& tasks) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (waiting_ + starting_ < queue_.size() + tasks.size()) {
        try {
          if (Worker_Start_Hook) Worker_Start_Hook(started_);
          std::thread([this] { Loop(); }).detach();
        } catch (const std::system_error& e) {
          throw std::system_error(e.code(), "Unable to start a worker thread");
        }
        ++starting_;
        ++started_;
      }
      queue_.splice(queue_.end(), tasks);  // cannot fail
    }
    work_.notify_all();
  }

  size_t Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    --starting_;
    ++waiting_;
    for (;;) {
      work_.wait(lock, [&] { return !queue_.empty(); });
      --waiting_;
      TWorker_Task task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task.Run();
      task.Run = nullptr;  // what the task holds goes before its group learns that it ended
      lock.lock();
      // The thread counts as waiting before its group learns that the task ended: a group posted
      // as soon as this one is done finds its threads free and starts no others.
      ++waiting_;
      task.Finish();
    }
  }

  static inline std::atomic<TWorker_Pool*> pool_{nullptr};
  std::mutex mutex_;
  std::condition_variable work_;
  std::list<TWorker_Task> queue_;
  // Every queued task has a thread of its own: waiting_ + starting_ >= queue_.size().
  size_t waiting_ = 0;   // threads waiting for a task, or done with one
  size_t starting_ = 0;  // threads started that have not yet begun to wait
  size_t started_ = 0;   // threads started: the pool's threads
};

}  // namespace

size_t Worker_Threads() { return TWorker_Pool::Instance().Threads(); }

TWorker_Group::TWorker_Group(size_t count, const std::function<void(size_t)>& body) : left_(count) {
  if (count == 0) return;
  std::list<TWorker_Task> tasks;
  for (size_t i = 0; i < count; ++i)
    tasks.push_back({[this, body, i] {
                       try {
                         body(i);
                       } catch (...) {
                         std::lock_guard<std::mutex> lock(mutex_);
                         if (!error_) error_ = std::current_exception();
                       }
                     },
                     [this] {
                       std::lock_guard<std::mutex> lock(mutex_);
                       if (--left_ == 0) done_.notify_all();
                     }});
  // Throws with none of the tasks queued: no thread refers to this group when it unwinds.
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
