#include "app/file_selection/File_Selection_Glyphs.h"

#include <QImage>
#include <QPainter>

#include "platform/Image_List.h"

namespace qrn {

namespace {

// Colours of the 16-colour palette, so the disabled look embosses the dark ones.
const QColor kInk(0, 0, 0);
const QColor kBlue(0, 0, 128);
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);

// A framed picture: a dark frame around a silver face with a navy block in its lower half.
void Picture(QPainter& p, const QRect& r) {
  p.fillRect(r, kInk);
  const QRect face = r.adjusted(1, 1, -1, -1);
  p.fillRect(face, kSilver);
  if (face.width() >= 3 && face.height() >= 3)
    p.fillRect(QRect(face.left() + 1, face.center().y(), face.width() - 2, face.bottom() - face.center().y()), kBlue);
}

QImage Draw(int glyph) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);  // no antialiasing: hard pixel edges
  switch (glyph) {
    case fgSelect_All:  // three files, all marked
      for (int k = 2; k >= 0; --k) {
        const QRect page(1 + 3 * k, 1 + 3 * k, 8, 9);
        p.fillRect(page, kInk);
        p.fillRect(page.adjusted(1, 1, -1, -1), kBlue);
      }
      break;
    case fgShow_Images:  // four thumbnails
      for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) Picture(p, QRect(1 + 8 * col, 1 + 8 * row, 6, 6));
      break;
    case fgShow_List:  // rows of a list: a mark and a line each
      for (int row = 0; row < 4; ++row) {
        p.fillRect(QRect(1, 1 + 4 * row, 2, 2), kBlue);
        p.fillRect(QRect(5, 1 + 4 * row, 10, 2), kInk);
      }
      break;
    case fgSmall_Thumbs: Picture(p, QRect(5, 5, 6, 6)); break;
    case fgMedium_Thumbs: Picture(p, QRect(3, 3, 10, 10)); break;
    case fgLarge_Thumbs: Picture(p, QRect(1, 1, 14, 14)); break;
    case fgShow_Overlay:  // a picture with yellow lines of text on black
      Picture(p, QRect(1, 1, 14, 14));
      for (int row = 0; row < 2; ++row) {
        p.fillRect(QRect(2, 2 + 3 * row, 10 - 3 * row, 3), kInk);
        p.fillRect(QRect(3, 3 + 3 * row, 8 - 3 * row, 1), kYellow);
      }
      break;
    default: break;
  }
  p.end();
  return img;
}

}  // namespace

void Draw_File_Selection_Glyphs(TImage_List& list) {
  list.Clear();
  for (int g = 0; g < File_Selection_Glyph_Count; ++g) list.Add(Draw(g));
}

}  // namespace qrn
