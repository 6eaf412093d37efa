// The status bar's panel widths: shares of the bar, widened to the texts, the file name's ellipsis panel
// whole wherever the others' texts leave room.

#include "platform/Status_Bar_Unit.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace qrn;

namespace {

// The main window's seven panels at 1000 pixels: position, mm position, size, voxel size, bits, the file
// name (ellipsis, needs 160) and the current index (kept 95 for its widest text).
std::vector<TStatus_Panel_Claim> Main_Window_Claims(int index_now) {
  return {{10, 120, 120, false}, {15, 130, 130, false}, {15, 190, 190, false},     {20, 290, 290, false},
          {10, 85, 85, false},   {20, 0, 160, true},    {10, 95, index_now, false}};
}

TEST(Status_Bar_Panel_Widths, FileNameWholeWhereTheOthersLeaveRoom) {
  const struct {
    const char* name;
    int bar;
    std::vector<TStatus_Panel_Claim> claims;
    std::vector<int> widths;
  } cases[] = {
      // The last panel is empty: the room it keeps for its index goes to the file name, shown whole.
      {"index empty", 1000, Main_Window_Claims(9), {120, 130, 190, 290, 85, 176, 9}},
      // The index shows: the file name gives way, down to what is left.
      {"index shown", 1000, Main_Window_Claims(95), {120, 130, 190, 290, 85, 90, 95}},
      // A wide bar: every panel its share, the last what the others leave.
      {"wide bar", 2000, Main_Window_Claims(95), {200, 300, 300, 400, 200, 400, 200}},
      // A bar narrower than the texts: the file name keeps its ellipsis, the right panels give way.
      {"narrow bar", 700, Main_Window_Claims(95), {120, 130, 190, 260, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<int> widths = Status_Bar_Panel_Widths(c.bar, c.claims, 20);
    EXPECT_EQ(widths, c.widths) << c.name;
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.bar) << c.name;
  }
}

}  // namespace
