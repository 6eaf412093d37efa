#include "app/study/Picture_Loader_Model.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
    if (Is_Frame_Marker(m)) ++s.Frames;
    if (Is_Frame_Marker(m) && s.Frames == 1 && rest >= 5) {
      uint8_t f[5] = {};
      for (uint8_t& v : f)
        if (!r.Next(v)) return s;
      s.Height = f[1] << 8 | f[2];
      s.Width = f[3] << 8 | f[4];
      s.Components = 0;
      rest -= 5;
      if (rest >= 1) {
        uint8_t n = 0;
        if (!r.Next(n)) return s;
        s.Components = n;
        --rest;
      }
    }
    if (m == 0xDA) ++s.Scans;
    r.Skip(rest);
  }
  return s;
}

namespace {

// ---- Headers of the picture formats --------------------------------------------------------------------

// The bytes of a header that hold its size: all formats give it within these.
constexpr int64_t Picture_Head_Bytes = 4096;

bool Starts_With(std::string_view bytes, std::string_view text) { return bytes.substr(0, text.size()) == text; }

// Reads the decimal number at `at` (blanks before it skipped); false when none. At most 18 digits.
bool Number_At(std::string_view text, size_t& at, int64_t& v) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const size_t start = at;
  v = 0;
  while (at < text.size() && at - start < 18 && text[at] >= '0' && text[at] <= '9') v = v * 10 + (text[at++] - '0');
  return at > start;
}

// Portable anymap (P1 to P6): width, height and, but for bitmaps, the largest value, separated by white
// space and comments.
void Read_Anymap(std::string_view b, TPicture_Header& h) {
  const char kind = b[1];
  h.Format = kind == '1' || kind == '4' ? "PBM" : kind == '2' || kind == '5' ? "PGM" : "PPM";
  int64_t values[3] = {};
  const int wanted = h.Format == "PBM" ? 2 : 3;
  size_t at = 2;
  for (int k = 0; k < wanted; ++k) {
    while (at < b.size() && (std::isspace(static_cast<unsigned char>(b[at])) || b[at] == '#'))
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
      } else {
        ++at;
      }
    if (!Number_At(b, at, values[k])) return;
  }
  const bool wide = wanted == 3 && values[2] > 255;
  h.Width = values[0];
  h.Height = values[1];
  h.Bits = h.Format == "PBM" ? 1 : h.Format == "PGM" ? (wide ? 16 : 8) : (wide ? 64 : 32);
}

// X bitmap: "#define NAME_width N" and "#define NAME_height N" lines.
void Read_Xbm(std::string_view b, TPicture_Header& h) {
  auto value_of = [&](std::string_view suffix, int64_t& v) {
    for (size_t at = b.find("#define"); at != std::string_view::npos; at = b.find("#define", at + 1)) {
      const size_t end = b.find_first_of(" \t", at + 8);
      if (end == std::string_view::npos || end < suffix.size() ||
          b.substr(end - suffix.size(), suffix.size()) != suffix)
        continue;
      size_t number = end;
      return Number_At(b, number, v);
    }
    return false;
  };
  int64_t w = 0, height = 0;
  if (!value_of("_width", w)) return;
  h.Format = "XBM";
  if (!value_of("_height", height)) return;
  h.Width = w;
  h.Height = height;
  h.Bits = 1;
}

// X pixmap: the first string holds "width height colours characters-per-pixel".
void Read_Xpm(std::string_view b, TPicture_Header& h) {
  h.Format = "XPM";
  size_t at = b.find('"');
  if (at == std::string_view::npos) return;
  ++at;
  int64_t w = 0, height = 0, colours = 0;
  if (!Number_At(b, at, w) || !Number_At(b, at, height) || !Number_At(b, at, colours)) return;
  h.Width = w;
  h.Height = height;
  h.Bits = colours <= 256 ? 8 : 32;
}

uint32_t Little32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}
uint32_t Big32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}
uint16_t Little16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

