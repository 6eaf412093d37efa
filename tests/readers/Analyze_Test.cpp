/*
 * Tests the Analyze header reader against headers built byte by byte in a scratch folder and
 * against pairs written by nibabel through python3. The cases cover both byte orders, each refusal
 * with the one message it shows unless silent, the rounding of the data offset, the fields a read
 * leaves untouched, and the search for the image file beside the header. The fixture points
 * messages at a scripted sink for the length of each test, so a test can count what the reader
 * showed. Header fills a 348-byte block, Write puts it on disk, and Read_Analyze_Header opens it
 * by name.
 */
#include "readers/analyze.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/Message_Sink_Unit.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// dir is initialised from scratch, which is declared first, so the folder exists before its path
// is taken.
struct Analyze_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_analyze"};
  const fs::path dir = scratch.Path();
  TScripted_Message_Sink sink;
  // Installing the sink in SetUp and removing it in TearDown keeps one test's messages out of the
  // next; sink.shown is what the assertions read.
  void SetUp() override { Set_Message_Sink(&sink); }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// Copies v in the host's byte order and reverses it when big is set, so big always gives the order
// opposite to the host's; at plus sizeof(T) must stay inside h.
template <typename T>
void Put(std::vector<uint8_t>& h, int at, T v, bool big) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  if (big) std::reverse(b, b + sizeof(T));
  std::memcpy(h.data() + at, b, sizeof(T));
}

// A header with the given fields in either byte order.
std::vector<uint8_t> Header(bool big, int16_t x, int16_t y, int16_t z, float px, float py, float pz, int16_t bits,
                            float offset, float slope, int16_t data_type = 4) {
  // Zero-filled and 348 bytes long, with 348 also written at offset 0; the 347-byte case below
  // shows the reader refusing any other length.
  std::vector<uint8_t> h(348, 0);
  Put<int32_t>(h, 0, 348, big);
  Put<int16_t>(h, 40, 3, big);
  Put<int16_t>(h, 42, x, big);
  Put<int16_t>(h, 44, y, big);
  Put<int16_t>(h, 46, z, big);
  // data_type defaults to 4, which the tests treat as signed 16-bit; 2 is used for unsigned bytes
  // and 256 for the refused signed-byte pair.
  Put<int16_t>(h, 70, data_type, big);
  Put<int16_t>(h, 72, bits, big);
  Put<float>(h, 80, px, big);
  Put<float>(h, 84, py, big);
  Put<float>(h, 88, pz, big);
  // The floats at 108 and 112 are what the tests later find in Data_Offset and Rescale_Slope.
  Put<float>(h, 108, offset, big);
  Put<float>(h, 112, slope, big);
  return h;
}

// Replaces any earlier file of the same name, which the offset test relies on when it rewrites
// o.hdr for each case.
void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

// Both byte orders must give the same record apart from Little_Endian, and the .hdr name passed in
// must come back as the matching .img name.
TEST_F(Analyze_Fixture, BothByteOrdersGiveTheSameRecord) {
  for (bool big : {false, true}) {
    const std::string hdr = Path(big ? "brain_be.hdr" : "brain.hdr");
    Write(hdr, Header(big, 64, 64, 20, 3.0f, 3.0f, 4.5f, 16, 0.0f, 1.0f));
    DICOMdata d;
    bool header_ok = false, image_ok = false;
    std::string text, name = hdr;
    EXPECT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
    EXPECT_TRUE(header_ok);
    EXPECT_TRUE(image_ok);
    EXPECT_EQ(d.Dimension_X, 64);
    EXPECT_EQ(d.Dimension_Y, 64);
    EXPECT_EQ(d.Dimension_Z, 20);
    EXPECT_DOUBLE_EQ(d.Voxel_Size_Z, 4.5);
    EXPECT_EQ(d.Bits_Allocated, 16);
    EXPECT_EQ(d.Sample_Bits, 16);
    EXPECT_EQ(d.Data_Offset, 0);
    EXPECT_FLOAT_EQ(d.Rescale_Slope, 1.0f);
    EXPECT_EQ(d.Little_Endian, big ? 0 : 1);
    EXPECT_EQ(d.Signed_Pixels, 1);  // data type 4: signed 16-bit
    // Lines are joined by carriage returns, and voxel sizes are printed with two decimals.
    EXPECT_EQ(text, "Analyze format\rXYZ dim:64/64/20\rXYZ mm:3.00/3.00/4.50\rBits per pixel: 16");
    EXPECT_EQ(name, Path(big ? "brain_be.img" : "brain.img"));
  }
  EXPECT_TRUE(sink.shown.empty());
}

