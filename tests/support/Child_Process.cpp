/*
 * Starts a new program image in a child process with fork and execve, optionally sending its
 * standard error to a file and arming an alarm that survives the exec, and reaps it into an exit
 * status or minus the signal that ended it. Child entries are function pointers in a map keyed by
 * name, filled by registration during static initialisation. Start_Child starts the program's own
 * executable again with a switch and the entry name, and Run_Child_Entry_If_Asked, called first in
 * main, finds that entry and exits with its result. Starting and waiting are separate calls so a
 * child can run beside the test; the Run_ functions join them.
 */
#include "support/Child_Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>

extern char** environ;

namespace qrn::test {

namespace {

constexpr const char* kEntry_Switch = "--qrn-child-entry";

// A function-local static, so the map exists before any registration from another translation unit
// runs, whatever the order of static initialisation.
std::map<std::string, TChild_Entry>& Entries() {
  static std::map<std::string, TChild_Entry> entries;
  return entries;
}

// The pointers point into the strings of `texts`, which must stay alive and unchanged until
// execve; the trailing null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool Register_Child_Entry(const char* name, TChild_Entry entry) {
  // A second registration under the same name replaces the first; returning true lets the call
  // initialise a static bool.
  Entries()[name] = entry;
  return true;
}

std::string Own_Program() {
  char path[PATH_MAX];
  // readlink writes no terminating null, hence the room kept for one; on failure the empty path
  // makes execve fail and the child exit with 127.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

long Start_Program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                   const std::string& stderr_file, unsigned seconds) {
  // Everything the child needs is made here: between fork and exec it calls only async-signal-safe
  // functions.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = extra_env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // Compares the name and its '=': "HOME=/x" matches an inherited "HOME=..." on its first 5
    // characters but not "HOMEDIR=...". The extra variables stand first in env.
    for (const std::string& x : extra_env) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> arg_pointers = Pointers(args), env_pointers = Pointers(env);
  const char* err_path = stderr_file.empty() ? nullptr : stderr_file.c_str();
  // A failed fork returns -1, which Wait_For_Child turns into a result with status -1.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);  // kept across exec
    if (err_path) {
      const int fd = ::open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // _exit rather than exit, so the copied stdio buffers and exit handlers of the parent do not
      // run in the child.
      if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
    }
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  return pid;
}

TChild_Result Wait_For_Child(long pid) {
  TChild_Result result;
  if (pid <= 0) return result;
  result.pid = pid;
  int status = 0;
  pid_t waited;
  do waited = ::waitpid(pid_t(pid), &status, 0);
  while (waited < 0 && errno == EINTR);
  // Any other waitpid failure leaves status at -1 with the pid filled in.
  if (waited != pid) return result;
  // A child killed by SIGALRM reports -SIGALRM; a normal exit reports its status, 0 to 255.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

TChild_Result Run_Program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                          const std::string& stderr_file, unsigned seconds) {
  return Wait_For_Child(Start_Program(argv, extra_env, stderr_file, seconds));
}

long Start_Child(const std::string& name, const std::vector<std::string>& args, unsigned seconds) {
  // The layout Run_Child_Entry_If_Asked reads: argv[1] the switch, argv[2] the entry name, the
  // entry's arguments from argv[3].
  std::vector<std::string> argv = {Own_Program(), kEntry_Switch, name};
  argv.insert(argv.end(), args.begin(), args.end());
  return Start_Program(argv, {}, {}, seconds);
}

TChild_Result Run_Child(const std::string& name, const std::vector<std::string>& args, unsigned seconds) {
  return Wait_For_Child(Start_Child(name, args, seconds));
}

void Run_Child_Entry_If_Asked(int argc, char** argv) {
  // Any other start returns, so main goes on to run the tests.
  if (argc < 3 || std::string(argv[1]) != kEntry_Switch) return;
  const auto found = Entries().find(argv[2]);
  if (found == Entries().end()) {
    std::fprintf(stderr, "no child entry named %s\n", argv[2]);
    // 126 tells an unknown entry apart from a failed exec, which gives 127.
    std::exit(126);
  }
  // std::exit runs static destructors before ending with the entry's return value as the status.
  std::exit(found->second(std::vector<std::string>(argv + 3, argv + argc)));
}

}  // namespace qrn::test
