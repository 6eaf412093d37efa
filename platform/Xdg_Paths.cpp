#include "platform/Xdg_Paths.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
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

namespace {

constexpr const char* Texture_Prefix = "textures-";

int Default_Lock(int fd, int operation) { return ::flock(fd, operation); }
TTexture_Lock_Function g_lock = Default_Lock;

int g_texture_lock = -1;
std::string g_texture_lock_path;
// The folder this process took (held, or the name it was refused at), empty before the first hold.
std::string g_texture_dir;

std::string Plain_Texture_Dir() { return Cache_Home() + "/qrn/" + Texture_Prefix + std::to_string(::getpid()); }

// True when `fd` is still the file at `path` (a sweep of another process may have removed it).
bool Same_File(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The process id of a folder name "textures-<pid>" or "textures-<pid>-<tag>" (letters and digits), or 0.
pid_t Texture_Dir_Owner(std::string_view name) {
  const size_t prefix = std::char_traits<char>::length(Texture_Prefix);
  if (name.size() <= prefix || name.compare(0, prefix, Texture_Prefix) != 0) return 0;
  name.remove_prefix(prefix);
  const size_t dash = name.find('-');
  const std::string_view digits = name.substr(0, dash);
  if (digits.empty() || digits.size() > 10) return 0;
  if (dash != std::string_view::npos) {
    const std::string_view tag = name.substr(dash + 1);
    if (tag.empty() || tag.size() > 16) return 0;
    for (const char c : tag)
      if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  }
  long long pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 && pid <= 0x3fffffff ? pid_t(pid) : 0;
}

enum class TLock { Held, Taken, Unavailable };

// An exclusive lock without waiting: held, taken by another open file, or not to be had on this file
// system (ENOLCK, or a lock refused for any other reason).
TLock Try_Lock(int fd) {
  for (;;) {
    if (g_lock(fd, LOCK_EX | LOCK_NB) == 0) return TLock::Held;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? TLock::Taken : TLock::Unavailable;
  }
}

// A folder is stale when no process holds its lock file, or, without a lock file or where the file system
// has no locks, when its process is gone. The lock file is opened for writing: some network file systems
// grant an exclusive lock only then. A lock taken here is held (returned in `lock`) until the folder is
// removed.
bool Texture_Dir_Is_Stale(const std::string& folder, pid_t owner, int& lock) {
  lock = ::open((folder + "/lock").c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (lock < 0) return errno == ENOENT && !Process_Exists(owner);
  struct stat st {};
  if (::fstat(lock, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  switch (Try_Lock(lock)) {
    case TLock::Held: return true;
    case TLock::Taken: return false;
    case TLock::Unavailable: return !Process_Exists(owner);
  }
  return false;
}

enum class TTake { Held, Taken, Failed };

// Makes `folder` and holds its lock file. Where the file system has no locks the open lock file is kept
// unlocked. Another process's sweep may hold the lock for a moment, or remove the folder between the open
// and the lock: then it is tried again, a few times; a lock that stays taken is not waited for.
TTake Take_Texture_Dir(const std::string& folder) {
  const std::string path = folder + "/lock";
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string reason;
    if (!Make_Folders(folder, reason)) return TTake::Failed;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return TTake::Failed;
    const TLock lock = Try_Lock(fd);
    if (lock != TLock::Taken && Same_File(fd, path)) {
      g_texture_lock = fd;
      g_texture_lock_path = path;
      g_texture_dir = folder;
      return TTake::Held;
    }
    ::close(fd);
    if (lock == TLock::Taken) ::usleep(20000);
  }
  return TTake::Taken;
}

}  // namespace

std::string Texture_Cache_Dir() {
  const std::string plain = Plain_Texture_Dir();
  // A folder taken under another cache home (tests move it) is not this one's.
  if (!g_texture_dir.empty() && g_texture_dir.compare(0, plain.size(), plain) == 0) return g_texture_dir;
  return plain;
}

void Set_Texture_Lock_Function(TTexture_Lock_Function lock_function) {
  g_lock = lock_function ? lock_function : Default_Lock;
}

namespace {

// Holds the folder this process holds already, or else its plain folder "textures-<pid>".
TTake Hold_Plain_Texture_Dir() {
  if (g_texture_lock >= 0 && Same_File(g_texture_lock, g_texture_lock_path) &&
      g_texture_lock_path == Texture_Cache_Dir() + "/lock")
    return TTake::Held;
  Release_Texture_Cache_Dir();
  g_texture_dir = Plain_Texture_Dir();
  return Take_Texture_Dir(g_texture_dir);
}

}  // namespace

bool Hold_Texture_Cache_Dir() { return Hold_Plain_Texture_Dir() == TTake::Held; }

bool Take_Texture_Cache_Dir() {
  const TTake plain = Hold_Plain_Texture_Dir();
  if (plain != TTake::Taken) return plain == TTake::Held;
  // Another process of the same id (in another namespace) holds it: a folder of this process's own, made
  // new. Until one is held, the name in use is one that no other process holds.
  g_texture_dir = Plain_Texture_Dir() + "-XXXXXX";
  return ::mkdtemp(g_texture_dir.data()) && Take_Texture_Dir(g_texture_dir) == TTake::Held;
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

}  // namespace qrn
