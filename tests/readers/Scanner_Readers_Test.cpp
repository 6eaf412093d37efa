// GE Genesis/Signa, Siemens Magnetom Vision, Elscint, Picker and BioRad PIC readers on files built in
// code from the formats' layouts: one table of cases per reader, each layout and each message.

#include <functional>

#include "Dicom_Test_Support.h"
#include "readers/Scanner_Fixtures.h"
#include "readers/dicom_biorad.h"
#include "readers/dicom_genesis.h"
#include "readers/dicom_magnetom.h"
#include "readers/dicom_picker.h"

namespace qrn::test {
namespace {

// What one reader call leaves behind: the record, the two flags and the summary text the reader
// writes, plus the texts the message sink caught. Both flags start false, so a reader that never
// sets them reads as a failure.
struct TOutcome {
  DICOMdata h;
  bool header_ok = false, image_ok = false;
  std::string info;
  std::vector<std::string> messages;
};

using TReader = std::function<void(DICOMdata&, bool&, bool&, std::string&, const std::string&, bool)>;

// Writes bytes to a scratch file under name, calls reader on its path with the trailing flag
// false, then collects what the sink caught. The texts are taken only after
// Show_Refusal(Unit_Reader_Tables), so anything that call passes to the sink also lands in
// messages.
TOutcome Read_With(const TReader& reader, const std::string& bytes, const std::string& name = "f.img") {
  TScratch s;
  TSink_Guard sink;
  TOutcome o;
  reader(o.h, o.header_ok, o.image_ok, o.info, s.Write(name, bytes), false);
  Show_Refusal(Unit_Reader_Tables);
  o.messages = sink.Texts();
  return o;
}

// Each reader is wrapped in the one TReader signature so a test can loop over readers. The
// arguments pass through in order: record, header flag, image flag, summary text, path and
// trailing flag.
const TReader Genesis = [](DICOMdata& h, bool& hok, bool& iok, std::string& t, const std::string& f, bool s) {
  Read_Genesis_Header(h, hok, iok, t, f, s);
};
const TReader Magnetom = [](DICOMdata& h, bool& hok, bool& iok, std::string& t, const std::string& f, bool s) {
  Read_Magnetom_Header(h, hok, iok, t, f, s);
};
const TReader Elscint = [](DICOMdata& h, bool& hok, bool& iok, std::string& t, const std::string& f, bool s) {
  Read_Elscint_Header(h, hok, iok, t, f, s);
};
const TReader BioRad = [](DICOMdata& h, bool& hok, bool& iok, std::string& t, const std::string& f, bool s) {
  Read_BioRad_Header(h, hok, iok, t, f, s);
};
// The Picker reader takes a leading verbose flag, so it comes as a function that returns a TReader
// capturing that flag. With false, the summary is expected to hold only its first line.
TReader Picker(bool verbose) {
  return [verbose](DICOMdata& h, bool& hok, bool& iok, std::string& t, const std::string& f, bool s) {
    Read_Picker_Header(verbose, h, hok, iok, t, f, s);
  };
}

// Appends NUL bytes up to n, because the expected summaries carry the fixed-width text fields
// whole, zero bytes included. For example, Padded("ID-1", 13) is "ID-1" followed by nine NULs. n
// must be at least s.size().
std::string Padded(const std::string& s, size_t n) { return s + std::string(n - s.size(), '\0'); }

// A refused file: the header flag cleared, the image flag kept, and exactly this message.
struct TRefusal {
  const char* name;
  std::string bytes;
  // Compared against the whole message list, so a second message, or none at all, fails the case.
  std::string message;
};

// Each case gets its own Read_With, and so a fresh file, sink and record. SCOPED_TRACE tags any
// failure with the case name.
void Expect_Refusals(const TReader& reader, const std::vector<TRefusal>& cases) {
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    const TOutcome o = Read_With(reader, c.bytes);
    EXPECT_FALSE(o.header_ok);
    EXPECT_TRUE(o.image_ok);
    EXPECT_EQ(o.messages, std::vector<std::string>{c.message});
  }
}

// Every reader: a missing file clears both flags without a message and leaves the record alone.
TEST(Scanner_Readers, MissingFileClearsBothFlagsQuietly) {
  for (const TReader& reader : {Genesis, Magnetom, Elscint, BioRad, Picker(true)}) {
    // A new sink guard for each reader, so one reader's messages cannot count for another.
    TSink_Guard sink;
    DICOMdata h;
    // Set beforehand so that the check below shows the record was neither filled nor reset.
    h.Dimension_X = 77;
    // Both flags start true so that clearing them can be seen.
    bool header_ok = true, image_ok = true;
    std::string info;
    reader(h, header_ok, image_ok, info, "/nonexistent/qrn/file.img", false);
    EXPECT_FALSE(header_ok);
    EXPECT_FALSE(image_ok);
    EXPECT_EQ(h.Dimension_X, 77);
    EXPECT_TRUE(sink.Texts().empty());
  }
}

// ---- GE Genesis / Signa ---------------------------------------------------------------------------------

// An image file block at h (stored data offset, 8 x 4 pixels of 16 bits) in a file of `size` bytes, with
// the image header (thickness 5, pixel 0.5 x 0.6, gap 1.5, image number 9) at b.
TBytes Genesis_Block(int64_t size, int64_t h, int32_t stored, int64_t b, int32_t image_header_length = 1000) {
  // Big-endian, as every Genesis check expects Little_Endian 0. The image header goes in first:
  // image number 9 at b+10, thickness 5 at b+26, pixel sizes 0.5 and 0.6 at b+50 and b+54, and gap
  // 1.5 at b+118.
  TBytes f(size_t(size), false);
  f.U16(b + 10, 9).F32(b + 26, 5.0f).F32(b + 50, 0.5f).F32(b + 54, 0.6f).F32(b + 118, 1.5f);
  // The block last: where the two overlap (an image header at 0), the block's fields stand.
  f.Text(h, "IMGF").I32(h + 4, stored).I32(h + 8, 8).I32(h + 12, 4).I32(h + 16, 16).I32(h + 20, 1);
  // The image header length goes at h+152; the short-header layout passes 0 here.
  f.I32(h + 152, image_header_length);
  return f;
}

TEST(Genesis_Reader, LayoutsByTheTable) {
  struct TCase {
    const char* name;
    std::string bytes;
    int32_t data_offset;
    double sx, sz;
    int32_t image_number;
  };
  TBytes plain = Genesis_Block(20000, 0, 7900, 500);
  // Image header offset at 148, pointing the reader at the header that Genesis_Block placed at
  // 500.
  plain.I32(148, 500);
  // Exam header offset 200 at 132 and 100 at 136, with the patient ID at +84 and the name at +97,
  // as the plain summary shows them.
  plain.I32(132, 200).I32(136, 100).Text(200 + 84, "ID-1").Text(200 + 97, "Doe^Jane");
  // With b = 0 the image header overlaps the block. The block's big-endian width 8 fills bytes 8
  // to 11 as 00 00 00 08 after the image number is written, so the U16 at 10 reads 8.
  TBytes plain_no_exam = Genesis_Block(20000, 0, 7900, 0);  // without an exam header b stays 0
  // In the shifted layouts the expected data offset is the stored offset plus h: 7900 + 3228 =
  // 11128 here, and 7900 + 3240 = 11140 for the next file.
  TBytes shifted = Genesis_Block(20000, 3228, 7900, 2186);
  TBytes shifted_3240 = Genesis_Block(20000, 3240, 7900, 2186);
  // The DAT tape layouts expect the stored offset plus h plus 4: 8000 + 3180 + 4 = 11184 here, and
  // 8000 + 3178 + 4 = 11182 for the CT file.
  TBytes dat_mr = Genesis_Block(20000, 3180, 8000, 2158);
  // Modality at 419 with a trailing blank, suite at 114, name at 211 and ID at 198. The summary
  // shows each one at its field width.
  dat_mr.Text(419, "MR ").Text(114, "SU1").Text(211, "Roe^Rick").Text(198, "R-9");
  // TR, TI and TE go at 2352, 2356 and 2360, and echo count and echo at 2366 and 2368. 2208 is
  // b+50 for b = 2158, so the NEX 2.0 also replaces the 0.5 pixel width.
  dat_mr.I32(2352, 500000).I32(2356, 0).I32(2360, 20000).U16(2366, 1).U16(2368, 1).F32(2208, 2.0f);
  dat_mr.Text(2520, "HEAD").Text(2466, "fse");
  TBytes dat_ct = Genesis_Block(20000, 3178, 8000, 2158);
  dat_ct.Text(419, "CT");
  // Image header length 0, with the stored offset 8432 expected as it stands. The X and Y sizes
  // are still expected from the header at 2310.
  TBytes short_header = Genesis_Block(20000, 0, 8432, 2310, 0);
  TBytes no_gap = Genesis_Block(20000, 3228, 7900, 2186);
  // Gap 0 at b+118, so Voxel_Size_Z is the thickness alone: 5.0, against 5 + 1.5 = 6.5 everywhere
  // else.
  no_gap.F32(2186 + 118, 0.0f);
  const std::vector<TCase> cases = {
      {"plain", plain.bytes, 7900, 0.5, 6.5, 9},
      {"plain without exam header", plain_no_exam.bytes, 7900, 0.5, 6.5, 8},  // number: the width's low half
      {"shifted 3228", shifted.bytes, 11128, 0.5, 6.5, 9},
      {"shifted 3240", shifted_3240.bytes, 11140, 0.5, 6.5, 9},
      {"DAT tape MR", dat_mr.bytes, 11184, 2.0, 6.5, 9},  // NEX and pixel width share 2208
      {"DAT tape CT", dat_ct.bytes, 11182, 0.5, 6.5, 9},
      {"short image header", short_header.bytes, 8432, 0.5, 6.5, 9},
      {"no gap", no_gap.bytes, 11128, 0.5, 5.0, 9},
  };
  // Every layout must read as the same 8 x 4 single slice of big-endian 16-bit samples, with no
  // message and no compression or packing.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TOutcome o = Read_With(Genesis, c.bytes);
    EXPECT_TRUE(o.header_ok);
    EXPECT_TRUE(o.image_ok);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.h.Data_Offset, c.data_offset);
    EXPECT_EQ(o.h.Dimension_X, 8);
    EXPECT_EQ(o.h.Dimension_Y, 4);
    EXPECT_EQ(o.h.Dimension_Z, 1);
    EXPECT_EQ(o.h.Bits_Allocated, 16);
    EXPECT_EQ(o.h.Sample_Bits, 16);
    EXPECT_EQ(o.h.Little_Endian, 0);
    EXPECT_NEAR(o.h.Voxel_Size_X, c.sx, 1e-6);
    EXPECT_NEAR(o.h.Voxel_Size_Y, 0.6, 1e-6);
    EXPECT_NEAR(o.h.Voxel_Size_Z, c.sz, 1e-6);
    EXPECT_EQ(o.h.Image_Number, c.image_number);
    EXPECT_EQ(o.h.GE_Compressed, 0);
    EXPECT_EQ(o.h.Packed_Map_Offset, 0);
  }
  // The texts of the plain and the DAT tape layouts, zero bytes of the fixed-width fields included.
  EXPECT_EQ(Read_With(Genesis, plain.bytes).info, "GE Genesis Signa format\rPatient Name: " + Padded("Doe^Jane", 25) +
                                                      "\rPatient ID: " + Padded("ID-1", 13) +
                                                      "\rImage Number: 9\rSlice Thickness/Gap: 5.00/1.50\r"
                                                      "XYZ dim: 8/4/1\rXYZ mm: 0.50/0.60/6.50");
  EXPECT_EQ(Read_With(Genesis, dat_mr.bytes).info,
            "GE Genesis Signa DAT tape format\rSuite: " + Padded("SU1", 4) +
                "\rPatient Name: " + Padded("Roe^Rick", 25) + "\rPatient ID: " + Padded("R-9", 13) +
                "\rTR[usec]: 500000\rTInvert[usec]: 0\rTE[usec]: 20000\rNumber of echoes: 1\rEcho: 1\rNEX: 2\r"
                "Coil: " +
                Padded("HEAD", 17) + "\rSequence: " + Padded("fse", 33) +
                "\rImage Number: 9\rSlice Thickness/Gap: 5.00/1.50\rXYZ dim: 8/4/1\rXYZ mm: 2.00/0.60/6.50");
}

