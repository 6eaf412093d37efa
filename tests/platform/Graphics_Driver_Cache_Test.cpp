// The graphics driver's shader cache is turned off for a cache disk that cannot take it, unless the user
// set the driver's cache variables.

#include "platform/Graphics_Driver_Cache.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

constexpr const char* Variables[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE",
                                     "MESA_GLSL_CACHE_DIR"};

// Clears the driver's variables for a test and puts the old values back after it.
struct Driver_Variables {
  std::optional<std::string> saved[4];
  Driver_Variables() {
    for (int i = 0; i < 4; ++i) {
      if (const char* v = std::getenv(Variables[i])) saved[i] = v;
      ::unsetenv(Variables[i]);
    }
  }
  ~Driver_Variables() {
    for (int i = 0; i < 4; ++i) {
      if (saved[i])
        ::setenv(Variables[i], saved[i]->c_str(), 1);
      else
        ::unsetenv(Variables[i]);
    }
  }
};

// The disk the seam reports, and the folder it was asked about.
TCache_Disk g_disk;
bool g_examined_ok = true;
std::string g_asked;
bool Fake_Disk(const std::string& folder, TCache_Disk& disk) {
  g_asked = folder;
  disk = g_disk;
  return g_examined_ok;
}

struct Disk_Seam {
  Disk_Seam(bool ok, bool writable, uint64_t free_bytes) {
    g_examined_ok = ok;
    g_disk.Writable = writable;
    g_disk.Free_Bytes = free_bytes;
    Set_Cache_Disk_Function(Fake_Disk);
  }
  ~Disk_Seam() { Set_Cache_Disk_Function(nullptr); }
};

}  // namespace

TEST(GraphicsDriverCache, TurnedOffOnlyForADiskThatCannotTakeIt) {
  TScratch_Folder scratch{"qrn_driver_cache"};
  scratch.Use_As_Xdg_Homes();
  const struct {
    const char* name;
    bool examined, writable;
    uint64_t free_bytes;
    bool off;
  } cases[] = {
      {"room enough", true, true, Driver_Cache_Room, false},
      {"a full disk", true, true, 0, true},
      {"a nearly full disk", true, true, Driver_Cache_Room - 1, true},
      {"read-only", true, false, uint64_t(1) << 40, true},
      {"cannot be examined", false, true, uint64_t(1) << 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver_Variables variables;
    Disk_Seam seam(c.examined, c.writable, c.free_bytes);
    EXPECT_EQ(Keep_Driver_Cache_Off_Full_Disk(), c.off);
    EXPECT_EQ(g_asked, scratch / "cache/mesa_shader_cache");
    const char* disable = std::getenv("MESA_SHADER_CACHE_DISABLE");
    EXPECT_EQ(disable ? std::string(disable) : "(unset)", c.off ? "true" : "(unset)");
  }
}

// A choice of the user stands, whatever the disk.
TEST(GraphicsDriverCache, TheUsersSettingStands) {
  for (const char* variable : Variables) {
    SCOPED_TRACE(variable);
    Driver_Variables variables;
    ::setenv(variable, "0", 1);
    Disk_Seam seam(true, true, 0);
    EXPECT_FALSE(Keep_Driver_Cache_Off_Full_Disk());
    EXPECT_EQ(std::string(std::getenv(variable)), "0");
    if (std::string(variable) != "MESA_SHADER_CACHE_DISABLE") {
      EXPECT_EQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
    }
  }
}

// The disk of a folder that does not exist yet is that of its nearest existing parent; a name under a file
// cannot be examined.
TEST(GraphicsDriverCache, ExaminesTheNearestExistingFolder) {
  TScratch_Folder scratch{"qrn_driver_cache"};
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(scratch.Path().c_str(), &vfs), 0);
  TCache_Disk disk;
  ASSERT_TRUE(Examine_Cache_Disk(scratch / "not/made/yet/mesa_shader_cache", disk));
  EXPECT_TRUE(disk.Writable);
  // Other processes write to the same disk meanwhile: the figure is near, not equal.
  const uint64_t free_bytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  EXPECT_NEAR(double(disk.Free_Bytes), double(free_bytes), double(uint64_t(1) << 30));
  EXPECT_GT(disk.Free_Bytes, 0u);
  std::ofstream(scratch / "plain") << "x";
  EXPECT_FALSE(Examine_Cache_Disk(scratch / "plain/mesa_shader_cache", disk));
}
