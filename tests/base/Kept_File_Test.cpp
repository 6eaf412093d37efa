// Replacing a kept file whole, writing through links and sweeping the temporaries of dead processes.

#include "base/Kept_File_Unit.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Writes fail as on a full disk: at once, or after a first part of the data.
ssize_t Disk_Full(int, const void*, size_t) {
  // Fails the way write does on a full disk: -1 with errno ENOSPC.
  errno = ENOSPC;
  return -1;
}
// Counts the calls since the seam was set; Write_Seam resets it to 0.
int g_calls = 0;
// The first call writes at most 4 bytes and returns that short count, so the caller must write
// again; that second call fails with ENOSPC.
ssize_t Disk_Full_After_Four_Bytes(int fd, const void* data, size_t size) {
  if (g_calls++ > 0) return Disk_Full(fd, data, size);
  return ::write(fd, data, std::min<size_t>(size, 4));
}

struct Write_Seam {
  // Installs f as the kept file write function for this scope only.
  explicit Write_Seam(TKept_File_Write_Function f) {
    g_calls = 0;
    Set_Kept_File_Write_Function(f);
  }
  // Removes the seam when the scope ends, so the failing write stays inside one case.
  ~Write_Seam() { Set_Kept_File_Write_Function(nullptr); }
};

}  // namespace

TEST(KeptFile, ReplacesWholeAndKeepsPermissions) {
  TScratch_Folder dir{"qrn_kept"};
  const fs::path file = dir.Path() / "entry.png";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  std::string reason;
  // The third argument asks for a sync; the new text replaces the old whole and the 0600 mode is
  // kept.
  ASSERT_TRUE(Replace_File(file.string(), "new content", true, reason)) << reason;
  EXPECT_EQ(test::File_Bytes(file), "new content");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Only entry.png is left, so no temporary file remains beside it.
  EXPECT_EQ(test::Entry_Names(dir.Path()), std::set<std::string>{"entry.png"});
  // A pipe in the entry's place is replaced, never opened.
  const fs::path pipe = dir.Path() / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A FIFO would block an open for writing until a reader came, so it must be replaced as a name,
  // not written through.
  ASSERT_TRUE(Replace_File(pipe.string(), "png", false, reason)) << reason;
  EXPECT_TRUE(fs::is_regular_file(pipe));
  EXPECT_EQ(test::File_Bytes(pipe), "png");
}

