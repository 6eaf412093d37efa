/*
 * Builds the sliders' default pictures in code instead of loading them. Slider_Picture maps a
 * resource name to a groove, a colour ramp or a thumb. Thumbs are drawn from character masks twice
 * side by side: the normal palette on the left and Blue_Thumb for the pressed state on the right.
 * Slider_Transparent_Copy then turns the picture's bottom-left colour into full transparency. Each
 * mask and ramp puts Slider_Picture_Background at that spot.
 */
#include "components/OXT_Slider_Pictures.h"

#include <cmath>
#include <vector>

namespace qrn {

namespace {

// The three colours a mask's 'o', 'f' and 'h' characters map to.
struct TPalette {
  QRgb outline, fill, highlight;
};

const TPalette Red_Thumb{qRgb(128, 0, 0), qRgb(224, 40, 40), qRgb(255, 150, 150)};
const TPalette Grey_Thumb{qRgb(72, 72, 72), qRgb(192, 192, 192), qRgb(244, 244, 244)};
const TPalette Blue_Thumb{qRgb(0, 0, 128), qRgb(40, 90, 220), qRgb(150, 180, 255)};

// Masks of one thumb state: 'o' outline, 'f' fill, 'h' highlight, '.' background.
const std::vector<const char*> Left_Bracket = {"..ooooo", "..ohhho", "..ohooo", "..ofo..", "..ofo..", "..ofo..",
                                               "..ofo..", "..ofo..", "..ofo..", "..ofo..", "..ofo..", "..ofo..",
                                               "..ohooo", "..offfo", "..ooooo", "......."};
const std::vector<const char*> Right_Bracket = {"ooooo..", "ohhfo..", "oooho..", "..ofo..", "..ofo..", "..ofo..",
                                                "..ofo..", "..ofo..", "..ofo..", "..ofo..", "..ofo..", "..ofo..",
                                                "oooho..", "offfo..", "ooooo..", "......."};
// Every thumb mask's last row starts with '.', so the bottom-left pixel is always background, the
// key Slider_Transparent_Copy reads.
const std::vector<const char*> Pointer = {"...o...", "..ofo..", ".ohhfo.", "ohhfffo", "ohffffo", "ohffffo", "ohffffo",
                                          "ohffffo", "ohffffo", "ohffffo", "offfffo", ".ooooo.", "......."};
const std::vector<const char*> Knob = {".ooooo.", "ohhhhfo", "ohffffo", "ohffffo", "ohffffo", "ohffffo", "ohffffo",
                                       "ohffffo", "ohffffo", "ohffffo", ".offfo.", "..ofo..", "...o..."};
const std::vector<const char*> Vertical_Knob = {".oooo.", "ohhhfo", "ohfffo", "ohfffo", "ohfffo", "ohfffo", "ohfffo",
                                                "ohfffo", "ohfffo", "ohfffo", "ohfffo", "offffo", ".oooo.", "......"};

// Groove of the plain rulers: shadow top and left, light bottom and right.
const std::vector<const char*> Groove = {".ssssssss.", "sddddddddl", "sddddddddl",
                                         "sddddddddl", "sddddddddl", ".llllllll."};

// Each row's width comes from its string length, because the inner loop stops at the terminator.
// '.' and any unlisted character paint the background. x0 shifts the whole mask to the right.
void Paint_Mask(QImage& image, int x0, const std::vector<const char*>& mask, const TPalette& pal) {
  for (int y = 0; y < int(mask.size()); ++y) {
    for (int x = 0; mask[y][x] != 0; ++x) {
      QRgb c = Slider_Picture_Background;
      switch (mask[y][x]) {
        case 'o': c = pal.outline; break;
        case 'f': c = pal.fill; break;
        case 'h': c = pal.highlight; break;
        default: break;
      }
      image.setPixel(x0 + x, y, c);
    }
  }
}

// With width 14 and state_width 7, the normal state fills columns 0..6 and the pressed state
// columns 7..13. The vertical knob uses 13 and 6 for its six-column mask.
QImage Thumb(int width, const std::vector<const char*>& mask, const TPalette& normal, int state_width) {
  QImage image(width, int(mask.size()), QImage::Format_RGB32);
  image.fill(Slider_Picture_Background);
  Paint_Mask(image, 0, mask, normal);
  Paint_Mask(image, state_width, mask, Blue_Thumb);
  return image;
}

// The groove is 10 x 6; the vertical version swaps x and y and becomes 6 x 10. Its '.' corners
// stay background.
QImage Groove_Picture(bool vertical) {
  const int w = 10, h = int(Groove.size());
  QImage image(vertical ? h : w, vertical ? w : h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      QRgb c = Slider_Picture_Background;
      switch (Groove[y][x]) {
        case 's': c = qRgb(128, 128, 128); break;
        case 'l': c = qRgb(255, 255, 255); break;
        case 'd': c = qRgb(212, 208, 200); break;
        default: break;
      }
      if (vertical)
        image.setPixel(y, x, c);
      else
        image.setPixel(x, y, c);
    }
  }
  return image;
}

// A 128 x 8 ramp through the given colours at equal distances, with a one-pixel frame whose corners
// are the background.
QImage Ramp(const std::vector<QRgb>& keys, QImage::Format format) {
  // Only the inner 126 x 6 pixels get the ramp, so t runs from 0 at x = 0 to keys.size() - 1 at x
  // = 125. With six keys, x = 25 gives t = 1.0, i = 1, f = 0. The std::min keeps i + 1 a valid key
  // at the last column. With two keys at x = 125, i stays 0 and f = 1, which yields the second key
  // exactly.
  const int w = 128, h = 8;
  QImage image(w, h, format);
  // This fill is left visible only on the one-pixel frame; the loop below overwrites the interior.
  image.fill(QColor(64, 64, 64));
  const int inner = w - 2;
  for (int x = 0; x < inner; ++x) {
    const double t = double(x) / double(inner - 1) * double(keys.size() - 1);
    const int i = std::min(int(t), int(keys.size()) - 2);
    const double f = t - i;
    auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * f)); };
    const QRgb a = keys[size_t(i)], b = keys[size_t(i) + 1];
    const QRgb c = qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
    for (int y = 1; y < h - 1; ++y) image.setPixel(x + 1, y, c);
  }
  // Setting the corners to the background makes them the only pixels Slider_Transparent_Copy
  // clears, since it keys on the bottom-left corner.
  for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    image.setPixel(p, Slider_Picture_Background);
  return image;
}

}  // namespace

