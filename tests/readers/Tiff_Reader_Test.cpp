// The TIFF and LSM reader against tifffile on real files (scikit-image's samples; stacks written by
// tifffile, tiffcp and ImageMagick; resolutions set by tifffile, PIL and tiffset), and on directories
// built in code for the edge cases.

#include <map>
#include <sstream>

#include "Dicom_Test_Support.h"
#include "readers/Scanner_Fixtures.h"
#include "readers/dicom_tiff.h"

namespace qrn::test {
namespace {

const std::string Skimage_Data = "/usr/lib/python3/dist-packages/skimage/data";
const std::string Fixture_Script = std::string(QRN_SOURCE_DIR) + "/tests/readers/tiff_fixtures.py";

using TValues = std::map<std::string, std::string>;

// tifffile's view of each file: FILE|key=value;...
std::map<std::string, TValues> Tifffile_Oracle(const std::vector<std::string>& files) {
  std::string command = "/usr/bin/python3 '" + Fixture_Script + "' oracle";
  for (const std::string& f : files) command += " '" + f + "'";
  int status = 0;
  const std::string text = Run_Command(command, &status);
  EXPECT_EQ(status, 0) << command;
  std::map<std::string, TValues> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::istringstream fields(line.substr(bar + 1));
    std::string kv;
    while (std::getline(fields, kv, ';')) {
      const size_t eq = kv.find('=');
      out[line.substr(0, bar)][kv.substr(0, eq)] = kv.substr(eq + 1);
    }
  }
  return out;
}

std::vector<int64_t> Numbers(const std::string& list) {
  std::vector<int64_t> v;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::stoll(item));
  return v;
}

struct TTiff_Files {
  TScratch scratch;
  std::vector<std::string> readable;
  TTiff_Files() {
    int status = 0;
    Run_Command("/usr/bin/python3 '" + Fixture_Script + "' write '" + scratch.Path("") + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << "writing the TIFF fixtures failed (tifffile, tiffcp, convert)";
    for (const char* name :
         {"tf_u16_be_pages.tif", "tf_u16_contiguous.tif", "tf_i16.tif", "tf_rgb_pages.tif", "tf_rgb_planar.tif",
          "zeiss.lsm", "tiffcp_pages.tif", "tiffcp_strips.tif", "magick_pages.tif", "tf_res_inch.tif", "tf_res_cm.tif",
          "tf_res_none.tif", "pil_res_cm.tif", "pil_res_inch.tif", "pil_res_nounit.tif", "tiffset_res_inch.tif",
          "tiffset_res_none.tif", "tf_strips_reversed.tif"})
      readable.push_back(scratch.Path(name));
    for (const char* name :
         {"multipage.tif", "_blobs_3d_fiji_skeleton.tif", "chessboard_GRAY_U16.tif", "chessboard_GRAY_U16B.tif"})
      readable.push_back(Skimage_Data + "/" + name);
  }
};

TEST(Tiff_Reader, RealFilesAgreeWithTifffile) {
  for (const char* tool : {"tiffcp", "tiffset", "convert"}) ASSERT_TRUE(Tool_Present(tool));
  TTiff_Files files;
  const auto oracle = Tifffile_Oracle(files.readable);
  for (const std::string& f : files.readable) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(oracle.count(f));
    const TValues& want = oracle.at(f);
    TSink_Guard sink;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(f, o);
    EXPECT_TRUE(sink.Texts().empty()) << sink.Texts()[0];
    ASSERT_TRUE(r.header_ok);
    ASSERT_TRUE(r.image_ok);
    const DICOMdata& h = r.header;
    EXPECT_EQ(std::to_string(h.Dimension_X), want.at("X"));
    EXPECT_EQ(std::to_string(h.Dimension_Y), want.at("Y"));
    EXPECT_EQ(std::to_string(h.Dimension_Z), want.at("Z"));
    EXPECT_EQ(std::to_string(h.Bits_Allocated), want.at("bits"));
    EXPECT_EQ(std::to_string(h.Samples_Per_Pixel), want.at("spp"));
    EXPECT_EQ(std::to_string(h.Little_Endian), want.at("little"));
    EXPECT_EQ(std::to_string(h.Signed_Pixels), want.at("signed"));
    EXPECT_EQ(std::to_string(h.Data_Offset), want.at("offset"));
    // The pixel size in millimetres, by the file's resolution unit.
    if (want.count("mm_x")) {
      EXPECT_NEAR(h.Voxel_Size_X, std::stod(want.at("mm_x")), 1e-9 * h.Voxel_Size_X);
      EXPECT_NEAR(h.Voxel_Size_Y, std::stod(want.at("mm_y")), 1e-9 * h.Voxel_Size_Y);
    }
    // Pages that follow each other, each in strips that follow each other, need no table; others are
    // listed where tifffile finds them.
    const std::vector<int64_t> offsets = Numbers(want.at("offsets"));
    const int64_t frame = int64_t(h.Dimension_X) * h.Dimension_Y * h.Samples_Per_Pixel * h.Bits_Allocated / 8;
    bool contiguous = want.at("strips_chained") == "1";
    for (size_t k = 0; k < offsets.size(); ++k)
      contiguous = contiguous && offsets[k] == offsets[0] + int64_t(k) * frame;
    if (contiguous) {
      EXPECT_EQ(r.tables.Frame_Table_Count, 0);
    } else {
      ASSERT_EQ(r.tables.Frame_Table_Count, h.Dimension_Z);
      for (size_t k = 0; k < offsets.size(); ++k) {
        EXPECT_EQ(r.tables.Frame_Offset_Table[k], offsets[k]) << k;
        // A page in strips that lie apart lists them; its entry keeps inside the file.
        if (r.tables.Frame_Has_Strips(int32_t(k))) {
          int64_t strips = 0;
          for (int64_t i = r.tables.Frame_Strip_Start[k]; i < r.tables.Frame_Strip_Start[k + 1]; ++i)
            strips += r.tables.Strip_Length_Table[size_t(i)];
          EXPECT_GE(strips, frame) << k;
        } else {
          EXPECT_GE(r.tables.Frame_Length_Table[k], frame) << k;
        }
      }
    }
    EXPECT_EQ(Info_Lines(r.info + "\r")[0], "TIFF image");
  }
}