TEST(Genesis_Reader, CompressionAndPacking) {
  struct TCase {
    int32_t kind;
    uint8_t compressed;
    int32_t map;
    std::vector<std::string> lines;
    const char* refusal;
  };
  // The compression kind sits at h+20. Kind 1 is accepted; kinds 2 to 4 are refused, each with a
  // message that names what was found.
  const std::vector<TCase> cases = {
      {1, 0, 0, {}, ""},
      {2, 0, 4444, {"Packed data"},
       "GE Genesis image with packed data: this software reads uncompressed GE Genesis images only."},
      {3, 1, 0, {"Compressed data"},
       "GE Genesis image with compressed data: this software reads uncompressed GE Genesis images only."},
      {4, 1, 4444, {"Compressed data", "Packed data"},
       "GE Genesis image with compressed and packed data: this software reads uncompressed GE Genesis images only."}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    TBytes f = Genesis_Block(20000, 3228, 7900, 2186);
    // The word at h+64 is 4444 in every case. A Packed_Map_Offset of 0 for kinds 1 and 3 therefore
    // shows the map offset is taken only when the data are packed.
    f.I32(3228 + 20, c.kind).I32(3228 + 64, 4444);
    const TOutcome o = Read_With(Genesis, f.bytes);
    EXPECT_EQ(o.header_ok, std::string(c.refusal).empty());  // refused with the reason, naming GE
    EXPECT_EQ(o.messages, Expected_Messages(c.refusal));
    EXPECT_EQ(o.h.GE_Compressed, c.compressed);
    EXPECT_EQ(o.h.Packed_Map_Offset, c.map);
    // The summary lines after the first must be exactly the expected flag lines; for kind 1 that
    // slice is empty.
    const std::vector<std::string> lines = Info_Lines(o.info);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + long(c.lines.size())), c.lines);
  }
}

