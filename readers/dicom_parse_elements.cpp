// The DICOM parser's element handlers: the rule table that picks one by tag, and the handlers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/dicom_names.h"
#include "readers/dicom_parser.h"
#include "readers/dicom_tags.h"

namespace qrn::dicom_parse {

// ---- Element handlers: one per kind of element, chosen by tag from the rule table ----------------

namespace {

// The elements that describe the data set's own pixel data.
bool Describes_Pixel_Data(uint32_t key) {
  // These are the elements that set the main image's layout and encoding. Take_Here uses this set
  // to block their repeats and any nested copy, so an icon or other embedded image cannot
  // overwrite them; Damaged_Number checks some of them.
  switch (key) {
    case Tag_Transfer_Syntax_UID:
    case Tag_Samples_Per_Pixel:
    case Tag_Photometric_Interpretation:
    case Tag_Planar_Configuration:
    case Tag_Number_Of_Frames:
    case Tag_Rows:
    case Tag_Columns:
    case Tag_Bits_Allocated:
    case Tag_Bits_Stored:
    case Tag_High_Bit:
    case Tag_Pixel_Representation:
    case Tag_Pixel_Data_Group_Length:
    case Tag_Pixel_Data: return true;
    default: return false;
  }
}

// Elements of the data set's structure: read wherever they are.
bool Is_Structure(uint32_t key) {
  // Every element of group Group_Items, plus the two odd delimiters and the Papyrus element, is
  // taken at any depth and on any repeat. Take_Here returns true for them before any other test.
  return (key >> 16) == Group_Items || key == Tag_Private_Sequence_Delimiter || key == Tag_Swapped_Sequence_Delimiter ||
         key == Tag_Papyrus_Bizarre_Element;
}

// A value without its leading blanks and trailing blanks and NULs.
std::string Trimmed(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.pop_back();
  // Trailing blanks and NULs are removed before the leading blanks are counted. For example, "
  // MOSAIC \0" becomes "MOSAIC", and a value of only blanks becomes "".
  size_t first = 0;
  while (first < value.size() && value[first] == ' ') ++first;
  return value.substr(first);
}

}  // namespace

// Decides whether a matched rule's handler runs. Each key met at top level (nested_ == 0) is
// recorded once in top_seen_. At top level a key's first sight is always taken, and a repeat is
// taken only if it does not describe pixel data. Inside a sequence, pixel-data elements are never
// taken, and other keys are taken only if the top level has not already given them.
bool TDICOM_Parser::Take_Here(uint32_t key) {
  if (Is_Structure(key)) return true;
  // This is tested before the key is recorded, so a key's first top-level sight counts as unseen.
  const bool top_seen = std::find(top_seen_.begin(), top_seen_.end(), key) != top_seen_.end();
  if (nested_ == 0) {
    if (!top_seen) top_seen_.push_back(key);
    return !top_seen || !Describes_Pixel_Data(key);
  }
  // For example, a nested Patient_Name is taken before the top-level one appears but dropped after
  // it. A nested Rows is always dropped.
  return !Describes_Pixel_Data(key) && !top_seen;
}

// Only top-level numeric pixel-description elements are checked here. These are Samples per Pixel,
// Planar Configuration, Rows, Columns, Bits Allocated, Bits Stored, High Bit and Pixel
// Representation. Returning true means the file was refused and Fail was called, so Handle stops
// before any handler.
bool TDICOM_Parser::Damaged_Number(uint32_t key) {
  if (nested_ != 0 || !Describes_Pixel_Data(key) || key == Tag_Pixel_Data || key == Tag_Transfer_Syntax_UID ||
      key == Tag_Photometric_Interpretation || key == Tag_Number_Of_Frames || key == Tag_Pixel_Data_Group_Length)
    return false;
  const std::string name = DICOM_Element_Name(group_, element_, value_start_);
  char tag[16];
  // Group 0x28, element 0x10 prints as "(0028,0010)": 11 characters plus the NUL, within the
  // 16-byte buffer.
  std::snprintf(tag, sizeof tag, "(%04X,%04X)", group_, element_);
  std::string what;
  // An undefined length is checked first, so it is reported for any checked tag. A wrong length is
  // reported only for Rows and Columns. For example, a length of 4 gives "has a length of 4 bytes
  // instead of 2".
  if (undefined_length_)
    what = "has an undefined length";
  else if ((key == Tag_Rows || key == Tag_Columns) && length_ != 2)
    what = "has a length of " + std::to_string(length_) + (length_ == 1 ? " byte" : " bytes") + " instead of 2";
  else
    return false;
  Refuse("DICOM element " + name + " " + tag + " " + what + ": the file is damaged.");
  Fail();
  return true;
}

// Dispatches one element whose header has been read. Group and element form one key, so group
// 0x0028 and element 0x0010 give 0x00280010.
void TDICOM_Parser::Handle() {
  const uint32_t key = (uint32_t(group_) << 16) | element_;
  // This is noted before the rule checks, so it holds even when the position's handler does not
  // run.
  if (key == Tag_Image_Position && In_Per_Frame_Groups()) per_frame_positions_ = true;
  if (const TElement_Rule* rule = Rule_For(key)) {
    // A frame's own rescale is its own, whatever the data set gives.
    const bool frame_scale = (key == Tag_Rescale_Slope || key == Tag_Rescale_Intercept) && Frame_Item() >= 0;
    // Damaged_Number comes first so a damaged number stops parsing even where Take_Here would have
    // dropped the element.
    if (Damaged_Number(key) || !(frame_scale || Take_Here(key))) return;  // left to Finish_Element
    (this->*rule->Handle)(*rule);
  } else if (group_ == Group_Skipped) {
    // Elements of this group are not read. The value is skipped and its byte length is kept as its
    // shown text.
    Skip_Value();
    Set_Text(std::to_string(length_));
  } else {
    Enter_Defined(false);
  }
}

// The table is written in reading order, copied and sorted by tag once when first used, then
// searched by binary search on every call.
const TElement_Rule* TDICOM_Parser::Rule_For(uint32_t key) {
  using P = TDICOM_Parser;
  using D = DICOMdata;
  // A handler can serve several tags through the rule's extra fields. Index picks a slot (0, 1 or
  // 2, as in red, green, blue). Text, Real, Int and Offset are member pointers into h_. Seen
  // points at a parser flag, and Flag is passed on to the reading helpers.
  static const TElement_Rule rules[] = {
      {.Tag = Tag_Transfer_Syntax_UID, .Handle = &P::Transfer_Syntax},
      {.Tag = Tag_Image_Type, .Handle = &P::Image_Type},
      {.Tag = Tag_Media_Storage_SOP_Class_UID, .Handle = &P::Object_Kind, .Index = 0},
      {.Tag = Tag_SOP_Class_UID, .Handle = &P::Object_Kind, .Index = 1},
      {.Tag = Tag_Modality, .Handle = &P::Object_Kind, .Index = 2},
      {.Tag = Tag_Study_Date, .Handle = &P::Text, .Text = &D::Study_Date, .Offset = &D::Study_Date_Offset},
      {.Tag = Tag_Acquisition_Time, .Handle = &P::Text, .Text = &D::Acquisition_Time, .Flag = true},
      {.Tag = Tag_Image_Time, .Handle = &P::Text, .Text = &D::Image_Time, .Flag = true},
      {.Tag = Tag_Study_Description, .Handle = &P::Text, .Text = &D::Study_Description},
      {.Tag = Tag_Patient_Name, .Handle = &P::Text, .Text = &D::Patient_Name, .Offset = &D::Patient_Name_Offset},
      {.Tag = Tag_Patient_ID, .Handle = &P::Text, .Text = &D::Patient_ID},
      {.Tag = Tag_Slice_Thickness, .Handle = &P::Slice_Thickness},
      {.Tag = Tag_KVP, .Handle = &P::Single_Number, .Real = &D::KVP},
      {.Tag = Tag_Repetition_Time, .Handle = &P::Single_Number, .Real = &D::Repetition_Time},
      {.Tag = Tag_Echo_Time, .Handle = &P::Single_Number, .Real = &D::Echo_Time},
      {.Tag = Tag_Spacing_Between_Slices, .Handle = &P::Spacing_Between_Slices},
      {.Tag = Tag_X_Ray_Tube_Current, .Handle = &P::Single_Number, .Real = &D::Tube_Current},
      {.Tag = Tag_Acquisition_Matrix, .Handle = &P::Acquisition_Matrix},
      {.Tag = Tag_Siemens_Matrix, .Handle = &P::Siemens_Matrix},
      {.Tag = Tag_Study_Instance_UID, .Handle = &P::Text, .Text = &D::Study_Instance_UID},
      {.Tag = Tag_Series_Instance_UID, .Handle = &P::Text, .Text = &D::Series_Instance_UID},
      {.Tag = Tag_Series_Number, .Handle = &P::Integer, .Int = &D::Series_Number},
      {.Tag = Tag_Acquisition_Number, .Handle = &P::Integer, .Int = &D::Acquisition_Number},
      {.Tag = Tag_Image_Number, .Handle = &P::Integer, .Int = &D::Image_Number},
      {.Tag = Tag_Image_Position, .Handle = &P::Image_Position},
      {.Tag = Tag_Image_Orientation, .Handle = &P::Image_Orientation},
      {.Tag = Tag_Siemens_Mosaic_Slice_Count, .Handle = &P::Integer, .Int = &D::Mosaic_Slices},
      {.Tag = Tag_Siemens_Order_Of_Slices, .Handle = &P::Order_Of_Slices},
      {.Tag = Tag_Samples_Per_Pixel, .Handle = &P::Samples_Per_Pixel},
      {.Tag = Tag_Photometric_Interpretation, .Handle = &P::Photometric},
      {.Tag = Tag_Planar_Configuration, .Handle = &P::Unsigned16, .Int = &D::Planar_Configuration},
      {.Tag = Tag_Number_Of_Frames, .Handle = &P::Number_Of_Frames},
      {.Tag = Tag_Frame_Increment_Pointer, .Handle = &P::List, .Flag = true},
      {.Tag = Tag_Rows, .Handle = &P::Unsigned16, .Int = &D::Dimension_Y, .Seen = &P::rows_seen_},
      {.Tag = Tag_Columns, .Handle = &P::Unsigned16, .Int = &D::Dimension_X, .Seen = &P::columns_seen_},
      {.Tag = Tag_Pixel_Spacing, .Handle = &P::Pixel_Spacing},
      {.Tag = Tag_Pixel_Aspect_Ratio, .Handle = &P::Pixel_Aspect_Ratio},
      {.Tag = Tag_Bits_Allocated, .Handle = &P::Bits_Allocated},
      {.Tag = Tag_Bits_Stored, .Handle = &P::Bits_Stored},
      {.Tag = Tag_High_Bit, .Handle = &P::Unsigned16},
      {.Tag = Tag_Pixel_Representation, .Handle = &P::Unsigned16, .Int = &D::Signed_Pixels},
      {.Tag = Tag_Smallest_Pixel_Value, .Handle = &P::Smallest_Pixel},
      {.Tag = Tag_Largest_Pixel_Value, .Handle = &P::Largest_Pixel},
      {.Tag = Tag_Window_Center, .Handle = &P::Window, .Index = 0},
      {.Tag = Tag_Window_Width, .Handle = &P::Window, .Index = 1},
      {.Tag = Tag_Rescale_Intercept, .Handle = &P::Rescale_Intercept},
      {.Tag = Tag_Per_Frame_Functional_Groups, .Handle = &P::Per_Frame_Groups},
      {.Tag = Tag_Rescale_Slope, .Handle = &P::Rescale_Slope},
      {.Tag = Tag_Red_Palette_Descriptor, .Handle = &P::Palette_Descriptor, .Index = 0},
      {.Tag = Tag_Green_Palette_Descriptor, .Handle = &P::Palette_Descriptor, .Index = 1},
      {.Tag = Tag_Blue_Palette_Descriptor, .Handle = &P::Palette_Descriptor, .Index = 2},
      {.Tag = Tag_Red_Palette_Data, .Handle = &P::Palette, .Index = 0},
      {.Tag = Tag_Green_Palette_Data, .Handle = &P::Palette, .Index = 1},
      {.Tag = Tag_Blue_Palette_Data, .Handle = &P::Palette, .Index = 2},
      {.Tag = Tag_LUT_Descriptor, .Handle = &P::LUT_Descriptor},
      {.Tag = Tag_LUT_Data, .Handle = &P::LUT_Data},
      {.Tag = Tag_Segmented_Red_Palette_Data, .Handle = &P::Segmented_Palette, .Index = 0},
      {.Tag = Tag_Segmented_Green_Palette_Data, .Handle = &P::Segmented_Palette, .Index = 1},
      {.Tag = Tag_Segmented_Blue_Palette_Data, .Handle = &P::Segmented_Palette, .Index = 2},
      {.Tag = Tag_Private_Sequence_Delimiter, .Handle = &P::Private_Sequence_Delimiter},
      {.Tag = Tag_Papyrus_Icon, .Handle = &P::Skip_Counted},
      {.Tag = Tag_Papyrus_Bizarre_Element, .Handle = &P::Papyrus_Bizarre_Element},
      {.Tag = Tag_Slice_Vector, .Handle = &P::List},
      {.Tag = Tag_Pixel_Data_Group_Length, .Handle = &P::Pixel_Data_Group_Length},
      {.Tag = Tag_Pixel_Data, .Handle = &P::Pixel_Data},
      {.Tag = Tag_Swapped_Sequence_Delimiter, .Handle = &P::Swapped_Sequence_Delimiter},
      {.Tag = Tag_Item, .Handle = &P::Item},
      {.Tag = Tag_Sequence_Delimiter, .Handle = &P::Sequence_Delimiter},
  };
  // This is a function-local static, so the sort runs once, on the first lookup.
  static const std::vector<TElement_Rule> sorted = [] {
    std::vector<TElement_Rule> v(std::begin(rules), std::end(rules));
    std::sort(v.begin(), v.end(), [](const TElement_Rule& a, const TElement_Rule& b) { return a.Tag < b.Tag; });
    return v;
  }();
  // lower_bound gives the first rule whose tag is not below the key. It is a match only if its tag
  // equals the key; otherwise the result is nullptr.
  const auto it =
      std::lower_bound(sorted.begin(), sorted.end(), key, [](const TElement_Rule& r, uint32_t k) { return r.Tag < k; });
  return it != sorted.end() && it->Tag == key ? &*it : nullptr;
}

void TDICOM_Parser::Transfer_Syntax(const TElement_Rule&) { Handle_Transfer_Syntax(); }

// Only blanks are trimmed here, not NULs as in Trimmed.
void TDICOM_Parser::Object_Kind(const TElement_Rule& r) {
  // The order matches the rules' Index values: 0 is the media storage SOP class, 1 is the SOP
  // class and 2 is the modality.
  std::string* const fields[] = {&media_sop_class_, &sop_class_, &modality_};
  std::string value;
  Read_Text(value, false);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(value.begin());
  std::string& field = *fields[r.Index];
  if (field.empty()) field = value;  // the first: a nested item's value does not replace it
}

void TDICOM_Parser::Text(const TElement_Rule& r) {
  // The file position is taken before Read_Text moves past the value, so the offset points at the
  // value's first byte.
  if (r.Offset) h_.*r.Offset = Clamp_To_Int32(w_.Position());
  Read_Text(h_.*r.Text, r.Flag);
}

// Read_Numbers fills a six-slot buffer. Only the first number is kept, narrowed to float.
void TDICOM_Parser::Single_Number(const TElement_Rule& r) {
  double n[6];
  if (Read_Numbers(n)) h_.*r.Real = static_cast<float>(n[0]);
}

void TDICOM_Parser::Integer(const TElement_Rule& r) { Read_Integer(h_.*r.Int); }

// The Int and Seen fields are each optional. The High_Bit rule has neither, so its value is read
// and dropped. A failed read leaves both untouched.
void TDICOM_Parser::Unsigned16(const TElement_Rule& r) {
  uint16_t v = 0;
  if (!Read16(v)) return;
  if (r.Int) h_.*r.Int = v;
  if (r.Seen) this->*r.Seen = true;
}

// The largest entry that Read_List reports is not used by this handler.
void TDICOM_Parser::List(const TElement_Rule& r) {
  int64_t largest = 0;
  Read_List(r.Flag, largest);
}

void TDICOM_Parser::Palette(const TElement_Rule& r) { Read_Table(palette_data_[r.Index], palette_too_long_[r.Index]); }

// Up to three 16-bit values are read in the file's byte order, and only while the value has room
// for them. An unread_ of 4 fills two entries and leaves the third as it was. An unread_ of 6 or
// more fills all three.
void TDICOM_Parser::Read_Descriptor(int64_t (&descriptor)[3]) {
  const int64_t value_start = w_.Position();
  if (w_.Fits(unread_))
    for (int i = 0; i < 3 && 2 * (i + 1) <= unread_; ++i) {
      uint16_t v = 0;
      if (!w_.Read_U16(Little(), v)) break;
      descriptor[i] = v;
    }
  // The position is rewound, and the value is read again as a list. That second read is the one
  // that consumes the value.
  w_.Seek(value_start);
  int64_t largest = 0;
  Read_List(false, largest);
}

void TDICOM_Parser::Palette_Descriptor(const TElement_Rule& r) { Read_Descriptor(palette_descriptor_[r.Index]); }

// True only at exactly two open levels: the top-level Modality LUT Sequence and an item directly
// in it. The first such item is latched by its value_start, so later items are refused.
bool TDICOM_Parser::In_Modality_LUT() const {
  // The data set's own sequence, its first item only.
  return open_.size() == 2 && open_[0].key == Tag_Modality_LUT_Sequence && open_[1].key == Tag_Item &&
         (modality_lut_item_ < 0 || modality_lut_item_ == open_[1].value_start);
}

void TDICOM_Parser::LUT_Descriptor(const TElement_Rule&) {
  if (!In_Modality_LUT()) return;  // a VOI table's: left to Finish_Element
  // The item is latched before reading, so the descriptor and data are both taken from this same
  // item.
  modality_lut_item_ = open_[1].value_start;
  Read_Descriptor(modality_lut_descriptor_);
}

void TDICOM_Parser::LUT_Data(const TElement_Rule&) {
  if (!In_Modality_LUT()) return;
  modality_lut_item_ = open_[1].value_start;
  Read_Table(modality_lut_data_, modality_lut_too_long_);
}

// The segmented data is not read here. Only its file offset and byte length are kept, and the
// value is skipped.
void TDICOM_Parser::Segmented_Palette(const TElement_Rule& r) {
  palette_segmented_ = true;
  h_.Palette_Offset[r.Index] = Clamp_To_Int32(w_.Position());
  h_.Palette_Length[r.Index] = Clamp_To_Int32(length_);
  Skip_Counted(r);
}

// Skips the value and shows its byte length as its text.
void TDICOM_Parser::Skip_Counted(const TElement_Rule&) {
  Skip_Value();
  Set_Text(std::to_string(length_));
}

// Slice thickness sets the voxel depth outright. If a spacing was handled earlier, the thickness
// overwrites it.
void TDICOM_Parser::Slice_Thickness(const TElement_Rule&) {
  double n[6];
  if (!Read_Numbers(n)) return;
  h_.Voxel_Size_Z = n[0];
  thickness_ = n[0];
}

// The spacing replaces the depth if it is larger, or if the depth is exactly 1.0. With thickness 3
// and spacing 3.5 the depth becomes 3.5. With thickness 5 and spacing 4 it stays 5.
void TDICOM_Parser::Spacing_Between_Slices(const TElement_Rule&) {
  double n[6];
  if (!Read_Numbers(n)) return;
  spacing_between_ = n[0];
  if (n[0] > h_.Voxel_Size_Z || h_.Voxel_Size_Z == 1.0) h_.Voxel_Size_Z = n[0];
}

void TDICOM_Parser::Acquisition_Matrix(const TElement_Rule&) {
  int64_t largest = 0;
  // The largest entry of the list becomes the tile edge.
  if (Read_List(false, largest)) tile_edge_ = largest;
}

// At top level the value is split on backslashes, and each trimmed part is compared with "MOSAIC".
void TDICOM_Parser::Image_Type(const TElement_Rule&) {
  const int64_t value_start = w_.Position();
  const int64_t keep_unread = unread_;
  std::string s;
  if (!Read_Value(s)) return;
  if (nested_ == 0) {
    size_t start = 0;
    // The loop runs while start <= size, so the last part is also checked.
    // "ORIGINAL\PRIMARY\MOSAIC" gives three parts, and an empty value gives one empty part. After
    // the last part, start becomes size + 1 and the loop ends.
    while (start <= s.size()) {
      size_t end = s.find('\\', start);
      if (end == std::string::npos) end = s.size();
      if (Trimmed(s.substr(start, end - start)) == "MOSAIC") mosaic_said_ = true;
      start = end + 1;
    }
  }
  // The value is shown by the generic step as text.
  w_.Seek(value_start);
  // The position and unread_ are restored together, so the generic step reads the whole value
  // again.
  unread_ = keep_unread;
  text_kind_ = true;
}

void TDICOM_Parser::Siemens_Matrix(const TElement_Rule&) {
  double n[6];
  // The larger of the first two numbers, rounded, becomes the tile edge.
  if (Read_Numbers(n)) tile_edge_ = Round_To_Int64(n[0] > n[1] ? n[0] : n[1]);
}

void TDICOM_Parser::Image_Position(const TElement_Rule&) {
  double n[6];
  // A zero-length value leaves the position and Position_Given unchanged.
  if (length_ != 0 && Read_Numbers(n, true)) {
    for (int i = 0; i < 3; ++i) h_.Position[i] = n[i];
    h_.Position_Given = 1;
  }
}

void TDICOM_Parser::Image_Orientation(const TElement_Rule&) {
  double n[6];
  if (length_ != 0 && Read_Numbers(n))
    for (int i = 0; i < 6; ++i) h_.Orientation[i] = n[i];
}

// The first letter or '?' decides the order; other characters before it are passed over. " I\..."
// gives 1, while "?..." and "S..." give 0. A value with no letter gives 0.
void TDICOM_Parser::Order_Of_Slices(const TElement_Rule&) {
  std::string s;
  if (!Read_Value(s)) return;
  h_.Slice_Order = 0;
  for (char ch : s) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (Is_Letter(b) || b == '?') {
      if (ch == 'I' || ch == 'i') h_.Slice_Order = 1;
      break;
    }
  }
  Set_Text("");
}