TEST(Tiff_Reader, VoxelSizesFromResolutionAndTheZeissBlock) {
  TTiff_Files files;
  const TRead_Result lsm = Read_Header(files.scratch.Path("zeiss.lsm"));
  ASSERT_TRUE(lsm.header_ok);
  EXPECT_NEAR(lsm.header.Voxel_Size_X, 0.2, 1e-12);
  EXPECT_NEAR(lsm.header.Voxel_Size_Y, 0.3, 1e-12);
  EXPECT_NEAR(lsm.header.Voxel_Size_Z, 1.0, 1e-12);
  EXPECT_EQ(lsm.info,
            "TIFF image\rXYZ dim:64/48/5\rXYZ size [mm or micron]:0.20/0.30/1.00\r"
            "Bits per sample/Samples per pixel: 16/1\rData offset:784");
  // 72 pixels per inch: 25.4 mm per 72 pixels.
  const TRead_Result multipage = Read_Header(Skimage_Data + "/multipage.tif");
  EXPECT_DOUBLE_EQ(multipage.header.Voxel_Size_X, 25.4 / 72);
  EXPECT_EQ(Info_Lines(multipage.info)[2], "XYZ size [mm or micron]:0.35/0.35/-1.00");
}

TEST(Tiff_Reader, RefusedFilesSayWhy) {
  TTiff_Files files;
  const std::string compressed =
      "TIFF Read Error: Image data is compressed. Currently only uncompressed data is supported.";
  const std::string wide = "This software can only read 8/16-bit integer TIFF images.";
  const std::string empty = "TIFF Read Error: The file holds no image.";
  const std::string layout = " are not supported. Currently only grey (black or white is zero) and RGB images are "
                             "supported.";
  struct TCase {
    std::string file, message;
  };
  const std::vector<TCase> cases = {
      {files.scratch.Path("tiffcp_lzw.tif"), compressed},
      {files.scratch.Path("tf_f32.tif"), wide},
      {Skimage_Data + "/multipage_rgb.tif", wide},  // 64-bit floating point colour planes
      // A TIFF header whose first directory offset is 0.
      {files.scratch.Write("no_directory.tif", std::string("II*\0", 4) + std::string(400, '\0')), empty},
      {files.scratch.Path("tf_tiles.tif"),
       "TIFF Read Error: Image data are stored in tiles. Currently only images stored in strips are supported."},
      {files.scratch.Path("tf_palette.tif"), "TIFF Read Error: Palette colour images" + layout},
      {files.scratch.Path("tf_ycbcr.tif"), "TIFF Read Error: YCbCr colour images" + layout},
      {files.scratch.Path("tf_cmyk.tif"), "TIFF Read Error: Separated (CMYK) colour images" + layout},
      // One bit a sample: tifffile names no bits per sample (TIFF's default of 1), PIL names 1.
      {files.scratch.Path("tf_bit1.tif"), wide + " This file has 1 bits per sample."},
      {files.scratch.Path("pil_bit1.tif"), wide + " This file has 1 bits per sample."},
      {files.scratch.Path("tf_bigtiff.tif"),
       "TIFF Read Error: This is a BigTIFF file (64-bit offsets). Currently only classic TIFF files are supported."},
      {files.scratch.Path("tf_polarity_pages.tif"),
       "TIFF file whose page 3 stores its samples otherwise than its first (white is zero, unsigned samples, not "
       "black is zero, unsigned samples): the pages are not one volume."},
      // tifffile's (rows, columns, 3) array written as grey: three samples a pixel, extra samples unnamed.
      {files.scratch.Path("tf_grey_samples.tif"),
       "TIFF Read Error: Grey images of 3 samples per pixel are not supported. Currently only grey images of one "
       "sample and RGB images are supported."},
      {files.scratch.Path("tf_sign_pages.tif"),
       "TIFF file whose page 3 stores its samples otherwise than its first (black is zero, signed samples, not "
       "black is zero, unsigned samples): the pages are not one volume."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TSink_Guard sink;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(c.file, o);
    EXPECT_FALSE(r.header_ok);
    EXPECT_TRUE(r.image_ok);  // a format reader's refusal clears only the header flag
    // The reader shows nothing itself: the refusal goes to its caller, who shows it once.
    EXPECT_TRUE(sink.Texts().empty());
    EXPECT_EQ(r.tables.Refusal, c.message);
    EXPECT_EQ(r.info, "");
  }
}

TEST(Tiff_Reader, DicomSamplesWithATiffPreambleStayDicom) {
  // pydicom's CT_small carries a TIFF header in its preamble and "DICM" at 128: it is read as DICOM.
  TSink_Guard sink;
  TRead_Options o;
  o.silent = false;
  const TRead_Result r = Read_Header(Pydicom_Files + "/CT_small.dcm", o);
  EXPECT_TRUE(r.header_ok);
  EXPECT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 128);
  EXPECT_EQ(r.header.Dimension_Y, 128);
  EXPECT_TRUE(sink.Texts().empty());
}

