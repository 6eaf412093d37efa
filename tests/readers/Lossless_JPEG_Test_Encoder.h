/*
 * Builds lossless JPEG streams from sample values and options, for the decoder's tests. Encode
 * makes a fresh encoder for each call. Run writes SOI, an optional DRI, the frame header, the DHT
 * segments, the scan header and then the entropy data. It predicts each sample from its
 * point-transformed neighbours the way the decoder must, and Put_Difference codes each difference
 * with the canonical codes that Assign derives from the component's table. Bits, Flush_Byte and
 * Align share acc_ and fill_ as a bit writer that fills each byte from its top bit and stuffs 0x00
 * after each 0xFF. Run therefore calls Align before each restart marker and before EOI.
 */
#pragma once
// A small lossless JPEG encoder for the decoder's tests: it writes the stream shapes that the usual
// encoders never produce (restart intervals, one table per component, tables in separate segments,
// codes longer than the decoder's look-up) from fixed Huffman tables.

#include <cstdint>
#include <vector>

namespace qrn_test {

struct TTest_Table {
  // Index 0 is unused. The sum of the counts is the number of symbols, listed in code order.
  std::uint8_t counts[17] = {};  // counts[l], l = 1..16
  std::vector<std::uint8_t> symbols;
};

// Categories 0..16 with code lengths 2 to 12: long codes exercise the decoder's slow path.
inline TTest_Table Long_Code_Table() {
  TTest_Table t;
  // Seventeen codes: three each at lengths 2, 4, 6, 8 and 10, and two at length 12.
  t.counts[2] = 3;
  t.counts[4] = 3;
  t.counts[6] = 3;
  t.counts[8] = 3;
  t.counts[10] = 3;
  t.counts[12] = 2;
  t.symbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  return t;
}

// The same lengths with the categories in reverse order: decoding with the wrong table fails.
inline TTest_Table Reversed_Table() {
  TTest_Table t = Long_Code_Table();
  t.symbols = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  return t;
}

// Short codes for the common small categories, lengths 3 to 9.
inline TTest_Table Short_Code_Table() {
  TTest_Table t;
  t.counts[3] = 6;  // 0..5
  t.counts[4] = 2;  // 6, 7
  t.counts[5] = 2;  // 8, 9
  t.counts[6] = 2;  // 10, 11
  t.counts[7] = 2;  // 12, 13
  t.counts[8] = 2;  // 14, 15
  t.counts[9] = 1;  // 16
  t.symbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  return t;
}

struct TTest_Options {
  int precision = 16;
  int width = 1;
  int height = 1;
  int components = 1;
  int predictor = 1;
  int point_transform = 0;
  // With 0, Run writes no DRI segment and no restart markers.
  int restart_interval = 0;                               // pixels
  std::vector<TTest_Table> tables = {Long_Code_Table()};  // table k gets identifier table_ids[k]
  std::vector<int> table_ids = {0};
  // Indexed by scan component; only the first `components` entries are read.
  std::vector<int> component_tables = {0, 0, 0};  // identifier each scan component selects
  bool one_segment_per_table = false;
};

class TTest_Encoder {
 public:
  // `samples`: width * height * components values, interleaved per pixel, before the point transform.
  static std::vector<std::uint8_t> Encode(const std::vector<std::uint32_t>& samples, const TTest_Options& o) {
    TTest_Encoder e(o);
    return e.Run(samples);
  }

 private:
  explicit TTest_Encoder(const TTest_Options& o) : o_(o) {}

  struct TCodes {
    std::uint32_t code[17] = {};
    int length[17] = {};
  };

  // Builds canonical codes: codes are consecutive within a length, and the next length continues
  // from the following code shifted left. For Long_Code_Table, length 2 gives 00, 01 and 10 to
  // categories 0, 1 and 2. The code 3 then becomes 6, then 12 for length 4, so 1100, 1101 and 1110
  // go to categories 3, 4 and 5.
  static TCodes Assign(const TTest_Table& t) {
    TCodes c;
    std::uint32_t code = 0;
    std::size_t k = 0;
    for (int l = 1; l <= 16; ++l) {
      for (int i = 0; i < t.counts[l]; ++i, ++k) {
        c.code[t.symbols[k]] = code++;
        c.length[t.symbols[k]] = l;
      }
      code <<= 1;
    }
    return c;
  }

