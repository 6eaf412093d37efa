#pragma once
// The header record every reader fills, the frame and palette tables that travel beside it, and the
// conventions all readers share: the reset, the reader message and the information text's line end.

#include <cstdint>
#include <string>
#include <vector>

namespace qrn {

// The header record. Default construction gives the values of Clear_DICOM_Data (Pixel_Data_Length 0).
struct DICOMdata {
  int32_t Dimension_X = 1;
  int32_t Dimension_Y = 1;
  int32_t Dimension_Z = 1;
  int32_t Volumes = 1;
  int32_t Origin_X = 0, Origin_Y = 0, Origin_Z = 0;
  double Voxel_Size_X = -1.0, Voxel_Size_Y = -1.0, Voxel_Size_Z = -1.0;
  double Position[3] = {0, 0, 0};
  // The file gives a slice position (DICOM: Image Position (Patient)); Position stays 0 without one.
  uint8_t Position_Given = 0;
  double Orientation[6] = {0, 0, 0, 0, 0, 0};
  uint8_t Reader_Mark = 0;
  uint8_t Float_Data = 0;
  uint8_t RLE_Compressed = 0;
  uint8_t GE_Compressed = 0;
  uint8_t JPEG_Lossless = 0;
  uint8_t JPEG_Lossy = 0;
  uint8_t Elscint_Compressed = 0;
  uint8_t Min_Max_Valid = 0;
  float Rescale_Slope = 1.0f;
  float Rescale_Intercept = 0.0f;
  float KVP = 0.0f;
  float Tube_Current = 0.0f;
  float Repetition_Time = 0.0f;
  float Echo_Time = 0.0f;
  int32_t Slice_Order = 2;
  int32_t Mosaic_Slices = 0;
  int32_t Mosaic_Tiles_X = 1, Mosaic_Tiles_Y = 1;
  int32_t Fragment_Length = 0;
  int32_t Fragment_Offset = 0;
  int32_t Series_Number = 0, Acquisition_Number = 0, Image_Number = 0;
  int32_t Photometric = 2;
  int32_t Samples_Per_Pixel = 1;
  int32_t Planar_Configuration = 0;
  int64_t Data_Offset = 0;
  int32_t Little_Endian = 0;
  int32_t Signed_Pixels = 0;
  int32_t Bits_Stored = 16;
  std::string Study_Instance_UID;
  std::string Series_Instance_UID;
  std::string Study_Description;
  int32_t Bits_Allocated = 16;
  int32_t Sample_Bits = 16;
  int32_t Pixel_Data_Length = 0;
  int32_t Window_Center[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t Window_Width[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t Packed_Map_Offset = 0;
  int32_t Patient_Name_Offset = 0;
  int32_t Study_Date_Offset = 0;
  int32_t Smallest_Pixel = 0, Largest_Pixel = 0;
  int32_t Palette_Offset[3] = {0, 0, 0};
  int32_t Palette_Length[3] = {0, 0, 0};
  std::string Acquisition_Time;
  std::string Image_Time;
  std::string Patient_Name;
  std::string Patient_ID;
  std::string Study_Date;
  // The compression of the pixel data as its transfer syntax names it ("JPEG", "JPEG-LS", "JPEG 2000",
  // "RLE", ...); empty for uncompressed data.
  std::string Compression_Name;
  // What of the file is not shown, for a file that holds more than one volume ("the first of 3 time
  // points"); empty when the file is shown whole.
  std::string Shown_Part;
};

// The Photometric value of PALETTE COLOR images whose colour tables the reader applies: 8-bit indices,
// the palette tables then give each index's red, green and blue (256 entries each).
constexpr int32_t Photometric_Palette = 5;

// Frame and palette tables. A frame entry that no fragment filled holds Frame_Empty_Offset and a
// length of 0; a caller treats such a frame as unreadable.
constexpr int32_t Frame_Empty_Offset = -1;

struct TReader_Tables {
  int32_t Frame_Table_Count = 0;
  std::vector<int64_t> Frame_Offset_Table;
  std::vector<int32_t> Frame_Length_Table;
  // Frames stored in strips that do not follow one another (TIFF): the strips of frame k, in the order of
  // its rows, are entries Frame_Strip_Start[k] .. Frame_Strip_Start[k + 1] - 1 of the strip tables. Empty
  // when every frame lies in one piece.
  std::vector<int64_t> Frame_Strip_Start;
  std::vector<int64_t> Strip_Offset_Table, Strip_Length_Table;
  // Fragments of each frame, where a frame spans several: its entry in the tables then runs from the
  // first fragment's value to the end of the last, the item headers between included. Empty when every
  // frame is one fragment (or the frames are no fragments).
  std::vector<int32_t> Frame_Fragment_Count;
  // The rescale of each frame (value = slope x stored + intercept), where the file gives one per frame,
  // slice or matrix; empty when the header's Rescale_Slope and Rescale_Intercept hold for every frame.
  std::vector<double> Frame_Slope_Table, Frame_Intercept_Table;
  int32_t Palette_Red_Count = 0, Palette_Green_Count = 0, Palette_Blue_Count = 0;
  std::vector<uint8_t> Palette_Red_Table, Palette_Green_Table, Palette_Blue_Table;
  // Set by a reader that recognised its format and refused the file: one sentence naming the format and
  // the reason, which the caller shows (instead of the generic DICOM refusal) and the reader does not;
  // empty otherwise. Cleared at the start of every read.
  std::string Refusal;

  // Releases the frame tables (count 0).
  void Release_Frames();
  // Allocates `count` empty frame entries.
  void Allocate_Frames(int32_t count);
  // True when frame k exists and was filled.
  bool Frame_Valid(int32_t k) const;
  // True when frame k is read from its strips.
  bool Frame_Has_Strips(int32_t k) const { return k >= 0 && size_t(k) + 1 < Frame_Strip_Start.size(); }
  // The fragments frame k is made of (1 unless the tables say more).
  int32_t Frame_Fragments(int32_t k) const;
  // The rescale of frame k: its own where the tables give one, else the header's.
  void Frame_Scale(int32_t k, const DICOMdata& header, double& slope, double& intercept) const;
  // Drops the palette tables (counts 0).
  void Release_Palettes();
};

// The unit-level tables: the snapshot of the last read through the classic entry points.
extern TReader_Tables Unit_Reader_Tables;
inline int32_t& Frame_Table_Count = Unit_Reader_Tables.Frame_Table_Count;
inline std::vector<int64_t>& Frame_Offset_Table = Unit_Reader_Tables.Frame_Offset_Table;
inline std::vector<int32_t>& Frame_Length_Table = Unit_Reader_Tables.Frame_Length_Table;
inline int32_t& Palette_Red_Count = Unit_Reader_Tables.Palette_Red_Count;
inline int32_t& Palette_Green_Count = Unit_Reader_Tables.Palette_Green_Count;
inline int32_t& Palette_Blue_Count = Unit_Reader_Tables.Palette_Blue_Count;
inline std::vector<uint8_t>& Palette_Red_Table = Unit_Reader_Tables.Palette_Red_Table;
inline std::vector<uint8_t>& Palette_Green_Table = Unit_Reader_Tables.Palette_Green_Table;
inline std::vector<uint8_t>& Palette_Blue_Table = Unit_Reader_Tables.Palette_Blue_Table;

// Resets the record (Pixel_Data_Length keeps its value), drops the palette tables and clears the refusal;
// the frame tables are left alone. The one-argument form works on the unit-level tables.
void Clear_DICOM_Data(DICOMdata& Header, TReader_Tables& Tables);
void Clear_DICOM_Data(DICOMdata& Header);

// Caption of every reader message: the application title.
extern const char* const Reader_Message_Caption;

// Reports a reader problem through the message sink (a plain message with only OK), unless Silent.
void Show_Reader_Message(const std::string& Text, bool Silent);

// Information text: line end and the limit after which element lines are no longer appended.
constexpr char Info_Line_End = '\r';
constexpr int Info_Text_Limit = 50000;

}  // namespace qrn