void TDICOM_Parser::Samples_Per_Pixel(const TElement_Rule&) {
  uint16_t v = 0;
  // A length above 255 switches explicit_ on before the value is read, even if the read then
  // fails.
  if (length_ > 255) explicit_ = true;
  if (Read16(v)) h_.Samples_Per_Pixel = v;
}

// The kind keeps only letters and digits. "MONOCHROME2 " gives 2. "YBR_FULL" becomes "YBRFULL" and
// gives 4. "RGB", "PALETTE COLOR" and an empty value all give 3.
void TDICOM_Parser::Photometric(const TElement_Rule&) {
  std::string s;
  if (!Read_Value(s)) return;
  photometric_name_ = Trimmed(s);
  std::string kind;
  for (char ch : s)
    if (Is_Digit(static_cast<uint8_t>(ch)) || Is_Letter(static_cast<uint8_t>(ch))) kind.push_back(ch);
  if (kind == "MONOCHROME1")
    h_.Photometric = 1;
  else if (kind == "MONOCHROME2")
    h_.Photometric = 2;
  else if (!kind.empty() && kind[0] == 'Y')
    h_.Photometric = 4;
  else
    h_.Photometric = 3;
  Set_Text(kind);
}

// A frame count of 0, a negative count, or one that cannot be read gives 1 frame.
void TDICOM_Parser::Number_Of_Frames(const TElement_Rule&) {
  Read_Integer(h_.Dimension_Z);
  if (h_.Dimension_Z < 1) h_.Dimension_Z = 1;
}

