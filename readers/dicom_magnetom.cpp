// Siemens Magnetom Vision and Elscint readers.

#include "readers/dicom_magnetom.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric_Unit.h"

namespace qrn {

// ---- Siemens Magnetom Vision -------------------------------------------------------------------

namespace {

// Passed as Read_Field's little-endian flag, so the Magnetom fields are read big-endian.
constexpr bool Big = false;
// Pixel data start right after this header, and the same value becomes Data_Offset.
constexpr int64_t Magnetom_Header_Size = 6144;

// Stored year, month, day; the info line prints them in the reverse order, as indexes 2, 1, 0.
constexpr TField Study_Date_Fields[] = {{"year", 0, TField_Type::I32},  //
                                        {"month", 4, TField_Type::I32},
                                        {"day", 8, TField_Type::I32}};
constexpr TField Image_Time_Fields[] = {
    {"hour", 68, TField_Type::I32}, {"minute", 72, TField_Type::I32}, {"second", 76, TField_Type::I32}};
constexpr int64_t Manufacturer_At = 96;
// Every field offset here counts from the start of the file (Value passes base 0).
constexpr TField Thickness_Field{"slice thickness", 1544, TField_Type::F64};
constexpr TField TR_Field{"TR", 1560, TField_Type::F64};
constexpr TField TE_Field{"TE", 1568, TField_Type::F64};
constexpr TField Flip_Angle_Field{"flip angle", 2112, TField_Type::F64};
constexpr TField Field_Strength_Field{"field strength", 2560, TField_Type::F64};
constexpr TField Matrix_Field{"matrix size", 2864, TField_Type::I32};
constexpr TField Image_Index_Field{"image index", 3212, TField_Type::I32};
constexpr TField FOV_Rows_Field{"field of view rows", 3744, TField_Type::F64};
constexpr TField FOV_Columns_Field{"field of view columns", 3752, TField_Type::F64};
constexpr TField Mosaic_Slices_Field{"mosaic slices", 4004, TField_Type::I32};
constexpr TField Gap_Fraction_Field{"gap fraction", 4136, TField_Type::F64};

// A text field's offset from the start of the file and its width in bytes.
struct TText_Field {
  int64_t At, Width;
};
constexpr TText_Field Institution_Text{105, 25}, Patient_Name_Text{768, 25}, Patient_ID_Text{795, 12};

// Gap fractions that mean "no gap given".
constexpr double Gap_Markers[2] = {-1.0, -19222.0};

double Value(TRead_Window& w, const TField& f) {
  double v = 0;
  Read_Field(w, 0, f, Big, 0, v);
  return v;
}
int64_t Int_Value(TRead_Window& w, const TField& f) { return Trunc_To_Int64(Value(w, f)); }

// The characters of a text field that the format's texts are made of.
std::string Filtered_Text(TRead_Window& w, const TText_Field& t) {
  std::string out;
  for (char ch : Raw_Text_At(w, t.At, t.Width))
    if (ch == ' ' || ch == '+' || ch == ',' || ch == '-' || ch == '.' || ch == '/' || ch == '\\' ||
        (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
      out.push_back(ch);
  return out;
}

// Two digits with a leading "0" below 10.
std::string Two_Digits(int64_t v) {
  std::string s = Format_Int(v);
  if (v >= 0 && v < 10) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

void Read_Magnetom_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                          const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  TRead_Window w;
  if (!Open_Reader_File(w, File_Name, Header, Header_OK, Image_OK, Tables)) return;
  const int64_t size = w.Size();
  // Every fixed field read below ends before byte 6144 (the last, 4136 + 8), so after this check
  // each read lies inside the file.
  if (size < Magnetom_Header_Size) {
    Tables.Refusal = "This file is to small to be a Siemens Magnetom Vision image.";
    return;
  }
  // Only the first four bytes are compared.
  if (!Bytes_At(w, Manufacturer_At, "SIEM")) {
    Tables.Refusal = "Is this a Siemens Magnetom Vision image [Manufacturer tag should be 'SIEMENS'].";
    return;
  }
  // A slice needs at least one pixel, and the pixel bytes must hold one m x m slice.
  const int64_t m = Int_Value(w, Matrix_Field);
  const int64_t pixel_bytes = size - Magnetom_Header_Size;
  // m < 1 is tested first, so the division never meets zero. Dividing keeps m * m from being
  // formed: with 131072 pixel bytes, m = 256 passes (131072/2/256 = 256) and m = 257 is refused
  // (255 < 257).
  if (m < 1 || m > pixel_bytes / 2 / m) {
    Tables.Refusal = "This Siemens Magnetom Vision image gives a matrix size of " + Format_Int(m) +
                            " that its pixel data cannot hold.";
    return;
  }

  Header.Data_Offset = int32_t(Magnetom_Header_Size);
  const double thickness = Value(w, Thickness_Field);
  Header.Voxel_Size_Z = thickness;
  // The image index field is stored as the acquisition number.
  Header.Acquisition_Number = Clamp_To_Int32(Int_Value(w, Image_Index_Field));
  Header.Mosaic_Slices = Clamp_To_Int32(Int_Value(w, Mosaic_Slices_Field));

  // A mosaic holds k x k slices of m x m (k = 2 .. 8) as one image of edge k x m.
  const int64_t slice_bytes = 2 * m * m;
  int64_t edge = m;
  // Example: m = 64 with 131072 pixel bytes gives 8192-byte slices, n = 16 = 4 * 4, so the edge is
  // 256. An n that is not a square from 4 to 64 (say 3 or 100), or bytes that do not divide
  // evenly, leaves a single m x m slice.
  if (pixel_bytes % slice_bytes == 0) {
    const int64_t n = pixel_bytes / slice_bytes;
    for (int64_t k = 2; k <= 8; ++k)
      if (n == k * k) edge = k * m;
  }
  Header.Dimension_X = Header.Dimension_Y = Clamp_To_Int32(edge);
  // Divided by the slice matrix m, not by the mosaic edge, so each tile keeps its own pixel size.
  Header.Voxel_Size_Y = Value(w, FOV_Rows_Field) / double(m);
  Header.Voxel_Size_X = Value(w, FOV_Columns_Field) / double(m);
  // edge / m is k for a mosaic and 1 otherwise; max keeps it at least 1.
  Header.Mosaic_Tiles_X = Header.Mosaic_Tiles_Y = std::max<int32_t>(Clamp_To_Int32(edge / m), 1);

  const double fraction = Value(w, Gap_Fraction_Field);
  double gap = fraction;
  if (fraction != Gap_Markers[0] && fraction != Gap_Markers[1]) {
    // Thickness 5 with fraction 0.2 gives a gap of 1 and Voxel_Size_Z 6; abs turns a negative sum
    // positive.
    gap = thickness * fraction;
    Header.Voxel_Size_Z = std::abs(thickness + gap);
  }
  // Set explicitly, so whatever these fields held before, the header reads as plain uncompressed
  // 16-bit data.
  Header.Bits_Allocated = Header.Sample_Bits = 16;
  Header.GE_Compressed = 0;
  Header.Packed_Map_Offset = 0;

  Info_Text.clear();
  TInfo_Lines(Info_Text)
      .Add("Siemens Magnetom Vision Format")
      .Add("Name: ", Filtered_Text(w, Patient_Name_Text))
      .Add("ID: ", Filtered_Text(w, Patient_ID_Text))
      .Add("Institution: ", Filtered_Text(w, Institution_Text))
      .Add("Study DD/MM/YYYY: ", Format_Int(Int_Value(w, Study_Date_Fields[2])) + "/" +
                                     Format_Int(Int_Value(w, Study_Date_Fields[1])) + "/" +
                                     Format_Int(Int_Value(w, Study_Date_Fields[0])))
      .Add("Image Hour/Min/Sec: ", Format_Int(Int_Value(w, Image_Time_Fields[0])) + ":" +
                                       Two_Digits(Int_Value(w, Image_Time_Fields[1])) + ":" +
                                       Two_Digits(Int_Value(w, Image_Time_Fields[2])))
      .Add("Magnetic Field Strength: ", Format_Fixed(Value(w, Field_Strength_Field), 2))
      .Add("Image index: ", Format_Int(Header.Acquisition_Number))
      .Add("Time Repitition/Echo [TR/TE]: ",
           Format_Fixed(Value(w, TR_Field), 2) + "/" + Format_Fixed(Value(w, TE_Field), 2))
      .Add("Flip Angle: ", Format_Fixed(Value(w, Flip_Angle_Field), 2))
      .Add("Slice Thickness/Gap: ", Format_Fixed(thickness, 2) + "/" + Format_Fixed(gap, 2))
      .Add("XYZ dim:", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z))
      .Add("XY matrix:", Format_Int(Header.Mosaic_Tiles_X) + "/" + Format_Int(Header.Mosaic_Tiles_Y))
      .Add("XYZ mm:", Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2));
  // Header_OK is set but Image_OK is not, unlike the Elscint reader, which sets both.
  Header_OK = true;
}

// Same reader, using the unit's shared Unit_Reader_Tables.
void Read_Magnetom_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                          const std::string& File_Name, bool Silent) {
  Read_Magnetom_Header(Header, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

// Unpacks the dispatcher's call record into the full reader.
void Read_Magnetom_Entry(TFormat_Reader_Call& Call) {
  Read_Magnetom_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                       Call.Tables);
}

// ---- Elscint ------------------------------------------------------------------------------------

namespace {

// Passed as the little-endian flag: every Elscint number is read little-endian.
constexpr bool Little = true;
constexpr int64_t Elscint_Minimum_Size = 3240;
constexpr int64_t Elscint_Data_Offset = 396;
// Compared with the 16-bit little-endian value at offset 0.
constexpr uint16_t Elscint_Signature = 0xFACE;

// Every field offset here counts from the start of the file; Elscint_Value passes base 0 and
// truncates the value read.
constexpr TField Elscint_Study_Number{"study number", 38, TField_Type::U16};
constexpr TField Elscint_Image_Number{"image number", 40, TField_Type::U8};
constexpr TField Elscint_Sex{"sex", 163, TField_Type::U8};
constexpr TField Elscint_Thickness{"slice thickness", 200, TField_Type::U16};
constexpr TField Elscint_Width{"width", 370, TField_Type::U16};
constexpr TField Elscint_Height{"height", 372, TField_Type::U16};
constexpr TField Elscint_Pixel_Size{"pixel size", 374, TField_Type::U16};
constexpr TField Elscint_Compression{"compression", 376, TField_Type::U8};
constexpr TField Elscint_Window_Center{"window centre", 398, TField_Type::U16};
constexpr TField Elscint_Window_Width{"window width", 400, TField_Type::U16};

constexpr TText_Field Elscint_Patient_Name{4, 20}, Elscint_Patient_ID{24, 13}, Elscint_Doctor{100, 20},
    Elscint_Comments{120, 40};

struct TCompression_Line {
  int64_t Kind;
  const char* Line;
};
// Kinds not listed are printed as "Compression: Unknown" followed by the number.
constexpr TCompression_Line Compression_Lines[] = {
    {0, "Compression: None"}, {1, "Compression: Old"}, {2, "Compression: 2400 Elite"}, {22, "Compression: Twin"}};

int64_t Elscint_Value(TRead_Window& w, const TField& f) {
  double v = 0;
  Read_Field(w, 0, f, Little, 0, v);
  return Trunc_To_Int64(v);
}

std::string Compression_Line(int64_t kind) {
  for (const TCompression_Line& c : Compression_Lines)
    if (c.Kind == kind) return c.Line;
  return "Compression: Unknown " + Format_Int(kind);
}

}  // namespace

void Read_Elscint_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  TRead_Window w;
  if (!Open_Reader_File(w, File_Name, Header, Header_OK, Image_OK, Tables)) return;
  const int64_t size = w.Size();
  if (size < Elscint_Minimum_Size) {
    Tables.Refusal = "This file is too small to be a Elscint format image.";
    return;
  }
  if (U16_At(w, 0, Little) != Elscint_Signature) {
    Tables.Refusal = "Unable to read this file: it does start with the Elscint signature.";
    return;
  }
  Info_Text.clear();
  // Set before any field is decoded, so later users of the header read the pixels little-endian.
  Header.Little_Endian = 1;
  Header.Acquisition_Number = int32_t(Elscint_Value(w, Elscint_Study_Number));
  Header.Image_Number = int32_t(Elscint_Value(w, Elscint_Image_Number));
  // Times 0.1: a stored 25 gives 2.5.
  Header.Voxel_Size_Z = double(Elscint_Value(w, Elscint_Thickness)) * 0.1;
  Header.Dimension_X = int32_t(Elscint_Value(w, Elscint_Width));
  Header.Dimension_Y = int32_t(Elscint_Value(w, Elscint_Height));
  // Divided by 256: a stored 256 gives 1.0, and 200 gives 0.78125.
  Header.Voxel_Size_X = Header.Voxel_Size_Y = double(Elscint_Value(w, Elscint_Pixel_Size)) / 256.0;
  const int64_t compression = Elscint_Value(w, Elscint_Compression);
  // Any nonzero kind, including unknown ones, marks the data compressed.
  Header.Elscint_Compressed = compression != 0 ? 1 : 0;
  Header.Window_Center[0] = int32_t(Elscint_Value(w, Elscint_Window_Center));
  Header.Window_Width[0] = int32_t(Elscint_Value(w, Elscint_Window_Width));
  Header.Data_Offset = int32_t(Elscint_Data_Offset);
  Header.Bits_Allocated = Header.Sample_Bits = 16;

  TInfo_Lines(Info_Text)
      .Add("Elscint Format")
      .Add("Patient Name: ", Raw_Text_At(w, Elscint_Patient_Name.At, Elscint_Patient_Name.Width))
      .Add("Patient ID: ", Raw_Text_At(w, Elscint_Patient_ID.At, Elscint_Patient_ID.Width))
      .Add("Doctor & Ward: ", Raw_Text_At(w, Elscint_Doctor.At, Elscint_Doctor.Width))
      .Add("Comments: ", Raw_Text_At(w, Elscint_Comments.At, Elscint_Comments.Width))
      .Add(Elscint_Value(w, Elscint_Sex) == 1 ? "Sex: M" : "Sex: F")
      .Add(Compression_Line(compression))
      .Add("Image/Study Number: ", Format_Int(Header.Image_Number) + "/" + Format_Int(Header.Acquisition_Number))
      .Add("XYZ dim: ", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z))
      .Add("Window Center/Width: ", Format_Int(Header.Window_Center[0]) + "/" + Format_Int(Header.Window_Width[0]))
      .Add("XYZ mm: ", Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2));

  // A matrix without pixels, or uncompressed pixels the file cannot hold, is not an image.
  const int64_t pixels = int64_t(Header.Dimension_X) * Header.Dimension_Y;
  // Uncompressed data need 2 bytes a pixel after offset 396: 256 x 256 needs 131072 bytes, so the
  // file must be at least 131468 bytes. Compressed data skip the size test and need only one
  // pixel.
  if (pixels < 1 || (!Header.Elscint_Compressed && 2 * pixels > size - Elscint_Data_Offset)) {
    Tables.Refusal = "This Elscint image gives a matrix size of " + Format_Int(Header.Dimension_X) + "/" +
                            Format_Int(Header.Dimension_Y) + " that its pixel data cannot hold.";
    return;
  }
  // Both flags are set only after the matrix check has passed.
  Header_OK = true;
  Image_OK = true;
}

// Same reader, using the unit's shared Unit_Reader_Tables.
void Read_Elscint_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent) {
  Read_Elscint_Header(Header, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

// Unpacks the dispatcher's call record into the full reader.
void Read_Elscint_Entry(TFormat_Reader_Call& Call) {
  Read_Elscint_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                      Call.Tables);
}

}  // namespace qrn