TEST(Tiff_Reader, ScatteredPagesWithoutPageTablesAreRefused) {
  TTiff_Files files;
  TSink_Guard sink;
  TRead_Options o;
  o.silent = false;
  o.allow_tiff_pages = false;
  const TRead_Result r = Read_Header(files.scratch.Path("tf_u16_be_pages.tif"), o);
  EXPECT_FALSE(r.header_ok);
  EXPECT_TRUE(sink.Texts().empty());
  EXPECT_EQ(r.tables.Refusal,
            "TIFF Read Error: Image data is not stored contiguously. Solution: convert this image using Velditor's "
            "'Convert TIFF/Zeiss to Analyze...' command [Import menu].");
  // The text of the working record as it stood.
  EXPECT_EQ(r.info,
            "TIFF image\rXYZ dim:30/40/1\rXYZ size [mm or micron]:1.00/1.00/-1.00\r"
            "Bits per sample/Samples per pixel: 16/1\rData offset:256");
  EXPECT_EQ(r.tables.Frame_Table_Count, 0);
  // Contiguous pages need no page tables.
  const TRead_Result c = Read_Header(files.scratch.Path("tf_u16_contiguous.tif"), o);
  EXPECT_TRUE(c.header_ok);
  EXPECT_EQ(c.header.Dimension_Z, 6);
}