// An entry of -1 counts as missing. (0.5, -1) gives 0.5 for both axes, and (-1, 0.7) gives 0.7 for
// both. (-1, -1) gives 1.0 for both and leaves pixel_spacing_given_ unset. The first number is the
// row spacing, which goes to Y.
void TDICOM_Parser::Pixel_Spacing(const TElement_Rule&) {
  double n[6];
  if (!Read_Numbers(n)) return;
  if (n[0] != -1.0 || n[1] != -1.0) pixel_spacing_given_ = true;
  if (n[0] == -1.0) {
    n[0] = n[1];
    if (n[1] == -1.0) n[0] = n[1] = 1.0;
  }
  if (n[1] == -1.0) n[1] = n[0];
  h_.Voxel_Size_Y = n[0];
  h_.Voxel_Size_X = n[1];
}

void TDICOM_Parser::Pixel_Aspect_Ratio(const TElement_Rule&) {
  const int64_t value_start = w_.Position();
  const int64_t keep_unread = unread_;
  double n[6];
  // Inside a sequence, nothing is read or stored, and the value is left to the generic step.
  if (nested_ != 0 || !Read_Numbers(n)) return;
  aspect_ratio_[0] = n[0];
  aspect_ratio_[1] = n[1];
  // The value is shown by the generic step as written.
  w_.Seek(value_start);
  unread_ = keep_unread;
  value_text_.clear();
  // Rewinding and clearing the text makes the generic step read and show the value again.
  text_set_ = false;
}

