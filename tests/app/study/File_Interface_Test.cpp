#include "app/study/File_Interface_Unit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/study/Study_Test_Support.h"
#include "base/Message_Sink_Unit.h"
#include "readers/regular_file.h"
#include "support/Pydicom_Samples.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
using namespace qrn_study_test;
namespace fs = std::filesystem;

// A big-endian Analyze header: 3 x 2 x 2 signed 16-bit voxels (data type 4), 2 x 2 x 3 mm.
static void Write_Analyze_Header(const std::string& hdr) {
  std::vector<uint8_t> h(348, 0);
  auto put16 = [&h](int at, int16_t v) {
    h[size_t(at)] = uint8_t(v >> 8);
    h[size_t(at + 1)] = uint8_t(v);
  };
  auto put32 = [&h](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[size_t(at + i)] = uint8_t(v >> (24 - 8 * i));
  };
  auto putf = [&put32](int at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(at, v);
  };
  put32(0, 348);
  put16(42, 3);
  put16(44, 2);
  put16(46, 2);
  put16(70, 4);
  put16(72, 16);
  putf(80, 2.0f);
  putf(84, 2.0f);
  putf(88, 3.0f);
  putf(112, 1.0f);
  std::ofstream(hdr, std::ios::binary).write(reinterpret_cast<const char*>(h.data()), 348);
}

TEST_F(Study_Fixture, ShuffledSeriesIsOrderedAlongTheNormal) {
  // Files given as z 5.0, 0.0, 2.5; each file's pattern seed marks its true slice.
  const double zs[] = {5.0, 0.0, 2.5};
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir / ("s" + std::to_string(i) + ".dcm"));
    std::ostringstream args;
    args << "position=0\\0\\" << zs[i] << " seed=" << int(zs[i] * 10) << " patient=P" << i;
    Make_Dicom(files.back(), args.str());
  }
  Write_Files();
  ASSERT_TRUE(study.Open_Files(files, false)) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
  EXPECT_EQ(study.Dimension_Z, 3);
  EXPECT_DOUBLE_EQ(study.Spacing_Z, 2.5);
  EXPECT_TRUE(study.Is_Volume);
  const int seeds[] = {0, 25, 50};
  for (int z = 0; z < 3; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(study.Get_Voxel(x, y, z), Pattern(x, y, 0, 0, seeds[z])) << z;
  EXPECT_EQ(study.Header.Patient_Name, "P0");  // the last slice in slice order is file 0 (z 5.0)
  EXPECT_NE(study.Header_Text.find("=P0\r"), std::string::npos);
  EXPECT_EQ(study.File_List, files);
}

TEST_F(Study_Fixture, IrregularSeriesGiveEveryFileItsOwnSliceAndWarnOnce) {
  const struct {
    const char* name;
    std::vector<double> zs;
    size_t warnings;
  } cases[] = {
      {"a gap before the last", {0.0, 1.0, 2.0, 4.0}, 1},
      // The scout's distance (202.5 mm) taken as the slice spacing is out of proportion to the 1 mm pixels.
      {"a scout and three slices", {-99.48, 103.02, 104.27, 105.52}, 2},
      {"the last just outside", {0.0, 1.0, 2.0, 3.6}, 1},
      {"regular", {0.0, 1.5, 3.0, 4.5}, 0},
  };
  int k = 0;
  for (const auto& c : cases) {
    std::vector<std::string> files;
    ++k;
    for (size_t i = 0; i < c.zs.size(); ++i) {
      // Listed last to first; the seed marks the file's rank in slice order.
      files.insert(files.begin(), dir / ("i" + std::to_string(k) + "_" + std::to_string(i) + ".dcm"));
      Make_Dicom(files.front(), "position=0\\0\\" + std::to_string(c.zs[i]) + " seed=" + std::to_string(10 * i));
    }
    Write_Files();
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files(files, false)) << c.name;
    EXPECT_EQ(sink.shown.size(), c.warnings) << c.name << ::testing::PrintToString(Texts());
    if (!sink.shown.empty()) {
      EXPECT_EQ(sink.shown[0].text, "Volume interrupted. Slices are missing.");
    }
    if (sink.shown.size() == 2) {
      EXPECT_EQ(sink.shown[1].text, "Voxel size 1 x 1 x 202.5 mm is out of proportion; 1 mm is used instead.");
      EXPECT_EQ(study.Spacing_Z, 1.0);
    }
    ASSERT_EQ(study.Dimension_Z, 4) << c.name;
    for (int z = 0; z < 4; ++z) EXPECT_EQ(study.Get_Voxel(1, 1, z), Pattern(1, 1, 0, 0, 10 * z)) << c.name << " " << z;
  }
}

