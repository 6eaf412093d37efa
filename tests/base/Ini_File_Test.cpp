/*
 * Tests for TIni_File and the shared settings file. Parse or the path constructor fills the
 * object, Read_String and Value_Exists match section and key names without regard to case, and the
 * Write_String, Delete_Key and Erase_Section edits show in To_Text with untouched lines kept as
 * read. Save puts the text at the path. Hold_Shared_Ini and Release_Shared_Ini must be called in
 * pairs: the first hold reads the file and the last release writes it.
 */
#include "base/Ini_File_Unit.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>
#include "support/Scratch_Folder.h"
#include "support/Unreadable_File.h"
#include <sys/stat.h>

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Members are set up in declaration order, so path is read from a folder that already exists.
struct Temp_Dir {
  TScratch_Folder folder{"qrn_ini"};
  const fs::path path = folder.Path();
};

// Reads the file's bytes unchanged, so expected texts compare byte for byte.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(IniFile, ReadsCaseInsensitiveAndKeepsValuesVerbatim) {
  TIni_File ini;
  // Line ends are mixed CRLF and LF, a comment line sits inside the section, and the value holds
  // quotes and spaces.
  ini.Parse("[TMain_Form]\r\nFiles_ID=\"a b\",c\r\nZoom= 100 \r\n; comment\r\n[Other]\nx=1\n");
  // The value is everything after "=": quotes kept, the trailing "\r" dropped, and the names
  // matched in any case.
  EXPECT_EQ(ini.Read_String("tmain_form", "FILES_ID"), "\"a b\",c");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Zoom"), " 100 ");
  EXPECT_EQ(ini.Read_String("TMain_Form", "missing", "dflt"), "dflt");
  // An unknown section with no default given reads as the empty string.
  EXPECT_EQ(ini.Read_String("Nope", "x"), "");
  EXPECT_TRUE(ini.Value_Exists("OTHER", "X"));
  // Names come back in file order and in their written spelling, not in the spelling of any
  // lookup.
  EXPECT_EQ(ini.Section_Names(), (std::vector<std::string>{"TMain_Form", "Other"}));
}

TEST(IniFile, WritesInInsertionOrderAndKeepsForeignLines) {
  TIni_File ini;
  ini.Parse("; top comment\n[B]\nk1=v1\n\n[A]\nz=1\n");
  // "b" and "K2" match no key, so a new key K2 goes after k1, the last key of [B], and ahead of
  // [B]'s blank line; k1 is then changed in place.
  ini.Write_String("b", "K2", "v2");
  ini.Write_String("B", "k1", "new");
  ini.Write_String("C", "first", "1");
  ini.Write_String("C", "second", "2");
  // [C] did not exist, so it is added at the end with its keys in the order written.
  EXPECT_EQ(ini.To_Text(), "; top comment\n[B]\nk1=new\nK2=v2\n\n[A]\nz=1\n[C]\nfirst=1\nsecond=2\n");
  ini.Delete_Key("C", "FIRST");
  // [A] goes with its line z=1; the blank line stays because it belongs to [B].
  ini.Erase_Section("a");
  EXPECT_EQ(ini.To_Text(), "; top comment\n[B]\nk1=new\nK2=v2\n\n[C]\nsecond=2\n");
}

TEST(IniFile, SaveAndLoadRoundTripAtomically) {
  Temp_Dir dir;
  const std::string file = (dir.path / "qrn.ini").string();
  {
    // A missing file is no error: the object starts empty.
    TIni_File ini(file);  // missing file: empty
    EXPECT_TRUE(ini.Section_Names().empty());
    ini.Write_String("S", "key", "value with = sign");
    ini.Save();
  }
  // The read back gives the whole value, so only the first "=" on a line splits key from value.
  EXPECT_EQ(Slurp(file), "[S]\nkey=value with = sign\n");
  TIni_File again(file);
  EXPECT_EQ(again.Read_String("s", "KEY"), "value with = sign");
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) {
    (void)e;
    ++files;
  }
  // Only qrn.ini is in the folder, so Save left no file of its own beside it.
  EXPECT_EQ(files, 1);
}

TEST(IniFile, SaveFailureNamesTheFile) {
  Temp_Dir dir;
  // The parent folder does not exist, so Save must fail; the message holds the path and the
  // system's reason.
  const std::string file = (dir.path / "missing_dir" / "qrn.ini").string();
  TIni_File ini(file);
  ini.Write_String("S", "k", "v");
  try {
    ini.Save();
    FAIL() << "expected a write error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to file \"" + file +
                                         "\" (No such file or directory); the settings of this session are not saved.");
  }
  if (::geteuid() != 0) {  // root ignores permission bits
    // Without write permission on the folder no new file can be made there.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    TIni_File ro((dir.path / "x.ini").string());
    ro.Write_String("S", "k", "v");
    EXPECT_THROW(ro.Save(), EIniFileException);
  }
}

TEST(IniFile, UnchangedLinesAreWrittenBackAsTheyWereRead) {
  TIni_File ini;
  // Spaces around a section name and before "=" are dropped for lookups; the space after "=" stays
  // in the value.
  ini.Parse("# note\n[ Default Applications ]\ntext/plain = editor.desktop\n;x=y\n[Added]\n a=b\n");
  EXPECT_EQ(ini.Read_String("Default Applications", "TEXT/PLAIN"), " editor.desktop");
  EXPECT_FALSE(ini.Changed());
  // Writing the value already there leaves Changed false, so nothing would need saving.
  ini.Write_String("Default Applications", "text/plain", " editor.desktop");  // the same value: no change
  EXPECT_FALSE(ini.Changed());
  ini.Write_String("Default Applications", "application/dicom", "qrn.desktop");
  EXPECT_TRUE(ini.Changed());
  // The new key goes after the section's last line, the comment ";x=y", and every read line comes
  // back as written.
  EXPECT_EQ(ini.To_Text(),
            "# note\n[ Default Applications ]\ntext/plain = editor.desktop\n;x=y\napplication/dicom=qrn.desktop\n"
            "[Added]\n a=b\n");
}

