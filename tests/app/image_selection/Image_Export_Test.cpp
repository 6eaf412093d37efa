// The slice export: format, geometry and rescaling against the study's voxels, file names, Fit_Rect, and
// TIFF files read back with libtiff and with the libtiff tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <csignal>

#include "app/image_selection/Image_Export_Model.h"
#include "app/image_selection/Tiff_Export_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Kept_File_Unit.h"
#include "support/Child_Process.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// A study of x x y x z voxels filled in place: grey samples of 1 or 2 bytes, or RGB colours (3 bytes).
void Make_Study(T_DICOM_Data& d, int32_t x, int32_t y, int32_t z, int samples, int bytes, bool is_signed,
                int32_t (*value)(int, int, int)) {
  d.Dimension_X = x;
  d.Dimension_Y = y;
  d.Dimension_Z = z;
  d.Slice_Count_Axial = z;
  d.Slice_Count_Coronal = y;
  d.Slice_Count_Sagittal = x;
  d.Samples_Per_Pixel = samples;
  d.Sample_Bytes = bytes;
  d.Bits_Allocated = d.Bits_Stored = 8 * bytes;
  d.Bits_Per_Pixel = samples == 1 ? 8 * bytes : 24;
  d.Signed_Data = is_signed;
  d.Slice_Bytes = d.Frame_Bytes = x * y * samples * bytes;
  ASSERT_TRUE(d.Allocate_Volume(true));
  for (int k = 0; k < z; ++k)
    for (int j = 0; j < y; ++j)
      for (int i = 0; i < x; ++i) d.Set_Voxel(i, j, k, value(i, j, k));
  d.Calculate_Minimum_Maximum();
}

// Distinct values for every voxel of a 5 x 4 x 3 volume.
int32_t Coded(int x, int y, int z) { return 100 * z + 10 * y + x; }

struct TTiff_Read {
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, photometric = 0, format = 0;
  std::vector<uint8_t> data;  // rows top to bottom
};

// Reads a whole TIFF with libtiff.
bool Read_Tiff(const std::string& path, TTiff_Read& r) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &r.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &r.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &r.bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &r.format);
  const tmsize_t line = TIFFScanlineSize(tif);
  r.data.resize(size_t(line) * r.height);
  bool ok = true;
  for (uint32_t y = 0; ok && y < r.height; ++y) ok = TIFFReadScanline(tif, r.data.data() + size_t(line) * y, y) == 1;
  TIFFClose(tif);
  return ok;
}

uint16_t Sample16(const TTiff_Read& r, uint32_t c, uint32_t row) {
  uint16_t v;
  std::memcpy(&v, r.data.data() + (size_t(row) * r.width + c) * 2, 2);
  return v;
}

std::string Run_Command(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << command;
  return out;
}

