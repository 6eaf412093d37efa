#include "platform/Xdg_Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Kept_File_Unit.h"

namespace qrn {

namespace {

std::string Home() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string Env_Or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // The base-directory rules ignore relative paths.
  if (v && v[0] == '/') return v;
  return fallback;
}

}  // namespace

std::string Config_Home() { return Env_Or("XDG_CONFIG_HOME", Home() + "/.config"); }
std::string Cache_Home() { return Env_Or("XDG_CACHE_HOME", Home() + "/.cache"); }
std::string Data_Home() { return Env_Or("XDG_DATA_HOME", Home() + "/.local/share"); }

std::string Settings_File_Name() { return Config_Home() + "/qrn/qrn.ini"; }
std::string Thumbnail_Cache_Dir() { return Cache_Home() + "/qrn/CACHE"; }
std::string Texture_Cache_Dir() { return Cache_Home() + "/qrn/textures-" + std::to_string(::getpid()); }

namespace {

constexpr const char* Texture_Prefix = "textures-";

int g_texture_lock = -1;
std::string g_texture_lock_path;

// True when `fd` is still the file at `path` (a sweep of another process may have removed it).
bool Same_File(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The process id of a folder name "textures-<pid>", or 0.
pid_t Texture_Dir_Owner(const std::string& name) {
  const size_t prefix = std::char_traits<char>::length(Texture_Prefix);
  if (name.size() <= prefix || name.size() > prefix + 10 || name.compare(0, prefix, Texture_Prefix) != 0) return 0;
  long long pid = 0;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid > 0 && pid <= 0x3fffffff ? pid_t(pid) : 0;
}

// A folder is stale when no process holds its lock file, or, without a lock file, when its process is gone.
// A lock taken here is held (returned in `lock`) until the folder is removed.
bool Texture_Dir_Is_Stale(const std::string& folder, pid_t owner, int& lock) {
  lock = ::open((folder + "/lock").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (lock < 0) return errno == ENOENT && !Process_Exists(owner);
  struct stat st {};
  return ::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

bool Hold_Texture_Cache_Dir() {
  const std::string folder = Texture_Cache_Dir(), path = folder + "/lock";
  if (g_texture_lock >= 0 && path == g_texture_lock_path && Same_File(g_texture_lock, path)) return true;
  Release_Texture_Cache_Dir();
  // Another process's sweep may hold the lock for a moment, or remove the folder between the open and the
  // lock: then it is tried again. A lock that stays taken (a process of the same id in another namespace)
  // is not waited for.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (!Make_Dirs(folder)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && Same_File(fd, path)) {
      g_texture_lock = fd;
      g_texture_lock_path = path;
      return true;
    }
    ::close(fd);
    ::usleep(50000);
  }
  return false;
}

void Release_Texture_Cache_Dir() {
  if (g_texture_lock < 0) return;
  if (Same_File(g_texture_lock, g_texture_lock_path)) ::unlink(g_texture_lock_path.c_str());
  ::close(g_texture_lock);
  g_texture_lock = -1;
  g_texture_lock_path.clear();
}

int Remove_Stale_Texture_Dirs() {
  const std::string cache = Cache_Home() + "/qrn";
  std::vector<std::pair<std::string, pid_t>> candidates;
  if (DIR* dir = ::opendir(cache.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (const pid_t owner = Texture_Dir_Owner(e->d_name); owner != 0 && owner != ::getpid())
        candidates.emplace_back(cache + "/" + e->d_name, owner);
    ::closedir(dir);
  }
  int removed = 0;
  for (const auto& [folder, owner] : candidates) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // a link is not ours
    int lock = -1;
    if (Texture_Dir_Is_Stale(folder, owner, lock)) {
      std::error_code ec;
      if (std::filesystem::remove_all(folder, ec) > 0 && !ec) ++removed;
    }
    if (lock >= 0) ::close(lock);
  }
  return removed;
}

bool Make_Dirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec && std::filesystem::is_directory(path, ec);
}

}  // namespace qrn
