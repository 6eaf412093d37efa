#include "readers/par.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"
#include "readers/text_header.h"

namespace qrn {

namespace {

// Reads successive numbers of one line.
class TPAR_Numbers {
 public:
  TPAR_Numbers(std::string_view line, size_t from) : line_(line), i_(from) {}
  // Characters are skipped up to a number character; then number characters are collected (others
  // skipped) until a blank follows a collected one or the line ends. 0 when nothing was collected.
  double Next() {
    while (i_ < line_.size() && !Is_Number_Char(line_[i_])) ++i_;
    text_.clear();
    for (; i_ < line_.size(); ++i_) {
      if (line_[i_] == ' ' && !text_.empty()) break;
      if (Is_Number_Char(line_[i_])) text_.push_back(line_[i_]);
    }
    return Text_To_Real(text_);
  }
  // The characters the last number was collected from.
  const std::string& Text() const { return text_; }

 private:
  std::string_view line_;
  size_t i_;
  std::string text_;
};

// Columns of an image information line, counted from 1. Files of version 4 and later give the
// resolution, bit depth, thickness and gap per image; older files give them as general information. The
// rescale intercept is the column before the slope in both layouts.
struct TImage_Columns {
  int Count;
  int Slope;
  int Spacing_X;
  int Bits;       // 0: not a column
  int Recon_X;    // the next column is Y
  int Thickness;  // the next column is the gap
};
constexpr TImage_Columns Columns_V3{24, 9, 23, 0, 0, 0};
constexpr TImage_Columns Columns_V4{49, 13, 29, 8, 10, 23};
constexpr int Most_Columns = 49;

// What tells the images of one slice apart: the image key columns besides the slice number (the diffusion
// and label columns come with versions 4.1 and 4.2; older lines read 0 there).
struct TImage_Key {
  int Column;
  const char* Plural;
};
constexpr TImage_Key Image_Keys[] = {{2, "echoes"},
                                     {3, "dynamics"},
                                     {4, "cardiac phases"},
                                     {5, "image types"},
                                     {6, "scanning sequences"},
                                     {42, "diffusion b-values"},
                                     {43, "gradient orientations"},
                                     {49, "label types"}};
constexpr size_t Key_Count = sizeof Image_Keys / sizeof Image_Keys[0];

// The image keys of every image line: each key's distinct values (up to a bound), its lowest, and for
// each line which keys hold the value they hold on the first line (one bit a key). The number reader
// gives no NaN, so the values order.
class TImage_Kinds {
 public:
  void Add(const double* columns) {
    uint8_t same = 0;
    for (size_t k = 0; k < Key_Count; ++k) {
      const double v = columns[Image_Keys[k].Column - 1];
      if (first_.empty()) lowest_[k] = v;
      if (!first_.empty() && v == first_[k]) same = uint8_t(same | (1u << k));
      lowest_[k] = std::min(lowest_[k], v);
      if (values_[k].size() <= Value_Bound) values_[k].insert(v);
    }
    if (first_.empty()) {
      for (size_t k = 0; k < Key_Count; ++k) first_.push_back(columns[Image_Keys[k].Column - 1]);
      same = uint8_t((1u << Key_Count) - 1);
    }
    same_as_first_.push_back(same);
  }

  // The key whose values alone tell the `per_slice` images of each slice apart, when the given lines all
  // hold its lowest value; nullptr otherwise.
  const TImage_Key* Sole_Key(int64_t per_slice, const std::vector<size_t>& lines) const {
    const TImage_Key* sole = nullptr;
    for (size_t k = 0; k < Key_Count; ++k) {
      if (values_[k].size() < 2) continue;
      if (sole || int64_t(values_[k].size()) != per_slice || first_[k] != lowest_[k]) return nullptr;
      for (size_t line : lines)
        if (!(same_as_first_[line] & (1u << k))) return nullptr;
      sole = &Image_Keys[k];
    }
    return sole;
  }

