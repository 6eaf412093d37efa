/*
 * Reads VoxBo and Sun VFF headers into a DICOMdata record. Each reader loads only the head of the
 * file and finds the form feed that ends the text. It places the data offset just past that form
 * feed and a scan limit just before it, then walks the lines by the keys that Normalise_Key gives.
 * VoxBo needs "VB98" and then "CUB1", and loads the whole file when "\f\n" is not in its first 64
 * KiB; VFF needs "ncaa" first and a form feed within its first 2047 bytes. Both end by passing the
 * record to Refuse_Wide_Samples or Refuse_Declared_Size, which settle Image_OK.
 */
#include "readers/voxbo_vff.h"

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"
#include "readers/text_header.h"

namespace qrn {

namespace {

// VoxBo headers are short; the file is read in full only when the end of the header is not in this part.
constexpr int64_t VoxBo_Head_Bytes = 65536;
// The VFF header's form feed must lie within this many bytes; no more of the file is ever read.
constexpr int64_t VFF_Head_Bytes = 2047;

bool Blank_Or_Tab(char c) { return c == ' ' || c == '\t'; }

// VoxBo value text: blanks and tabs skipped, the rest of the line upper-cased.
std::string VoxBo_Value(std::string_view line, size_t from) {
  while (from < line.size() && Blank_Or_Tab(line[from])) ++from;
  // When from is at the line's end, as it is when there is no value, the value is empty.
  return Upper(std::string(line.substr(std::min(from, line.size()))));
}

// Up to three blank-separated numbers; missing ones stay 1.0.
void VoxBo_Numbers(std::string_view line, size_t from, double (&out)[3]) {
  // All three outputs are preset before parsing, so "64 64" gives {64, 64, 1}.
  for (double& v : out) v = 1.0;
  size_t i = from;
  for (double& v : out) {
    while (i < line.size() && Blank_Or_Tab(line[i])) ++i;
    if (i >= line.size()) return;
    const size_t start = i;
    while (i < line.size() && !Blank_Or_Tab(line[i])) ++i;
    // Text_To_Real reads the longest numeric prefix of each blank-separated word, so "2mm" gives
    // 2.
    v = Text_To_Real(Upper(std::string(line.substr(start, i - start))));
  }
}

// VFF numbers: up to three, each from the number characters up to a ";" or blank; an output whose
// text has no number character keeps its preset.
void VFF_Numbers(std::string_view line, size_t from, double (&out)[3]) {
  // No presets are set here; the caller's array holds the defaults.
  size_t i = from;
  for (double& v : out) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::string s;
    while (i < line.size() && line[i] != ';' && line[i] != ' ') {
      // Other characters inside a word are dropped, so "x12" reads 12.
      if (Is_Number_Char(line[i])) s.push_back(line[i]);
      ++i;
    }
    if (!s.empty()) v = Text_To_Real(s);
    // A ';' ends the list, so "bits=8;" sets only the first output.
    if (i < line.size() && line[i] == ';') break;
  }
}

// Three numbers of a header line as the volume's size (nearest integers) or its voxel size.
void Set_Dimensions(DICOMdata& h, const double (&v)[3]) {
  h.Dimension_X = Round_To_Int32(v[0]);
  h.Dimension_Y = Round_To_Int32(v[1]);
  h.Dimension_Z = Round_To_Int32(v[2]);
}

void Set_Voxel_Sizes(DICOMdata& h, const double (&v)[3]) {
  h.Voxel_Size_X = v[0];
  h.Voxel_Size_Y = v[1];
  h.Voxel_Size_Z = v[2];
}

struct TVoxBo_Type {
  const char* Name;
  int32_t Bits;
  bool Float;
  bool Signed;
};

// Matched by the exact upper-cased name; each name appears once, so at most one row matches.
constexpr TVoxBo_Type VoxBo_Types[] = {
    {"BYTE", 8, false, false},  {"INTEGER", 16, false, true}, {"INT16", 16, false, true}, {"LONG", 32, false, true},
    {"INT32", 32, false, true}, {"FLOAT", 32, true, true},    {"DOUBLE", 64, true, true},
};

}  // namespace

