#pragma once
// Frames of encapsulated pixel data: which fragments make up each frame. The parser notes every
// fragment as it walks past it; once the pixel data end, the frames are found from the Basic Offset
// Table where it is present, sound and names every frame, else one frame a fragment when the fragments are as many as the
// frames declared, else a frame starts at each fragment that begins with a JPEG start-of-image marker.

#include <cstdint>
#include <vector>

#include "readers/dicom_record.h"

namespace qrn {

// One fragment of the pixel data: where its value lies and whether its first bytes are FF D8. Eight
// bytes a fragment, so the list never outgrows the file (each fragment takes at least nine).
class TFragment_List {
 public:
  void Add(int32_t value_offset, int32_t length, bool starts_image);
  size_t size() const { return at_.size(); }
  int32_t At(size_t k) const { return at_[k]; }
  int32_t Length(size_t k) const { return int32_t(length_[k] & 0x7FFFFFFFu); }
  bool Starts_Image(size_t k) const { return (length_[k] & 0x80000000u) != 0; }

 private:
  std::vector<int32_t> at_;
  std::vector<uint32_t> length_;  // the top bit: the value starts with a start-of-image marker
};

// Fills the frame tables from the fragments: at most `declared_frames` frames, each entry the value
// offset of its first fragment and the bytes from there to the end of its last fragment (the item
// headers between included), with Frame_Fragment_Count set where a frame has more than one fragment.
// `offset_table` holds the Basic Offset Table's entries (empty when it had none): byte offsets of each
// frame's first item from the first item after the table. `by_start_marker` allows the start-of-image
// rule (JPEG data); without it, or when no later fragment starts an image, each fragment is a frame.
// The tables hold at least `least_entries` entries (at most the frames declared); those that no frame
// filled are empty.
void Assign_Frames(const TFragment_List& fragments, const std::vector<uint32_t>& offset_table,
                   int32_t declared_frames, bool by_start_marker, TReader_Tables& tables, int32_t least_entries = 0);

}  // namespace qrn
