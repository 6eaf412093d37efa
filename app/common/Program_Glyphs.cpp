/*
 * Paints the program's action glyphs and lookup-table previews with QPainter and stores them in
 * image lists. Draw switches on a TGlyph value and calls small drawing helpers on a blank,
 * transparent 16 x 16 tile. Hard_Edges then turns each antialiased result into fully clear pixels
 * and opaque colours from a fixed 15-colour palette. Draw_Action_Glyphs adds the glyphs in enum
 * order, so the list index of a glyph equals its TGlyph value. Draw_LUT_Glyphs fills a second list
 * with colour ramps built by Build_Color_LUT.
 */
#include "app/common/Program_Glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <memory>

#include "app/common/Diverse_Unit.h"
#include "platform/Image_List.h"

namespace qrn {

namespace {

// Glyph colours come from the 16-colour palette: the buttons emboss exactly its dark colours for the
// disabled look, and every other pixel of a glyph vanishes there.
const QColor kInk(0, 0, 0);
const QColor kBlue(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kPaper(250, 250, 240);

// ARGB32 gives one QRgb per pixel, which is the layout Hard_Edges reads through scanLine.
QImage Blank() {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// Text is centred on the whole tile. Its size is set in pixels rather than points, so it matches
// the fixed 16-pixel tile.
void Text(QPainter& p, const QString& s, const QColor& c, int pixel_size = 9, bool bold = true) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixel_size);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(c);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, s);
}

// A white sign on a filled disc.
void Badge(QPainter& p, const QColor& disc, const QString& sign) {
  // The disc has no outline, only the fill colour.
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  Text(p, sign, Qt::white, 11);
}

// Splits the 14-pixel interior into cells with a 1-pixel gap between them. With 3 columns, w is 4
// and the cells are 3 pixels wide at x 1, 5 and 9. With 4 columns, w is 3 and the cells are 2
// pixels wide. Cells are numbered row by row, and those from index `shown` on are painted grey.
void Cells(QPainter& p, int columns, int rows, int shown) {
  const int w = 14 / columns, h = 14 / rows;
  int n = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c, ++n) {
      const QRect cell(1 + c * w, 1 + r * h, w - 1, h - 1);
      p.fillRect(cell, n < shown ? kBlue : QColor(180, 180, 190));
    }
}

// Qt arc angles are in sixteenths of a degree, counted counter-clockwise from 3 o'clock. The
// clockwise arc starts at 60 degrees and sweeps -270. The other arc mirrors it from 120 degrees
// sweeping +270. Both leave the top open for the filled arrow head.
void Arrow_Arc(QPainter& p, bool clockwise) {
  p.setPen(QPen(kInk, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(3, 3, 10, 10), clockwise ? 60 * 16 : 120 * 16, clockwise ? -270 * 16 : 270 * 16);
  QPainterPath head;
  if (clockwise) {
    head.moveTo(9, 1);
    head.lineTo(13, 4);
    head.lineTo(9, 6);
  } else {
    head.moveTo(7, 1);
    head.lineTo(3, 4);
    head.lineTo(7, 6);
  }
  head.closeSubpath();
  p.fillPath(head, kInk);
}

// A lens with a handle. The horizontal bar is always drawn; the vertical bar is added only for
// "+".
void Magnifier(QPainter& p, const QString& sign) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kPaper);
  p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  p.setPen(QPen(kInk, 2.5));
  p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
  p.setPen(QPen(kInk, 1.4));
  p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
  if (sign == "+") p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
}

// A front square plus three receding edges and the back top and right edges, drawn as a wire cube
// in colour c.
void Cube(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(1.5, 5.5, 9, 9));
  p.drawLine(QPointF(1.5, 5.5), QPointF(5.5, 1.5));
  p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 1.5));
  p.drawLine(QPointF(10.5, 14.5), QPointF(14.5, 10.5));
  p.drawLine(QPointF(5.5, 1.5), QPointF(14.5, 1.5));
  p.drawLine(QPointF(14.5, 1.5), QPointF(14.5, 10.5));
}

