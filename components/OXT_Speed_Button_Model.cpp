/*
 * Places a speed button's glyph and caption on its face, and runs the button's state machine for
 * mouse presses, group latching and hot tracking. Calc_Button_Layout centres both parts across the
 * layout axis and splits the free space along it into margin and spacing. TSpeed_Button_Model
 * changes Down and State from mouse and setter calls and repaints through Invalidate. It reaches
 * the other buttons through the Group callback: Update_Exclusive calls Button_Pressed on each of
 * them, and that releases the ones that are down.
 */
#include "components/OXT_Speed_Button_Model.h"

namespace qrn {

// ---- Layout ----

void Calc_Button_Layout(const TRect& c, TPoint o, int32_t tw, int32_t th, int32_t gw, int32_t gh, TButtonLayout layout,
                        int32_t mx, int32_t my, int32_t s, bool rtl, TPoint& g, TRect& t) {
  // Under right-to-left, left and right swap; top and bottom stay as they are.
  if (rtl) {
    if (layout == blGlyphLeft)
      layout = blGlyphRight;
    else if (layout == blGlyphRight)
      layout = blGlyphLeft;
  }
  const int32_t cw = c.Width(), ch = c.Height();
  int32_t text_x = 0, text_y = 0;
  g = {0, 0};
  if (layout == blGlyphLeft || layout == blGlyphRight) {
    // The +1 rounds the centring up: ch 21 and gh 16 give (5+1)/2 = 3.
    g.Y = (ch - gh + 1) / 2;
    text_y = (ch - th + 1) / 2;
  } else {
    g.X = (cw - gw + 1) / 2;
    text_x = (cw - tw + 1) / 2;
  }
  // Without a caption or without a glyph there is no gap between them.
  if (tw == 0 || gw == 0) s = 0;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  const int32_t ca = horizontal ? cw : ch, ga = horizontal ? gw : gh, ta = horizontal ? tw : th;
  if (my == -1) {
    if (s == -1) {
      // All free space is split three ways: ca 100, ga 16 and ta 40 give s = 44/3 = 14, and my
      // takes the same 14.
      s = (ca - (ga + ta)) / 3;
      my = s;
    } else {
      // The fixed spacing stays and the rest is centred: ca 100, ga 16, s 4 and ta 40 give my =
      // 41/2 = 20.
      my = (ca - (ga + s + ta) + 1) / 2;
    }
  } else if (s == -1) {
    // A fixed margin, with half the leftover as the spacing: ca 100, my 3, ga 16 and ta 40 give s
    // = 41/2 = 20.
    s = (ca - (my + ga) - ta) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      g = {mx, my};
      text_x = mx + gw + s;
      break;
    case blGlyphRight:
      g = {cw - mx - gw, my};
      text_x = g.X - s - tw;
      break;
    case blGlyphTop:
      g = {mx, my};
      text_y = my + gh + s;
      break;
    case blGlyphBottom:
      g = {mx, ch - my - gh};
      text_y = g.Y - s - th;
      break;
  }
  // Moves the glyph from face coordinates into client coordinates, plus the press offset.
  g.X += c.Left + o.X;
  g.Y += c.Top + o.Y;
  // Both coordinates of the text move by the x offset (the offset is always (0, 0) or (1, 1)).
  const int32_t dx = text_x + c.Left + o.X, dy = text_y + c.Top + o.X;
  t = {dx, dy, dx + tw, dy + th};
}

// ---- TSpeed_Button_Model ----

void TSpeed_Button_Model::Set_GroupIndex(int32_t v) {
  if (v == group_index_) return;
  group_index_ = v;
  Update_Exclusive();
}

void TSpeed_Button_Model::Set_AllowAllUp(bool v) {
  if (v == allow_all_up_) return;
  allow_all_up_ = v;
  Update_Exclusive();
}

void TSpeed_Button_Model::Set_Down(bool v) {
  // A button outside any group can never stay down.
  if (group_index_ == 0) v = false;
  if (v == Down) return;
  // In a group without AllowAllUp, a down button can't be released by a call; only pressing
  // another button of the group releases it.
  if (Down && !allow_all_up_) return;
  Down = v;
  if (v) {
    // Repaints only when coming from the up look; a press has already drawn State_Down.
    if (State == State_Up) Invalidate();
    State = State_Exclusive;
    Update_Exclusive();
  } else {
    State = State_Up;
    Invalidate();
  }
}

void TSpeed_Button_Model::Update_Exclusive() {
  // Group may list this model too; Button_Pressed skips the sender.
  if (group_index_ == 0 || !Group) return;
  for (TSpeed_Button_Model* b : Group()) b->Button_Pressed(group_index_, this);
}

void TSpeed_Button_Model::Button_Pressed(int32_t group_index, TSpeed_Button_Model* sender) {
  if (group_index != group_index_ || !sender || sender == this) return;
  // Only a sender that is down releases its peers. Calls from Set_GroupIndex or Set_AllowAllUp
  // made while it is up only share the flag below.
  if (sender->Down && Down) {
    Down = false;
    State = State_Up;
    Invalidate();
  }
  // Written to the field, not through Set_AllowAllUp, so a peer doesn't broadcast again.
  allow_all_up_ = sender->allow_all_up_;
}

void TSpeed_Button_Model::Mouse_Down(bool left_button) {
  if (!left_button || !Enabled) return;
  // A latched button keeps its exclusive look while pressed.
  if (!Down) {
    State = State_Down;
    Invalidate();
  }
  Dragging = true;
}

void TSpeed_Button_Model::Mouse_Move(int32_t x, int32_t y) {
  if (Dragging) {
    // Outside the button the resting look shows, inside the pressed one.
    Button_State s = Down ? State_Exclusive : State_Up;
    if (Inside(x, y)) s = Down ? State_Exclusive : State_Down;
    if (s != State) {
      State = s;
      Invalidate();
    }
  } else if (!Mouse_In_Control) {
    // Hover is checked again when the pointer moves without a press.
    Update_Tracking();
  }
}

bool TSpeed_Button_Model::Mouse_Up(int32_t x, int32_t y) {
  if (!Dragging) return false;
  Dragging = false;
  const bool inside = Inside(x, y);
  // Ungrouped: back to up. The hot flag is cleared here and set again by Update_Tracking at the
  // end.
  if (group_index_ == 0) {
    State = State_Up;
    Mouse_In_Control = false;
    if (inside) Invalidate();
  } else if (inside) {
    // Toggles the latch. Set_Down refuses to release when AllowAllUp is off.
    Set_Down(!Down);
    if (Down) Invalidate();
  } else {
    // Released outside: a latched button gets its exclusive look back.
    if (Down) State = State_Exclusive;
    Invalidate();
  }
  if (inside && Click) Click();
  Update_Tracking();
  return inside;
}

void TSpeed_Button_Model::Mouse_Enter(bool auto_drag, bool capture_elsewhere) {
  if (Flat && !Mouse_In_Control && Enabled && !auto_drag && !capture_elsewhere) {
    Mouse_In_Control = true;
    Invalidate();
  }
}

void TSpeed_Button_Model::Mouse_Leave() {
  if (Flat && Mouse_In_Control && Enabled && !Dragging) {
    Mouse_In_Control = false;
    Invalidate();
  }
}

void TSpeed_Button_Model::Update_Tracking() {
  if (!Flat || !Enabled) return;
  // The flag is set to the opposite of the cursor test, so the guard in Mouse_Enter or Mouse_Leave
  // passes and flips it back with a repaint.
  Mouse_In_Control = !(Cursor_Over && Cursor_Over());
  if (Mouse_In_Control)
    Mouse_Leave();
  else
    Mouse_Enter();
}

void TSpeed_Button_Model::Paint_State() {
  if (!Enabled && !As_Icon) {
    State = State_Disabled;
    Dragging = false;
  } else if (State == State_Disabled) {
    // On leaving the disabled look, a latched grouped button shows as exclusive again.
    State = Down && group_index_ != 0 ? State_Exclusive : State_Up;
  }
}

}  // namespace qrn
