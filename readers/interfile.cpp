#include "readers/interfile.h"

#include <limits.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"
#include "readers/text_header.h"

namespace qrn {

namespace {

// The number of a value: its number characters up to the first ";" or the end of the line.
double Interfile_Number(std::string_view line, size_t from) {
  std::string s;
  for (size_t i = from; i < line.size() && line[i] != ';'; ++i)
    if (Is_Number_Char(line[i])) s.push_back(line[i]);
  return Text_To_Real(s);
}

// The value as written: blanks skipped, the rest up to a ";" or the end; trailing blanks stay.
std::string_view Value_Text(std::string_view line, size_t from) {
  size_t i = std::min(from, line.size());
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t end = line.find(';', i);
  return line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
}

// The value upper-cased.
std::string Interfile_Value(std::string_view line, size_t from) { return Upper(std::string(Value_Text(line, from))); }

std::string Without_Blanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

// The last path element of a data file's name; a name written on Windows has backslashes as separators.
std::string_view Name_Element(std::string_view value) {
  const size_t last = value.find_last_of("/\\");
  return last == std::string_view::npos ? value : value.substr(last + 1);
}

std::string_view Without_Trailing_Blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The data file named by the header: only the name's last path element (upper-cased as every value), in
// the header's own folder (a header never reaches a file elsewhere). A name that does not exist as
// written is looked up without regard to letter case, then without trailing blanks.
std::string Data_File_Name(const std::string& header_name, std::string_view element) {
  const size_t slash = header_name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : header_name.substr(0, slash + 1);
  const std::string name = Upper(std::string(element));
  const std::string trimmed(Without_Trailing_Blanks(name));
  std::string found;
  for (const std::string& candidate : {name, trimmed})
    if (!candidate.empty() && Find_Companion_File(folder + candidate, found)) return found;
  return folder + name;
}

enum class TKey_Effect {
  Interfile,
  Starting_Block,
  Offset_In_Bytes,
  Size_X,
  Size_Y,
  Size_Z,
  Byte_Order,
  Number_Format,
  Data_File,
  Bytes_Per_Pixel,
  Voxel_X,
  Voxel_Y,
  Voxel_Z,
  Thickness_Pixels,
  Separation_Pixels,
  End
};

struct TKey_Row {
  const char* Key;
  TKey_Effect Effect;
};

constexpr TKey_Row Interfile_Keys[] = {
    {"INTERFILE", TKey_Effect::Interfile},
    {"DATASTARTINGBLOCK", TKey_Effect::Starting_Block},
    {"DATAOFFSETINBYTES", TKey_Effect::Offset_In_Bytes},
    {"MATRIXSIZE[1]", TKey_Effect::Size_X},
    {"MATRIXSIZE[X]", TKey_Effect::Size_X},
    {"MATRIXSIZE[2]", TKey_Effect::Size_Y},
    {"MATRIXSIZE[Y]", TKey_Effect::Size_Y},
    {"MATRIXSIZE[3]", TKey_Effect::Size_Z},
    {"MATRIXSIZE[Z]", TKey_Effect::Size_Z},
    {"NUMBEROFSLICES", TKey_Effect::Size_Z},
    {"TOTALNUMBEROFIMAGES", TKey_Effect::Size_Z},
    {"IMAGEDATABYTEORDER", TKey_Effect::Byte_Order},
    {"NUMBERFORMAT", TKey_Effect::Number_Format},
    {"NAMEOFDATAFILE", TKey_Effect::Data_File},
    {"NUMBEROFBYTESPERPIXEL", TKey_Effect::Bytes_Per_Pixel},
    {"SCALINGFACTOR(MM/PIXEL)[1]", TKey_Effect::Voxel_X},
    {"SCALINGFACTOR(MM/PIXEL)[X]", TKey_Effect::Voxel_X},
    {"SCALINGFACTOR(MM/PIXEL)[2]", TKey_Effect::Voxel_Y},
    {"SCALINGFACTOR(MM/PIXEL)[Y]", TKey_Effect::Voxel_Y},
    {"SCALINGFACTOR(MM/PIXEL)[3]", TKey_Effect::Voxel_Z},
    {"SCALINGFACTOR(MM/PIXEL)[Z]", TKey_Effect::Voxel_Z},
    {"SLICETHICKNESS", TKey_Effect::Voxel_Z},
    {"SLICETHICKNESS(PIXELS)", TKey_Effect::Thickness_Pixels},
    {"CENTRE-CENTRESLICESEPARATION(PIXELS)", TKey_Effect::Separation_Pixels},
    {"ENDOFINTERFILE", TKey_Effect::End},
};

}  // namespace

void Read_Interfile_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                           std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  Start_Text_Read(Header, Header_OK, Image_OK, Info_Text, Tables);
  TText_Header text;
  if (!Load_Text_Header(text, "Interfile", File_Name, Silent, Header_OK, Image_OK, Tables)) {
    Image_OK = false;
    return;
  }
  bool signed_data = false, float_data = false, end = false, size_x = false, size_y = false;
  double thickness_pixels = 0, separation_pixels = 0;
  // The data file named last (its value as written), looked up once the header is read: a header may
  // name it on many lines. A name longer than any file's is refused (the sentence is returned).
  std::optional<std::string_view> data_file;
  const std::string header_name = File_Name;
  auto resolve_data_file = [&]() -> std::string {
    if (!data_file) return {};
    const std::string_view element = Name_Element(*data_file);
    const size_t length = Without_Trailing_Blanks(element).size();
    if (length > NAME_MAX)
      return "Interfile header names a data file whose name is " + Format_Int(int64_t(length)) +
             " bytes long: no file name is longer than " + Format_Int(NAME_MAX) + " bytes.";
    File_Name = Data_File_Name(header_name, element);
    return {};
  };
  Reserve_Header_Lines(Info_Text, text);
  while (true) {
    const std::string_view line = text.Next_Line_View();
    const TText_Key k = Normalise_Key(line, ";=", TKey_Set::Standard, "INTERFILE");
    for (const TKey_Row& row : Interfile_Keys) {
      if (k.Key != row.Key) continue;
      const size_t v = k.Value_Start;
      switch (row.Effect) {
        case TKey_Effect::Interfile:
          Header_OK = true;
          Header.Little_Endian = 0;
          break;
        case TKey_Effect::Starting_Block: Header.Data_Offset = Round_To_Int64(Interfile_Number(line, v) * 2048); break;
        case TKey_Effect::Offset_In_Bytes: Header.Data_Offset = Round_To_Int64(Interfile_Number(line, v)); break;
        case TKey_Effect::Size_X:
          Header.Dimension_X = Round_To_Int32(Interfile_Number(line, v));
          size_x = true;
          break;
        case TKey_Effect::Size_Y:
          Header.Dimension_Y = Round_To_Int32(Interfile_Number(line, v));
          size_y = true;
          break;
        case TKey_Effect::Size_Z: Header.Dimension_Z = Round_To_Int32(Interfile_Number(line, v)); break;
        case TKey_Effect::Byte_Order:
          if (Interfile_Value(line, v) == "LITTLEENDIAN") Header.Little_Endian = 1;
          break;
        case TKey_Effect::Number_Format: {
          // Compared without blanks, so the standard spellings ("unsigned integer", "short float") match.
          const std::string value = Interfile_Value(line, v);
          const std::string format = Without_Blanks(value);
          if (format == "ASCII" || format == "BIT") {
            Refuse_File(Tables, Header_OK, "This software can not convert Interfile " + Header_Quote(value) + " data type.");
            resolve_data_file();  // this refusal stands whatever the name
            return;
          }
          // "unsigned integer" data are read as unsigned; only "signed integer" data are signed.
          if (format == "SIGNEDINTEGER") signed_data = true;
          if (format == "FLOAT" || format == "SHORTFLOAT" || format == "LONGFLOAT") float_data = true;
          break;
        }
        case TKey_Effect::Data_File: data_file = Value_Text(line, v); break;
        case TKey_Effect::Bytes_Per_Pixel: Header.Bits_Allocated = Round_To_Int32(Interfile_Number(line, v) * 8); break;
        case TKey_Effect::Voxel_X: Header.Voxel_Size_X = Interfile_Number(line, v); break;
        case TKey_Effect::Voxel_Y: Header.Voxel_Size_Y = Interfile_Number(line, v); break;
        case TKey_Effect::Voxel_Z: Header.Voxel_Size_Z = Interfile_Number(line, v); break;
        case TKey_Effect::Thickness_Pixels: thickness_pixels = Interfile_Number(line, v); break;
        case TKey_Effect::Separation_Pixels: separation_pixels = Interfile_Number(line, v); break;
        case TKey_Effect::End: end = true; break;
      }
    }
    if (!Header_OK) {
      if (Tables.Refusal.empty()) Tables.Refusal = "Interfile header does not begin with the INTERFILE key.";
      return;
    }
    Append_Header_Line(Info_Text, line);
    if (text.At_End() || end) break;
  }
  if (std::string refusal = resolve_data_file(); !refusal.empty()) {
    Image_OK = false;
    Refuse_File(Tables, Header_OK, std::move(refusal));
    return;
  }
  // A slice distance given in pixels only (reconstructed SPECT): the centres' separation, else the thickness,
  // in the mean of the pixel's width and height.
  const double slice_pixels = separation_pixels > 0 ? separation_pixels : thickness_pixels;
  if (!(Header.Voxel_Size_Z > 0) && slice_pixels > 0 && Header.Voxel_Size_X > 0 && Header.Voxel_Size_Y > 0)
    Header.Voxel_Size_Z = slice_pixels * (Header.Voxel_Size_X + Header.Voxel_Size_Y) / 2;
  Header.Sample_Bits = Header.Bits_Allocated;
  Image_OK = true;
  if (float_data) Header.Float_Data = 1;
  if (Refuse_Wide_Samples("Interfile", Header.Sample_Bits, float_data, Image_OK, Tables)) return;
  if (!size_x || !size_y) {
    Image_OK = false;
    Refuse_File(Tables, Header_OK, "Interfile header gives no matrix size: the file holds no image.");
    return;
  }
  if (Refuse_Declared_Size("Interfile", Header, Header_OK, Image_OK, Tables)) return;
  if (Header.Data_Offset < 0) {
    Image_OK = false;
    Refuse_File(Tables, Header_OK, "Interfile header gives a negative data offset.");
    return;
  }
  if (signed_data && !float_data) Header.Signed_Pixels = 1;
}

void Read_Interfile_Entry(TFormat_Reader_Call& Call) {
  Read_Interfile_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                        Call.Tables);
}

}  // namespace qrn