// 8, 12 and 16 are taken as they are. 24 is read as three 8-bit samples.
void TDICOM_Parser::Bits_Allocated(const TElement_Rule&) {
  uint16_t v = 0;
  if (!Read16(v)) return;
  const uint16_t swapped = static_cast<uint16_t>((v >> 8) | (v << 8));
  if (v == 8 || v == 12 || v == 16) {
    h_.Bits_Allocated = v;
  } else if (v == 24) {
    h_.Samples_Per_Pixel = 3;
    h_.Bits_Allocated = 8;
  } else if (swapped == 8 || swapped == 12 || swapped == 16 || swapped == 24) {
    h_.Bits_Allocated = v;
    swap_at_end_ = true;
  } else if (c_.Image_OK) {
    Refuse("This software only reads 8, 12 and 16 bit DICOM files. This file allocates " + std::to_string(v) +
           " bits per voxel.");
  }
}

// Stored bits map to a sample size. 1 to 8 give 8 and 9 to 16 give 16. 17 to 24 give 24 with three
// samples.
void TDICOM_Parser::Bits_Stored(const TElement_Rule&) {
  uint16_t v = 0;
  if (!Read16(v)) return;
  const uint16_t swapped = static_cast<uint16_t>((v >> 8) | (v << 8));
  h_.Bits_Stored = v;
  if (v <= 8) {
    h_.Sample_Bits = 8;
  } else if (v <= 16) {
    h_.Sample_Bits = 16;
  } else if (v <= 24) {
    h_.Sample_Bits = 24;
    h_.Samples_Per_Pixel = 3;
  } else if (swapped == 8 || swapped == 12 || swapped == 16) {
    h_.Sample_Bits = v;
    swap_at_end_ = true;
  } else {
    if (c_.Image_OK)
      Refuse("This software can only read 8, 12 and 16 bit DICOM files. This file stores " + std::to_string(v) +
             " bits per voxel.");
    h_.Sample_Bits = v;
    // This case, unlike Bits_Allocated, also marks the image as not readable.
    c_.Image_OK = false;
  }
}

