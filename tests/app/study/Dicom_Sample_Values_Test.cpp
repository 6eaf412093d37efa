// DICOM samples whose values are not the bytes as stored: signed samples in fewer bits than their word,
// and full-range YBR colour. Files are written by pydicom; colour is compared with pydicom's conversion.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Study_Test_Support.h"

namespace qrn_study_test {
namespace {

using Dicom_Sample_Values = Study_Fixture;

const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

TEST_F(Dicom_Sample_Values, SignedSamplesInFewerBitsTakeTheirSign) {
  // Two's complement in the stored bits, the bits above them 0: the values are the signed pattern.
  const struct {
    const char* name;
    std::string args;
  } cases[] = {
      {"12 of 16, little endian", "bits=16 stored=12 signed=1 mask_stored=1 mod=4001"},
      {"12 of 16, big endian", "bits=16 stored=12 signed=1 mask_stored=1 mod=4001 big_endian=1"},
      {"9 of 16", "bits=16 stored=9 signed=1 mask_stored=1 mod=251"},
      {"12 of 16, the bits above already set", "bits=16 stored=12 signed=1 mod=4001"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string f = dir / ("s" + std::to_string(++k) + ".dcm");
    Make_Dicom(f, "rows=40 cols=50 seed=1950 " + c.args);
    Write_Files();
    const int mod = c.args.find("mod=4001") != std::string::npos ? 4001 : 251;
    ASSERT_TRUE(study.Open_Files({f}, false)) << c.name;
    EXPECT_TRUE(Texts().empty()) << c.name;
    int32_t lowest = 1 << 20, highest = -(1 << 20);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) {
        const int32_t want = Pattern(x, y, 0, 0, 1950, mod, true);
        ASSERT_EQ(study.Get_Voxel(x, y, 0), want) << c.name << " " << x << "," << y;
        lowest = std::min(lowest, want);
        highest = std::max(highest, want);
      }
    EXPECT_EQ(study.Minimum_Value, lowest) << c.name;
    EXPECT_EQ(study.Maximum_Value, highest) << c.name;
  }
  // Unsigned samples keep the bits as stored.
  const std::string u = dir / "u.dcm";
  Make_Dicom(u, "rows=40 cols=50 bits=16 stored=12 mod=4001");
  Write_Files();
  ASSERT_TRUE(study.Open_Files({u}, false));
  EXPECT_EQ(study.Get_Voxel(49, 39, 0), Pattern(49, 39, 0, 0, 0, 4001));
}

TEST_F(Dicom_Sample_Values, MonochromeOneIsMirroredWithinItsStoredRange) {
  // The minimum is white: the values are turned end for end within their stored range, so the order of
  // any two is reversed and none leaves the range (signed: -1 - v; unsigned: 2^bits - 1 - v). The window
  // (given in stored values here) is mirrored with them.
  const struct {
    const char* name;
    std::string args;
    bool is_signed;
    int32_t lowest, highest;  // of the stored range
    int32_t window_centre;    // mirrored
  } cases[] = {
      {"signed, 12 of 16", "bits=16 stored=12 signed=1 mask_stored=1 mod=4001", true, -2048, 2047, 59},
      {"signed, 12 of 16, big endian", "bits=16 stored=12 signed=1 mask_stored=1 mod=4001 big_endian=1", true, -2048,
       2047, 59},
      {"signed, 16 of 16", "bits=16 signed=1 mod=4001", true, -32768, 32767, 59},
      {"unsigned, 12 of 16", "bits=16 stored=12 mod=4001", false, 0, 4095, 4095 + 60},
  };
  int k = 0;
  for (const auto& c : cases) {
    std::string name = "m";
    name += std::to_string(++k) + ".dcm";
    const std::string f = dir / name;
    Make_Dicom(f, "rows=20 cols=30 photometric=MONOCHROME1 centers=-60 widths=40 " + c.args);
    Write_Files();
    ASSERT_TRUE(study.Open_Files({f}, false)) << c.name;
    EXPECT_TRUE(study.Inverted_Data) << c.name;
    EXPECT_EQ(study.Level_Presets[0], c.window_centre) << c.name;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const int32_t stored = Pattern(x, y, 0, 0, 0, 4001, c.is_signed);
        const int32_t mirrored = c.lowest + c.highest - stored;
        ASSERT_EQ(study.Get_Voxel(x, y, 0), mirrored) << c.name << " " << x << "," << y;
      }
  }
}

TEST_F(Dicom_Sample_Values, SignedEightBitSamplesAreRefusedByName) {
  const std::string f = dir / "s8.dcm";
  Make_Dicom(f, "bits=8 signed=1");
  Write_Files();
  EXPECT_FALSE(study.Open_Files({f}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + f +
                                              "\": DICOM image with signed 8-bit samples (Pixel Representation 1): this "
                                              "software reads 8-bit samples as unsigned values only."});
}

TEST_F(Dicom_Sample_Values, FullRangeYbrIsShownAsPydicomConvertsIt) {
  for (const char* planar : {"0", "1"}) {
    SCOPED_TRACE(planar);
    const std::string f = dir / ("ybr" + std::string(planar) + ".dcm"), rgb = f + ".rgb";
    // Every channel spans 0..250 in steps that mix the three: strong chroma clips at both ends.
    Make_Dicom(f, std::string("rows=20 cols=30 bits=8 samples=3 photometric=YBR_FULL mod=251 planar=") + planar);
    Write_Files();
    Run_Command("/usr/bin/python3 -c \"import pydicom, numpy; from pydicom.pixel_data_handlers.util import "
                "convert_color_space; d = pydicom.dcmread('" +
                f + "'); a = convert_color_space(d.pixel_array, 'YBR_FULL', 'RGB'); open('" + rgb +
                "', 'wb').write(a.astype(numpy.uint8).tobytes())\"");
    std::ifstream in(rgb, std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(want.size(), 20u * 30u * 3u);
    ASSERT_TRUE(study.Open_Files({f}, false));
    EXPECT_TRUE(Texts().empty());
    int differ = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const size_t at = size_t(y * 30 + x) * 3;
        const int32_t v = study.Get_Voxel(x, y, 0);  // blue, green, red from the low byte up
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        if (r != uint8_t(want[at]) || g != uint8_t(want[at + 1]) || b != uint8_t(want[at + 2])) ++differ;
      }
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(Dicom_Sample_Values, OtherYbrFormsAreRefusedByName) {
  const std::string f = kPydicomFiles + "SC_ybr_full_422_uncompressed.dcm";
  EXPECT_FALSE(study.Open_Files({f}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + f +
                                              "\": DICOM colour image of photometric interpretation YBR_FULL_422: "
                                              "this software converts YBR_FULL colour to RGB, no other YBR form."});
}

}  // namespace
}  // namespace qrn_study_test