// Two lenses joined by a bridge. The lens colours tell the stereo glyphs apart.
void Glasses(QPainter& p, const QColor& left, const QColor& right) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(left);
  p.drawEllipse(QRectF(0.5, 5.5, 6.5, 5.5));
  p.setBrush(right);
  p.drawEllipse(QRectF(9, 5.5, 6.5, 5.5));
  p.drawLine(QPointF(7, 7.5), QPointF(9, 7.5));
}

// A value without its own case falls to default and returns the blank tile.
QImage Draw(int g) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (g) {
    case gOpen: {
      p.setPen(QPen(QColor(150, 110, 20), 1));
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(QRectF(1.5, 4.5, 12, 9));
      QPainterPath flap;
      flap.moveTo(3.5, 7.5);
      flap.lineTo(15.5, 7.5);
      flap.lineTo(13.5, 13.5);
      flap.lineTo(1.5, 13.5);
      flap.closeSubpath();
      p.setBrush(QColor(250, 225, 120));
      p.drawPath(flap);
      break;
    }
    case gSave:
      p.setPen(QPen(kInk, 1));
      p.setBrush(kBlue);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.fillRect(QRectF(4, 2, 8, 5), kPaper);
      p.fillRect(QRectF(4, 10, 8, 4), QColor(200, 200, 210));
      break;
    case gPrint:
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(150, 150, 160));
      p.drawRect(QRectF(1.5, 6.5, 13, 6));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      break;
    case gInformation: Badge(p, kBlue, QStringLiteral("i")); break;
    case gHelp: Badge(p, kGreen, QStringLiteral("?")); break;
    case gQuit:
      p.setPen(QPen(kRed, 2.2));
      p.drawLine(QPointF(3, 3), QPointF(13, 13));
      p.drawLine(QPointF(13, 3), QPointF(3, 13));
      break;
    case gImage_Viewer:
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(90, 160, 220));
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.setPen(Qt::NoPen);
      p.setBrush(kGreen);
      p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 7), QPointF(11, 13)}));
      p.setBrush(QColor(250, 220, 60));
      p.drawEllipse(QRectF(10, 4, 3, 3));
      break;
    case gMPR_Viewer:
      Cube(p, kInk);
      // A red bar across the cube marks a cut plane.
      p.fillRect(QRectF(2, 9, 8, 1.5), kRed);
      break;
    case gVolume_Viewer:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(120, 170, 230));
      // The filled outline matches the cube's silhouette, so the wire edges drawn next lie on a
      // solid body.
      p.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(5.5, 1.5), QPointF(14.5, 1.5), QPointF(14.5, 10.5),
                               QPointF(10.5, 14.5), QPointF(1.5, 14.5)}));
      Cube(p, kInk);
      break;
    case gInformation_Viewer:
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(2.5, 1.5, 11, 13));
      for (int y = 4; y <= 12; y += 2) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
      break;
    case gSelect_Image:
      Cells(p, 3, 3, 9);
      p.setPen(QPen(kRed, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(5.5, 5.5, 5, 5));
      break;
    case gLayout_1: Cells(p, 1, 1, 1); break;
    case gLayout_2: Cells(p, 2, 1, 2); break;
    case gLayout_4: Cells(p, 2, 2, 4); break;
    case gLayout_6: Cells(p, 3, 2, 6); break;
    case gLayout_9: Cells(p, 3, 3, 9); break;
    case gLayout_16: Cells(p, 4, 4, 16); break;
    case gZoom_1_1: Text(p, QStringLiteral("1:1"), kInk, 8); break;
    case gZoom_Fit:
      p.setPen(QPen(kInk, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(kBlue, 1.5));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case gZoom_Larger: Magnifier(p, QStringLiteral("+")); break;
    case gZoom_Smaller: Magnifier(p, QStringLiteral("-")); break;
    case gInterpolate: {
      QLinearGradient grad(0, 0, 16, 16);
      grad.setColorAt(0, Qt::black);
      grad.setColorAt(1, Qt::white);
      p.setPen(QPen(kInk, 1));
      p.setBrush(grad);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      break;
    }
    case gRotate_Left: Arrow_Arc(p, false); break;
    case gRotate_Right: Arrow_Arc(p, true); break;
    case gFlip_Horizontal:
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(7, 13), QPointF(1, 13)}));
      p.setBrush(QColor(160, 160, 170));
      p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(9, 13), QPointF(15, 13)}));
      break;
    case gFlip_Vertical:
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(13, 7), QPointF(13, 1)}));
      p.setBrush(QColor(160, 160, 170));
      p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(13, 9), QPointF(13, 15)}));
      break;
    case gGrid:
      p.setPen(QPen(kBlue, 1));
      for (int i = 1; i <= 15; i += 4) {
        p.drawLine(QPointF(i + 0.5, 1), QPointF(i + 0.5, 15));
        p.drawLine(QPointF(1, i + 0.5), QPointF(15, i + 0.5));
      }
      break;
    case gMeasure:
      p.setPen(QPen(QColor(220, 180, 0), 1.5));
      p.drawLine(QPointF(2, 13), QPointF(13, 3));
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawEllipse(QRectF(0.5, 11.5, 3, 3));
      p.drawEllipse(QRectF(12, 1.5, 3, 3));
      break;
    case gFrame: Cube(p, kBlue); break;
    case gFPS: Text(p, QStringLiteral("fps"), kInk, 7); break;
    case gMIP: Text(p, QStringLiteral("MIP"), kInk, 6); break;
    // Reset reuses the clockwise arrow of rotate right.
    case gReset: Arrow_Arc(p, true); break;
    case gInvert:
      p.setPen(QPen(kInk, 1));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::black);
      // Starting at 90 degrees and spanning 180 degrees fills the left half of the disc with
      // black.
      p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, 180 * 16);
      break;
    case gTransparency_Reset: {
      QLinearGradient grad(0, 0, 16, 0);
      grad.setColorAt(0, QColor(40, 90, 190, 30));
      grad.setColorAt(1, QColor(40, 90, 190, 255));
      p.setPen(QPen(kInk, 1));
      p.setBrush(grad);
      p.drawRect(QRectF(1.5, 4.5, 13, 7));
      break;
    }
    case gAxial: Text(p, QStringLiteral("A"), kRed, 11); break;
    case gCoronal: Text(p, QStringLiteral("C"), kBlue, 11); break;
    case gSagittal: Text(p, QStringLiteral("S"), kGreen, 11); break;
    case gSlice_Transparency:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 90, 190, 120));
      p.drawRect(QRectF(1, 4, 9, 9));
      p.setBrush(QColor(200, 30, 30, 120));
      p.drawRect(QRectF(6, 2, 9, 9));
      break;
    case gBrightness:
      p.setPen(QPen(QColor(128, 128, 0), 1.5));
      for (int a = 0; a < 8; ++a) {
        QTransform t;
        t.translate(8, 8);
        t.rotate(a * 45);
        // Eight rays at 45-degree steps, each from radius 5 to radius 7 around the centre (8, 8).
        p.drawLine(t.map(QPointF(0, 5)), t.map(QPointF(0, 7)));
      }
      p.setBrush(QColor(250, 210, 40));
      p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
      break;
    case gResolution_Low: Text(p, QStringLiteral("L"), kInk, 11); break;
    case gResolution_Medium: Text(p, QStringLiteral("M"), kInk, 11); break;
    case gResolution_High: Text(p, QStringLiteral("H"), kInk, 11); break;
    case gStereo: Glasses(p, kRed, QColor(0, 200, 220)); break;
    case gEye_Distance: Glasses(p, QColor(230, 230, 230), QColor(230, 230, 230)); break;
    case gRed_Blue: Glasses(p, kRed, kBlue); break;
    case gBlue_Red: Glasses(p, kBlue, kRed); break;
    case gRed_Green: Glasses(p, kRed, kGreen); break;
    case gGreen_Red: Glasses(p, kGreen, kRed); break;
    case gLighting: {
      QRadialGradient grad(QPointF(6, 6), 8);
      grad.setColorAt(0, Qt::white);
      grad.setColorAt(1, QColor(230, 170, 0));
      p.setPen(QPen(kInk, 1));
      p.setBrush(grad);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      break;
    }
    case gClipping_Reset:
      p.setPen(QPen(kInk, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(kRed, 1.5, Qt::DashLine));
      p.drawLine(QPointF(5, 1), QPointF(5, 15));
      break;
    case gTurn_X: Text(p, QStringLiteral("X"), kRed, 11); break;
    case gTurn_Y: Text(p, QStringLiteral("Y"), kGreen, 11); break;
    case gTurn_Z: Text(p, QStringLiteral("Z"), kBlue, 11); break;
    case gRotate_Camera:
      Arrow_Arc(p, false);
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
    default: break;
  }
  return img;
}

