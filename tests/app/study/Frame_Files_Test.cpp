// Files whose every frame, colour and spacing must be shown as an independent reader gives them: palette
// colour, series of multi-frame files, sequences of defined and undefined length, overlapping slices,
// lossless JPEG offset tables that name too few frames, an empty item inside a frame, and a private
// value of 2.9 GB before the pixels. make_frame_files.py writes the files with pydicom, dcmconv and
// dcmcjpeg, and beside each the values pydicom (or dcmdjpeg) reads from it.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Study_Test_Support.h"

using namespace qrn_study_test;

namespace {

std::string Read_All(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

struct Frame_Files : Study_Fixture {
  // Writes the fixtures of the named parts of make_frame_files.py.
  void Make(const std::string& parts) {
    Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_frame_files.py") + " " +
                Quote(dir.Path().string()) + " " + parts);
  }
  std::string At(const std::string& name) const { return dir / name; }

  // The spacings x, y, z pydicom read from the data set, as the script wrote them beside it.
  std::vector<double> Geometry(const std::string& name) const {
    std::istringstream in(Read_All(At(name + ".geom")));
    std::vector<double> v(3, 0.0);
    in >> v[0] >> v[1] >> v[2];
    EXPECT_TRUE(in) << "no geometry from pydicom for " << name;
    return v;
  }

  // Voxels of the loaded grey volume that differ from the little-endian 16-bit samples of `raw`.
  int Grey_Differences(const std::string& raw) const {
    const std::string v = Read_All(raw);
    EXPECT_EQ(v.size(), size_t(study.Dimension_X) * study.Dimension_Y * study.Dimension_Z * 2);
    int wrong = 0;
    size_t i = 0;
    for (int z = 0; z < study.Dimension_Z; ++z)
      for (int y = 0; y < study.Dimension_Y; ++y)
        for (int x = 0; x < study.Dimension_X && i + 1 < v.size(); ++x, i += 2) {
          const int32_t expected = int32_t(uint8_t(v[i]) | uint8_t(v[i + 1]) << 8);
          wrong += study.Get_Voxel(x, y, z) != expected;
        }
    return wrong;
  }
};

}  // namespace

