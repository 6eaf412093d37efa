#include "readers/Lossless_JPEG_Unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <vector>

#include "base/Message_Sink_Unit.h"

namespace qrn {

namespace {

constexpr const char* kCaption = "QRN - Orvantis";
constexpr const char* kMsg_Not_JPEG = "Unable to read this file - is this really a JPEG image?";
constexpr const char* kMsg_Unsupported = "Unable to extract this file format.";
constexpr const char* kMsg_Table_Corrupted = "Huffman table corrupted.";
constexpr const char* kMsg_Size_Corrupted = "Huffman size array corrupted.";
constexpr const char* kMsg_No_Tables = "Lossless JPEG decoding error: no Huffman tables.";
constexpr const char* kMsg_Truncated = "The lossless JPEG data end before the last sample.";
constexpr const char* kMsg_Restart_Missing = "A restart marker of the lossless JPEG data is missing.";

constexpr std::size_t kMin_Length = 32;
constexpr int kMax_Tables = 4;
constexpr int kMax_Symbols = 17;  // differences need the categories 0 to 16 only
// Zero bytes behind the entropy-coded data: the bit reader loads 8 bytes at a time and is kept within
// 8 bytes of the end, so reads past the data see zeros and never leave the buffer.
constexpr std::size_t kPadding = Lossless_JPEG_Padding;
// Bits resolved by one table look-up; codes of up to this length (and, where they fit, their
// extra bits as well) decode without a loop.
constexpr int kFast_Bits = 11;

using Status = TLossless_JPEG_Status;

// --- Huffman tables -------------------------------------------------------------------------------

struct TFast_Entry {
  std::int16_t value = 0;   // the difference (complete) or the category
  std::uint8_t length = 0;  // bits to consume; 0: the code is longer than kFast_Bits or unknown
  std::uint8_t complete = 0;
};

struct THuffman_Table {
  bool defined = false;
  std::uint8_t counts[17] = {};  // counts[l]: codes of length l, l = 1..16
  std::uint8_t symbols[kMax_Symbols] = {};
  int symbol_count = 0;
  int longest = 0;
  int last_symbol = 0;
  std::int32_t max_code[17] = {};      // largest code of length l, -1 when there is none
  std::int32_t value_offset[17] = {};  // symbols[code + value_offset[l]] for a code of length l
  TFast_Entry fast[1 << kFast_Bits];
};

// The difference that the extra bits v of a category from 1 to 15 stand for.
inline std::int32_t Extend(std::uint32_t v, int category) {
  return v >= (1u << (category - 1)) ? std::int32_t(v) : std::int32_t(v) - std::int32_t((1u << category) - 1);
}

// Assigns the canonical codes and fills the look-up. False when the lengths are over-subscribed.
bool Build_Table(THuffman_Table& t) {
  std::int32_t code = 0;
  int k = 0;
  std::int32_t codes[kMax_Symbols] = {};
  std::uint8_t lengths[kMax_Symbols] = {};
  t.longest = 0;
  for (int l = 1; l <= 16; ++l) {
    const int n = t.counts[l];
    if (n > 0) {
      if (code + n > (std::int32_t(1) << l)) return false;
      t.value_offset[l] = k - code;
      for (int i = 0; i < n; ++i) {
        codes[k] = code++;
        lengths[k] = std::uint8_t(l);
        ++k;
      }
      t.max_code[l] = code - 1;
      t.longest = l;
    } else {
      t.max_code[l] = -1;
      t.value_offset[l] = 0;
    }
    code <<= 1;
  }
  t.symbol_count = k;
  t.last_symbol = k > 0 ? t.symbols[k - 1] : 0;

  std::fill(std::begin(t.fast), std::end(t.fast), TFast_Entry{});
  for (int s = 0; s < k; ++s) {
    const int l = lengths[s];
    if (l > kFast_Bits) continue;
    const int category = t.symbols[s];
    const int free_bits = kFast_Bits - l;
    const std::uint32_t first = std::uint32_t(codes[s]) << free_bits;
    for (std::uint32_t f = 0; f < (1u << free_bits); ++f) {
      TFast_Entry& e = t.fast[first | f];
      if (category == 0) {
        e = {0, std::uint8_t(l), 1};
      } else if (category >= 16) {
        e = {std::int16_t(-32768), std::uint8_t(l), 1};  // 32768, the same modulo 2^16
      } else if (l + category <= kFast_Bits) {
        const std::uint32_t v = (f >> (free_bits - category)) & ((1u << category) - 1);
        e = {std::int16_t(Extend(v, category)), std::uint8_t(l + category), 1};
      } else {
        e = {std::int16_t(category), std::uint8_t(l), 0};
      }
    }
  }
  return true;
}

// --- Bit reader -------------------------------------------------------------------------------------

// Bits are taken most significant first from a 64-bit window; at least 56 bits are valid after
// Refill, enough for one code (16 bits) and its extra bits (15).
struct TBit_Reader {
  const std::uint8_t* base = nullptr;   // first byte of the entropy-coded data
  const std::uint8_t* next = nullptr;   // next byte to load
  const std::uint8_t* limit = nullptr;  // data end + 8: `next` never passes it
  std::uint64_t window = 0;
  int count = 0;

