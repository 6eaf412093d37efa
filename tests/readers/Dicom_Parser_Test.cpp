// The DICOM / ACR-NEMA parser on synthetic files: syntaxes, numeric handlers, items and fragments,
// the information text.

#include <bit>
#include <functional>
#include <limits>
#include <map>

#include "Dicom_Test_Support.h"

namespace qrn::test {
namespace {

// The explicit and implicit little-endian transfer syntax UIDs. Image_File writes implicit VR only
// when given exactly Implicit_LE.
const char* const Explicit_LE = "1.2.840.10008.1.2.1";
const char* const Implicit_LE = "1.2.840.10008.1.2";

// A Part 10 explicit little-endian file: `extra` elements written before the image elements.
std::string Image_File(const std::function<void(TDicom_Writer&)>& extra, uint16_t rows = 16, uint16_t cols = 16,
                       const char* ts = Explicit_LE) {
  // Writes the extra elements first, then the image description, then 16-bit pixel data of 2 *
  // rows * cols bytes (512 for the default 16 x 16). It wraps the result in a Part 10 preamble and
  // meta group. Because the pixel data comes last, Data_Offset is always the file size minus the
  // pixel bytes.
  TDicom_Writer w;
  w.explicit_vr = std::string(ts) != Implicit_LE;
  extra(w);
  Basic_Image(w, rows, cols);
  Pixel_Data(w, 2u * rows * cols);
  return TDicom_Writer::Part10(ts, w.bytes);
}

TEST(Dicom_Parser, ExplicitLittleEndianBasics) {
  TScratch s;
  const std::string f = s.Write("a.dcm", Image_File(
                                             [](TDicom_Writer& w) {
                                               w.Element(0x0008, 0x0020, "DA", "20040115");
                                               w.Element(0x0010, 0x0010, "PN", "Doe^John");
                                               w.Element(0x0020, 0x000D, "UI", "1.2.3");
                                               w.Element(0x0020, 0x000E, "UI", "1.2.3.4");
                                             },
                                             16, 20));
  // The file has 16 rows and 20 columns. Dimension_X is the column count, 20, and the pixel data
  // holds 2 * 16 * 20 = 640 bytes at the end of the file, hence Data_Offset = size - 640.
  const TRead_Result r = Read_Header(f);
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 20);
  EXPECT_EQ(r.header.Dimension_Y, 16);
  EXPECT_EQ(r.header.Dimension_Z, 1);
  EXPECT_EQ(r.header.Little_Endian, 1);
  EXPECT_EQ(r.header.Study_Date, "20040115");
  EXPECT_EQ(r.header.Patient_Name, "Doe^John");
  EXPECT_EQ(r.header.Study_Instance_UID, "1.2.3 ");  // the NUL pad becomes a blank
  EXPECT_EQ(r.header.Series_Instance_UID, "1.2.3.4 ");
  const std::string bytes = Read_File(f);
  EXPECT_EQ(r.header.Data_Offset, static_cast<int32_t>(bytes.size()) - 640);
  EXPECT_EQ(r.header.Pixel_Data_Length, 640);
  // The date and name offsets point at the value bytes inside the file itself.
  EXPECT_EQ(bytes.substr(r.header.Study_Date_Offset, 8), "20040115");
  EXPECT_EQ(bytes.substr(r.header.Patient_Name_Offset, 8), "Doe^John");
}

// One numeric case: the elements written ahead of the image elements, and the checks made on the
// header the reader returns.
struct TNumeric_Case {
  const char* name;
  std::function<void(TDicom_Writer&)> elements;
  std::function<void(const DICOMdata&)> check;
};

TEST(Dicom_Parser, NumericHandlers) {
  const std::vector<TNumeric_Case> cases = {
      {"spacing pair", [](TDicom_Writer& w) { w.Element(0x0028, 0x0030, "DS", "0.5\\0.7"); },
       [](const DICOMdata& h) {
         EXPECT_DOUBLE_EQ(h.Voxel_Size_Y, 0.5);
         EXPECT_DOUBLE_EQ(h.Voxel_Size_X, 0.7);
       }},
      {"spacing single", [](TDicom_Writer& w) { w.Element(0x0028, 0x0030, "DS", "0.5"); },
       [](const DICOMdata& h) {
         EXPECT_DOUBLE_EQ(h.Voxel_Size_Y, 0.5);
         EXPECT_DOUBLE_EQ(h.Voxel_Size_X, 0.5);
       }},
      {"spacing empty", [](TDicom_Writer& w) { w.Element(0x0028, 0x0030, "DS", ""); },
       [](const DICOMdata& h) {
         // An empty spacing value gives 1.0 on both axes, while an absent one (next case) leaves
         // -1.
         EXPECT_DOUBLE_EQ(h.Voxel_Size_Y, 1.0);
         EXPECT_DOUBLE_EQ(h.Voxel_Size_X, 1.0);
       }},
      {"spacing absent", [](TDicom_Writer&) {},
       [](const DICOMdata& h) {
         EXPECT_DOUBLE_EQ(h.Voxel_Size_X, -1.0);
         EXPECT_DOUBLE_EQ(h.Voxel_Size_Z, -1.0);
       }},
      {"window pair", [](TDicom_Writer& w) { w.Element(0x0028, 0x1050, "DS", "40\\400"); },
       [](const DICOMdata& h) {
         EXPECT_EQ(h.Window_Center[0], 40);
         EXPECT_EQ(h.Window_Center[1], 400);
         // Window slots the file does not fill hold -1.
         for (int i = 2; i < 10; ++i) EXPECT_EQ(h.Window_Center[i], -1);
       }},
      {"window rounding and seven values",
       [](TDicom_Writer& w) { w.Element(0x0028, 0x1051, "DS", "40.5\\41.5\\-2.5\\1E2\\5\\6\\7"); },
       [](const DICOMdata& h) {
         // Shows both the rounding and the limit. 40.5 becomes 40, 41.5 becomes 42 and -2.5
         // becomes -2, so halves round to even; 1E2 becomes 100. Of the seven values given, only
         // the first six are kept.
         const int32_t want[10] = {40, 42, -2, 100, 5, 6, -1, -1, -1, -1};
         for (int i = 0; i < 10; ++i) EXPECT_EQ(h.Window_Width[i], want[i]) << i;
       }},
      {"thickness then larger spacing",
       [](TDicom_Writer& w) {
         w.Element(0x0018, 0x0050, "DS", "5");
         w.Element(0x0018, 0x0088, "DS", "6");
       },
       [](const DICOMdata& h) { EXPECT_DOUBLE_EQ(h.Voxel_Size_Z, 6.0); }},
      {"thickness then smaller spacing",
       [](TDicom_Writer& w) {
         w.Element(0x0018, 0x0050, "DS", "5");
         w.Element(0x0018, 0x0088, "DS", "4");
       },
       [](const DICOMdata& h) { EXPECT_DOUBLE_EQ(h.Voxel_Size_Z, 5.0); }},
      {"thickness 1.0 then spacing 0.8",
       [](TDicom_Writer& w) {
         // Together the three thickness cases show the rule is not simply the larger value. A
         // spacing of 4 under a thickness of 5 leaves 5, yet a spacing of 0.8 under 1.0 becomes
         // the slice size.
         w.Element(0x0018, 0x0050, "DS", "1.0");
         w.Element(0x0018, 0x0088, "DS", "0.8");
       },
       [](const DICOMdata& h) { EXPECT_DOUBLE_EQ(h.Voxel_Size_Z, 0.8); }},
      {"rescale",
       [](TDicom_Writer& w) {
         w.Element(0x0028, 0x1052, "DS", "-1024");
         // A slope as small as 0.00001 is read back as 1.0.
         w.Element(0x0028, 0x1053, "DS", "0.00001");
       },
       [](const DICOMdata& h) {
         EXPECT_FLOAT_EQ(h.Rescale_Intercept, -1024.0f);
         EXPECT_FLOAT_EQ(h.Rescale_Slope, 1.0f);
         EXPECT_EQ(h.Position_Given, 0);  // no Image Position
       }},
      {"position and orientation",
       [](TDicom_Writer& w) {
         // The third value has a blank before its sign, and all three values still parse.
         w.Element(0x0020, 0x0032, "DS", "-158.1\\-179.0\\ -75.7");
         w.Element(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
       },
       [](const DICOMdata& h) {
         EXPECT_DOUBLE_EQ(h.Position[0], -158.1);
         EXPECT_DOUBLE_EQ(h.Position[1], -179.0);
         EXPECT_DOUBLE_EQ(h.Position[2], -75.7);
         EXPECT_EQ(h.Position_Given, 1);
         const double o[6] = {1, 0, 0, 0, 1, 0};
         for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(h.Orientation[i], o[i]);
       }},
      {"numbers with blanks before the digits",
       [](TDicom_Writer& w) { w.Element(0x0020, 0x0032, "DS", "- 5\\+ 6e1\\x"); },
       [](const DICOMdata& h) {
         // A blank between the sign and the digits is skipped: "- 5" gives -5 and "+ 6e1" gives
         // 60. The text "x" leaves -1 in the third slot.
         EXPECT_DOUBLE_EQ(h.Position[0], -5.0);
         EXPECT_DOUBLE_EQ(h.Position[1], 60.0);
         EXPECT_DOUBLE_EQ(h.Position[2], -1.0);
       }},
      {"integers",
       [](TDicom_Writer& w) {
         // Blanks around an integer are ignored; a value that is not a number ("x") gives 0.
         w.Element(0x0020, 0x0011, "IS", " 7 ");
         w.Element(0x0020, 0x0012, "IS", "x");
         w.Element(0x0020, 0x0013, "IS", "-12");
       },
       [](const DICOMdata& h) {
         EXPECT_EQ(h.Series_Number, 7);
         EXPECT_EQ(h.Acquisition_Number, 0);
         EXPECT_EQ(h.Image_Number, -12);
       }},
      {"frames", [](TDicom_Writer& w) { w.Element(0x0028, 0x0008, "IS", "12"); },
       [](const DICOMdata& h) { EXPECT_EQ(h.Dimension_Z, 12); }},
      {"zero frames", [](TDicom_Writer& w) { w.Element(0x0028, 0x0008, "IS", "0"); },
       [](const DICOMdata& h) { EXPECT_EQ(h.Dimension_Z, 1); }},
      {"signed, planar, min and max",
       [](TDicom_Writer& w) {
         // Pixel representation 1 makes the pixels signed. The smallest and largest pixel values,
         // here one US and one UL of 70000 that no 16-bit field could hold, set Min_Max_Valid.
         w.US(0x0028, 0x0006, 1);
         w.US(0x0028, 0x0103, 1);
         w.US(0x0028, 0x0106, 3);
         w.UL(0x0028, 0x0107, 70000);
       },
       [](const DICOMdata& h) {
         EXPECT_EQ(h.Planar_Configuration, 1);
         EXPECT_EQ(h.Signed_Pixels, 1);
         EXPECT_EQ(h.Min_Max_Valid, 1);
         EXPECT_EQ(h.Smallest_Pixel, 3);
         EXPECT_EQ(h.Largest_Pixel, 70000);
       }},
      {"times, kvp, tube current, TR, TE",
       [](TDicom_Writer& w) {
         w.Element(0x0008, 0x0032, "TM", "112936.5");
         w.Element(0x0008, 0x0033, "TM", "1130.");
         w.Element(0x0018, 0x0060, "DS", "120");
         w.Element(0x0018, 0x0080, "DS", "4000");
         w.Element(0x0018, 0x0081, "DS", "12.5");
         w.Element(0x0018, 0x1151, "IS", "300");
       },
       [](const DICOMdata& h) {
         // The record writes a time's decimal point as ':'.
         EXPECT_EQ(h.Acquisition_Time, "112936:5");
         EXPECT_EQ(h.Image_Time, "1130: ");  // "1130." padded with a blank
         EXPECT_FLOAT_EQ(h.KVP, 120.0f);
         EXPECT_FLOAT_EQ(h.Repetition_Time, 4000.0f);
         EXPECT_FLOAT_EQ(h.Echo_Time, 12.5f);
         EXPECT_FLOAT_EQ(h.Tube_Current, 300.0f);
       }},
      {"slice order interleaved", [](TDicom_Writer& w) { w.Element(0x0021, 0x134F, "CS", " INTERLEAVED"); },
       [](const DICOMdata& h) { EXPECT_EQ(h.Slice_Order, 1); }},
      {"slice order ascending", [](TDicom_Writer& w) { w.Element(0x0021, 0x134F, "CS", "ASCENDING"); },
       [](const DICOMdata& h) { EXPECT_EQ(h.Slice_Order, 0); }},
      {"mosaic slices", [](TDicom_Writer& w) { w.Element(0x0021, 0x1341, "IS", "36"); },
       [](const DICOMdata& h) { EXPECT_EQ(h.Mosaic_Slices, 36); }},
  };
  TScratch s;
  for (const TNumeric_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRead_Result r = Read_Header(s.Write("n.dcm", Image_File(c.elements)));
    ASSERT_TRUE(r.header_ok);
    ASSERT_TRUE(r.image_ok);
    c.check(r.header);
  }
}

// Each kind is written with rows, columns and pixel data only. Here PALETTE COLOR without any
// tables reads as kind 3, the same as RGB.
TEST(Dicom_Parser, PhotometricKinds) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"MONOCHROME1", 1}, {"MONOCHROME2", 2}, {"RGB", 3}, {"YBR_FULL_422", 4}, {"PALETTE COLOR", 3}};
  TScratch s;
  for (const auto& [text, kind] : cases) {
    TDicom_Writer w;
    w.Element(0x0028, 0x0004, "CS", text);
    w.US(0x0028, 0x0010, 16);
    w.US(0x0028, 0x0011, 16);
    Pixel_Data(w, 512);
    const TRead_Result r = Read_Header(s.Write("p.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
    ASSERT_TRUE(r.header_ok);
    EXPECT_EQ(r.header.Photometric, kind) << text;
  }
}

// One syntax case: the UID, whether JPEG is allowed, the expected image_ok and compression flags,
// and the expected refusal text.
struct TSyntax_Case {
  const char* syntax;
  bool allow_jpeg;
  bool image_ok;
  int lossless, lossy, rle;
  const char* message;  // nullptr: none
};

TEST(Dicom_Parser, TransferSyntaxes) {
  // The JPEG syntaxes set the lossless or lossy flag only when JPEG is allowed, while RLE keeps
  // its flag even when refused. Syntaxes .4 and .3 are refused with a message whether JPEG is
  // allowed or not.
  const TSyntax_Case cases[] = {
      {"1.2.840.10008.1.2.4.70", true, true, 1, 0, 0, nullptr},
      {"1.2.840.10008.1.2.4.57", true, true, 1, 0, 0, nullptr},
      {"1.2.840.10008.1.2.4.50", true, true, 0, 1, 0, nullptr},
      {"1.2.840.10008.1.2.4.90", true, true, 0, 1, 0, nullptr},
      {"1.2.840.10008.1.2.4.70", false, false, 0, 0, 0, nullptr},
      {"1.2.840.10008.1.2.4.50", false, false, 0, 0, 0, nullptr},
      {"1.2.840.10008.1.2.5", true, true, 0, 0, 1, nullptr},
      {"1.2.840.10008.1.2.5", false, false, 0, 0, 1, nullptr},
      {"1.2.840.10008.1.2.4", true, false, 0, 0, 0, "Unknown Transfer Syntax: JPEG?"},
      {"1.2.840.10008.1.2.3", true, false, 0, 0, 0, "Unable to extract unknown data type: 3"},
  };
  TScratch s;
  for (const TSyntax_Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    TDicom_Writer w;
    Basic_Image(w, 2, 2);
    // Encapsulated pixel data: undefined length, an empty offset table, one 2000-byte fragment,
    // then the sequence delimiter.
    w.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
    w.Item(0);
    w.Item(2000);
    w.bytes.append(2000, '\x22');
    w.Sequence_Delimiter();
    const std::string f = s.Write("t.dcm", TDicom_Writer::Part10(c.syntax, w.bytes));
    TSink_Guard sink;
    TRead_Options o;
    o.allow_jpeg = c.allow_jpeg;
    o.silent = false;
    const TRead_Result r = Read_Header(f, o);
    EXPECT_TRUE(r.header_ok);
    EXPECT_EQ(r.image_ok, c.image_ok);
    EXPECT_EQ(r.header.JPEG_Lossless, c.lossless);
    EXPECT_EQ(r.header.JPEG_Lossy, c.lossy);
    EXPECT_EQ(r.header.RLE_Compressed, c.rle);
    // A syntax the parse cannot read is the file's refusal, shown once by the caller.
    EXPECT_EQ(r.tables.Refusal, c.message ? c.message : "");
    EXPECT_TRUE(sink.sink.shown.empty());
  }
}

TEST(Dicom_Parser, BitDepthMessagesOnlyFirst) {
  TScratch s;
  TDicom_Writer w;
  w.US(0x0028, 0x0010, 2);
  w.US(0x0028, 0x0011, 2);
  // 32 bits allocated is not among 8, 12 and 16, so the header is read but the image is refused.
  w.US(0x0028, 0x0100, 32);
  w.US(0x0028, 0x0101, 32);
  Pixel_Data(w, 400);
  const std::string f = s.Write("b.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes));
  {
    TSink_Guard sink;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(f, o);
    EXPECT_TRUE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_TRUE(sink.Texts().empty());  // the caller shows the refusal, once
    EXPECT_EQ(r.tables.Refusal,
              "This software only reads 8, 12 and 16 bit DICOM files. This file allocates 32 bits per voxel.");
  }
  {
    TSink_Guard sink;
    // Default options are silent, so not even the sink receives anything.
    const TRead_Result r = Read_Header(f);  // silent
    EXPECT_FALSE(r.image_ok);
    EXPECT_TRUE(sink.sink.shown.empty());
  }
}

TEST(Dicom_Parser, SwappedBitsAreSwappedAtTheEnd) {
  TScratch s;
  TDicom_Writer w;
  w.US(0x0028, 0x0010, 0x0200);  // 2 in the other byte order
  w.US(0x0028, 0x0011, 0x0300);
  w.US(0x0028, 0x0100, 0x1000);  // 16 in the other byte order
  w.US(0x0028, 0x0101, 0x0C00);  // 12
  Pixel_Data(w, 400);
  const TRead_Result r = Read_Header(s.Write("s.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  // Rows, columns, allocated bits and sample bits come back swapped to 2, 3, 16 and 12.
  // Bits_Stored keeps the raw 0x0C00, so only those fields are swapped.
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Sample_Bits, 12);
  EXPECT_EQ(r.header.Bits_Stored, 0x0C00);
  EXPECT_EQ(r.header.Dimension_Y, 2);
  EXPECT_EQ(r.header.Dimension_X, 3);
  EXPECT_EQ(r.header.Dimension_Z, 1);
}

TEST(Dicom_Parser, ExplicitBigEndian) {
  TScratch s;
  TDicom_Writer w;
  w.little = false;
  w.Element(0x0008, 0x0060, "CS", "MR");
  Basic_Image(w, 3, 2);
  w.Element(0x0028, 0x1050, "DS", "100");
  Pixel_Data(w, 300);
  // 1.2.840.10008.1.2.2 is explicit VR big-endian. The window centre is DS text, so it reads the
  // same in either byte order.
  const std::string bytes = TDicom_Writer::Part10("1.2.840.10008.1.2.2", w.bytes);
  const TRead_Result r = Read_Header(s.Write("be.dcm", bytes));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Little_Endian, 0);
  EXPECT_EQ(r.header.Dimension_X, 2);
  EXPECT_EQ(r.header.Dimension_Y, 3);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Window_Center[0], 100);
  EXPECT_EQ(r.header.Data_Offset, static_cast<int32_t>(bytes.size()) - 300);
}

TEST(Dicom_Parser, ImplicitWithoutMetaFromOffsetZero) {
  TScratch s;
  TDicom_Writer w;
  w.explicit_vr = false;
  // There is no preamble or meta group: the file starts with a group length element and is parsed
  // from offset 0. Data_Offset is therefore the data set size minus the 400 pixel bytes.
  w.UL(0x0008, 0x0000, 10);
  w.Element(0x0008, 0x0060, "CS", "CT");
  Basic_Image(w, 2, 2);
  Pixel_Data(w, 400);
  const TRead_Result r = Read_Header(s.Write("acr.img", w.bytes));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 2);
  EXPECT_EQ(r.header.Little_Endian, 1);
  EXPECT_EQ(r.header.Data_Offset, static_cast<int32_t>(w.bytes.size()) - 400);
}

