/*
 * Pure geometry for the group box, relying on the order of TGroupBoxCaptionPos: three top places,
 * then three bottom, three left and three right.
 */
#include "components/OXT_GroupBoxEx_Model.h"

namespace qrn {

TRect Gb_Frame_Rect(TGroupBoxCaptionPos pos, int32_t w, int32_t h, int32_t zero_height) {
  // A zero_height of 16 gives d = 7, the frame edge on the caption's side.
  const int32_t d = zero_height / 2 - 1;
  if (pos <= gbTopRight) return {0, d, w, h};
  if (pos <= gbBottomRight) return {0, 0, w, h - d};
  if (pos <= gbLeftBottom) return {d, 0, w, h};
  return {0, 0, w - d, h};
}

std::string Gb_Caption_Text(const std::string& caption, bool spaces, TGroupBoxCaptionPos pos) {
  std::string t = spaces ? " " + caption + " " : caption;
  if (pos == gbLeftTop || pos == gbRightBottom) t += " ";
  return t;
}

TRect Gb_Caption_Rect(TGroupBoxCaptionPos pos, int32_t w, int32_t h, int32_t th) {
  if (!Gb_Is_Side(pos)) {
    // Captions run from 8 pixels in to Right w-16. Bottom ones move down by h-th, for example to
    // Top 89 for h=105 and th=16.
    TRect r{8, 0, w - 16, th};
    if (pos >= gbBottomLeft) {
      r.Top += h - th;
      r.Bottom += h - th;
    }
    return r;
  }
  TRect r{0, 8, th, h - 16};
  if (pos >= gbRightTop) {
    r.Left += w - th;
    r.Right += w - th;
  }
  return r;
}

TGb_Text_Align Gb_Text_Align(TGroupBoxCaptionPos pos) {
  switch (pos) {
    case gbTopMiddle:
    case gbBottomMiddle:
    case gbLeftMiddle:
    case gbRightMiddle: return TGb_Text_Align::Centre;
    case gbTopRight:
    case gbBottomRight:
    case gbLeftBottom:
    case gbRightBottom: return TGb_Text_Align::Right;
    default: return TGb_Text_Align::Left;
  }
}

TGb_Side_Start Gb_Side_Start(TGroupBoxCaptionPos pos, int32_t w, int32_t h, int32_t tw, int32_t th) {
  TGb_Side_Start s;
  const TRect r = Gb_Caption_Rect(pos, w, h, th);
  s.X = r.Left;
  switch (pos) {
    case gbLeftTop:
    case gbRightTop: s.Y = 8 + tw; break;
    case gbLeftMiddle:
    // Left-middle with h=105 and tw=41 starts at Y = 32 + 41 = 73, the bottom end of upward text.
    case gbRightMiddle: s.Y = (h - tw) / 2 + tw; break;
    default: s.Y = h - 16; break;
  }
  // Downward text starts at the far end: for gbRightTop with w=185 and th=16, X becomes 169+16=185
  // and Y becomes 8.
  if (pos >= gbRightTop) {
    s.Escapement = 2700;
    s.X += th;
    s.Y -= tw;
  }
  return s;
}

}  // namespace qrn
