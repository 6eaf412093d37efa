#include "app/study/Picture_Loader_Unit.h"

#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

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
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  picture.Grey_16 = image.format() == QImage::Format_Grayscale16;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  picture.Width = argb.width();
  picture.Height = argb.height();
  picture.Pixels.resize(size_t(picture.Width) * size_t(picture.Height));
  for (int y = 0; y < picture.Height; ++y) {
    const auto* line = reinterpret_cast<const TColor32*>(argb.constScanLine(y));
    std::copy(line, line + picture.Width, picture.Pixels.begin() + ptrdiff_t(y) * picture.Width);
  }
  return true;
}

}  // namespace qrn