  void Byte(std::uint8_t b) { out_.push_back(b); }
  void Word(int w) {
    Byte(std::uint8_t(w >> 8));
    Byte(std::uint8_t(w));
  }
  // Appends the low n bits of `value`, highest first. Only the low 8 bits of acc_ reach the byte
  // at each flush.
  void Bits(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((value >> i) & 1u);
      if (++fill_ == 8) Flush_Byte();
    }
  }
  void Flush_Byte() {
    Byte(std::uint8_t(acc_));
    // Stuffs a 0x00 after each 0xFF data byte so that it cannot be read as a marker.
    if (std::uint8_t(acc_) == 0xFF) Byte(0x00);
    acc_ = 0;
    fill_ = 0;
  }
  // Pads the last partial byte with 1 bits.
  void Align() {
    while (fill_ != 0) Bits(1, 1);
  }

  void Put_Difference(std::int32_t d, const TCodes& codes) {
    // Reduces the difference modulo 2^16 into -32768 to 32767, so a difference of 40000 is coded
    // as -25536.
    d &= 0xFFFF;
    if (d >= 0x8000) d -= 0x10000;
    const std::uint32_t magnitude = std::uint32_t(d < 0 ? -d : d);
    // The category is the bit length of the magnitude: 5 gives category 3.
    int category = 0;
    while ((magnitude >> category) != 0) ++category;
    Bits(codes.code[category], codes.length[category]);
    // Category 0 has no extra bits, and category 16 codes only -32768, also with none.
    if (category == 0 || category == 16) return;
    // A negative difference is written as d + 2^category - 1: -3 in category 2 gives 00, while +3
    // gives 11.
    const std::uint32_t extra = d > 0 ? std::uint32_t(d) : std::uint32_t(d + (1 << category) - 1);
    Bits(extra & ((1u << category) - 1), category);
  }

  // a is the left sample, b the one above, c the one above-left; predictor 1 falls to the default.
  std::int32_t Predict(std::int32_t a, std::int32_t b, std::int32_t c) const {
    switch (o_.predictor) {
      case 2: return b;
      case 3: return c;
      case 4: return a + b - c;
      case 5: return a + ((b - c) >> 1);
      case 6: return b + ((a - c) >> 1);
      case 7: return (a + b) >> 1;
      default: return a;
    }
  }