TEST(Dicom_Parser, BigEndianAcrNemaWithoutMeta) {
  TScratch s;
  TDicom_Writer w;
  w.explicit_vr = false;
  // Without a meta group nothing declares the byte order, so big-endian must be found from the
  // data itself; 3 rows and 5 columns make a swapped reading visible.
  w.little = false;
  w.UL(0x0008, 0x0000, 10);
  w.Element(0x0008, 0x0060, "CS", "CT");
  Basic_Image(w, 3, 5);
  Pixel_Data(w, 300);
  const TRead_Result r = Read_Header(s.Write("acr_be", w.bytes));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Little_Endian, 0);
  EXPECT_EQ(r.header.Dimension_X, 5);
  EXPECT_EQ(r.header.Dimension_Y, 3);
}

TEST(Dicom_Parser, IconImageSequenceDoesNotReplaceGeometry) {
  TScratch s;
  TDicom_Writer w;
  w.US(0x0028, 0x0010, 512);
  w.US(0x0028, 0x0011, 512);
  w.US(0x0028, 0x0100, 16);
  // An icon sequence of undefined length, whose item has its own rows, columns, bit depth and 4096
  // pixel bytes. None of these may replace the data set's 512 x 512 at 16 bits, and Data_Offset
  // must point at the outer pixel data, the file's last 64 bytes.
  w.Header(0x0088, 0x0200, "SQ", 0xFFFFFFFF);
  w.Item(0xFFFFFFFF);
  w.US(0x0028, 0x0010, 64);
  w.US(0x0028, 0x0011, 64);
  w.US(0x0028, 0x0100, 8);
  w.Header(0x7FE0, 0x0010, "OB", 4096);
  w.bytes.append(4096, '\x01');
  w.Item_Delimiter();
  w.Sequence_Delimiter();
  Pixel_Data(w, 64);
  const TRead_Result r = Read_Header(s.Write("icon.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 512);
  EXPECT_EQ(r.header.Dimension_Y, 512);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Data_Offset, static_cast<int32_t>(TDicom_Writer::Part10(Explicit_LE, w.bytes).size()) - 64);
}

// Lossless JPEG pixel data: an empty offset table and one fragment per frame.
std::string Jpeg_File(int frames, uint32_t fragment_length, bool trailing = false) {
  // Fragment k is filled with the byte k + 1, so each frame offset can be checked by the byte it
  // points at. With trailing set, an FFFC padding element follows the sequence delimiter.
  TDicom_Writer w;
  w.Element(0x0028, 0x0008, "IS", std::to_string(frames));
  Basic_Image(w, 512, 512);
  w.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  w.Item(0);
  for (int k = 0; k < frames; ++k) {
    w.Item(fragment_length);
    w.bytes.append(fragment_length, static_cast<char>(k + 1));
  }
  w.Sequence_Delimiter();
  if (trailing) w.Element(0xFFFC, 0xFFFC, "OB", std::string(6, '\0'));
  return TDicom_Writer::Part10("1.2.840.10008.1.2.4.70", w.bytes);
}

TEST(Dicom_Parser, LosslessJpegFragmentsFillTheFrameTable) {
  TScratch s;
  const std::string bytes = Jpeg_File(1, 200000);
  const TRead_Result r = Read_Header(s.Write("j1.dcm", bytes));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.JPEG_Lossless, 1);
  ASSERT_EQ(r.tables.Frame_Table_Count, 1);
  // The file ends with the only fragment's 200000 bytes and the 8-byte sequence delimiter, so the
  // fragment starts at size - 8 - 200000.
  const int32_t fragment = static_cast<int32_t>(bytes.size()) - 8 - 200000;
  EXPECT_EQ(r.tables.Frame_Offset_Table[0], fragment);
  EXPECT_EQ(r.tables.Frame_Length_Table[0], 200000);
  EXPECT_EQ(r.header.Fragment_Length, 200000);
  EXPECT_EQ(r.header.Fragment_Offset, fragment);
  EXPECT_EQ(static_cast<uint8_t>(bytes[fragment]), 1);

  // Three frames, and padding after the pixel data, which the parse never reaches.
  const std::string three = Jpeg_File(3, 3000, true);
  const TRead_Result r3 = Read_Header(s.Write("j3.dcm", three));
  ASSERT_TRUE(r3.header_ok);
  ASSERT_EQ(r3.tables.Frame_Table_Count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r3.tables.Frame_Length_Table[k], 3000);
    EXPECT_EQ(static_cast<uint8_t>(three[r3.tables.Frame_Offset_Table[k]]), k + 1);
  }
}