TEST(Genesis_Reader, RefusalsAndTheirMessages) {
  // Modality "PT " at 419 of a DAT layout with the block at 3180.
  TBytes modality = Genesis_Block(20000, 3180, 8000, 2158);
  modality.Text(419, "PT ");
  // An MR modality with the block at 3100, so the refusal concerns the missing label, not the
  // modality.
  TBytes no_label = Genesis_Block(20000, 3100, 8000, 2158);
  no_label.Text(419, "MR");
  // A stored offset of 20000 with the block at 0 puts the pixels at the very end of the 20000-byte
  // file.
  TBytes outside = Genesis_Block(20000, 0, 20000, 0);
  // −4000 + 3228 = −772, which lies before the first byte.
  TBytes negative = Genesis_Block(20000, 3228, -4000, 2186);
  TBytes wide = Genesis_Block(20000, 0, 7900, 0);
  wide.I32(16, 32);
  // Besides the cases built above, 3239 zero bytes is one byte short of 3240, the block start of
  // the shifted_3240 layout.
  Expect_Refusals(
      Genesis,
      {
          {"3239 bytes", std::string(3239, '\0'), "This file is too small to be a Genesis DAT format image."},
          {"modality", modality.bytes, "Is this a Genesis DAT image? The modality is PT . Expected 'MR' or 'CT'."},
          {"no label", no_label.bytes,
           "This image does not have the required label 'IMGF'. This is not a Genesis DAT image."},
          {"data at the end of the file", outside.bytes,
           "The pixel data of this Genesis image would start outside the file."},
          {"data before the file", negative.bytes,
           "The pixel data of this Genesis image would start outside the file."},
          {"32-bit pixels", wide.bytes, "This software can only read 8/16-bit Genesis images."},
      });
}