// Stored windows are given in rescaled values; the study keeps stored values, so its presets are too.
TEST_F(Study_Fixture, PresetsAreInStoredValueUnits) {
  const struct {
    const char* args;
    int32_t levels[2], windows[2];
    int32_t top = 0;  // MONOCHROME1: voxels hold top - stored
  } cases[] = {
      {"intercept=-1024 slope=1 centers=40\\-600 widths=400\\1500", {1064, 424}, {400, 1500}},
      {"intercept=-1000 slope=2 centers=0\\100 widths=500\\51", {500, 550}, {250, 26}},  // 25.5 to even
      {"intercept=-1024 slope=0 centers=40 widths=400", {1064, -1}, {400, -1}},          // slope 0 counts as 1
      {"centers=40 widths=400", {40, -1}, {400, -1}},
      // MONOCHROME1 voxels are inverted (v -> 2^stored - 1 - v): the windows are mirrored with them.
      {"stored=12 photometric=MONOCHROME1 centers=1000\\3000 widths=400\\100", {3095, 1095}, {400, 100}, 4095},
      {"stored=12 photometric=MONOCHROME1 intercept=-1024 slope=1 centers=40 widths=400", {3031, -1}, {400, -1}, 4095},
      {"bits=8 photometric=MONOCHROME1 centers=100 widths=50", {155, -1}, {50, -1}, 255},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string file = dir / ("w" + std::to_string(++k) + ".dcm");
    Make_Dicom(file, c.args);
    Write_Files();
    ASSERT_TRUE(study.Open_Files({file}, false)) << c.args;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(study.Level_Presets[i], c.levels[i]) << c.args << " " << i;
      EXPECT_EQ(study.Window_Presets[i], c.windows[i]) << c.args << " " << i;
    }
    // The voxels stay stored values (inverted for MONOCHROME1).
    EXPECT_EQ(study.Get_Voxel(2, 1, 0), c.top ? c.top - Pattern(2, 1, 0, 0) : Pattern(2, 1, 0, 0)) << c.args;
  }
}

// Damage is reported: a short file loads with a warning naming it, a data file that cannot be opened ends
// the load with a message; slices that are never read stay zero, inverted studies included.
TEST_F(Study_Fixture, ShortFileLoadsWithAWarningNamingIt) {
  // The missing part is absent (0, black) in an inverted frame too; the part read is inverted.
  const struct {
    const char* args;
    int32_t top;  // 0: not inverted
    int32_t cut_bytes;
  } cases[] = {
      {"", 0, 10},  // the last 5 of 20 pixels are missing
      {"stored=12 photometric=MONOCHROME1", 4095, 10},
      {"stored=12 photometric=MONOCHROME1", 4095, 11},  // and half of the pixel before them
      {"bits=8 photometric=MONOCHROME1", 255, 5},
  };
  for (const auto& c : cases) {
    const std::string whole = dir / "whole.dcm", cut = dir / "cut.dcm";
    Make_Dicom(whole, std::string("position=0\\0\\0 ") + c.args);
    Make_Dicom(cut, std::string("position=0\\0\\1 truncate=") + std::to_string(c.cut_bytes) + " " + c.args);
    Write_Files();
    const auto shown = [&](int x, int y) { return c.top ? c.top - Pattern(x, y, 0, 0) : Pattern(x, y, 0, 0); };
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{cut}, std::vector<std::string>{whole, cut}}) {
      sink.shown.clear();
      ASSERT_TRUE(study.Open_Files(files, false)) << c.args << ::testing::PrintToString(Texts());
      ASSERT_EQ(sink.shown.size(), 1u) << ::testing::PrintToString(Texts());
      EXPECT_NE(sink.shown[0].text.find("\"" + cut + "\""), std::string::npos) << sink.shown[0].text;
      const int z = study.Dimension_Z - 1;
      EXPECT_EQ(study.Get_Voxel(3, 2, z), shown(3, 2)) << c.args;
      EXPECT_EQ(study.Get_Voxel(4, 2, z), c.cut_bytes == 11 ? 0 : shown(4, 2)) << c.args;
      for (int x = 0; x < 5; ++x) EXPECT_EQ(study.Get_Voxel(x, 3, z), 0) << c.args << " " << x;
      EXPECT_EQ(study.Minimum_Value, 0) << c.args;
      if (c.top) { EXPECT_EQ(study.Maximum_Value, c.top) << c.args; }  // stored 0 at (0, 0)
    }
  }
}

TEST_F(Study_Fixture, DataFileThatCannotBeOpenedIsReported) {
  const std::string hdr = dir / "alone.hdr";
  Write_Analyze_Header(hdr);  // no alone.img beside it
  EXPECT_FALSE(study.Open_Files({hdr}, false));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find("alone"), std::string::npos) << sink.shown[0].text;
}

