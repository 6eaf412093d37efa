/*
 * Turns one glyph image, holding up to four state pictures side by side, into per-state images.
 * Make_State_Image builds them on demand into slots of a TOXT_Glyph_List. It takes that list from
 * the shared Glyph_Cache, which keeps one list per picture size. Draw_Button_Face sizes the
 * caption, lets Calc_Button_Layout place glyph and text, then calls Draw_Glyph and Draw_Caption.
 * Any change to the image, count or transparency goes through Release_State_Images. That frees the
 * slots and returns the list, so the next draw rebuilds the images. The cache is created lazily
 * and deleted by a destructor that finds it empty.
 */
#include "components/OXT_Speed_Button_Glyph.h"

#include <algorithm>

#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

TOXT_Glyph_Cache* Glyph_Cache = nullptr;

namespace {

TColor Pixel_Color(const QImage& img, int x, int y) { return Color32_To_Color(img.pixel(x, y)); }

QRgb Opaque(TColor c) { return Color_To_Color32(Color_To_RGB(c)); }

// The colours the embossed disabled picture treats as dark (0x00BBGGRR).
bool Is_Dark_Color(TColor c) {
  // Only these exact values count as dark; every other colour, however close, is left out of the
  // embossed picture.
  switch (c) {
    case 0x000000:
    case 0x000080:
    case 0x008000:
    case 0x008080:
    case 0x800000:
    case 0x800080:
    case 0x808000:
    case 0x7F7F7F:
    case 0x0000FF:
    case 0xFF0000: return true;
    default: return false;
  }
}

}  // namespace

// ---- TOXT_Glyph_List ----

int32_t TOXT_Glyph_List::Allocate_Slot() {
  // The lowest freed slot is reused first. Only when none is free is a transparent image appended,
  // and used_slots_ grown to cover it.
  size_t index = 0;
  while (index < used_slots_.size() && used_slots_[index]) ++index;
  if (index >= used_slots_.size()) {
    QImage empty(Width(), Height(), QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    index = size_t(Add(empty));
    used_slots_.resize(index + 1, false);
  }
  used_slots_[index] = true;
  return int32_t(index);
}

// Pixels whose colour equals the mask after Color_To_RGB become fully transparent before the slot
// is overwritten. Used_Count rises here, not in Allocate_Slot.
int32_t TOXT_Glyph_List::Add_State_Image(const QImage& image, TColor mask_color) {
  const int32_t slot = Allocate_Slot();
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  const TColor mask = Color_To_RGB(mask_color);
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x)
      if (Color32_To_Color(line[x]) == mask) line[x] = 0;
  }
  Replace(slot, masked);
  ++used_count_;
  return slot;
}

void TOXT_Glyph_List::Free_Slot(int32_t index) {
  // Out-of-range or already free slots are ignored, so a second release does not lower the count
  // again.
  if (index < 0 || size_t(index) >= used_slots_.size() || !used_slots_[size_t(index)]) return;
  used_slots_[size_t(index)] = false;
  --used_count_;
}

// ---- TOXT_Glyph_Cache ----

TOXT_Glyph_List* TOXT_Glyph_Cache::Get_List(int width, int height) {
  // The newest lists are searched first; a size not found gets a new list appended.
  for (auto it = lists_.rbegin(); it != lists_.rend(); ++it)
    if ((*it)->Width() == width && (*it)->Height() == height) return it->get();
  lists_.push_back(std::make_unique<TOXT_Glyph_List>(width, height));
  return lists_.back().get();
}

void TOXT_Glyph_Cache::Return_List(TOXT_Glyph_List* list) {
  // Only a list with no used slots is removed, which destroys it through its unique_ptr. Null or
  // unknown pointers change nothing.
  if (!list || list->Used_Count() != 0) return;
  for (auto it = lists_.begin(); it != lists_.end(); ++it)
    if (it->get() == list) {
      lists_.erase(it);
      return;
    }
}

// ---- TGlyph_Bitmap ----

TColor TGlyph_Bitmap::Transparent_Color() const {
  // A fixed colour always wins. An empty image gives 0; otherwise the bottom-left pixel decides.
  if (Transparent_Fixed) return Fixed_Color;
  if (Image.isNull() || Image.height() == 0 || Image.width() == 0) return 0;
  return Pixel_Color(Image, 0, Image.height() - 1);
}

// ---- TOXT_Button_Glyph ----

TOXT_Button_Glyph::TOXT_Button_Glyph() {
  if (!Glyph_Cache) Glyph_Cache = new TOXT_Glyph_Cache;
}

