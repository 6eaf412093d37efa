#pragma once
// The DICOM parser's class, shared by its two files: dicom_parse.cpp walks the elements and reads their
// values, dicom_parse_elements.cpp holds the rule table and one handler per kind of element.

#include <cstdint>
#include <string>
#include <vector>

#include "readers/dicom_frames.h"
#include "readers/dicom_internal.h"

namespace qrn::dicom_parse {

// A handler reads at most this much of a value and passes over the rest, so that a declared length can
// never make it copy or format more; Finish_Element passes over the rest of a longer value without reading
// it. Palette data are read up to the 65536 entries of 16 bits a palette can hold.
constexpr int64_t Handler_Read_Limit = 65535;
constexpr int64_t Palette_Read_Limit = 2 * 65536;

inline bool Is_Letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
inline bool Is_Digit(uint8_t b) { return b >= '0' && b <= '9'; }

// Consecutive zero-length elements of one tag that end the parse: far more than any real file repeats.
constexpr int64_t Idle_Run_Limit = 256;

class TDICOM_Parser;

// What the parser does with one tag: its handler, and the record field or index the handler fills.
struct TElement_Rule {
  uint32_t Tag = 0;
  void (TDICOM_Parser::*Handle)(const TElement_Rule&) = nullptr;
  std::string DICOMdata::*Text = nullptr;
  int32_t DICOMdata::*Int = nullptr;
  int32_t DICOMdata::*Offset = nullptr;  // receives the value's file offset
  float DICOMdata::*Real = nullptr;
  bool TDICOM_Parser::*Seen = nullptr;  // set once the value was read
  int Index = 0;                        // palette colour, or 0 centre / 1 width
  bool Flag = false;                    // a time (text), or hexadecimal (list)
};

class TDICOM_Parser {
 public:
  explicit TDICOM_Parser(TRead_Context& c) : c_(c), w_(c.Window), h_(c.Header) {}

  void Run(int64_t start);

 private:
  enum class TOutcome { Next, Fail, End };

  // An open sequence or item: a sequence by its tag and position, an item as Tag_Item; one of defined
  // length with the position of its end (else -1). `sequence`: the items in it are data sets.
  struct TOpen {
    uint32_t key;
    int64_t value_start;
    int64_t end = -1;
    bool sequence = false;
  };

  bool Little() const { return h_.Little_Endian != 0; }
  void Fail() { failed_ = true; }
  // Clears Image_OK and keeps the text as the file's refusal (the first of a parse stands).
  void Refuse(std::string text);

  bool Read_Element_Header();
  // True when the element just read extends a run of one tag with zero length past Idle_Run_Limit.
  bool Idle_Element();
  void Handle();
  // Whether the element's handler runs here: elements inside sequence items never stand in for the data
  // set's own. Those that describe the pixel data are taken at the top level only, the first of a tag
  // there; the others inside an item only while the top level has given none (the top level's, read
  // later, replaces it).
  bool Take_Here(uint32_t key);
  // True (refused, failed) when a number that describes the pixel data is damaged: an undefined length,
  // or Rows or Columns of a length other than 2.
  bool Damaged_Number(uint32_t key);
  // Counts the sequences and items the element opens or closes; `pixel_data_open` tells whether it was
  // read inside the encapsulated pixel data.
  void Track_Nesting(bool pixel_data_open);
  // True when the element just read is a sequence (by the VR its header gives, or in implicit-VR data the
  // name table's).
  bool Is_Sequence() const;
  // Walks into the element just read when it is a sequence, or an item of an open sequence, of defined
  // length that lies inside the file, as into one of undefined length: a data set reads the same
  // whatever the length encoding of its sequences and items. True when it did.
  bool Enter_Defined(bool item);
  // Closes the sequences and items of defined length whose end the walk has reached.
  void Close_Ended();
  // Refuses the file naming the innermost open sequence, `why` it is not closed.
  void Refuse_Unclosed(const std::string& why);
  // "DICOM sequence <name> (gggg,eeee)".
  std::string Sequence_Label(const TOpen& sequence) const;
  const TOpen* Innermost_Sequence() const;
  // Refuses the file as damaged, naming the sequence and `what` is wrong with its length.
  void Refuse_Damaged(const TOpen& sequence, const std::string& what);
  // True (refused, failed) when the element just read does not fit the innermost open sequence or item
  // of defined length: it runs past its end, or it is no item though it lies directly in a sequence.
  bool Overruns_Container();
  void Finish_Element();
  // The element's value representation: the file's in explicit-VR data (but UN), else the name table's.
  std::string Shown_VR() const;
  std::string Value_Text(const std::string& bytes) const;
  // Sets the value text of a binary-number element from its whole value, read again from the file;
  // false when the element holds none or its value lies past the read limit or the end of the file.
  bool Set_Number_Text();
  void End_Of_Parse();
  // Refuses by name the sample layouts the study would show wrongly: signed 8-bit grey samples, and decoded
  // colour of a YBR form other than YBR_FULL.
  void Refuse_Layout();

