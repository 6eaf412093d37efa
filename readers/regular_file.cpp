#include "readers/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qrn {

bool File_Exists(const std::string& Name) {
  if (Name.empty()) return false;
  struct stat st {};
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
  const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool Has_DICOM_Preamble(const std::string& Name) {
  const int fd = Open_Regular_File(Name);  // never blocks on a FIFO or device
  if (fd < 0) return false;
  char magic[4] = {};
  ssize_t got;
  do got = ::pread(fd, magic, sizeof magic, 128);
  while (got < 0 && errno == EINTR);
  ::close(fd);
  return got == ssize_t(sizeof magic) && std::memcmp(magic, "DICM", sizeof magic) == 0;
}

}  // namespace qrn
