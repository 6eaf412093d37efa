// Format recognition: probe order and thresholds with recording fake readers, the extension
// conventions, the four small formats read by the dispatcher itself, and the failures.

#include <cstring>

#include "Dicom_Test_Support.h"

namespace qrn::test {
namespace {

// Captures what one fake reader call received: which reader ran and the file name and options the
// dispatcher passed down.
struct TCall_Record {
  TFormat_Reader kind;
  std::string file_name;
  bool verbose;
  bool allow_tiff_pages;
  bool silent;
};

// Shared by every fake reader; SetUp clears it, and so does each probe case, so its size counts
// the reader calls of a single read.
std::vector<TCall_Record> g_calls;

// A fake reader: records the call, fills a few fields and both flags, and redirects the name.
template <int K>
void Fake_Reader(TFormat_Reader_Call& c) {
  // K is the reader's index in TFormat_Reader, so every reader gets its own instance of this
  // function.
  g_calls.push_back({static_cast<TFormat_Reader>(K), c.File_Name, c.Verbose, c.Allow_TIFF_Pages, c.Silent});
  // Dimension_X of 1000 plus K and the otherwise unused Little_Endian value 7 mark the record,
  // letting the tests check that it arrives unchanged from this reader.
  c.Header.Dimension_X = 1000 + K;
  c.Header.Little_Endian = 7;
  c.Header_OK = true;
  c.Image_OK = true;
  c.Info_Text = std::string("fake ") + Format_Reader_Name(static_cast<TFormat_Reader>(K));
  // Appending .data shows whether the dispatcher passes a reader's redirected name on to the
  // result or drops it.
  c.File_Name += ".data";
}

template <int... K>
constexpr std::array<TFormat_Reader_Entry, sizeof...(K)> Fakes(std::integer_sequence<int, K...>) {
  return {&Fake_Reader<K>...};
}

class Dicom_Dispatch : public ::testing::Test {
 protected:
  // Every registered reader is swapped for its fake, and the entry returned by each registration
  // is kept in saved_ for restoring later.
  void SetUp() override {
    g_calls.clear();
    const auto fakes = Fakes(std::make_integer_sequence<int, static_cast<int>(TFormat_Reader::Count)>());
    for (int k = 0; k < static_cast<int>(TFormat_Reader::Count); ++k)
      saved_[k] = Register_Format_Reader(static_cast<TFormat_Reader>(k), fakes[k]);
  }
  // Puts back every saved entry, which also undoes the readers that some tests set to nullptr.
  void TearDown() override {
    for (int k = 0; k < static_cast<int>(TFormat_Reader::Count); ++k)
      Register_Format_Reader(static_cast<TFormat_Reader>(k), saved_[k]);
  }
  TFormat_Reader_Entry saved_[static_cast<int>(TFormat_Reader::Count)] = {};
  TScratch scratch_;
};

// Gives size zero bytes with each text written over its offset; a text replaces as many bytes as
// it holds, so the length stays at size as long as every text fits.
std::string Bytes(size_t size, std::initializer_list<std::pair<size_t, std::string>> at) {
  std::string b(size, '\0');
  for (const auto& [offset, text] : at) b.replace(offset, text.size(), text);
  return b;
}

std::string LE16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string BE16(uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; }
std::string BE32(uint32_t v) { return BE16(v >> 16) + BE16(v & 0xFFFF); }
std::string LE32(uint32_t v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }
// Reverses the host-order bytes of d, which gives big-endian bytes on the little-endian hosts
// these tests expect.
std::string BE_F64(double d) {
  char b[8];
  std::memcpy(b, &d, 8);
  std::string s(b, 8);
  return std::string(s.rbegin(), s.rend());
}

struct TProbe_Case {
  const char* name;
  std::string file_name;
  std::string bytes;
  int expected;  // a TFormat_Reader, or -1 for none (not recognised by any reader)
  TRead_Options options = {};
};

TEST_F(Dicom_Dispatch, ProbeOrderAndThresholds) {
  // Each option set turns off one group of probes: detect_probes stops the VoxBo case, detect_tiff
  // stops both TIFF and VFF, and allow_ecat stops ECAT.
  TRead_Options no_probes;
  no_probes.detect_probes = false;
  TRead_Options no_tiff;
  no_tiff.detect_tiff = false;
  TRead_Options no_ecat;
  no_ecat.allow_ecat = false;
  const int none = -1;
  auto K = [](TFormat_Reader k) { return static_cast<int>(k); };
  // The cases mark each probe's edges: VB98 counts at any length from four bytes up, but three
  // letters do not; IMGF is found at 0, 3178 and 3228 but not at 3000; TIFF needs 31 bytes; the
  // value at 54 counts only with a .pic extension in either case, and is read big-endian after a
  // leading MM; the Interfile text may vary in case and hyphen, but 12 spaces before it fail; a
  // 300-byte file is recognised by nothing.
  const std::vector<TProbe_Case> cases = {
      {"VB98 above 5820", "a.cub", Bytes(5821, {{0, "VB98"}}), K(TFormat_Reader::VoxBo)},
      {"VB98 at 5820", "a.cub", Bytes(5820, {{0, "VB98"}}), K(TFormat_Reader::VoxBo)},
      {"VB98 alone", "a.cub", "VB98", K(TFormat_Reader::VoxBo)},
      {"VB9", "a.cub", "VB9", none},
      {"VB98 without probes", "a.cub", Bytes(5821, {{0, "VB98"}}), none, no_probes},
      {"Elscint", "e", Bytes(6000, {{0, "\xCE\xFA"}, {370, LE16(512)}, {372, LE16(340)}}), K(TFormat_Reader::Elscint)},
      {"Elscint bad matrix", "e", Bytes(6000, {{0, "\xCE\xFA"}, {370, LE16(512)}, {372, LE16(640)}}), none},
      {"IMGF at 0", "g", Bytes(6000, {{0, "IMGF"}}), K(TFormat_Reader::Genesis)},
      {"IMGF at 3228", "g", Bytes(6000, {{3228, "IMGF"}}), K(TFormat_Reader::Genesis)},
      {"IMGF at 3178", "g", Bytes(6000, {{3178, "IMGF"}}), K(TFormat_Reader::Genesis)},
      {"IMGF at 3000", "g", Bytes(6000, {{3000, "IMGF"}}), none},
      {"TIFF II", "t.tif", Bytes(31, {{0, "II*"}}), K(TFormat_Reader::TIFF)},
      {"TIFF MM", "t.tif", Bytes(31, {{0, "MM"}, {2, BE16(42)}}), K(TFormat_Reader::TIFF)},
      {"TIFF too short", "t.tif", Bytes(30, {{0, "II*"}}), none},
      {"TIFF not detected", "t.tif", Bytes(400, {{0, "II*"}}), none, no_tiff},
      {"BioRad", "s.PIC", Bytes(400, {{54, LE16(12345)}}), K(TFormat_Reader::BioRad)},
      {"BioRad lower-case extension", "s.pic", Bytes(400, {{54, LE16(12345)}}), K(TFormat_Reader::BioRad)},
      {"BioRad other extension", "s.raw", Bytes(400, {{54, LE16(12345)}}), none},
      {"BioRad after MM reads big-endian", "s.pic", Bytes(400, {{0, "MM"}, {54, BE16(12345)}}),
       K(TFormat_Reader::BioRad)},
      {"BioRad after MM, little-endian value", "s.pic", Bytes(400, {{0, "MM"}, {54, LE16(12345)}}), none},
      {"AFNI", "b.HEAD", Bytes(400, {}), K(TFormat_Reader::AFNI)},
      {"VFF", "v.vff", Bytes(400, {{0, "ncaa"}}), K(TFormat_Reader::VFF)},
      {"VFF alone", "v.vff", "ncaa", K(TFormat_Reader::VFF)},
      {"VFF not detected", "v.vff", "ncaa", none, no_tiff},
      {"Interfile", "i.hdr", "!INTERFILE  :=\r\n" + std::string(400, ' '), K(TFormat_Reader::Interfile)},
      {"Interfile in other letters", "i.hdr", "!Inter-File :=  \n" + std::string(400, ' '),
       K(TFormat_Reader::Interfile)},
      {"Interfile past 20 bytes", "i.hdr", std::string(12, ' ') + "!INTERFILE" + std::string(400, ' '), none},
      {"PAR", "p.par", "# === DATA DESCRIPTION FILE ===\n" + std::string(400, ' '), K(TFormat_Reader::PAR)},
      {"Magnetom", "m.ima", Bytes(6144, {{96, "SIEMENS"}}), K(TFormat_Reader::Magnetom)},
      {"MINC", "m.mnc", Bytes(400, {{0, std::string("CDF\x01", 4)}}), K(TFormat_Reader::MINC)},
      {"ECAT", "e.v", Bytes(1024, {{0, "MATRIX72"}}), K(TFormat_Reader::ECAT)},
      {"ECAT not allowed", "e.v", Bytes(1024, {{0, "MATRIX72"}}), none, no_ecat},
      {"Picker", "p.pic2", Bytes(9000, {{0, "*** "}}), K(TFormat_Reader::Picker)},
      {"below 301 bytes", "x", Bytes(300, {{0, std::string("\x08\x00", 2)}}), none},
  };
  for (const TProbe_Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    // The file is written under the case's name, because several probes depend on the extension.
    const std::string f = scratch_.Write(c.file_name, c.bytes);
    // No probe may show a message, whether it matches or fails.
    TSink_Guard sink;
    const TRead_Result r = Read_Header(f, c.options);
    EXPECT_TRUE(sink.sink.shown.empty());
    // Recognised by nothing: no fake was called, and the dispatcher reports failure in both flags.
    if (c.expected < 0) {
      EXPECT_TRUE(g_calls.empty());
      EXPECT_FALSE(r.header_ok);
      EXPECT_FALSE(r.image_ok);
      continue;
    }
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(static_cast<int>(g_calls[0].kind), c.expected);
    // The reader receives the path exactly as it was passed to Read_Header.
    EXPECT_EQ(g_calls[0].file_name, f);
    // The record and the text are exactly what the reader produced.
    EXPECT_TRUE(r.header_ok);
    EXPECT_TRUE(r.image_ok);
    EXPECT_EQ(r.header.Dimension_X, 1000 + c.expected);
    EXPECT_EQ(r.header.Little_Endian, 7);
    EXPECT_EQ(r.info, std::string("fake ") + Format_Reader_Name(static_cast<TFormat_Reader>(c.expected)));
    // Only the text-header readers may redirect the name.
    const auto kind = static_cast<TFormat_Reader>(c.expected);
    // A name changed by any other reader is dropped, so for those readers r.file_name stays f even
    // though the fake appended .data.
    const bool by_reference = kind == TFormat_Reader::VoxBo || kind == TFormat_Reader::AFNI ||
                              kind == TFormat_Reader::VFF || kind == TFormat_Reader::Interfile ||
                              kind == TFormat_Reader::PAR;
    EXPECT_EQ(r.file_name, by_reference ? f + ".data" : f);
  }
}

// The leading II* sends this file to the TIFF fake, and each flag set false here must reach that
// call as false.
TEST_F(Dicom_Dispatch, OptionsReachTheReaders) {
  const std::string f = scratch_.Write("t.tif", Bytes(64, {{0, "II*"}}));
  TRead_Options o;
  o.verbose = false;
  o.allow_tiff_pages = false;
  o.silent = false;
  Read_Header(f, o);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_FALSE(g_calls[0].verbose);
  EXPECT_FALSE(g_calls[0].allow_tiff_pages);
  EXPECT_FALSE(g_calls[0].silent);
}

// A .REC file with a .par beside it is handed to the PAR reader under the .par name, and the
// result carries the PAR reader's redirected name.
TEST_F(Dicom_Dispatch, RecPairIsReadThroughTheParFile) {
  const std::string rec = scratch_.Write("x.REC", Bytes(400, {}));
  const std::string par = scratch_.Write("x.par", "# === DATA DESCRIPTION FILE ===\n" + std::string(400, ' '));
  const TRead_Result r = Read_Header(rec);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, TFormat_Reader::PAR);
  EXPECT_EQ(g_calls[0].file_name, par);
  EXPECT_EQ(r.file_name, par + ".data");
}

// The companion .par is found even when its name differs in letter case from the .rec file.
TEST_F(Dicom_Dispatch, ParFileFoundWithoutRegardToCase) {
  const std::string rec = scratch_.Write("y.rec", Bytes(400, {}));
  const std::string par = scratch_.Write("Y.PAR", "# === DATA DESCRIPTION FILE ===\n" + std::string(400, ' '));
  Read_Header(rec);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].file_name, par);
}