TEST(Genesis_Reader, HeaderOffsetsOutsideTheFileReadAsZero) {
  // Exam and image header offsets far outside the file, both ways.
  for (int32_t offset : {-2000000000, -60, 19990, 2000000000}) {
    SCOPED_TRACE(offset);
    TBytes f = Genesis_Block(20000, 0, 7900, 0);
    // Exam and image header offsets at 132 and 148, with the exam length 100 at 136.
    f.I32(132, offset).I32(136, 100).I32(148, offset);
    const TOutcome o = Read_With(Genesis, f.bytes);
    // The expected X size turns on offset + 58. For −60 that is −2, and −2000000000 stays
    // negative; both are below 20000, so the size is 0.0. For 19990 it is 20048 and for 2000000000
    // far more, so the size stays −1.0.
    EXPECT_TRUE(o.header_ok);
    // An image header that starts before the end of the file is read, its fields outside the file as 0.
    EXPECT_EQ(o.h.Voxel_Size_X, int64_t(offset) + 58 < 20000 ? 0.0 : -1.0);
  }
}

// ---- Siemens Magnetom Vision ------------------------------------------------------------------------------

TEST(Magnetom_Reader, MosaicsSizesAndTexts) {
  struct TCase {
    const char* name;
    std::string bytes;
    int32_t edge, tiles;
  };
  // A 64 x 64 slice of 8192 bytes plus 6 more bytes, still expected as one slice.
  std::string odd = Magnetom_File(64, 1);
  odd.append(6, '\0');  // pixel bytes that are no whole number of slices
  // The header's slice count at 4004 stays 1 for this file and the next, so the expected tiles
  // follow the pixel bytes. Nine 16 x 16 slices make a 3 x 3 mosaic of edge 48.
  std::string nine = Magnetom_File(16, 1);
  nine.append(size_t(8) * 16 * 16 * 2, '\0');  // nine slices
  std::string five = Magnetom_File(16, 1);
  five.append(size_t(4) * 16 * 16 * 2, '\0');  // five slices: no square
  // The edge is the slice matrix times the tiles. For example, 256 x 256 x 2 bytes hold 16 slices
  // of 64 x 64, so 4 x 4 tiles give an edge of 256.
  const std::vector<TCase> cases = {
      {"4 x 4 mosaic", Magnetom_File(64, 4), 256, 4},
      {"single slice", Magnetom_File(64, 1), 64, 1},
      {"odd byte count", odd, 64, 1},
      {"nine slices", nine, 48, 3},
      {"five slices", five, 16, 1},
      {"8 x 8 mosaic", Magnetom_File(8, 8), 64, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TOutcome o = Read_With(Magnetom, c.bytes);
    EXPECT_TRUE(o.header_ok);
    EXPECT_EQ(o.h.Dimension_X, c.edge);
    EXPECT_EQ(o.h.Dimension_Y, c.edge);
    EXPECT_EQ(o.h.Mosaic_Tiles_X, c.tiles);
    EXPECT_EQ(o.h.Mosaic_Tiles_Y, c.tiles);
    EXPECT_EQ(o.h.Data_Offset, 6144);
    EXPECT_EQ(o.h.Little_Endian, 0);
    EXPECT_EQ(o.h.Bits_Allocated, 16);
  }
  // Voxel X is the field of view over the matrix, 230 / 128. Z is the thickness plus the gap
  // fraction times the thickness, 5 + 0.2 x 5 = 6.0, and the summary shows that gap as 1.00.
  const TOutcome o = Read_With(Magnetom, Magnetom_File(128, 1));
  EXPECT_NEAR(o.h.Voxel_Size_X, 230.0 / 128, 1e-12);
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Z, 6.0);
  EXPECT_EQ(o.h.Acquisition_Number, 3);
  EXPECT_EQ(o.h.Mosaic_Slices, 1);
  // The summary drops the caret from the name and the control byte from the institution. It writes
  // the year, month and day from 0, 4 and 8 as day/month/year, and the time from 68, 72 and 76.
  EXPECT_EQ(o.info,
            "Siemens Magnetom Vision Format\rName: DoeJohn\rID: P-42\rInstitution: Klinik Nord\r"
            "Study DD/MM/YYYY: 31/12/1999\rImage Hour/Min/Sec: 9:05:07\rMagnetic Field Strength: 1.50\r"
            "Image index: 3\rTime Repitition/Echo [TR/TE]: 4000.00/90.50\rFlip Angle: 15.00\r"
            "Slice Thickness/Gap: 5.00/1.00\rXYZ dim:128/128/1\rXY matrix:1/1\rXYZ mm:1.80/1.80/6.00");
}

