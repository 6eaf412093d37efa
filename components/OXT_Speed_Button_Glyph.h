#pragma once
// The speed button's glyphs: the shared glyph image lists and their cache, and the glyph object that cuts
// a glyph into state images and draws the face. Pictures are QImage; nothing here needs a display.

#include <QImage>
#include <QPainter>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Color_Unit.h"
#include "components/OXT_Speed_Button_Model.h"
#include "platform/Image_List.h"

namespace qrn {

// An image list whose slots are handed out and returned one by one; a returned slot is reused by the
// next allocation.
class TOXT_Glyph_List : public TImage_List {
 public:
  TOXT_Glyph_List(int width, int height) : TImage_List(width, height) {}
  int32_t Allocate_Slot();
  int32_t Add_State_Image(const QImage& image, TColor mask_color);
  void Free_Slot(int32_t index);
  int32_t Used_Count() const { return used_count_; }
  const std::vector<bool>& Used_Slots() const { return used_slots_; }

 private:
  std::vector<bool> used_slots_;
  int32_t used_count_ = 0;
};

// All glyph lists, one per image size.
class TOXT_Glyph_Cache {
 public:
  TOXT_Glyph_List* Get_List(int width, int height);
  void Return_List(TOXT_Glyph_List* list);
  bool Is_Empty() const { return lists_.empty(); }
  int Count() const { return int(lists_.size()); }

 private:
  std::vector<std::unique_ptr<TOXT_Glyph_List>> lists_;
};

// The one cache; null while no button glyph exists.
extern TOXT_Glyph_Cache* Glyph_Cache;

// A glyph picture with its transparent colour: the bottom-left pixel unless a fixed colour is set.
struct TGlyph_Bitmap {
  QImage Image;
  bool Transparent_Fixed = false;
  TColor Fixed_Color = 0;
  TColor Transparent_Color() const;
  bool Empty() const { return Image.isNull() || (Image.width() == 0 && Image.height() == 0); }
};

class TOXT_Button_Glyph {
 public:
  TOXT_Button_Glyph();
  ~TOXT_Button_Glyph();
  TOXT_Button_Glyph(const TOXT_Button_Glyph&) = delete;
  TOXT_Button_Glyph& operator=(const TOXT_Button_Glyph&) = delete;

  void Set_Glyph(const QImage& image);
  // A glyph with a fixed transparent colour.
  void Set_Glyph(const QImage& image, TColor transparent_color);
  void Set_Glyph_Count(int n);
  void Glyph_Changed();
  void Release_State_Images();
  int32_t Make_State_Image(int state);

  void Draw_Glyph(QPainter& p, TPoint at, Button_State state, bool transparent);
  // Text drawn centred in `r` (twice, embossed, when disabled).
  static void Draw_Caption(QPainter& p, const QString& text, const TRect& r, Button_State state, bool right_to_left);
  TRect Draw_Button_Face(QPainter& p, const TRect& client, TPoint offset, const QString& caption, TButtonLayout layout,
                         int32_t margin_x, int32_t margin_y, int32_t spacing, Button_State state, bool transparent,
                         bool right_to_left);

  const TGlyph_Bitmap& Glyph_Bitmap() const { return bitmap_; }
  TOXT_Glyph_List* Glyph_List() const { return list_; }
  int32_t State_Index(int state) const { return state_index_[size_t(state)]; }
  TColor Transparent_Color() const { return transparent_color_; }
  int Glyph_Count() const { return glyph_count_; }
  int Glyph_Width() const;
  int Glyph_Height() const;

  std::function<void()> On_Glyph_Change;

 private:
  TGlyph_Bitmap bitmap_;
  TOXT_Glyph_List* list_ = nullptr;
  std::array<int32_t, 4> state_index_{-1, -1, -1, -1};
  TColor transparent_color_ = 0x008080;  // olive
  uint8_t glyph_count_ = 1;
};

}  // namespace qrn
