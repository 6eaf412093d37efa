#pragma once
// Header readers: the header record every reader fills, the tables that travel beside it, the entry
// point that recognises a medical image file and reads its header, and the DICOM / ACR-NEMA parser.
//
// A read keeps all its working state in a per-call context; the unit-level frame and palette tables
// below are the snapshot of the last read made through the classic entry point. A caller that reads
// off the GUI thread passes tables of its own and Silent = true.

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
  int32_t Data_Offset = 0;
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
};

// Frame and palette tables. A frame entry that no fragment filled holds Frame_Empty_Offset and a
// length of 0; a caller treats such a frame as unreadable.
constexpr int32_t Frame_Empty_Offset = -1;

struct TReader_Tables {
  int32_t Frame_Table_Count = 0;
  std::vector<int32_t> Frame_Offset_Table;
  std::vector<int32_t> Frame_Length_Table;
  int32_t Palette_Red_Count = 0, Palette_Green_Count = 0, Palette_Blue_Count = 0;
  std::vector<uint8_t> Palette_Red_Table, Palette_Green_Table, Palette_Blue_Table;

  // Releases the frame tables (count 0).
  void Release_Frames();
  // Allocates `count` empty frame entries.
  void Allocate_Frames(int32_t count);
  // True when frame k exists and was filled.
  bool Frame_Valid(int32_t k) const;
  // Drops the palette tables (counts 0).
  void Release_Palettes();
};

// The unit-level tables: the snapshot of the last read through the classic entry points.
extern TReader_Tables Unit_Reader_Tables;
inline int32_t& Frame_Table_Count = Unit_Reader_Tables.Frame_Table_Count;
inline std::vector<int32_t>& Frame_Offset_Table = Unit_Reader_Tables.Frame_Offset_Table;
inline std::vector<int32_t>& Frame_Length_Table = Unit_Reader_Tables.Frame_Length_Table;
inline int32_t& Palette_Red_Count = Unit_Reader_Tables.Palette_Red_Count;
inline int32_t& Palette_Green_Count = Unit_Reader_Tables.Palette_Green_Count;
inline int32_t& Palette_Blue_Count = Unit_Reader_Tables.Palette_Blue_Count;
inline std::vector<uint8_t>& Palette_Red_Table = Unit_Reader_Tables.Palette_Red_Table;
inline std::vector<uint8_t>& Palette_Green_Table = Unit_Reader_Tables.Palette_Green_Table;
inline std::vector<uint8_t>& Palette_Blue_Table = Unit_Reader_Tables.Palette_Blue_Table;

// Resets the record (Pixel_Data_Length keeps its value) and drops the palette tables; the frame
// tables are left alone. The one-argument form works on the unit-level tables.
void Clear_DICOM_Data(DICOMdata& Header, TReader_Tables& Tables);
void Clear_DICOM_Data(DICOMdata& Header);

// Caption of every reader message: the application title.
extern const char* const Reader_Message_Caption;

// Reports a reader problem through the message sink (a plain message with only OK), unless Silent.
void Show_Reader_Message(const std::string& Text, bool Silent);

// Information text: line end and the limit after which element lines are no longer appended.
constexpr char Info_Line_End = '\r';
constexpr int Info_Text_Limit = 50000;

// Reads the header of any supported medical image file but an Analyze header. File_Name may be
// redirected to the file that holds the pixels. The classic form records frames and palettes in the
// unit-level tables; the other form in the caller's tables (and touches no unit-level state).
void Read_Image_Header(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
                       bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                       std::string& Info_Text, std::string& File_Name, bool Silent);
void Read_Image_Header(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
                       bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                       std::string& Info_Text, std::string& File_Name, bool Silent, TReader_Tables& Tables);

// ---- Format readers called by Read_Image_Header ------------------------------------------------

// The formats that Read_Image_Header hands to a reader of their own, in the order of its probes.
enum class TFormat_Reader : int {
  VoxBo,
  Elscint,
  Genesis,
  TIFF,
  BioRad,
  AFNI,
  VFF,
  Interfile,
  PAR,
  Magnetom,
  MINC,
  ECAT,
  Picker,
  Count
};

// What a format reader receives. File_Name is the caller's name for the readers that may redirect it
// (VoxBo, AFNI, VFF, Interfile, PAR) and a copy for the others. Tables are the tables of this read.
struct TFormat_Reader_Call {
  DICOMdata& Header;
  bool& Header_OK;
  bool& Image_OK;
  std::string& Info_Text;
  std::string& File_Name;
  bool Verbose;
  bool& Allow_TIFF_Pages;
  bool Silent;
  TReader_Tables& Tables;
};

using TFormat_Reader_Entry = void (*)(TFormat_Reader_Call& Call);

// Name of a format reader ("VoxBo", "TIFF", ...), for messages and tools.
const char* Format_Reader_Name(TFormat_Reader Kind);

// Installs a reader and returns the one it replaces (nullptr: none). A format without a reader is not
// taken as recognised: its file goes on to the later probes and the DICOM parse. Set up at start-up,
// before any read.
TFormat_Reader_Entry Register_Format_Reader(TFormat_Reader Kind, TFormat_Reader_Entry Entry);
TFormat_Reader_Entry Format_Reader(TFormat_Reader Kind);

// The list of format readers present in the build: each reader unit adds its line to it
// (readers/dicom_format_list.cpp). Called once, before the first read.
void Install_Format_Readers();

// ---- Helpers shared with the format readers --------------------------------------------------

// True when Name is an existing file that is not a folder.
bool File_Exists(const std::string& Name);

// The extension of a file name: the text from the last "." of its last path element, or empty.
std::string Extract_File_Ext(const std::string& Name);

// Name with its extension replaced by Ext (Ext includes the dot).
std::string Change_File_Ext(const std::string& Name, const std::string& Ext);

// Looks for Name; when it does not exist, for a file in the same folder whose name equals Name's
// last path element without regard to letter case. True and Found set when one exists.
bool Find_Companion_File(const std::string& Name, std::string& Found);

}  // namespace qrn
