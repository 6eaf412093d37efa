// Grouping the fragments of encapsulated pixel data into frames.

#include "readers/dicom_frames.h"

#include <algorithm>

namespace qrn {

void TFragment_List::Add(int32_t value_offset, int32_t length, bool starts_image) {
  at_.push_back(value_offset);
  length_.push_back(uint32_t(length) | (starts_image ? 0x80000000u : 0u));
}

namespace {

// The index of the first fragment of each frame by the offset table; empty when the table does not fit
// the fragments (an entry that names no item start, or entries out of order) or names fewer frames than
// `most`: the frames it leaves out are found otherwise.
std::vector<size_t> Starts_By_Table(const TFragment_List& f, const std::vector<uint32_t>& table, size_t most) {
  std::vector<size_t> starts;
  if (table.size() < most || table[0] != 0) return starts;
  const int64_t first_item = int64_t(f.At(0)) - 8;
  size_t k = 0;
  for (size_t e = 0; e < table.size() && starts.size() <= most; ++e) {
    if (e > 0 && table[e] <= table[e - 1]) return {};
    while (k < f.size() && int64_t(f.At(k)) - 8 - first_item < int64_t(table[e])) ++k;
    if (k == f.size() || int64_t(f.At(k)) - 8 - first_item != int64_t(table[e])) return {};
    starts.push_back(k);
  }
  return starts;
}

}  // namespace

void Assign_Frames(const TFragment_List& f, const std::vector<uint32_t>& offset_table, int32_t declared_frames,
                   bool by_start_marker, TReader_Tables& tables, int32_t least_entries) {
  tables.Release_Frames();
  if (f.size() == 0 || declared_frames < 1) return;
  // The first fragment of each frame, and of one frame more where there is one: it ends the last frame
  // taken.
  const size_t most = size_t(declared_frames);
  std::vector<size_t> starts = Starts_By_Table(f, offset_table, most);
  if (starts.empty() && f.size() != most && by_start_marker) {
    starts.push_back(0);
    for (size_t k = 1; k < f.size() && starts.size() <= most; ++k)
      if (f.Starts_Image(k)) starts.push_back(k);
    if (starts.size() == 1 && !f.Starts_Image(0)) starts.clear();  // no image marker at all: not JPEG data
  }
  if (starts.empty())
    for (size_t k = 0; k < f.size() && k <= most; ++k) starts.push_back(k);

  const size_t frames = std::min(starts.size(), most);
  tables.Allocate_Frames(std::max(int32_t(frames), std::min(least_entries, declared_frames)));
  bool joined = false;
  for (size_t n = 0; n < frames; ++n) {
    const size_t first = starts[n];
    // A frame's fragments run to the next frame's first; the last frame's, to the last fragment.
    const size_t last = n + 1 < starts.size() ? starts[n + 1] - 1 : f.size() - 1;
    const int64_t end = int64_t(f.At(last)) + f.Length(last);
    tables.Frame_Offset_Table[n] = f.At(first);
    tables.Frame_Length_Table[n] = int32_t(std::min<int64_t>(end - f.At(first), INT32_MAX));
    if (last > first) {
      if (!joined) tables.Frame_Fragment_Count.assign(frames, 1);
      joined = true;
      tables.Frame_Fragment_Count[n] = int32_t(last - first + 1);
    }
  }
}

}  // namespace qrn