TEST_F(Study_Fixture, UndecodedSlicesStayZero) {
  // RLE fragments above 1024 bytes (a real slice) and below (a tiny or uniform one).
  for (const std::string args : {"rle=2048 photometric=MONOCHROME1", "rle=2048 photometric=MONOCHROME2",
                                 "rle=16 photometric=MONOCHROME1", "rle=16 photometric=MONOCHROME2"}) {
    const std::string file = dir / "rle.dcm";
    Make_Dicom(file, "bits=8 frames=2 " + args);
    Write_Files();
    const char* photometric = args.c_str();
    ASSERT_TRUE(study.Open_Files({file}, false)) << photometric;
    EXPECT_EQ(study.Dimension_Z, 2);
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(study.Get_Voxel(x, y, z), 0) << photometric;
    EXPECT_EQ(study.Minimum_Value, 0) << photometric;
    EXPECT_EQ(study.Maximum_Value, 0) << photometric;
  }
}

// A refused file is named with the reason; a set of files is refused as not one volume, naming the
// first file that breaks it and why.
TEST_F(Study_Fixture, Refusals) {
  const std::string a = dir / "a.dcm", b = dir / "b.dcm", c = dir / "c.dcm", other = dir / "other.dcm",
                    tilted = dir / "tilted.dcm", taller = dir / "taller.dcm", bytes = dir / "bytes.dcm",
                    text = dir / "notes.txt", missing = dir / "missing.dcm";
  Make_Dicom(a, "series=1.1");
  Make_Dicom(b, "series=1.1 position=0\\0\\1");
  Make_Dicom(c, "series=1.1 position=0\\0\\2");
  Make_Dicom(other, "series=2.2 position=0\\0\\3");
  Make_Dicom(tilted, "series=1.1 position=0\\0\\3 orientation=1\\0\\0\\0\\0.8\\0.6");
  Make_Dicom(taller, "series=1.1 position=0\\0\\3 rows=8");
  Make_Dicom(bytes, "series=1.1 position=0\\0\\3 bits=8");
  std::ofstream(text) << "this is not an image";
  const std::string dicomdir = Copy_Pydicom_Sample("dicomdirtests/DICOMDIR", dir / "DICOMDIR"),
                    report = Copy_Pydicom_Sample("test-SR.dcm", dir / "report.dcm"),
                    plan = Copy_Pydicom_Sample("rtplan.dcm", dir / "plan.dcm");
  ASSERT_FALSE(dicomdir.empty() || report.empty() || plan.empty());
  // An Analyze header written by nibabel whose image file is gone.
  const std::string analyze = dir / "analyze.hdr", analyze_image = dir / "analyze.img";
  Run_Command("/usr/bin/python3 -c \"import sys, nibabel, numpy; nibabel.save(nibabel.AnalyzeImage("
              "numpy.arange(60, dtype=numpy.int16).reshape(5, 4, 3), numpy.eye(4)), sys.argv[1])\" " +
              Quote(analyze));
  ASSERT_TRUE(std::filesystem::remove(analyze_image));
  auto q = [](const std::string& name) { return "\"" + name + "\""; };
  const std::string set = "File integrity failed. Files do not belong to one volume.\n",
                    no_image = ": it holds no image (no pixel data with rows and columns).",
                    dicomdir_text =
                        "File " + q(dicomdir) + ": This DICOM file is a DICOM directory (DICOMDIR)" + no_image;

  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string message;
  };
  const Case cases[] = {
      {"the first file missing", {missing, a}, "File " + q(missing) + " not found."},
      // A name that is no readable file is reported as such.
      {"a file missing", {a, b, missing}, "File " + q(missing) + " not found."},
      {"another series", {a, b, other, c}, set + "File " + q(other) + " belongs to another series than " + q(a) + "."},
      {"another orientation",
       {a, b, tilted},
       set + "File " + q(tilted) + " has another slice orientation than " + q(a) + "."},
      {"another image size",
       {a, taller},
       set + "File " + q(taller) + " has another image size than " + q(a) + ": 5 x 8 pixels, not 5 x 4."},
      {"another sample layout",
       {a, b, bytes},
       set + "File " + q(bytes) + " has another sample layout than " + q(a) +
           ": 1 sample of 8 bits per pixel, not 1 sample of 16 bits."},
      {"a DICOMDIR among the series", {a, b, dicomdir, c}, set + dicomdir_text},
      {"a DICOMDIR first", {dicomdir, a, b}, set + dicomdir_text},
      {"a report among the series",
       {a, report, b},
       set + "File " + q(report) + ": This DICOM file is a Structured Report" + no_image},
      {"a file that is no image among the series",
       {a, b, text},
       set + "File " + q(text) + ": File has wrong DICOM format."},
      // Another series comes before the DICOMDIR: it is the first file that breaks the set.
      {"another series before a DICOMDIR",
       {a, other, dicomdir},
       set + "File " + q(other) + " belongs to another series than " + q(a) + "."},
      // A header whose image file cannot be read breaks the set itself, before or after other files.
      {"an Analyze header without its image first",
       {analyze, a, b},
       set + "File " + q(analyze) + ": File " + q(analyze_image) + " not found."},
      {"an Analyze header without its image after a file",
       {a, analyze, b},
       set + "File " + q(analyze) + ": File " + q(analyze_image) + " not found."},
      {"an RT Plan alone", {plan}, "File " + q(plan) + ": This DICOM file is an RT Plan" + no_image},
      {"a file that is no image alone", {text}, "File " + q(text) + ": File has wrong DICOM format."},
  };
  Write_Files();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files(k.files, false));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].caption, "ERROR");
    EXPECT_EQ(sink.shown[0].text, k.message);
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files(k.files, true));
    EXPECT_TRUE(sink.shown.empty()) << "silent load showed a message";
  }
}