// Matching is by exact, case-sensitive name; "LW_RULER" and "LW_H_RULER" give the same groove.
QImage Slider_Picture(const std::string& name) {
  if (name == "LW_RULER" || name == "LW_H_RULER") return Groove_Picture(false);
  if (name == "LW_V_RULER") return Groove_Picture(true);
  if (name == "LW_RULER_BW") return Ramp({qRgb(0, 0, 0), qRgb(255, 255, 255)}, QImage::Format_RGB32);
  if (name == "LW_RULER_COLOR")
    return Ramp(
        {qRgb(0, 0, 255), qRgb(0, 255, 255), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(255, 0, 0), qRgb(255, 0, 255)},
        QImage::Format_RGB32);
  // This ramp alone is returned as RGB888; Slider_Transparent_Copy converts any format to ARGB32.
  if (name == "LW_RULER_INCREASING_COLOR")
    return Ramp(
        {qRgb(0, 0, 139), qRgb(0, 160, 0), qRgb(128, 128, 0), qRgb(255, 140, 0), qRgb(255, 0, 0), qRgb(255, 170, 200)},
        QImage::Format_RGB888);
  if (name == "LW_LEFT_THUMB") return Thumb(14, Left_Bracket, Grey_Thumb, 7);
  if (name == "LW_RIGHT_THUMB") return Thumb(14, Right_Bracket, Grey_Thumb, 7);
  if (name == "LW_MAIN_W_THUMB") return Thumb(14, Pointer, Red_Thumb, 7);
  if (name == "LW_LEFT_LR_THUMB") return Thumb(14, Left_Bracket, Red_Thumb, 7);
  if (name == "LW_RIGHT_LR_THUMB") return Thumb(14, Right_Bracket, Red_Thumb, 7);
  if (name == "LW_MAIN_THUMB") return Thumb(14, Pointer, Grey_Thumb, 7);
  if (name == "LW_H_THUMB") return Thumb(14, Knob, Grey_Thumb, 7);
  if (name == "LW_V_THUMB") return Thumb(13, Vertical_Knob, Grey_Thumb, 6);
  return {};
}

// A null picture is returned unchanged. The key and each pixel are compared with alpha forced
// opaque, so only RGB decides a match. Matches become 0, fully transparent.
QImage Slider_Transparent_Copy(const QImage& picture) {
  if (picture.isNull()) return picture;
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = picture.pixel(0, picture.height() - 1) | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  return out;
}

}  // namespace qrn