// The 16-colour palette without magenta, which the buttons use as their transparent colour.
constexpr QRgb kPalette[] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080,
                             0xFF800080, 0xFF008080, 0xFF808080, 0xFFC0C0C0, 0xFFFF0000,
                             0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFF00FFFF, 0xFFFFFFFF};

// Finds the palette colour with the smallest squared RGB distance; on a tie, the earlier entry
// wins. The start value 1 << 30 is larger than the greatest possible distance, 3 x 255 x 255 =
// 195075, so the first entry always replaces it.
QRgb Nearest_Palette_Colour(QRgb c) {
  QRgb best = kPalette[0];
  int best_distance = 1 << 30;
  for (QRgb p : kPalette) {
    const int dr = qRed(c) - qRed(p), dg = qGreen(c) - qGreen(p), db = qBlue(c) - qBlue(p);
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = p;
    }
  }
  return best;
}

// The buttons key their glyphs on one transparent colour, so every pixel is either clear or an opaque
// palette colour.
QImage Hard_Edges(QImage img) {
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = line[x];
      // Pixels with alpha of at least 110 snap to an opaque palette colour. Fainter antialiased
      // edge pixels become fully clear.
      line[x] = qAlpha(c) >= 110 ? Nearest_Palette_Colour(c) : qRgba(0, 0, 0, 0);
    }
  }
  return img;
}

}  // namespace