// Slots are released first so the list can be returned; the cache is deleted only if that left it
// with no lists.
TOXT_Button_Glyph::~TOXT_Button_Glyph() {
  Release_State_Images();
  if (Glyph_Cache && Glyph_Cache->Is_Empty()) {
    delete Glyph_Cache;
    Glyph_Cache = nullptr;
  }
}

int TOXT_Button_Glyph::Glyph_Width() const {
  // A 64 x 16 image with glyph count 4 gives cells 16 pixels wide.
  return bitmap_.Image.isNull() ? 0 : bitmap_.Image.width() / std::max<int>(1, glyph_count_);
}
int TOXT_Button_Glyph::Glyph_Height() const { return bitmap_.Image.isNull() ? 0 : bitmap_.Image.height(); }

void TOXT_Button_Glyph::Set_Glyph(const QImage& image) {
  Release_State_Images();
  // Clearing the fixed flag makes the bottom-left pixel the transparent colour again.
  bitmap_.Image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
  bitmap_.Transparent_Fixed = false;
  Glyph_Changed();
  // The count is inferred from square cells: 64 x 16 gives 4, while 80 x 16 gives 5, which falls
  // back to 1. A width not divisible by the height leaves the count as it was.
  if (!image.isNull() && image.height() > 0) {
    transparent_color_ = bitmap_.Transparent_Color();
    if (image.width() % image.height() == 0) {
      int n = image.width() / image.height();
      if (n > 4) n = 1;
      Set_Glyph_Count(n);
    }
  }
}

// The one-argument call clears the fixed flag, so it is set afterwards. The second Glyph_Changed
// then reloads transparent_color_ from the fixed colour.
void TOXT_Button_Glyph::Set_Glyph(const QImage& image, TColor transparent_color) {
  Set_Glyph(image);
  bitmap_.Transparent_Fixed = true;
  bitmap_.Fixed_Color = transparent_color;
  Glyph_Changed();
}

void TOXT_Button_Glyph::Set_Glyph_Count(int n) {
  // Counts above 4 are clamped to 4, and non-positive counts are ignored.
  if (n <= 0 || n == glyph_count_) return;
  Release_State_Images();
  glyph_count_ = uint8_t(std::min(n, 4));
  Glyph_Changed();
}

void TOXT_Button_Glyph::Glyph_Changed() {
  transparent_color_ = bitmap_.Transparent_Color();
  Release_State_Images();
  if (On_Glyph_Change) On_Glyph_Change();
}

// Each of the four indices is freed and reset to -1. The list is offered back to the cache and
// forgotten, so the next Make_State_Image fetches a list for the current cell size.
void TOXT_Button_Glyph::Release_State_Images() {
  for (int32_t& index : state_index_) {
    if (index != -1 && list_) list_->Free_Slot(index);
    index = -1;
  }
  if (Glyph_Cache && list_) Glyph_Cache->Return_List(list_);
  list_ = nullptr;
}

int32_t TOXT_Button_Glyph::Make_State_Image(int state) {
  if (state < 0 || state > 3) return -1;
  // With fewer than three pictures there is no separate down picture, so the up image is used and
  // cached under that index.
  if (state == State_Down && glyph_count_ < 3) state = State_Up;
  if (state_index_[size_t(state)] != -1) return state_index_[size_t(state)];
  const QImage& src = bitmap_.Image;
  if (src.isNull() || (src.width() == 0 && src.height() == 0)) return -1;
  // Dividing by the count gives one cell; a 64 x 16 image with 4 pictures gives 16 x 16 cells.
  const int w = src.width() / glyph_count_, h = src.height();
  if (w <= 0 || h <= 0) return -1;
  if (!list_) {
    if (!Glyph_Cache) Glyph_Cache = new TOXT_Glyph_Cache;
    // Glyphs with the same cell size share one list from the cache.
    list_ = Glyph_Cache->Get_List(w, h);
  }
  // A state with no picture of its own uses cell 0.
  const int source_index = state < glyph_count_ ? state : 0;
  QImage tmp(w, h, QImage::Format_ARGB32);
  tmp.fill(Opaque(clBtnFace));
  int32_t slot = -1;
  if (state != State_Disabled) {
    tmp = src.copy(source_index * w, 0, w, h);
    // The mask is the fixed transparent colour if one is set, otherwise the cell's own bottom-left
    // pixel.
    slot = list_->Add_State_Image(tmp, bitmap_.Transparent_Fixed ? transparent_color_ : Pixel_Color(tmp, 0, h - 1));
  } else if (glyph_count_ >= 2) {
    // With two or more pictures, the disabled image is cell 1 recoloured. Matches are read from
    // the untouched copy, so a pixel changed by one mapping is never matched again by a later one.
    const QImage source = src.copy(1 * w, 0, w, h);
    tmp = source;
    const TColor transparent = Color_To_RGB(transparent_color_);
    const struct {
      TColor from;
      TColor to;
    } recolour[] = {{0xFFFFFF, clBtnHighlight}, {0x808080, clBtnShadow}, {transparent, clBtnFace}};
    for (const auto& rc : recolour)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (Pixel_Color(source, x, y) == rc.from) tmp.setPixel(x, y, Opaque(rc.to));
    slot = list_->Add_State_Image(tmp, Pixel_Color(tmp, 0, h - 1));
  } else {
    // With one picture, an embossed image is built on the background colour b. Each dark pixel
    // other than b first gets a highlight one pixel down and right, then a shadow at its own
    // place. The highlight therefore shows only where no dark pixel covers it. The first loop
    // stops one short of each edge so the offset stays inside the cell.
    const TColor b = Pixel_Color(src, 0, h - 1);
    tmp.fill(Color_To_Color32(b));
    for (int y = 0; y <= h - 2; ++y)
      for (int x = 0; x <= w - 2; ++x) {
        const TColor c = Pixel_Color(src, x, y);
        if (Is_Dark_Color(c) && c != b) tmp.setPixel(x + 1, y + 1, Opaque(clBtnHighlight));
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColor c = Pixel_Color(src, x, y);
        if (Is_Dark_Color(c) && c != b) tmp.setPixel(x, y, Opaque(clBtnShadow));
      }
    // The bottom-left pixel is still b here, because the offset highlight never reaches column 0,
    // so b is masked out.
    slot = list_->Add_State_Image(tmp, Pixel_Color(tmp, 0, h - 1));
  }
  state_index_[size_t(state)] = slot;
  return slot;
}