// With no .par beside it, the .REC file is probed on its own bytes, and ncaa at 0 sends it to the
// VFF reader.
TEST_F(Dicom_Dispatch, RecWithoutParIsProbedItself) {
  const std::string rec = scratch_.Write("z.REC", Bytes(400, {{0, "ncaa"}}));
  Read_Header(rec);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, TFormat_Reader::VFF);
  EXPECT_EQ(g_calls[0].file_name, rec);
}

// A .BRIK file is read through the .HEAD file of the same stem, and the record and redirected name
// both come from the AFNI reader.
TEST_F(Dicom_Dispatch, BrikPairIsReadThroughTheHeadFile) {
  const std::string brik = scratch_.Write("a+orig.BRIK", Bytes(4000, {}));
  const std::string head = scratch_.Write("a+orig.HEAD", Bytes(400, {}));
  const TRead_Result r = Read_Header(brik);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, TFormat_Reader::AFNI);
  EXPECT_EQ(g_calls[0].file_name, head);
  EXPECT_EQ(r.file_name, head + ".data");
  EXPECT_EQ(r.header.Dimension_X, 1000 + static_cast<int>(TFormat_Reader::AFNI));
}

// Registering nullptr removes a reader: a MINC file then fails quietly, and no other reader is
// called in its place.
TEST_F(Dicom_Dispatch, MissingReaderFallsThroughToTheLaterProbes) {
  Register_Format_Reader(TFormat_Reader::MINC, nullptr);
  const TRead_Result r = Read_Header(scratch_.Write("m.mnc", Bytes(400, {{0, std::string("CDF\x01", 4)}})));
  EXPECT_FALSE(r.header_ok);
  EXPECT_FALSE(r.image_ok);
  EXPECT_TRUE(g_calls.empty());

  // A TIFF header goes to the TIFF reader while it is installed; without it the later probes get the
  // file (here the Magnetom signature at 96), where a refusal would call no reader at all.
  const std::string tiff_siemens = scratch_.Write("t.ima", Bytes(400, {{0, "II*"}, {96, "SIEMENS"}}));
  Read_Header(tiff_siemens);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, TFormat_Reader::TIFF);
  g_calls.clear();
  // With the TIFF reader removed, the same file goes on to the later probes and reaches the
  // Magnetom reader through SIEMENS at 96.
  Register_Format_Reader(TFormat_Reader::TIFF, nullptr);
  Read_Header(tiff_siemens);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, TFormat_Reader::Magnetom);
}

