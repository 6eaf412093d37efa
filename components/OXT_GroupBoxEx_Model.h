#pragma once
// Display-free geometry of the extended group box: frame rectangle, caption text and caption places.

#include <cstdint>
#include <string>

#include "platform/Align_Model.h"

namespace qrn {

enum TGroupBoxCaptionPos : uint8_t {
  gbTopLeft,
  gbTopMiddle,
  gbTopRight,
  gbBottomLeft,
  gbBottomMiddle,
  gbBottomRight,
  gbLeftTop,
  gbLeftMiddle,
  gbLeftBottom,
  gbRightTop,
  gbRightMiddle,
  gbRightBottom
};

inline bool Gb_Is_Side(TGroupBoxCaptionPos p) { return p >= gbLeftTop; }

enum class TGb_Text_Align { Left, Centre, Right };

// The frame for a caption font whose "0" is `zero_height` high.
TRect Gb_Frame_Rect(TGroupBoxCaptionPos pos, int32_t width, int32_t height, int32_t zero_height);
// The caption as drawn: blanks around it with `spaces`, one more for gbLeftTop and gbRightBottom.
std::string Gb_Caption_Text(const std::string& caption, bool spaces, TGroupBoxCaptionPos pos);
// The caption rectangle for a text `text_height` high.
TRect Gb_Caption_Rect(TGroupBoxCaptionPos pos, int32_t width, int32_t height, int32_t text_height);
TGb_Text_Align Gb_Text_Align(TGroupBoxCaptionPos pos);

// Start point of a side caption (text turned by 90 degrees: upward on the left side, downward on the
// right side), after the adjustment for downward text.
struct TGb_Side_Start {
  int32_t X = 0, Y = 0;
  int Escapement = 900;  // tenths of a degree
};
TGb_Side_Start Gb_Side_Start(TGroupBoxCaptionPos pos, int32_t width, int32_t height, int32_t text_width,
                             int32_t text_height);

}  // namespace qrn
