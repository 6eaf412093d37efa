// The status bar's panel widths: shares of the bar, widened to the texts, the file name's ellipsis panel
// whole wherever the others' texts leave room; two rows where one cannot hold every text.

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

// The main window's panels as a 512 x 512 CT at 1000 pixels has them, each text in pixels with its frame:
// positions 131 and 147, size 204, voxel size 277, bits 77, the file name 122, the index 106.
std::vector<TStatus_Panel_Claim> Ct_Claims() {
  return {{10, 131, 131, false}, {15, 147, 147, false}, {15, 204, 204, false}, {20, 277, 277, false},
          {10, 77, 77, false},   {20, 0, 122, true},    {10, 106, 106, false}};
}

TEST(Status_Bar_Rows, TwoRowsWhereOneCannotHoldEveryText) {
  const struct {
    const char* name;
    int bar;
    std::vector<TStatus_Panel_Claim> claims;
    int rows;
    size_t first_of_row_2;
    std::vector<int> widths;
  } cases[] = {
      // 1064 pixels of text: one row at 1100 (what the texts leave goes to the file name), two at 1000,
      // split after the size panel (482 and 582 pixels of text), each row sharing out its bar.
      {"wide enough", 1100, Ct_Claims(), 1, 7, {131, 147, 204, 277, 77, 158, 106}},
      {"default size", 1000, Ct_Claims(), 2, 3, {250, 375, 375, 333, 166, 333, 168}},
      // The index panel keeps room it does not show now: it counts, so the rows stay when it is emptied.
      {"index kept", 1000, Main_Window_Claims(9), 2, 3, {250, 375, 375, 333, 166, 333, 168}},
      // Two rows cannot hold the texts either: the most even split, each row giving way as one row does.
      {"narrow", 500, Ct_Claims(), 2, 3, {131, 165, 204, 277, 77, 40, 106}},
  };
  for (const auto& c : cases) {
    const TStatus_Bar_Layout layout = Status_Bar_Rows(c.bar, c.claims, 20);
    EXPECT_EQ(layout.Rows, c.rows) << c.name;
    if (layout.Rows > 1) {
      EXPECT_EQ(layout.First_Of_Row_2, c.first_of_row_2) << c.name;
    }
    EXPECT_EQ(layout.Widths, c.widths) << c.name;
    // Every row fills the bar.
    const auto split = layout.Widths.begin() + std::ptrdiff_t(layout.Rows > 1 ? layout.First_Of_Row_2 : 7);
    EXPECT_EQ(std::accumulate(layout.Widths.begin(), split, 0), c.bar) << c.name;
    if (layout.Rows > 1) {
      EXPECT_EQ(std::accumulate(split, layout.Widths.end(), 0), c.bar) << c.name;
    }
  }
}

}  // namespace