TEST(Dicom_Parser, FramesThatNoFragmentFilledAreMarkedEmpty) {
  TScratch s;
  // Four frames declared, three fragments (a small one too) and an empty item, which is no frame.
  TDicom_Writer w;
  w.Element(0x0028, 0x0008, "IS", "4");
  Basic_Image(w, 64, 64);
  w.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  // The first empty item is the offset table; the empty item after the three fragments is not a
  // frame.
  w.Item(0);
  for (int k = 0; k < 2; ++k) {
    w.Item(2000);
    w.bytes.append(2000, '\x05');
  }
  w.Item(100);
  w.bytes.append(100, '\x06');
  w.Item(0);
  w.Sequence_Delimiter();
  const std::string bytes = TDicom_Writer::Part10("1.2.840.10008.1.2.4.57", w.bytes);
  const TRead_Result r = Read_Header(s.Write("j.dcm", bytes));
  ASSERT_TRUE(r.header_ok);
  // All four declared frames get an entry. Frame 3, which no fragment filled, is marked with
  // Frame_Empty_Offset and length 0.
  ASSERT_EQ(r.tables.Frame_Table_Count, 4);
  EXPECT_TRUE(r.tables.Frame_Valid(0));
  EXPECT_TRUE(r.tables.Frame_Valid(1));
  ASSERT_TRUE(r.tables.Frame_Valid(2));
  EXPECT_EQ(r.tables.Frame_Length_Table[2], 100);
  EXPECT_EQ(bytes[size_t(r.tables.Frame_Offset_Table[2])], '\x06');
  EXPECT_FALSE(r.tables.Frame_Valid(3));
  EXPECT_EQ(r.tables.Frame_Offset_Table[3], Frame_Empty_Offset);
  EXPECT_EQ(r.tables.Frame_Length_Table[3], 0);
}

