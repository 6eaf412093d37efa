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

// Bytes of the decoded image of a declared size; 0 when the size is not known before decoding.
int64_t Decoded_Bytes(const QSize& size, QImage::Format format) {
  if (!size.isValid()) return 0;
  const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
  return (int64_t(size.width()) * bits + 7) / 8 * int64_t(size.height());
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
  const QByteArray format = reader.format();
  if (!Whitelisted(format)) return false;
  const std::string kind = Format_Name(format);
  if (kind == "JPEG") {
    picture.Refusal = JPEG_Work_Refusal(file_name);
    if (!picture.Refusal.empty()) return false;
  }
  const QSize size = reader.size();
  const int64_t limit = int64_t(QImageReader::allocationLimit()) << 20;
  const int64_t decoded = Decoded_Bytes(size, reader.imageFormat());
  if (limit > 0 && decoded > limit) {
    picture.Refusal = kind + " picture \"" + file_name + "\" is not opened: its " + std::to_string(size.width()) +
                      " x " + std::to_string(size.height()) + " pixels are over the size limit of " +
                      std::to_string(limit >> 20) + " MB.";
    return false;
  }
  auto image = std::make_shared<QImage>();
  if (!reader.read(image.get()) || image->isNull()) {
    picture.Refusal = kind + " picture \"" + file_name + "\" is damaged: it cannot be decoded (" +
                      reader.errorString().toStdString() + ").";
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
