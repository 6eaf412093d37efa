// Lossless JPEG frames that dcmcjpeg splits into fragments of 1 KB: one frame in many fragments, several
// frames with and without a Basic Offset Table, and empty items before a frame, loaded whole.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Study_Test_Support.h"
#include "support/Pydicom_Samples.h"

using namespace qrn_study_test;

namespace {

std::string Read_All(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Items of the encapsulated pixel data of an explicit little-endian file, the offset table included.
int Items(const std::string& file) {
  const std::string tag("\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff", 12);
  size_t p = file.find(tag);
  if (p == std::string::npos) return 0;
  p += tag.size();
  int items = 0;
  while (p + 8 <= file.size() && file.compare(p, 4, "\xfe\xff\x00\xe0", 4) == 0) {
    const uint32_t n = uint8_t(file[p + 4]) | uint8_t(file[p + 5]) << 8 | uint8_t(file[p + 6]) << 16 |
                       uint32_t(uint8_t(file[p + 7])) << 24;
    p += 8 + n;
    ++items;
  }
  return items;
}

}  // namespace

// The values come from the source each file was compressed from: pydicom's CT sample (read by pydicom)
// and a 4-frame pattern written by pydicom.
TEST_F(Study_Fixture, FramesInManyFragmentsLoadWhole) {
  const std::string ct = dir / "ct.dcm";
  ASSERT_EQ(Copy_Pydicom_Sample("CT_small.dcm", ct), ct);
  Run_Command("/usr/bin/python3 -c \"import sys, pydicom; "
              "open(sys.argv[2], 'wb').write(pydicom.dcmread(sys.argv[1]).pixel_array.astype('<i2').tobytes())\" " +
              Quote(ct) + " " + Quote(dir / "ct.raw"));
  const std::string ct_raw = Read_All(dir / "ct.raw");
  ASSERT_EQ(ct_raw.size(), 128u * 128u * 2u);
  Make_Dicom(dir / "pattern.dcm", "rows=128 cols=128 frames=4 bits=16 mod=4096 seed=9");
  Write_Files();

  const struct {
    const char* name;
    const char* source;
    const char* options;
    int frames;
  } cases[] = {
      {"ct_table", "ct.dcm", "+ot", 1},
      {"ct_no_table", "ct.dcm", "-ot", 1},
      {"pattern_table", "pattern.dcm", "+ot", 4},
      {"pattern_no_table", "pattern.dcm", "-ot", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / (std::string(c.name) + ".dcm");
    Run_Command(std::string("dcmcjpeg +el +sv 1 +fs 1 ") + c.options + " " + Quote(dir / c.source) + " " +
                Quote(file));
    ASSERT_GT(Items(Read_All(file)), 2 * c.frames + 1) << "the frames should lie in several fragments each";
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({file}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
    ASSERT_EQ(study.Dimension_X, 128);
    ASSERT_EQ(study.Dimension_Y, 128);
    ASSERT_EQ(study.Dimension_Z, c.frames);
    int wrong = 0;
    for (int z = 0; z < c.frames; ++z)
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          const size_t i = size_t(y * 128 + x) * 2;
          const int32_t expected = c.frames == 1 ? int16_t(uint8_t(ct_raw[i]) | uint8_t(ct_raw[i + 1]) << 8)
                                                 : Pattern(x, y, z, 0, 9, 4096);
          wrong += study.Get_Voxel(x, y, z) != expected;
        }
    EXPECT_EQ(wrong, 0);
  }
}

// Empty items before a frame are legitimately empty fragments, however many there are: a file with 300
// of them after its (empty) offset table loads as it does without them.
TEST_F(Study_Fixture, ManyEmptyFragmentsBeforeAFrameAreNoDamage) {
  Make_Dicom(dir / "pattern.dcm", "rows=64 cols=64 frames=2 bits=16 mod=4096 seed=3");
  Write_Files();
  const std::string plain = dir / "plain.dcm";
  Run_Command("dcmcjpeg +el +sv 1 -ot " + Quote(dir / "pattern.dcm") + " " + Quote(plain));
  std::string bytes = Read_All(plain);
  const std::string table("\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff\xfe\xff\x00\xe0\x00\x00\x00\x00", 20);
  const size_t at = bytes.find(table);
  ASSERT_NE(at, std::string::npos);
  std::string empty;
  for (int k = 0; k < 300; ++k) empty += std::string("\xfe\xff\x00\xe0\x00\x00\x00\x00", 8);
  bytes.insert(at + table.size(), empty);
  const std::string padded = dir / "padded.dcm";
  std::ofstream(padded, std::ios::binary) << bytes;

  ASSERT_TRUE(study.Open_Files({padded}, false)) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
  ASSERT_EQ(study.Dimension_Z, 2);
  int wrong = 0;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) wrong += study.Get_Voxel(x, y, z) != Pattern(x, y, z, 0, 3, 4096);
  EXPECT_EQ(wrong, 0);
}
