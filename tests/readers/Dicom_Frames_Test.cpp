// Frames of encapsulated pixel data: the fragments of each frame, found by the offset table, by count
// or by the start-of-image marker.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "readers/dicom_frames.h"

using namespace qrn;

namespace {

// One fragment: its length, and whether it starts with the JPEG start-of-image marker.
struct TFrag {
  int32_t length;
  bool soi;
};

// Fragments laid one after the other from value offset 1000 (8 bytes of item header before each).
TFragment_List List(const std::vector<TFrag>& fragments) {
  TFragment_List list;
  int32_t at = 1000;
  for (const TFrag& f : fragments) {
    list.Add(at, f.length, f.soi);
    // Each next fragment starts after this one's bytes plus an 8-byte item header: 1000 plus 100
    // plus 8 gives 1108.
    at += f.length + 8;
  }
  return list;
}

// "offset+length/fragments" of every frame.
std::vector<std::string> Frames(const TReader_Tables& t) {
  std::vector<std::string> out;
  // Formats each frame as its offset, its byte length and its fragment count, so one string
  // comparison checks all three.
  for (int32_t k = 0; k < t.Frame_Table_Count; ++k)
    out.push_back(std::to_string(t.Frame_Offset_Table[size_t(k)]) + "+" +
                  std::to_string(t.Frame_Length_Table[size_t(k)]) + "/" + std::to_string(t.Frame_Fragments(k)));
  return out;
}

}  // namespace

// Table entries are offsets from the first item start at 992: 166 reaches the item at 1158, so
// frame 1 spans 100 plus 8 plus 50, giving 158 bytes. A table whose entries fall between items,
// are out of order or do not start at 0 is dropped in favour of the markers, and frames beyond the
// declared count are cut off.
TEST(Dicom_Frames, FragmentsAreGroupedIntoFramesAsTheStandardSays) {
  // Fragments at 1000 (100), 1108 (50), 1166 (30), 1204 (60): item starts 992, 1100, 1158, 1196.
  const std::vector<TFrag> four = {{100, true}, {50, false}, {30, true}, {60, false}};
  const struct {
    const char* name;
    std::vector<TFrag> fragments;
    std::vector<uint32_t> table;
    int32_t declared;
    bool jpeg;
    std::vector<std::string> frames;
  } cases[] = {
      {"the offset table names each frame's first item", four, {0, 166}, 2, true, {"1000+158/2", "1166+98/2"}},
      {"the table wins over the markers", four, {0, 108}, 2, true, {"1000+100/1", "1108+156/3"}},
      {"a table entry between items is not taken", four, {0, 100}, 2, true, {"1000+158/2", "1166+98/2"}},
      {"a table out of order is not taken", four, {0, 166, 108}, 3, true, {"1000+158/2", "1166+98/2"}},
      {"a table not starting at 0 is not taken", four, {8, 166}, 2, true, {"1000+158/2", "1166+98/2"}},
      {"as many fragments as frames: one each", four, {}, 4, true,
       {"1000+100/1", "1108+50/1", "1166+30/1", "1204+60/1"}},
      {"one frame in all fragments", {{100, true}, {50, false}, {30, false}, {60, false}}, {}, 1, true,
       {"1000+264/4"}},
      {"frames past the declared are not taken", four, {}, 1, true, {"1000+158/2"}},
      {"fewer frames found than declared", four, {}, 3, true, {"1000+158/2", "1166+98/2"}},
      {"no start marker at all: one frame a fragment",
       {{100, false}, {50, false}, {30, false}},
       {},
       2,
       true,
       {"1000+100/1", "1108+50/1"}},
      {"not JPEG: one frame a fragment", four, {}, 3, false, {"1000+100/1", "1108+50/1", "1166+30/1"}},
      {"a table of more frames than declared", four, {0, 108, 166}, 2, true, {"1000+100/1", "1108+50/1"}},
  };
  for (const auto& c : cases) {
    TReader_Tables t;
    Assign_Frames(List(c.fragments), c.table, c.declared, c.jpeg, t);
    EXPECT_EQ(Frames(t), c.frames) << c.name;
  }
}

// Frames allocated beforehand are cleared: an empty fragment list leaves a count of 0 and no
// fragment counts.
TEST(Dicom_Frames, NoFragmentsLeaveNoFrames) {
  TReader_Tables t;
  t.Allocate_Frames(3);
  Assign_Frames(TFragment_List(), {}, 3, true, t);
  EXPECT_EQ(t.Frame_Table_Count, 0);
  EXPECT_TRUE(t.Frame_Fragment_Count.empty());
}
