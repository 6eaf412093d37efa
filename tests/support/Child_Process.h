#pragma once
// Runs a piece of a test in a child process that an alarm ends, so that a read that would block or run
// away fails the test instead of hanging it, and reports the child's peak memory.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qrn::test {

struct TChild_Result {
  int status = -1;       // the exit status, or minus the signal that ended the child (SIGALRM: it hung)
  long peak_rss_kb = 0;  // the child's largest resident size
};

inline TChild_Result Run_In_Child(const std::function<int()>& fn, unsigned seconds = 30) {
  TChild_Result result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(fn());
  }
  if (pid < 0) return result;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  result.peak_rss_kb = usage.ru_maxrss;
  return result;
}

}  // namespace qrn::test
