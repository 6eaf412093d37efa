/*
 * Opens and checks plain files by name. Every open goes through `g_open_call`, which
 * `Set_Open_Call` can swap. `Open_Regular_File` checks the name with stat, opens without blocking,
 * checks the descriptor again with fstat, then restores blocking reads. `File_Problem` and
 * `Has_DICOM_Preamble` both build on it.
 */
#include "readers/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qrn {

namespace {

int System_Open(const char* Name, int Flags) { return ::open(Name, Flags); }

// Atomic, so a test can swap the call while other threads are opening files.
std::atomic<TOpen_Call> g_open_call{&System_Open};

}  // namespace

// Passing nullptr puts ::open back, so `load()` never gives a null pointer.
void Set_Open_Call(TOpen_Call Call) { g_open_call.store(Call ? Call : &System_Open); }

bool File_Exists(const std::string& Name) {
  if (Name.empty()) return false;
  struct stat st {};
  // stat follows symbolic links. Anything but a folder counts as existing here, a FIFO included.
  return ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Is_Regular_File(const std::string& Name) {
  struct stat st {};
  return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Open_Regular_File(const std::string& Name) {
  if (!Is_Regular_File(Name)) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK stops the open from waiting on a FIFO or device put in place after the stat check.
  const int fd = g_open_call.load()(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  // Checks what was actually opened; a non-regular file is closed and reported as ENOENT.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Restores blocking reads; if F_GETFL fails, the descriptor stays non-blocking.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string File_Problem(const std::string& Name) {
  const std::string file = "File \"" + Name + "\"";
  auto Cannot_Open = [&file](int error) -> std::string {
    switch (error) {
      case ENOENT:
      case ENOTDIR: return file + " not found.";
      case EACCES:
      case EPERM: return file + " cannot be read: permission denied.";
      case ELOOP: return file + " cannot be opened: too many levels of symbolic links.";
      default: return file + " cannot be opened: " + std::strerror(error) + ".";
    }
  };
  if (Name.empty()) return Cannot_Open(ENOENT);
  struct stat st {};
  if (::stat(Name.c_str(), &st) != 0) return Cannot_Open(errno);
  const char* kind = S_ISREG(st.st_mode)    ? nullptr
                     : S_ISDIR(st.st_mode)  ? "a folder"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a special file";
  // For example, a folder gives: File "x" is not a regular file: it is a folder.
  if (kind) return file + " is not a regular file: it is " + kind + ".";
  // A regular file is still opened, so a permission failure reaches `Cannot_Open`.
  const int fd = Open_Regular_File(Name);
  if (fd < 0) return Cannot_Open(errno);
  ::close(fd);
  return {};
}

bool Has_DICOM_Preamble(const std::string& Name) {
  const int fd = Open_Regular_File(Name);  // never blocks on a FIFO or device
  if (fd < 0) return false;
  char magic[4] = {};
  ssize_t got;
  // pread leaves the file position alone and is retried after a signal; a short read means no
  // preamble.
  do got = ::pread(fd, magic, sizeof magic, 128);
  while (got < 0 && errno == EINTR);
  ::close(fd);
  return got == ssize_t(sizeof magic) && std::memcmp(magic, "DICM", sizeof magic) == 0;
}

}  // namespace qrn