  // Value readers.
  bool Read_Value(std::string& bytes);
  bool Read16(uint16_t& v);
  // Up to six numbers of a decimal string; -1 where there is none, 0 for one that cannot be read. With
  // `overflow_infinite`, a number too large for a double is read as an infinity of its sign.
  bool Read_Numbers(double (&n)[6], bool overflow_infinite = false);
  void Read_Integer(int32_t& field);
  void Read_Text(std::string& field, bool time);
  bool Read_List(bool hex, int64_t& largest);
  void Skip_Value();
  void Set_Text(const std::string& text) {
    value_text_ = text;
    text_set_ = true;
  }
  // Keeps a colour or modality table's value as stored, when it is no longer than a table of 65536 16-bit
  // entries can be; else passes over it and notes its length in `too_long`.
  void Read_Table(std::string& data, int64_t& too_long);
  // Keeps a table descriptor's three words (entries, first value mapped, bits an entry) and lists the value.
  void Read_Descriptor(int64_t (&descriptor)[3]);
  // Checks a PALETTE COLOR image: its colour tables are made into the palette tables (one entry an 8-bit
  // index), or the image is refused naming what this software does not apply.
  void Settle_Palette();
  // Brings the Modality LUT Sequence's table to the header's rescale when it is a straight line over every
  // stored value, or refuses the image naming what is not applied.
  void Settle_Modality_LUT();
  // True inside the item of a Modality LUT Sequence of the data set itself.
  bool In_Modality_LUT() const;
  void Handle_Item();
  // Notes the item at P of length L inside the encapsulated pixel data: the offset table (the first
  // item) or a fragment. The position is left at P.
  void Note_Fragment(int64_t P, int64_t L);
  // Fills the frame tables from the fragments noted.
  void Find_Frames();
  void Handle_Sequence_Delimiter();
  void Handle_Transfer_Syntax();
  // The refusal of a file that describes no image, naming what the file is when its SOP class or
  // modality says so.
  std::string No_Image_Text() const;

  // The handler of each kind of element (Rule_For chooses one by tag).
  static const TElement_Rule* Rule_For(uint32_t key);
  void Transfer_Syntax(const TElement_Rule& r);
  void Object_Kind(const TElement_Rule& r);
  void Text(const TElement_Rule& r);
  void Single_Number(const TElement_Rule& r);
  void Integer(const TElement_Rule& r);
  void Unsigned16(const TElement_Rule& r);
  void List(const TElement_Rule& r);
  void Palette(const TElement_Rule& r);
  void Palette_Descriptor(const TElement_Rule& r);
  void Segmented_Palette(const TElement_Rule& r);
  void LUT_Descriptor(const TElement_Rule& r);
  void LUT_Data(const TElement_Rule& r);
  void Skip_Counted(const TElement_Rule& r);
  void Slice_Thickness(const TElement_Rule& r);
  void Spacing_Between_Slices(const TElement_Rule& r);
  void Acquisition_Matrix(const TElement_Rule& r);
  void Image_Type(const TElement_Rule& r);
  void Siemens_Matrix(const TElement_Rule& r);
  void Image_Position(const TElement_Rule& r);
  void Image_Orientation(const TElement_Rule& r);
  void Order_Of_Slices(const TElement_Rule& r);
  void Samples_Per_Pixel(const TElement_Rule& r);
  void Photometric(const TElement_Rule& r);
  void Number_Of_Frames(const TElement_Rule& r);
  void Pixel_Spacing(const TElement_Rule& r);
  void Bits_Allocated(const TElement_Rule& r);
  void Bits_Stored(const TElement_Rule& r);
  void Smallest_Pixel(const TElement_Rule& r);
  void Largest_Pixel(const TElement_Rule& r);
  void Window(const TElement_Rule& r);
  void Rescale_Slope(const TElement_Rule& r);
  void Rescale_Intercept(const TElement_Rule& r);
  void Per_Frame_Groups(const TElement_Rule& r);
  void Pixel_Aspect_Ratio(const TElement_Rule& r);
  // True inside the Per-frame Functional Groups Sequence.
  bool In_Per_Frame_Groups() const;
  // Opens the scale entry of a frame when the item just read is one of the Per-frame Functional Groups.
  void Note_Frame_Item();
  // The frame whose item of the Per-frame Functional Groups is open (from 0), else -1.
  int64_t Frame_Item() const;
  // The frames' own rescales into the frame scale tables (or the header, where they all agree).
  void Note_Frame_Scales();
  void Private_Sequence_Delimiter(const TElement_Rule& r);
  void Papyrus_Bizarre_Element(const TElement_Rule& r);
  void Pixel_Data_Group_Length(const TElement_Rule& r);
  void Pixel_Data(const TElement_Rule& r);
  void Swapped_Sequence_Delimiter(const TElement_Rule& r);
  void Item(const TElement_Rule& r);
  void Sequence_Delimiter(const TElement_Rule& r);