// Small fragments (frames of a few pixels) fill the table one by one; it grows past what 1025-byte
// fragments would need, up to the frames declared.
TEST(Dicom_Parser, SmallFragmentsFillTheTableAsTheyCome) {
  TScratch s;
  TDicom_Writer w;
  // 60 frames are declared but only 50 fragments of 20 bytes follow.
  w.Element(0x0028, 0x0008, "IS", "60");
  Basic_Image(w, 4, 4);
  w.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  w.Item(0);
  for (int k = 0; k < 50; ++k) {
    w.Item(20);
    w.bytes.append(20, static_cast<char>(k + 1));
  }
  w.Sequence_Delimiter();
  const std::string bytes = TDicom_Writer::Part10("1.2.840.10008.1.2.5", w.bytes);
  ASSERT_LT(bytes.size(), 3000u);  // 1025-byte fragments would take three entries
  const TRead_Result r = Read_Header(s.Write("small.dcm", bytes));
  ASSERT_TRUE(r.header_ok);
  // The table holds at least the 50 fragments and never more than the 60 declared frames. Entries
  // past the fragments must be invalid.
  ASSERT_GE(r.tables.Frame_Table_Count, 50);
  EXPECT_LE(r.tables.Frame_Table_Count, 60);
  for (int k = 0; k < 50; ++k) {
    ASSERT_TRUE(r.tables.Frame_Valid(k)) << k;
    EXPECT_EQ(r.tables.Frame_Length_Table[size_t(k)], 20);
    EXPECT_EQ(bytes[size_t(r.tables.Frame_Offset_Table[size_t(k)])], static_cast<char>(k + 1)) << k;
  }
  for (int k = 50; k < r.tables.Frame_Table_Count; ++k) EXPECT_FALSE(r.tables.Frame_Valid(k)) << k;
}

// Read_Image_Header fills the global frame table. Three reads in a row check that each replaces
// what the previous one left, and a plain file resets the count to 0.
TEST(Dicom_Parser, UnitTablesFollowTheLastRead) {
  TScratch s;
  const std::string one = s.Write("one.dcm", Jpeg_File(1, 2000));
  const std::string three = s.Write("three.dcm", Jpeg_File(3, 2000));
  const std::string plain = s.Write("plain.dcm", Image_File([](TDicom_Writer&) {}));
  DICOMdata h;
  bool hok = false, iok = false;
  std::string info;
  auto read = [&](std::string name) {
    Read_Image_Header(true, true, true, true, true, true, true, h, hok, iok, info, name, true);
  };
  read(one);
  EXPECT_EQ(Frame_Table_Count, 1);
  read(three);
  EXPECT_EQ(Frame_Table_Count, 3);
  EXPECT_EQ(Frame_Offset_Table.size(), 3u);
  read(plain);
  EXPECT_TRUE(hok);
  EXPECT_EQ(Frame_Table_Count, 0);
}