// An applied palette shows each pixel in the colour pydicom's apply_color_lut gives its index: 16-bit
// entries (by their high byte), 8-bit entries, and a table that maps from index 20 on.
TEST_F(Frame_Files, PaletteColourIsShownInTheColoursOfItsTables) {
  Make("palettes");
  for (const char* name : {"palette", "palette_8bit", "palette_first_20"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({At(std::string(name) + ".dcm")}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
    ASSERT_EQ(study.Samples_Per_Pixel, 3);
    ASSERT_EQ(study.Dimension_X, 16);
    ASSERT_EQ(study.Dimension_Y, 8);
    const std::string rgb = Read_All(At(std::string(name) + ".raw"));
    ASSERT_EQ(rgb.size(), 16u * 8u * 3u);
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const size_t i = size_t(y * 16 + x) * 3;
        const int32_t expected = uint8_t(rgb[i]) << 16 | uint8_t(rgb[i + 1]) << 8 | uint8_t(rgb[i + 2]);
        wrong += study.Get_Voxel(x, y, 0) != expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Palettes that are not applied are refused naming the file and what is not applied.
TEST_F(Frame_Files, PalettesNotAppliedAreRefusedByName) {
  Make("palettes");
  const struct {
    const char* name;
    const char* what;
  } cases[] = {
      {"palette_16bit", "16-bit indices"},
      {"palette_segmented", "segmented colour tables"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.shown.clear();
    const std::string file = At(std::string(c.name) + ".dcm");
    EXPECT_FALSE(study.Open_Files({file}, false));
    ASSERT_EQ(sink.shown.size(), 1u) << ::testing::PrintToString(Texts());
    const std::string& text = sink.shown[0].text;
    EXPECT_NE(text.find("\"" + file + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("PALETTE COLOR"), std::string::npos) << text;
    EXPECT_NE(text.find(c.what), std::string::npos) << text;
  }
}

// Every frame of every file of a series is a slice, in the files' order along the normal (MR, given out
// of order) or as given (NM without orientation), the frames of a file their spacing apart.
TEST_F(Frame_Files, EveryFrameOfEverySeriesFileIsASlice) {
  Make("series");
  for (const char* kind : {"mr", "nm"}) {
    SCOPED_TRACE(kind);
    sink.shown.clear();
    const std::vector<std::string> files = Lines(At(std::string(kind) + "_series.list"));
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(study.Open_Files(files, false)) << ::testing::PrintToString(Texts());
    ASSERT_EQ(study.Dimension_Z, 12);
    EXPECT_DOUBLE_EQ(study.Spacing_Z, 2.0);
    EXPECT_EQ(Grey_Differences(At(std::string(kind) + "_series.raw")), 0);
  }
}

// An Enhanced MR data set reads the same whether dcmconv wrote its sequences and items with defined or
// undefined lengths: the spacing of its Pixel Measures, as pydicom reads it, and its frames.
TEST_F(Frame_Files, SequenceLengthEncodingDoesNotChangeTheGeometry) {
  Make("enhanced");
  for (const char* name : {"enhanced_defined", "enhanced_undefined"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(study.Open_Files({At(std::string(name) + ".dcm")}, false)) << ::testing::PrintToString(Texts());
    const std::vector<double> spacing = Geometry(name);
    EXPECT_DOUBLE_EQ(study.Spacing_X, spacing[0]);
    EXPECT_DOUBLE_EQ(study.Spacing_Y, spacing[1]);
    EXPECT_DOUBLE_EQ(study.Spacing_Z, spacing[2]);
    ASSERT_EQ(study.Dimension_Z, 3);
    EXPECT_EQ(Grey_Differences(At(std::string(name) + ".raw")), 0);
  }
}

// Overlapping slices of a multi-frame NM file without frame positions (thickness 6, spacing 4) lie
// their Spacing Between Slices apart.
TEST_F(Frame_Files, OverlappingFramesLieTheirSpacingApart) {
  Make("overlap");
  ASSERT_TRUE(study.Open_Files({At("nm_overlap.dcm")}, false)) << ::testing::PrintToString(Texts());
  EXPECT_DOUBLE_EQ(study.Spacing_Z, Geometry("nm_overlap")[2]);
  EXPECT_EQ(study.Dimension_Z, 4);
  EXPECT_EQ(Grey_Differences(At("nm_overlap.raw")), 0);
}

// Without a Pixel Spacing, a Pixel Aspect Ratio of 2\1 makes each row twice as high as a column is wide;
// with one, the spacing stands.
TEST_F(Frame_Files, APixelAspectRatioGivesTheRowsTheirHeight) {
  Make("aspect");
  for (const char* name : {"aspect", "aspect_spacing"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({At(std::string(name) + ".dcm")}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
    ASSERT_EQ(study.Dimension_X, 16);
    ASSERT_EQ(study.Dimension_Y, 8);
    const std::vector<double> spacing = Geometry(name);
    EXPECT_DOUBLE_EQ(study.Spacing_X, spacing[0]);
    EXPECT_DOUBLE_EQ(study.Spacing_Y, spacing[1]);
    EXPECT_EQ(Grey_Differences(At(std::string(name) + ".raw")), 0);
  }
}

// Lossless JPEG frames of five fragments each: an offset table of one or two entries for three frames
// is not taken, the frames are found by their start markers; an empty item inside a frame is part of
// it. The values are dcmdjpeg's.
TEST_F(Frame_Files, LosslessJpegFramesAreFoundWhateverTheTableAndEmptyItems) {
  Make("jpeg");
  std::istringstream counts(Read_All(At("jpeg_fragments.txt")));
  int fragments = 0, frames = 0;
  counts >> fragments >> frames;
  ASSERT_EQ(frames, 3);
  ASSERT_GE(fragments, 2 * frames) << "each frame should lie in several fragments";
  for (const char* name : {"jpeg_table_1", "jpeg_table_2", "jpeg_empty_inside"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({At(std::string(name) + ".dcm")}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
    ASSERT_EQ(study.Dimension_Z, 3);
    EXPECT_EQ(Grey_Differences(At(std::string(name) + ".raw")), 0);
  }
}

// A private value of 2.9 GB inside the file (a sparse file) is skipped: the pixels after it load as
// pydicom reads them.
TEST_F(Frame_Files, ALongPrivateValueBeforeThePixelsIsSkipped) {
  Make("long");
  ASSERT_TRUE(study.Open_Files({At("long_private.dcm")}, false)) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
  ASSERT_EQ(study.Dimension_X, 8);
  ASSERT_EQ(study.Dimension_Y, 6);
  EXPECT_EQ(Grey_Differences(At("long_private.raw")), 0);
}