TEST(Magnetom_Reader, GapMarkersAndNegativeSums) {
  struct TCase {
    double fraction, z;
    const char* gap_text;
  };
  // The gap fraction sits at 4136. −1 and −19222 leave Z at the thickness and show the raw value.
  // −3 gives a gap of −15, and Z is the size of the sum, |5 − 15| = 10.
  for (const TCase& c : {TCase{-1.0, 5.0, "5.00/-1.00"}, TCase{-19222.0, 5.0, "5.00/-19222.00"},
                         TCase{-3.0, 10.0, "5.00/-15.00"}, TCase{0.0, 5.0, "5.00/0.00"}}) {
    SCOPED_TRACE(c.fraction);
    const TOutcome o = Read_With(Magnetom, Magnetom_File(16, 1, 230.0, 5.0, c.fraction));
    EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Z, c.z);
    // Summary line index 10 is the thickness/gap line.
    EXPECT_EQ(Info_Lines(o.info)[10], std::string("Slice Thickness/Gap: ") + c.gap_text);
  }
}

TEST(Magnetom_Reader, RefusalsAndTheirMessages) {
  std::string vendor = Magnetom_File(16, 1);
  // PHIL overwrites the first four letters of SIEMENS at 96.
  vendor.replace(96, 4, "PHIL");
  // Changes only the matrix at 2864, in a file whose pixels hold one 16 x 16 slice of 512 bytes. A
  // matrix of 17 already needs 17 x 17 x 2 = 578 bytes.
  auto matrix = [](int32_t m) {
    TBytes f(0, false);
    f.bytes = Magnetom_File(16, 1);
    f.I32(2864, m);
    return f.bytes;
  };
  const std::string cannot_hold = " that its pixel data cannot hold.";
  Expect_Refusals(
      Magnetom,
      {
          {"6143 bytes", Magnetom_File(16, 1).substr(0, 6143),
           "This file is to small to be a Siemens Magnetom Vision image."},
          {"vendor", vendor, "Is this a Siemens Magnetom Vision image [Manufacturer tag should be 'SIEMENS']."},
          {"matrix 0", matrix(0), "This Siemens Magnetom Vision image gives a matrix size of 0" + cannot_hold},
          {"matrix -16", matrix(-16), "This Siemens Magnetom Vision image gives a matrix size of -16" + cannot_hold},
          {"matrix 17", matrix(17), "This Siemens Magnetom Vision image gives a matrix size of 17" + cannot_hold},
          {"matrix 65536", matrix(65536),
           "This Siemens Magnetom Vision image gives a matrix size of 65536" + cannot_hold},
      });
}

// ---- Elscint ----------------------------------------------------------------------------------------------