// Each refusal runs once loud and once silent: the return value and both flags must match in the
// two runs, but only the loud run may show its one message.
TEST_F(Analyze_Fixture, RefusalsAndTheirMessages) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string message;
    bool header_ok, image_ok;
  };
  // One byte short of the required 348.
  std::vector<uint8_t> short_file(347, 0);
  // The right length, but the size field at 0 reads as 348 in neither byte order.
  std::vector<uint8_t> not_analyze(348, 0x11);
  const std::string signed_bytes =
      "Analyze image with signed 8-bit samples: this software reads 8-bit samples as unsigned values only.";
  const Case cases[] = {
      {short_file, "This header file is the wrong size to be in Analyze format. Required: 348  Selected:347", false,
       false},
      {not_analyze, "This software can not read this header file.The header file is not in Analyze format.", false,
       false},
      {Header(false, 4, 4, 4, 1, 1, 1, 32, 0, 1), "This software can only read 8/16-bit Analyze images.", true, false},
      // A NIfTI-1 pair of signed bytes: -12 would show as 244.
      {Header(false, 4, 4, 4, 1, 1, 1, 8, 0, 1, 256), signed_bytes, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string hdr = Path("case" + std::to_string(n++) + ".hdr");
    Write(hdr, c.bytes);
    for (bool silent : {false, true}) {
      sink.shown.clear();
      DICOMdata d;
      // Flags start true and text starts as "old", so a refusal has to clear the flags itself.
      bool header_ok = true, image_ok = true;
      std::string text = "old", name = hdr;
      EXPECT_EQ(Read_Analyze_Header(header_ok, image_ok, text, name, d, silent), c.header_ok);
      EXPECT_EQ(header_ok, c.header_ok);
      EXPECT_EQ(image_ok, c.image_ok);
      if (silent) {
        EXPECT_TRUE(sink.shown.empty());
      } else {
        ASSERT_EQ(sink.shown.size(), 1u) << c.message;
        EXPECT_EQ(sink.shown[0].text, c.message);
      }
      // When the header is accepted and only the image refused, name already points at the .img
      // file; n minus 1 is the index of this case because n was incremented when the path was
      // made.
      if (c.header_ok) {
        EXPECT_EQ(name, Path("case" + std::to_string(n - 1) + ".img"));  // still redirected
      }
    }
  }
  // A missing file: no message, flags false.
  DICOMdata d;
  bool header_ok = true, image_ok = true;
  std::string text, name = Path("missing.hdr");
  // Even with messages allowed, a file that cannot be opened shows nothing and leaves image_ok
  // false.
  EXPECT_FALSE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
  EXPECT_FALSE(image_ok);
  EXPECT_EQ(sink.shown.size(), 0u);
}

TEST_F(Analyze_Fixture, OffsetRoundingSlopeAndPartialReset) {
  struct Case {
    float offset;
    int32_t expected;
  };
  for (const Case& c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{352.0f, 352}}) {
    const std::string hdr = Path("o.hdr");
    Write(hdr, Header(false, 2, 2, 1, 1, 1, 1, 8, c.offset, 0.0f, 2));
    DICOMdata d;
    // These are set before the read to show that the reader changes only the fields the format
    // carries and does not reset the whole record.
    d.Rescale_Intercept = -1024.0f;
    d.Patient_Name = "Earlier^Patient";
    bool header_ok, image_ok;
    std::string text, name = hdr;
    ASSERT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
    EXPECT_EQ(d.Data_Offset, c.expected);
    EXPECT_FLOAT_EQ(d.Rescale_Slope, 0.0f);          // copied unchanged
    EXPECT_FLOAT_EQ(d.Rescale_Intercept, -1024.0f);  // the format has none: kept
    EXPECT_EQ(d.Patient_Name, "Earlier^Patient");
    EXPECT_EQ(d.Signed_Pixels, 0);  // data type 2: unsigned bytes
  }
}