 private:
  static constexpr size_t Value_Bound = 4096;
  std::set<double> values_[Key_Count];
  double lowest_[Key_Count] = {};
  std::vector<double> first_;
  std::vector<uint8_t> same_as_first_;
};

// The version of the export tool named in a comment ("... image export tool     V4.2"); 0 when none.
double Export_Version(std::string_view line) {
  auto same_letter = [](char a, char upper) { return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == upper; };
  constexpr std::string_view tool_words = "EXPORT TOOL";
  const auto tool = std::search(line.begin(), line.end(), tool_words.begin(), tool_words.end(), same_letter);
  if (tool == line.end()) return 0;
  const size_t v = line.find_first_of("Vv", size_t(tool - line.begin()) + tool_words.size());
  if (v == std::string_view::npos) return 0;
  double version = 0;
  return Parse_Real_Prefix(line.substr(v + 1), version) ? version : 0;
}

// The image lines that the first volume is read from, in slice order. Files of version 4 and later may
// store their images in any order (echoes, dynamics, labels interleaved): there the slices are the first
// image of each slice number, when every slice has one (`by_number` says whether they are asked for, and
// stays set when they were found). Otherwise the slices are the first Z images. Never more lines than the
// file lists.
std::vector<size_t> First_Volume_Lines(int64_t z, const std::vector<int32_t>& slice_numbers, bool& by_number) {
  const size_t lines = slice_numbers.size();
  if (z < 1) return {};
  if (by_number && z <= static_cast<int64_t>(lines)) {
    std::vector<size_t> first(static_cast<size_t>(z), lines);
    for (size_t line = 0; line < lines; ++line) {
      const int64_t n = slice_numbers[line];
      if (n >= 1 && n <= z && first[size_t(n - 1)] == lines) first[size_t(n - 1)] = line;
    }
    if (std::find(first.begin(), first.end(), lines) == first.end()) return first;
  }
  by_number = false;
  std::vector<size_t> plain(std::min(lines, static_cast<size_t>(z)));
  for (size_t k = 0; k < plain.size(); ++k) plain[k] = k;
  return plain;
}

// When the first volume's slices are not the plain run of the first images, their offsets in the data
// file go to the frame tables.
void Record_First_Volume(const DICOMdata& h, const std::vector<size_t>& lines, TReader_Tables& tables) {
  const int64_t z = h.Dimension_Z;
  if (z < 1 || z != static_cast<int64_t>(lines.size())) return;
  int64_t frame = 0;
  if (!Checked_Product({h.Dimension_X, h.Dimension_Y, (int64_t(h.Bits_Allocated) + 7) / 8}, frame)) return;
  bool in_order = true;
  std::vector<int64_t> offsets(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!Checked_Mul(static_cast<int64_t>(lines[k]), frame, offsets[k])) return;
    in_order = in_order && lines[k] == k;
  }
  if (in_order) return;
  tables.Allocate_Frames(static_cast<int32_t>(z));
  for (size_t k = 0; k < lines.size(); ++k) tables.Frame_Offset_Table[k] = offsets[k];
}

// What of the file the first volume (`lines`) is, when the file lists more images than it; empty
// otherwise. `by_number`: the lines are the first image of each slice number, else the first Z images.
std::string Shown_Part_Of(int64_t z, const std::vector<int32_t>& slice_numbers, const std::vector<size_t>& lines,
                          bool by_number, const TImage_Kinds& kinds) {
  const int64_t images = static_cast<int64_t>(slice_numbers.size());
  if (lines.empty() || images <= static_cast<int64_t>(lines.size())) return {};
  if (!by_number)
    return "the volume of its first " + Format_Int(static_cast<int64_t>(lines.size())) + " images (of " +
           Format_Int(images) + ")";
  std::vector<int64_t> count(static_cast<size_t>(z), 0);
  for (const int32_t n : slice_numbers)
    if (n >= 1 && n <= z) ++count[size_t(n - 1)];
  const int64_t per_slice = count[0];
  if (per_slice * z != images || std::any_of(count.begin(), count.end(), [&](int64_t c) { return c != per_slice; }))
    return "the first image of each slice";
  if (const TImage_Key* key = kinds.Sole_Key(per_slice, lines))
    return "the first of " + Format_Int(per_slice) + " " + key->Plural;
  return "the first of " + Format_Int(per_slice) + " images of each slice";
}

// A number narrowed to single precision without passing its range.
float To_Float(double v) {
  constexpr double top = std::numeric_limits<float>::max();
  return static_cast<float>(v > top ? top : v < -top ? -top : v);
}

}  // namespace

