#pragma once
// The speed button's model without a toolkit: the face layout of glyph and caption and the button's state
// machine (mouse, groups, hot tracking).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Align_Model.h"

namespace qrn {

enum Button_State : uint8_t { State_Up, State_Disabled, State_Down, State_Exclusive };

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

// The layout of glyph and caption on a button face.
void Calc_Button_Layout(const TRect& client, TPoint offset, int32_t text_width, int32_t text_height,
                        int32_t glyph_width, int32_t glyph_height, TButtonLayout layout, int32_t margin_x,
                        int32_t margin_y, int32_t spacing, bool right_to_left, TPoint& glyph_pos, TRect& text_rect);

// The button's state machine without a widget. The owner supplies the group (every button model among
// its parent's controls), the repaint, the click and whether the cursor is over the button.
class TSpeed_Button_Model {
 public:
  bool Down = false;
  bool Dragging = false;
  bool Mouse_In_Control = false;
  Button_State State = State_Up;
  bool Flat = false;
  bool As_Icon = false;
  bool Enabled = true;
  int32_t Width = 23, Height = 22;

  int32_t GroupIndex() const { return group_index_; }
  void Set_GroupIndex(int32_t v);
  bool AllowAllUp() const { return allow_all_up_; }
  void Set_AllowAllUp(bool v);
  void Set_Down(bool v);
  void Update_Exclusive();
  // The group broadcast (group index, sender).
  void Button_Pressed(int32_t group_index, TSpeed_Button_Model* sender);

  // Left button only; the others are ignored.
  void Mouse_Down(bool left_button);
  void Mouse_Move(int32_t x, int32_t y);
  // Returns true when the release clicked the button.
  bool Mouse_Up(int32_t x, int32_t y);
  void Mouse_Enter(bool auto_drag = false, bool capture_elsewhere = false);
  void Mouse_Leave();
  void Update_Tracking();
  // Step one of painting: the state the button is drawn in.
  void Paint_State();

  std::function<std::vector<TSpeed_Button_Model*>()> Group;
  std::function<void()> Repaint;
  std::function<void()> Click;
  std::function<bool()> Cursor_Over;

 private:
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < Width && y >= 0 && y <= Height; }
  void Invalidate() {
    if (Repaint) Repaint();
  }
  int32_t group_index_ = 0;
  bool allow_all_up_ = false;
};

}  // namespace qrn
