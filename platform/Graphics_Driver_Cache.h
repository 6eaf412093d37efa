#pragma once
// The graphics driver keeps a shader cache beside QRN's own caches and writes it through a memory mapping:
// on a disk that is full that write kills the process. Before the first OpenGL context the cache is turned
// off for this process when its disk cannot take it, unless the user chose the driver's cache settings.

#include <cstdint>
#include <string>

namespace qrn {

// The disk of a folder as the driver's cache meets it.
struct TCache_Disk {
  bool Writable = false;
  uint64_t Free_Bytes = 0;
};

// The room the driver's cache needs on its disk: its index file (about 1.3 MB, mapped) and the entries of a
// session.
constexpr uint64_t Driver_Cache_Room = uint64_t(64) << 20;

// The disk of `folder`, or of its nearest existing parent when it does not exist yet; false when no folder
// on the way could be examined.
bool Examine_Cache_Disk(const std::string& folder, TCache_Disk& disk);

// The driver's cache folder when the user did not name one: $XDG_CACHE_HOME/mesa_shader_cache.
std::string Driver_Cache_Dir();

// Turns the driver's shader cache off (MESA_SHADER_CACHE_DISABLE=true) when the user set none of the
// driver's cache variables and the disk of Driver_Cache_Dir is read-only, cannot be examined or has less
// than Driver_Cache_Room free. Returns true when it turned the cache off. Call before the first context.
bool Keep_Driver_Cache_Off_Full_Disk();

// Test seam: how a folder's disk is examined (by default Examine_Cache_Disk).
using TCache_Disk_Function = bool (*)(const std::string& folder, TCache_Disk& disk);
void Set_Cache_Disk_Function(TCache_Disk_Function disk_function);

}  // namespace qrn
