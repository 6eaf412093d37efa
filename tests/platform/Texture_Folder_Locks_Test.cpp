// The texture cache folders where locks fail: file systems without locks, locks that need a file open for
// writing, a lock another process holds, and entries of the sweep that are no regular lock file.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Xdg_Paths.h"
#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

int g_lock_calls = 0;

// A file system without locks.
int No_Locks(int, int) {
  ++g_lock_calls;
  errno = ENOLCK;
  return -1;
}

// A network file system that grants an exclusive lock only on a file opened for writing.
int Locks_For_Writers(int fd, int operation) {
  ++g_lock_calls;
  if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY && (operation & LOCK_EX)) {
    errno = EBADF;
    return -1;
  }
  return ::flock(fd, operation);
}

struct Lock_Seam {
  explicit Lock_Seam(TTexture_Lock_Function f) {
    g_lock_calls = 0;
    Set_Texture_Lock_Function(f);
  }
  ~Lock_Seam() { Set_Texture_Lock_Function(nullptr); }
};

// A texture folder named `name` with a texture file and a free lock file in it.
fs::path Make_Folder(const fs::path& cache, const std::string& name) {
  fs::create_directories(cache / name);
  std::ofstream(cache / name / "Texture_Intensity_Data") << "volume";
  std::ofstream(cache / name / "lock");
  return cache / name;
}

}  // namespace

// Without locks a session takes its folder at once (one try, no waiting), and the sweep judges a folder by
// whether its process runs.
TEST(TextureFolderLocks, WithoutLocksTheFolderIsTakenAtOnceAndProcessesDecide) {
  TScratch_Folder scratch{"qrn_locks"};
  scratch.Use_As_Xdg_Homes();
  const fs::path cache = scratch.Path() / "cache" / "qrn";
  const std::string plain = (cache / ("textures-" + std::to_string(::getpid()))).string();
  Lock_Seam seam(No_Locks);
  ASSERT_TRUE(Take_Texture_Cache_Dir());
  EXPECT_EQ(g_lock_calls, 1);
  EXPECT_EQ(Texture_Cache_Dir(), plain);
  EXPECT_TRUE(fs::is_regular_file(plain + "/lock"));
  const fs::path dead = Make_Folder(cache, "textures-" + std::to_string(test::Dead_Pid()));
  const fs::path running = Make_Folder(cache, "textures-" + std::to_string(::getppid()));
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running / "Texture_Intensity_Data"));
  EXPECT_TRUE(fs::exists(plain + "/lock"));
  Release_Texture_Cache_Dir();
  EXPECT_FALSE(fs::exists(plain + "/lock"));
}

