#include "base/Kept_File_Unit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrn {

namespace {

ssize_t Default_Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
TKept_File_Write_Function g_write = Default_Write;
int Default_Sync(int fd) { return ::fsync(fd); }
TKept_File_Sync_Function g_sync = Default_Sync;
int Default_Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
TKept_File_Mkdir_Function g_mkdir = Default_Mkdir;

std::atomic<unsigned> g_temporaries{0};

// `text` as a decimal number; false when it is empty, too long or holds anything but digits.
bool Parse_Number(std::string_view text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The process id of a temporary file's name "<name>.tmp<pid>[-<n>]", or 0 when it is not one.
pid_t Temporary_Owner(std::string_view entry, std::string_view name) {
  const size_t at = entry.rfind(".tmp");
  if (at == std::string_view::npos || at == 0) return 0;
  if (!name.empty() && entry.substr(0, at) != name) return 0;
  std::string_view rest = entry.substr(at + 4);
  const size_t dash = rest.find('-');
  long long pid = 0, n = 0;
  if (!Parse_Number(rest.substr(0, dash), pid) || pid <= 0 || pid > 0x3fffffff) return 0;
  if (dash != std::string_view::npos && !Parse_Number(rest.substr(dash + 1), n)) return 0;
  return pid_t(pid);
}

// Syncs the folder that holds `file`, so that a rename into it is on the disk; 0 or the error. A file
// system that cannot sync a folder (EINVAL) has nothing to lose there.
int Sync_Folder_Of(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (g_sync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

// The hidden temporary name "<folder>/.<name>.XXXXXX" for `target`, its name cut (at a character's start)
// so that the whole stays within the folder's limit on names.
std::string Hidden_Temporary_Pattern(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const size_t room = limit > 8 ? size_t(limit) - 8 : 1;  // "." and ".XXXXXX"
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return folder + "." + name + ".XXXXXX";
}

// The permissions a newly made file gets (0666 less the umask).
mode_t New_File_Mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Rewrites `target` in place with the `size` bytes of descriptor `from`: the space is reserved first, so a
// full disk leaves the file as it was.
int Copy_In_Place(int from, const std::string& target, off_t size, const struct stat& old) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
    error = errno;
    if (::ftruncate(fd, old.st_size) != 0) {}  // gives back what was reserved past the end
  }
  char buffer[65536];
  off_t at = 0;
  while (error == 0 && at < size) {
    const ssize_t n = ::pread(from, buffer, size_t(std::min<off_t>(off_t(sizeof buffer), size - at)), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    error = Write_All(fd, buffer, size_t(n));
    at += n;
  }
  if (error == 0 && ::ftruncate(fd, size) != 0) error = errno;
  if (error == 0 && g_sync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void Set_Kept_File_Write_Function(TKept_File_Write_Function write_function) {
  g_write = write_function ? write_function : Default_Write;
}

void Set_Kept_File_Sync_Function(TKept_File_Sync_Function sync_function) {
  g_sync = sync_function ? sync_function : Default_Sync;
}

void Set_Kept_File_Mkdir_Function(TKept_File_Mkdir_Function mkdir_function) {
  g_mkdir = mkdir_function ? mkdir_function : Default_Mkdir;
}

int Write_All(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t w = g_write(fd, bytes + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return EIO;
    done += size_t(w);
  }
  return 0;
}

bool Process_Exists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

bool Resolve_Link_Target(const std::string& path, std::string& target, std::string& reason) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0 || size_t(n) >= text.size()) {
      reason = std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string link(text.data(), size_t(n));
    const size_t slash = target.rfind('/');
    if (link.empty() || link[0] == '/' || slash == std::string::npos)
      target = link;
    else
      target = target.substr(0, slash + 1) + link;  // relative to the link's folder
  }
  reason = std::strerror(ELOOP);
  return false;
}

bool Replace_File(const std::string& target, std::string_view data, bool sync, std::string& reason) {
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::string stem = target + ".tmp" + std::to_string(::getpid()) + "-";
  std::string temporary;
  int fd = -1;
  // A name left by an earlier process of the same id is passed over.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(g_temporaries++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  int error = 0;
  if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = Write_All(fd, data.data(), data.size());
  if (error == 0 && sync && g_sync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    reason = std::strerror(error);
    return false;
  }
  if (sync && (error = Sync_Folder_Of(target)) != 0) {
    reason = std::strerror(error);
    return false;
  }
  return true;
}

bool Save_User_File(const std::string& path, const std::function<bool(int fd, std::string& reason)>& write,
                    std::string& reason) {
  std::string target;
  if (!Resolve_Link_Target(path, target, reason)) return false;
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed) {
    if (S_ISDIR(old.st_mode)) {
      reason = std::strerror(EISDIR);
      return false;
    }
    if (!S_ISREG(old.st_mode)) {
      reason = "it is not a regular file";
      return false;
    }
    // A file the user may not write is not replaced, though its folder would allow the rename.
    if (::access(target.c_str(), W_OK) != 0) {
      reason = std::strerror(errno);
      return false;
    }
  }
  std::string temporary = Hidden_Temporary_Pattern(target);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  int error = 0;
  bool in_place = false;
  if (existed) {
    // Where the owner cannot be given back, or other names share the file, the file is rewritten instead.
    in_place = old.st_nlink > 1 ||
               ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0);
    if (!in_place && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  } else if (::fchmod(fd, New_File_Mode()) != 0) {
    error = errno;
  }
  bool written = false;
  std::string written_reason;
  if (error == 0) {
    written = write(fd, written_reason);
    if (written && g_sync(fd) != 0) error = errno;
  }
  if (written && error == 0 && in_place) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    error = size < 0 ? errno : Copy_In_Place(fd, target, size, old);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  const bool replace = written && error == 0 && !in_place;
  if (replace && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (!replace || error != 0) ::unlink(temporary.c_str());
  if (error == 0 && !written) {
    reason = written_reason;
    return false;
  }
  if (error == 0 && replace) error = Sync_Folder_Of(target);
  if (error != 0) {
    reason = std::strerror(error);
    return false;
  }
  return true;
}

bool Make_Folders(const std::string& folder, std::string& reason) {
  int refused = 0;
  for (size_t at = 1; at <= folder.size() && refused == 0; ++at)
    if (at == folder.size() || folder[at] == '/')
      if (g_mkdir(folder.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) refused = errno;
  struct stat st {};
  const int found = ::stat(folder.c_str(), &st) == 0 ? 0 : errno;
  if (found == 0 && S_ISDIR(st.st_mode)) return true;
  reason = std::strerror(refused != 0 ? refused : found != 0 ? found : ENOTDIR);
  return false;
}

int Remove_Stale_Temporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const pid_t owner = Temporary_Owner(e->d_name, name);
    if (owner == 0 || owner == ::getpid() || Process_Exists(owner)) continue;
    const std::string path = folder + "/" + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(path);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : stale)
    if (::unlink(path.c_str()) == 0) ++removed;
  return removed;
}

}  // namespace qrn