void Read_Bmp(std::string_view b, TPicture_Header& h) {
  h.Format = "BMP";
  if (b.size() < 30) return;
  int64_t bits = 0;
  if (Little32(b, 14) == 12) {  // the old core header: 16-bit sizes
    h.Width = Little16(b, 18);
    h.Height = Little16(b, 20);
    bits = Little16(b, 24);
  } else {
    h.Width = std::abs(int64_t(int32_t(Little32(b, 18))));
    h.Height = std::abs(int64_t(int32_t(Little32(b, 22))));
    bits = Little16(b, 28);
  }
  h.Bits = bits <= 1 ? 1 : bits <= 8 ? 8 : 32;
}

void Read_Png(std::string_view b, TPicture_Header& h) {
  h.Format = "PNG";
  if (b.size() < 26 || b.substr(12, 4) != "IHDR") return;
  h.Width = Big32(b, 16);
  h.Height = Big32(b, 20);
  const int depth = uint8_t(b[24]), colour = uint8_t(b[25]);
  if (colour == 0 || colour == 3)
    h.Bits = depth == 1 ? 1 : depth == 16 ? 16 : 8;
  else
    h.Bits = depth == 16 ? 64 : 32;
}

}  // namespace

TPicture_Header Read_Picture_Header(const std::string& file_name) {
  TPicture_Header h;
  TRead_Window w;
  if (!w.Open(file_name)) return h;
  const std::string head = Raw_Text_At(w, 0, Picture_Head_Bytes);
  w.Close();
  const std::string_view b = head;
  if (Starts_With(b, "\xff\xd8")) {
    const TJPEG_Scans s = Count_JPEG_Scans(file_name);
    h.Format = "JPEG";
    h.Width = s.Width;
    h.Height = s.Height;
    h.Bits = s.Components == 1 ? 8 : 32;
    h.Scans = s.Scans;
    h.Frames = s.Frames;
  } else if (b.size() > 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' &&
             std::isspace(static_cast<unsigned char>(b[2]))) {
    Read_Anymap(b, h);
  } else if (Starts_With(b, "BM")) {
    Read_Bmp(b, h);
  } else if (Starts_With(b, "GIF87a") || Starts_With(b, "GIF89a")) {
    h.Format = "GIF";
    if (b.size() >= 10) {
      h.Width = Little16(b, 6);
      h.Height = Little16(b, 8);
      h.Bits = 32;  // decoded to the logical screen's size, in 32-bit colour
    }
  } else if (Starts_With(b, "\x89PNG\r\n\x1a\n")) {
    Read_Png(b, h);
  } else if (Starts_With(b, "/* XPM */")) {
    Read_Xpm(b, h);
  } else if (Starts_With(b, "#define")) {
    Read_Xbm(b, h);
  }
  return h;
}

std::string Picture_Size_Refusal(const std::string& file_name, const TPicture_Header& h, int64_t Limit_Bytes) {
  if (h.Format.empty() || h.Width < 1 || h.Height < 1 || h.Bits < 1 || Limit_Bytes < 1) return {};
  int64_t row_bits = 0, bytes = 0;
  const bool fits = Checked_Mul(h.Width, h.Bits, row_bits) && Checked_Mul((row_bits + 7) / 8, h.Height, bytes) &&
                    bytes <= Limit_Bytes;
  if (fits) return {};
  return h.Format + " picture \"" + file_name + "\" is not opened: its " + std::to_string(h.Width) + " x " +
         std::to_string(h.Height) + " pixels are over the size limit of " + std::to_string(Limit_Bytes >> 20) + " MB.";
}

std::string JPEG_Work_Refusal(const std::string& file_name, const TPicture_Header& h) {
  if (h.Format != "JPEG") return {};
  if (h.Frames > 1)
    return "JPEG picture \"" + file_name + "\" is not opened: it holds " + std::to_string(h.Frames) +
           " frame headers, where a picture has one.";
  int64_t work = 0;
  if (Checked_Product({h.Scans, h.Width, h.Height}, work) && work <= JPEG_Scan_Pixel_Limit) return {};
  return "JPEG picture \"" + file_name + "\" is not opened: its " + std::to_string(h.Scans) + " scans over " +
         std::to_string(h.Width) + " x " + std::to_string(h.Height) + " pixels would take far too long to decode.";
}

std::string Damaged_Picture_Text(const std::string& file_name, const std::string& Format) {
  return Format + " picture \"" + file_name + "\" is damaged: it cannot be decoded.";
}

}  // namespace qrn