void TDICOM_Parser::Smallest_Pixel(const TElement_Rule&) {
  uint16_t v = 0;
  // The range is marked valid before the read, so it stays marked even if the read fails.
  h_.Min_Max_Valid = 1;
  if (Read16(v)) h_.Smallest_Pixel = v;
}

void TDICOM_Parser::Largest_Pixel(const TElement_Rule&) {
  uint16_t v = 0;
  // A 4-byte value is read as 32 bits in file order and taken as signed. unread_ is reduced by
  // hand because this read does not go through Read16.
  if (length_ == 4) {
    uint32_t v32 = 0;
    if (!w_.Read_U32(Little(), v32)) {
      Fail();
      return;
    }
    unread_ -= 4;
    h_.Largest_Pixel = static_cast<int32_t>(v32);
    last_number_ = h_.Largest_Pixel;
  } else if (Read16(v)) {
    h_.Largest_Pixel = v;
  }
}

void TDICOM_Parser::Window(const TElement_Rule& r) {
  double n[6];
  if (length_ == 0 || !Read_Numbers(n)) return;
  // Index 0 fills the centers and 1 the widths. Six slots each are always written.
  int32_t* target = r.Index == 0 ? h_.Window_Center : h_.Window_Width;
  // -1 is kept as the missing mark. Other values are rounded, so a center of 40.6 becomes 41.
  for (int i = 0; i < 6; ++i) target[i] = n[i] == -1.0 ? -1 : Round_To_Int32(n[i]);
}