TEST(Elscint_Reader, FieldsCompressionAndText) {
  struct TCase {
    int kind;
    uint8_t compressed;
    const char* line;
  };
  // The compression kind sits at 376. Any nonzero kind sets Elscint_Compressed; kinds 1, 2 and 22
  // have names, and other kinds show their number.
  const std::vector<TCase> cases = {{0, 0, "Compression: None"},
                                    {1, 1, "Compression: Old"},
                                    {2, 1, "Compression: 2400 Elite"},
                                    {22, 1, "Compression: Twin"},
                                    {7, 1, "Compression: Unknown 7"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const TOutcome o = Read_With(Elscint, Elscint_File(256, 256, c.kind));
    EXPECT_TRUE(o.header_ok);
    EXPECT_TRUE(o.image_ok);
    EXPECT_EQ(o.h.Elscint_Compressed, c.compressed);
    // Summary line index 6 is the compression line.
    EXPECT_EQ(Info_Lines(o.info)[6], c.line);
  }
  TBytes f(0, true);
  f.bytes = Elscint_File(256, 256);
  // Window center 40 and width 400 go at 398 and 400. Since the pixels start at 396, they replace
  // the bytes of the second and third samples.
  f.U16(398, 40).U16(400, 400);
  const TOutcome o = Read_With(Elscint, f.bytes);
  EXPECT_EQ(o.h.Little_Endian, 1);
  EXPECT_EQ(o.h.Data_Offset, 396);
  // Z is expected as 5.0 from the 50 at 200.
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Z, 5.0);
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_X, 1.0);
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Y, 1.0);
  EXPECT_EQ(o.h.Window_Center[0], 40);
  EXPECT_EQ(o.h.Window_Width[0], 400);
  EXPECT_EQ(o.h.Acquisition_Number, 12);
  EXPECT_EQ(o.h.Image_Number, 3);
  EXPECT_EQ(o.info, "Elscint Format\rPatient Name: " + Padded("Doe^Ann", 20) + "\rPatient ID: " + Padded("E-7", 13) +
                        "\rDoctor & Ward: " + Padded("Dr. Who / 4B", 20) + "\rComments: " + Padded("no comment", 40) +
                        "\rSex: M\rCompression: None\rImage/Study Number: 3/12\rXYZ dim: 256/256/1\r"
                        "Window Center/Width: 40/400\rXYZ mm: 1.00/1.00/5.00");
  // The sex byte is at 163: 1 gave M above, and 2 gives F.
  f.U8(163, 2);
  EXPECT_EQ(Info_Lines(Read_With(Elscint, f.bytes).info)[5], "Sex: F");
}

TEST(Elscint_Reader, RefusalsAndTheirMessages) {
  std::string signature = Elscint_File(256, 256);
  // 0xFACE stored little-endian puts 0xCE at byte 0; zeroing that byte breaks the signature.
  signature[0] = 0;
  std::string empty_matrix = Elscint_File(256, 256);
  // Both bytes of the X size at 370 are zeroed.
  empty_matrix[370] = empty_matrix[371] = 0;
  // Cutting the file to 396 + 131071 bytes leaves it one byte short of the 256 x 256 x 2 = 131072
  // bytes the matrix needs.
  Expect_Refusals(Elscint,
                  {
                      {"3239 bytes", Elscint_File(256, 256).substr(0, 3239),
                       "This file is too small to be a Elscint format image."},
                      {"signature", signature, "Unable to read this file: it does start with the Elscint signature."},
                      {"no columns", empty_matrix,
                       "This Elscint image gives a matrix size of 0/256 that its pixel data cannot hold."},
                      {"pixels cut short", Elscint_File(256, 256).substr(0, 396 + 131071),
                       "This Elscint image gives a matrix size of 256/256 that its pixel data cannot hold."},
                  });
  // Compressed pixels need not fill the matrix.
  EXPECT_TRUE(Read_With(Elscint, Elscint_File(256, 256, 22).substr(0, 4000)).header_ok);
}

// ---- Picker -----------------------------------------------------------------------------------------------

TEST(Picker_Reader, DatabaseRecordsAndSizes) {
  // The dimensions follow the file size, 8192 + 256 x 256 x 2 = 139264 bytes. X is the field size
  // over 256, 250 / 256, and Z is 10 / 2 = 5.
  const TOutcome o = Read_With(Picker(true), Picker_File());
  ASSERT_TRUE(o.header_ok);
  EXPECT_EQ(o.h.Dimension_X, 256);
  EXPECT_EQ(o.h.Dimension_Y, 256);
  EXPECT_EQ(o.h.Dimension_Z, 1);
  EXPECT_EQ(o.h.Data_Offset, 8192);
  EXPECT_EQ(o.h.Little_Endian, 0);
  EXPECT_EQ(o.h.Bits_Allocated, 16);
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_X, 250.0 / 256);
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Z, 5.0);
  EXPECT_EQ(o.info,
            "Picker Format\rRCNFSIZ: 250\rSCNTHKN: 10\rSCNTHKM: 2\rVoxel Size: 0.98x0.98\rSlice Thickness: 5.00");
  // With verbose off, only the first summary line is written.
  EXPECT_EQ(Read_With(Picker(false), Picker_File()).info, "Picker Format");
  // The point of a decimal value is dropped; a 512 x 512 file of 532480 bytes.
  std::string big = Picker_File(16, "250.0");
  // 8192 + 512 x 512 x 2 = 532480, so the matrix is 512, and "250.0" read as 2500 gives an X size
  // of 2500 / 512.
  big.append(532480 - big.size(), '\0');
  const TOutcome b = Read_With(Picker(true), big);
  EXPECT_EQ(b.h.Dimension_X, 512);
  EXPECT_DOUBLE_EQ(b.h.Voxel_Size_X, 2500.0 / 512);
  // Record size 64 and 30 records: the values start at 2200.
  TBytes f(0, false);
  f.bytes = Picker_File(64);
  // The new tags use blanks in place of '=' and are written over the start of the old tag text.
  // The values now start at 280 + 64 x 30 = 2200.
  f.Text(5, "dbrec recsz 64 nrecs 30   ");
  // Records 3 to 29 each have length 1. Record 3's name at 472 covers the values Picker_File wrote
  // there, so the expected sizes hold only if the values are found at 2200.
  for (int i = 3; i < 30; ++i) f.Text(280 + 64 * i, "FILLER" + std::to_string(i % 10)).U16(280 + 64 * i + 10, 1);
  f.Text(2200, "250102");  // RCNFSIZ "250", SCNTHKN "10", SCNTHKM "2" at value offsets 0, 3, 5
  const TOutcome t = Read_With(Picker(false), f.bytes);
  EXPECT_DOUBLE_EQ(t.h.Voxel_Size_X, 250.0 / 256);
  EXPECT_DOUBLE_EQ(t.h.Voxel_Size_Z, 5.0);
}