// DICM at 128 takes precedence over a TIFF header in the preamble; the dispatcher parses such a
// file itself, so no fake reader is called.
TEST_F(Dicom_Dispatch, DicomFileWithATiffPreambleIsReadAsDicom) {
  // Dual files: a TIFF header in the preamble and "DICM" at 128. The TIFF reader is installed but the
  // file is parsed as DICOM.
  TDicom_Writer w;
  Basic_Image(w, 16, 3);
  Pixel_Data(w, 96);
  std::string bytes = TDicom_Writer::Part10("1.2.840.10008.1.2.1", w.bytes);
  // Only the first four preamble bytes are overwritten, which leaves the DICOM part of the file
  // intact.
  bytes.replace(0, 4, std::string("II*\0", 4));
  const TRead_Result d = Read_Header(scratch_.Write("dual.dcm", bytes));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(d.header_ok);
  EXPECT_TRUE(d.image_ok);
  EXPECT_EQ(d.header.Dimension_X, 3);
  EXPECT_EQ(d.header.Dimension_Y, 16);
}

TEST_F(Dicom_Dispatch, MissingFile) {
  TSink_Guard sink;
  TRead_Result r;
  r.file_name = scratch_.Path("nope.dcm");
  r.header.Dimension_X = 77;
  r.info = "kept";
  // Called directly with silent false, so a missing file shows one OK-only error naming the path,
  // and the record and text passed in stay as they were.
  Read_Image_Header(true, true, true, true, true, true, true, r.header, r.header_ok, r.image_ok, r.info, r.file_name,
                    false, r.tables);
  EXPECT_FALSE(r.header_ok);
  EXPECT_FALSE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 77);
  EXPECT_EQ(r.info, "kept");
  ASSERT_EQ(sink.Texts().size(), 1u);
  EXPECT_EQ(sink.Texts()[0], "ERROR: " + r.file_name);
  EXPECT_EQ(sink.sink.shown[0].caption, "QRN - Orvantis");
  EXPECT_EQ(sink.sink.shown[0].buttons, static_cast<TMsg_Dlg_Buttons>(mbOK));
  // Silent: no message.
  TSink_Guard quiet;
  // Read_Header with its default options shows no message for the same missing file.
  Read_Header(scratch_.Path("nope.dcm"));
  EXPECT_TRUE(quiet.sink.shown.empty());
  // A folder is not a file.
  EXPECT_FALSE(Read_Header(scratch_.Path("")).image_ok);
}

