// Syncing a replaced file and its folder, making the folders of a kept file, and the sweep of temporaries
// meeting names that are no regular file.

#include "base/Kept_File_Unit.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Ini_File_Unit.h"
#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// What the sync seam saw: per call, whether it synced a folder, and what the target held at that moment.
struct Sync_Call {
  bool folder;
  ino_t inode;
  std::string target_bytes;
};
std::vector<Sync_Call> g_syncs;
fs::path g_target;
int g_file_error = 0;    // errno for a file's sync, 0: it succeeds
int g_folder_error = 0;  // errno for a folder's sync

int Recording_Sync(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  const bool folder = S_ISDIR(st.st_mode);
  g_syncs.push_back({folder, st.st_ino, test::File_Bytes(g_target)});
  const int error = folder ? g_folder_error : g_file_error;
  if (error == 0) return ::fsync(fd);
  errno = error;
  return -1;
}

struct Sync_Seam {
  Sync_Seam(const fs::path& target, int file_error, int folder_error) {
    g_syncs.clear();
    g_target = target;
    g_file_error = file_error;
    g_folder_error = folder_error;
    Set_Kept_File_Sync_Function(Recording_Sync);
  }
  ~Sync_Seam() { Set_Kept_File_Sync_Function(nullptr); }
};

ino_t Inode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

}  // namespace

// The file is synced before the rename, its folder after it (the new bytes already under the name); a
// failing sync of either is reported with its reason. Before the rename the old file stays and no
// temporary is left; after it the new file is in place. A file system that cannot sync a folder
// (EINVAL) loses nothing.
TEST(KeptFileSync, TheFileBeforeTheRenameAndItsFolderAfterIt) {
  const struct {
    const char* name;
    int file_error, folder_error;
    bool ok;
    const char* reason;
    const char* left;  // the target's bytes afterwards
  } cases[] = {
      {"both succeed", 0, 0, true, "", "new"},
      {"the file's sync fails", EIO, 0, false, "Input/output error", "old"},
      {"the folder's sync fails", 0, EIO, false, "Input/output error", "new"},
      {"no folder sync on this file system", 0, EINVAL, true, "", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch_Folder dir{"qrn_sync"};
    const fs::path file = dir.Path() / "qrn.ini";
    std::ofstream(file) << "old";
    std::string reason;
    {
      Sync_Seam seam(file, c.file_error, c.folder_error);
      EXPECT_EQ(Replace_File(file.string(), "new", true, reason), c.ok);
    }
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(test::File_Bytes(file), c.left);
    EXPECT_EQ(test::Entry_Names(dir.Path()), std::set<std::string>{"qrn.ini"});
    ASSERT_GE(g_syncs.size(), 1u);
    EXPECT_FALSE(g_syncs[0].folder);
    EXPECT_EQ(g_syncs[0].target_bytes, "old");
    if (c.file_error != 0) {
      EXPECT_EQ(g_syncs.size(), 1u);
      continue;
    }
    ASSERT_EQ(g_syncs.size(), 2u);
    EXPECT_TRUE(g_syncs[1].folder);
    EXPECT_EQ(g_syncs[1].inode, Inode(dir.Path()));
    EXPECT_EQ(g_syncs[1].target_bytes, "new");
  }
}

TEST(KeptFileSync, NothingIsSyncedWhenNotAsked) {
  TScratch_Folder dir{"qrn_sync"};
  const fs::path file = dir.Path() / "x";
  std::string reason;
  {
    Sync_Seam seam(file, EIO, EIO);
    EXPECT_TRUE(Replace_File(file.string(), "data", false, reason));
  }
  EXPECT_TRUE(g_syncs.empty());
  EXPECT_EQ(test::File_Bytes(file), "data");
}

namespace {

// mkdir refuses every folder whose name ends in "/refused" (as a read-only parent or a full disk would).
int g_mkdir_error = EACCES;
int Refusing_Mkdir(const char* path, mode_t mode) {
  const std::string p = path;
  if (p.size() >= 8 && p.compare(p.size() - 8, 8, "/refused") == 0) {
    errno = g_mkdir_error;
    return -1;
  }
  return ::mkdir(path, mode);
}

struct Mkdir_Seam {
  explicit Mkdir_Seam(int error) {
    g_mkdir_error = error;
    Set_Kept_File_Mkdir_Function(Refusing_Mkdir);
  }
  ~Mkdir_Seam() { Set_Kept_File_Mkdir_Function(nullptr); }
};

}  // namespace

TEST(KeptFileFolders, MakingFoldersNamesWhyTheyCouldNotBeMade) {
  TScratch_Folder dir{"qrn_folders"};
  std::ofstream(dir / "plain") << "x";
  fs::create_directories(dir.Path() / "there" / "refused");
  ::symlink("nowhere", (dir / "dangling").c_str());
  const struct {
    std::string folder;
    int mkdir_error;
    bool ok;
    const char* reason;
  } cases[] = {
      {dir / "a/b/c", 0, true, ""},
      {dir / "there/refused", EACCES, true, ""},  // it exists: the refusal does not matter
      {dir / "refused/qrn", EACCES, false, "Permission denied"},
      {dir / "refused", ENOSPC, false, "No space left on device"},
      {dir / "refused", EROFS, false, "Read-only file system"},
      {dir / "plain", 0, false, "Not a directory"},
      {dir / "plain/qrn", 0, false, "Not a directory"},
      {dir / "dangling", 0, false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Mkdir_Seam seam(c.mkdir_error);
    std::string reason;
    EXPECT_EQ(Make_Folders(c.folder, reason), c.ok);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(fs::is_directory(c.folder), c.ok);
  }
}

// A settings folder that cannot be made: the write error names the reason of its mkdir, not that the
// settings file's folder is missing.
TEST(KeptFileFolders, TheSettingsWriteNamesWhyItsFolderCouldNotBeMade) {
  TScratch_Folder dir{"qrn_folders"};
  const std::string path = dir / "config/refused/qrn.ini";
  Mkdir_Seam seam(EACCES);
  Hold_Shared_Ini(path).Write_String("Main", "Key", "value");
  try {
    Release_Shared_Ini(path);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EIniFileException& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + path + "\" (Permission denied)"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir / "config/refused"));
}

// The sweep of temporaries removes regular files only: a link, a FIFO or a folder named like a temporary
// of a process that is gone stays, and so does what a link names.
TEST(KeptFileSweep, NamesThatAreNoRegularFileStay) {
  TScratch_Folder dir{"qrn_sweep"};
  const fs::path d = dir.Path();
  const std::string dead = std::to_string(test::Dead_Pid());
  std::ofstream(d / "target") << "kept";
  const std::string link = "qrn.ini.tmp" + dead + "-1", dangling = "qrn.ini.tmp" + dead + "-2",
                    fifo = "qrn.ini.tmp" + dead + "-3", folder = "qrn.ini.tmp" + dead + "-4",
                    stale = "qrn.ini.tmp" + dead + "-5";
  ASSERT_EQ(::symlink("target", (d / link).c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (d / dangling).c_str()), 0);
  ASSERT_EQ(::mkfifo((d / fifo).c_str(), 0600), 0);
  fs::create_directory(d / folder);
  std::ofstream(d / stale) << "x";
  EXPECT_EQ(Remove_Stale_Temporaries(d.string(), "qrn.ini"), 1);
  EXPECT_EQ(test::Entry_Names(d), (std::set<std::string>{"target", link, dangling, fifo, folder}));
  EXPECT_EQ(test::File_Bytes(d / "target"), "kept");
}
