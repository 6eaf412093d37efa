#include "readers/afni.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"
#include "readers/text_header.h"

namespace qrn {

namespace {

constexpr double Origin_Not_Given = -6666.0;

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first `wanted` values of a numeric attribute, from the position at its "count = N" line: the values
// are the N words that follow it, across line ends. A word that is no number ("nan"), and a value past the
// attribute's own count, is NaN: the values never run on into the next attribute.
std::vector<double> Attribute_Numbers(TText_Header& t, size_t wanted, std::string* first_word = nullptr) {
  std::vector<double> values(wanted, std::numeric_limits<double>::quiet_NaN());
  const std::string_view count_line = t.Next_Line_View();
  const size_t equals = count_line.find('=');
  int64_t count = 0;
  if (equals == std::string_view::npos || !Parse_Int_Prefix(count_line.substr(equals + 1), count)) return values;
  const int64_t size = static_cast<int64_t>(t.Buffer().size());
  for (size_t i = 0; int64_t(i) < count && i < wanted; ++i) {
    while (t.Position() <= size && Is_Blank(t.At(t.Position()))) t.Set_Position(t.Position() + 1);
    std::string word;
    while (t.Position() <= size && !Is_Blank(t.At(t.Position()))) {
      if (word.size() < 64) word.push_back(t.At(t.Position()));
      t.Set_Position(t.Position() + 1);
    }
    double v = 0;
    if (Parse_Real_Prefix(word, v)) values[i] = v;
    if (i == 0 && first_word) *first_word = word;
  }
  return values;
}

// The data file: the name up to its last "." and ".brik", found without regard to letter case.
std::string Brick_Name(const std::string& head) {
  const size_t dot = head.rfind('.');
  const std::string name = (dot == std::string::npos ? head : head.substr(0, dot)) + ".brik";
  std::string found;
  return Find_Companion_File(name, found) ? found : name;
}

int32_t Origin_In_Voxels(double origin, double size, int32_t dimension) {
  if (origin == Origin_Not_Given) return Round_To_Int32((double(dimension) + 1.0) / 2.0);
  if (size == 0) return 0;
  return Round_To_Int32(origin / size);
}

}  // namespace

void Read_AFNI_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                      std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  Start_Text_Read(Header, Header_OK, Image_OK, Info_Text, Tables);
  if (Upper(Extract_File_Ext(File_Name)) != ".HEAD") return;
  double origin[3] = {Origin_Not_Given, Origin_Not_Given, Origin_Not_Given};
  bool time_axis = false;
  TText_Header t;
  if (!Load_Text_Header(t, "AFNI", File_Name, Silent, Header_OK, Image_OK, Tables)) return;
  const int64_t size = static_cast<int64_t>(t.Buffer().size());
  Reserve_Header_Lines(Info_Text, t);
  bool stop = false;
  while (!t.At_End() && !stop) {
    const std::string_view line = t.Next_Line_View();
    const std::string key = Normalise_Key(line, "", TKey_Set::AFNI).Key;
    if (key == "NAME=DATASET_DIMENSIONS") {
      Header_OK = Image_OK = true;
      const std::vector<double> v = Attribute_Numbers(t, 3);
      Header.Dimension_X = Round_To_Int32(v[0]);
      Header.Dimension_Y = Round_To_Int32(v[1]);
      Header.Dimension_Z = Round_To_Int32(v[2]);
    }
    if (key == "NAME=DATASET_RANK") Header.Volumes = Round_To_Int32(Attribute_Numbers(t, 2)[1]);
    // The sub-bricks are the time points of a time series.
    if (key == "NAME=TAXIS_NUMS") time_axis = true;
    if (key == "NAME=BRICK_FLOAT_FACS") {
      // Each sub-brick's values are its stored values times its factor; 0 scales nothing, one that is not
      // a number refuses the file. The first sub-brick is the one loaded.
      std::string word;
      const double factor = Attribute_Numbers(t, 1, &word)[0];
      if (std::isnan(factor)) {
        Tables.Refusal = "AFNI BRICK_FLOAT_FACS is " + (word.empty() ? std::string("missing") : "\"" + Header_Quote(word) + "\"") +
                         ": not a scale this software can apply.";
        Image_OK = false;
        stop = true;
      } else if (Refuse_Scale_Value("AFNI", "BRICK_FLOAT_FACS", factor, Image_OK, Tables)) {
        stop = true;
      } else {
        Header.Rescale_Slope = factor != 0.0 ? float(factor) : 1.0f;
      }
    }
    if (key == "NAME=BRICK_TYPES") {
      const int32_t type = Round_To_Int32(Attribute_Numbers(t, 1)[0]);
      if (type == 0) {
        Header.Bits_Allocated = 8;
      } else if (type == 1) {
        // AFNI shorts are signed.
        Header.Bits_Allocated = 16;
        Header.Largest_Pixel = 65535;
        Header.Signed_Pixels = 1;
      } else if (type == 3) {
        Header.Bits_Allocated = 32;
        Header.Float_Data = 1;
      } else {
        Tables.Refusal = "Unsupported AFNI BRICK_TYPES: " + Format_Int(type);
        stop = true;
        Image_OK = false;  // the data are of a type this software does not read
      }
    }
    if (key == "NAME=BYTEORDER_STRING") {
      t.Skip_Line();
      if (t.Position() + 2 <= size) {
        if (t.At(t.Position() + 1) == 'L') Header.Little_Endian = 1;
        t.Set_Position(t.Position() + 2);
      }
    }
    if (key == "NAME=ORIGIN") {
      const std::vector<double> v = Attribute_Numbers(t, 3);
      for (int i = 0; i < 3; ++i) origin[i] = std::fabs(v[size_t(i)]);
    }
    if (key == "NAME=DELTA") {
      const std::vector<double> v = Attribute_Numbers(t, 3);
      Header.Voxel_Size_X = std::fabs(v[0]);
      Header.Voxel_Size_Y = std::fabs(v[1]);
      Header.Voxel_Size_Z = std::fabs(v[2]);
    }
    Append_Header_Line(Info_Text, line);
  }
  // The data file is looked up once, however often the header gives the dimensions.
  if (Header_OK) File_Name = Brick_Name(File_Name);
  Header.Sample_Bits = Header.Bits_Allocated;
  Header.Origin_X = Origin_In_Voxels(origin[0], Header.Voxel_Size_X, Header.Dimension_X);
  Header.Origin_Y = Origin_In_Voxels(origin[1], Header.Voxel_Size_Y, Header.Dimension_Y);
  Header.Origin_Z = Origin_In_Voxels(origin[2], Header.Voxel_Size_Z, Header.Dimension_Z);
  if (Header_OK && Image_OK && Header.Float_Data)
    Refuse_Wide_Samples("AFNI", Header.Bits_Allocated, true, Image_OK, Tables);
  if (Header_OK && Image_OK) Refuse_Declared_Size("AFNI", Header, Header_OK, Image_OK, Tables);
  // The first sub-brick is what loads.
  if (Header.Volumes > 1)
    Header.Shown_Part = "the first of " + Format_Int(Header.Volumes) + (time_axis ? " time points" : " sub-bricks");
  if (!Header_OK && Tables.Refusal.empty())
    Tables.Refusal = "AFNI header without DATASET_DIMENSIONS: the file holds no image.";
}

void Read_AFNI_Entry(TFormat_Reader_Call& Call) {
  Read_AFNI_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                   Call.Tables);
}

}  // namespace qrn