void TDICOM_Parser::Rescale_Slope(const TElement_Rule&) {
  double n[6];
  if (!Read_Numbers(n)) return;
  // A slope of (nearly) 0 would map every value to one: taken as 1. A negative slope keeps its sign.
  const float slope = static_cast<float>(std::fabs(n[0]) < 0.0001 ? 1.0 : n[0]);
  // Inside a per-frame item, the value goes to that frame's slot and not to the data set.
  if (const int64_t frame = Frame_Item(); frame >= 0)
    frame_slopes_[size_t(frame)] = slope;
  else
    h_.Rescale_Slope = slope;
}

void TDICOM_Parser::Rescale_Intercept(const TElement_Rule&) {
  double n[6];
  if (!Read_Numbers(n)) return;
  // The intercept has no guard on its value. Like the slope, it is routed to the current frame
  // when there is one.
  if (const int64_t frame = Frame_Item(); frame >= 0)
    frame_intercepts_[size_t(frame)] = static_cast<float>(n[0]);
  else
    h_.Rescale_Intercept = static_cast<float>(n[0]);
}

void TDICOM_Parser::Per_Frame_Groups(const TElement_Rule&) {
  Enter_Defined(false);  // its items are walked whatever the length encoding
}

// True at any depth below the per-frame sequence, not only directly in it.
bool TDICOM_Parser::In_Per_Frame_Groups() const {
  return std::any_of(open_.begin(), open_.end(), [](const TOpen& o) { return o.key == Tag_Per_Frame_Functional_Groups; });
}

