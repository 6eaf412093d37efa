#pragma once
// Runs a piece of a test in a child process that an alarm ends, so that a read that would block or run
// away fails the test instead of hanging it, and reports the child's peak memory; reads the process's
// own memory figures.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace qrn::test {

struct TChild_Result {
  int status = -1;       // the exit status, or minus the signal that ended the child (SIGALRM: it hung)
  long peak_rss_kb = 0;  // the child's largest resident size
};

// The alarm only ends a child that hangs; a loaded machine may take minutes for what takes a second
// alone, so it is long.
inline TChild_Result Run_In_Child(const std::function<int()>& fn, unsigned seconds = 240) {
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

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in kB; -1 when it is not there.
inline long Status_Kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

}  // namespace qrn::test