// Only the last extension of the file name itself is removed; a name that starts with a dot, or a
// dot in a folder name, is kept.
TEST_F(Analyze_Fixture, CompanionNames) {
  EXPECT_EQ(Strip_Analyze_Extension("/data/brain.t1.HDR"), "/data/brain.t1");
  EXPECT_EQ(Strip_Analyze_Extension("/data/.hidden"), "/data/.hidden");
  EXPECT_EQ(Strip_Analyze_Extension("/da.ta/name"), "/da.ta/name");
  const std::string hdr = Path("brain.t1.HDR");
  Write(hdr, Header(false, 2, 2, 1, 1, 1, 1, 8, 0, 1));
  // Only an upper-case image file exists: the case-insensitive fall-back finds it.
  Write(Path("brain.t1.IMG"), std::vector<uint8_t>(4, 0));
  DICOMdata d;
  bool header_ok, image_ok;
  std::string text, name = hdr;
  ASSERT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
  // The header read succeeds, and name is redirected to the upper-case image file that exists.
  EXPECT_EQ(name, Path("brain.t1.IMG"));
  fs::remove(Path("brain.t1.IMG"));
  name = hdr;
  // With no image file present, the read still succeeds and falls back to the lower-case .img
  // name.
  ASSERT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
  EXPECT_EQ(name, Path("brain.t1.img"));  // none exists: the lower-case name
}

// Needs python3 with nibabel and numpy at the fixed path; each save of a 4 x 3 x 2 volume holding
// -12 to 11 writes an .img file and its .hdr beside it.
TEST_F(Analyze_Fixture, NibabelsPairsOfSignedAndUnsignedBytes) {
  // nibabel's NIfTI-1 pairs of int8 and uint8 voxels: the signed one is refused by name, the other read.
  const std::string cmd = "cd '" + dir.string() +
                          "' && /usr/bin/python3 -c \"import nibabel as nb, numpy as np; "
                          "[nb.save(nb.Nifti1Pair((np.arange(24) - 12).astype(t).reshape(4, 3, 2), np.eye(4)), n) "
                          "for t, n in (('int8', 's8.img'), ('uint8', 'u8.img'))]\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const struct {
    const char* name;
    bool image_ok;
    size_t messages;
  } cases[] = {{"s8.hdr", false, 1}, {"u8.hdr", true, 0}};
  // The signed pair keeps header_ok true but refuses the image with exactly one message; the
  // unsigned pair reads without any message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.shown.clear();
    DICOMdata d;
    bool header_ok = false, image_ok = false;
    std::string text, name = Path(c.name);
    EXPECT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
    EXPECT_EQ(image_ok, c.image_ok);
    EXPECT_EQ(d.Bits_Allocated, 8);
    ASSERT_EQ(sink.shown.size(), c.messages);
    if (c.messages > 0) {
      EXPECT_NE(sink.shown[0].text.find("signed 8-bit samples"), std::string::npos);
    }
  }
}

// Uses the Analyze header shipped with nibabel's tests and checks every field against the values
// nibabel itself prints for that file.
TEST_F(Analyze_Fixture, RealBigEndianHeaderAgreesWithNibabel) {
  const std::string hdr = "/usr/lib/python3/dist-packages/nibabel/tests/data/analyze.hdr";
  const std::string out = Path("nibabel.txt");
  const std::string cmd = "/usr/bin/python3 -c \"import nibabel as nb; h=nb.AnalyzeHeader.from_fileobj(open('" + hdr +
                          "','rb')); d=h['dim']; p=h['pixdim']; "
                          "print(d[1],d[2],d[3],p[1],p[2],p[3],h['bitpix'],h['funused1'],h.endianness)\" > " +
                          out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  int x, y, z, bits;
  double px, py, pz, slope;
  std::string endian;
  // The fields are read back in the order the python line prints them, and the endianness comes
  // out as "<" or ">".
  ASSERT_TRUE(in >> x >> y >> z >> px >> py >> pz >> bits >> slope >> endian);
  DICOMdata d;
  bool header_ok, image_ok;
  std::string text, name = hdr;
  ASSERT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, d, false));
  EXPECT_EQ(d.Dimension_X, x);
  EXPECT_EQ(d.Dimension_Y, y);
  EXPECT_EQ(d.Dimension_Z, z);
  EXPECT_DOUBLE_EQ(d.Voxel_Size_X, px);
  EXPECT_DOUBLE_EQ(d.Voxel_Size_Y, py);
  EXPECT_DOUBLE_EQ(d.Voxel_Size_Z, pz);
  EXPECT_EQ(d.Bits_Allocated, bits);
  // A relative tolerance of 1e-3 allows for the difference between nibabel's printed value and the
  // reader's float.
  EXPECT_NEAR(d.Rescale_Slope, slope, 1e-3 * std::abs(slope));
  EXPECT_EQ(d.Little_Endian, endian == ">" ? 0 : 1);
  EXPECT_EQ(name, "/usr/lib/python3/dist-packages/nibabel/tests/data/analyze.img");
}
