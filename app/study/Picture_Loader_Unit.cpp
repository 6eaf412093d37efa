#include "app/study/Picture_Loader_Unit.h"

#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "readers/regular_file.h"

namespace qrn {

namespace {

// Picture formats opened as single-slice studies.
bool Whitelisted(const QByteArray& format) {
  static const char* const kFormats[] = {"bmp", "png", "jpeg", "jpg", "gif", "pbm", "pgm", "ppm", "xbm", "xpm"};
  for (const char* f : kFormats)
    if (format == f) return true;
  return false;
}

}  // namespace

bool Decode_Picture(const std::string& file_name, TPicture& picture) {
  struct stat st {};
  if (::stat(file_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const QString name = QString::fromStdString(file_name);
  if (Has_DICOM_Preamble(file_name)) return false;
  QImageReader reader(name);
  reader.setDecideFormatFromContent(true);
  if (!Whitelisted(reader.format())) return false;
  auto image = std::make_shared<QImage>();
  if (!reader.read(image.get()) || image->isNull()) return false;
  picture.Grey_16 = image->format() == QImage::Format_Grayscale16;
  picture.Width = image->width();
  picture.Height = image->height();
  // The decoded image is the only full-size copy: each row is converted when it is asked for.
  picture.Read_Row = [image](int32_t y, TColor32* line) {
    const int width = image->width();
    if (image->format() == QImage::Format_ARGB32 || image->format() == QImage::Format_RGB32) {
      const auto* row = reinterpret_cast<const TColor32*>(image->constScanLine(y));
      std::copy(row, row + width, line);
      return;
    }
    const QImage row = image->copy(0, y, width, 1).convertToFormat(QImage::Format_ARGB32);
    const auto* pixels = reinterpret_cast<const TColor32*>(row.constScanLine(0));
    std::copy(pixels, pixels + width, line);
  };
  return true;
}

}  // namespace qrn
