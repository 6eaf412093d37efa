#include "app/study/Picture_Loader_Model.h"

#include <cstring>

#include "readers/dicom_read_window.h"
#include "readers/reader_support.h"

namespace qrn {

namespace {

// Bytes of a file in order, read in blocks.
class TByte_Reader {
 public:
  explicit TByte_Reader(TRead_Window& w) : w_(w) {}

  // The next byte; false at the end of the file.
  bool Next(uint8_t& b) {
    if (at_ == size_ && !Fill()) return false;
    b = buffer_[at_++];
    return true;
  }

  // Moves n bytes on.
  void Skip(int64_t n) {
    const int64_t here = size_ - at_;
    if (n <= here) {
      at_ += n;
      return;
    }
    w_.Skip(n - here);
    at_ = size_ = 0;
  }

  // Moves past the next 0xFF byte; false when none is left.
  bool Past_Next_FF() {
    while (true) {
      const void* hit = std::memchr(buffer_ + at_, 0xFF, size_t(size_ - at_));
      if (hit) {
        at_ = static_cast<const uint8_t*>(hit) - buffer_ + 1;
        return true;
      }
      if (!Fill()) return false;
    }
  }

 private:
  bool Fill() {
    size_ = w_.Read(buffer_, sizeof buffer_);
    if (size_ < 0) size_ = 0;
    at_ = 0;
    return size_ > 0;
  }

  TRead_Window& w_;
  uint8_t buffer_[65536];
  int64_t at_ = 0;
  int64_t size_ = 0;
};

// Start-of-frame markers (0xC4, 0xC8 and 0xCC are tables and a reserved code).
bool Is_Frame_Marker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

}  // namespace

TJPEG_Scans Count_JPEG_Scans(const std::string& file_name) {
  TJPEG_Scans s;
  TRead_Window w;
  if (!w.Open(file_name)) return s;
  TByte_Reader r(w);
  uint8_t a = 0, b = 0;
  if (!r.Next(a) || !r.Next(b) || a != 0xFF || b != 0xD8) return s;
  s.Is_JPEG = true;
  // Every marker is found by its 0xFF: the entropy-coded data after a scan header (where 0xFF is followed
  // by 0x00 or a restart marker) and stray bytes are passed over as a decoder passes them.
  while (r.Past_Next_FF()) {
    uint8_t m = 0xFF;
    while (m == 0xFF)
      if (!r.Next(m)) return s;
    if (m == 0xD9) break;  // end of image
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    uint8_t hi = 0, lo = 0;
    if (!r.Next(hi) || !r.Next(lo)) break;
    const int64_t length = int64_t(hi) << 8 | lo;  // the length bytes included
    if (length < 2) break;
    int64_t rest = length - 2;
    if (Is_Frame_Marker(m) && rest >= 5) {
      uint8_t f[5] = {};
      for (uint8_t& v : f)
        if (!r.Next(v)) return s;
      s.Height = f[1] << 8 | f[2];
      s.Width = f[3] << 8 | f[4];
      rest -= 5;
    }
    if (m == 0xDA) ++s.Scans;
    r.Skip(rest);
  }
  return s;
}

std::string JPEG_Work_Refusal(const std::string& file_name) {
  const TJPEG_Scans s = Count_JPEG_Scans(file_name);
  int64_t work = 0;
  if (!s.Is_JPEG || (Checked_Product({s.Scans, s.Width, s.Height}, work) && work <= JPEG_Scan_Pixel_Limit)) return {};
  return "JPEG picture \"" + file_name + "\" is not opened: its " + std::to_string(s.Scans) + " scans over " +
         std::to_string(s.Width) + " x " + std::to_string(s.Height) + " pixels would take far too long to decode.";
}

}  // namespace qrn
