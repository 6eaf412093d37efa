#pragma once
// Files of the older scanner formats and small TIFF files, built in code from the formats' layouts:
// a byte image with endian puts, a TIFF directory writer, and one builder per format that writes a
// whole image of known samples (Sample_Value) behind its header.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qrn::test {

// Bytes with numbers put at offsets in one byte order; the image grows as needed.
class TBytes {
 public:
  explicit TBytes(size_t size = 0, bool little = true) : bytes(size, '\0'), little(little) {}
  std::string bytes;
  bool little;

  void Grow(size_t n) {
    if (bytes.size() < n) bytes.resize(n, '\0');
  }
  TBytes& Raw(int64_t at, const void* p, size_t n) {
    Grow(size_t(at) + n);
    std::memcpy(bytes.data() + at, p, n);
    return *this;
  }
  TBytes& Number(int64_t at, uint64_t v, int width) {
    Grow(size_t(at + width));
    for (int i = 0; i < width; ++i) bytes[size_t(at + (little ? i : width - 1 - i))] = char(uint8_t(v >> (8 * i)));
    return *this;
  }
  TBytes& U8(int64_t at, uint8_t v) { return Number(at, v, 1); }
  TBytes& U16(int64_t at, uint16_t v) { return Number(at, v, 2); }
  TBytes& U32(int64_t at, uint32_t v) { return Number(at, v, 4); }
  TBytes& I32(int64_t at, int32_t v) { return Number(at, uint32_t(v), 4); }
  TBytes& F32(int64_t at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return Number(at, u, 4);
  }
  TBytes& F64(int64_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return Number(at, u, 8);
  }
  TBytes& Text(int64_t at, const std::string& s) { return Raw(at, s.data(), s.size()); }
};

// The sample the builders write at column x, row y, slice z.
inline uint16_t Sample_Value(int x, int y, int z) { return uint16_t((x * 131 + y * 17 + z * 1009 + 5) % 60000); }

// 16-bit samples of an X x Y x Z block (slices from first_z on), x fastest, in the given byte order.
inline std::string Sample_Block(int X, int Y, int Z, bool little, int first_z = 0) {
  TBytes b(size_t(2) * X * Y * Z, little);
  int64_t at = 0;
  for (int z = first_z; z < first_z + Z; ++z)
    for (int y = 0; y < Y; ++y)
      for (int x = 0; x < X; ++x, at += 2) b.U16(at, Sample_Value(x, y, z));
  return b.bytes;
}

// ---- TIFF -------------------------------------------------------------------------------------------

struct TTiff_Field {
  uint16_t Tag, Type;
  std::vector<uint32_t> Values;  // rationals as numerator, denominator pairs
};

// Writes a TIFF file: data blocks and directories in the order they are added; each directory is linked
// from the one before (the first from the header).
class TTiff_Builder {
 public:
  explicit TTiff_Builder(bool little = true) : f(8, little) {
    f.Text(0, little ? "II" : "MM");
    f.U16(2, 42);
  }
  TBytes f;
  int64_t Link_At = 4;  // where the next directory's offset goes

  int64_t Data(const std::string& bytes) {
    const int64_t at = int64_t(f.bytes.size());
    f.bytes += bytes;
    return at;
  }

  int64_t Directory(std::vector<TTiff_Field> fields) {
    std::sort(fields.begin(), fields.end(), [](const TTiff_Field& a, const TTiff_Field& b) { return a.Tag < b.Tag; });
    if (f.bytes.size() % 2) f.bytes.push_back('\0');
    const int64_t d = int64_t(f.bytes.size()), n = int64_t(fields.size());
    f.Grow(size_t(d + 2 + 12 * n + 4));
    f.U16(d, uint16_t(n));
    for (int64_t i = 0; i < n; ++i) {
      const TTiff_Field& e = fields[size_t(i)];
      const int width = e.Type == 3 ? 2 : e.Type == 4 || e.Type == 5 ? 4 : 1;
      const int64_t count = e.Type == 5 ? int64_t(e.Values.size()) / 2 : int64_t(e.Values.size());
      const int64_t at = d + 2 + 12 * i;
      f.U16(at, e.Tag).U16(at + 2, e.Type).U32(at + 4, uint32_t(count));
      int64_t values_at = at + 8;
      if (int64_t(e.Values.size()) * width > 4) {
        values_at = int64_t(f.bytes.size());
        f.U32(at + 8, uint32_t(values_at));
      }
      for (size_t k = 0; k < e.Values.size(); ++k) f.Number(values_at + int64_t(k) * width, e.Values[k], width);
    }
    f.U32(Link_At, uint32_t(d));
    Link_At = d + 2 + 12 * n;
    return d;
  }

  // The fields of an uncompressed grey page in one strip.
  static std::vector<TTiff_Field> Page(uint32_t X, uint32_t Y, uint32_t bits, int64_t strip, int64_t bytes) {
    return {{256, 4, {X}},    {257, 4, {Y}},
            {258, 3, {bits}}, {259, 3, {1}},
            {262, 3, {1}},    {273, 4, {uint32_t(strip)}},
            {277, 3, {1}},    {279, 4, {uint32_t(bytes)}}};
  }

