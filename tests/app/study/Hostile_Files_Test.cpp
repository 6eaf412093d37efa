// Hostile files of make_damaged_files.py's third block through the whole study load: infinite voxel
// sizes, images inside sequence items and repeated Pixel Data, damaged numbers that the messages must
// name; and the memory of a load of very many one-voxel slices, measured from outside in qrn-load.

#include <cmath>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>

#include "Study_Test_Support.h"
#include "support/Sanitizer_Build.h"

extern char** environ;

namespace qrn_study_test {
namespace {

namespace fs = std::filesystem;

struct THostile_Case {
  const char* open;
  bool ok;
  int32_t x, y, slices;               // the volume after a load that succeeded
  std::vector<std::string> messages;  // {dir} is the folder of the files
};

std::string In(const std::string& text, const std::string& folder) {
  std::string s = text;
  for (size_t at = s.find("{dir}"); at != std::string::npos; at = s.find("{dir}", at + folder.size()))
    s.replace(at, 5, folder);
  return s;
}

TEST_F(Study_Fixture, HostileFilesLoadWhatTheyHoldOrSayWhatIsWrong) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  const std::string proportion = " mm is out of proportion; 1 mm is used instead.";
  const std::string damaged = ": the file is damaged.";
  // A refusal of one file names it before the reader's text.
  const auto named = [](const std::string& file) { return "File \"{dir}/" + file + "\": "; };
  const THostile_Case cases[] = {
      // An infinite voxel size is a missing one.
      {"ana_inf_spacing.hdr", true, 16, 16, 4, {"Voxel size inf x inf x inf" + proportion}},
      {"ana_inf_one_spacing.hdr", true, 16, 16, 4, {"Voxel size 1 x 1 x inf" + proportion}},
      {"lsm_inf_spacing.lsm", true, 16, 16, 3, {"Voxel size inf x inf x inf" + proportion}},
      {"ecat_inf_spacing.v", true, 8, 8, 2, {"Voxel size inf x inf x inf" + proportion}},
      // The data set's own elements win over an item's image and over a second Pixel Data element.
      {"dcm_item_image.dcm", true, 64, 64, 1, {}},
      {"dcm_two_pixel_data.dcm",
       false,
       0,
       0,
       0,
       {"Image data of file \"{dir}/dcm_two_pixel_data.dcm\" are too short: 8192 bytes declared, 16 bytes present."}},
      // Messages that name the damage.
      {"dcm_rows_undefined.dcm",
       false,
       0,
       0,
       0,
       {named("dcm_rows_undefined.dcm") + "DICOM element Rows (0028,0010) has an undefined length" + damaged}},
      {"dcm_rows_zero.dcm",
       false,
       0,
       0,
       0,
       {named("dcm_rows_zero.dcm") +
        "DICOM header declares an empty image of 16 x 0 x 1 pixels of 16 bits x 1 samples: the file holds no image."}},
      {"dcm_rows_odd.dcm",
       false,
       0,
       0,
       0,
       {named("dcm_rows_odd.dcm") + "DICOM element Rows (0028,0010) has a length of 3 bytes instead of 2" + damaged}},
      {"dcm_deflated.dcm",
       false,
       0,
       0,
       0,
       {named("dcm_deflated.dcm") +
        "DICOM data set compressed with deflate (transfer syntax 1.2.840.10008.1.2.1.99): this software does not "
        "read deflated files."}},
      {"par_slice_huge.PAR",
       false,
       0,
       0,
       0,
       {named("par_slice_huge.PAR") + "PAR image line 1 gives slice number 2147483648, which no slice can have" +
        damaged}},
      // One voxel a slice.
      {"intf_thin_8bit.h33", true, 1, 1, 200000, {}},
      {"dcm_thin.dcm", true, 1, 1, 28571, {}},
  };
  const std::string folder = dir.Path().string();
  for (const THostile_Case& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.open) + (silent ? " silent" : ""));
      sink.shown.clear();
      const bool ok = study.Open_Files({(dir.Path() / c.open).string()}, silent);
      EXPECT_EQ(ok, c.ok);
      std::vector<std::string> expected;
      if (!silent)
        for (const std::string& m : c.messages) expected.push_back(In(m, folder));
      EXPECT_EQ(Texts(), expected);
      if (!ok) continue;
      EXPECT_EQ(study.Dimension_X, c.x);
      EXPECT_EQ(study.Dimension_Y, c.y);
      if (!silent) {
        EXPECT_EQ(study.Dimension_Z, c.slices);
      }
      for (double s : {study.Spacing_X, study.Spacing_Y, study.Spacing_Z}) EXPECT_TRUE(std::isfinite(s)) << s;
      EXPECT_LE(int64_t(study.Display_Dimension_X), int64_t(Spacing_Proportion_Limit * study.Dimension_X));
      EXPECT_LE(int64_t(study.Display_Dimension_Y), int64_t(Spacing_Proportion_Limit * study.Dimension_Y));
      EXPECT_LE(int64_t(study.Display_Dimension_Z), int64_t(Spacing_Proportion_Limit * study.Dimension_Z));
    }
  }
  // The item's image is not the one loaded: the data set's 64 x 64 samples are (the generator's values).
  ASSERT_TRUE(study.Open_Files({(dir.Path() / "dcm_item_image.dcm").string()}, true));
  EXPECT_EQ(study.Minimum_Value, 1);
  EXPECT_EQ(study.Maximum_Value, 251);
}

// ---- Memory of thin volumes, measured in qrn-load ----