TEST_F(Study_Fixture, SampleLayouts) {
  struct Case {
    const char* name;
    std::string args;
    int bits;
    bool is_signed;
    int samples;
    std::function<int32_t(int, int, int)> expected;
    int32_t minimum, maximum;
    bool inverted;
  };
  const Case cases[] = {
      {"8-bit", "bits=8 frames=2", 8, false, 1, [](int x, int y, int z) { return Pattern(x, y, z, 0); }, 0, 20, false},
      {"16-bit big-endian", "bits=16 frames=2 big_endian=1 seed=1000 mod=5000", 16, false, 1,
       [](int x, int y, int z) { return Pattern(x, y, z, 0, 1000, 5000); }, 1000, 1020, false},
      {"16-bit signed", "bits=16 signed=1 frames=2", 16, true, 1,
       [](int x, int y, int z) { return Pattern(x, y, z, 0, 0, 251, true); }, -125, -105, false},
      {"MONOCHROME1 8-bit", "bits=8 photometric=MONOCHROME1", 8, false, 1,
       [](int x, int y, int) { return 255 - Pattern(x, y, 0, 0); }, 255 - 13, 255, true},
      {"MONOCHROME1 12 of 16", "bits=16 stored=12 photometric=MONOCHROME1", 16, false, 1,
       [](int x, int y, int) { return 4095 - Pattern(x, y, 0, 0); }, 4095 - 13, 4095, true},
      {"RGB interleaved", "bits=8 samples=3 seed=10", 8, false, 3,
       [](int x, int y, int) {
         return (Pattern(x, y, 0, 0, 10) << 16) | (Pattern(x, y, 0, 1, 10) << 8) | Pattern(x, y, 0, 2, 10);
       },
       10, 45, false},
      {"RGB planes", "bits=8 samples=3 seed=10 planar=1", 8, false, 3,
       [](int x, int y, int) {
         return (Pattern(x, y, 0, 0, 10) << 16) | (Pattern(x, y, 0, 1, 10) << 8) | Pattern(x, y, 0, 2, 10);
       },
       10, 45, false},
  };
  int n = 0;
  for (const Case& c : cases) Make_Dicom(dir / ("layout" + std::to_string(n++) + ".dcm"), c.args);
  Write_Files();
  n = 0;
  for (const Case& c : cases) {
    const std::string file = dir / ("layout" + std::to_string(n++) + ".dcm");
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({file}, false)) << c.name << ::testing::PrintToString(Texts());
    EXPECT_EQ(study.Bits_Allocated, c.bits) << c.name;
    EXPECT_EQ(study.Signed_Data, c.is_signed) << c.name;
    EXPECT_EQ(study.Samples_Per_Pixel, c.samples) << c.name;
    EXPECT_EQ(study.Inverted_Data, c.inverted) << c.name;
    EXPECT_EQ(study.Minimum_Value, c.minimum) << c.name;
    EXPECT_EQ(study.Maximum_Value, c.maximum) << c.name;
    for (int z = 0; z < study.Dimension_Z; ++z)
      for (int y = 0; y < study.Dimension_Y; ++y)
        for (int x = 0; x < study.Dimension_X; ++x)
          ASSERT_EQ(study.Get_Voxel(x, y, z), c.expected(x, y, z)) << c.name << " at " << x << "," << y << "," << z;
  }
}

TEST_F(Study_Fixture, RgbBytesGiveTheColourValue) {
  const std::string file = dir / "rgb.dcm";
  // Channel c of pixel (0,0) is 11*c + seed: seed 10 gives 10, 21, 32.
  Make_Dicom(file, "bits=8 samples=3 seed=10 rows=1 cols=1");
  Write_Files();
  ASSERT_TRUE(study.Open_Files({file}, false));
  EXPECT_EQ(study.Get_Voxel(0, 0, 0), 0x000A1520);
  EXPECT_EQ(study.Volume_Data[0], 32);  // stored blue, green, red
  EXPECT_EQ(study.Volume_Data[2], 10);
  TColor_LUT lut{};
  EXPECT_EQ(study.Get_LUT_Color(lut, 0x000A1520), 0x000A1520u);
  EXPECT_EQ(study.Get_Pixel_Type(), 5);
}