void Read_VoxBo_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                       const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  Start_Text_Read(Header, Header_OK, Image_OK, Info_Text, Tables);
  TText_Header t;
  // Reads at most 64 KiB; this fails only when the file cannot be opened.
  if (!t.Load(File_Name, VoxBo_Head_Bytes, Silent)) return;
  // Without the end marker in the head part, the whole file is loaded again, and files past
  // Text_Header_Limit are refused.
  if (t.Buffer().find("\f\n") == std::string::npos &&
      !Load_Text_Header(t, "VoxBo", File_Name, Silent, Header_OK, Image_OK, Tables))
    return;
  // known_type starts true, so a header with no DataType line is not refused as an unknown type.
  bool type_seen = false, stop = false, float_data = false, known_type = true;
  Reserve_Header_Lines(Info_Text, t);
  while (true) {
    const std::string_view line = t.Next_Line_View();
    const TText_Key k = Normalise_Key(line, ":", TKey_Set::Standard);
    // Header_OK turns true only on the "VB98" line, so this check falls on the next line: it must
    // be "CUB1", or the scan stops after it.
    if (Header_OK && !type_seen) {
      if (k.Key == "CUB1") {
        type_seen = true;
      } else {
        Refuse_File(Tables, Header_OK, "This software can not read this kind of VoxBo image. (Type:\"" + Header_Quote(k.Key) + "\")");
        stop = true;
      }
    }
    // VoxBo data is taken as big-endian unless ByteOrder says LSBFIRST.
    if (!Header_OK && k.Key == "VB98") {
      Header.Little_Endian = 0;
      const size_t from = static_cast<size_t>(t.Position() - 1);
      // Searched from just past the VB98 line; with '\f' at index 100, Data_Offset becomes 102
      // (past "\f\n") and the limit 101, the 1-based position of the form feed.
      const size_t end = from <= t.Buffer().size() ? t.Buffer().find("\f\n", from) : std::string::npos;
      if (end != std::string::npos) {
        Header.Data_Offset = Clamp_To_Int32(static_cast<int64_t>(end) + 2);
        t.Set_Limit(static_cast<int64_t>(end) + 1);  // the lines before the form feed
        Header_OK = true;
      } else {
        Tables.Refusal = "Unable to find the end of the VoxBo header.";
        stop = true;
      }
    }
    // A first line other than VB98, or a header without its end, leaves Header_OK false and ends
    // the scan below.
    if (!Header_OK) stop = true;
    if (k.Key == "BYTEORDER") {
      if (VoxBo_Value(line, k.Value_Start) == "LSBFIRST") Header.Little_Endian = 1;
    } else if (k.Key == "DATATYPE") {
      const std::string value = VoxBo_Value(line, k.Value_Start);
      const TVoxBo_Type* type = nullptr;
      for (const TVoxBo_Type& row : VoxBo_Types)
        if (value == row.Name) type = &row;
      if (type) {
        Header.Bits_Allocated = type->Bits;
        float_data = type->Float;
        Header.Signed_Pixels = type->Signed ? 1 : 0;
        known_type = true;
      } else {
        Tables.Refusal = "Unknown VoxBo data format: " + Header_Quote(value);
        known_type = false;
      }
    } else if (k.Key == "VOXDIMS(XYZ)") {
      double v[3];
      VoxBo_Numbers(line, k.Value_Start, v);
      Set_Dimensions(Header, v);
    } else if (k.Key == "VOXSIZES(XYZ)") {
      double v[3];
      VoxBo_Numbers(line, k.Value_Start, v);
      Set_Voxel_Sizes(Header, v);
    } else if (k.Key == "ORIGIN(XYZ)") {
      double v[3];
      VoxBo_Numbers(line, k.Value_Start, v);
      Header.Origin_X = Round_To_Int32(v[0]);
      Header.Origin_Y = Round_To_Int32(v[1]);
      Header.Origin_Z = Round_To_Int32(v[2]);
    }
    if (!Header_OK) {
      // A refusal already kept, such as the missing end, is not overwritten.
      if (Tables.Refusal.empty()) Tables.Refusal = "VoxBo header does not begin with \"VB98\".";
      return;
    }
    Append_Header_Line(Info_Text, line);
    // At_End uses the limit, so the loop ends before the form feed; stop still keeps the current
    // line first.
    if (t.At_End() || stop) break;
  }
  Header.Sample_Bits = Header.Bits_Allocated;
  Header.Reader_Mark = 1;
  Image_OK = true;
  if (float_data) Header.Float_Data = 1;
  // A data type the reader does not know is not read as 16-bit data.
  if (!known_type)
    Image_OK = false;
  else if (float_data || Header.Bits_Allocated > 16)
    Refuse_Wide_Samples("VoxBo", Header.Bits_Allocated, float_data, Image_OK, Tables);
  else
    Refuse_Declared_Size("VoxBo", Header, Header_OK, Image_OK, Tables);
}