// Files of several channels or time points (OME-XML in any dimension order, tifffile's shaped description,
// colour channels) show the pages of the first channel at the first time point that tifffile's series
// names, and say which part is shown; an 8-bit page before two 16-bit pages of its size is shown alone and
// named, where the other pages were dropped without a word.
TEST(Tiff_Reader, ChannelsTimePointsAndPagesOfAnotherKindAreLeftOutByName) {
  TTiff_Files files;
  const struct {
    const char* name;
    std::string part;
  } cases[] = {
      {"ome_czyx.ome.tif", "the first of 2 channels"},
      {"ome_zcyx.ome.tif", "the first of 2 channels"},
      {"ome_tczyx.ome.tif", "the first of 2 channels at the first of 2 time points"},
      {"ome_rgb.ome.tif", "the first of 2 channels"},
      {"shaped_czyx.tif", "the first of 2 channels"},
      {"shaped_tzcyx.tif", "the first of 2 channels at the first of 2 time points"},
      {"tf_bits_pages.tif", "the stack of 1 page of 8-bit samples among its 3 pages of 16 x 12 pixels"},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) paths.push_back(files.scratch.Path(c.name));
  const auto oracle = Tifffile_Oracle(paths);
  for (const auto& c : cases) {
    const std::string f = files.scratch.Path(c.name);
    SCOPED_TRACE(f);
    ASSERT_TRUE(oracle.count(f));
    const TValues& want = oracle.at(f);
    if (want.count("channels")) {
      EXPECT_NE(c.part.find("of " + want.at("channels") + " channels"), std::string::npos);
    }
    if (want.count("times")) {
      EXPECT_NE(c.part.find("of " + want.at("times") + " time points"), std::string::npos);
    }
    TSink_Guard sink;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(f, o);
    EXPECT_TRUE(sink.Texts().empty());
    ASSERT_TRUE(r.header_ok) << r.tables.Refusal;
    EXPECT_EQ(r.header.Shown_Part, c.part);
    EXPECT_EQ(std::to_string(r.header.Dimension_X), want.at("X"));
    EXPECT_EQ(std::to_string(r.header.Dimension_Y), want.at("Y"));
    EXPECT_EQ(std::to_string(r.header.Bits_Allocated), want.at("bits"));
    EXPECT_EQ(std::to_string(r.header.Samples_Per_Pixel), want.at("spp"));
    const std::vector<int64_t> first =
        Numbers(want.at(want.count("first_offsets") ? "first_offsets" : "first_kind_offsets"));
    ASSERT_EQ(r.header.Dimension_Z, int32_t(first.size()));
    EXPECT_EQ(r.header.Data_Offset, first[0]);
    // Pages that follow one another are read as one block; others by the page table.
    if (r.tables.Frame_Table_Count == 0) {
      const int64_t frame = int64_t(r.header.Dimension_X) * r.header.Dimension_Y * r.header.Samples_Per_Pixel *
                            r.header.Bits_Allocated / 8;
      for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(first[k], first[0] + int64_t(k) * frame) << k;
    } else {
      ASSERT_EQ(r.tables.Frame_Table_Count, r.header.Dimension_Z);
      for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(r.tables.Frame_Offset_Table[k], first[k]) << k;
    }
  }
}

// ---- Directories built in code ------------------------------------------------------------------

TRead_Result Read_Built(const TTiff_Builder& b, const TRead_Options& o = {}) {
  TScratch s;
  return Read_Header(s.Write("b.tif", b.f.bytes), o);
}

TEST(Tiff_Reader, SinglePageInOneStrip) {
  TTiff_Builder b;
  const int64_t strip = b.Data(std::string(256 * 256, '\x07'));
  b.Directory(TTiff_Builder::Page(256, 256, 8, strip, 256 * 256));
  const TRead_Result r = Read_Built(b);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_X, 256);
  EXPECT_EQ(r.header.Dimension_Y, 256);
  EXPECT_EQ(r.header.Dimension_Z, 1);
  EXPECT_EQ(r.header.Bits_Allocated, 8);
  EXPECT_EQ(r.header.Sample_Bits, 8);
  EXPECT_EQ(r.header.Data_Offset, 8);
  EXPECT_EQ(r.header.Little_Endian, 1);
  EXPECT_EQ(r.tables.Frame_Table_Count, 0);
}

// A 6 x 4 page of 16-bit samples with the given fields added or replaced, read.
TRead_Result Read_Sample_Page(const std::vector<TTiff_Field>& extra) {
  TTiff_Builder b;
  b.Sample_Page(6, 4, 0, extra);
  return Read_Built(b);
}