std::vector<std::string> Files_In(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

TEST(Image_Export, FormatsByLayout) {
  struct Case {
    int samples, bytes;
    TExport_Format format;
  } cases[] = {{1, 1, TExport_Format::Grey_8}, {1, 2, TExport_Format::Grey_16}, {3, 1, TExport_Format::RGB_24},
               {4, 1, TExport_Format::RGB_24}, {3, 2, TExport_Format::None},    {1, 4, TExport_Format::None},
               {2, 1, TExport_Format::None},   {0, 0, TExport_Format::None}};
  for (const Case& c : cases) EXPECT_EQ(Export_Format(c.samples, c.bytes), c.format) << c.samples << " x " << c.bytes;
}

TEST(Image_Export, RescaleTable) {
  struct Case {
    int32_t min, max;
    int bits;
    int32_t v;
    uint32_t out;
  } cases[] = {
      {-1000, 3000, 16, -1000, 0},
      {-1000, 3000, 16, 3000, 65535},
      {-1000, 3000, 16, 0, 16384},
      {0, 255, 8, 0, 0},
      {0, 255, 8, 255, 255},
      {0, 255, 8, 77, 77},
      {0, 4095, 16, 4095, 65535},
      {10, 20, 8, 15, 128},  // 127.5 rounds to even
      {7, 7, 16, 7, 0},
      {7, 7, 8, 7, 0},  // no range: flat
      {0, 100, 8, -5, 0},
      {0, 100, 8, 500, 255},
      {-32768, 32767, 16, 32767, 65535},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TExport_Scale(c.min, c.max, c.bits)(c.v), c.out) << c.min << ".." << c.max << " " << c.v;
}

TEST(Image_Export, GeometryFollowsGetVoxel) {
  T_DICOM_Data d;
  Make_Study(d, 5, 4, 3, 1, 1, false, Coded);
  // The table's own words: coronal position 0 is the voxel row Y - 1, the highest slice at the top.
  const TSlice_Geometry coronal{1, 0, 5, 4, 3};
  EXPECT_EQ(coronal.Voxel(0, 0), (TVoxel_Index{0, 3, 2}));
  const TSlice_Geometry sagittal{2, 1, 5, 4, 3};
  EXPECT_EQ(sagittal.Voxel(2, 2), (TVoxel_Index{3, 2, 0}));

  d.Minimum_Value = 0;  // 8 bits of 0..255 are written unchanged
  d.Maximum_Value = 255;
  struct Case {
    uint8_t orientation;
    int32_t position, width, height;
  } cases[] = {{0, 2, 5, 4}, {0, 0, 5, 4}, {1, 0, 5, 3}, {1, 3, 5, 3}, {2, 0, 4, 3}, {2, 4, 4, 3}};
  for (const Case& c : cases) {
    TExport_Picture p;
    ASSERT_TRUE(Build_Export_Picture(d, c.orientation, c.position, p));
    EXPECT_EQ(p.Width, c.width);
    EXPECT_EQ(p.Height, c.height);
    for (int r = 0; r < p.Height; ++r)
      for (int col = 0; col < p.Width; ++col) {
        // Independent of the geometry code: the voxel the image viewer shows there.
        int32_t want;
        if (c.orientation == 0)
          want = Coded(col, r, c.position);
        else if (c.orientation == 1)
          want = Coded(col, 3 - c.position, 2 - r);
        else
          want = Coded(4 - c.position, col, 2 - r);
        ASSERT_EQ(p.Data[size_t(r) * p.Width + col], want) << int(c.orientation) << " " << c.position;
      }
  }
  TExport_Picture p;
  EXPECT_FALSE(Build_Export_Picture(d, 0, 3, p));  // past the last slice
  EXPECT_FALSE(Build_Export_Picture(d, 1, -1, p));
  EXPECT_FALSE(Build_Export_Picture(d, 4, 0, p));  // a cell without slice
  EXPECT_TRUE(p.Data.empty());
}

TEST(Image_Export, FileNames) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"/a/scan", "/a/scan.tif"},      {"/a/scan.tif", "/a/scan.tif"}, {"/a/scan.TIF", "/a/scan.tif"},
               {"/a/scan.tiff", "/a/scan.tif"}, {"/a/scan.png", "/a/scan.tif"}, {"/a.b/scan", "/a.b/scan.tif"},
               {"/a/x.y.tif", "/a/x.y.tif"},    {"/a/scan.", "/a/scan.tif"},    {"scan", "scan.tif"}};
  for (const Case& c : cases) EXPECT_EQ(Tiff_File_Name(c.in), c.out) << c.in;
}