TEST(Picker_Reader, AbsentOrUnusableDatabases) {
  struct TCase {
    const char* name;
    std::string tags;
  };
  // Each header lacks a usable record table. For example, 280 + 16 x 600 = 9880 runs past the
  // 8192-byte header, and the overlong numbers exceed 64 bits.
  const std::vector<TCase> cases = {
      {"no tags", "*** PICKER CT ***"},
      {"no nrecs", "*** dbrec recsz=16 "},
      {"no digits after nrecs", "*** dbrec recsz=16 nrecs"},
      {"zero records", "*** dbrec recsz=16 nrecs=0 "},
      {"table past the header", "*** dbrec recsz=16 nrecs=600 "},
      {"records of size 0", "*** dbrec recsz=0 nrecs=99999999 "},
      {"records shorter than their fields", "*** dbrec recsz=1 nrecs=7913 "},
      {"overlong numbers", "*** dbrec recsz=99999999999999999999999 nrecs=99999999999999999999999 "},
      {"tags before dbrec", "*** recsz=16 nrecs=3 dbrec "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A header of blanks but the tags: no digit anywhere else.
    std::string f(8192, ' ');
    f.replace(0, c.tags.size(), c.tags);
    f += Sample_Block(256, 256, 1, false);
    const TOutcome o = Read_With(Picker(true), f);
    // The file is still accepted, but the summary is empty even in verbose mode, and both sizes
    // stay −1.
    EXPECT_TRUE(o.header_ok);
    EXPECT_EQ(o.info, "");
    EXPECT_EQ(o.h.Voxel_Size_X, -1.0);
    EXPECT_EQ(o.h.Voxel_Size_Z, -1.0);
  }
}

TEST(Picker_Reader, RefusalsAndTheirMessages) {
  std::string start = Picker_File();
  // The blank that ends "*** " becomes a star.
  start[3] = '*';
  std::string size = Picker_File();
  // One byte beyond 8192 + 131072.
  size.push_back('\0');
  Expect_Refusals(Picker(true),
                  {
                      {"8191 bytes", Picker_File().substr(0, 8191), "This file is to small to be a Picker image."},
                      {"start", start, "Is this a Picker image? Expected '*** ' at the start of the file."},
                      {"size", size, "This file is the incorrect size to be a Picker image."},
                  });
}

// ---- BioRad PIC ------------------------------------------------------------------------------------------

TEST(BioRad_Reader, NotesGiveTheVoxelSizes) {
  struct TCase {
    const char* name;
    std::vector<std::string> notes;
    double x, y, z;
  };
  // The notes AXIS_2, AXIS_3 and AXIS_4 set X, Y and Z from their fourth field. An axis left at −1
  // marks a skipped note, such as a bare key or one with only three fields.
  const std::vector<TCase> cases = {
      {"single blanks", {"AXIS_2 001 0.0 0.25 microns", "AXIS_4 001 0.0 1.0 microns"}, 0.25, -1.0, 1.0},
      {"exponent form", {"AXIS_2 001 0.000000e+00 2.767413e-01 microns"}, 0.2767413, -1.0, -1.0},
      {"lower-case key", {"axis_3 001 0.0 0.5 microns"}, -1.0, 0.5, -1.0},
      {"decimal comma", {"AXIS_3 001 0,0 0,5 microns"}, -1.0, 0.5, -1.0},
      {"six characters", {"AXIS_2", "AXIS_3 001 0.0 0.5 x"}, -1.0, 0.5, -1.0},
      {"no fourth field", {"AXIS_2 001 0.0"}, -1.0, -1.0, -1.0},
      {"dangling exponent", {"AXIS_2 001 0.0 3e microns"}, 3.0, -1.0, -1.0},
      {"text cut at a control byte", {std::string("AXIS_2 001 0.0 0.7\x01microns")}, 0.7, -1.0, -1.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 6 x 5 x 4 samples of 16 bits; the word at 10 is 1 whenever notes follow.
    const TOutcome o = Read_With(BioRad, BioRad_File(6, 5, 4, false, c.notes), "s.pic");
    ASSERT_TRUE(o.header_ok);
    EXPECT_DOUBLE_EQ(o.h.Voxel_Size_X, c.x);
    EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Y, c.y);
    EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Z, c.z);
  }
  // A note whose own flag is 0 is the last one read.
  std::string last = BioRad_File(6, 5, 4, true, {"AXIS_2 001 0.0 0.25 x", "AXIS_3 001 0.0 0.5 x"});
  TBytes f(0, true);
  f.bytes = last;
  // 76 + 6 x 5 x 4 = 196, since the samples here are one byte each. Clearing this note's own flag
  // leaves the AXIS_3 note unread, so Y stays −1.
  const int64_t first_note = 76 + 6 * 5 * 4;
  f.I32(first_note + 2, 0);
  const TOutcome o = Read_With(BioRad, f.bytes, "s.pic");
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_X, 0.25);
  EXPECT_DOUBLE_EQ(o.h.Voxel_Size_Y, -1.0);
  // The data offset is the 76-byte header size, and the 8 bits follow the format word at 14.
  EXPECT_EQ(o.info,
            "BioRad image\rXYZ dim:6/5/4\rXYZ size [mm or micron]:0.25/-1.00/-1.00\r"
            "Bits per sample/Samples per pixel: 8/1\rData offset:76");
}

