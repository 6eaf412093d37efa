// Image data past 2 GB, in sparse files of make_far_files.py: MINC in the netCDF 64-bit offset layout (at 3 GB
// and past 4 GiB, where a decoy lies at the offset's low 32 bits), Interfile data offsets in bytes and in
// blocks, an ECAT matrix far into its file and a PAR/REC whose first volume's slices lie up to 2.2 GB apart.
// Each loads from its true offset, without a message.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Study_Test_Support.h"

namespace qrn_study_test {
namespace {

std::vector<char> Read_All(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Study_Fixture, ImageDataPastTwoGigabytesAreReadFromTheirPlace) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_far_files.py") + " " +
              Quote(dir.Path().string()));
  const struct {
    const char* open;
    int32_t x, y, z;
    // For a file of more than one volume: its data file and the part shown.
    const char* data_file = nullptr;
    const char* part = nullptr;
  } cases[] = {{"far.mnc", 5, 4, 3},
               {"far5.mnc", 5, 4, 3},  // past 4 GiB: its offset's high word counts
               {"far_bytes.h33", 6, 5, 2},
               {"far_block.h33", 6, 5, 2},
               {"far.v", 8, 6, 2},
               {"far.PAR", 512, 512, 9, "far.REC", "the first of 520 dynamics"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    sink.shown.clear();
    const std::string file = (dir.Path() / c.open).string();
    ASSERT_TRUE(study.Open_Files({file}, false)) << testing::PrintToString(Texts());
    std::vector<std::string> messages;
    if (c.part)
      messages.push_back("File \"" + (dir.Path() / c.data_file).string() + "\" holds more than one volume: " + c.part +
                         " is shown.");
    EXPECT_EQ(Texts(), messages);
    EXPECT_EQ(study.Dimension_X, c.x);
    EXPECT_EQ(study.Dimension_Y, c.y);
    ASSERT_EQ(study.Dimension_Z, c.z);
    const std::vector<char> expected = Read_All(file + ".expected");
    ASSERT_EQ(expected.size(), size_t(study.Frame_Bytes) * size_t(study.Dimension_Z));
    for (int32_t z = 0; z < c.z; ++z)
      EXPECT_EQ(0, std::memcmp(expected.data() + int64_t(z) * study.Frame_Bytes,
                               study.Volume_Data + int64_t(z) * study.Frame_Bytes, size_t(study.Frame_Bytes)))
          << "slice " << z;
  }
}

}  // namespace
}  // namespace qrn_study_test