  std::vector<std::uint8_t> Run(const std::vector<std::uint32_t>& samples) {
    const int nc = o_.components;
    Byte(0xFF);
    Byte(0xD8);
    // The DRI segment goes before the frame header; its interval counts pixels.
    if (o_.restart_interval > 0) {
      Byte(0xFF);
      Byte(0xDD);
      Word(4);
      Word(o_.restart_interval);
    }
    Byte(0xFF);
    Byte(0xC3);
    Word(8 + 3 * nc);
    Byte(std::uint8_t(o_.precision));
    Word(o_.height);
    Word(o_.width);
    Byte(std::uint8_t(nc));
    for (int c = 0; c < nc; ++c) {
      Byte(std::uint8_t(c + 1));
      Byte(0x11);
      Byte(0);
    }
    auto table_bytes = [&](std::size_t k) {
      std::vector<std::uint8_t> b{std::uint8_t(o_.table_ids[k])};
      for (int l = 1; l <= 16; ++l) b.push_back(o_.tables[k].counts[l]);
      b.insert(b.end(), o_.tables[k].symbols.begin(), o_.tables[k].symbols.end());
      return b;
    };
    if (o_.one_segment_per_table) {
      for (std::size_t k = 0; k < o_.tables.size(); ++k) {
        const auto b = table_bytes(k);
        Byte(0xFF);
        Byte(0xC4);
        Word(int(b.size()) + 2);
        out_.insert(out_.end(), b.begin(), b.end());
      }
    } else {
      std::vector<std::uint8_t> all;
      for (std::size_t k = 0; k < o_.tables.size(); ++k) {
        const auto b = table_bytes(k);
        all.insert(all.end(), b.begin(), b.end());
      }
      Byte(0xFF);
      Byte(0xC4);
      Word(int(all.size()) + 2);
      out_.insert(out_.end(), all.begin(), all.end());
    }
    Byte(0xFF);
    Byte(0xDA);
    Word(6 + 2 * nc);
    Byte(std::uint8_t(nc));
    for (int c = 0; c < nc; ++c) {
      Byte(std::uint8_t(c + 1));
      // The table identifier goes into the high nibble of the selector byte.
      Byte(std::uint8_t(o_.component_tables[std::size_t(c)] << 4));
    }
    Byte(std::uint8_t(o_.predictor));
    Byte(0);
    Byte(std::uint8_t(o_.point_transform));

    std::vector<TCodes> component_codes;
    for (int c = 0; c < nc; ++c) {
      std::size_t k = o_.tables.size() - 1;  // a later table with the same identifier replaces an earlier one
      while (o_.table_ids[k] != o_.component_tables[std::size_t(c)]) --k;
      component_codes.push_back(Assign(o_.tables[k]));
    }
    const std::size_t row = std::size_t(o_.width) * std::size_t(nc);
    auto value = [&](std::size_t i) { return std::int32_t(samples[i] >> o_.point_transform); };
    // The start value is 2^(P - Pt - 1): 32768 at 16 bits without a transform, 512 at 12 bits with
    // Pt 2.
    const std::int32_t initial = 1 << (o_.precision - o_.point_transform - 1);
    int left = o_.restart_interval;
    int marker = 0;
    bool first_line = true;  // the current row, from the interval's first pixel on
    for (int y = 0; y < o_.height; ++y) {
      // Reset at each row, so after a mid-row restart only the rest of that row predicts from the
      // left.
      first_line = (y == 0);
      bool interval_start = (y == 0);
      for (int x = 0; x < o_.width; ++x) {
        // The marker goes before the first pixel of each new interval. Align first, so that the
        // marker starts on a byte boundary.
        if (o_.restart_interval > 0 && left == 0) {
          Align();
          Byte(0xFF);
          Byte(std::uint8_t(0xD0 + marker));
          // Cycles through 0xD0 to 0xD7.
          marker = (marker + 1) & 7;
          left = o_.restart_interval;
          first_line = true;
          interval_start = true;
        }
        for (int c = 0; c < nc; ++c) {
          const std::size_t i = std::size_t(y) * row + std::size_t(x) * std::size_t(nc) + std::size_t(c);
          // An interval's first pixel takes the start value, the rest of its first line takes the
          // left sample of the same component, and column 0 takes the sample above. With width 20
          // and interval 7, pixel 1 of row 1 takes the start value, pixels 2 to 19 take the left
          // sample, and pixel 0 took the sample above.
          std::int32_t p;
          if (interval_start)
            p = initial;
          else if (first_line)
            p = value(i - std::size_t(nc));
          else if (x == 0)
            p = value(i - row);
          else
            p = Predict(value(i - std::size_t(nc)), value(i - row), value(i - row - std::size_t(nc)));
          // The difference is taken between transformed values, matching what the decoder
          // reconstructs before shifting back.
          Put_Difference(value(i) - p, component_codes[std::size_t(c)]);
        }
        interval_start = false;
        // `left` counts pixels, so every component of a pixel belongs to the same interval.
        if (o_.restart_interval > 0) --left;
      }
    }
    // Pads the last byte with 1 bits before EOI.
    Align();
    Byte(0xFF);
    Byte(0xD9);
    return out_;
  }

  TTest_Options o_;
  std::vector<std::uint8_t> out_;
  std::uint32_t acc_ = 0;
  int fill_ = 0;
};

}  // namespace qrn_test
