#include "base/Ini_File_Unit.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct Temp_Dir {
  TScratch_Folder folder{"qrn_ini"};
  const fs::path path = folder.Path();
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(IniFile, ReadsCaseInsensitiveAndKeepsValuesVerbatim) {
  TIni_File ini;
  ini.Parse("[TMain_Form]\r\nFiles_ID=\"a b\",c\r\nZoom= 100 \r\n; comment\r\n[Other]\nx=1\n");
  EXPECT_EQ(ini.Read_String("tmain_form", "FILES_ID"), "\"a b\",c");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Zoom"), " 100 ");
  EXPECT_EQ(ini.Read_String("TMain_Form", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.Read_String("Nope", "x"), "");
  EXPECT_TRUE(ini.Value_Exists("OTHER", "X"));
  EXPECT_EQ(ini.Section_Names(), (std::vector<std::string>{"TMain_Form", "Other"}));
}

TEST(IniFile, WritesInInsertionOrderAndKeepsForeignLines) {
  TIni_File ini;
  ini.Parse("; top comment\n[B]\nk1=v1\n\n[A]\nz=1\n");
  ini.Write_String("b", "K2", "v2");
  ini.Write_String("B", "k1", "new");
  ini.Write_String("C", "first", "1");
  ini.Write_String("C", "second", "2");
  EXPECT_EQ(ini.To_Text(), "; top comment\n[B]\nk1=new\nK2=v2\n\n[A]\nz=1\n[C]\nfirst=1\nsecond=2\n");
  ini.Delete_Key("C", "FIRST");
  ini.Erase_Section("a");
  EXPECT_EQ(ini.To_Text(), "; top comment\n[B]\nk1=new\nK2=v2\n\n[C]\nsecond=2\n");
}

TEST(IniFile, SaveAndLoadRoundTripAtomically) {
  Temp_Dir dir;
  const std::string file = (dir.path / "qrn.ini").string();
  {
    TIni_File ini(file);  // missing file: empty
    EXPECT_TRUE(ini.Section_Names().empty());
    ini.Write_String("S", "key", "value with = sign");
    ini.Save();
  }
  EXPECT_EQ(Slurp(file), "[S]\nkey=value with = sign\n");
  TIni_File again(file);
  EXPECT_EQ(again.Read_String("s", "KEY"), "value with = sign");
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(IniFile, SaveFailureNamesTheFile) {
  Temp_Dir dir;
  const std::string file = (dir.path / "missing_dir" / "qrn.ini").string();
  TIni_File ini(file);
  ini.Write_String("S", "k", "v");
  try {
    ini.Save();
    FAIL() << "expected a write error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "nach " + file + " kann nicht geschrieben werden");
  }
  if (::geteuid() != 0) {  // root ignores permission bits
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    TIni_File ro((dir.path / "x.ini").string());
    ro.Write_String("S", "k", "v");
    EXPECT_THROW(ro.Save(), EIniFileException);
  }
}