TEST(Dicom_Parser, LongValuesInsideTheFileAreSkipped) {
  TScratch s;
  // Vendor series headers run to 80-200 KB; the image after them is read.
  const struct {
    const char* name;
    uint16_t group, element;
    size_t length;
    const char* ts;
  } cases[] = {
      {"private OB", 0x0009, 0x1001, 70000, Explicit_LE},
      {"series header", 0x0029, 0x1020, 81920, Explicit_LE},
      {"series header, implicit", 0x0029, 0x1020, 200000, Implicit_LE},
      {"handled element", 0x0029, 0x1010, 70000, Explicit_LE},
  };
  // Each long value is skipped whole, and the image elements written after it must still be read.
  // The implicit case holds 200000 bytes with no VR to say what they are.
  for (const auto& c : cases) {
    const TRead_Result r = Read_Header(
        s.Write("long.dcm",
                Image_File([&](TDicom_Writer& w) { w.Element(c.group, c.element, "OB", std::string(c.length, 'x')); },
                           12, 10, c.ts)));
    EXPECT_TRUE(r.header_ok) << c.name;
    EXPECT_TRUE(r.image_ok) << c.name;
    EXPECT_EQ(r.header.Dimension_X, 10) << c.name;
    EXPECT_EQ(r.header.Dimension_Y, 12) << c.name;
    EXPECT_EQ(r.header.Bits_Allocated, 16) << c.name;
  }
}

TEST(Dicom_Parser, HeaderBeyondTheFileIsReported) {
  TScratch s;
  TDicom_Writer w;
  Basic_Image(w, 2, 2);
  w.Element(0x0009, 0x0010, "LO", std::string(200, 'a'));
  w.Element(0x0008, 0x0070, "LO", "truncated");
  std::string bytes = TDicom_Writer::Part10(Explicit_LE, w.bytes);
  // Cutting four bytes makes the last element's declared value run past the end of the file.
  bytes.resize(bytes.size() - 4);
  TSink_Guard sink;
  TRead_Options o;
  o.silent = false;
  const TRead_Result r = Read_Header(s.Write("t.dcm", bytes), o);
  EXPECT_FALSE(r.header_ok);
  EXPECT_FALSE(r.image_ok);
  EXPECT_TRUE(sink.Texts().empty());
  // The refusal is recorded for the caller and not shown.
  EXPECT_EQ(r.tables.Refusal, "Error: Dicom header exceeds file size.");
}

TEST(Dicom_Parser, MosaicTiles) {
  TScratch s;
  auto mosaic = [](TDicom_Writer& w) {
    // Adds MOSAIC to the image type, a spacing of 2\3 and an acquisition matrix of 0, 64, 64, 0,
    // which gives tiles of 64 x 64.
    w.Element(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\M\\ND\\MOSAIC");
    w.Element(0x0028, 0x0030, "DS", "2\\3");
    TDicom_Writer m;
    for (uint16_t v : {0, 64, 64, 0}) m.U16(v);
    w.Element(0x0018, 0x1310, "US", m.bytes);
  };
  // With a transfer syntax the voxel sizes stay.
  const TRead_Result r = Read_Header(s.Write("m.dcm", Image_File(mosaic, 384, 384)));
  ASSERT_TRUE(r.header_ok);
  // 384 / 64 = 6 tiles each way.
  EXPECT_EQ(r.header.Mosaic_Tiles_X, 6);
  EXPECT_EQ(r.header.Mosaic_Tiles_Y, 6);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, 3.0);
  // Without one (bare ACR-NEMA) they are multiplied by the tile counts.
  TDicom_Writer w;
  w.explicit_vr = false;
  w.UL(0x0008, 0x0000, 0);
  mosaic(w);
  Basic_Image(w, 384, 256);
  Pixel_Data(w, 400);
  const TRead_Result bare = Read_Header(s.Write("m.ima", w.bytes));
  ASSERT_TRUE(bare.header_ok);
  // With 384 rows and 256 columns there are 256 / 64 = 4 tiles across and 384 / 64 = 6 down.
  // Spacing becomes 3 * 4 = 12 for X and 2 * 6 = 12 for Y.
  EXPECT_EQ(bare.header.Mosaic_Tiles_X, 4);
  EXPECT_EQ(bare.header.Mosaic_Tiles_Y, 6);
  EXPECT_DOUBLE_EQ(bare.header.Voxel_Size_X, 12.0);
  EXPECT_DOUBLE_EQ(bare.header.Voxel_Size_Y, 12.0);
  // An edge that does not divide the image gives no mosaic.
  const TRead_Result odd = Read_Header(s.Write("o.dcm", Image_File(mosaic, 100, 100)));
  // 100 is not a multiple of 64.
  EXPECT_EQ(odd.header.Mosaic_Tiles_X, 1);
}

TEST(Dicom_Parser, ASmallerAcquisitionMatrixAloneMakesNoMosaic) {
  // An ACR-NEMA MR slice of 256 x 256 at 0.5 mm acquired at 128 x 128.
  TScratch s;
  TDicom_Writer w;
  w.explicit_vr = false;
  w.UL(0x0008, 0x0000, 0);
  w.Element(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\M\\ND");
  // The acquisition matrix 0, 128, 128, 0 as little-endian US values, half the 256 x 256 image,
  // but the image type has no MOSAIC.
  w.Element(0x0018, 0x1310, "US", std::string("\0\0\x80\0\x80\0\0\0", 8));
  w.Element(0x0028, 0x0030, "DS", "0.5\\0.5");
  Basic_Image(w, 256, 256);
  Pixel_Data(w, 2 * 256 * 256);
  const TRead_Result r = Read_Header(s.Write("mr.ima", w.bytes));
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Mosaic_Tiles_X, 1);
  EXPECT_EQ(r.header.Mosaic_Tiles_Y, 1);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_X, 0.5);
  EXPECT_DOUBLE_EQ(r.header.Voxel_Size_Y, 0.5);
  // MOSAIC in a nested item's Image Type is not the data set's.
  TDicom_Writer n;
  n.explicit_vr = false;
  n.UL(0x0008, 0x0000, 0);
  n.Header(0x0008, 0x1140, "SQ", 0xFFFFFFFFu);
  n.Item(0xFFFFFFFFu);
  n.Element(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\M\\ND\\MOSAIC");
  n.Item_Delimiter();
  n.Sequence_Delimiter();
  n.Element(0x0018, 0x1310, "US", std::string("\0\0\x80\0\x80\0\0\0", 8));
  n.Element(0x0028, 0x0030, "DS", "0.5\\0.5");
  Basic_Image(n, 256, 256);
  Pixel_Data(n, 2 * 256 * 256);
  // The sequence is properly closed, so the parse returns to the data set and reads the 256 x 256
  // image with its 0.5 spacing untouched.
  const TRead_Result nested = Read_Header(s.Write("nested.ima", n.bytes));
  ASSERT_TRUE(nested.header_ok);
  EXPECT_EQ(nested.header.Mosaic_Tiles_X, 1);
  EXPECT_DOUBLE_EQ(nested.header.Voxel_Size_X, 0.5);
}

