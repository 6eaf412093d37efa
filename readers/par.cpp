#include "readers/par.h"

#include <cstdint>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"
#include "readers/text_header.h"

namespace qrn {

namespace {

// Reads successive numbers of one line.
class TPAR_Numbers {
 public:
  TPAR_Numbers(const std::string& line, size_t from) : line_(line), i_(from) {}
  // Characters are skipped up to a number character; then number characters are collected (others
  // skipped) until a blank follows a collected one or the line ends. 0 when nothing was collected.
  double Next() {
    while (i_ < line_.size() && !Is_Number_Char(line_[i_])) ++i_;
    std::string s;
    for (; i_ < line_.size(); ++i_) {
      if (line_[i_] == ' ' && !s.empty()) break;
      if (Is_Number_Char(line_[i_])) s.push_back(line_[i_]);
    }
    return Text_To_Real(s);
  }

 private:
  const std::string& line_;
  size_t i_;
};

// Columns of an image information line, counted from 1. Files of version 4 and later give the
// resolution, bit depth, thickness and gap per image; older files give them as general information.
struct TImage_Columns {
  int Count;
  int Slope;
  int Spacing_X;
  int Bits;       // 0: not a column
  int Recon_X;    // the next column is Y
  int Thickness;  // the next column is the gap
};
constexpr TImage_Columns Columns_V3{24, 9, 23, 0, 0, 0};
constexpr TImage_Columns Columns_V4{30, 13, 29, 8, 10, 23};

// The version of the export tool named in a comment ("... image export tool     V4.2"); 0 when none.
double Export_Version(const std::string& line) {
  const std::string upper = Upper(line);
  const size_t tool = upper.find("EXPORT TOOL");
  if (tool == std::string::npos) return 0;
  const size_t v = upper.find('V', tool + 11);
  if (v == std::string::npos) return 0;
  double version = 0;
  return Parse_Real_Prefix(std::string_view(upper).substr(v + 1), version) ? version : 0;
}

// Files of version 4 and later may store their images in any order (echoes, dynamics, labels
// interleaved): the slices of the first volume are the first image of each slice number, found at its
// place in the data file. When that is not the plain run of the first images, the slices' offsets go to
// the frame tables.
void Record_First_Volume(const DICOMdata& h, const std::vector<int32_t>& slice_numbers, TReader_Tables& tables) {
  const int64_t z = h.Dimension_Z;
  if (z < 1 || z > static_cast<int64_t>(slice_numbers.size())) return;
  const int64_t frame = int64_t(h.Dimension_X) * h.Dimension_Y * ((int64_t(h.Bits_Allocated) + 7) / 8);
  std::vector<int64_t> offsets(static_cast<size_t>(z), -1);
  for (size_t line = 0; line < slice_numbers.size(); ++line) {
    const int64_t s = slice_numbers[line];
    if (s >= 1 && s <= z && offsets[size_t(s - 1)] < 0) offsets[size_t(s - 1)] = int64_t(line) * frame;
  }
  bool in_order = true;
  for (int64_t k = 0; k < z; ++k) {
    if (offsets[size_t(k)] < 0 || offsets[size_t(k)] > INT32_MAX) return;  // a slice without an image
    in_order = in_order && offsets[size_t(k)] == k * frame;
  }
  if (in_order) return;
  tables.Allocate_Frames(static_cast<int32_t>(z));
  for (int64_t k = 0; k < z; ++k) tables.Frame_Offset_Table[size_t(k)] = static_cast<int32_t>(offsets[size_t(k)]);
}

}  // namespace

void Read_PAR_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                     bool Silent, TReader_Tables& Tables) {
  Start_Text_Read(Header, Header_OK, Image_OK, Info_Text, Tables);
  Tables.Release_Frames();  // this reader records frames of its own
  TText_Header t;
  if (!t.Load(File_Name, -1, Silent)) return;
  bool first_slice = true, recon_found = false;
  std::vector<int32_t> slice_numbers;  // of the image lines, in file order (= order in the data file)
  float previous_slope = 0.0f, thickness = 1.0f, gap = 0.0f;
  const TImage_Columns* columns = &Columns_V3;
  while (!t.At_End()) {
    const std::string line = t.Next_Line();
    if (line.empty()) continue;
    if (line[0] == '#' && Header_OK) {
      if (Export_Version(line) >= 4.0) columns = &Columns_V4;
      continue;
    }
    if (line[0] != '.' && Header_OK) {
      // One image: its numbers from the first character.
      TPAR_Numbers numbers(line, 0);
      double v[30] = {};
      for (int c = 0; c < columns->Count; ++c) v[c] = numbers.Next();
      slice_numbers.push_back(Round_To_Int32(v[0]));
      const float slope = static_cast<float>(v[columns->Slope - 1]);
      Header.Voxel_Size_X = v[columns->Spacing_X - 1];
      Header.Voxel_Size_Y = v[columns->Spacing_X];
      if (columns->Bits) Header.Bits_Allocated = Round_To_Int32(v[columns->Bits - 1]);
      if (columns->Recon_X) {
        Header.Dimension_X = Round_To_Int32(v[columns->Recon_X - 1]);
        Header.Dimension_Y = Round_To_Int32(v[columns->Recon_X]);
        recon_found = true;
      }
      if (columns->Thickness) {
        thickness = static_cast<float>(v[columns->Thickness - 1]);
        gap = static_cast<float>(v[columns->Thickness]);
      }
      if (!first_slice && slope != previous_slope) {
        Show_Reader_Message("Warning: PAR file conversion is being aborted: scaling slope varies between slices.",
                            Silent);
        Image_OK = false;  // the slices could not be shown on one scale
        return;
      }
      first_slice = false;
      previous_slope = slope;
      Header.Rescale_Slope = slope;
      continue;
    }
    const TText_Key k = Normalise_Key(line, Header_OK ? ":#" : ":", TKey_Set::Standard);
    TPAR_Numbers numbers(line, k.Value_Start);
    if (k.Key == "DATADESCRIPTIONFILE") {
      Header_OK = true;
      Header.Little_Endian = 1;
      std::string found;
      const std::string rec = Change_File_Ext(File_Name, ".rec");
      File_Name = Find_Companion_File(rec, found) ? found : rec;
    } else if (k.Key == "MAXNUMBEROFSLICES/LOCATIONS") {
      Header.Dimension_Z = Round_To_Int32(numbers.Next());
    } else if (k.Key == "SLICETHICKNESS[MM]") {
      thickness = static_cast<float>(numbers.Next());
    } else if (k.Key == "SLICEGAP[MM]") {
      gap = static_cast<float>(numbers.Next());
    } else if (k.Key == "RECONRESOLUTION(XY)") {
      Header.Dimension_X = Round_To_Int32(numbers.Next());
      Header.Dimension_Y = Round_To_Int32(numbers.Next());
      recon_found = true;
    } else if (k.Key == "MAXNUMBEROFDYNAMICS") {
      Header.Volumes = Round_To_Int32(numbers.Next());
    } else if (k.Key == "IMAGEPIXELSIZE[8OR16BITS]") {
      Header.Bits_Allocated = Round_To_Int32(numbers.Next());
    }
    if (!Header_OK) return;
  }
  Header.Voxel_Size_Z = static_cast<double>(thickness + gap);
  Header.Sample_Bits = Header.Bits_Allocated;
  Image_OK = true;
  if (columns == &Columns_V4 && recon_found) Record_First_Volume(Header, slice_numbers, Tables);
  TInfo_Lines info(Info_Text);
  info.Add("PAR/REC Format");
  info.Add("XYZ dim: ", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z));
  info.Add("Volumes: ", Format_Int(Header.Volumes));
  info.Add("XYZ mm: ", Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2));
  if (!recon_found) {
    // Without a resolution the file describes no image.
    Image_OK = false;
    Show_Reader_Message("This PAR file gives no recon resolution.", Silent);
  } else if (Header.Bits_Allocated > 16) {
    Refuse_Wide_Samples("PAR/REC", Header.Bits_Allocated, false, Image_OK, Silent);
  }
}

void Read_PAR_Entry(TFormat_Reader_Call& Call) {
  Read_PAR_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent, Call.Tables);
}

}  // namespace qrn