// Only items directly in the per-frame sequence add a frame. Items of its nested sequences do not.
// NaN marks a slope or intercept not yet given.
void TDICOM_Parser::Note_Frame_Item() {
  if (open_.empty() || open_.back().key != Tag_Per_Frame_Functional_Groups) return;
  // Each item of the sequence is one frame's, whatever it holds: its scale not yet known.
  frame_slopes_.push_back(std::nan(""));
  frame_intercepts_.push_back(std::nan(""));
}

// Returns the index of the latest frame item while inside the per-frame groups. This relies on
// each item's entry being added when the item opens, before its contents are handled.
int64_t TDICOM_Parser::Frame_Item() const {
  return In_Per_Frame_Groups() && !frame_slopes_.empty() ? int64_t(frame_slopes_.size()) - 1 : -1;
}

// This must run after the whole data set has been read, so the shared slope and intercept are
// known when the gaps are filled.
void TDICOM_Parser::Note_Frame_Scales() {
  if (frame_slopes_.empty()) return;
  // A frame whose item gives no slope or intercept takes the data set's (the shared groups').
  for (double& s : frame_slopes_)
    if (std::isnan(s)) s = h_.Rescale_Slope;
  for (double& i : frame_intercepts_)
    if (std::isnan(i)) i = h_.Rescale_Intercept;
  auto same = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [&](double x) { return x == v[0]; });
  };
  // If every frame has, say, slope 1 and intercept -1024, the values fold into the data set's and
  // no tables are kept. Any difference keeps the per-frame tables.
  if (same(frame_slopes_) && same(frame_intercepts_)) {
    h_.Rescale_Slope = static_cast<float>(frame_slopes_[0]);
    h_.Rescale_Intercept = static_cast<float>(frame_intercepts_[0]);
    return;
  }
  c_.Tables.Frame_Slope_Table = frame_slopes_;
  c_.Tables.Frame_Intercept_Table = frame_intercepts_;
}