TEST(Dicom_Parser, AnUnclosedSequenceIsNamed) {
  TScratch s;
  // Both refusal texts name the sequence by its name and tag.
  const std::string sequence = "DICOM sequence Referenced Image Sequence (0008,1140) is not closed: ";
  const struct {
    const char* implicit;
    const char* missing;
    std::string refusal;
  } cases[] = {
      {"0", "item", sequence + "the delimiter of its item is missing."},
      {"1", "item", sequence + "the delimiter of its item is missing."},
      {"0", "sequence", sequence + "the file ends inside it."},
      {"1", "sequence", sequence + "the file ends inside it."},
  };
  for (const auto& c : cases) {
    const std::string f = s.Path(std::string(c.missing) + c.implicit + ".dcm");
    int status = 0;
    // The script gets the file path, the case's implicit flag and which closing is missing, and
    // must exit 0 before the file is read.
    Run_Command("/usr/bin/python3 '" + std::string(QRN_SOURCE_DIR) + "/tests/readers/unclosed_sequence.py' '" + f +
                    "' " + c.implicit + " " + c.missing + " 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    const TRead_Result r = Read_Header(f);
    EXPECT_FALSE(r.image_ok) << f;
    EXPECT_EQ(r.tables.Refusal, c.refusal) << f;
  }
}

TEST(Dicom_Parser, TheFirstOfARepeatedPixelDescriptionStands) {
  const struct {
    uint16_t element, repeated;
    // A pointer to the DICOMdata member the case checks, so one loop covers four different fields.
    int32_t DICOMdata::*field;
    int32_t want;
  } cases[] = {
      {0x0010, 200, &DICOMdata::Dimension_Y, 4},
      {0x0011, 1, &DICOMdata::Dimension_X, 6},
      {0x0100, 8, &DICOMdata::Bits_Allocated, 16},
      {0x0103, 1, &DICOMdata::Signed_Pixels, 0},
  };
  TScratch s;
  for (const auto& c : cases) {
    TDicom_Writer w;
    Basic_Image(w, 4, 6);
    w.US(0x0028, 0x0103, 0);
    // The repeated element follows the first one, for example Rows 200 after Rows 4. The first
    // value must stand, and the image must still be read.
    w.US(0x0028, c.element, c.repeated);
    Pixel_Data(w, 2 * 4 * 6);
    const TRead_Result r = Read_Header(s.Write("twice.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
    ASSERT_TRUE(r.header_ok) << c.element;
    EXPECT_TRUE(r.image_ok) << c.element;
    EXPECT_EQ(r.header.*c.field, c.want) << c.element;
  }
}

// Values beyond the range of a double become infinities of their sign, while 1e-400 underflows to
// 0.
TEST(Dicom_Parser, APositionTooLargeForADoubleIsInfinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double x, y, z;
  } cases[] = {
      {"1\\2\\1e400", 1, 2, inf},
      {"-1E400\\+1e400\\3", -inf, inf, 3},
      {"1e-400\\0\\-5.5", 0, 0, -5.5},
  };
  TScratch s;
  for (const auto& c : cases) {
    const TRead_Result r = Read_Header(
        s.Write("p.dcm", Image_File([&](TDicom_Writer& w) { w.Element(0x0020, 0x0032, "DS", c.text); })));
    ASSERT_TRUE(r.header_ok) << c.text;
    EXPECT_EQ(r.header.Position[0], c.x) << c.text;
    EXPECT_EQ(r.header.Position[1], c.y) << c.text;
    EXPECT_EQ(r.header.Position[2], c.z) << c.text;
  }
}

// A PALETTE COLOR image of 8-bit indices: its tables become the colour of each index (16-bit entries by
// their high byte; indices below the first mapped take the first entry, those past the last the last).
TEST(Dicom_Parser, PaletteTablesGiveTheColourOfEachIndex) {
  TScratch s;
  // The descriptor {3, 2, 16} gives three entries, first mapped index 2, and 16 bits per entry.
  // Red entries are 0x0100, 0x0200 and 0xFF00; green and blue add 0x33 and 0x66 to each.
  const std::string f = s.Write("pal.dcm", Image_File([](TDicom_Writer& w) {
                                  w.Element(0x0028, 0x0004, "CS", "PALETTE COLOR ");
                                  w.US(0x0028, 0x0100, 8);
                                  w.US(0x0028, 0x0101, 8);
                                  for (uint16_t e : {0x1101, 0x1102, 0x1103}) {
                                    TDicom_Writer d;
                                    for (uint16_t x : {3, 2, 16}) d.U16(x);
                                    w.Element(0x0028, e, "US", d.bytes);
                                  }
                                  for (uint16_t e : {0x1201, 0x1202, 0x1203}) {
                                    TDicom_Writer v;
                                    for (uint16_t x : {0x0100, 0x0200, 0xFF00}) v.U16(uint16_t(x + 0x33 * (e - 0x1201)));
                                    w.Element(0x0028, e, "OW", v.bytes);
                                  }
                                }));
  const TRead_Result r = Read_Header(f);
  ASSERT_TRUE(r.header_ok);
  ASSERT_TRUE(r.image_ok) << r.tables.Refusal;
  EXPECT_EQ(r.header.Photometric, Photometric_Palette);
  ASSERT_EQ(r.tables.Palette_Red_Count, 256);
  ASSERT_EQ(r.tables.Palette_Red_Table.size(), 256u);
  // Indices 0 and 1 lie below the first mapped index 2 and take entry 0's high byte, 0x01. Index 2
  // is entry 0, index 3 is entry 1 (0x02), index 4 is entry 2 (0xFF), and every index past 4
  // repeats 0xFF.
  EXPECT_EQ(r.tables.Palette_Red_Table[0], 0x01);
  EXPECT_EQ(r.tables.Palette_Red_Table[2], 0x01);
  EXPECT_EQ(r.tables.Palette_Red_Table[3], 0x02);
  EXPECT_EQ(r.tables.Palette_Red_Table[4], 0xFF);
  EXPECT_EQ(r.tables.Palette_Red_Table[255], 0xFF);
  EXPECT_EQ(r.tables.Palette_Blue_Table[3], 0x02);  // 0x0266: its low byte is not shown
  TRead_Options o;
  // With palette reading off, no table is built and the image is not treated as a palette image.
  o.read_palettes = false;
  const TRead_Result without = Read_Header(f, o);
  EXPECT_EQ(without.tables.Palette_Red_Count, 0);
  EXPECT_NE(without.header.Photometric, Photometric_Palette);
}

// Segmented tables are not read: their place is recorded.
TEST(Dicom_Parser, SegmentedPalettesAreRecordedByPlace) {
  TScratch s;
  const std::string f = s.Write("seg.dcm", Image_File([](TDicom_Writer& w) {
                                  // (0028,1222) is the segmented green table, which takes slot 1
                                  // of the palette offset and length arrays.
                                  w.Element(0x0028, 0x1222, "OW", std::string(6, '\0'));
                                }));
  const TRead_Result r = Read_Header(f);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.tables.Palette_Green_Count, 0);
  EXPECT_EQ(r.header.Palette_Length[1], 6);
  EXPECT_GT(r.header.Palette_Offset[1], 0);
}

TEST(Dicom_Parser, InformationTextLineByLine) {
  TScratch s;
  TDicom_Writer w;
  w.Element(0x0008, 0x0060, "CS", "CT");
  w.Element(0x0010, 0x0010, "PN", "A^B");
  w.Element(0x0018, 0x0050, "DS", "2.5");
  w.Element(0x0020, 0x0013, "IS", "9");
  w.US(0x0028, 0x0010, 512);
  w.UL(0x0029, 0x0010, 258);
  // A newline inside a text value is shown as '.', and the odd-length value is padded with a
  // blank, giving "X.yzw ".
  w.Element(0x0009, 0x0010, "LO", "X\nyzw");
  w.Element(0x0009, 0x0011, "LO", "abcd");  // a text VR: four bytes are text
  Pixel_Data(w, 400);
  const std::string bytes = TDicom_Writer::Part10(Explicit_LE, w.bytes);
  const TRead_Result r = Read_Header(s.Write("i.dcm", bytes));
  ASSERT_TRUE(r.header_ok);
  // The meta group's lines come first, then the data set's elements in file order. 0029,0010 is
  // written as UL and shows its number.
  const std::vector<std::string> want = {
      "0002,0000,File Meta Elements Group Len=28",
      "0002,0010,Transfer Syntax UID=1.2.840.10008.1.2.1",
      "0008,0060,Modality=CT",
      "0010,0010,Patient's Name=A^B ",
      "0018,0050,Slice Thickness=2.5 ",
      "0020,0013,Image Number=9",
      "0028,0010,Rows=512",
      "0029,0010,Private=258",
      "0009,0010,Private=X.yzw ",
      "0009,0011,Private=abcd",
      "7FE0,0010,Pixel Data=400",
  };
  EXPECT_EQ(Info_Lines(r.info), want);
  // Lines are separated by carriage returns, and the text ends with one.
  EXPECT_EQ(r.info.back(), '\r');
  // Without Verbose the text stays empty.
  TRead_Options quiet;
  quiet.verbose = false;
  EXPECT_EQ(Read_Header(s.Write("i.dcm", bytes), quiet).info, "");
}

// The value texts of one data set written with explicit and with implicit VR, by element.
// A big-endian data set is always explicit.
std::map<std::string, std::string> Value_Texts(const std::function<void(TDicom_Writer&)>& elements, bool explicit_vr,
                                               bool little = true) {
  // Reads one file and maps each element's "gggg,eeee" to the text after the first '='; a line
  // without '=' maps to "". Big-endian data always uses the explicit big-endian syntax, whatever
  // explicit_vr says.
  TScratch s;
  TDicom_Writer w;
  w.explicit_vr = explicit_vr;
  w.little = little;
  elements(w);
  Pixel_Data(w, 256);  // files under 301 bytes are no DICOM files
  const char* syntax = !little ? "1.2.840.10008.1.2.2" : explicit_vr ? Explicit_LE : Implicit_LE;
  const TRead_Result r = Read_Header(s.Write("v.dcm", TDicom_Writer::Part10(syntax, w.bytes)));
  EXPECT_TRUE(r.header_ok);
  std::map<std::string, std::string> values;
  for (const std::string& line : Info_Lines(r.info)) {
    const size_t eq = line.find('=');
    values.emplace(line.substr(0, 9), eq == std::string::npos ? "" : line.substr(eq + 1));
  }
  return values;
}

// The little-endian bytes of a 16-bit value, for example -2 gives FE FF. Bytes32 writes the low
// half first.
std::string Bytes16(int16_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Bytes32(uint32_t v) { return Bytes16(int16_t(v & 0xFFFF)) + Bytes16(int16_t(v >> 16)); }

TEST(Dicom_Parser, ValueTextFollowsTheValueRepresentation) {
  const auto elements = [](TDicom_Writer& w) {
    w.Element(0x0008, 0x0001, "UL", Bytes32(3000000000u));
    w.Element(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2");  // NUL-padded
    w.Element(0x0008, 0x0080, "LO", "Anon");
    w.Element(0x0008, 0x1030, "LO", "A^B(c)");  // the name table's text element keeps its characters
    w.Element(0x0008, 0x103E, "LO", "A^B(c)");
    w.Element(0x0009, 0x0010, "LO", "ACME");  // a private creator: LO in either syntax
    w.Element(0x0009, 0x1001, "LO", "abcd");  // private: no VR in implicit data
    w.Element(0x0009, 0x1002, "SS", Bytes16(-2));
    w.Element(0x0010, 0x1010, "AS", "000Y");
    w.Element(0x0018, 0x1040, "LO", "IV");
    w.Element(0x0018, 0x1150, "IS", "1601");
    w.Element(0x0020, 0x0010, "SH", "1CT1");
    // NUL padding inside the value is not shown.
    w.Element(0x0020, 0x0052, "UI", std::string("1.2.3\0\0\0", 8), false);
    w.US(0x0028, 0x0103, 1);
    w.Element(0x0028, 0x0106, "SS", Bytes16(-1024));
    w.Element(0x0028, 0x0120, "SS", Bytes16(-2000));
  };
  // Where implicit VR differs from explicit: private 0009,1001 has no known VR, so "abcd" is read
  // as the 32-bit little-endian number 1684234849, and SS -2 in 0009,1002 reads as unsigned 65534.
  // 0008,103E shows '^', '(' and ')' as '.', while 0008,1030 keeps them.
  const struct {
    const char* id;
    const char* explicit_text;
    const char* implicit_text;
  } cases[] = {
      {"0002,0010", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2"},
      {"0008,0001", "3000000000", "3000000000"},
      {"0008,0016", "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.2"},
      {"0008,0080", "Anon", "Anon"},
      {"0008,1030", "A^B(c)", "A^B(c)"},
      {"0008,103E", "A.B.c.", "A.B.c."},
      {"0009,0010", "ACME", "ACME"},
      {"0009,1001", "abcd", "1684234849"},
      {"0009,1002", "-2", "65534"},
      {"0010,1010", "000Y", "000Y"},
      {"0018,1040", "IV", "IV"},
      {"0018,1150", "1601", "1601"},
      {"0020,0010", "1CT1", "1CT1"},
      {"0020,0052", "1.2.3", "1.2.3"},
      {"0028,0106", "-1024", "-1024"},
      {"0028,0120", "-2000", "-2000"},
  };
  const std::map<std::string, std::string> with_vr = Value_Texts(elements, true);
  const std::map<std::string, std::string> without_vr = Value_Texts(elements, false);
  for (const auto& c : cases) {
    ASSERT_TRUE(with_vr.count(c.id) && without_vr.count(c.id)) << c.id;
    EXPECT_EQ(with_vr.at(c.id), c.explicit_text) << c.id << " explicit";
    EXPECT_EQ(without_vr.at(c.id), c.implicit_text) << c.id << " implicit";
  }
}

// Binary numbers and tags show every value, in the data set's byte order; in implicit-VR data the
// standard's value representation of the element says what they are.
TEST(Dicom_Parser, BinaryNumbersShowEveryValue) {
  const auto elements = [](TDicom_Writer& w) {
    // Encodes each number in the writer's byte order. FD is split into two 32-bit words, and the
    // word order follows the byte order just as U32 does within a word. FL writes the float's
    // bits, SL and UL write 32 bits, and anything else writes 16 bits.
    const auto values = [&w](const std::string& vr, std::initializer_list<double> list) {
      TDicom_Writer v;
      v.little = w.little;
      for (double x : list) {
        if (vr == "FD") {
          const uint64_t u = std::bit_cast<uint64_t>(x);
          v.U32(static_cast<uint32_t>(w.little ? u : u >> 32));
          v.U32(static_cast<uint32_t>(w.little ? u >> 32 : u));
        } else if (vr == "FL") {
          v.U32(std::bit_cast<uint32_t>(static_cast<float>(x)));
        } else if (vr == "SL" || vr == "UL") {
          v.U32(static_cast<uint32_t>(static_cast<int64_t>(x)));
        } else {
          v.U16(static_cast<uint16_t>(static_cast<int32_t>(x)));
        }
      }
      return v.bytes;
    };
    w.Element(0x0008, 0x0060, "CS", "MR");  // a big-endian data set starts with group 8
    TDicom_Writer item;                     // one item of a sequence with an explicit length
    item.little = w.little;
    item.explicit_vr = w.explicit_vr;
    item.Element(0x0010, 0x0020, "LO", "ABCD");
    // The sequence's declared length is the item's content plus its 8-byte item header. The LO
    // element takes 12 bytes in both explicit and implicit VR, so the length is 20 in every syntax
    // tested.
    w.Header(0x0010, 0x1002, "SQ", static_cast<uint32_t>(item.bytes.size() + 8));
    w.Item(static_cast<uint32_t>(item.bytes.size()));
    w.Raw(item.bytes);
    w.Element(0x0018, 0x1310, "US", values("US", {0, 256, 256, 0}));
    w.Element(0x0018, 0x1320, "FL", values("FL", {2.5, 0.1}));
    w.Element(0x0018, 0x6020, "SL", values("SL", {-70000}));
    w.Element(0x0018, 0x6016, "UL", values("UL", {4000000000.0}));
    w.Element(0x0018, 0x9087, "FD", values("FD", {1000.5}));
    w.Element(0x0018, 0x9089, "FD", values("FD", {0.0, -0.7071067811865476, 1e-5}));
    w.Element(0x0018, 0x9440, "SS", values("SS", {14, -2}));
    // AT values are written as four 16-bit numbers, forming group and element pairs.
    w.Element(0x0028, 0x0009, "AT", values("US", {0x0018, 0x1063, 0x0020, 0x1013}));
  };
  const struct {
    const char* id;
    const char* text;
  } cases[] = {
      {"0010,1002", "20"},  // the sequence's length
      {"0018,1310", "0\\256\\256\\0"},
      {"0018,1320", "2.5\\0.10000000149011612"},
      {"0018,6020", "-70000"},
      {"0018,6016", "4000000000"},
      {"0018,9087", "1000.5"},
      {"0018,9089", "0.0\\-0.7071067811865476\\1e-05"},
      {"0018,9440", "14\\-2"},
      {"0028,0009", "(0018, 1063)\\(0020, 1013)"},
  };
  // Implicit big-endian is not a syntax Value_Texts writes, so only three combinations are
  // checked.
  for (const auto& [explicit_vr, little] : {std::pair{true, true}, {false, true}, {true, false}}) {
    SCOPED_TRACE(std::string(explicit_vr ? "explicit " : "implicit ") + (little ? "little" : "big") + " endian");
    const std::map<std::string, std::string> values = Value_Texts(elements, explicit_vr, little);
    for (const auto& c : cases) {
      ASSERT_TRUE(values.count(c.id)) << c.id;
      EXPECT_EQ(values.at(c.id), c.text) << c.id;
    }
  }
}

TEST(Dicom_Parser, SequencesAreNamed) {
  TScratch s;
  TDicom_Writer w;
  // Three empty sequences of defined length zero; each line ends at its '=' with no value.
  w.Header(0x0008, 0x1140, "SQ", 0);
  w.Header(0x0010, 0x1002, "SQ", 0);
  w.Header(0x0040, 0x0275, "SQ", 0);
  Pixel_Data(w, 300);
  const TRead_Result r = Read_Header(s.Write("q.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
  const std::vector<std::string> lines = Info_Lines(r.info);
  for (const char* line : {"0008,1140,Referenced Image Sequence=", "0010,1002,Other Patient IDs Sequence=",
                           "0040,0275,Request Attributes Sequence="})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST(Dicom_Parser, ValuesThatAreUSOrSSFollowThePixelRepresentation) {
  // In implicit VR, 0028,0106 and 0028,0120 take US or SS from Pixel Representation. With 0, the
  // bytes of -1024 read as 64512 and those of -2000 as 63536; with 1, they read as written.
  for (const uint16_t representation : {0, 1}) {
    const auto values = Value_Texts(
        [&](TDicom_Writer& w) {
          w.US(0x0028, 0x0103, representation);
          w.Element(0x0028, 0x0106, "SS", Bytes16(-1024));
          w.Element(0x0028, 0x0120, "SS", Bytes16(-2000));
        },
        false);
    EXPECT_EQ(values.at("0028,0106"), representation ? "-1024" : "64512");
    EXPECT_EQ(values.at("0028,0120"), representation ? "-2000" : "63536");
  }
  // A UN element takes the name table's VR.
  const auto values = Value_Texts([](TDicom_Writer& w) { w.Element(0x0010, 0x1010, "UN", "045Y"); }, true);
  // Written as UN, the value of 0010,1010 is shown as text because the name table gives it a text
  // VR.
  EXPECT_EQ(values.at("0010,1010"), "045Y");
}

TEST(Dicom_Parser, LongHeaderEndsWithOneLengthNote) {
  TScratch s;
  const std::string f = s.Write("big.dcm", Image_File([](TDicom_Writer& w) {
                                  // 3000 private elements make an information text far longer than
                                  // 50000 characters.
                                  for (int i = 0; i < 3000; ++i) w.Element(0x0009, 0x1000, "LO", "some private value");
                                }));
  const TRead_Result r = Read_Header(f);
  ASSERT_TRUE(r.header_ok);
  const std::string note = "Only showing the first 50000 characters of this LARGE header";
  ASSERT_GE(r.info.size(), note.size());
  EXPECT_EQ(r.info.substr(r.info.size() - note.size()), note);
  // The note appears exactly once, at the very end. The cut falls at a line end just past 50000
  // characters, within 100 of it.
  EXPECT_EQ(r.info.find(note), r.info.size() - note.size());
  const size_t before = r.info.size() - note.size();
  EXPECT_GT(before, 50000u);
  EXPECT_LT(before, 50100u);
  EXPECT_EQ(r.info[before - 1], '\r');
}

}  // namespace
}  // namespace qrn::test

namespace qrn::test {
namespace {

TEST(Dicom_Parser, SwitchingToLittleEndian) {
  // The first group reads as 0x0800 (big-endian), but the length is little-endian 4: the parser
  // switches back to little endian and says so.
  std::string b("\x00\x08\x00\x00\x04\x00\x00\x00\x0A\x00\x00\x00", 12);
  // Comes after the 12-byte group 8 element, so the pixel data header starts at offset 12 and its
  // value at 12 + 8 = 20.
  b += std::string("\xE0\x7F\x10\x00\x2C\x01\x00\x00", 8);  // 7FE0,0010 with 300 bytes
  b += std::string(300, '\x01');
  TScratch s;
  const std::string f = s.Write("switch.acr", b);
  TSink_Guard sink;
  TRead_Options o;
  o.silent = false;
  const TRead_Result r = Read_Header(f, o);
  EXPECT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Little_Endian, 1);
  EXPECT_EQ(r.header.Data_Offset, 20);
  // The switch is reported exactly once.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Switching to little endian"});
  TSink_Guard quiet;
  // Default options are silent: the same file is still read, and nothing is shown.
  EXPECT_TRUE(Read_Header(f).header_ok);
  EXPECT_TRUE(quiet.sink.shown.empty());
}

}  // namespace
}  // namespace qrn::test