// A write that fails leaves the old file (or none) and no temporary file, and says why.
TEST(KeptFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  // Each failing write is tried both with an old file in place and with none.
  const struct {
    const char* name;
    TKept_File_Write_Function write;
    bool existed;
  } cases[] = {
      {"full at once, old file", Disk_Full, true},
      {"full part way, old file", Disk_Full_After_Four_Bytes, true},
      {"full at once, new file", Disk_Full, false},
      {"full part way, new file", Disk_Full_After_Four_Bytes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch_Folder dir{"qrn_kept"};
    const fs::path file = dir.Path() / "qrn.ini";
    if (c.existed) std::ofstream(file) << "[S]\nk=old\n";
    std::string reason;
    {
      Write_Seam seam(c.write);
      // The new text is longer than 4 bytes, so even the part-way write cannot land it whole.
      EXPECT_FALSE(Replace_File(file.string(), "[S]\nk=a much longer new value\n", true, reason));
    }
    // The reason is the system's text for ENOSPC.
    EXPECT_EQ(reason, "No space left on device");
    if (c.existed) {
      EXPECT_EQ(test::File_Bytes(file), "[S]\nk=old\n");
      EXPECT_EQ(test::Entry_Names(dir.Path()), std::set<std::string>{"qrn.ini"});
    } else {
      // With no old file, the failed write leaves the folder empty.
      EXPECT_TRUE(test::Entry_Names(dir.Path()).empty());
    }
  }
  // A folder that does not exist.
  TScratch_Folder dir{"qrn_kept"};
  std::string reason;
  // The missing folder "none" is not made, and the reason is the system's text for ENOENT.
  EXPECT_FALSE(Replace_File((dir.Path() / "none" / "x").string(), "x", false, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST(KeptFile, LinksAreFollowedToTheNameTheyGiveWhetherItExistsOrNot) {
  TScratch_Folder dir{"qrn_kept"};
  const fs::path d = dir.Path();
  fs::create_directories(d / "real");
  std::ofstream(d / "real" / "there.ini") << "x";
  // Relative link targets are read from the link's own folder.
  fs::create_symlink("real/there.ini", d / "to_existing");
  fs::create_symlink("real/not_yet.ini", d / "dangling");
  // A link to a dangling link: both are followed to the name at the end.
  fs::create_symlink(d / "dangling", d / "chain");
  // The ".." is kept in the target as written, not folded away.
  fs::create_symlink("../real/not_yet.ini", d / "real" / "up_and_back");
  // Two links that name each other never end, so the resolve fails with the ELOOP text.
  fs::create_symlink("loop_b", d / "loop_a");
  fs::create_symlink("loop_a", d / "loop_b");
  const struct {
    std::string path;
    std::string target;  // empty: refused
  } cases[] = {
      {(d / "plain.ini").string(), (d / "plain.ini").string()},
      {(d / "to_existing").string(), (d / "real/there.ini").string()},
      {(d / "dangling").string(), (d / "real/not_yet.ini").string()},
      {(d / "chain").string(), (d / "real/not_yet.ini").string()},
      {(d / "real" / "up_and_back").string(), (d / "real/../real/not_yet.ini").string()},
      {(d / "loop_a").string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string target, reason;
    // True exactly when a target is expected; a dangling link still resolves to the name it gives.
    EXPECT_EQ(Resolve_Link_Target(c.path, target, reason), !c.target.empty());
    if (c.target.empty())
      EXPECT_EQ(reason, "Too many levels of symbolic links");
    else
      EXPECT_EQ(target, c.target);
  }
}

// Temporary files of processes that are gone are removed; those of running processes, other names and
// anything that is not a regular file stay.
TEST(KeptFile, StaleTemporariesOfDeadProcessesAreRemoved) {
  TScratch_Folder dir{"qrn_kept"};
  const fs::path d = dir.Path();
  const std::string dead = std::to_string(test::Dead_Pid()), own = std::to_string(::getpid());
  // A name counts as stale only as file name, ".tmp", a dead process's id, and optionally "-" and
  // digits.
  const std::set<std::string> stale = {"qrn.ini.tmp" + dead, "qrn.ini.tmp" + dead + "-3"};
  // Kept are the file itself, a temporary of this process, one of process 1 (which always runs),
  // ids with junk after them, a "-" with no digits, no id, and other file names.
  const std::set<std::string> kept = {"qrn.ini",
                                      "qrn.ini.tmp" + own + "-0",
                                      "qrn.ini.tmp1",
                                      "qrn.ini.tmp" + dead + "x",
                                      "qrn.ini.tmp" + dead + "-",
                                      "qrn.ini.tmp",
                                      "qrn.ini.tmp-" + dead,
                                      "other.ini.tmp" + dead};
  for (const auto& n : stale) std::ofstream(d / n) << "x";
  for (const auto& n : kept) std::ofstream(d / n) << "x";
  // A folder named like a stale temporary stays: only regular files are removed.
  fs::create_directory(d / ("qrn.ini.tmp" + dead + "-7"));
  // The result counts the removed files: the two in stale.
  EXPECT_EQ(Remove_Stale_Temporaries(d.string(), "qrn.ini"), 2);
  std::set<std::string> left = kept;
  left.insert("qrn.ini.tmp" + dead + "-7");
  EXPECT_EQ(test::Entry_Names(d), left);
  // Without a name, every file's temporaries are swept.
  EXPECT_EQ(Remove_Stale_Temporaries(d.string()), 1);
  EXPECT_FALSE(fs::exists(d / ("other.ini.tmp" + dead)));
  // A folder that does not exist sweeps nothing and returns 0.
  EXPECT_EQ(Remove_Stale_Temporaries((d / "none").string()), 0);
}