// Where an exclusive lock needs a file opened for writing, the sweep still tells a free lock file from a
// held one: the folder of a process whose id another process took now goes.
TEST(TextureFolderLocks, LocksThatNeedAWriterStillSweep) {
  TScratch_Folder scratch{"qrn_locks"};
  scratch.Use_As_Xdg_Homes();
  const fs::path cache = scratch.Path() / "cache" / "qrn";
  Lock_Seam seam(Locks_For_Writers);
  ASSERT_TRUE(Hold_Texture_Cache_Dir());
  const fs::path reused = Make_Folder(cache, "textures-" + std::to_string(::getppid()));
  const fs::path held = Make_Folder(cache, "textures-" + std::to_string(::getppid()) + "-abc123");
  const int other = ::open((held / "lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 1);
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_TRUE(fs::exists(held / "Texture_Intensity_Data"));
  EXPECT_TRUE(fs::exists(Texture_Cache_Dir() + "/lock"));
  ::close(other);
  Release_Texture_Cache_Dir();
}

// A folder whose lock another process holds (a process of the same id in another namespace) is never used:
// the session makes and holds a folder of its own, which the sweep of another session leaves while it is
// held and removes once it is not.
TEST(TextureFolderLocks, AFolderHeldByAnotherIsNotShared) {
  TScratch_Folder scratch{"qrn_locks"};
  scratch.Use_As_Xdg_Homes();
  const fs::path plain = Make_Folder(scratch.Path() / "cache" / "qrn", "textures-" + std::to_string(::getpid()));
  const int other = ::open((plain / "lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(Take_Texture_Cache_Dir());
  const std::string own = Texture_Cache_Dir();
  EXPECT_NE(own, plain.string());
  EXPECT_EQ(own.compare(0, plain.string().size() + 1, plain.string() + "-"), 0) << own;
  EXPECT_TRUE(fs::is_regular_file(own + "/lock"));
  EXPECT_TRUE(Take_Texture_Cache_Dir());  // held once
  EXPECT_EQ(Texture_Cache_Dir(), own);
  // The other holder's files are untouched.
  EXPECT_EQ(test::Entry_Names(plain), (std::set<std::string>{"Texture_Intensity_Data", "lock"}));
  // A lock of its own, held: another open file cannot take it.
  const int probe = ::open((own + "/lock").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);
  Release_Texture_Cache_Dir();
  ::close(other);
}

// A sweep of folders named "textures-<pid>-<tag>": those of processes that are gone go, other names stay.
TEST(TextureFolderLocks, TaggedFoldersAreSweptByTheirProcess) {
  TScratch_Folder scratch{"qrn_locks"};
  scratch.Use_As_Xdg_Homes();
  const fs::path cache = scratch.Path() / "cache" / "qrn";
  const std::string dead = std::to_string(test::Dead_Pid());
  const fs::path gone = Make_Folder(cache, "textures-" + dead + "-Xy12ab");
  fs::create_directories(cache / ("textures-" + dead + "-9"));  // no lock file: its process is gone
  const std::set<std::string> kept = {"textures-" + dead + "-", "textures-" + dead + "-a.b",
                                      "textures-" + dead + "-abcdefghijklmnopq", "textures--" + dead};
  for (const auto& name : kept) Make_Folder(cache, name);
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 2);
  EXPECT_EQ(test::Entry_Names(cache), kept);
}

// Entries the sweep leaves alone although their process is gone and no lock is held: a folder whose lock
// is a FIFO, a folder or a link, and a link named like a folder (what it names stays too).
TEST(TextureFolderLocks, NoRegularLockFileNoSweep) {
  TScratch_Folder scratch{"qrn_locks"};
  scratch.Use_As_Xdg_Homes();
  const fs::path cache = scratch.Path() / "cache" / "qrn";
  const fs::path elsewhere = Make_Folder(scratch.Path(), "elsewhere");
  const std::string fifo = "textures-" + std::to_string(test::Dead_Pid()),
                    folder = "textures-" + std::to_string(test::Dead_Pid()),
                    link = "textures-" + std::to_string(test::Dead_Pid()),
                    to_folder = "textures-" + std::to_string(test::Dead_Pid());
  ASSERT_EQ(std::set<std::string>({fifo, folder, link, to_folder}).size(), 4u);
  fs::create_directories(cache / fifo);
  ASSERT_EQ(::mkfifo((cache / fifo / "lock").c_str(), 0600), 0);
  fs::create_directories(cache / folder / "lock");
  fs::create_directories(cache / link);
  fs::create_symlink(elsewhere / "lock", cache / link / "lock");
  fs::create_directory_symlink(elsewhere, cache / to_folder);
  EXPECT_EQ(Remove_Stale_Texture_Dirs(), 0);
  EXPECT_EQ(test::Entry_Names(cache), (std::set<std::string>{fifo, folder, link, to_folder}));
  EXPECT_EQ(fs::status(cache / fifo / "lock").type(), fs::file_type::fifo);
  EXPECT_EQ(test::Entry_Names(elsewhere), (std::set<std::string>{"Texture_Intensity_Data", "lock"}));
}