TEST_F(Study_Fixture, MultiFrameFileReadsEveryFrameInOrder) {
  const std::string file = dir / "mf.dcm";
  Make_Dicom(file, "frames=5 rows=3 cols=2 spacing=0.5\\0.5 spacing_between=2.0 thickness=2.0");
  Write_Files();
  ASSERT_TRUE(study.Open_Files({file}, false)) << ::testing::PrintToString(Texts());
  EXPECT_EQ(study.Dimension_Z, 5);
  EXPECT_TRUE(study.Is_Volume);
  for (int z = 0; z < 5; ++z) EXPECT_EQ(study.Get_Voxel(1, 2, z), Pattern(1, 2, z, 0));
  EXPECT_DOUBLE_EQ(study.Spacing_X, 0.5);
  EXPECT_GT(study.Spacing_Z, 0.0);
}

TEST(Study, DisplaySizeTable) {
  struct Case {
    int x, y, z;
    double sx, sy, sz;
    int dx, dy, dz;
    double iso;
  };
  const Case cases[] = {
      {512, 512, 60, 0.7, 0.7, 3.0, 512, 512, 257, 0.7},  // 60 x 3.0 / 0.7 = 257.14
      {256, 256, 10, 1.0, 1.0, 1.0, 256, 256, 10, 1.0},
      {100, 50, 1, 0.5, 1.0, -1.0, 100, 100, 1, 0.5},  // one slice: Z keeps its spacing
      {10, 10, 4, 1.0, 1.0, 0.0, 10, 10, 4, 1.0},      // zero slice distance: one step per slice
  };
  for (const Case& c : cases) {
    T_DICOM_Data d;
    d.Dimension_X = c.x;
    d.Dimension_Y = c.y;
    d.Dimension_Z = c.z;
    d.Spacing_X = c.sx;
    d.Spacing_Y = c.sy;
    d.Spacing_Z = c.sz;
    d.Calculate_Display_Size();
    EXPECT_EQ(d.Display_Dimension_X, c.dx);
    EXPECT_EQ(d.Display_Dimension_Y, c.dy);
    EXPECT_EQ(d.Display_Dimension_Z, c.dz);
    EXPECT_DOUBLE_EQ(d.Iso_Spacing[0], c.iso);
    EXPECT_EQ(d.Slice_Count_Axial, c.z);
    EXPECT_EQ(d.Slice_Count_Coronal, c.y);
    EXPECT_EQ(d.Slice_Count_Sagittal, c.x);
    EXPECT_EQ(d.Image_Count_Sagittal, c.x);
  }
  T_DICOM_Data half;  // 2.5 rounds to even
  half.Dimension_X = 5;
  half.Dimension_Y = 2;
  half.Dimension_Z = 2;
  half.Spacing_X = 0.5;
  half.Spacing_Y = 1.0;
  half.Spacing_Z = 1.0;
  half.Calculate_Display_Size();
  EXPECT_EQ(half.Display_Dimension_X, 5);
  EXPECT_EQ(half.Display_Dimension_Y, 4);
  EXPECT_EQ(half.Get_Scaled_Position(0, 3), 6);
  EXPECT_EQ(half.Get_Scaled_Position(2, 3), 3);
  EXPECT_EQ(half.Get_Scaled_Position(7, 3), 0);
  EXPECT_DOUBLE_EQ(half.Get_Plane_Scale_X(2), 0.5);
}

TEST_F(Study_Fixture, PreviewBins) {
  struct Case {
    int cols;
    std::vector<std::pair<int, int>> bins;
  };  // (bin, expected average of x)
  // 512 columns: bin 0 holds x 0..3 (average 1), bin 1 x 4..11 (7), bin 63 x 500..507 (503).
  // 100 columns: step 1.5625, bin 0 holds x 0 (0); bin 1 x 1..2 (1).
  // 32 columns: column c goes to bin c; bins 32..63 stay 0.
  const Case cases[] = {
      {512, {{0, 1}, {1, 7}, {63, 503}}},
      {100, {{0, 0}, {1, 1}}},
      {32, {{0, 0}, {5, 5}, {31, 31}, {32, 0}, {63, 0}}},
  };
  // Values equal to x (mod is larger than every x, rows contribute 3y: one row only).
  for (const Case& c : cases)
    Make_Dicom(dir / ("p" + std::to_string(c.cols) + ".dcm"),
               "rows=1 frames=2 bits=16 mod=100000 cols=" + std::to_string(c.cols));
  Write_Files();
  for (const Case& c : cases) {
    const std::string file = dir / ("p" + std::to_string(c.cols) + ".dcm");
    ASSERT_TRUE(study.Open_Files({file}, false));
    ASSERT_EQ(study.Preview_Axial.size(), size_t(2 * 4096));
    for (auto [bin, average] : c.bins)
      EXPECT_EQ(study.Preview_Axial[size_t(bin * 64)], average) << c.cols << " bin " << bin;
  }
}

