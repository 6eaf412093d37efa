// Scanner and microscopy formats loaded through the study: TIFF and LSM stacks voxel for voxel against
// tifffile (scattered pages read from their own offsets), and the GE, Siemens, Elscint, Picker and BioRad
// files built in code with their geometry and voxel order.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "readers/Scanner_Fixtures.h"

using namespace qrn;
using namespace qrn::test;
namespace fs = std::filesystem;

namespace {

// Fixture for building scanner files in code or by script: each test gets a scratch folder of its
// own, and messages are caught in a sink installed for the test's whole length.
struct Scanner_Study : ::testing::Test {
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/qrn_scanner_XXXXXX";
    // mkdtemp fills in the XXXXXX of the writable array in place, so every test writes into a new
    // folder and earlier tests' files cannot clash with copy_file or Write.
    dir = ::mkdtemp(tmpl);
    Set_Message_Sink(&sink);
  }
  void TearDown() override {
    // The sink is a member, so it is taken out of use before the fixture and the sink are
    // destroyed.
    Set_Message_Sink(nullptr);
    // The error_code overload keeps a failed removal from throwing during tear-down.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Writes the bytes unchanged and returns the full path, ready to be handed to Open_Files.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
  }
  // Messages in the order they were shown, so a refusal can be compared with a one-element vector.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : sink.shown) t.push_back(r.text);
    return t;
  }
  // Every voxel equals the builders' sample of its column, row and slice.
  void Expect_Sample_Voxels() {
    // Every mismatch is counted, but only the first four are reported: ++mismatches < 5 holds for
    // counts 1 to 4, so a wholly wrong volume gives four lines and then a failing count.
    int mismatches = 0;
    for (int z = 0; z < study.Dimension_Z; ++z)
      for (int y = 0; y < study.Dimension_Y; ++y)
        for (int x = 0; x < study.Dimension_X; ++x)
          if (study.Get_Voxel(x, y, z) != Sample_Value(x, y, z) && ++mismatches < 5)
            ADD_FAILURE() << "voxel " << x << "," << y << "," << z << ": " << study.Get_Voxel(x, y, z);
    EXPECT_EQ(mismatches, 0);
  }
};

// A file that is not there reads as an empty string, which then fails the size check rather than
// the memcmp.
std::string Read_Bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Scanner_Study, TiffAndLsmStacksAgreeWithTifffileVoxelForVoxel) {
  const std::string script = std::string(QRN_SOURCE_DIR) + "/tests/readers/tiff_fixtures.py";
  // The script's write mode builds the tifffile, tiffcp and ImageMagick stacks named below in the
  // scratch folder.
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' write '" + dir.string() + "'").c_str()), 0);
  const std::string skimage = "/usr/lib/python3/dist-packages/skimage/data/";
  std::vector<std::string> files;
  for (const char* name :
       {"tf_u16_be_pages.tif", "tf_u16_contiguous.tif", "tf_i16.tif", "tf_rgb_pages.tif", "tf_rgb_planar.tif",
        "zeiss.lsm", "tiffcp_pages.tif", "tiffcp_strips.tif", "magick_pages.tif", "tf_strips_reversed.tif"})
    files.push_back((dir / name).string());
  // The skimage samples are copied so that the oracle's voxel files go to the scratch folder.
  for (const char* name : {"multipage.tif", "_blobs_3d_fiji_skeleton.tif", "chessboard_GRAY_U16B.tif"}) {
    fs::copy_file(skimage + name, dir / name);
    files.push_back((dir / name).string());
  }
  std::string command = "/usr/bin/python3 '" + script + "' oracle";
  for (const std::string& f : files) command += " '" + f + "'";
  // The oracle mode writes each file's voxels beside it as name + ".raw"; its standard output is
  // discarded.
  ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);

  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(study.Open_Files({f}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    const std::string expected = Read_Bytes(f + ".raw");
    // The sizes are asserted equal first, so memcmp reads no further than the study's frames
    // reach.
    ASSERT_EQ(expected.size(), size_t(study.Frame_Bytes) * size_t(study.Dimension_Z));
    EXPECT_EQ(0, std::memcmp(expected.data(), study.Volume_Data, expected.size()));
  }
  // The signed stack is shown signed; the LSM voxel sizes are in micrometres.
  ASSERT_TRUE(study.Open_Files({(dir / "tf_i16.tif").string()}, false));
  EXPECT_TRUE(study.Signed_Data);
  EXPECT_LT(study.Minimum_Value, 0);
  ASSERT_TRUE(study.Open_Files({(dir / "zeiss.lsm").string()}, false));
  EXPECT_EQ(study.Dimension_Z, 5);
  // LSM voxel sizes come out in micrometres, so 0.2 here is 0.2 µm.
  EXPECT_NEAR(study.Spacing_X, 0.2, 1e-12);
  EXPECT_NEAR(study.Spacing_Z, 1.0, 1e-12);
}