TEST(Image_Export, FitRect) {
  struct Case {
    TRect_I source, target, result;
  } cases[] = {
      // A landscape picture on a portrait page: full width, centred vertically.
      {{0, 0, 200, 100}, {0, 0, 600, 800}, {0, 250, 600, 550}},
      // A portrait picture on a landscape page: full height, centred horizontally.
      {{0, 0, 100, 200}, {0, 0, 800, 600}, {250, 0, 550, 600}},
      {{0, 0, 64, 64}, {10, 20, 110, 70}, {35, 20, 85, 70}},
      {{0, 0, 3, 1}, {0, 0, 10, 10}, {0, 3, 10, 6}},
      {{0, 0, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TRect_I r{-1, -1, -1, -1};
    Fit_Rect(c.source, c.target, r);
    EXPECT_EQ(r, c.result) << c.source.Right << "x" << c.source.Bottom << " in " << c.target.Right << "x"
                           << c.target.Bottom;
  }
  TRect_I kept{1, 2, 3, 4};
  Fit_Rect({0, 0, 0, 10}, {0, 0, 100, 100}, kept);  // no width: unchanged
  EXPECT_EQ(kept, (TRect_I{1, 2, 3, 4}));
}

TEST(Image_Export, SixteenBitSignedReadBackWithLibtiff) {
  TScratch_Folder dir("qrn_export");
  T_DICOM_Data d;
  // -1000 .. 3000 with a 0 at (1, 2) of slice 1.
  Make_Study(d, 4, 3, 2, 1, 2, true, [](int x, int y, int z) {
    if (x == 0 && y == 0 && z == 1) return -1000;
    if (x == 3 && y == 2 && z == 1) return 3000;
    if (x == 1 && y == 2) return 0;
    return 100 * x - 50 * y;
  });
  ASSERT_EQ(d.Minimum_Value, -1000);
  ASSERT_EQ(d.Maximum_Value, 3000);
  const std::string path = dir / "slice.tif";
  ASSERT_TRUE(Export_Slice_Tiff(d, 0, 1, path));
  TTiff_Read r;
  ASSERT_TRUE(Read_Tiff(path, r));
  EXPECT_EQ(r.width, 4u);
  EXPECT_EQ(r.height, 3u);
  EXPECT_EQ(r.samples, 1);
  EXPECT_EQ(r.bits, 16);
  EXPECT_EQ(r.photometric, PHOTOMETRIC_MINISBLACK);
  EXPECT_EQ(r.format, SAMPLEFORMAT_UINT);
  EXPECT_EQ(Sample16(r, 0, 0), 0);
  EXPECT_EQ(Sample16(r, 3, 2), 65535);
  EXPECT_EQ(Sample16(r, 1, 2), 16384);
  const TExport_Scale scale(-1000, 3000, 16);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Sample16(r, x, y), scale(d.Get_Voxel(x, y, 1))) << x << "," << y;
  // The file is no longer than the picture and its directory need (no trailing garbage from a temp file).
  EXPECT_EQ(Files_In(dir.Path()), std::vector<std::string>{"slice.tif"});
}

TEST(Image_Export, EightBitAndRgbReadBackWithTheTiffTools) {
  TScratch_Folder dir("qrn_export");
  T_DICOM_Data grey;
  Make_Study(grey, 6, 5, 4, 1, 1, false, [](int x, int y, int z) { return 40 * z + 7 * y + x; });
  grey.Minimum_Value = 0;
  grey.Maximum_Value = 255;
  const std::string g = dir / "grey.tif";
  ASSERT_TRUE(Export_Slice_Tiff(grey, 2, 1, g));  // sagittal: Y x Z
  const std::string info = Run_Command("tiffinfo " + g + " 2>&1");
  EXPECT_NE(info.find("Image Width: 5 Image Length: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("min-is-black"), std::string::npos) << info;
  TTiff_Read r;
  ASSERT_TRUE(Read_Tiff(g, r));
  for (uint32_t row = 0; row < 4; ++row)
    for (uint32_t c = 0; c < 5; ++c) EXPECT_EQ(r.data[row * 5 + c], grey.Get_Voxel(6 - 1 - 1, c, 4 - 1 - row));

  T_DICOM_Data rgb;
  Make_Study(rgb, 3, 2, 2, 3, 1, false,
             [](int x, int y, int z) { return (x * 80) | (y * 100) << 8 | (z * 200) << 16; });
  const std::string c = dir / "rgb.tif";
  ASSERT_TRUE(Export_Slice_Tiff(rgb, 1, 0, c));  // coronal position 0: row y = 1
  const std::string dump = Run_Command("tiffdump " + c + " 2>&1");
  EXPECT_NE(dump.find("Photometric (262) SHORT (3) 1<2>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("SamplesPerPixel (277) SHORT (3) 1<3>"), std::string::npos) << dump;
  ASSERT_TRUE(Read_Tiff(c, r));
  ASSERT_EQ(r.samples, 3);
  for (uint32_t row = 0; row < 2; ++row)
    for (uint32_t x = 0; x < 3; ++x) {
      const uint8_t* px = r.data.data() + (row * 3 + x) * 3;
      // A colour voxel is 0x00RRGGBB; the file holds red, green, blue.
      EXPECT_EQ(px[0], (1 - row) * 200);
      EXPECT_EQ(px[1], 100);  // y = 1
      EXPECT_EQ(px[2], x * 80);
    }
}

// The resolution tags of a written file through libtiff: false when the file has none.
struct TResolution {
  float x = 0, y = 0;
  uint16_t unit = 0;
};
bool Read_Resolution(const std::string& path, TResolution& r) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  const bool has =
      TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.x) == 1 && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.y) == 1;
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.unit);
  TIFFClose(tif);
  return has;
}

// The slice's two spacings become the resolution in pixels per centimetre; an unknown (0 or missing)
// spacing writes none.
TEST(Image_Export, ResolutionFromTheSliceSpacings) {
  TScratch_Folder dir("qrn_export");
  const struct {
    const char* name;
    uint8_t orientation;
    double sx, sy, sz;
    bool written;
    float x, y;  // pixels per centimetre
  } cases[] = {
      {"axial", 0, 0.9, 0.8, 1.5, true, 10 / 0.9f, 10 / 0.8f},
      {"coronal", 1, 0.9, 0.8, 1.5, true, 10 / 0.9f, 10 / 1.5f},
      {"sagittal", 2, 0.9, 0.8, 1.5, true, 10 / 0.8f, 10 / 1.5f},
      {"sagittal, zero slice spacing", 2, 0.9, 0.9, 0.0, false, 0, 0},
      {"axial, zero slice spacing", 0, 0.9, 0.9, 0.0, true, 10 / 0.9f, 10 / 0.9f},
      {"coronal, missing spacings", 1, -1.0, -1.0, -1.0, false, 0, 0},
      {"axial, not a number", 0, std::nan(""), 0.5, 1.0, false, 0, 0},
  };
  for (const auto& c : cases) {
    T_DICOM_Data d;
    Make_Study(d, 5, 4, 3, 1, 2, false, Coded);
    d.Spacing_X = c.sx;
    d.Spacing_Y = c.sy;
    d.Spacing_Z = c.sz;
    const std::string path = dir / "res.tif";
    ASSERT_TRUE(Export_Slice_Tiff(d, c.orientation, 1, path)) << c.name;
    TResolution r;
    ASSERT_EQ(Read_Resolution(path, r), c.written) << c.name;
    if (!c.written) continue;
    EXPECT_NEAR(r.x, c.x, 1e-4) << c.name;
    EXPECT_NEAR(r.y, c.y, 1e-4) << c.name;
    EXPECT_EQ(r.unit, RESUNIT_CENTIMETER) << c.name;
  }
}

// Other readers see the pixel aspect: a sagittal slice of 0.9 mm pixels and 1.5 mm slices.
TEST(Image_Export, OtherReadersSeeThePixelAspect) {
  TScratch_Folder dir("qrn_export");
  T_DICOM_Data d;
  Make_Study(d, 8, 6, 4, 1, 1, false, [](int x, int y, int z) { return x + y + z; });
  d.Spacing_X = d.Spacing_Y = 0.9;
  d.Spacing_Z = 1.5;
  const std::string path = dir / "sagittal.tif";
  ASSERT_TRUE(Export_Slice_Tiff(d, 2, 3, path));
  const std::string info = Run_Command("tiffinfo " + path + " 2>&1");
  EXPECT_NE(info.find("Resolution: 11.1111, 6.66667 pixels/cm"), std::string::npos) << info;
  // Each reader prints the height of a pixel over its width.
  const std::string script =
      "import sys, tifffile\n"
      "from PIL import Image\n"
      "with tifffile.TiffFile(sys.argv[1]) as t:\n"
      "    tags = t.pages[0].tags\n"
      "    x = tags['XResolution'].value; y = tags['YResolution'].value\n"
      "    unit = int(tags['ResolutionUnit'].value)\n"
      "    print('tifffile %d %.4f' % (unit, (x[0] / x[1]) / (y[0] / y[1])))\n"
      "im = Image.open(sys.argv[1])\n"
      "dpi = im.info['dpi']\n"
      "print('PIL %.4f %.1f' % (dpi[0] / dpi[1], dpi[0]))\n";
  std::ofstream(dir / "aspect.py") << script;
  const std::string out = Run_Command("/usr/bin/python3 " + (dir / "aspect.py") + " " + path + " 2>&1");
  EXPECT_NE(out.find("tifffile 3 1.6667"), std::string::npos) << out;
  EXPECT_NE(out.find("PIL 1.6667 28.2"), std::string::npos) << out;  // 10 / 0.9 pixels/cm = 28.2 dpi
}

// An exported slice opened again is a study of that slice at its own pixel size, in millimetres.
TEST(Image_Export, ExportedSliceOpensAgainAtItsSize) {
  TScratch_Folder dir("qrn_export");
  const struct {
    const char* name;
    uint8_t orientation;
    double width, height;  // of a pixel of the slice, in millimetres
  } cases[] = {
      {"axial", 0, 0.9, 0.8},
      {"coronal", 1, 0.9, 1.5},
      {"sagittal", 2, 0.8, 1.5},
  };
  T_DICOM_Data d;
  Make_Study(d, 8, 6, 4, 1, 2, false, Coded);
  d.Spacing_X = 0.9;
  d.Spacing_Y = 0.8;
  d.Spacing_Z = 1.5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / (std::string(c.name) + ".tif");
    ASSERT_TRUE(Export_Slice_Tiff(d, c.orientation, 1, path));
    T_DICOM_Data back;
    ASSERT_TRUE(back.Open_Files({path}, true));
    EXPECT_EQ(back.Dimension_Z, 1);
    // The resolution is stored as a fraction of 32-bit numbers.
    EXPECT_NEAR(back.Spacing_X, c.width, 1e-6);
    EXPECT_NEAR(back.Spacing_Y, c.height, 1e-6);
  }
}