void Read_PAR_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                     bool Silent, TReader_Tables& Tables) {
  Start_Text_Read(Header, Header_OK, Image_OK, Info_Text, Tables);
  Tables.Release_Frames();  // this reader records frames of its own
  TText_Header t;
  if (!Load_Text_Header(t, "PAR", File_Name, Silent, Header_OK, Image_OK, Tables)) return;
  bool recon_found = false;
  std::vector<int32_t> slice_numbers;     // of the image lines, in file order (= order in the data file)
  std::vector<float> slopes, intercepts;  // of the image lines
  TImage_Kinds kinds;
  size_t bad_line = 0;  // the first image line whose slice number passes 32 bits (from 1)
  double bad_number = 0.0;
  std::vector<std::pair<size_t, std::string>> bad_scales;  // image lines (from 0) whose scale is no number
  float thickness = 1.0f, gap = 0.0f;
  const TImage_Columns* columns = &Columns_V3;
  while (!t.At_End()) {
    const std::string_view line = t.Next_Line_View();
    if (line.empty()) continue;
    if (line[0] == '#' && Header_OK) {
      if (Export_Version(line) >= 4.0) columns = &Columns_V4;
      continue;
    }
    if (line[0] != '.' && Header_OK) {
      // One image: its numbers from the first character.
      TPAR_Numbers numbers(line, 0);
      double v[Most_Columns] = {};
      for (int c = 0; c < columns->Count; ++c) {
        v[c] = numbers.Next();
        // A rescale slope or intercept written that is no number a single-precision scale holds.
        double real = 0;
        if ((c == columns->Slope - 1 || c == columns->Slope - 2) && !numbers.Text().empty() &&
            (!Text_Real(numbers.Text(), real) || !(std::fabs(real) <= double(std::numeric_limits<float>::max()))))
          bad_scales.push_back({slice_numbers.size(), (c == columns->Slope - 1 ? "slope " : "intercept ") +
                                                          Header_Quote(numbers.Text())});
      }
      if (bad_line == 0 && !(std::fabs(v[0]) <= double(std::numeric_limits<int32_t>::max()))) {
        bad_line = slice_numbers.size() + 1;
        bad_number = v[0];
      }
      slice_numbers.push_back(Round_To_Int32(v[0]));
      slopes.push_back(To_Float(v[columns->Slope - 1]));
      intercepts.push_back(To_Float(v[columns->Slope - 2]));
      kinds.Add(v);
      Header.Voxel_Size_X = v[columns->Spacing_X - 1];
      Header.Voxel_Size_Y = v[columns->Spacing_X];
      if (columns->Bits) Header.Bits_Allocated = Round_To_Int32(v[columns->Bits - 1]);
      if (columns->Recon_X) {
        Header.Dimension_X = Round_To_Int32(v[columns->Recon_X - 1]);
        Header.Dimension_Y = Round_To_Int32(v[columns->Recon_X]);
        recon_found = true;
      }
      if (columns->Thickness) {
        thickness = To_Float(v[columns->Thickness - 1]);
        gap = To_Float(v[columns->Thickness]);
      }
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
      thickness = To_Float(numbers.Next());
    } else if (k.Key == "SLICEGAP[MM]") {
      gap = To_Float(numbers.Next());
    } else if (k.Key == "RECONRESOLUTION(XY)") {
      Header.Dimension_X = Round_To_Int32(numbers.Next());
      Header.Dimension_Y = Round_To_Int32(numbers.Next());
      recon_found = true;
    } else if (k.Key == "MAXNUMBEROFDYNAMICS") {
      Header.Volumes = Round_To_Int32(numbers.Next());
    } else if (k.Key == "IMAGEPIXELSIZE[8OR16BITS]") {
      Header.Bits_Allocated = Round_To_Int32(numbers.Next());
    }
    if (!Header_OK) {
      Tables.Refusal = "PAR header does not begin with its DATA DESCRIPTION FILE line.";
      return;
    }
  }
  Header.Voxel_Size_Z = static_cast<double>(thickness + gap);
  Header.Sample_Bits = Header.Bits_Allocated;
  Image_OK = true;
  TInfo_Lines info(Info_Text);
  info.Add("PAR/REC Format");
  info.Add("XYZ dim: ", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z));
  info.Add("Volumes: ", Format_Int(Header.Volumes));
  info.Add("XYZ mm: ", Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2));
  if (!recon_found) {
    // Without a resolution the file describes no image.
    Image_OK = false;
    Tables.Refusal = "This PAR file gives no recon resolution.";
    return;
  }
  if (Refuse_Wide_Samples("PAR/REC", Header.Bits_Allocated, false, Image_OK, Tables)) return;
  if (Refuse_Declared_Size("PAR/REC", Header, Header_OK, Image_OK, Tables)) return;
  if (bad_line != 0) {
    // No image can be placed by such a number; the images are not read in another order instead.
    Image_OK = false;
    Tables.Refusal = "PAR image line " + std::to_string(bad_line) + " gives slice number " +
                     Format_General(bad_number, 15) + ", which no slice can have: the file is damaged.";
    return;
  }
  // The slices loaded are shown on one scale: their rescale slope must agree (later volumes, which are
  // not loaded, may use scales of their own). A value is the stored value times the slope plus the
  // intercept; intercepts that differ between slices are each slice's own.
  bool by_number = columns == &Columns_V4;
  const std::vector<size_t> lines = First_Volume_Lines(Header.Dimension_Z, slice_numbers, by_number);
  for (const auto& [bad, text] : bad_scales) {
    if (std::find(lines.begin(), lines.end(), bad) == lines.end()) continue;
    Image_OK = false;
    Tables.Refusal = "PAR image line " + std::to_string(bad + 1) + " gives rescale " + text +
                     ": not a scale this software can apply.";
    return;
  }
  if (!lines.empty()) {
    Header.Rescale_Slope = slopes[lines[0]];
    Header.Rescale_Intercept = intercepts[lines[0]];
    bool own_intercepts = false;
    for (size_t line : lines) {
      own_intercepts = own_intercepts || intercepts[line] != intercepts[lines[0]];
      if (slopes[line] == slopes[lines[0]]) continue;
      Image_OK = false;
      Tables.Refusal = "Warning: PAR file conversion is being aborted: scaling slope varies between slices.";
      return;
    }
    if (own_intercepts) {
      Tables.Frame_Slope_Table.assign(lines.size(), double(Header.Rescale_Slope));
      for (size_t line : lines) Tables.Frame_Intercept_Table.push_back(double(intercepts[line]));
    }
  }
  Header.Shown_Part = Shown_Part_Of(Header.Dimension_Z, slice_numbers, lines, by_number, kinds);
  if (columns == &Columns_V4) Record_First_Volume(Header, lines, Tables);
}

void Read_PAR_Entry(TFormat_Reader_Call& Call) {
  Read_PAR_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent, Call.Tables);
}

}  // namespace qrn