TEST(Tiff_Reader, TagValuesByTheTable) {
  struct TCase {
    const char* name;
    std::vector<TTiff_Field> extra;
    double voxel_x;
    int32_t photometric, bits, samples, planar, signed_pixels;
  };
  const std::vector<TCase> cases = {
      {"resolution 72/1 without a unit: inches", {{282, 5, {72, 1}}}, 25.4 / 72, 2, 16, 1, 0, 0},
      {"zero denominator", {{282, 5, {72, 0}}}, 1.0, 2, 16, 1, 0, 0},
      {"white is zero", {{262, 3, {0}}}, -1.0, 1, 16, 1, 0, 0},
      {"photometric 2 keeps the reset", {{262, 3, {2}}}, -1.0, 2, 16, 1, 0, 0},
      {"signed samples", {{339, 3, {2}}}, -1.0, 2, 16, 1, 0, 1},
      {"planes", {{284, 3, {2}}}, -1.0, 2, 16, 1, 1, 0},
      {"three samples, bits as a list", {{262, 3, {2}}, {258, 3, {8, 8, 8}}, {277, 3, {3}}}, -1.0, 2, 8, 3, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRead_Result r = Read_Sample_Page(c.extra);
    ASSERT_TRUE(r.header_ok);
    EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, c.voxel_x);
    EXPECT_EQ(r.header.Photometric, c.photometric);
    EXPECT_EQ(r.header.Bits_Allocated, c.bits);
    EXPECT_EQ(r.header.Samples_Per_Pixel, c.samples);
    EXPECT_EQ(r.header.Planar_Configuration, c.planar);
    EXPECT_EQ(r.header.Signed_Pixels, c.signed_pixels);
  }
}

// Pixels per unit become millimetres per pixel: inches (also when no unit is named) by 25.4, centimetres
// by 10; a resolution whose unit is none, and one that is no proper fraction, stands as read.
TEST(Tiff_Reader, ResolutionsBecomeMillimetresByTheirUnit) {
  struct TCase {
    const char* name;
    std::vector<TTiff_Field> extra;
    double voxel_x, voxel_y;
  };
  const std::vector<TCase> cases = {
      {"inch", {{282, 5, {2, 1}}, {283, 5, {10, 1}}, {296, 3, {2}}}, 12.7, 2.54},
      {"no unit named", {{282, 5, {2, 1}}, {283, 5, {10, 1}}}, 12.7, 2.54},
      {"inch", {{282, 5, {2, 1}}, {283, 5, {10, 1}}, {296, 3, {2}}}, 12.7, 2.54},
      {"centimetre", {{282, 5, {10, 1}}, {283, 5, {5, 2}}, {296, 3, {3}}}, 1.0, 4.0},
      {"no unit", {{282, 5, {2, 1}}, {283, 5, {10, 1}}, {296, 3, {1}}}, 0.5, 0.1},
      {"a unit the format does not define", {{282, 5, {2, 1}}, {296, 3, {9}}}, 0.5, -1.0},
      {"zero denominator", {{282, 5, {72, 0}}, {283, 5, {72, 1}}, {296, 3, {3}}}, 1.0, 10.0 / 72},
      {"zero numerator", {{282, 5, {0, 1}}, {296, 3, {3}}}, 0.0, -1.0},
      {"no resolution", {{296, 3, {3}}}, -1.0, -1.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRead_Result r = Read_Sample_Page(c.extra);
    ASSERT_TRUE(r.header_ok);
    EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, c.voxel_x);
    EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Y, c.voxel_y);
  }
  // The record runs on from directory to directory: a page without resolution keeps the size a thumbnail
  // before it gave, converted once.
  TTiff_Builder b;
  b.Sample_Page(3, 2, 0, {{282, 5, {5, 1}}, {283, 5, {5, 1}}, {296, 3, {3}}});
  b.Sample_Page(6, 4, 1);
  const TRead_Result r = Read_Built(b);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_X, 6);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, 2.0);
}