TEST_F(Study_Fixture, SliceBitmapsFlipAndInterpolate) {
  // 3 columns, 2 rows, 2 slices; spacing 1 x 1 x 2 mm: coronal and sagittal planes are stretched along z.
  const std::string a = dir / "a.dcm", b = dir / "b.dcm";
  Make_Dicom(a, "rows=2 cols=3 bits=16 mod=1000 seed=0 position=0\\0\\0");
  Make_Dicom(b, "rows=2 cols=3 bits=16 mod=1000 seed=100 position=0\\0\\2");
  Write_Files();
  ASSERT_TRUE(study.Open_Files({a, b}, false));
  ASSERT_EQ(study.Display_Dimension_Z, 4);
  TColor_LUT lut;
  for (int i = 0; i < LUT_Size; ++i) lut[size_t(i)] = TColor32(i - LUT_Offset) & 0xFFFFFF;  // identity

  TBitmap32 axial;
  study.Get_Slice_Bitmap(0, 1, axial, lut);
  ASSERT_EQ(axial.Width(), 3);
  ASSERT_EQ(axial.Height(), 2);
  EXPECT_EQ(axial.Pixel(2, 1), TColor32(100 + 2 + 3));

  // Coronal slice 0 is y = Dimension_Y - 1 = 1; rows run from z high (top) to z low (bottom).
  TBitmap32 coronal;
  study.Get_Slice_Bitmap(1, 0, coronal, lut);
  ASSERT_EQ(coronal.Width(), 3);
  ASSERT_EQ(coronal.Height(), 4);
  const int lo = 0 + 3, hi = 100 + 3;  // x 0, y 1 at z 0 and z 1
  // Display rows from the bottom: z 0, then halfway, then z 1, then past the last interval (last value).
  EXPECT_EQ(coronal.Pixel(0, 3), TColor32(lo));
  EXPECT_EQ(coronal.Pixel(0, 2), TColor32((lo + hi) / 2));
  EXPECT_EQ(coronal.Pixel(0, 1), TColor32(hi));
  EXPECT_EQ(coronal.Pixel(0, 0), TColor32(hi));

  // Sagittal slice 0 is x = Dimension_X - 1 = 2; columns are y.
  TBitmap32 sagittal;
  study.Get_Slice_Bitmap(2, 0, sagittal, lut);
  ASSERT_EQ(sagittal.Width(), 2);
  EXPECT_EQ(sagittal.Pixel(1, 3), TColor32(2 + 3));

  // Out-of-range indexes leave the bitmap alone.
  TBitmap32 untouched(1, 1);
  study.Get_Slice_Bitmap(0, 2, untouched, lut);
  study.Get_Slice_Bitmap(1, -1, untouched, lut);
  EXPECT_EQ(untouched.Width(), 1);
  EXPECT_EQ(study.Get_LUT_Color(lut, -40000), 0u);
}

// Real files, read as shipped (the CT and MR samples carry a TIFF header in their preamble): the voxels
// agree with pydicom's pixel arrays (no rescale).
TEST_F(Study_Fixture, PydicomSamplesAgreeVoxelForVoxel) {
  const std::string data = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
  for (const char* name : {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm"}) {
    const std::string raw = dir / (std::string(name) + ".raw");
    Run_Command("/usr/bin/python3 -c \"import pydicom,numpy; a=pydicom.dcmread('" + data + name +
                "').pixel_array; open('" + raw + "','wb').write(a.astype(a.dtype.newbyteorder('<')).tobytes())\"");
    ASSERT_TRUE(study.Open_Files({data + name}, false)) << name << ::testing::PrintToString(Texts());
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(expected.size(), size_t(study.Frame_Bytes) * study.Dimension_Z) << name;
    EXPECT_EQ(0, std::memcmp(expected.data(), study.Volume_Data, expected.size())) << name;
  }
}

// The sample as shipped: its preamble is a TIFF header whose directory lies past the end of the file, and
// "DICM" stands at 128, so it is read as DICOM.
TEST_F(Study_Fixture, DicomFileWithATiffPreambleIsReadAsDicom) {
  ASSERT_TRUE(study.Open_Files({"/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm"}, false));
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(study.Slice_Count(0), 1);
  EXPECT_EQ(study.Header.Dimension_X, 128);
  EXPECT_EQ(study.Header.Dimension_Y, 128);
}

TEST_F(Study_Fixture, AnalyzePairReadsTheSameWhateverWasOpenedBefore) {
  const std::string hdr = dir / "vol.hdr";
  Write_Analyze_Header(hdr);
  std::string img;
  for (int i = 0; i < 12; ++i) {
    const int16_t v = int16_t(i * 100 - 500);
    img += char(uint16_t(v) >> 8);
    img += char(v & 0xFF);
  }
  std::ofstream(dir / "vol.img", std::ios::binary) << img;
  // First a signed DICOM study with a patient, then the Analyze pair, twice.
  Make_Dicom(dir / "first.dcm", "signed=1 patient=Somebody");
  Write_Files();
  ASSERT_TRUE(study.Open_Files({dir / "first.dcm"}, false));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(study.Open_Files({hdr}, false)) << ::testing::PrintToString(Texts());
    EXPECT_EQ(study.Dimension_X, 3);
    EXPECT_EQ(study.Dimension_Z, 2);
    EXPECT_TRUE(study.Signed_Data);
    EXPECT_DOUBLE_EQ(study.Spacing_Z, 3.0);
    EXPECT_EQ(study.Get_Voxel(0, 0, 0), -500);
    EXPECT_EQ(study.Get_Voxel(2, 1, 1), 600);
    EXPECT_EQ(study.Minimum_Value, -500);
    EXPECT_EQ(study.Maximum_Value, 600);
    EXPECT_EQ(study.Header.Patient_Name, "");
    EXPECT_EQ(study.Header_Text.rfind("Analyze format", 0), 0u);
  }
}