TEST(Image_Export, FlatStudyWritesAFlatPicture) {
  TScratch_Folder dir("qrn_export");
  T_DICOM_Data d;
  Make_Study(d, 4, 4, 2, 1, 2, false, [](int, int, int) { return 1234; });
  ASSERT_EQ(d.Minimum_Value, d.Maximum_Value);
  ASSERT_TRUE(Export_Slice_Tiff(d, 0, 0, dir / "flat.tif"));
  TTiff_Read r;
  ASSERT_TRUE(Read_Tiff(dir / "flat.tif", r));
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(Sample16(r, i % 4, i / 4), 0);
}

TEST(Image_Export, WriteErrorsLeaveNoFileUnderTheName) {
  TScratch_Folder dir("qrn_export");
  T_DICOM_Data d;
  Make_Study(d, 64, 64, 2, 1, 2, false, Coded);

  // A folder that does not exist, and one without write rights (root writes anywhere, so it gets /proc).
  const std::string missing = dir / "no/such/folder/x.tif";
  EXPECT_THROW(Export_Slice_Tiff(d, 0, 0, missing), ETiff_Write_Error);
  fs::create_directory(dir.Path() / "locked");
  fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string locked = ::geteuid() == 0 ? std::string("/proc/qrn_export_test.tif") : dir / "locked/x.tif";
  try {
    Export_Slice_Tiff(d, 0, 0, locked);
    ADD_FAILURE() << "no error for " << locked;
  } catch (const ETiff_Write_Error& e) {
    EXPECT_NE(e.Message().find(locked), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(fs::exists(locked));

  // A full disk, by the file size limit: the write fails, the earlier file keeps its contents and no
  // temporary file is left.
  const std::string path = dir / "full.tif";
  std::ofstream(path) << "earlier";
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool thrown = false;
  try {
    Export_Slice_Tiff(d, 0, 0, path);  // 8 KB of samples
  } catch (const ETiff_Write_Error&) {
    thrown = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(thrown);
  std::ifstream in(path);
  std::string contents;
  std::getline(in, contents);
  EXPECT_EQ(contents, "earlier");
  auto names = Files_In(dir.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"full.tif", "locked"}));
}

TEST(Image_Export, ReplacesAnExistingFileWhole) {
  TScratch_Folder dir("qrn_export");
  T_DICOM_Data d;
  Make_Study(d, 8, 8, 1, 1, 1, false, Coded);
  const std::string path = dir / "x.tif";
  std::ofstream(path) << std::string(100000, 'z');
  ASSERT_TRUE(Export_Slice_Tiff(d, 0, 0, path));
  TTiff_Read r;
  ASSERT_TRUE(Read_Tiff(path, r));
  EXPECT_LT(fs::file_size(path), 1000u);
  EXPECT_EQ(r.width, 8u);
}

// ---- saving over an existing file ----

namespace {

// A grey 16-bit picture of 600 x 600 pixels: its strips take many writes.
TExport_Picture Grey_Picture() {
  TExport_Picture p;
  p.Width = p.Height = 600;
  p.Samples_Per_Pixel = 1;
  p.Bits_Per_Sample = 16;
  p.Data.resize(size_t(p.Width) * size_t(p.Height) * 2);
  for (size_t i = 0; i < p.Data.size(); ++i) p.Data[i] = uint8_t(i * 7);
  return p;
}

std::string Bytes_Of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t Mode_Of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An export over a file of mode 0444 and one of 0600 in `folder`, as the user running it; 0 when the
// read-only file is refused by name and reason and left as it was, and the private file stays private.
int Read_Only_And_Private(const std::string& folder) {
  const TExport_Picture picture = Grey_Picture();
  const std::string read_only = folder + "/read-only.tif", own = folder + "/private.tif";
  std::ofstream(read_only) << "earlier";
  std::ofstream(own) << "earlier";
  if (::chmod(read_only.c_str(), 0444) != 0 || ::chmod(own.c_str(), 0600) != 0) return 2;
  try {
    Write_Tiff(read_only, picture);
    std::fprintf(stderr, "a read-only file was replaced\n");
    return 3;
  } catch (const ETiff_Write_Error& e) {
    if (e.Message() != "Cannot write \"" + read_only + "\": Permission denied") {
      std::fprintf(stderr, "message: %s\n", e.Message().c_str());
      return 4;
    }
  }
  if (Bytes_Of(read_only) != "earlier" || Mode_Of(read_only) != 0444) return 5;
  Write_Tiff(own, picture);
  TTiff_Read r;
  if (!Read_Tiff(own, r) || r.width != 600u) return 6;
  if (Mode_Of(own) != 0600) {
    std::fprintf(stderr, "mode %o\n", unsigned(Mode_Of(own)));
    return 7;
  }
  if (Files_In(folder).size() != 2) return 8;  // no temporary left
  return 0;
}

}  // namespace

QRN_CHILD_ENTRY(Export_Over_Read_Only) { return Read_Only_And_Private(args.at(0)); }

// A file the user may not write is not replaced, though the folder allows it; a private file stays
// private. Root writes any file, so as root the check runs as the user nobody (setpriv).
TEST(Image_Export, AReadOnlyFileIsRefusedAndAPrivateOneStaysPrivate) {
  TScratch_Folder dir("qrn_export");
  ::chmod(dir.Path().c_str(), 0777);
  int status = -1;
  if (::geteuid() != 0) {
    status = Read_Only_And_Private(dir.Path().string());
  } else {
    ASSERT_TRUE(fs::exists("/usr/bin/setpriv"));
    status = qrn::test::Run_Program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     qrn::test::Own_Program(), "--qrn-child-entry", "Export_Over_Read_Only",
                                     dir.Path().string()})
                 .status;
  }
  EXPECT_EQ(status, 0);
}