TEST(BioRad_Reader, NotesFollowThePixelsOfEitherWidth) {
  // The first note right after 256 x 256 x 30 samples of one and of two bytes.
  for (bool eight : {true, false}) {
    SCOPED_TRACE(eight);
    const std::string f = BioRad_File(256, 256, 30, eight, {"AXIS_2 001 0.0 0.125 microns"});
    // 76 + 256 x 256 x 30 + 96 = 1966252 bytes for 8-bit samples, and 76 + 3932160 + 96 = 3932332
    // bytes for 16-bit.
    EXPECT_EQ(f.size(), 76u + 256u * 256u * 30u * (eight ? 1u : 2u) + 96u);
    const TOutcome o = Read_With(BioRad, f, "s.PIC");
    EXPECT_DOUBLE_EQ(o.h.Voxel_Size_X, 0.125);
    EXPECT_EQ(o.h.Bits_Allocated, eight ? 8 : 16);
    EXPECT_EQ(o.h.Sample_Bits, o.h.Bits_Allocated);
    EXPECT_EQ(o.h.Dimension_Z, 30);
    EXPECT_EQ(o.h.Little_Endian, 1);
  }
}

TEST(BioRad_Reader, FilesThatAreNoStack) {
  // 100 bytes without the signature: the summary with the reset values, and the refusal saying why.
  const TOutcome plain = Read_With(BioRad, std::string(100, '\0'), "s.pic");
  EXPECT_FALSE(plain.header_ok);
  EXPECT_TRUE(plain.image_ok);
  EXPECT_EQ(plain.messages, std::vector<std::string>{"This BioRad PIC file lacks its file id (12345 at byte 54)."});
  EXPECT_EQ(plain.info,
            "BioRad image\rXYZ dim:1/1/1\rXYZ size [mm or micron]:-1.00/-1.00/-1.00\r"
            "Bits per sample/Samples per pixel: 16/1\rData offset:0");
  // 76 bytes: no text.
  const TOutcome tiny = Read_With(BioRad, BioRad_File(0, 0, 0, false, {}).substr(0, 76), "s.pic");
  EXPECT_FALSE(tiny.header_ok);
  EXPECT_EQ(tiny.info, "");
  // A stack without a single image is refused.
  const TOutcome empty = Read_With(BioRad, BioRad_File(6, 5, 0, false, {}) + std::string(10, '\0'), "s.pic");
  EXPECT_FALSE(empty.header_ok);
  EXPECT_EQ(empty.messages, std::vector<std::string>{"This BioRad file holds no image."});
}

// ---- Recognition by the dispatcher ------------------------------------------------------------------------

TEST(Scanner_Readers, DispatcherHandsEachFormatToItsReader) {
  struct TCase {
    const char* name;
    std::string bytes;
    const char* first_line;
  };
  // Read_Header gets only the path. Genesis, Elscint and Picker files all end in .img here, yet
  // each must reach its own reader.
  const std::vector<TCase> cases = {
      {"ge.img", Genesis_File(20, 12), "GE Genesis Signa format"},
      {"m.ima", Magnetom_File(32, 1), "Siemens Magnetom Vision Format"},
      {"e.img", Elscint_File(256, 256), "Elscint Format"},
      {"p.img", Picker_File(), "Picker Format"},
      {"b.PIC", BioRad_File(4, 4, 2, false, {}), "BioRad image"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch s;
    const TRead_Result r = Read_Header(s.Write(c.name, c.bytes));
    EXPECT_TRUE(r.header_ok);
    EXPECT_TRUE(r.image_ok);
    EXPECT_EQ(Info_Lines(r.info + "\r")[0], c.first_line);
  }
}

}  // namespace
}  // namespace qrn::test
