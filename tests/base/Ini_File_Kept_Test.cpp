// The settings file as other programs and crashes leave it: a byte order mark, a dangling link, the
// temporary file of a killed write, a disk that fills up.

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/Ini_File_Unit.h"
#include "base/Kept_File_Unit.h"
#include "support/Child_Process.h"
#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

const std::string Bom = "\xEF\xBB\xBF";

ssize_t Disk_Full(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// Kills its own process part way through the write.
ssize_t Killed_While_Writing(int fd, const void* data, size_t size) {
  if (::write(fd, data, size / 2) < 0) return -1;
  ::kill(::getpid(), SIGKILL);
  return -1;
}

// Saves settings file args[0] with a write that kills its process part way.
QRN_CHILD_ENTRY(Write_And_Be_Killed) {
  Set_Kept_File_Write_Function(Killed_While_Writing);
  TIni_File ini(args.at(0));
  ini.Write_String("S", "k", "a value long enough to be cut in the middle");
  try {
    ini.Save();
  } catch (...) {}
  return 0;
}

}  // namespace

// A UTF-8 byte order mark is not part of the first section's name; it stays at the start of the file.
TEST(IniFileKept, AByteOrderMarkIsSkippedAndWrittenBack) {
  const struct {
    const char* name;
    std::string text, written;
  } cases[] = {
      {"first line a section, CRLF", Bom + "[TMain_Form]\r\nZoom=150\r\n", Bom + "[TMain_Form]\nZoom=200\n"},
      {"comment first", Bom + "; mine\n[TMain_Form]\nZoom=150\n", Bom + "; mine\n[TMain_Form]\nZoom=200\n"},
      {"only the mark", Bom, Bom + "[TMain_Form]\nZoom=200\n"},
      {"no mark", "[TMain_Form]\nZoom=150\n", "[TMain_Form]\nZoom=200\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIni_File ini;
    ini.Parse(c.text);
    if (c.text.size() > Bom.size()) {
      EXPECT_EQ(ini.Read_String("TMain_Form", "Zoom"), "150");
    }
    EXPECT_EQ(ini.Section_Names().size(), c.text.size() > Bom.size() ? 1u : 0u);
    ini.Write_String("TMain_Form", "Zoom", "200");
    EXPECT_EQ(ini.To_Text(), c.written);
  }
  // A mark that is not at the start is the text's own.
  TIni_File inner;
  inner.Parse("[A]\nk=" + Bom + "v\n");
  EXPECT_EQ(inner.Read_String("A", "k"), Bom + "v");
}

TEST(IniFileKept, ASettingsFileWithAByteOrderMarkKeepsItsSettingsThroughTheSharedFile) {
  TScratch_Folder dir{"qrn_ini_kept"};
  const std::string file = dir / "qrn.ini";
  std::ofstream(file) << Bom << "[TMain_Form]\nFiles_ID=a.dcm\n";
  TIni_File& ini = Hold_Shared_Ini(file);
  EXPECT_EQ(ini.Read_String("TMain_Form", "Files_ID"), "a.dcm");
  ini.Write_String("TMain_Form", "Files_ID", "b.dcm");
  Release_Shared_Ini(file);
  EXPECT_EQ(test::File_Bytes(file), Bom + "[TMain_Form]\nFiles_ID=b.dcm\n");
}

// A link whose target does not exist yet is written through: the link stays and its target is made.
TEST(IniFileKept, ADanglingLinkIsWrittenThrough) {
  TScratch_Folder dir{"qrn_ini_kept"};
  const fs::path d = dir.Path();
  fs::create_directories(d / "dotfiles");
  fs::create_symlink("dotfiles/qrn.ini", d / "relative.ini");
  fs::create_symlink(d / "dotfiles" / "absolute.ini", d / "absolute.ini");
  fs::create_symlink(d / "relative.ini", d / "chained.ini");
  const struct {
    const char* link;
    const char* target;
  } cases[] = {{"relative.ini", "dotfiles/qrn.ini"},
               {"absolute.ini", "dotfiles/absolute.ini"},
               {"chained.ini", "dotfiles/qrn.ini"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove(d / c.target);
    TIni_File ini((d / c.link).string());
    EXPECT_EQ(ini.Load_State(), TIni_Load_State::Missing);
    ini.Write_String("S", "k", c.link);
    ini.Save();
    EXPECT_TRUE(fs::is_symlink(d / c.link));
    EXPECT_EQ(test::File_Bytes(d / c.target), std::string("[S]\nk=") + c.link + "\n");
  }
  EXPECT_EQ(test::Entry_Names(d / "dotfiles"), (std::set<std::string>{"qrn.ini", "absolute.ini"}));
  // A target in a folder that does not exist: the link stays as it was and the reason is given.
  fs::create_symlink("nowhere/qrn.ini", d / "lost.ini");
  TIni_File lost((d / "lost.ini").string());
  lost.Write_String("S", "k", "v");
  try {
    lost.Save();
    FAIL() << "expected a write error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), Write_Error_Text((d / "lost.ini").string(), "No such file or directory"));
  }
  EXPECT_EQ(fs::read_symlink(d / "lost.ini"), "nowhere/qrn.ini");
}

// A write that fails says why, and keeps the old file whole.
TEST(IniFileKept, AFailedWriteGivesItsReason) {
  TScratch_Folder dir{"qrn_ini_kept"};
  const std::string file = dir / "qrn.ini";
  std::ofstream(file) << "[S]\nk=old\n";
  TIni_File ini(file);
  ini.Write_String("S", "k", "new");
  Set_Kept_File_Write_Function(Disk_Full);
  try {
    ini.Save();
    ADD_FAILURE() << "expected a write error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to file \"" + file +
                                         "\" (No space left on device); the settings of this session are not saved.");
  }
  Set_Kept_File_Write_Function(nullptr);
  EXPECT_EQ(test::File_Bytes(file), "[S]\nk=old\n");
  EXPECT_EQ(test::Entry_Names(dir.Path()), std::set<std::string>{"qrn.ini"});
}

// A process killed while it writes the file leaves its temporary file; the next write removes it.
TEST(IniFileKept, TheTemporaryFileOfAKilledWriteGoesAtTheNextWrite) {
  TScratch_Folder dir{"qrn_ini_kept"};
  const std::string file = dir / "qrn.ini";
  std::ofstream(file) << "[S]\nk=old\n";
  const test::TChild_Result child = test::Run_Child("Write_And_Be_Killed", {file});
  ASSERT_EQ(child.status, -SIGKILL);
  const std::set<std::string> names = test::Entry_Names(dir.Path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names.rbegin()->rfind("qrn.ini.tmp" + std::to_string(child.pid) + "-", 0), 0u) << *names.rbegin();
  EXPECT_EQ(test::File_Bytes(file), "[S]\nk=old\n");
  TIni_File ini(file);
  ini.Write_String("S", "k", "next");
  ini.Save();
  EXPECT_EQ(test::Entry_Names(dir.Path()), std::set<std::string>{"qrn.ini"});
  EXPECT_EQ(test::File_Bytes(file), "[S]\nk=next\n");
}