// A symbolic link is written through to its target (the link stays), a hard link stays one file.
TEST(Image_Export, LinksAreWrittenThrough) {
  TScratch_Folder dir("qrn_export");
  const TExport_Picture picture = Grey_Picture();
  fs::create_directory(dir.Path() / "pictures");
  const std::string target = dir / "pictures/slice.tif";
  std::ofstream(target) << "earlier";
  ::chmod(target.c_str(), 0640);
  fs::create_symlink("pictures/slice.tif", dir.Path() / "link.tif");
  Write_Tiff(dir / "link.tif", picture);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.tif"));
  TTiff_Read r;
  ASSERT_TRUE(Read_Tiff(target, r));
  EXPECT_EQ(r.width, 600u);
  EXPECT_EQ(Mode_Of(target), 0640u);

  const std::string first = dir / "first.tif", second = dir / "second.tif";
  std::ofstream(first) << std::string(5000000, 'z');  // longer than the picture: cut to it
  fs::create_hard_link(first, second);
  Write_Tiff(second, picture);
  EXPECT_EQ(fs::hard_link_count(first), 2u);
  EXPECT_TRUE(fs::equivalent(first, second));
  const std::string bytes = Bytes_Of(first);
  EXPECT_LT(bytes.size(), 1000000u);
  ASSERT_TRUE(Read_Tiff(first, r));
  EXPECT_EQ(r.width, 600u);
  EXPECT_EQ(r.data, picture.Data);
  auto names = Files_In(dir.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"first.tif", "link.tif", "pictures", "second.tif"}));
}

