// The settings file is replaced whole: Save writes a new file beside the old one and renames it over it,
// so the old file is never written into, and a write that fails part way leaves it as it was.

#include "base/Ini_File_Unit.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Child_Process.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Read_Descriptor(int fd) {
  std::string text;
  char buffer[256];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    at += n;
  }
  return text;
}

const std::string Old_Text = "[TMain_Form]\nZoom=100\nFiles_ID=a.dcm,b.dcm\n";

// A changed ini of the file several times longer than the old one.
TIni_File Changed_Ini(const std::string& file) {
  TIni_File ini(file);
  EXPECT_EQ(ini.Load_State(), TIni_Load_State::Loaded);
  for (int i = 0; i < 40; ++i) ini.Write_String("TMain_Form", "Key_" + std::to_string(i), std::string(30, 'v'));
  return ini;
}

// Saves the changed settings of file args[0] past a file size limit of 100 bytes: 0 when the save reports
// the failure.
QRN_CHILD_ENTRY(Save_Past_A_Size_Limit) {
  const TIni_File ini = Changed_Ini(args.at(0));
  if (ini.To_Text().size() <= 1000u) return 2;
  std::signal(SIGXFSZ, SIG_IGN);
  const struct rlimit limit { 100, 100 };
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
  try {
    ini.Save();
  } catch (const EIniFileException&) {
    return 0;
  }
  return 1;
}

}  // namespace

// A second name (hard link) and an open descriptor of the old file still find the old text after the
// save; the settings file's name finds the new one, in another file.
TEST(IniFileReplace, TheOldFileIsNeverWrittenInto) {
  TScratch_Folder dir("qrn_ini_replace");
  const std::string file = dir / "qrn.ini", second_name = dir / "old.ini";
  std::ofstream(file) << Old_Text;
  ASSERT_EQ(::link(file.c_str(), second_name.c_str()), 0);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(fd, &before), 0);

  const TIni_File ini = Changed_Ini(file);
  ini.Save();

  EXPECT_EQ(Slurp(second_name), Old_Text);
  EXPECT_EQ(Read_Descriptor(fd), Old_Text);
  ::close(fd);
  EXPECT_EQ(Slurp(file), ini.To_Text());
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

// The system refuses the write past a file size limit (as on a full disk): the save reports the failure
// and the old file stays whole, with no temporary file beside it.
TEST(IniFileReplace, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  TScratch_Folder dir("qrn_ini_replace");
  const std::string file = dir / "qrn.ini";
  std::ofstream(file) << Old_Text;
  const TIni_File ini = Changed_Ini(file);
  ASSERT_GT(ini.To_Text().size(), 1000u);
  // In a child process, so the limit and the ignored signal stay there.
  const qrn::test::TChild_Result child = qrn::test::Run_Child("Save_Past_A_Size_Limit", {file});
  EXPECT_EQ(child.status, 0) << "1: the save did not report the failure";
  EXPECT_EQ(Slurp(file), Old_Text);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}