// The list is cleared first so that each glyph's index equals its TGlyph value.
void Draw_Action_Glyphs(TImage_List& list) {
  list.Clear();
  for (int g = 0; g < Glyph_Count; ++g) list.Add(Hard_Edges(Draw(g)));
}

void Draw_LUT_Glyphs(TImage_List& list) {
  list.Clear();
  // The table holds LUT_Size entries and is allocated on the heap.
  auto lut = std::make_unique<TColor_LUT>();
  for (int kind = 0; kind < 3; ++kind) {
    // Builds kinds 0, 1 and 2 for pixel type 0 with level 128, window 256, not inverted and
    // unsigned.
    Build_Color_LUT(*lut, uint8_t(kind), 0, 128, 256, false, false);
    QImage img(list.Width(), list.Height(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    for (int x = 1; x < img.width() - 1; ++x) {
      // A 1-pixel black border is left around the ramp. Columns 1..width-2 map to values 0..255: x
      // 1 gives 0, and x width-2 gives (width-3) x 255 / (width-3) = 255. For a 32-pixel-wide
      // image, x 16 gives 15 x 255 / 29 = 131.
      const int v = (x - 1) * 255 / (img.width() - 3);
      // LUT_Offset turns a value into a table index, and the alpha byte is forced opaque.
      for (int y = 1; y < img.height() - 1; ++y) img.setPixel(x, y, (*lut)[size_t(v + LUT_Offset)] | 0xFF000000u);
    }
    list.Add(img);
  }
}

}  // namespace qrn
