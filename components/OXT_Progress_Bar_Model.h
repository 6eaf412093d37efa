#pragma once
// Display-free geometry of the segmented progress bar: segment count, filled segments and text place.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Align_Model.h"

namespace qrn {

enum StyleType : uint8_t { st95None, st95Lowered, st95Raised };
enum TGaugeKind : uint8_t { gkHorizontalBar, gkVerticalBar };

struct TPb_Geometry {
  TGaugeKind Kind = gkHorizontalBar;
  int32_t Width = 100, Height = 18;
  int32_t SegmentWidth = 8, XSegmentGap = 2, YSegmentGap = 2;
};

// Segments along the bar, and how many of them the percentage fills (ties to even).
int32_t Pb_Segment_Count(const TPb_Geometry& g);
int32_t Pb_Filled_Count(int32_t segments, int32_t progress);
// The rectangles drawn for `progress` (segments that would cross the far margin are left out).
std::vector<TRect> Pb_Segments(const TPb_Geometry& g, int32_t progress);
// "50%" for 50.
std::string Pb_Text(int32_t progress);
// Top-left of the text inside (1, 1, Width - 1, Height - 1).
void Pb_Text_Pos(int32_t width, int32_t height, int32_t text_width, int32_t text_height, int32_t& x, int32_t& y);

}  // namespace qrn
