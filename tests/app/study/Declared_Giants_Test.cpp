// Small files that declare far more than they hold, through the whole study load: a series of files of
// data the program does not decode may claim black slices only within one allowance for the whole load,
// and qrn-load's own peak stays within the bytes present.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Study_Test_Support.h"
#include "support/Sanitizer_Build.h"

extern char** environ;

namespace qrn_study_test {
namespace {

namespace fs = std::filesystem;

// What qrn-load --time printed (standard output) and wrote to standard error, and its exit status.
struct TLoad_Run {
  int status = -1;
  std::string json, errors;
};

TLoad_Run Run_Load(const std::vector<std::string>& files, const fs::path& scratch) {
  const std::string tool = Tool("qrn-load"), out = (scratch / "load.json").string(),
                    err = (scratch / "load.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {tool, "--no-checksum", "--time"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TLoad_Run run;
  EXPECT_EQ(spawned, 0) << tool;
  if (spawned != 0) return run;
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream json(out), errors(err);
  run.json.assign(std::istreambuf_iterator<char>(json), {});
  run.errors.assign(std::istreambuf_iterator<char>(errors), {});
  return run;
}

// qrn-load's own peak resident size in bytes (0 when it did not say).
int64_t Peak_Bytes(const TLoad_Run& run) {
  const std::string key = "\"peak_rss_kib\":";
  const size_t at = run.json.find(key);
  return at == std::string::npos ? 0 : std::atoll(run.json.c_str() + at + key.size()) * 1024;
}

struct Declared_Giants : Study_Fixture {
  void SetUp() override {
    Study_Fixture::SetUp();
    Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_declared_giants.py") + " " +
                Quote(dir.Path().string()));
  }
  std::vector<std::string> Files(const char* prefix, int count) const {
    std::vector<std::string> files;
    for (int k = 0; k < count; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%02d.dcm", prefix, k);
      files.push_back((dir.Path() / name).string());
    }
    return files;
  }
};

// Ten JPEG 2000 files of 690 bytes, each declaring 8,000 x 8,000 pixels of 8 bits (64 MB): the first
// file's black slice takes the whole allowance, the second is refused by name with both sizes, and
// nothing of the volume is allocated; qrn-load peaks within 1.1 x the bytes present + 64 MB (it took
// 10 x 64 MB when every file's first frame counted).
TEST_F(Declared_Giants, ASeriesOfUndecodedFilesClaimsNoSliceEach) {
  const std::vector<std::string> files = Files("series_", 10);
  EXPECT_FALSE(study.Open_Files(files, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Image data of file \"" + files[1] +
                                              "\" are too short: 64000000 bytes declared, 100 bytes present."});
  EXPECT_EQ(study.Volume_Data_Size(), 0u);

  int64_t bytes = 0;
  for (const std::string& f : files) bytes += int64_t(fs::file_size(f));
  ASSERT_LT(bytes, 10000);
  const TLoad_Run run = Run_Load(files, dir.Path());
  EXPECT_EQ(run.status, 1) << run.errors;
  if (qrn::test::kAddress_Sanitizer) GTEST_SKIP() << "the resident peak is measured in the builds without it";
  const int64_t peak = Peak_Bytes(run);
  ASSERT_GT(peak, 0) << run.json;
  EXPECT_LE(double(peak), 1.1 * double(bytes) + 64.0 * 1048576) << peak / 1048576 << " MB";
}

// Three such files of 1024 x 1024 pixels (3 MB of black slices) stay within the allowance and load,
// with the one message naming the compression.
TEST_F(Declared_Giants, ASeriesOfUndecodedFilesWithinTheAllowanceLoads) {
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) files.push_back((dir.Path() / ("small_" + std::to_string(k) + ".dcm")).string());
  ASSERT_TRUE(study.Open_Files(files, false)) << ::testing::PrintToString(Texts());
  EXPECT_EQ(study.Dimension_Z, 3);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Image data of files \"" + files[0] + "\", \"" + files[1] + "\", \"" +
                                              files[2] +
                                              "\" are compressed in a form this program does not decode (JPEG "
                                              "2000); their slices stay black."});
  EXPECT_EQ(study.Minimum_Value, 0);
  EXPECT_EQ(study.Maximum_Value, 0);
}

// A VoxBo header whose DataType line holds 64 KB, opening with the escape sequences that retitle a
// terminal and clear its screen: qrn-load's message on the terminal quotes a line's worth of it without
// a control character, and the load peaks within 1.1 x the file's bytes + 64 MB.
TEST_F(Declared_Giants, ARefusalQuotingAHeaderLineReachesTheTerminalAsOneShortLine) {
  const fs::path file = dir.Path() / "cub_type_line.cub";
  const TLoad_Run run = Run_Load({file.string()}, dir.Path());
  EXPECT_EQ(run.status, 1);
  const std::string refusal = "[ERROR] File \"" + file.string() +
                              "\": Unknown VoxBo data format: ]0;OWNED[2J[HBOGUSTYPE" + std::string(42, 'T') +
                              "...\n";
  EXPECT_NE(run.errors.find(refusal), std::string::npos) << run.errors.substr(0, 400);
  for (const char c : run.errors) ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  if (qrn::test::kAddress_Sanitizer) GTEST_SKIP() << "the resident peak is measured in the builds without it";
  const int64_t peak = Peak_Bytes(run);
  ASSERT_GT(peak, 0) << run.json;
  EXPECT_LE(double(peak), 1.1 * double(fs::file_size(file)) + 64.0 * 1048576) << peak / 1048576 << " MB";
}

}  // namespace
}  // namespace qrn_study_test
