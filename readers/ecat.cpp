/*
 * Reads an ECAT 7 file's main header, then walks its chain of 512-byte directory blocks and stacks
 * the planes of every valid matrix into one volume. The file_type field sets the byte order, and
 * every later field is read in that order. Each matrix must have the same width, height and data
 * type as the first. Each plane's offset and slope (scale factor times calibration factor) are
 * collected in vectors, which the finish closure turns into Header fields or frame tables. Every
 * exit after the file is opened goes through finish, which closes the window and applies the later
 * refusals.
 */
#include "readers/ecat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"

namespace qrn {

namespace {

// Offsets are counted in 512-byte blocks; block n starts at byte (n-1)*512.
constexpr int64_t Block = 512;
// Cap on the planes of all matrices taken together; reaching it refuses the file.
constexpr size_t Max_Planes = 6000;

// Main header and image subheader fields.
constexpr TField Main_System_Type{"system_type", 48, TField_Type::U16};
// Main header fields are byte offsets from the start of the file (base 0).
constexpr TField Main_File_Type{"file_type", 50, TField_Type::U16};
constexpr TField Main_Calibration{"calibration_factor", 144, TField_Type::F32};
constexpr TField Main_Acquisition_Type{"acquisition_type", 328, TField_Type::U16};
constexpr TField Main_Planes{"num_planes", 352, TField_Type::U16};
constexpr TField Main_Frames{"num_frames", 354, TField_Type::U16};
constexpr TField Main_Gates{"num_gates", 356, TField_Type::U16};

// Subheader fields are byte offsets from the start of a matrix's subheader block.
constexpr TField Sub_Data_Type{"data_type", 0, TField_Type::U16};
constexpr TField Sub_X{"x_dimension", 4, TField_Type::U16};
constexpr TField Sub_Y{"y_dimension", 6, TField_Type::U16};
constexpr TField Sub_Z{"z_dimension", 8, TField_Type::U16};
constexpr TField Sub_Scale{"scale_factor", 26, TField_Type::F32};
constexpr TField Sub_Size_X{"x_pixel_size", 34, TField_Type::F32};
constexpr TField Sub_Size_Y{"y_pixel_size", 38, TField_Type::F32};
constexpr TField Sub_Size_Z{"z_pixel_size", 42, TField_Type::F32};

// Subheader data types: 1 is bytes; 2 and 6 are signed 16-bit integers, read in the file's byte order as
// other readers read them; 3 to 5 and 7 are 32-bit integers or reals.
constexpr int64_t Byte_Data = 1;
bool Signed_Data_Type(int64_t t) { return t == 2 || t == 6; }
// A matrix of any of these types is refused in finish through Refuse_Wide_Samples.
bool Wide_Data_Type(int64_t t) { return t == 3 || t == 4 || t == 5 || t == 7; }

// What the study needs alike from every matrix: the planes of all matrices are stacked into one volume.
struct TMatrix_Kind {
  int64_t X = 0, Y = 0, Data_Type = 0;
  // Each later matrix is compared with the first; any difference refuses the file.
  bool operator==(const TMatrix_Kind& o) const { return X == o.X && Y == o.Y && Data_Type == o.Data_Type; }
  std::string Text() const {
    return Format_Int(X) + " x " + Format_Int(Y) + " pixels of data type " + Format_Int(Data_Type);
  }
};

// Returns the field as a double so callers can cast or compare it inline; v starts at 0 before
// Read_Field fills it.
double Field(TRead_Window& w, int64_t base, const TField& f, bool little) {
  double v = 0;
  Read_Field(w, base, f, little, 0, v);
  return v;
}

// A text field: all but its last byte, keeping blank, "+", "-", ".", "/", digits, letters, "[", "\",
// "]" and "~".
std::string Ecat_Text(TRead_Window& w, int64_t offset, int width) {
  std::string raw(static_cast<size_t>(width), '\0');
  // On a failed read the buffer is all zero bytes, and no zero byte is kept, so the result is
  // empty.
  if (!Read_Bytes_At(w, offset, raw.data(), width)) raw.assign(static_cast<size_t>(width), '\0');
  std::string s;
  // i + 1 < width drops the last byte, so a width of 10 yields at most 9 characters.
  for (int i = 0; i + 1 < width; ++i) {
    const char c = raw[static_cast<size_t>(i)];
    // The range 'A' to ']' takes the capitals together with '[', '\' and ']'.
    if (c == ' ' || c == '+' || c == '-' || c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= ']') ||
        (c >= 'a' && c <= 'z') || c == '~')
      s.push_back(c);
  }
  return s;
}

const char* File_Type_Line(int64_t t) {
  switch (t) {
    // The caller reaches this only with 1 to 4 or 7, so 7 falls to the default line.
    case 1: return "File type: Scan File";
    case 2: return "File type: Image File";
    case 3: return "File type: Attn File";
    case 4: return "File type: Norm File";
    default: return "File type: Volume 16";
  }
}

const char* Acquisition_Type_Line(int64_t t) {
  static const char* const lines[] = {"Acquisition type: Undefined",         "Acquisition type: Blank",
                                      "Acquisition type: Transmission",      "Acquisition type: Static Emission",
                                      "Acquisition type: Dynamic Emission",  "Acquisition type: Gated Emission",
                                      "Acquisition type: Transmission Rect", "Acquisition type: Emission Rect",
                                      "Acquisition type: Whole Body Transm", "Acquisition type: Whole Body Static"};
  // Values outside 1 to 9 use lines[0], so 0 and 12 both read as Undefined.
  return t >= 1 && t <= 9 ? lines[t] : lines[0];
}

// The OK/Abort question; a silent read never shows it and answers Abort.
bool Confirm_Odd_Counts(int64_t planes, int64_t frames, int64_t gates, bool Silent) {
  if (Silent) return false;
  TMessage_Request r;
  r.caption = Reader_Message_Caption;
  r.text = "Warning: on of the planes/frames/gates values is less than 1 [" + Format_Int(planes) + "/" +
           Format_Int(frames) + "/" + Format_Int(gates) +
           "]. Is this file really ECAT 7 format? Press abort to cancel conversion. ";
  r.kind = TMsg_Dlg_Type::mtError;
  r.buttons = mbOK | mbAbort;
  // Reading continues only when the user presses OK; Abort or any other answer refuses the file.
  return Message_Sink().Message(r) == mrOk;
}

}  // namespace

