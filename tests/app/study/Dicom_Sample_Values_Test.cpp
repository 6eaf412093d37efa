// DICOM samples whose values are not the bytes as stored: signed samples in fewer bits than their word,
// unsigned ones with bits above their stored bits, a modality table, colour tables, and full-range YBR
// colour. Files are written by pydicom (and dcmconv, dcmcjpeg); values are compared with pydicom's.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Study_Test_Support.h"

namespace qrn_study_test {
namespace {

using Dicom_Sample_Values = Study_Fixture;

const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

std::string Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of make_sample_values.py, and the values pydicom gives them.
struct Sample_Value_Files : Study_Fixture {
  void Make(const std::string& part) {
    Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_sample_values.py") + " " +
                Quote(dir.Path().string()) + " " + part);
  }
  std::string At(const std::string& name) const { return dir / (name + ".dcm"); }
  // pydicom's value of every voxel (x fastest), as the script wrote them.
  std::vector<int32_t> Expected(const std::string& name) const {
    const std::string bytes = Read_All(dir / (name + ".raw"));
    std::vector<int32_t> v(bytes.size() / 4);
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = int32_t(uint32_t(uint8_t(bytes[4 * i])) | uint32_t(uint8_t(bytes[4 * i + 1])) << 8 |
                     uint32_t(uint8_t(bytes[4 * i + 2])) << 16 | uint32_t(uint8_t(bytes[4 * i + 3])) << 24);
    return v;
  }
  // The loaded slice's values in the study's scale: voxel x slope + intercept.
  std::vector<double> Values() const {
    std::vector<double> v;
    for (int y = 0; y < study.Dimension_Y; ++y)
      for (int x = 0; x < study.Dimension_X; ++x)
        v.push_back(study.Get_Voxel(x, y, 0) * double(study.Header.Rescale_Slope) + study.Header.Rescale_Intercept);
    return v;
  }
  // Opens the file, which must load without a message, and counts the voxels whose value is not pydicom's.
  int Differences(const std::string& name) {
    sink.shown.clear();
    EXPECT_TRUE(study.Open_Files({At(name)}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    const std::vector<int32_t> want = Expected(name);
    const std::vector<double> got = Values();
    EXPECT_EQ(got.size(), want.size());
    int wrong = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) wrong += got[i] != double(want[i]);
    return wrong;
  }
  // Opens the file, which must be refused with one message naming it and holding each of `parts`.
  void Expect_Refused(const std::string& name, const std::vector<std::string>& parts) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files({At(name)}, false));
    ASSERT_EQ(Texts().size(), 1u) << ::testing::PrintToString(Texts());
    const std::string text = Texts()[0];
    std::string quoted(1, '"');
    quoted += At(name);
    quoted += '"';
    EXPECT_NE(text.find(quoted), std::string::npos) << text;
    for (const std::string& part : parts) EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
};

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

// Unsigned samples mean their stored bits only: a CT slice of 12 stored bits whose words carry an overlay
// in bit 12 and stray bits 13-15, its big-endian copy by dcmconv, the same words compressed as lossless
// JPEG, and 6 of 8 bits with bits 6 and 7 set show pydicom's samples masked to Bits Stored.
TEST_F(Sample_Value_Files, UnsignedSamplesKeepOnlyTheirStoredBits) {
  Make("overlay");
  for (const char* name : {"overlay_16_12", "overlay_16_12_big", "overlay_jpeg", "overlay_8_6"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Differences(name), 0);
    const std::vector<int32_t> want = Expected(name);
    ASSERT_FALSE(want.empty());
    // The value range (the information viewer's, the window's bounds) is that of the stored bits.
    const double slope = study.Header.Rescale_Slope, intercept = study.Header.Rescale_Intercept;
    EXPECT_EQ(study.Minimum_Value * slope + intercept, *std::min_element(want.begin(), want.end()));
    EXPECT_EQ(study.Maximum_Value * slope + intercept, *std::max_element(want.begin(), want.end()));
  }
  // A value under the overlay box: its stored bits, through the intercept of -1024.
  ASSERT_TRUE(study.Open_Files({At("overlay_16_12")}, false));
  EXPECT_EQ(Values()[4 * 32 + 6], (6 * 37 + 4 * 101 + 1064) % 4096 - 1024);
}

// A Modality LUT Sequence whose table is a straight line over every stored value is applied as its
// rescale: values and the file's window (given in the table's values) are pydicom's apply_modality_lut.
TEST_F(Sample_Value_Files, ModalityTableIsAppliedAsItsRescale) {
  Make("modality_lut");
  for (const char* name : {"mlut_linear", "mlut_falling_big"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Differences(name), 0);
    const double slope = study.Header.Rescale_Slope, intercept = study.Header.Rescale_Intercept;
    EXPECT_DOUBLE_EQ(study.Level_Presets[0] * slope + intercept, 16000.0);
    EXPECT_DOUBLE_EQ(study.Window_Presets[0] * std::fabs(slope), 32000.0);
  }
  // The same table elements in a VOI LUT Sequence change no value.
  EXPECT_EQ(Differences("voi_curve"), 0);
  EXPECT_EQ(study.Header.Rescale_Slope, 1.0f);
  EXPECT_EQ(study.Header.Rescale_Intercept, 0.0f);
}

// Modality tables that no rescale can hold are refused naming the file and the table.
TEST_F(Sample_Value_Files, ModalityTablesThatAreNoRescaleAreRefusedByName) {
  Make("modality_lut");
  Expect_Refused("mlut_curve", {"Modality LUT Sequence", "(4096\\0\\16) is not a straight line"});
  Expect_Refused("mlut_short",
                 {"Modality LUT Sequence", "(256\\0\\16) maps the stored values 0 to 255, not all of 0 to 4095"});
}

// 8-bit colour table entries two to a word are read in their order in little- and big-endian files (the
// latter dcmconv's copy of the former: both show the colours apply_color_lut gives the little-endian
// file); tables whose bytes contradict their descriptor, or longer than a table can be, are refused by name.
TEST_F(Sample_Value_Files, ColourTablesAreReadAsStoredOrRefusedByName) {
  Make("palette");
  for (const char* name : {"palette_8bit_little", "palette_8bit_big"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({At(name)}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    ASSERT_EQ(study.Samples_Per_Pixel, 3);
    const std::string rgb = Read_All(dir / (std::string(name) + ".raw"));
    ASSERT_EQ(rgb.size(), 16u * 8u * 3u);
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const size_t i = size_t(y * 16 + x) * 3;
        wrong += study.Get_Voxel(x, y, 0) != (uint8_t(rgb[i]) << 16 | uint8_t(rgb[i + 1]) << 8 | uint8_t(rgb[i + 2]));
      }
    EXPECT_EQ(wrong, 0);
  }
  Expect_Refused("palette_16_in_bytes", {"PALETTE COLOR", "(256\\0\\16) does not fit its 256 bytes"});
  Expect_Refused("palette_4096_in_bytes", {"PALETTE COLOR", "(4096\\0\\16) does not fit its 4096 bytes"});
  Expect_Refused("palette_too_long", {"PALETTE COLOR", "red colour table is too long (131074 bytes"});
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
