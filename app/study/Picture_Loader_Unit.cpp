#include "app/study/Picture_Loader_Unit.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "app/study/Picture_Loader_Model.h"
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

// The format's name in a message.
std::string Format_Name(const QByteArray& format) {
  if (format == "jpg") return "JPEG";
  return format.toUpper().toStdString();
}

}  // namespace

bool Decode_Picture(const std::string& file_name, TPicture& picture) {
  picture.Refusal.clear();
  if (Has_DICOM_Preamble(file_name)) return false;
  // Opened by its bytes: a name that is no valid UTF-8 is read as it stands.
  const int fd = Open_Regular_File(file_name);
  if (fd < 0) return false;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  QImageReader reader(&file);
  // Shown upright, as the picture's orientation tag (a photo's EXIF orientation) says.
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  TPicture_Header header = Read_Picture_Header(file_name);
  // A file the toolkit does not take by its content is still named as a picture when its header shows
  // one (the toolkit's own check turns away some sizes it cannot hold).
  if (!Whitelisted(format) && header.Format.empty()) return false;
  if (Whitelisted(format)) header.Format = Format_Name(format);
  // The toolkit's decoded format, when it tells it, may be deeper than the least the header allows.
  const QImage::Format decoded = reader.imageFormat();
  if (decoded != QImage::Format_Invalid)
    header.Bits = std::max(header.Bits, int32_t(QImage::toPixelFormat(decoded).bitsPerPixel()));
  picture.Refusal = Picture_Size_Refusal(file_name, header, int64_t(QImageReader::allocationLimit()) << 20);
  if (picture.Refusal.empty()) picture.Refusal = JPEG_Work_Refusal(file_name, header);
  if (!picture.Refusal.empty() || !Whitelisted(format)) return false;
  auto image = std::make_shared<QImage>();
  if (!reader.read(image.get()) || image->isNull()) {
    picture.Refusal = Damaged_Picture_Text(file_name, header.Format);
    return false;
  }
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