void TOXT_Button_Glyph::Draw_Glyph(QPainter& p, TPoint at, Button_State state, bool transparent) {
  if (bitmap_.Image.isNull() || bitmap_.Image.width() == 0 || bitmap_.Image.height() == 0) return;
  const int32_t slot = Make_State_Image(state);
  if (slot < 0 || !list_) return;
  // The cell is backed with clBtnFace unless the caller wants transparency or the state is
  // State_Exclusive. The list's size is the cell size.
  if (!transparent && state != State_Exclusive)
    p.fillRect(QRect(at.X, at.Y, list_->Width(), list_->Height()), To_QColor(clBtnFace));
  list_->Draw(p, at.X, at.Y, slot);
}

void TOXT_Button_Glyph::Draw_Caption(QPainter& p, const QString& text, const TRect& r, Button_State state,
                                     bool right_to_left) {
  const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip;
  p.save();
  p.setLayoutDirection(right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
  // Disabled text is drawn in the highlight colour one pixel down and right, then in the shadow
  // colour on top, giving an embossed look. save() and restore() keep the pen and direction
  // changes local.
  if (state == State_Disabled) {
    TRect o = r;
    o.Left += 1;
    o.Top += 1;
    o.Right += 1;
    o.Bottom += 1;
    p.setPen(To_QColor(clBtnHighlight));
    p.drawText(To_QRect(o), flags, text);
    p.setPen(To_QColor(clBtnShadow));
    p.drawText(To_QRect(r), flags, text);
  } else {
    p.drawText(To_QRect(r), flags, text);
  }
  p.restore();
}

TRect TOXT_Button_Glyph::Draw_Button_Face(QPainter& p, const TRect& client, TPoint offset, const QString& caption,
                                          TButtonLayout layout, int32_t mx, int32_t my, int32_t spacing,
                                          Button_State state, bool transparent, bool right_to_left) {
  int32_t tw = 0, th = 0;
  if (!caption.isEmpty()) {
    // Measuring with TextShowMnemonic leaves mnemonic markers out of the size, matching how
    // Draw_Caption renders the text.
    const QRect m = p.fontMetrics().boundingRect(QRect(0, 0, client.Width(), 0), Qt::TextShowMnemonic, caption);
    tw = m.width();
    th = m.height();
  }
  TPoint g;
  TRect t;
  // A missing image lays out as a zero-size glyph, so the caption gets the whole space. The
  // returned rectangle is where the caption was drawn.
  Calc_Button_Layout(client, offset, tw, th, bitmap_.Image.isNull() ? 0 : Glyph_Width(),
                     bitmap_.Image.isNull() ? 0 : Glyph_Height(), layout, mx, my, spacing, right_to_left, g, t);
  Draw_Glyph(p, g, state, transparent);
  Draw_Caption(p, caption, t, state, right_to_left);
  return t;
}

}  // namespace qrn