// The peak resident memory (bytes) of qrn-load opening `file`, as the tool reads it of itself; fails the
// test when the load fails. (The figure wait4 gives also holds this test program's resident size when it
// started the tool.)
int64_t Load_Peak(const std::string& file) {
  const std::string tool = Tool("qrn-load");
  const std::string out = file + ".load.json";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {tool, "--no-checksum", "--time", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << tool;
  if (spawned != 0) return 0;
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
  std::ifstream in(out);
  const std::string json((std::istreambuf_iterator<char>(in)), {});
  const std::string key = "\"peak_rss_kib\":";
  const size_t at = json.find(key);
  EXPECT_NE(at, std::string::npos) << json;
  if (at == std::string::npos) return 0;
  const int64_t kib = std::atoll(json.c_str() + at + key.size());
  EXPECT_GT(kib, 0) << json;
  return kib * 1024;
}

void Write_Interfile(const fs::path& header, int32_t x, int32_t y, int32_t z) {
  const fs::path data = fs::path(header).replace_extension(".i33");
  std::ofstream(header) << "!INTERFILE :=\n!name of data file := " << data.filename().string()
                        << "\n!matrix size [1] := " << x << "\n!matrix size [2] := " << y
                        << "\n!number of slices := " << z
                        << "\n!number format := unsigned integer\n!number of bytes per pixel := 1\n"
                           "data starting block := 0\n!END OF INTERFILE :=\n";
  std::ofstream out(data, std::ios::binary);
  std::vector<char> bytes(size_t(int64_t(x) * y * z));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 200 + 1);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A volume of 4,000,000 one-voxel slices costs what one slice of the same bytes costs, give or take a
// little: the reading pass keeps nothing per slice beyond the voxels.
TEST_F(Study_Fixture, ThinVolumesCostTheirBytesNotTheirSlices) {
  const int32_t slices = 4000000;
  Write_Interfile(dir.Path() / "thin.h33", 1, 1, slices);
  Write_Interfile(dir.Path() / "flat.h33", 2000, 2000, 1);
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_dicom.py") +
              " --batch /dev/stdin <<'E'\n" + (dir.Path() / "thin.dcm").string() +
              " rows=1 cols=1 bits=8 frames=2000000\n" + (dir.Path() / "flat.dcm").string() +
              " rows=1000 cols=2000 bits=8\nE");
  const int64_t allowance = int64_t(24) << 20;
  const int64_t thin = Load_Peak((dir.Path() / "thin.h33").string()),
                flat = Load_Peak((dir.Path() / "flat.h33").string());
  EXPECT_LE(thin, flat + allowance) << thin << " bytes against " << flat;
  const int64_t thin_dicom = Load_Peak((dir.Path() / "thin.dcm").string()),
                flat_dicom = Load_Peak((dir.Path() / "flat.dcm").string());
  EXPECT_LE(thin_dicom, flat_dicom + allowance) << thin_dicom << " bytes against " << flat_dicom;
}

// A 4096 x 4096 lossless JPEG frame with a restart marker after every pixel (16.7 million markers in
// 50 MB) costs its fragment once beside the voxels: no entry per marker, no second copy of the fragment.
// Against the same image stored plain, the difference stays within 1.1 x the file's bytes.
TEST_F(Study_Fixture, ARestartMarkerAfterEveryPixelCostsTheFragmentOnce) {
  if (qrn::test::kAddress_Sanitizer) GTEST_SKIP() << "the resident peak is measured in the builds without it";
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()) + " --restart-every-pixel");
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_dicom.py") + " " +
              Quote((dir.Path() / "plain.dcm").string()) + " rows=4096 cols=4096 bits=16");
  const fs::path restarts = dir.Path() / "restart_every_pixel.dcm";
  const int64_t bytes = int64_t(fs::file_size(restarts));
  ASSERT_GE(bytes, int64_t(3) * 4096 * 4096);  // a byte and a two-byte marker a pixel
  const int64_t allowance = int64_t(24) << 20;
  const int64_t peak = Load_Peak(restarts.string()), plain = Load_Peak((dir.Path() / "plain.dcm").string());
  EXPECT_LE(peak, plain + bytes * 11 / 10 + allowance) << peak << " bytes against " << plain << " for " << bytes;
}

// The bar of a load of 200,000 one-voxel slices moves in a few hundred steps at most, forward only: each
// update redraws the status window, so one per slice would cost more than the load.
TEST_F(Study_Fixture, AThinVolumeMovesTheBarInAFewHundredSteps) {
  struct TProgress_Log {
    std::vector<int32_t> values;
  } log;
  struct TCounting_Status : IStatus_Window {
    TProgress_Log* log;
    explicit TCounting_Status(TProgress_Log* l) : log(l) {}
    void Set_Title(const std::string&) override {}
    void Set_Status_Text(const std::string&) override {}
    void Set_Progress(int32_t percent) override { log->values.push_back(percent); }
  };
  study.Status_Window_Factory = [&log](bool) { return std::make_unique<TCounting_Status>(&log); };
  const int32_t slices = 200000;
  Write_Interfile(dir.Path() / "thin.h33", 1, 1, slices);
  ASSERT_TRUE(study.Open_Files({(dir.Path() / "thin.h33").string()}, false)) << ::testing::PrintToString(Texts());
  ASSERT_EQ(study.Dimension_Z, slices);
  EXPECT_GT(log.values.size(), 2u);
  EXPECT_LE(log.values.size(), 500u);
  // Each pass starts the bar again from 0; within a pass it only moves forward.
  for (size_t i = 1; i < log.values.size(); ++i)
    if (log.values[i] != 0) { EXPECT_GE(log.values[i], log.values[i - 1]) << "update " << i; }
}

}  // namespace
}  // namespace qrn_study_test