TEST_F(Scanner_Study, TiffPagesAtScatteredOffsetsInBothByteOrders) {
  // The same stack is written once little-endian and once big-endian, so both byte orders take the
  // same offsets path.
  for (bool little : {true, false}) {
    SCOPED_TRACE(little);
    TTiff_Builder b(little);
    for (int z = 0; z < 4; ++z) {
      b.Sample_Page(7, 5, z);
      // The 3 x 2 page tagged 99 lies between pages 1 and 2; the expected 7 x 5 x 4 volume and
      // sample voxels show that it is skipped, not taken as a slice.
      if (z == 1) b.Sample_Page(3, 2, 99);  // a thumbnail between pages
    }
    ASSERT_TRUE(study.Open_Files({Write(little ? "le.tif" : "be.tif", b.f.bytes)}, false));
    EXPECT_EQ(study.Dimension_X, 7);
    EXPECT_EQ(study.Dimension_Y, 5);
    EXPECT_EQ(study.Dimension_Z, 4);
    Expect_Sample_Voxels();
  }
}

TEST_F(Scanner_Study, ScannerFormatsLoadWithTheirGeometryAndVoxelOrder) {
  struct TCase {
    const char* name;
    std::string bytes;
    int32_t x, y, z;
    double sx, sy, sz;
  };
  // Expected geometry per file: the mosaic's 48 x 48 is 3 tiles of 16 on each side, while its
  // pixel spacing is still 230 mm over 16.
  const std::vector<TCase> cases = {
      {"ge.img", Genesis_File(20, 12), 20, 12, 1, 0.75, 0.75, 6.5},
      {"magnetom.ima", Magnetom_File(32, 1), 32, 32, 1, 230.0 / 32, 230.0 / 32, 6.0},
      {"mosaic.ima", Magnetom_File(16, 3), 48, 48, 1, 230.0 / 16, 230.0 / 16, 6.0},
      {"elscint.img", Elscint_File(256, 256), 256, 256, 1, 1.0, 1.0, 5.0},
      {"picker.img", Picker_File(), 256, 256, 1, 250.0 / 256, 250.0 / 256, 5.0},
      {"stack.PIC",
       BioRad_File(9, 7, 3, false,
                   {"AXIS_2 001 0.000000e+00 2.767413e-01 microns", "AXIS_3 001 0.000000e+00 2.5e-01 microns",
                    "AXIS_4 001 0.000000e+00 1.5 microns"}),
       9, 7, 3, 0.2767413, 0.25, 1.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so an earlier file's messages cannot make Texts non-empty.
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({Write(c.name, c.bytes)}, false)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(study.Dimension_X, c.x);
    EXPECT_EQ(study.Dimension_Y, c.y);
    EXPECT_EQ(study.Dimension_Z, c.z);
    EXPECT_NEAR(study.Spacing_X, c.sx, 1e-6);
    EXPECT_NEAR(study.Spacing_Y, c.sy, 1e-6);
    EXPECT_NEAR(study.Spacing_Z, c.sz, 1e-6);
    // Each builder here writes 16-bit samples; the 8-bit path is checked separately below.
    EXPECT_EQ(study.Bits_Allocated, 16);
    Expect_Sample_Voxels();
  }
  // An 8-bit BioRad stack.
  ASSERT_TRUE(study.Open_Files({Write("eight.pic", BioRad_File(5, 4, 2, true, {}))}, false));
  EXPECT_EQ(study.Bits_Allocated, 8);
  // With 8-bit samples only the low byte of the builders' value survives, hence the mask.
  EXPECT_EQ(study.Get_Voxel(3, 2, 1), Sample_Value(3, 2, 1) & 0xFF);
}

TEST_F(Scanner_Study, CompressedScannerFilesAreRefusedByTheStudy) {
  const std::string elscint = Write("elscint.img", Elscint_File(256, 256, 22));
  ASSERT_FALSE(study.Open_Files({elscint}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + elscint + "\": Elscint compressed files are not supported."});
  sink.shown.clear();
  std::string ge = Genesis_File(20, 12);
  // The loadable 20 x 12 Genesis image is wrapped so that I32 can overwrite header fields in
  // place.
  TBytes patch(0, false);
  patch.bytes = ge;
  patch.I32(20, 4).I32(64, 7000);  // compressed and packed, with a packing map
  const std::string packed = Write("ge_packed.img", patch.bytes);
  ASSERT_FALSE(study.Open_Files({packed}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + packed +
                                              "\": GE Genesis image with compressed and packed data: this software "
                                              "reads uncompressed GE Genesis images only."});
}

}  // namespace