TEST(Tiff_Reader, DirectoryChainThatPointsBackEnds) {
  TTiff_Builder b;
  const int64_t first = b.Sample_Page(5, 3, 0);
  b.Sample_Page(5, 3, 1);
  b.f.U32(b.Link_At, uint32_t(first));  // the second directory's successor is the first
  const TRead_Result r = Read_Built(b);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_Z, 2);
  // A directory that names itself as its successor.
  TTiff_Builder self;
  const int64_t d = self.Sample_Page(5, 3, 0);
  self.f.U32(self.Link_At, uint32_t(d));
  EXPECT_EQ(Read_Built(self).header.Dimension_Z, 1);
}

TEST(Tiff_Reader, ManyScatteredPagesGrowThePageList) {
  TTiff_Builder b;
  const int pages = 7000;
  for (int z = 0; z < pages; ++z) b.Sample_Page(1, 1, z);
  const TRead_Result r = Read_Built(b);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_Z, pages);
  ASSERT_EQ(r.tables.Frame_Table_Count, pages);
  for (int z = 0; z < pages; ++z) {
    const int64_t at = r.tables.Frame_Offset_Table[size_t(z)];
    TBytes expect(2, true);
    expect.U16(0, Sample_Value(0, 0, z));
    ASSERT_EQ(b.f.bytes.substr(size_t(at), 2), expect.bytes) << z;
  }
}

TEST(Tiff_Reader, ThumbnailsArePassedOverAndALargerPageBecomesTheReference) {
  // Preview first: a 4 x 2 page, then three 8 x 6 pages with a thumbnail between them.
  TTiff_Builder b;
  b.Sample_Page(4, 2, 9);
  const int64_t full = b.f.bytes.size();
  b.Sample_Page(8, 6, 0);
  b.Sample_Page(3, 2, 9);
  b.Sample_Page(8, 6, 1);
  b.Sample_Page(8, 6, 2);
  const TRead_Result r = Read_Built(b);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_X, 8);
  EXPECT_EQ(r.header.Dimension_Z, 3);
  // The data offset is the one the reference directory names, not the preview's.
  EXPECT_EQ(r.header.Data_Offset, full);
  ASSERT_EQ(r.tables.Frame_Table_Count, 3);
  EXPECT_EQ(r.tables.Frame_Offset_Table[0], full);
}

TEST(Tiff_Reader, DamagedOrForeignHeadersEndWithoutText) {
  struct TCase {
    const char* name;
    std::string bytes;
  };
  TTiff_Builder good;
  good.Sample_Page(4, 4, 0);
  std::string zero_count = good.f.bytes;
  const uint32_t d = uint32_t(uint8_t(zero_count[4]) | uint8_t(zero_count[5]) << 8);
  zero_count[d] = zero_count[d + 1] = 0;
  std::string past_end = good.f.bytes;
  past_end[d] = char(0xFF);  // 255 entries cannot fit
  const std::vector<TCase> cases = {
      {"27 bytes", good.f.bytes.substr(0, 27)},
      {"byte order", "XX" + good.f.bytes.substr(2)},
      {"version", good.f.bytes.substr(0, 2) + "\x2B" + good.f.bytes.substr(3)},
      {"no entries", zero_count},
      {"directory past the end", past_end},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch s;
    DICOMdata h;
    bool pages = true, header_ok = true, image_ok = false;
    std::string info = "old";
    TSink_Guard sink;
    Read_TIFF_Header(h, pages, header_ok, image_ok, info, s.Write("d.tif", c.bytes), false);
    EXPECT_FALSE(header_ok);
    EXPECT_TRUE(image_ok);
    EXPECT_EQ(info, "");
    EXPECT_TRUE(sink.Texts().empty());
  }
}