// An empty file, 301 bytes of 0x7F and 2000 zero bytes are all unknown, and even a loud read shows
// no message for them.
TEST_F(Dicom_Dispatch, EmptyAndUnknownFilesFailWithoutMessage) {
  TRead_Options loud;
  loud.silent = false;
  for (const std::string& bytes : {std::string(), std::string(301, '\x7F'), std::string(2000, '\0')}) {
    TSink_Guard sink;
    const TRead_Result r = Read_Header(scratch_.Write("u.bin", bytes), loud);
    EXPECT_FALSE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_TRUE(sink.sink.shown.empty()) << bytes.size();
  }
}

// The dispatcher reads an 8-bit BMP itself, taking the data offset from 10, the width from 18, the
// height from 22 and the bit depth from 28, and it leaves the info text empty.
TEST_F(Dicom_Dispatch, EightBitBmp) {
  std::string b = Bytes(1200, {{0, "BM"}, {10, LE32(1078)}, {18, LE32(12)}, {22, LE32(10)}, {28, LE16(8)}});
  const TRead_Result r = Read_Header(scratch_.Write("pic.BMP", b));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Data_Offset, 1078);
  EXPECT_EQ(r.header.Dimension_X, 12);
  EXPECT_EQ(r.header.Dimension_Y, 10);
  EXPECT_EQ(r.header.Dimension_Z, 1);
  EXPECT_EQ(r.header.Bits_Allocated, 8);
  EXPECT_EQ(r.header.Sample_Bits, 8);
  EXPECT_EQ(r.info, "");
  // A 24-bit BMP is not taken.
  b.replace(28, 2, LE16(24));
  // The only change is the bit depth, so 24 bits alone is enough to refuse the file.
  EXPECT_FALSE(Read_Header(scratch_.Write("pic24.bmp", b)).image_ok);
}