// Header_OK means the header was understood, Image_OK that its voxels can be read. Both start
// false and become true only when the directory walk begins.
void Read_ECAT_Header(DICOMdata& Header, bool Verbose, bool Allow_TIFF_Pages, bool& Header_OK, bool& Image_OK,
                      std::string& Info_Text, const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  // 1.
  Clear_DICOM_Data(Header, Tables);
  // Frames are released up front, so a refused read ends with no frame table.
  Tables.Release_Frames();
  Header_OK = Image_OK = false;
  // 2.
  if (!File_Exists(File_Name)) {
    Show_Reader_Message("Unable to find the image " + File_Name, Silent);
    return;
  }
  TRead_Window w;
  std::vector<int64_t> planes;
  int32_t matrices = 0;
  int64_t plane_bytes = 0;
  bool little = false, signed_data = false;
  // All matrices share one data type, so this is the type of every matrix once it is set.
  int64_t wide_type = 0;  // data type of a matrix of 32-bit samples
  TMatrix_Kind kind;      // of the first matrix
  // Runs parallel to planes: entry i is the slope of plane i.
  std::vector<double> plane_slopes;  // each plane's matrix scale factor times the calibration factor
  TInfo_Lines info(Info_Text);

  // 9.-11. The closing steps, reached from every path after the file was opened.
  auto finish = [&] {
    w.Close();
    // Planes of all matrices count as slices: 3 matrices of 47 planes give Dimension_Z 141 and
    // Volumes 3.
    Header.Dimension_Z = static_cast<int32_t>(planes.size());
    Header.Volumes = matrices;
    Header.Little_Endian = little ? 1 : 0;
    if (!planes.empty() && Header_OK) {
      Header.Data_Offset = planes[0];
      // Planes are staggered when any plane does not sit at planes[0] + i*plane_bytes. Example:
      // planes of 32768 bytes with first blocks 3 and 200 lie at 1536, 34304 and 102400; the third
      // was expected at 67072.
      bool staggered = false;
      for (size_t i = 1; i < planes.size() && !staggered; ++i)
        staggered = planes[i] != planes[0] + int64_t(i) * plane_bytes;
      // With Allow_TIFF_Pages each plane's offset goes to the frame table. Without it the image is
      // refused while the header stays usable.
      if (staggered && Allow_TIFF_Pages) {
        Tables.Allocate_Frames(static_cast<int32_t>(planes.size()));
        for (size_t i = 0; i < planes.size(); ++i) Tables.Frame_Offset_Table[i] = planes[i];
      } else if (staggered) {
        Image_OK = false;
        Tables.Refusal = "ECAT file whose planes lie at scattered offsets: not read without its plane list.";
      }
      if (Verbose) {
        info.Add("XYZdim:", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z));
        info.Add("XYZmm: ", Format_Fixed_Precision(Header.Voxel_Size_X, 7, 7) + "/" +
                                Format_Fixed_Precision(Header.Voxel_Size_Y, 7, 7) + "/" +
                                Format_Fixed_Precision(Header.Voxel_Size_Z, 7, 7));
        info.Add("Bits per voxel: ", Format_Int(Header.Bits_Allocated));
        info.Add("Image Start: ", Format_Int(Header.Data_Offset));
        if (staggered) info.Add("Note: staggered slice offsets");
      }
      if (signed_data) Header.Signed_Pixels = 1;
      // Each plane's value is its stored value times its matrix's factor: one factor shared by every
      // matrix is the header's slope, factors of their own go to the frame tables.
      if (std::any_of(plane_slopes.begin(), plane_slopes.end(), [&](double f) { return f != plane_slopes[0]; })) {
        Tables.Frame_Slope_Table = plane_slopes;
        Tables.Frame_Intercept_Table.assign(plane_slopes.size(), 0.0);
      } else {
        Header.Rescale_Slope = float(plane_slopes[0]);
      }
      // Wide samples are refused here, after the walk; for types 4 and 5 the third argument is
      // true.
      if (wide_type != 0) Refuse_Wide_Samples("ECAT", 32, wide_type == 4 || wide_type == 5, Image_OK, Tables);
      // The declared size is checked only while the image is still readable.
      if (Image_OK) Refuse_Declared_Size("ECAT", Header, Header_OK, Image_OK, Tables);
    } else if (planes.empty() && Header_OK) {
      // A directory without a valid matrix holds no image.
      Image_OK = false;
      Tables.Refusal = "This ECAT file holds no valid image matrix.";
    }
    // Runs on every path through finish, early refusals included.
    Header.Sample_Bits = Header.Bits_Allocated;
  };

  // 3.
  if (!w.Open(File_Name)) return;
  const int64_t size = w.Size();
  // Files shorter than four blocks are refused.
  if (size < 2048) {
    Tables.Refusal = "This file is to small to be a ECAT format image.";
    return finish();
  }
  // 4.
  if (Field(w, 0, Main_File_Type, false) > 255) little = true;
  int64_t file_type = static_cast<int64_t>(Field(w, 0, Main_File_Type, little));
  const int64_t acquisition_type = static_cast<int64_t>(Field(w, 0, Main_Acquisition_Type, little));
  const int64_t plane_count = static_cast<int64_t>(Field(w, 0, Main_Planes, little));
  const int64_t frame_count = static_cast<int64_t>(Field(w, 0, Main_Frames, little));
  const int64_t gate_count = static_cast<int64_t>(Field(w, 0, Main_Gates, little));
  const double calibration = Field(w, 0, Main_Calibration, little);
  // A factor of 0 scales nothing; one that is not a number refuses the file (below).
  auto factor = [](double f) { return f != 0.0 ? f : 1.0; };
  // 5.
  if ((plane_count == 0 || frame_count == 0 || gate_count == 0) &&
      !Confirm_Odd_Counts(plane_count, frame_count, gate_count, Silent)) {
    Tables.Refusal = "ECAT file with a planes/frames/gates count of 0: not read.";
    return finish();
  }
  // 6.
  if (Verbose) {
    Info_Text = "ECAT 7 format";
    // Offsets and widths of the text fields within the main header.
    info.Add("Serial Number:", Ecat_Text(w, 52, 10));
    info.Add("Patient Name:", Ecat_Text(w, 182, 32));
    info.Add("Patient ID:", Ecat_Text(w, 166, 16));
    info.Add("Study Desc:", Ecat_Text(w, 296, 32));
    info.Add("Facility: ", Ecat_Text(w, 332, 20));
    info.Add("Scanner: ", Format_Int(static_cast<int64_t>(Field(w, 0, Main_System_Type, little))));
    info.Add("Planes: ", Format_Int(plane_count));
    info.Add("Frames: ", Format_Int(frame_count));
    info.Add("Gates: ", Format_Int(gate_count));
    info.Add("Calibration: ", Format_General(calibration, 15));
  }
  // 7.
  if (file_type == 9) file_type = 7;
  // Types 1 to 4 and 7 are recognised; anything else is refused by number.
  if (file_type < 1 || (file_type > 4 && file_type != 7)) {
    Tables.Refusal = "This software does not recognize the ECAT file type. Selected filetype: " + Format_Int(file_type);
    return finish();
  }
  if (Verbose) info.Add(File_Type_Line(file_type)).Add(Acquisition_Type_Line(acquisition_type));
  // Types 1 to 4 are only named; type 7 alone goes on to the walk.
  if (file_type != 7) {
    Tables.Refusal = "Unusual ECAT filetype. Please contact the author.";
    return finish();
  }
  // 8. The directory walk. Every block lies further into the file than the one before, so the walk ends.
  Header_OK = Image_OK = true;
  // The first directory is block 2, which starts at byte 512.
  int64_t directory = Block;
  while (directory < size) {
    // Word 1 of a directory block holds the block number of the next directory.
    const int64_t next_block = I32_At(w, directory + 4, little);
    bool walk_ends = false;
    // Record 0 is the block's own header; 31 more records of 16 bytes fill the rest of the 512
    // bytes.
    for (int record = 1; record <= 31 && !walk_ends; ++record) {
      const int64_t at = directory + record * 16;
      const int64_t first = I32_At(w, at + 4, little);
      const int64_t last = I32_At(w, at + 8, little);
      const int64_t status = I32_At(w, at + 12, little);
      // Blocks before the first directory block, or a matrix that ends before it starts, are no matrix.
      const bool valid = status == 1 && first * Block < size && last * Block <= size && first >= 2 && last >= first;
      if (valid) {
        // The subheader is block first, at (first-1)*512; the planes begin at first*512.
        const int64_t sub = (first - 1) * Block;
        const int64_t x = static_cast<int64_t>(Field(w, sub, Sub_X, little));
        const int64_t y = static_cast<int64_t>(Field(w, sub, Sub_Y, little));
        const int64_t z = static_cast<int64_t>(Field(w, sub, Sub_Z, little));
        const int64_t data_type = static_cast<int64_t>(Field(w, sub, Sub_Data_Type, little));
        if (Verbose)
          info.Add("Volume: " + Format_Int(matrices + 1) +
                   " Scale Factor: " + Format_General(Field(w, sub, Sub_Scale, little), 15));
        const TMatrix_Kind this_kind{x, y, data_type};
        if (matrices == 0) {
          kind = this_kind;
        } else if (!(this_kind == kind)) {
          Image_OK = false;
          Refuse_File(Tables, Header_OK,
                      "ECAT file whose matrices disagree: matrix " + Format_Int(matrices + 1) + " holds " +
                          this_kind.Text() + ", matrix 1 " + kind.Text() + ".");
          return finish();
        }
        // Type 1 uses 1 byte per sample, every other type 2: 128 x 128 of type 6 gives 32768
        // bytes.
        plane_bytes = x * y * (data_type == Byte_Data ? 1 : 2);
        if (z == 0) {
          Refuse_File(Tables, Header_OK, "ECAT image matrix with no planes: the file holds no image.");
          return finish();
        }
        // The planes lie in the matrix's own blocks, after its subheader (wide samples are refused anyway).
        const int64_t held = (last - first) * Block;
        if (!Wide_Data_Type(data_type) && z * plane_bytes > held) {
          Image_OK = false;
          Refuse_File(Tables, Header_OK,
                      "ECAT matrix " + Format_Int(matrices + 1) + " declares " + Format_Int(z) + " planes of " +
                          Format_Int(plane_bytes) + " bytes, but its blocks hold " + Format_Int(held) +
                          " bytes: the file is damaged.");
          return finish();
        }
        const double scale = Field(w, sub, Sub_Scale, little);
        const double slope = factor(scale) * factor(calibration);
        const std::string matrix = " of matrix " + Format_Int(matrices + 1);
        // The checks short-circuit in this order: calibration first, then scale, then their
        // product.
        if (Refuse_Scale_Value("ECAT", "calibration factor", calibration, Image_OK, Tables) ||
            Refuse_Scale_Value("ECAT", "scale factor" + matrix, scale, Image_OK, Tables) ||
            Refuse_Scale_Value("ECAT", "scale" + matrix + " (scale factor x calibration factor)", slope, Image_OK,
                               Tables)) {
          Header_OK = false;
          return finish();
        }
        // Every matrix overwrites these fields. Matrices agree on X, Y and type, so only the voxel
        // sizes can differ, and the last matrix's sizes stand.
        Header.Dimension_X = static_cast<int32_t>(x);
        Header.Dimension_Y = static_cast<int32_t>(y);
        Header.Voxel_Size_X = Field(w, sub, Sub_Size_X, little) * 10.0;
        Header.Voxel_Size_Y = Field(w, sub, Sub_Size_Y, little) * 10.0;
        Header.Voxel_Size_Z = Field(w, sub, Sub_Size_Z, little) * 10.0;
        Header.Bits_Allocated = data_type == Byte_Data ? 8 : 16;
        if (Wide_Data_Type(data_type)) wide_type = data_type;
        // The volume counts as signed once any matrix is signed.
        signed_data = signed_data || Signed_Data_Type(data_type);
        for (int64_t p = 0; p < z; ++p) {
          // Checked before each push, so planes never exceeds Max_Planes.
          if (planes.size() >= Max_Planes) {
            Refuse_File(Tables, Header_OK, "ECAT file with more than " + Format_Int(Max_Planes) + " planes: not read.");
            return finish();
          }
          planes.push_back(first * Block + p * plane_bytes);
          plane_slopes.push_back(slope);
        }
        ++matrices;
      }
      // The walk stops once a record reaches the file's end: last*512 equal to size ends it, even
      // though that matrix was valid and was taken.
      walk_ends = first * Block > size || last * Block >= size;
    }
    if (walk_ends) break;
    const int64_t next = (next_block - 1) * Block;
    // The next directory must lie further into the file, so a pointer of 0, 1 or one pointing back
    // ends the loop.
    if (next <= directory) break;
    directory = next;
  }
  // The walk ended normally; the same closing steps run as on the early exits.
  finish();
}

// Passes the dispatcher call's fields to Read_ECAT_Header unchanged.
void Read_ECAT_Entry(TFormat_Reader_Call& Call) {
  Read_ECAT_Header(Call.Header, Call.Verbose, Call.Allow_TIFF_Pages, Call.Header_OK, Call.Image_OK, Call.Info_Text,
                   Call.File_Name, Call.Silent, Call.Tables);
}

}  // namespace qrn
