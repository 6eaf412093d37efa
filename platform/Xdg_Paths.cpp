#include "platform/Xdg_Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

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

bool Make_Dirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec && std::filesystem::is_directory(path, ec);
}

}  // namespace qrn