TEST_F(Dicom_Dispatch, Somatom) {
  const std::string b = Bytes(530432, {{281, "SOMATOM"}, {5792, "8.0 mm\0"}, {5841, "256/"}, {5999, "12/34\0"}});
  const TRead_Result r = Read_Header(scratch_.Write("s.ima", b));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  // The header has a fixed length, with pixel data starting at 6144 and stored big-endian; the
  // acquisition and image numbers come from the text 12/34 at 5999.
  EXPECT_EQ(r.header.Data_Offset, 6144);
  EXPECT_EQ(r.header.Little_Endian, 0);
  EXPECT_EQ(r.header.Dimension_X, 512);
  EXPECT_EQ(r.header.Dimension_Y, 512);
  EXPECT_EQ(r.header.Acquisition_Number, 12);
  EXPECT_EQ(r.header.Image_Number, 34);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Z, 8.0);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, 0.5);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Y, 0.5);
  EXPECT_EQ(r.info, "Siemens Somatom Format\rImage Series/Number: 12/34\rXYZ dim:512/512/1\rXYZ mm:0.50/0.50/8.00");
}

TEST_F(Dicom_Dispatch, SomatomPlus) {
  // Voxel sizes come from the field of view divided by the matrix: 300 over 512 and 150 over 256
  // both give 0.5859375, and the slice thickness is the 2.5 at 1800.
  const std::string b = Bytes(8192 + 512, {{0, "SIEMENS"},
                                           {1800, BE_F64(2.5)},
                                           {4100, BE32(3)},
                                           {4108, BE32(17)},
                                           {4992, BE_F64(300.0)},
                                           {5000, BE_F64(150.0)},
                                           {5340, BE32(512)},
                                           {5344, BE32(256)}});
  const TRead_Result r = Read_Header(scratch_.Write("sp.ima", b));
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Data_Offset, 8192);
  EXPECT_EQ(r.header.Dimension_X, 512);
  EXPECT_EQ(r.header.Dimension_Y, 256);
  EXPECT_EQ(r.header.Acquisition_Number, 3);
  EXPECT_EQ(r.header.Image_Number, 17);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, 300.0 / 512);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Y, 150.0 / 256);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Z, 2.5);
  // Info_Lines splits on carriage returns; the extra \r added here closes the last line.
  EXPECT_EQ(Info_Lines(r.info + "\r").front(), "Siemens Somatom Plus Format");
}