  void Start(const std::uint8_t* at) {
    next = at;
    window = 0;
    count = 0;
    Refill();
  }
  void Refill() {
    std::uint64_t v;
    std::memcpy(&v, next, 8);
    v = __builtin_bswap64(v);
    window |= v >> count;
    next += (63 - count) >> 3;
    count |= 56;
    if (next > limit) next = limit;  // only zeros lie beyond the data
  }
  std::uint64_t Consumed_Bits() const { return std::uint64_t(next - base) * 8 - std::uint64_t(count); }
};

inline std::int32_t Decode_Difference(TBit_Reader& r, const THuffman_Table& t) {
  if (r.count < 32) r.Refill();
  const TFast_Entry e = t.fast[r.window >> (64 - kFast_Bits)];
  if (e.complete) {
    r.window <<= e.length;
    r.count -= e.length;
    return e.value;
  }
  int category;
  if (e.length) {
    r.window <<= e.length;
    r.count -= e.length;
    category = e.value;
  } else {
    const std::uint32_t peek = std::uint32_t(r.window >> 48);
    int used = 0;
    category = -1;
    for (int l = kFast_Bits + 1; l <= t.longest; ++l) {
      const std::int32_t code = std::int32_t(peek >> (16 - l));
      if (code <= t.max_code[l]) {
        category = t.symbols[code + t.value_offset[l]];
        used = l;
        break;
      }
    }
    if (category < 0) {  // no code matches: the last symbol, after the longest code's bits
      category = t.last_symbol;
      used = std::max(8, t.longest);
    }
    r.window <<= used;
    r.count -= used;
  }
  if (category == 0) return 0;
  if (category >= 16) return 32768;
  const std::uint32_t v = std::uint32_t(r.window >> (64 - category));
  r.window <<= category;
  r.count -= category;
  return Extend(v, category);
}

// --- Sample reconstruction -----------------------------------------------------------------------

// One run of pixels [x0, x1) of a row that starts the scan or a restart interval: the first pixel is
// predicted by the initial value, the others by the pixel to the left.
template <typename T, int NC>
void Decode_First_Line_Run(TBit_Reader& r, const THuffman_Table* const* tables, T* row, int x0, int x1,
                           std::int32_t initial) {
  T* s = row + std::size_t(x0) * NC;
  for (int c = 0; c < NC; ++c) s[c] = T(initial + Decode_Difference(r, *tables[c]));
  for (int x = x0 + 1; x < x1; ++x) {
    s += NC;
    for (int c = 0; c < NC; ++c) s[c] = T(std::int32_t(s[c - NC]) + Decode_Difference(r, *tables[c]));
  }
}

template <int PRED>
inline std::int32_t Predict(std::int32_t a, std::int32_t b, std::int32_t c) {
  if constexpr (PRED == 2)
    return b;
  else if constexpr (PRED == 3)
    return c;
  else if constexpr (PRED == 4)
    return a + b - c;
  else if constexpr (PRED == 5)
    return a + ((b - c) >> 1);
  else if constexpr (PRED == 6)
    return b + ((a - c) >> 1);
  else if constexpr (PRED == 7)
    return (a + b) >> 1;
  else
    return a;
}

// One run [x0, x1) of a later row: the first pixel of the row is predicted by the one above, the
// others by the predictor from left (a), above (b) and above left (c).
template <typename T, int NC, int PRED>
void Decode_Run(TBit_Reader& r, const THuffman_Table* const* tables, T* row, const T* above, int x0, int x1) {
  int x = x0;
  if (x == 0 && x < x1) {
    for (int c = 0; c < NC; ++c) row[c] = T(std::int32_t(above[c]) + Decode_Difference(r, *tables[c]));
    x = 1;
  }
  T* s = row + std::size_t(x) * NC;
  const T* u = above + std::size_t(x) * NC;
  for (; x < x1; ++x, s += NC, u += NC) {
    for (int c = 0; c < NC; ++c) {
      const std::int32_t p = Predict<PRED>(s[c - NC], u[c], u[c - NC]);
      s[c] = T(p + Decode_Difference(r, *tables[c]));
    }
  }
}

template <typename T, int NC>
void Decode_Run_Predicted(int predictor, TBit_Reader& r, const THuffman_Table* const* tables, T* row, const T* above,
                          int x0, int x1) {
  switch (predictor) {
    case 2: Decode_Run<T, NC, 2>(r, tables, row, above, x0, x1); break;
    case 3: Decode_Run<T, NC, 3>(r, tables, row, above, x0, x1); break;
    case 4: Decode_Run<T, NC, 4>(r, tables, row, above, x0, x1); break;
    case 5: Decode_Run<T, NC, 5>(r, tables, row, above, x0, x1); break;
    case 6: Decode_Run<T, NC, 6>(r, tables, row, above, x0, x1); break;
    case 7: Decode_Run<T, NC, 7>(r, tables, row, above, x0, x1); break;
    default: Decode_Run<T, NC, 1>(r, tables, row, above, x0, x1); break;
  }
}

struct TScan {
  TLossless_JPEG_Frame frame;
  const THuffman_Table* tables[3] = {};
  const std::uint8_t* data = nullptr;  // destuffed entropy-coded data, followed by kPadding zeros
  std::size_t data_length = 0;
  // Offsets in `data` where a restart marker stood, one bit a byte (empty without markers): an eighth
  // of the data, however many markers there are.
  std::vector<std::uint64_t> interval_starts;