TEST_F(Study_Fixture, AnalyzeImageFileOpensThroughItsHeader) {
  // The volume opened through the image file equals the one opened through the header, whatever the
  // letter case of the header's name.
  Write_Analyze_Header(dir / "PAIR.HDR");
  std::string img;
  for (int i = 0; i < 12; ++i) {
    const int16_t v = int16_t(i * 7 - 30);
    img += char(uint16_t(v) >> 8);
    img += char(v & 0xFF);
  }
  std::ofstream(dir / "PAIR.img", std::ios::binary) << img;
  ASSERT_TRUE(study.Open_Files({dir / "PAIR.HDR"}, false)) << ::testing::PrintToString(Texts());
  std::vector<int32_t> by_header;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) by_header.push_back(study.Get_Voxel(x, y, z));
  const std::string header_text = study.Header_Text;
  ASSERT_TRUE(study.Open_Files({dir / "PAIR.img"}, false)) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
  EXPECT_EQ(study.Dimension_X, 3);
  EXPECT_EQ(study.Dimension_Y, 2);
  EXPECT_EQ(study.Dimension_Z, 2);
  EXPECT_DOUBLE_EQ(study.Spacing_Z, 3.0);
  std::vector<int32_t> by_image;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) by_image.push_back(study.Get_Voxel(x, y, z));
  EXPECT_EQ(by_image, by_header);
  EXPECT_EQ(by_image.front(), -30);
  EXPECT_EQ(study.Header_Text, header_text);

  // Without a header, or beside a header that is not an Analyze header, the message names it.
  std::ofstream(dir / "lone.img", std::ios::binary) << img;
  std::ofstream(dir / "other.img", std::ios::binary) << img;
  std::ofstream(dir / "other.hdr") << "!INTERFILE :=\n";
  const std::pair<std::string, std::string> refusals[] = {
      {dir / "lone.img", "Analyze image file \"" + (dir / "lone.img") + "\" is read through its header \"" +
                             (dir / "lone.hdr") + "\", which is missing."},
      {dir / "other.img", "Analyze image file \"" + (dir / "other.img") + "\" is read through its header \"" +
                              (dir / "other.hdr") + "\", which is not an Analyze header (348 bytes)."},
  };
  for (const auto& [file, message] : refusals) {
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files({file}, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{message});
  }
}

static int Open_Refusing_Locked_Files(const char* name, int flags) {
  if (std::strstr(name, "locked")) {
    errno = EACCES;
    return -1;
  }
  return ::open(name, flags);
}