TEST_F(Dicom_Dispatch, OldPicker) {
  // The 65536 bytes after the 2048-byte header are two 128 x 128 slices of 32768 bytes each, which
  // the test expects to read as Dimension_Z 2.
  const std::string b = Bytes(2048 + 2 * 32768, {{0, "\x01\x02"},
                                                 {2, "CT SCAN"},
                                                 {26, "DOE JOHN"},
                                                 {48, "ID42"},
                                                 {186, "10:30"},
                                                 {322, BE16(128)},
                                                 {326, BE16(128)},
                                                 {462, "  5.0 mm"},
                                                 {594, "0.78"}});
  const TRead_Result r = Read_Header(scratch_.Write("old.pic2", b));
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_X, 128);
  EXPECT_EQ(r.header.Dimension_Z, 2);
  EXPECT_EQ(r.header.Data_Offset, 2048);
  EXPECT_EQ(r.header.Little_Endian, 0);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Z, 5.0);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, 0.78);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Y, 0.78);
  EXPECT_EQ(r.header.Patient_Name, "DOE JOHN");
  EXPECT_EQ(r.header.Patient_ID, "ID42");
  EXPECT_EQ(r.info,
            "Picker Format CT SCAN\rPatient Name: DOE JOHN\rPatient ID: ID42\rScan Time: 10:30\r"
            "XYZ dim:128/128/2\rXYZ mm:0.78/0.78/5.00");
  // Zero X or Y: not an old Picker file.
  std::string zero = b;
  // With a zero X dimension the file is not accepted as an old Picker file.
  zero.replace(322, 2, BE16(0));
  EXPECT_FALSE(Read_Header(scratch_.Write("old0.pic2", zero)).header_ok);
}

}  // namespace
}  // namespace qrn::test