TEST(Tiff_Reader, StripListsOutsideTheFileAndPagesPastItsEnd) {
  // A strip list whose values lie past the end of the file is a damaged directory.
  TTiff_Builder b;
  const int64_t strip = b.Data(Sample_Block(4, 4, 1, true));
  std::vector<TTiff_Field> page = TTiff_Builder::Page(4, 4, 16, strip, 32);
  page[5] = {273, 4, {uint32_t(strip), uint32_t(strip + 8)}};  // two strips, listed out of line
  page[7] = {279, 4, {16, 16}};
  b.Directory(page);
  const TRead_Result fine = Read_Built(b);
  EXPECT_TRUE(fine.header_ok);
  // The strip offsets entry (the sixth) of the only directory points its list past the end.
  TTiff_Builder moved = b;
  moved.f.U32(b.Link_At - 12 * 3 + 8, 0x7FFFFFF0u);
  EXPECT_FALSE(Read_Built(moved).header_ok);

  // Scattered pages whose data pass the end of the file stay empty in the table.
  TTiff_Builder p;
  p.Sample_Page(3, 3, 0);
  p.Sample_Page(3, 3, 1);
  const int64_t last = p.Sample_Page(3, 3, 2);
  p.f.U32(last + 2 + 12 * 5 + 8, uint32_t(p.f.bytes.size() - 4));  // its strip starts 4 bytes before the end
  const TRead_Result r = Read_Built(p);
  ASSERT_TRUE(r.header_ok);
  ASSERT_EQ(r.tables.Frame_Table_Count, 3);
  EXPECT_TRUE(r.tables.Frame_Valid(0));
  EXPECT_TRUE(r.tables.Frame_Valid(1));
  EXPECT_FALSE(r.tables.Frame_Valid(2));
}

// A page in two strips stored second strip first: each strip is listed at its own offset, in row order.
TEST(Tiff_Reader, StripsStoredOutOfOrderAreListedByTheirOffsets) {
  TTiff_Builder b;
  const std::string block = Sample_Block(4, 4, 1, true);
  const int64_t second = b.Data(block.substr(16)), first = b.Data(block.substr(0, 16));
  std::vector<TTiff_Field> page = TTiff_Builder::Page(4, 4, 16, first, 32);
  page[5] = {273, 4, {uint32_t(first), uint32_t(second)}};
  page[7] = {279, 4, {16, 16}};
  b.Directory(page);
  const TRead_Result r = Read_Built(b);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_Z, 1);
  EXPECT_EQ(r.header.Data_Offset, first);
  ASSERT_EQ(r.tables.Frame_Table_Count, 1);
  EXPECT_EQ(r.tables.Frame_Strip_Start, (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(r.tables.Strip_Offset_Table, (std::vector<int64_t>{first, second}));
  EXPECT_EQ(r.tables.Strip_Length_Table, (std::vector<int64_t>{16, 16}));
  // Without page tables such a file is refused, as scattered pages are.
  TRead_Options o;
  o.allow_tiff_pages = false;
  EXPECT_FALSE(Read_Built(b, o).header_ok);
}

// Directories that all name one long strip list out of order would list its strips once per page: the
// entries stay within what the file's bytes can list, or the file is refused as damaged.
TEST(Tiff_Reader, PagesSharingAStripListOutOfOrderAreBounded) {
  constexpr uint32_t Rows = 1000, Pages = 2000;
  TTiff_Builder b;
  std::vector<uint32_t> at(Rows), bytes(Rows, 2);
  const int64_t data = b.Data(std::string(2 * Rows, '\x05'));
  for (uint32_t y = 0; y < Rows; ++y) at[y] = uint32_t(data + 2 * (Rows - 1 - y));
  std::vector<TTiff_Field> page = TTiff_Builder::Page(2, Rows, 8, data, 2 * Rows);
  page[5] = {273, 4, at};
  page[7] = {279, 4, bytes};
  const int64_t d0 = b.Directory(page);
  auto value_at = [&](int64_t entry) {
    uint32_t v = 0;
    std::memcpy(&v, b.f.bytes.data() + entry + 8, 4);  // little-endian file on a little-endian host
    return v;
  };
  const uint32_t offsets_at = value_at(d0 + 2 + 12 * 5), counts_at = value_at(d0 + 2 + 12 * 7);
  for (uint32_t k = 1; k < Pages; ++k) {
    const int64_t d = b.Directory(TTiff_Builder::Page(2, Rows, 8, data, 2));
    b.f.U32(d + 2 + 12 * 5 + 4, Rows).U32(d + 2 + 12 * 5 + 8, offsets_at);
    b.f.U32(d + 2 + 12 * 7 + 4, Rows).U32(d + 2 + 12 * 7 + 8, counts_at);
  }
  const TRead_Result r = Read_Built(b);
  EXPECT_FALSE(r.header_ok);
  EXPECT_EQ(r.tables.Refusal, "TIFF Read Error: image directories or strip lists overlap one another; the file is damaged.");
  EXPECT_TRUE(r.tables.Strip_Offset_Table.empty());
}

}  // namespace
}  // namespace qrn::test