  // A page of Sample_Value samples (16-bit) followed by its directory.
  int64_t Sample_Page(int X, int Y, int z, std::vector<TTiff_Field> extra = {}) {
    const std::string block = Sample_Block(X, Y, 1, f.little, z);
    const int64_t strip = Data(block);
    std::vector<TTiff_Field> fields = Page(uint32_t(X), uint32_t(Y), 16, strip, int64_t(block.size()));
    for (TTiff_Field& e : extra) {
      auto same = std::find_if(fields.begin(), fields.end(), [&](const TTiff_Field& g) { return g.Tag == e.Tag; });
      if (same != fields.end())
        *same = e;
      else
        fields.push_back(e);
    }
    return Directory(fields);
  }
};

// ---- Scanner formats (16-bit samples of Sample_Value) ------------------------------------------------

// GE Genesis, plain layout: "IMGF" at 0, image header at 300 (thickness, pixel sizes, gap), exam header at
// 200, pixels at 1024 + pad so that the file passes 5820 bytes.
inline std::string Genesis_File(int X, int Y, float thickness = 5.0f, float pixel = 0.75f, float gap = 1.5f) {
  TBytes b(0, false);
  const int32_t data = 6000;
  b.Text(0, "IMGF").I32(4, data).I32(8, X).I32(12, Y).I32(16, 16).I32(20, 1);
  b.I32(132, 200).I32(136, 300).I32(148, 500).I32(152, 1000);
  b.Text(200 + 84, "ID-123").Text(200 + 97, "Doe^Jane");
  b.U16(500 + 10, 17).F32(500 + 26, thickness).F32(500 + 50, pixel).F32(500 + 54, pixel).F32(500 + 118, gap);
  b.Raw(data, Sample_Block(X, Y, 1, false).data(), size_t(2) * X * Y);
  return b.bytes;
}

// Siemens Magnetom Vision: m x m slices, `tiles` x `tiles` of them as one mosaic image.
inline std::string Magnetom_File(int m, int tiles, double fov = 230.0, double thickness = 5.0, double gap = 0.2) {
  TBytes b(6144, false);
  b.I32(0, 1999).I32(4, 12).I32(8, 31).I32(68, 9).I32(72, 5).I32(76, 7);
  b.Text(96, "SIEMENS").Text(105, "Klinik\x01 Nord").Text(768, "Doe^John").Text(795, "P-42");
  b.F64(1544, thickness).F64(1560, 4000.0).F64(1568, 90.5).F64(2112, 15.0).F64(2560, 1.5);
  b.I32(2864, m).I32(3212, 3).F64(3744, fov).F64(3752, fov).I32(4004, tiles * tiles).F64(4136, gap);
  const std::string pixels = Sample_Block(m * tiles, m * tiles, 1, false);
  b.bytes += pixels;
  return b.bytes;
}

// Elscint: X x Y behind the 396-byte header; window values lie inside the pixel area as the format has it.
inline std::string Elscint_File(int X, int Y, int compression = 0) {
  TBytes b(396, true);
  b.U16(0, 0xFACE).Text(4, "Doe^Ann").Text(24, "E-7").U16(38, 12).U8(40, 3);
  b.Text(100, "Dr. Who / 4B").Text(120, "no comment").U8(163, 1).U16(200, 50);
  b.U16(370, uint16_t(X)).U16(372, uint16_t(Y)).U16(374, 256).U8(376, uint8_t(compression));
  b.bytes += Sample_Block(X, Y, 1, true);
  b.Grow(3240);
  return b.bytes;
}

// Picker: a 256 x 256 image; record database with the field size 250 and the thickness 10/2.
inline std::string Picker_File(int record_size = 16, const std::string& field_size = "250") {
  TBytes b(8192, false);
  b.Text(0, "*** PICKER CT ***  dbrec recsz=" + std::to_string(record_size) + " nrecs=3 end");
  const std::vector<std::pair<std::string, std::string>> records = {
      {"RCNFSIZ", field_size}, {"SCNTHKN", "10"}, {"SCNTHKM", "2"}};
  const int64_t values = 280 + int64_t(record_size) * int64_t(records.size());
  int64_t offset = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const int64_t at = 280 + int64_t(i) * record_size;
    b.Text(at, records[i].first).U16(at + 8, uint16_t(offset)).U16(at + 10, uint16_t(records[i].second.size()));
    b.Text(values + offset, records[i].second);
    offset += int64_t(records[i].second.size());
  }
  b.bytes += Sample_Block(256, 256, 1, false);
  return b.bytes;
}

// BioRad PIC: X x Y x Z 16-bit (or 8-bit) samples, then the given notes (each 96 bytes, flag 1 but the
// last).
inline std::string BioRad_File(int X, int Y, int Z, bool eight_bit, const std::vector<std::string>& notes) {
  TBytes b(76, true);
  b.U16(0, uint16_t(X)).U16(2, uint16_t(Y)).U16(4, uint16_t(Z)).I32(10, notes.empty() ? 0 : 1);
  b.U16(14, eight_bit ? 1 : 0).U16(54, 12345);
  if (eight_bit) {
    for (int z = 0; z < Z; ++z)
      for (int y = 0; y < Y; ++y)
        for (int x = 0; x < X; ++x) b.bytes.push_back(char(uint8_t(Sample_Value(x, y, z))));
  } else {
    b.bytes += Sample_Block(X, Y, Z, true);
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    const int64_t at = int64_t(b.bytes.size());
    b.Grow(size_t(at + 96));
    b.I32(at + 2, i + 1 < notes.size() ? 1 : 0).Text(at + 16, notes[i]);
  }
  return b.bytes;
}

}  // namespace qrn::test