namespace {

// Writes fail as on a full disk, after `g_writes_left` successful ones.
int g_writes_left = 0;
ssize_t Full_Disk_Write(int fd, const void* data, size_t size) {
  if (g_writes_left-- > 0) return ::write(fd, data, size);
  errno = ENOSPC;
  return -1;
}

}  // namespace

// A full disk is named as the system names it, whether the header or a strip meets it, and the earlier
// file keeps its contents (a plain file and one of two hard links); no temporary file is left.
TEST(Image_Export, AFullDiskIsNamedAndTheOldFileKept) {
  TScratch_Folder dir("qrn_export");
  const TExport_Picture picture = Grey_Picture();
  const std::string plain = dir / "new.tif", linked = dir / "linked.tif";
  std::ofstream(plain) << "earlier";
  std::ofstream(linked) << "earlier";
  fs::create_hard_link(linked, dir / "other.tif");
  for (const std::string& path : {plain, linked})
    for (int writes : {0, 5, 60}) {
      g_writes_left = writes;
      Set_Kept_File_Write_Function(Full_Disk_Write);
      std::string message;
      try {
        Write_Tiff(path, picture);
      } catch (const ETiff_Write_Error& e) {
        message = e.Message();
      }
      Set_Kept_File_Write_Function(nullptr);
      EXPECT_EQ(message, "Cannot write \"" + path + "\": No space left on device") << writes;
      EXPECT_EQ(Bytes_Of(path), "earlier") << path << " after " << writes << " writes";
    }
  EXPECT_EQ(Bytes_Of(dir / "other.tif"), "earlier");
  auto names = Files_In(dir.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"linked.tif", "new.tif", "other.tif"}));
}

// Every legal name is written, the longest too (the temporary file's name keeps within the limit), and
// an existing file of such a name is replaced.
TEST(Image_Export, TheLongestNamesAreWritten) {
  TScratch_Folder dir("qrn_export");
  const TExport_Picture picture = Grey_Picture();
  const long limit = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GE(limit, 255);
  for (const size_t length : {size_t(248), size_t(250), size_t(limit)}) {
    // A two-byte character where the temporary's name is cut.
    std::string name = length >= 252 ? std::string(246, 'n') + "\xc3\xa4" : std::string();
    name.resize(length - 4, 'n');
    name += ".tif";
    ASSERT_EQ(name.size(), length);
    const std::string path = dir / name;
    std::ofstream(path) << "earlier";
    Write_Tiff(path, picture);
    TTiff_Read r;
    ASSERT_TRUE(Read_Tiff(path, r)) << length;
    EXPECT_EQ(r.width, 600u);
    EXPECT_EQ(Files_In(dir.Path()).size(), 1u) << length;
    fs::remove(path);
  }
}
