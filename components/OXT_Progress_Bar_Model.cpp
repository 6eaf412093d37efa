/*
 * Computes the segmented progress bar's geometry without a display. Pb_Segments gets the segment
 * count from Pb_Segment_Count, scales it by the percentage with Pb_Filled_Count, and lays out one
 * rectangle per filled segment inside a YSegmentGap margin. Pb_Text and Pb_Text_Pos give the
 * caption and its top-left corner.
 */
#include "components/OXT_Progress_Bar_Model.h"

#include "base/Numeric_Unit.h"

namespace qrn {

int32_t Pb_Segment_Count(const TPb_Geometry& g) {
  const int32_t step = g.SegmentWidth + g.XSegmentGap;
  if (step <= 0) return 0;
  // Horizontal bars count along Width and vertical bars along Height; the margin is not subtracted
  // here. With the default geometry this gives 100 / (8 + 2) = 10.
  return (g.Kind == gkHorizontalBar ? g.Width : g.Height) / step;
}

int32_t Pb_Filled_Count(int32_t segments, int32_t progress) {
  // With 10 segments, 45% gives 4.5, and Round_To_Int32 settles the tie; 100% always gives the
  // full count.
  return Round_To_Int32(double(segments) * double(progress) / 100.0);
}

std::vector<TRect> Pb_Segments(const TPb_Geometry& g, int32_t progress) {
  std::vector<TRect> out;
  if (progress <= 0) return out;
  const int32_t filled = Pb_Filled_Count(Pb_Segment_Count(g), progress);
  const int32_t step = g.SegmentWidth + g.XSegmentGap, m = g.YSegmentGap;
  for (int32_t i = 0; i < filled; ++i) {
    if (g.Kind == gkHorizontalBar) {
      const int32_t left = m + i * step;
      // A segment whose far edge would pass Width - m is dropped. With the defaults at 100%, i = 9
      // gives left 92 and right 100 > 98, so only 9 of the 10 segments are drawn.
      if (left + g.SegmentWidth <= g.Width - m) out.push_back({left, m, left + g.SegmentWidth, g.Height - m});
    } else {
      // Vertical bars fill from the bottom up, so segment i ends i steps above the bottom margin.
      const int32_t bottom = g.Height - m - i * step;
      if (bottom - g.SegmentWidth >= m) out.push_back({m, bottom - g.SegmentWidth, g.Width - m, bottom});
    }
  }
  return out;
}

std::string Pb_Text(int32_t progress) { return std::to_string(progress) + "%"; }

void Pb_Text_Pos(int32_t width, int32_t height, int32_t tw, int32_t th, int32_t& x, int32_t& y) {
  const TRect r{1, 1, width - 1, height - 1};
  // For width 100 the inner span is 99 - 1 + 1 = 99, so text 30 wide starts at x = 34. For height
  // 18 the vertical span counts 18, so text 14 high gets y = 2.
  x = (r.Right - r.Left + 1 - tw) / 2;
  y = (r.Bottom - r.Top + 2 - th) / 2;
}

}  // namespace qrn