  TRead_Context& c_;
  TRead_Window& w_;
  DICOMdata& h_;

  // Parse state.
  bool explicit_ = false;
  bool first_element_ = true;
  bool short_lengths_ = false;
  bool syntax_order_seen_ = false;
  bool syntax_element_seen_ = false;
  bool swap_at_end_ = false;
  bool done_ = false;
  bool first_item_ = true;
  bool in_pixel_data_ = false;  // inside an undefined-length Pixel Data element
  bool failed_ = false;
  bool rows_seen_ = false, columns_seen_ = false, pixel_data_seen_ = false;
  int64_t nested_ = 0;              // open sequences and items
  bool entered_ = false;            // the element just read is a container of defined length walked into
  // The same, innermost last (TOpen).
  std::vector<TOpen> open_;
  std::vector<uint32_t> top_seen_;  // elements with a rule read at the top level
  // The rescale each item of the Per-frame Functional Groups Sequence gives its frame, one an item (NaN
  // where the item gives none).
  std::vector<double> frame_slopes_, frame_intercepts_;
  int64_t idle_run_ = 0;            // consecutive zero-length elements of one tag
  uint32_t idle_key_ = 0;
  std::vector<uint32_t> offset_table_;  // the Basic Offset Table's entries
  TFragment_List fragments_;
  int64_t tile_edge_ = 0;
  bool mosaic_said_ = false;       // the data set's Image Type holds MOSAIC
  // The last Slice Thickness and Spacing Between Slices read (-1: none), and whether the per-frame
  // functional groups give frames positions of their own.
  double thickness_ = -1.0, spacing_between_ = -1.0;
  bool per_frame_positions_ = false;
  // Whether a Pixel Spacing gave a number, and the Pixel Aspect Ratio (vertical, horizontal; -1: none).
  bool pixel_spacing_given_ = false;
  double aspect_ratio_[2] = {-1.0, -1.0};
  // Each colour table's descriptor (entries, first index mapped, bits an entry; -1: not given), its data
  // as stored, and whether a segmented table was given.
  int64_t palette_descriptor_[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
  std::string palette_data_[3];
  int64_t palette_too_long_[3] = {0, 0, 0};  // a table's length when it is longer than a table can be
  bool palette_segmented_ = false;
  // The same of the first item of the Modality LUT Sequence: its descriptor and table as stored; the
  // table's length when it is longer than a table can be (else 0).
  int64_t modality_lut_descriptor_[3] = {-1, -1, -1};
  std::string modality_lut_data_;
  int64_t modality_lut_item_ = -1;  // where that item's value starts (-1: none met)
  int64_t modality_lut_too_long_ = 0;
  std::string photometric_name_;  // the Photometric Interpretation as written, blanks trimmed
  // What the file holds: the first SOP Class UID (the data set's, else the meta group's) and Modality.
  std::string sop_class_, media_sop_class_, modality_;
  DICOMdata snapshot_;

  // The current element.
  int64_t element_start_ = 0;
  int64_t value_start_ = 0;
  uint16_t group_ = 0, element_ = 0;
  int64_t length_ = 0;
  int64_t unread_ = 0;
  bool undefined_length_ = false;
  int64_t last_number_ = 0;
  bool text_kind_ = false;
  std::string file_vr_;  // the VR written in the element header, empty in implicit-VR data
  std::string value_text_;
  bool text_set_ = false;
};

}  // namespace qrn::dicom_parse