  static constexpr std::size_t kNone = ~std::size_t(0);
  // The first offset at or after `at` where a restart marker stood; kNone when there is none.
  std::size_t Next_Interval_Start(std::size_t at) const {
    std::size_t word = at / 64;
    if (word >= interval_starts.size()) return kNone;
    std::uint64_t bits = interval_starts[word] & (~std::uint64_t(0) << (at % 64));
    while (bits == 0) {
      if (++word == interval_starts.size()) return kNone;
      bits = interval_starts[word];
    }
    return word * 64 + std::size_t(__builtin_ctzll(bits));
  }
};

// How far the samples came from the data.
struct TSamples_Outcome {
  Status status = Status::Decoded;  // Truncated or Restart_Marker_Missing at the first row that failed
  std::uint64_t rows = 0;           // whole rows before it
};

// Decodes every sample into `out`; the samples are written all the same when the data run out or a
// restart marker is missing, and the outcome says which came first and how many rows were whole.
//
// Two deliberate choices, made here:
// - Restart intervals are honoured as ITU-T T.81 says for every precision and component count: each
//   interval restarts at its marker and predicts its first pixel from the initial value. (Handling them
//   only for 8-bit grey would read the markers of other streams as data and corrupt every later pixel,
//   so no "may use restart markers" warning is needed or shown.)
// - Three-component streams of more than 8 bits are decoded like 8-bit colour: interleaved per pixel,
//   each component with its own table and predicted from the same component of its neighbours (not as
//   one run of samples with table 1, which mixes the components).
template <typename T, int NC>
TSamples_Outcome Decode_Samples(const TScan& scan, T* out) {
  const TLossless_JPEG_Frame& f = scan.frame;
  TBit_Reader r;
  r.base = scan.data;
  r.limit = scan.data + scan.data_length + 8;
  r.Start(scan.data);
  TSamples_Outcome outcome;
  const std::uint64_t data_bits = std::uint64_t(scan.data_length) * 8;
  std::size_t next_interval = 0;  // where to look for the next restart marker
  const std::int32_t initial = std::int32_t(1) << (f.Precision - f.Point_Transform - 1);
  const std::int64_t restart = f.Restart_Interval;
  std::int64_t left_in_interval = restart;
  const std::size_t row_length = std::size_t(f.Width) * NC;

  for (int y = 0; y < f.Height; ++y) {
    T* row = out + std::size_t(y) * row_length;
    const T* above = row - row_length;
    bool first_line = (y == 0);
    int x = 0;
    while (x < f.Width) {
      if (restart > 0 && left_in_interval == 0) {
        const std::uint64_t at = (r.Consumed_Bits() + 7) / 8;
        const std::size_t start = scan.Next_Interval_Start(std::max<std::size_t>(next_interval, at));
        if (start != TScan::kNone) {
          r.Start(scan.data + start);
          next_interval = start + 1;
        } else {  // the marker is missing: go on where the data stand
          if (outcome.status == Status::Decoded) outcome.status = Status::Restart_Marker_Missing;
          r.Start(scan.data + std::min<std::uint64_t>(at, scan.data_length));
        }
        left_in_interval = restart;
        first_line = true;
      }
      int n = f.Width - x;
      if (restart > 0 && left_in_interval < n) n = int(left_in_interval);
      if (first_line) {
        Decode_First_Line_Run<T, NC>(r, scan.tables, row, x, x + n, initial);
      } else {
        Decode_Run_Predicted<T, NC>(f.Predictor, r, scan.tables, row, above, x, x + n);
      }
      x += n;
      if (restart > 0) left_in_interval -= n;
    }
    if (outcome.status == Status::Decoded && r.Consumed_Bits() > data_bits) outcome.status = Status::Truncated;
    if (outcome.status == Status::Decoded) outcome.rows = std::uint64_t(y) + 1;
  }
  // Prediction works on the transformed samples; the output is brought back to the frame's scale.
  if (f.Point_Transform > 0) {
    const std::size_t n = std::size_t(f.Height) * row_length;
    for (std::size_t i = 0; i < n; ++i) out[i] = T(std::uint32_t(out[i]) << f.Point_Transform);
  }
  return outcome;
}

// --- Marker segments ------------------------------------------------------------------------------

inline int Read16(const std::uint8_t* p) { return (int(p[0]) << 8) | int(p[1]); }

bool Is_SOF(int m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

struct TParser {
  std::uint8_t* work = nullptr;  // the working copy (rewritten in place when stuffing is removed)
  std::size_t length = 0;
  bool verbose = false;
  TLossless_JPEG_Result* result = nullptr;
  THuffman_Table tables[kMax_Tables];
  int scan_components = 0;
  int scan_table_ids[4] = {};
  std::size_t entropy_start = 0;

  void Trace(const std::string& s) { result->Verbose_Text += s; }

  Status Read_DHT(std::size_t p, std::size_t end, int segment_length) {
    if (verbose) Trace("HuffmanLength" + std::to_string(segment_length) + ":");
    int count = 0;
    while (end - p > 17) {
      if (count == kMax_Tables) return Status::Huffman_Table_Corrupted;
      const int id = work[p];
      THuffman_Table t;
      int total = 0;
      for (int l = 1; l <= 16; ++l) {
        t.counts[l] = work[p + std::size_t(l)];
        total += t.counts[l];
      }
      p += 17;
      if (total > kMax_Symbols || std::size_t(total) > end - p) return Status::Huffman_Table_Corrupted;
      for (int i = 0; i < total; ++i) {
        if (work[p + std::size_t(i)] > 16) return Status::Huffman_Size_Corrupted;
        t.symbols[i] = work[p + std::size_t(i)];
      }
      p += std::size_t(total);
      const int slot = id & 0x0F;
      if (slot >= kMax_Tables || !Build_Table(t)) return Status::Huffman_Table_Corrupted;
      t.defined = true;
      tables[slot] = t;
      ++count;
    }
    return Status::Decoded;
  }

  // Reads the marker segments up to and including the scan header.
  Status Scan_Markers() {
    TLossless_JPEG_Frame& f = result->Frame;
    bool lossless = false;
    bool have_frame = false;
    std::size_t p = 2;  // the start-of-image marker is not checked
    while (p < length) {
      if (work[p++] != 0xFF) return Status::Not_JPEG;
      int m;
      do {  // 0xFF fill bytes may precede a marker code
        if (p >= length) return Status::Not_JPEG;
        m = work[p++];
      } while (m == 0xFF);
      if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
      if (length - p < 2) return Status::Not_JPEG;
      const int segment_length = Read16(work + p);
      if (segment_length < 2 || std::size_t(segment_length) > length - p) return Status::Not_JPEG;
      const std::size_t end = p + std::size_t(segment_length);
      const std::size_t body = p + 2;
      const std::size_t size = end - body;
      if (m == 0xC3) lossless = true;
      if (verbose) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", m);
        Trace(hex);
      }
      if (Is_SOF(m)) {
        if (size < 6) return Status::Not_JPEG;
        f.Precision = work[body];
        f.Height = Read16(work + body + 1);
        f.Width = Read16(work + body + 3);
        f.Components = work[body + 5];
        if (verbose)
          Trace("[precision:" + std::to_string(f.Precision) + " X*Y:" + std::to_string(f.Width) + "*" +
                std::to_string(f.Height) + "nFrames:" + std::to_string(f.Components) + "] ");
        if (!lossless || (f.Components != 1 && f.Components != 3)) return Status::Unsupported;
        if (size < 6 + 3 * std::size_t(f.Components)) return Status::Not_JPEG;
        if (f.Components == 3) {  // interleaved pixels need one sample per component in each unit
          for (int c = 0; c < 3; ++c)
            if (work[body + 7 + 3 * std::size_t(c)] != 0x11) return Status::Unsupported;
        }
        have_frame = true;
      } else if (m == 0xC4) {
        const Status s = Read_DHT(body, end, segment_length);
        if (s != Status::Decoded) return s;
      } else if (m == 0xDA) {
        if (size < 1) return Status::Not_JPEG;
        scan_components = work[body];
        if (scan_components < 1 || scan_components > 4 || size < 4 + 2 * std::size_t(scan_components))
          return Status::Not_JPEG;
        for (int c = 0; c < scan_components; ++c) scan_table_ids[c] = work[body + 2 + 2 * std::size_t(c)] >> 4;
        const std::size_t q = body + 1 + 2 * std::size_t(scan_components);
        f.Predictor = work[q];
        const int last = work[q + 2];
        f.Point_Transform = last & 0x0F;
        if (verbose)
          Trace("[Predictor: " + std::to_string(f.Predictor) + " PointTransform:" + std::to_string(last) + "] ");
        entropy_start = end;
        if (!have_frame) return Status::Not_JPEG;
        return Status::Decoded;
      } else if (m == 0xDD) {
        if (size < 2) return Status::Not_JPEG;
        f.Restart_Interval = Read16(work + body);
      }
      p = end;
    }
    return Status::Not_JPEG;  // no scan
  }

  // Removes byte stuffing in place and notes where restart intervals begin; stops at end of image or
  // any other marker. Returns the length of the data.
  std::size_t Unstuff(std::vector<std::uint64_t>& interval_starts) {
    std::uint8_t* const d = work + entropy_start;
    const std::size_t n = length - entropy_start;
    interval_starts.clear();
    std::size_t in = 0, out = 0;
    while (in < n) {
      const void* hit = std::memchr(d + in, 0xFF, n - in);
      const std::size_t run = hit ? std::size_t(static_cast<const std::uint8_t*>(hit) - (d + in)) : n - in;
      if (out != in) std::memmove(d + out, d + in, run);
      in += run;
      out += run;
      if (!hit) break;
      if (in + 1 >= n) {  // a lone 0xFF at the very end
        d[out++] = 0xFF;
        break;
      }
      const std::uint8_t code = d[in + 1];
      if (code == 0x00) {
        d[out++] = 0xFF;
        in += 2;
      } else if (code >= 0xD0 && code <= 0xD7) {
        if (interval_starts.empty()) interval_starts.assign(n / 64 + 1, 0);
        interval_starts[out / 64] |= std::uint64_t(1) << (out % 64);
        in += 2;
      } else if (code == 0xFF) {
        in += 1;
      } else {
        break;
      }
    }
    return out;
  }
};

// Decodes the working copy `work` (`length` bytes followed by kPadding bytes of room).
Status Decode_Copy(std::uint8_t* work, std::size_t length, void* destination, std::size_t destination_bytes,
                   TLossless_JPEG_Result& result, bool verbose) {
  auto parser = std::make_unique<TParser>();
  parser->work = work;
  parser->length = length;
  parser->verbose = verbose;
  parser->result = &result;
  const Status s = parser->Scan_Markers();
  if (s != Status::Decoded) return s;

  TScan scan;
  scan.frame = result.Frame;
  const TLossless_JPEG_Frame& f = scan.frame;
  // A deliberate check: the frame must lie in the range T.81 allows for lossless streams (precision 2 to
  // 16, a point transform below it, at least one row and column, the scan holding the frame's
  // components); other SOF values are refused rather than decoded with a negative shift.
  if (f.Precision < 2 || f.Precision > 16 || f.Point_Transform >= f.Precision || f.Width < 1 || f.Height < 1 ||
      parser->scan_components != f.Components)
    return Status::Unsupported;
  // Likewise a predictor outside 1 to 7 is refused with its own status instead of being decoded as
  // predictor 1, which gives wrong samples without a word.
  if (f.Predictor < 1 || f.Predictor > 7) return Status::Unsupported_Predictor;
  if (destination == nullptr || f.Byte_Count() > destination_bytes) return Status::Destination_Too_Small;

  const THuffman_Table* first_defined = nullptr;
  for (const THuffman_Table& t : parser->tables)
    if (t.defined && !first_defined) first_defined = &t;
  if (!first_defined) return Status::No_Huffman_Tables;
  // Each scan component uses the table its selector names (T.81), falling back to the first table
  // defined, rather than pairing component k with table k.
  for (int c = 0; c < f.Components; ++c) {
    const int id = parser->scan_table_ids[c];
    scan.tables[c] = id < kMax_Tables && parser->tables[id].defined ? &parser->tables[id] : first_defined;
  }

  scan.data_length = parser->Unstuff(scan.interval_starts);
  scan.data = work + parser->entropy_start;
  std::memset(work + parser->entropy_start + scan.data_length, 0, kPadding);

  TSamples_Outcome outcome;
  if (f.Precision == 8) {
    auto* out = static_cast<std::uint8_t*>(destination);
    outcome =
        f.Components == 3 ? Decode_Samples<std::uint8_t, 3>(scan, out) : Decode_Samples<std::uint8_t, 1>(scan, out);
  } else if (reinterpret_cast<std::uintptr_t>(destination) % alignof(std::uint16_t) == 0) {
    auto* out = static_cast<std::uint16_t*>(destination);
    outcome =
        f.Components == 3 ? Decode_Samples<std::uint16_t, 3>(scan, out) : Decode_Samples<std::uint16_t, 1>(scan, out);
  } else {
    std::vector<std::uint16_t> aligned(f.Sample_Count());
    outcome = f.Components == 3 ? Decode_Samples<std::uint16_t, 3>(scan, aligned.data())
                                : Decode_Samples<std::uint16_t, 1>(scan, aligned.data());
    std::memcpy(destination, aligned.data(), f.Byte_Count());
  }
  result.Samples_From_Data = outcome.rows * std::uint64_t(f.Width) * std::uint64_t(f.Components);
  return outcome.status;
}

TLossless_JPEG_Result Finish(TLossless_JPEG_Result r, bool silent) {
  const std::string text = Lossless_JPEG_Message(r);
  if (!text.empty()) Show_Plain_Message(kCaption, text, silent);
  return r;
}

}  // namespace

std::string Lossless_JPEG_Message(const TLossless_JPEG_Result& result) {
  const TLossless_JPEG_Frame& f = result.Frame;
  switch (result.Status) {
    case Status::Decoded: return {};
    case Status::Truncated: return kMsg_Truncated;
    case Status::Restart_Marker_Missing: return kMsg_Restart_Missing;
    case Status::Unsupported_Predictor:
      return "The lossless JPEG predictor " + std::to_string(f.Predictor) + " is not one of 1 to 7.";
    case Status::Not_JPEG: return kMsg_Not_JPEG;
    case Status::Unsupported: return kMsg_Unsupported;
    case Status::Destination_Too_Small:
      return "The lossless JPEG frame of " + std::to_string(f.Width) + " x " + std::to_string(f.Height) + " pixels (" +
             std::to_string(f.Components) + " x " + std::to_string(f.Precision) + " bits) is larger than the image.";
    case Status::Huffman_Table_Corrupted: return kMsg_Table_Corrupted;
    case Status::Huffman_Size_Corrupted: return kMsg_Size_Corrupted;
    case Status::No_Huffman_Tables: return kMsg_No_Tables;
  }
  return {};
}

TLossless_JPEG_Result Decode_Lossless_JPEG_Memory(const std::uint8_t* Data, std::size_t Length, void* Destination,
                                                  std::size_t Destination_Bytes, bool Verbose, bool Silent) {
  TLossless_JPEG_Result result;
  if (Data == nullptr || Length < kMin_Length) return Finish(result, Silent);
  const std::unique_ptr<std::uint8_t[]> work(new std::uint8_t[Length + kPadding]);
  std::memcpy(work.get(), Data, Length);
  result.Status = Decode_Copy(work.get(), Length, Destination, Destination_Bytes, result, Verbose);
  return Finish(result, Silent);
}

TLossless_JPEG_Result Decode_Lossless_JPEG_In_Place(std::uint8_t* Data, std::size_t Length, void* Destination,
                                                    std::size_t Destination_Bytes, bool Verbose, bool Silent) {
  TLossless_JPEG_Result result;
  if (Data == nullptr || Length < kMin_Length) return Finish(result, Silent);
  result.Status = Decode_Copy(Data, Length, Destination, Destination_Bytes, result, Verbose);
  return Finish(result, Silent);
}

TLossless_JPEG_Result Decode_Lossless_JPEG(std::istream& Stream, void* Destination, std::size_t Destination_Bytes,
                                           std::int64_t Offset, std::int64_t Length, bool Verbose, bool Silent) {
  TLossless_JPEG_Result result;
  if (Length < std::int64_t(kMin_Length) || Offset < 0) return Finish(result, Silent);
  Stream.clear();
  Stream.seekg(0, std::ios::end);
  const std::streamoff size = Stream.tellg();
  if (!Stream || size < 0 || Length > std::int64_t(size) - Offset) {
    Stream.clear();
    return Finish(result, Silent);
  }
  // Not zero-filled: the decoder reads only the bytes read here and the padding it clears itself.
  const std::unique_ptr<std::uint8_t[]> work(new std::uint8_t[std::size_t(Length) + kPadding]);
  Stream.seekg(Offset, std::ios::beg);
  Stream.read(reinterpret_cast<char*>(work.get()), std::streamsize(Length));
  if (Stream.gcount() != std::streamsize(Length)) {
    Stream.clear();
    return Finish(result, Silent);
  }
  result.Status = Decode_Copy(work.get(), std::size_t(Length), Destination, Destination_Bytes, result, Verbose);
  return Finish(result, Silent);
}

}  // namespace qrn
