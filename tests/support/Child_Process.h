#pragma once
// Runs a piece of a test in a child process that an alarm ends, so that a read that would block or run
// away fails the test instead of hanging it; reads the process's own memory figures.
//
// The child is always a new program image: the test program itself started again (or another program),
// never a copy of the running test program that goes on running code. A test program has threads (the
// watchdog's, the toolkit's), and a copy made while one of them held a lock of the allocator would wait
// for that lock for ever. The pieces that run in a child are named entries:
//
//   QRN_CHILD_ENTRY(Open_Fifo) { return Read(args.at(0)) ? 1 : 0; }
//   ... Run_Child("Open_Fifo", {path}).status ...
//
// An entry takes its arguments as strings and answers with its exit status. It runs before GoogleTest,
// the watchdog or an application object is set up, in a process of its own.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace qrn::test {

struct TChild_Result {
  int status = -1;  // the exit status, or minus the signal that ended the child (SIGALRM: it hung)
  long pid = 0;     // the child's process id
};
// No peak memory is reported: the figure wait4 gives a child holds the resident size of the process that
// started it. A child measures its own peak (Status_Kb("VmHWM:")) and answers by its exit status.

using TChild_Entry = int (*)(const std::vector<std::string>& args);

// The alarm only ends a child that hangs; a loaded machine may take minutes for what takes a second
// alone, so it is long.
constexpr unsigned Child_Alarm_Seconds = 240;

// Makes `entry` known under `name` to Run_Child; called by QRN_CHILD_ENTRY at static initialisation.
bool Register_Child_Entry(const char* name, TChild_Entry entry);

// Starts this test program again to run entry `name` with `args`; waits for it to end. The child's alarm
// goes off after `seconds`.
TChild_Result Run_Child(const std::string& name, const std::vector<std::string>& args, unsigned seconds = Child_Alarm_Seconds);

// Starts program `argv[0]` (a path) with `argv` and the environment of this process, where `extra_env`
// ("NAME=value") adds or replaces variables; its standard error goes to `stderr_file` when one is given. Waits for it to end.
TChild_Result Run_Program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                          const std::string& stderr_file = {}, unsigned seconds = Child_Alarm_Seconds);

// The first half of Run_Child, for a child that runs beside the test: the child's process id (or -1).
long Start_Child(const std::string& name, const std::vector<std::string>& args, unsigned seconds = Child_Alarm_Seconds);
long Start_Program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                   const std::string& stderr_file = {}, unsigned seconds = Child_Alarm_Seconds);
// Waits for child `pid` to end.
TChild_Result Wait_For_Child(long pid);

// The path of the running test program.
std::string Own_Program();

// Called first in main(): when this process was started by Run_Child, runs its entry and ends with the
// entry's status; otherwise returns.
void Run_Child_Entry_If_Asked(int argc, char** argv);

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in kB; -1 when it is not there.
inline long Status_Kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

}  // namespace qrn::test

#define QRN_CHILD_ENTRY(NAME)                                                                         \
  static int NAME(const std::vector<std::string>& args);                                             \
  [[maybe_unused]] static const bool NAME##_registered = ::qrn::test::Register_Child_Entry(#NAME, NAME); \
  static int NAME([[maybe_unused]] const std::vector<std::string>& args)