void Read_VFF_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                     const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  Start_Text_Read(Header, Header_OK, Image_OK, Info_Text, Tables);
  // VFF data is always taken as big-endian.
  Header.Little_Endian = 0;
  TText_Header t;
  if (!t.Load(File_Name, VFF_Head_Bytes, Silent)) return;
  const int64_t bytes = static_cast<int64_t>(t.Buffer().size());
  const size_t form_feed = t.Buffer().find('\f');
  // k is the 1-based position of the first form feed, or 0 when there is none.
  const int64_t k = form_feed == std::string::npos ? 0 : static_cast<int64_t>(form_feed) + 1;
  // Needs the form feed at 1-based position 11 or later and at least one loaded byte after it.
  if (!(k + 1 < bytes && k >= 11)) {
    Tables.Refusal = "Sun VFF header without a valid end (a form feed after its first line, within its first " +
                     Format_Int(VFF_Head_Bytes) + " bytes).";
    return;
  }
  Info_Text = "Sun VFF Volume File Format";
  Info_Text += Info_Line_End;
  // Skips the form feed and the one byte after it: with '\f' at index 10, k is 11 and the data
  // starts at 12.
  Header.Data_Offset = Clamp_To_Int32(k + 1);
  t.Set_Limit(k);
  while (!t.At_End()) {
    const std::string_view line = t.Next_Line_View();
    // The stop word makes "ncaa" a key even when text follows it on the same line.
    const TText_Key key = Normalise_Key(line, ";=", TKey_Set::Standard, "NCAA");
    if (key.Key == "NCAA") {
      Header_OK = true;
    } else if (key.Key == "BITS") {
      double v[3] = {8.0, 0.0, 0.0};
      VFF_Numbers(line, key.Value_Start, v);
      Header.Bits_Allocated = Round_To_Int32(v[0]);
    } else if (key.Key == "SIZE") {
      double v[3] = {1.0, 1.0, 1.0};
      VFF_Numbers(line, key.Value_Start, v);
      Set_Dimensions(Header, v);
    } else if (key.Key == "ASPECT") {
      double v[3] = {1.0, 1.0, 1.0};
      VFF_Numbers(line, key.Value_Start, v);
      Set_Voxel_Sizes(Header, v);
    }
    // Checked after each line, so the first line must already be "ncaa".
    if (!Header_OK) {
      Tables.Refusal = "Sun VFF header does not begin with \"ncaa\".";
      return;
    }
    Append_Header_Line(Info_Text, line);
  }
  Header.Sample_Bits = Header.Bits_Allocated;
  Image_OK = true;
  if (Header.Bits_Allocated > 16)
    Refuse_Wide_Samples("Sun VFF", Header.Bits_Allocated, false, Image_OK, Tables);
  else
    Refuse_Declared_Size("Sun VFF", Header, Header_OK, Image_OK, Tables);
}

void Read_VoxBo_Entry(TFormat_Reader_Call& Call) {
  Read_VoxBo_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                    Call.Tables);
}

void Read_VFF_Entry(TFormat_Reader_Call& Call) {
  Read_VFF_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent, Call.Tables);
}

}  // namespace qrn
