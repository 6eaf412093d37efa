// The texture cache folders of processes: held by a lock while their process runs, swept when it is gone.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Xdg_Paths.h"
#include "support/Child_Process.h"
#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

enum TKind { Folder, Folder_With_Lock, Folder_With_Held_Lock, Link, File };

// A lock on a file, taken through its own open file description (as another process would).
struct Held_Lock {
  int fd;
  explicit Held_Lock(const fs::path& file) : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~Held_Lock() { ::close(fd); }
};

// A session that holds its texture folder, puts a file into it, says 'y' (held) or 'n' on pipe end args[0]
// and waits to be killed.
QRN_CHILD_ENTRY(Hold_Folder_Until_Killed) {
  const bool held = Hold_Texture_Cache_Dir();
  std::ofstream(Texture_Cache_Dir() + "/Texture_Intensity_Data") << "volume";
  const char answer = held ? 'y' : 'n';
  if (::write(std::stoi(args.at(0)), &answer, 1) != 1) return 1;
  for (;;) ::pause();
}

}  // namespace

TEST(TextureFolders, FoldersOfProcessesThatNoLongerRunAreRemoved) {
  TScratch_Folder scratch{"qrn_textures"};
  scratch.Use_As_Xdg_Homes();
  const fs::path cache = scratch.Path() / "cache" / "qrn";
  const std::string dead = std::to_string(test::Dead_Pid()), own = std::to_string(::getpid());
  fs::create_directories(scratch.Path() / "elsewhere");
  std::ofstream(scratch.Path() / "elsewhere" / "Texture_Intensity_Data") << "keep";
  const struct {
    std::string name;
    TKind kind;
    bool removed;
  } cases[] = {
      {"textures-" + dead, Folder, true},
      {"textures-1", Folder, false},  // a running process without a lock file: kept
      {"textures-1" + dead, Folder_With_Lock, true},
      {"textures-2" + dead, Folder_With_Held_Lock, false},
      {"textures-1" + own, Folder_With_Held_Lock, false},
      {"textures-" + own, Folder_With_Lock, false},  // this process's own
      {"textures-3" + dead, Link, false},
      {"textures-4" + dead, File, false},
      {"textures-" + dead + "x", Folder, false},
      {"textures-", Folder, false},
      {"Textures-" + dead, Folder, false},
      {"CACHE", Folder, false},
  };
  std::vector<std::unique_ptr<Held_Lock>> locks;
  for (const auto& c : cases) {
    const fs::path p = cache / c.name;
    if (c.kind == Link) {
      fs::create_directories(cache);
      fs::create_directory_symlink(scratch.Path() / "elsewhere", p);
    } else if (c.kind == File) {
      std::ofstream(p) << "x";
    } else {
      fs::create_directories(p);
      std::ofstream(p / "Texture_Gradient_Data") << "data";
      if (c.kind != Folder) std::ofstream(p / "lock");
      if (c.kind == Folder_With_Held_Lock) locks.push_back(std::make_unique<Held_Lock>(p / "lock"));
    }
  }
  // "textures-1<dead>" names a process that most likely does not run; with a free lock it goes anyway.
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 2);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(cache / c.name)), !c.removed) << c.name;
  EXPECT_EQ(test::Entry_Names(scratch.Path() / "elsewhere"), std::set<std::string>{"Texture_Intensity_Data"});
  // The folder of a running process whose id another process took: its lock file is free.
  fs::create_directories(cache / "textures-1");
  std::ofstream(cache / "textures-1" / "lock");
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 1);
  EXPECT_FALSE(fs::exists(cache / "textures-1"));
}

// A session holds its folder while it runs; once it is killed, the next start removes the folder.
TEST(TextureFolders, AKilledSessionsFolderGoesAtTheNextStart) {
  TScratch_Folder scratch{"qrn_textures"};
  scratch.Use_As_Xdg_Homes();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const long child = test::Start_Child("Hold_Folder_Until_Killed", {std::to_string(ready[1])}, 60);
  ASSERT_GT(child, 0);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(answer, 'y');
  const fs::path folder = scratch.Path() / "cache" / "qrn" / ("textures-" + std::to_string(child));
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 0);  // the session runs
  EXPECT_TRUE(fs::exists(folder / "Texture_Intensity_Data"));
  ::kill(pid_t(child), SIGKILL);
  ASSERT_EQ(test::Wait_For_Child(child).status, -SIGKILL);
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 1);
  EXPECT_FALSE(fs::exists(folder));
}

TEST(TextureFolders, HoldLocksTheFolderAndReleaseLetsItGo) {
  TScratch_Folder scratch{"qrn_textures"};
  scratch.Use_As_Xdg_Homes();
  const fs::path lock = fs::path(Texture_Cache_Dir()) / "lock";
  {
    // A lock that another holder keeps (a process of the same id elsewhere) is not waited for.
    fs::create_directories(Texture_Cache_Dir());
    std::ofstream(lock.string());
    Held_Lock other(lock);
    EXPECT_FALSE(Hold_Texture_Cache_Dir());
  }
  ASSERT_TRUE(Hold_Texture_Cache_Dir());
  ASSERT_TRUE(Hold_Texture_Cache_Dir());  // held once
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  Release_Texture_Cache_Dir();
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_TRUE(fs::is_directory(Texture_Cache_Dir()));
}
