// The header record reset, the reader message, the frame tables and the element names.

#include "Dicom_Test_Support.h"
#include "readers/dicom_names.h"

namespace qrn::test {
namespace {

// Each field is set away from its default so the reset can be seen. Pixel_Data_Length is the one
// field expected to keep its value. The tables lose their palette but keep their frame tables.
TEST(Dicom_Record, ClearResetsEveryFieldButPixelDataLength) {
  DICOMdata h;
  h.Dimension_X = h.Dimension_Y = h.Dimension_Z = h.Volumes = 9;
  h.Voxel_Size_X = h.Voxel_Size_Y = h.Voxel_Size_Z = 3;
  h.Rescale_Slope = 5;
  h.Samples_Per_Pixel = 3;
  h.Mosaic_Tiles_X = h.Mosaic_Tiles_Y = 4;
  h.Photometric = 4;
  h.Position_Given = 1;
  h.Slice_Order = 0;
  h.Bits_Allocated = h.Sample_Bits = h.Bits_Stored = 8;
  h.Little_Endian = 1;
  h.Pixel_Data_Length = 1234;
  h.JPEG_Lossless = 1;
  h.Patient_Name = "x";
  h.Study_Date = "y";
  // All ten window slots get distinct values, and every one is checked to return to -1, not just
  // the first.
  for (int i = 0; i < 10; ++i) h.Window_Center[i] = h.Window_Width[i] = i;
  TReader_Tables t;
  t.Allocate_Frames(2);
  t.Palette_Red_Count = 3;
  t.Palette_Red_Table = {1, 2, 3};
  // The two-argument form clears the record and the palette of the tables passed in, leaving the
  // two allocated frame entries in place.
  Clear_DICOM_Data(h, t);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(h.Window_Center[i], -1);
    EXPECT_EQ(h.Window_Width[i], -1);
  }
  EXPECT_EQ(h.Voxel_Size_X, -1.0);
  EXPECT_EQ(h.Voxel_Size_Y, -1.0);
  EXPECT_EQ(h.Voxel_Size_Z, -1.0);
  EXPECT_EQ(h.Rescale_Slope, 1.0f);
  EXPECT_EQ(h.Position_Given, 0);
  for (int32_t v : {h.Dimension_X, h.Dimension_Y, h.Dimension_Z, h.Volumes, h.Samples_Per_Pixel, h.Mosaic_Tiles_X,
                    h.Mosaic_Tiles_Y})
    EXPECT_EQ(v, 1);
  EXPECT_EQ(h.Photometric, 2);
  EXPECT_EQ(h.Slice_Order, 2);
  EXPECT_EQ(h.Bits_Allocated, 16);
  EXPECT_EQ(h.Sample_Bits, 16);
  EXPECT_EQ(h.Bits_Stored, 16);
  EXPECT_EQ(h.Little_Endian, 0);
  EXPECT_EQ(h.JPEG_Lossless, 0);
  EXPECT_TRUE(h.Patient_Name.empty());
  EXPECT_TRUE(h.Study_Date.empty());
  EXPECT_EQ(h.Pixel_Data_Length, 1234);
  EXPECT_EQ(t.Palette_Red_Count, 0);
  EXPECT_TRUE(t.Palette_Red_Table.empty());
  EXPECT_EQ(t.Frame_Table_Count, 2);  // frame tables survive