void TDICOM_Parser::Private_Sequence_Delimiter(const TElement_Rule& r) {
  // Parsing stops at this delimiter for RLE data. For JPEG data it stops only once the fragments
  // cover every frame, for example 10 fragments for 10 frames.
  if (h_.RLE_Compressed || ((h_.JPEG_Lossless || h_.JPEG_Lossy) && int64_t(fragments_.size()) >= h_.Dimension_Z))
    done_ = true;
  Skip_Counted(r);
}

void TDICOM_Parser::Papyrus_Bizarre_Element(const TElement_Rule&) {
  // This applies only when the value would end exactly at the file's end. Then 8 bytes are taken
  // as its length.
  if (w_.Position() + length_ == w_.Size()) length_ = unread_ = 8;
}

void TDICOM_Parser::Pixel_Data_Group_Length(const TElement_Rule&) {
  // Once the image has been refused, parsing ends at the pixel data's group length.
  if (!c_.Image_OK) done_ = true;
}

void TDICOM_Parser::Pixel_Data(const TElement_Rule&) {
  Set_Text(std::to_string(length_));
  // Fewer columns than the snapshot's means a smaller image inside a sequence. The snapshot's
  // header is restored and this pixel data is skipped.
  if (h_.Dimension_X < snapshot_.Dimension_X) {
    h_ = snapshot_;  // an icon image inside a sequence
    Skip_Value();
  } else {
    pixel_data_seen_ = true;
    // For uncompressed data, parsing ends here. Compressed data continues, so its fragments can be
    // read as items.
    if (!(h_.RLE_Compressed || h_.JPEG_Lossy || h_.JPEG_Lossless)) {
      done_ = true;
      // A length cut to 16 bits (a syntax of short lengths) says nothing of the data's end.
      h_.Pixel_Data_Length = short_lengths_ ? 0 : Clamp_To_Int32(length_);
    }
    // From here on, items are pixel fragments, and Item does not count them as frames.
    if (undefined_length_) in_pixel_data_ = true;
  }
  // The value's length is cleared after the decisions above have used it.
  length_ = unread_ = 0;
}

void TDICOM_Parser::Swapped_Sequence_Delimiter(const TElement_Rule&) { done_ = true; }

void TDICOM_Parser::Item(const TElement_Rule&) {
  // Items inside encapsulated pixel data are fragments, so they are not recorded as frames.
  if (!in_pixel_data_) Note_Frame_Item();
  Handle_Item();
}

void TDICOM_Parser::Sequence_Delimiter(const TElement_Rule&) { Handle_Sequence_Delimiter(); }

}  // namespace qrn::dicom_parse