TEST_F(Study_Fixture, NamesThatCannotBeReadAsFilesSayWhy) {
  const std::string a = dir / "a.dcm", fifo = dir / "fifo.dcm", loop = dir / "loop.dcm", locked = dir / "locked.dcm";
  Make_Dicom(a, "series=1.1");
  Make_Dicom(locked, "series=1.1 position=0\\0\\1");
  Write_Files();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("loop2.dcm", loop);
  fs::create_symlink("loop.dcm", dir / "loop2.dcm");
  // Permissions through the open call: the tests may run as root, whom no mode bits stop.
  Set_Open_Call(&Open_Refusing_Locked_Files);
  struct TCase {
    std::vector<std::string> files;
    std::string message;
  };
  const TCase cases[] = {
      {{dir.Path().string()}, "File \"" + dir.Path().string() + "\" is not a regular file: it is a folder."},
      {{fifo}, "File \"" + fifo + "\" is not a regular file: it is a FIFO."},
      {{a, fifo}, "File \"" + fifo + "\" is not a regular file: it is a FIFO."},
      {{"/dev/null"}, "File \"/dev/null\" is not a regular file: it is a device."},
      {{loop}, "File \"" + loop + "\" cannot be opened: too many levels of symbolic links."},
      {{locked}, "File \"" + locked + "\" cannot be read: permission denied."},
      {{a, locked}, "File \"" + locked + "\" cannot be read: permission denied."},
      {{dir / "missing.dcm"}, "File \"" + (dir / "missing.dcm") + "\" not found."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files(c.files, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
  }
  Set_Open_Call(nullptr);
  sink.shown.clear();
  EXPECT_TRUE(study.Open_Files({a, locked}, false)) << ::testing::PrintToString(Texts());
}

TEST_F(Study_Fixture, MissingDataFileOfAHugeVolumeIsNamed) {
  // A header declaring 30000 x 30000 x 30000 voxels whose image file is missing: the message names the
  // image file instead of running out of memory.
  std::vector<uint8_t> h(348, 0);
  auto put = [&h](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[size_t(at + i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
  };
  put(0, 348, 4);
  put(40, 3, 2);
  for (int at : {42, 44, 46}) put(at, 30000, 2);
  put(70, 4, 2);
  put(72, 16, 2);
  std::ofstream(dir / "huge.hdr", std::ios::binary).write(reinterpret_cast<const char*>(h.data()), 348);
  EXPECT_FALSE(study.Open_Files({dir / "huge.hdr"}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + (dir / "huge.img") + "\" not found."});
}

// The preview grids of all three orientations by hand. Voxel (x, y, z) holds x + 3y + 7z + 17 - 2000
// (signed, mod 4001 never wraps here). 130 columns: step 2.03125, first boundary 1.015625, so bin 0 holds
// x 0..1, bin 32 x 64..66 and bin 63 x 127..128; column 129 falls into no bin. 70 rows: step 1.09375,
// bin 0 holds y 0, bin 5 y 5..6, bin 6 y 7 and bin 63 y 69. 9 frames: frame z in bin z, bins 9..63 empty.
// Averages truncate toward zero.
TEST_F(Study_Fixture, PreviewGridsByHand) {
  Make_Dicom(dir / "v.dcm", "rows=70 cols=130 frames=9 bits=16 signed=1 mod=4001 seed=17");
  Write_Files();
  ASSERT_TRUE(study.Open_Files({dir / "v.dcm"}, false));
  ASSERT_EQ(study.Get_Voxel(129, 69, 8), 129 + 207 + 56 + 17 - 2000);
  ASSERT_EQ(study.Preview_Axial.size(), size_t(9 * 4096));
  ASSERT_EQ(study.Preview_Coronal.size(), size_t(70 * 4096));
  ASSERT_EQ(study.Preview_Sagittal.size(), size_t(130 * 4096));
  auto at = [](const std::vector<int32_t>& grid, int slice, int column_bin, int row_bin) {
    return grid[size_t(slice) * 4096 + size_t(column_bin) * 64 + size_t(row_bin)];
  };
  struct Case {
    int orientation, slice, column_bin, row_bin, average;
  };
  const Case cases[] = {
      // Axial slice z: x 0..1, y 0: (-1983 - 1982) / 2 = -1982.5.
      {0, 0, 0, 0, -1982},
      // x 64..66, y 5..6, z 4: mean 65 + 16.5 + 28 - 1983.
      {0, 4, 32, 5, -1873},
      {0, 8, 63, 63, -1592},  // x 127..128, y 69, z 8: 127.5 + 207 + 56 - 1983
      {0, 0, 63, 6, -1834},   // x 127..128, y 7: 127.5 + 21 - 1983
      // Coronal slice y: columns x, rows z.
      {1, 6, 63, 8, -1781},  // x 127..128, y 6, z 8: 127.5 + 18 + 56 - 1983
      {1, 0, 32, 0, -1918},  // x 64..66, z 0: 65 - 1983
      {1, 0, 32, 9, 0},      // no frame 9
      // Sagittal slice x: columns y, rows z.
      {2, 129, 5, 2, -1823},  // y 5..6, z 2: 129 + 16.5 + 14 - 1983
      {2, 0, 63, 0, -1776},   // y 69: 207 - 1983
      {2, 0, 6, 3, -1941},    // y 7, z 3: 21 + 21 - 1983
      {2, 5, 0, 63, 0},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t>& grid = c.orientation == 0   ? study.Preview_Axial
                                       : c.orientation == 1 ? study.Preview_Coronal
                                                            : study.Preview_Sagittal;
    EXPECT_EQ(at(grid, c.slice, c.column_bin, c.row_bin), c.average)
        << "orientation " << c.orientation << " slice " << c.slice << " bins " << c.column_bin << ", " << c.row_bin;
  }
  // Bins past the 9 frames stay empty in every coronal and sagittal grid.
  for (int s = 0; s < 70; ++s)
    for (int r = 9; r < 64; ++r) ASSERT_EQ(at(study.Preview_Coronal, s, 10, r), 0) << s << " " << r;
  for (int s = 0; s < 130; ++s)
    for (int r = 9; r < 64; ++r) ASSERT_EQ(at(study.Preview_Sagittal, s, 10, r), 0) << s << " " << r;
}
