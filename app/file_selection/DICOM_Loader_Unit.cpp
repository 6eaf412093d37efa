// Thumbnails: the rendered slice as a QImage, the overlay texts, PNG pictures and the fit to the edge.

#include "app/file_selection/DICOM_Loader_Unit.h"

#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "app/file_selection/DICOM_Loader_Model.h"
#include "readers/reader_support.h"
#include "readers/regular_file.h"

namespace qrn {

namespace {

// The lock guards `g_options`, so a rendering on a worker thread always reads an overlay flag and
// a size that were set together.
std::mutex g_options_mutex;
TThumbnail_Options g_options;

// Draws the patient name, study date and description as three yellow lines, each on a black box as
// wide as its text, at the top left of the picture. On a picture fitted to a smaller width the
// font is scaled by that width over the display width: 12 points for a 512-wide slice drawn 128
// wide gives 3 points, never below 1.
void Draw_Overlay(QImage& image, const TThumbnail_Pixels& p, int32_t size) {
  QFont font("Arial");
  // The font of the display size, scaled with the picture when it was fitted to a smaller one.
  const int points = std::max(1, Overlay_Font_Points(p.Display_Width, p.Display_Height, size));
  if (image.width() == p.Display_Width)
    font.setPointSize(points);
  else
    font.setPointSizeF(std::max(1.0, double(points) * image.width() / std::max(p.Display_Width, 1)));
  QPainter painter(&image);
  painter.setFont(font);
  const QFontMetrics metrics(font, &image);
  const int h = metrics.height();
  const std::string lines[3] = {p.Patient_Name, p.Study_Date_Text, p.Study_Description};
  for (int k = 0; k < 3; ++k) {
    // The texts are read as Latin-1, one character per byte.
    const QString text = QString::fromLatin1(lines[k].data(), qsizetype(lines[k].size()));
    // Lines are one font height plus 2 pixels apart: with a height of 14 they start at 2, 18 and
    // 34.
    const int y = 2 + k * (h + 2);
    painter.fillRect(QRect(2, y, metrics.horizontalAdvance(text), h), QColor(0, 0, 0));
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(2, y + metrics.ascent(), text);
  }
}

}  // namespace

void Set_Thumbnail_Options(bool overlay, int32_t size) {
  const std::lock_guard<std::mutex> lock(g_options_mutex);
  g_options.Overlay = overlay;
  g_options.Size = size;
}

TThumbnail_Options Thumbnail_Options() {
  const std::lock_guard<std::mutex> lock(g_options_mutex);
  return g_options;
}

bool Render_DICOM_Thumbnail(const std::string& file_name, QImage& target, const TThumbnail_Options& options,
                            int32_t edge) {
  // Nulled first, so every false return below leaves `target` null.
  target = QImage();
  TThumbnail_Pixels p;
  if (!Render_Thumbnail_Pixels(file_name, p, edge)) return false;
  // Format_RGB32 ignores the alpha byte, so the 0xAARRGGBB pixels copy in unchanged.
  QImage image(p.Width, p.Height, QImage::Format_RGB32);
  if (image.isNull()) return false;
  for (int32_t y = 0; y < p.Height; ++y)
    std::copy_n(p.Pixels.data() + int64_t(y) * p.Width, p.Width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
  // The overlay is sized for `options.Size`, the edge the picture is shown at, not for the size of
  // this image.
  if (options.Overlay) Draw_Overlay(image, p, options.Size);
  target = image;
  return true;
}

bool Render_DICOM_Thumbnail(const std::string& file_name, QImage& target) {
  // Edge 0: the slice is rendered at its full display size.
  return Render_DICOM_Thumbnail(file_name, target, Thumbnail_Options());
}

// The extension is upper-cased, so ".dcm" and ".Dcm" are both Medical; a name with no extension is
// only a candidate.
TThumbnail_Kind Thumbnail_Kind_Of(const std::string& file_name) {
  const std::string ext = Upper(Extract_File_Ext(file_name));
  if (ext == ".DCM" || ext == ".IMG" || ext == ".HDR") return TThumbnail_Kind::Medical;
  if (ext == ".PNG") return TThumbnail_Kind::Picture;
  if (ext.empty()) return TThumbnail_Kind::No_Extension;
  return TThumbnail_Kind::None;
}

// Source column x falls into target column x * dw / sw and row y into y * dh / sh; each cell sums
// its channels and counts its pixels, then takes the rounded mean (sum + n/2) / n. For 300 columns
// onto 128, columns 0 to 2 go to cell 0 and column 3 to cell 1.
QImage Box_Scaled(const QImage& image, const QSize& size) {
  const int sw = image.width(), sh = image.height(), dw = size.width(), dh = size.height();
  if (image.isNull() || dw < 1 || dh < 1) return QImage();
  std::vector<uint64_t> sums(size_t(dw) * size_t(dh) * 4, 0);  // blue, green, red, alpha
  std::vector<uint64_t> counts(size_t(dw) * size_t(dh), 0);
  std::vector<int> column(static_cast<size_t>(sw));
  for (int x = 0; x < sw; ++x) column[size_t(x)] = int(int64_t(x) * dw / sw);
  // Only these two formats are read straight from their scan lines as QRgb; any other is converted
  // one row at a time.
  const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
  for (int y = 0; y < sh; ++y) {
    QImage converted;
    const uchar* line = image.constScanLine(y);
    if (!direct) {
      converted = image.copy(0, y, sw, 1).convertToFormat(QImage::Format_ARGB32);
      line = converted.constScanLine(0);
    }
    const size_t row = size_t(int64_t(y) * dh / sh) * size_t(dw);
    const auto* pixels = reinterpret_cast<const QRgb*>(line);
    for (int x = 0; x < sw; ++x) {
      const QRgb p = pixels[x];
      const size_t cell = row + size_t(column[size_t(x)]);
      uint64_t* s = &sums[cell * 4];
      s[0] += qBlue(p);
      s[1] += qGreen(p);
      s[2] += qRed(p);
      s[3] += qAlpha(p);
      ++counts[cell];
    }
  }
  QImage out(dw, dh, QImage::Format_ARGB32);
  for (int y = 0; y < dh; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < dw; ++x) {
      const size_t cell = size_t(y) * size_t(dw) + size_t(x);
      // A cell no source pixel fell into counts as 1, so the division never divides by zero.
      const uint64_t n = std::max<uint64_t>(counts[cell], 1), *s = &sums[cell * 4];
      line[x] = qRgba(int((s[2] + n / 2) / n), int((s[1] + n / 2) / n), int((s[0] + n / 2) / n), int((s[3] + n / 2) / n));
    }
  }
  return out;
}

QSize Thumbnail_Read_Size(const QSize& size, int32_t edge) {
  // An invalid size means the picture fits already and is kept as it is.
  if (!size.isValid() || edge < 1 || (size.width() <= edge && size.height() <= edge)) return QSize();
  int32_t w = 0, h = 0;
  Fit_To_Edge(size.width(), size.height(), edge, w, h);
  return QSize(w, h);
}

QImage Make_Thumbnail(const std::string& file_name, int32_t edge, bool overlay) {
  QImage image;
  switch (Thumbnail_Kind_Of(file_name)) {
    // The DICOM slice is fitted to `edge` as it is rendered, with its overlay sized for that edge.
    case TThumbnail_Kind::Medical: Render_DICOM_Thumbnail(file_name, image, {overlay, edge}, edge); break;
    case TThumbnail_Kind::No_Extension:
      // Only a file that holds the DICOM preamble is rendered; any other file without an extension
      // gives no thumbnail.
      if (Has_DICOM_Preamble(file_name)) Render_DICOM_Thumbnail(file_name, image, {overlay, edge}, edge);
      break;
    case TThumbnail_Kind::Picture: {
      if (!Is_Regular_File(file_name)) break;  // never block on a FIFO named .png
      QImageReader reader(QString::fromStdString(file_name), "png");
      reader.setAutoTransform(true);  // upright, as the study shows it
      image = reader.read();
      const QSize size = Thumbnail_Read_Size(image.size(), edge);
      // A larger PNG is box-averaged to its fitted size; one that fits falls through and is
      // returned as read.
      if (size.isValid()) return Box_Scaled(image, size);
      break;
    }
    case TThumbnail_Kind::None: break;
  }
  // An `edge` below 1 gives a null image even for a picture that was read.
  if (image.isNull() || edge < 1) return QImage();
  if (image.width() <= edge && image.height() <= edge) return image;
  // Pictures still larger than the edge are scaled down smoothly to fit, aspect kept.
  return image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace qrn