  // The one-argument form works on the unit-level tables.
  Palette_Blue_Count = 4;
  Palette_Blue_Table = {9, 9, 9, 9};
  Clear_DICOM_Data(h);
  EXPECT_EQ(Palette_Blue_Count, 0);
  EXPECT_TRUE(Palette_Blue_Table.empty());
}

// TSink_Guard records messages instead of showing them. A silent call adds nothing, so only the
// first call is recorded, with the reader's caption and an OK button alone.
TEST(Dicom_Record, ReaderMessageGoesToTheSinkUnlessSilent) {
  TSink_Guard sink;
  Show_Reader_Message("hello", false);
  Show_Reader_Message("hidden", true);
  ASSERT_EQ(sink.sink.shown.size(), 1u);
  EXPECT_EQ(sink.sink.shown[0].text, "hello");
  EXPECT_EQ(sink.sink.shown[0].caption, "QRN - Orvantis");
  EXPECT_EQ(sink.sink.shown[0].buttons, static_cast<TMsg_Dlg_Buttons>(mbOK));
}

// Allocate_Frames sets the count, but an entry is not valid until its offset and length are set.
// Frame_Valid rejects indexes outside 0 to count - 1, here 3 and -1.
TEST(Dicom_Record, FrameTables) {
  TReader_Tables t;
  t.Allocate_Frames(3);
  EXPECT_EQ(t.Frame_Table_Count, 3);
  EXPECT_FALSE(t.Frame_Valid(0));
  t.Frame_Offset_Table[1] = 100;
  t.Frame_Length_Table[1] = 2000;
  EXPECT_TRUE(t.Frame_Valid(1));
  EXPECT_FALSE(t.Frame_Valid(3));
  EXPECT_FALSE(t.Frame_Valid(-1));
  // After Release_Frames the count is 0, so frame 1, valid before, is rejected too.
  t.Release_Frames();
  EXPECT_EQ(t.Frame_Table_Count, 0);
  EXPECT_FALSE(t.Frame_Valid(1));
}

// Only the last path component is searched for an extension, so the dot in "a.b" is ignored.
// Change_File_Ext appends the extension when the name has none.
TEST(Dicom_Record, FileNameHelpers) {
  EXPECT_EQ(Extract_File_Ext("/a.b/c.REC"), ".REC");
  EXPECT_EQ(Extract_File_Ext("/a.b/c"), "");
  EXPECT_EQ(Change_File_Ext("/a.b/c.BRIK", ".HEAD"), "/a.b/c.HEAD");
  EXPECT_EQ(Change_File_Ext("/a.b/c", ".par"), "/a.b/c.par");
  TScratch s;
  const std::string img = s.Write("Scan.IMG", "x");
  std::string found;
  // The lookup ignores case: "scan.img" finds the file written as "Scan.IMG" and returns its real
  // spelling. "scan.hdr" has no such file and gives false.
  EXPECT_TRUE(Find_Companion_File(s.Path("scan.img"), found));
  EXPECT_EQ(found, img);
  EXPECT_TRUE(Find_Companion_File(img, found));
  EXPECT_EQ(found, img);
  EXPECT_FALSE(Find_Companion_File(s.Path("scan.hdr"), found));
}

// Each case gives a tag, the position that fragment and palette names show in brackets, the
// expected name and whether the element is treated as text.
struct TName_Case {
  uint16_t group, element;
  int64_t position;
  const char* name;
  bool text;
};

TEST(Dicom_Names, Table) {
  // Groups 6000 to 601E take overlay names, while 6001 and 6020 fall to Private. The same element
  // number in groups 0018 and 0020 differs in its text flag, and odd groups give Private except
  // for listed elements such as 0019,1220.
  const TName_Case cases[] = {
      {0xFFFE, 0xE000, 1234, "Image Fragment [1234]", false},
      {0x0028, 0x1222, 77, "Color Palette [77]", false},
      {0x4000, 0x0010, 0, "Text", false},
      {0x6002, 0x3000, 0, "Overlay", false},
      {0x6002, 0x0000, 0, "Group Length", false},
      {0x601E, 0x4000, 0, "Comments", false},
      {0x6001, 0x0010, 0, "Private", false},
      {0x6020, 0x3000, 0, "Private", false},
      {0x7001, 0x0000, 0, "Group Length", false},
      {0x7001, 0x4000, 0, "Comments", false},
      {0x0029, 0x0000, 0, "Private", false},
      {0x0019, 0x0000, 0, "Private", false},
      {0x0019, 0x1220, 0, "Matrix", true},
      {0x0008, 0x0060, 0, "Modality", true},
      {0x0028, 0x0010, 0, "Rows", false},
      {0x0008, 0x0090, 0, "Referring Physician's Name", false},
      {0x0018, 0x1152, 0, "Acquisition Device Processing Description", false},
      {0x0018, 0x1400, 0, "Acquisition Device Processing Description", false},
      {0x0018, 0x0091, 0, "Echo Train Length", true},
      {0x0020, 0x0091, 0, "Echo Train Length", false},
      {0x0028, 0x1053, 0, "Rescale Slope", true},
      {0x0040, 0x0000, 0, "Group Length", false},
      {0x7FE0, 0x0010, 0, "Pixel Data", false},
      {0xFFFE, 0xE0DD, 0, "Sequence Delimiter", false},
      {0xFFFE, 0xE00D, 0, "Private", false},
      {0xDDFF, 0x00E0, 0, "Private", false},
      {0xFFFC, 0xFFFC, 0, "Private", false},
      {0xFFFC, 0x0000, 0, "Private", false},
      {0x0002, 0x0000, 0, "File Meta Elements Group Len", false},
      {0x0041, 0x1010, 0, "Papyrus Icon [bytes skipped]", false},
      {0x0054, 0x0400, 0, "Image ID", false},
      {0x0009, 0x0010, 0, "Private", false},
  };
  for (const TName_Case& c : cases) {
    // The tag is streamed in hex so a failure names its row.
    EXPECT_EQ(DICOM_Element_Name(c.group, c.element, c.position), c.name) << std::hex << c.group << "," << c.element;
    EXPECT_EQ(DICOM_Element_Is_Text(c.group, c.element), c.text) << std::hex << c.group << "," << c.element;
  }
}

TEST(Dicom_Names, TextKindDecidesHowShortValuesAreShown) {
  // 0008,0060 with the two-byte value CT is shown as CT; 0028,0010 with two bytes as a number.
  TScratch s;
  TDicom_Writer w;
  w.Element(0x0008, 0x0060, "CS", "CT");
  w.Element(0x0028, 0x0009, "AT", std::string("\x54\x00\x80\x00", 4));
  w.Element(0x0018, 0x0070, "IS", "12");
  // Element pads "R" to "R ". The expected line keeps the trailing blank, so code strings are
  // shown with their padding.
  w.Element(0x0018, 0x1312, "CS", "R");
  Basic_Image(w, 16, 16);
  Pixel_Data(w, 512);
  // The data set is wrapped as a Part 10 file with the explicit VR little-endian transfer syntax
  // that TDicom_Writer's defaults produce.
  const TRead_Result r = Read_Header(s.Write("n.dcm", TDicom_Writer::Part10("1.2.840.10008.1.2.1", w.bytes)));
  ASSERT_TRUE(r.header_ok);
  // Info_Lines keeps only CR-terminated text, so each expected entry must end with a CR in r.info.
  const std::vector<std::string> lines = Info_Lines(r.info);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("0008,0060,Modality=CT"));
  EXPECT_TRUE(has("0028,0010,Rows=16"));
  EXPECT_TRUE(has("0028,0009,Frame Increment Pointer=(0054, 0080)"));  // a tag, as pydicom writes it
  EXPECT_TRUE(has("0018,0070,Counts Accumulated=12"));
  EXPECT_TRUE(has("0018,1312,Phase Encoding Direction=R "));
  EXPECT_TRUE(has("0028,0004,Photometric Interpretation=MONOCHROME2"));
}

}  // namespace
}  // namespace qrn::test