TEST(IniFile, OnlyARegularFileIsReadAndAPipeNeverWaits) {
  Temp_Dir dir;
  const std::string pipe = (dir.path / "qrn.ini").string();
  // A FIFO in the file's place: opening it for reading would wait for a writer, so the test
  // finishing shows it is never opened.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TIni_File ini(pipe);  // returns although no one writes into the pipe
  EXPECT_EQ(ini.Load_State(), TIni_Load_State::Unreadable);
  EXPECT_EQ(ini.Load_Failure(), "not a regular file");
  TIni_File folder(dir.path.string());
  // A folder is also Unreadable; only a path with nothing there counts as Missing.
  EXPECT_EQ(folder.Load_State(), TIni_Load_State::Unreadable);
  TIni_File missing((dir.path / "none.ini").string());
  EXPECT_EQ(missing.Load_State(), TIni_Load_State::Missing);
}

TEST(IniFile, SaveKeepsTheFilesPermissionsAndItsSymbolicLink) {
  Temp_Dir dir;
  const fs::path real = dir.path / "real.ini", link = dir.path / "qrn.ini";
  std::ofstream(real) << "[S]\nk=1\n";
  // Mode 0600, so a kept mode is told apart from a freshly made file's default.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  fs::create_symlink(real, link);
  TIni_File ini(link.string());
  ini.Write_String("S", "k", "2");
  ini.Save();
  // Save wrote through the link: the link stays a link, and the file it names gets the new text
  // with its mode.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(real), "[S]\nk=2\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The shared settings file: read once at the first hold, written once and whole at the last release.
TEST(SharedIni, ReadOnceWrittenOnceWhole) {
  Temp_Dir dir;
  const std::string file = (dir.path / "qrn" / "qrn.ini").string();
  fs::create_directories(dir.path / "qrn");
  std::ofstream(file) << "[A]\nx=1\n[Junk]\nkeep=me\n";
  TIni_File& session = Hold_Shared_Ini(file);
  EXPECT_EQ(session.Read_String("A", "x"), "1");
  // Another process's write while the file is held.
  std::ofstream(file) << "[A]\nx=from another process\n";  // not read again while held
  TIni_File& again = Hold_Shared_Ini(file);
  // The second hold gives the same object and does not read the file again.
  EXPECT_EQ(&again, &session);
  EXPECT_EQ(again.Read_String("A", "x"), "1");
  again.Write_String("B", "y", "2");
  // One hold is still open, so this release writes nothing.
  Release_Shared_Ini(file);
  EXPECT_EQ(Slurp(file), "[A]\nx=from another process\n");  // still held: nothing written
  // The last release writes the held text whole, so the other process's text is lost.
  Release_Shared_Ini(file);
  // The last release wrote this session's whole content over the other's.
  EXPECT_EQ(Slurp(file), "[A]\nx=1\n[Junk]\nkeep=me\n[B]\ny=2\n");
  // Released: the next hold reads the file anew; a hold that changes nothing does not write.
  std::ofstream(file) << "[A]\nx=3\n";
  EXPECT_EQ(Hold_Shared_Ini(file).Read_String("A", "x"), "3");
  fs::remove(file);
  // The held copy was not changed, so the release writes nothing and the removed file is not made
  // again.
  Release_Shared_Ini(file);
  EXPECT_FALSE(fs::exists(file));
}

TEST(SharedIni, MakesItsFolderOnDemand) {
  Temp_Dir dir;
  const std::string file = (dir.path / "config" / "qrn" / "qrn.ini").string();
  // Neither config nor qrn exists yet; the last release makes both.
  Hold_Shared_Ini(file).Write_String("S", "k", "v");
  Release_Shared_Ini(file);
  EXPECT_EQ(Slurp(file), "[S]\nk=v\n");
}

TEST(SharedIni, AFileThatCouldNotBeReadIsNeverWritten) {
  Temp_Dir dir;
  const std::string file = (dir.path / "qrn.ini").string();
  const std::string text = "[TFile_Selection_Form]\nDir_P_Width=300\n[TMain_Form]\nFiles_ID=a.dcm\n";
  std::ofstream(file) << text;
  {
    // While unreadable is in scope, reading the file fails with "Permission denied", the reason
    // the release error gives.
    TUnreadable_File unreadable(file);
    TIni_File& session = Hold_Shared_Ini(file);
    session.Write_String("Mem_Grid", "NAME", "177");  // kept in memory for the session
    // The write is kept in memory, so the second hold sees it although the file was never read.
    EXPECT_EQ(Hold_Shared_Ini(file).Read_String("Mem_Grid", "NAME"), "177");
    Release_Shared_Ini(file);
    try {
      // The last release refuses to write a file it could not read, so the file keeps its text.
      Release_Shared_Ini(file);
      FAIL() << "expected the write error";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), Unread_Error_Text(file, "Permission denied"));
    }
  }
  EXPECT_EQ(Slurp(file), text);
  // A pipe in the file's place is left alone the same way.
  const std::string pipe = (dir.path / "pipe.ini").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Hold_Shared_Ini(pipe).Write_String("S", "k", "v");
  // A FIFO cannot be read as settings, so the release throws and the pipe stays a pipe.
  EXPECT_THROW(Release_Shared_Ini(pipe), EIniFileException);
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
