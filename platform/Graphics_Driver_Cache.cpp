/*
 * Turns the graphics driver's shader cache off for this process when its disk cannot take it. If
 * the user set any of the driver's cache variables, nothing is changed. Otherwise the disk of the
 * default cache folder is examined through a replaceable function, and MESA_SHADER_CACHE_DISABLE
 * is set when that disk is read-only, cannot be examined or is short of Driver_Cache_Room.
 */
#include "platform/Graphics_Driver_Cache.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/Xdg_Paths.h"

namespace qrn {

namespace {

// A null function passed to Set_Cache_Disk_Function puts this default back.
TCache_Disk_Function g_examine = Examine_Cache_Disk;

// The variables through which the user sets the driver's cache (the older names included).
constexpr const char* Driver_Cache_Variables[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR",
                                                  "MESA_GLSL_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR"};

}  // namespace

bool Examine_Cache_Disk(const std::string& folder, TCache_Disk& disk) {
  std::string at = folder;
  // Walks up one path component per missing folder until one exists. For a missing
  // /home/u/.cache/mesa_shader_cache it tries /home/u/.cache next. Any stat error other than
  // ENOENT, or running out of parents, gives false.
  for (;;) {
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) break;
    if (errno != ENOENT) return false;
    const size_t slash = at.find_last_of('/');
    if (slash == std::string::npos || at == "/") return false;
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
  struct statvfs vfs {};
  if (::statvfs(at.c_str(), &vfs) != 0) return false;
  // The folder needs write and search permission, since the cache would be created inside it.
  disk.Writable = (vfs.f_flag & ST_RDONLY) == 0 && ::access(at.c_str(), W_OK | X_OK) == 0;
  disk.Free_Bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
  return true;
}

std::string Driver_Cache_Dir() { return Cache_Home() + "/mesa_shader_cache"; }

bool Keep_Driver_Cache_Off_Full_Disk() {
  // A variable set even to an empty value counts as the user's choice.
  for (const char* name : Driver_Cache_Variables)
    if (std::getenv(name)) return false;
  TCache_Disk disk;
  // A failed examination falls through to turning the cache off.
  if (g_examine(Driver_Cache_Dir(), disk) && disk.Writable && disk.Free_Bytes >= Driver_Cache_Room) return false;
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  return true;
}

void Set_Cache_Disk_Function(TCache_Disk_Function disk_function) {
  g_examine = disk_function ? disk_function : Examine_Cache_Disk;
}

}  // namespace qrn
