// Hand-made streams: exact values of tiny streams, restart intervals, table selection and damaged
// streams. The round trips through real encoders are in Lossless_JPEG_Round_Trip_Test.cpp.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Lossless_JPEG_Test_Encoder.h"
#include "base/Message_Sink_Unit.h"
#include "readers/Lossless_JPEG_Unit.h"

using namespace qrn;
using namespace qrn_test;
using Status = TLossless_JPEG_Status;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Parts of a tiny stream: two samples in one row, one table with the codes 0 (category 2) and
// 1 (category 0), and the entropy byte 0111 1111: difference +3, then 0, then padding.
struct TTiny {
  // 0xC3 is the lossless Huffman frame marker; the damage cases switch it to 0xC0 for a baseline
  // frame that must be refused.
  int sof = 0xC3;
  int precision = 16;
  int height = 1;
  int width = 2;
  int components = 1;
  bool dht = true;
  // Each entry holds one table's raw bytes: identifier byte, sixteen counts for code lengths 1 to
  // 16, then the symbols. All entries go into a single DHT segment, so several entries give
  // several tables in one segment.
  std::vector<Bytes> tables = {{0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}};
  int scan_components = 1;
  // Predictor 1 predicts the second sample from the first, so both decode equal when the second
  // difference is 0.
  int predictor = 1;
  int point_transform = 0;
  Bytes data = {0x7F};

  // Length fields are computed from components and scan_components, so those headers stay
  // consistent. Every other field is written as given, cut to a byte, even when out of range; the
  // damage cases rely on that.
  Bytes Build() const {
    Bytes b = {0xFF,
               0xD8,
               0xFF,
               std::uint8_t(sof),
               0,
               std::uint8_t(8 + 3 * components),
               std::uint8_t(precision),
               std::uint8_t(height >> 8),
               std::uint8_t(height),
               std::uint8_t(width >> 8),
               std::uint8_t(width),
               std::uint8_t(components)};
    // Components are numbered from 1, with sampling 0x11 and quantisation table 0.
    for (int c = 0; c < components; ++c) b.insert(b.end(), {std::uint8_t(c + 1), 0x11, 0});
    if (dht) {
      Bytes all;
      for (const Bytes& t : tables) all.insert(all.end(), t.begin(), t.end());
      // The DHT length counts its own two bytes: the default table's 19 bytes give 21.
      b.insert(b.end(), {0xFF, 0xC4, std::uint8_t((all.size() + 2) >> 8), std::uint8_t(all.size() + 2)});
      b.insert(b.end(), all.begin(), all.end());
    }
    b.insert(b.end(), {0xFF, 0xDA, 0, std::uint8_t(6 + 2 * scan_components), std::uint8_t(scan_components)});
    // Each scan component selects table 0 (selector byte 0x00).
    for (int c = 0; c < scan_components; ++c) b.insert(b.end(), {std::uint8_t(c + 1), 0x00});
    b.insert(b.end(), {std::uint8_t(predictor), 0, std::uint8_t(point_transform)});
    b.insert(b.end(), data.begin(), data.end());
    // Without the DHT segment the default stream is 28 bytes, so the loop below puts four 0xFF
    // fill bytes in front of this EOI to reach 32.
    b.insert(b.end(), {0xFF, 0xD9});
    while (b.size() < 32) b.insert(b.end() - 2, 0xFF);  // fill bits after the data keep the stream long enough
    return b;
  }
};

// Records the messages and restores the default sink afterwards.
class TSink_Guard {
 public:
  // Every message goes to the member sink while the guard lives. The destructor's body runs before
  // the member is destroyed, so the sink is removed before it goes away.
  TSink_Guard() { Set_Message_Sink(&sink); }
  ~TSink_Guard() { Set_Message_Sink(nullptr); }
  // Returns the texts of the recorded messages, in the order the sink holds them.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : sink.shown) t.push_back(r.text);
    return t;
  }
  TScripted_Message_Sink sink;
};

// Deterministic random walk of n samples within `bits` bits. On each step, 1 in 16 jumps to a
// random value, 1 in 16 moves half the range, and the rest move by -4 to +4, wrapping through the
// mask. With 8 bits, a walk at 2 stepping -4 lands on 254. Jumps and wraps produce large
// differences that need high categories, and the same seed always gives the same samples.
std::vector<std::uint32_t> Random_Samples(std::size_t n, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> v(n);
  const std::uint32_t top = (1u << bits) - 1;
  std::uint32_t walk = top / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const int kind = int(rng() % 16);
    if (kind == 0)
      walk = rng() & top;  // a jump anywhere
    else if (kind == 1)
      walk = (walk + (top + 1) / 2) & top;  // half the range away
    else
      walk = (walk + (rng() % 9) - 4) & top;  // small steps
    v[i] = walk;
  }
  return v;
}

// Decodes `stream` and checks the samples against `source` without the low bits the point transform
// dropped.
void Expect_Decodes_To(const Bytes& stream, const std::vector<std::uint32_t>& source, const TTest_Options& o) {
  // Samples take one byte at precision 8 and two otherwise. The word buffer is rounded up and
  // filled with 0xABAB: 1200 8-bit samples need 1200 bytes, that is 600 words.
  const std::size_t bytes = source.size() * (o.precision == 8 ? 1 : 2);
  std::vector<std::uint16_t> out((bytes + 1) / 2, 0xABAB);
  TSink_Guard g;
  const auto r = Decode_Lossless_JPEG_Memory(stream.data(), stream.size(), out.data(), bytes);
  ASSERT_EQ(r.Status, Status::Decoded);
  // A successful decode must show no message at all.
  EXPECT_TRUE(g.sink.shown.empty());
  EXPECT_EQ(r.Frame.Restart_Interval, o.restart_interval);
  // With 8-bit output the samples are packed one per byte, so they are read through a byte
  // pointer.
  const auto* p8 = reinterpret_cast<const std::uint8_t*>(out.data());
  std::size_t bad = 0, first = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::uint32_t got = o.precision == 8 ? p8[i] : out[i];
    // Decoded samples come back shifted up by the point transform, so the source loses its low Pt
    // bits before the comparison: with Pt 1, a source value of 7 must decode as 6. The test `bad++
    // == 0` is true only at the first mismatch, so `first` keeps that index.
    if (got != (source[i] >> o.point_transform << o.point_transform) && bad++ == 0) first = i;
  }
  EXPECT_EQ(bad, 0u) << "first wrong sample " << first;
}

// Returns the index of the first 0xFF followed by `marker`, or b.size() when there is none.
// Callers compare the result with the size before using it.
std::size_t Find(const Bytes& b, std::uint8_t marker) {
  for (std::size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return b.size();
}

// --- Exact values -----------------------------------------------------------------------------------

struct TFirst_Sample_Case {
  int precision, point_transform;
  std::uint32_t expected;
};

// Gives each parameter a readable name in test output.
void PrintTo(const TFirst_Sample_Case& c, std::ostream* os) { *os << "P" << c.precision << " Pt" << c.point_transform; }

class LosslessJPEGFirstSample : public ::testing::TestWithParam<TFirst_Sample_Case> {};

// The first sample is predicted from half the transformed range (2^(P - Pt - 1)); the tiny stream's
// difference of 3 is added to it and the sum is shifted back by Pt.
TEST_P(LosslessJPEGFirstSample, StartsFromHalfTheTransformedRange) {
  const auto c = GetParam();
  TTiny t;
  t.precision = c.precision;
  t.point_transform = c.point_transform;
  const Bytes s = t.Build();
  // Four bytes: two 16-bit samples, or two bytes followed by untouched fill for 8-bit output.
  std::uint16_t out[2] = {0xABAB, 0xABAB};
  const auto r = Decode_Lossless_JPEG_Memory(s.data(), s.size(), out, sizeof out);
  ASSERT_EQ(r.Status, Status::Decoded);
  EXPECT_EQ(r.Frame.Precision, c.precision);
  // Both samples are equal: the second difference is 0, and predictor 1 takes the left sample.
  if (c.precision == 8) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(out);
    EXPECT_EQ(p[0], c.expected);
    EXPECT_EQ(p[1], c.expected);
    EXPECT_EQ(p[2], 0xAB);  // 8-bit output: one byte per sample, nothing beyond
  } else {
    EXPECT_EQ(out[0], c.expected);
    EXPECT_EQ(out[1], c.expected);
  }
}

// Each expected value is (2^(P - Pt - 1) + 3) << Pt. For example, P 12 Pt 2 gives 512 + 3 = 515,
// times 4 = 2060, and P 8 Pt 4 gives 8 + 3 = 11, times 16 = 176.
INSTANTIATE_TEST_SUITE_P(Precisions, LosslessJPEGFirstSample,
                         ::testing::Values(TFirst_Sample_Case{16, 0, 32768 + 3}, TFirst_Sample_Case{12, 0, 2048 + 3},
                                           TFirst_Sample_Case{12, 2, (512 + 3) * 4}, TFirst_Sample_Case{8, 0, 128 + 3},
                                           TFirst_Sample_Case{8, 4, (8 + 3) * 16}, TFirst_Sample_Case{7, 0, 64 + 3},
                                           TFirst_Sample_Case{2, 1, (1 + 3) * 2}));

TEST(LosslessJPEGDecode, VerboseTraceNamesMarkersAndHeaders) {
  TTiny t;
  t.point_transform = 2;
  const Bytes s = t.Build();
  std::uint16_t out[2];
  // The last argument asks for the trace. The expected text is matched exactly, including the
  // point transform of 2; without the flag the trace stays empty.
  const auto r = Decode_Lossless_JPEG_Memory(s.data(), s.size(), out, sizeof out, true);
  ASSERT_EQ(r.Status, Status::Decoded);
  EXPECT_EQ(r.Verbose_Text, "C3[precision:16 X*Y:2*1nFrames:1] C4HuffmanLength21:DA[Predictor: 1 PointTransform:2] ");
  const auto quiet = Decode_Lossless_JPEG_Memory(s.data(), s.size(), out, sizeof out, false);
  EXPECT_TRUE(quiet.Verbose_Text.empty());
}

TEST(LosslessJPEGDecode, StuffedBytesAndFillBytes) {
  TTest_Options o;
  o.precision = 8;
  o.width = 40;
  o.height = 30;
  const auto src = Random_Samples(1200, 8, 7);
  Bytes s = TTest_Encoder::Encode(src, o);
  const std::size_t sos = Find(s, 0xDA);
  bool stuffed = false;
  // The search starts past the 10-byte one-component scan header. The test encoder writes 0x00
  // after each 0xFF data byte, so this pair shows that stuffing happened.
  for (std::size_t i = sos + 14; i + 1 < s.size(); ++i) stuffed |= s[i] == 0xFF && s[i + 1] == 0x00;
  ASSERT_TRUE(stuffed) << "the data should hold a stuffed 0xFF";
  Expect_Decodes_To(s, src, o);
  // The two 0xFF bytes go in front of the scan marker's own 0xFF, and the same samples must still
  // come back.
  s.insert(s.begin() + std::ptrdiff_t(sos), {0xFF, 0xFF});  // fill bytes before a marker
  Expect_Decodes_To(s, src, o);
}

// A selection value outside 1 to 7 is no lossless predictor: the stream is refused with its own text
// (decoding it as predictor 1 would give wrong samples without a word) and the destination is kept.
TEST(LosslessJPEGDecode, UnknownSelectionValueIsRefused) {
  TTest_Options o;
  o.width = 9;
  o.height = 7;
  const auto src = Random_Samples(63, 16, 3);
  for (std::uint8_t ss : {0, 8, 200}) {
    Bytes s = TTest_Encoder::Encode(src, o);
    // Offset 7 from the scan marker is the predictor byte, after 0xFF, 0xDA, two length bytes, the
    // component count, the component identifier and the table selector.
    s[Find(s, 0xDA) + 7] = ss;
    std::vector<std::uint16_t> out(63, 0xABAB);
    TSink_Guard g;
    const auto r = Decode_Lossless_JPEG_Memory(s.data(), s.size(), out.data(), out.size() * 2);
    EXPECT_EQ(r.Status, Status::Unsupported_Predictor);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{"The lossless JPEG predictor " + std::to_string(ss) +
                                                  " is not one of 1 to 7."});
    // A refused stream writes nothing into the destination.
    EXPECT_EQ(out, std::vector<std::uint16_t>(63, 0xABAB));
  }
}

TEST(LosslessJPEGDecode, UnalignedSixteenBitDestination) {
  TTest_Options o;
  o.width = 5;
  o.height = 4;
  const auto src = Random_Samples(20, 16, 9);
  const Bytes s = TTest_Encoder::Encode(src, o);
  // The destination starts at byte 1 of a 41-byte buffer, so the 16-bit samples are misaligned.
  // out[0] must keep 0xAB, and the memcpy reads each sample in native byte order without an
  // unaligned load.
  std::vector<std::uint8_t> out(41, 0xAB);
  ASSERT_EQ(Decode_Lossless_JPEG_Memory(s.data(), s.size(), out.data() + 1, 40).Status, Status::Decoded);
  EXPECT_EQ(out[0], 0xAB);
  for (std::size_t i = 0; i < 20; ++i) {
    std::uint16_t v;
    std::memcpy(&v, out.data() + 1 + 2 * i, 2);
    EXPECT_EQ(v, src[i]) << i;
  }
}

TEST(LosslessJPEGDecode, ReadsTheFrameAtItsOffsetInAStream) {
  TTest_Options o;
  o.width = 6;
  o.height = 5;
  o.predictor = 4;
  const auto src = Random_Samples(30, 16, 4);
  const Bytes s = TTest_Encoder::Encode(src, o);
  // 1000 bytes come before the frame and 77 bytes of 0xFF after it, so the decoder must start at
  // the offset and stop after the given length.
  std::string file(1000, 'x');
  file += std::string(s.begin(), s.end());
  file += std::string(77, '\xFF');
  std::istringstream stream(file);
  std::uint16_t out[30];
  TSink_Guard g;
  const auto r = Decode_Lossless_JPEG(stream, out, sizeof out, 1000, std::int64_t(s.size()), false);
  ASSERT_EQ(r.Status, Status::Decoded);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(out[i], src[std::size_t(i)]);
  // A frame that reaches past the end of the file is refused before anything is allocated or read.
  const auto past = Decode_Lossless_JPEG(stream, out, sizeof out, 1000, std::int64_t(s.size()) + 78, false);
  EXPECT_EQ(past.Status, Status::Not_JPEG);
  // Offset 5 with a length of 2^40 is far beyond the file. Both refusals give the same status and
  // text, once each, while the good decode above added no message.
  const auto huge = Decode_Lossless_JPEG(stream, out, sizeof out, 5, std::int64_t(1) << 40, false);
  EXPECT_EQ(huge.Status, Status::Not_JPEG);
  EXPECT_EQ(g.Texts(), std::vector<std::string>(2, "Unable to read this file - is this really a JPEG image?"));
}

// --- Huffman table selection ------------------------------------------------------------------------

TEST(LosslessJPEGTables, EachComponentUsesTheTableItsScanSelects) {
  TTest_Options o;
  o.precision = 8;
  o.components = 3;
  o.width = 23;
  o.height = 11;
  o.predictor = 6;
  // Long gets identifier 2, Reversed 0 and Short 1. The components select 0, 1 and 2, so component
  // 1 decodes with Reversed, component 2 with Short and component 3 with Long. Reversed shares
  // Long's lengths, so taking the wrong one of the two yields wrong categories and wrong samples.
  o.tables = {Long_Code_Table(), Reversed_Table(), Short_Code_Table()};
  o.table_ids = {2, 0, 1};
  o.component_tables = {0, 1, 2};
  o.one_segment_per_table = true;
  const auto src = Random_Samples(23 * 11 * 3, 8, 11);
  Expect_Decodes_To(TTest_Encoder::Encode(src, o), src, o);
  // The same three tables, now together in one DHT segment.
  o.one_segment_per_table = false;
  Expect_Decodes_To(TTest_Encoder::Encode(src, o), src, o);
}

TEST(LosslessJPEGTables, ALaterSegmentReplacesATableWithTheSameIdentifier) {
  TTest_Options o;
  o.width = 17;
  o.height = 9;
  o.tables = {Reversed_Table(), Long_Code_Table()};
  // Both tables take identifier 0, in separate segments. The encoder codes with the later one,
  // Long, so the decoder must let it replace Reversed.
  o.table_ids = {0, 0};
  o.component_tables = {0};
  o.one_segment_per_table = true;
  const auto src = Random_Samples(17 * 9, 16, 12);
  Expect_Decodes_To(TTest_Encoder::Encode(src, o), src, o);
}

TEST(LosslessJPEGTables, AnUndefinedSelectionFallsBackToTheFirstTable) {
  TTest_Options o;
  o.width = 8;
  o.height = 8;
  o.tables = {Short_Code_Table()};
  o.table_ids = {1};
  o.component_tables = {1};
  const auto src = Random_Samples(64, 16, 13);
  Bytes s = TTest_Encoder::Encode(src, o);
  // Offset 6 from the scan marker is the table selector; 0x30 puts 3 in its high nibble. The
  // expected samples are those coded with the single table, identifier 1.
  s[Find(s, 0xDA) + 6] = 0x30;  // component 1 selects table 3, which is not there
  Expect_Decodes_To(s, src, o);
}

// --- Restart intervals ------------------------------------------------------------------------------

struct TRestart_Case {
  int precision, components, width, height, interval, predictor;
};

void PrintTo(const TRestart_Case& c, std::ostream* os) {
  *os << "P" << c.precision << " F" << c.components << " " << c.width << "x" << c.height << " interval " << c.interval
      << " predictor " << c.predictor;
}

class LosslessJPEGRestart : public ::testing::TestWithParam<TRestart_Case> {};

TEST_P(LosslessJPEGRestart, EveryIntervalStartsAfresh) {
  const auto c = GetParam();
  TTest_Options o;
  o.precision = c.precision;
  o.components = c.components;
  o.width = c.width;
  o.height = c.height;
  o.restart_interval = c.interval;
  o.predictor = c.predictor;
  // Predictor 3 runs with a point transform of 1, so transformed values also meet restarts.
  o.point_transform = c.predictor == 3 ? 1 : 0;
  o.tables = {Long_Code_Table(), Short_Code_Table()};
  o.table_ids = {0, 1};
  // Component 1 uses identifier 0 (Long); components 2 and 3 use identifier 1 (Short).
  o.component_tables = {0, 1, 1};
  const auto src = Random_Samples(std::size_t(c.width * c.height * c.components), c.precision, unsigned(c.interval));
  const Bytes s = TTest_Encoder::Encode(src, o);
  // 0xD0 is the first restart marker, so at least one interval must end inside the image.
  ASSERT_LT(Find(s, 0xD0), s.size()) << "the stream should hold restart markers";
  Expect_Decodes_To(s, src, o);
}

// Intervals equal to the width restart every row, and multiples of the width restart every few
// rows. An interval of 7 with width 20 puts markers before pixels 7 and 14 of row 0 and before
// pixel 1 of row 1.
INSTANTIATE_TEST_SUITE_P(Intervals, LosslessJPEGRestart,
                         ::testing::Values(TRestart_Case{8, 1, 31, 12, 31, 1}, TRestart_Case{8, 1, 31, 12, 62, 4},
                                           TRestart_Case{8, 3, 19, 10, 19, 7}, TRestart_Case{16, 1, 25, 14, 50, 5},
                                           TRestart_Case{16, 1, 25, 14, 25, 7}, TRestart_Case{12, 1, 16, 20, 48, 6},
                                           TRestart_Case{16, 3, 13, 9, 26, 2}, TRestart_Case{16, 1, 20, 10, 7, 3},
                                           TRestart_Case{8, 3, 20, 10, 13, 4}, TRestart_Case{16, 1, 12, 11, 36, 1}));

TEST(LosslessJPEGRestart, MissingMarkerIsReportedNotFatal) {
  TTest_Options o;
  o.width = 10;
  o.height = 6;
  // 60 pixels at 20 per interval make three intervals, with 0xD0 after pixel 20 and 0xD1 after
  // pixel 40.
  o.restart_interval = 20;
  const auto src = Random_Samples(60, 16, 5);
  Bytes s = TTest_Encoder::Encode(src, o);
  const std::size_t rst = Find(s, 0xD1);  // drop the second marker
  ASSERT_LT(rst, s.size());
  s.erase(s.begin() + std::ptrdiff_t(rst), s.begin() + std::ptrdiff_t(rst) + 2);
  std::uint16_t out[60];
  TSink_Guard g;
  const auto r = Decode_Lossless_JPEG_Memory(s.data(), s.size(), out, sizeof out);
  EXPECT_EQ(r.Status, Status::Restart_Marker_Missing);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], src[std::size_t(i)]) << i;  // the first two intervals are intact
  // The 40 samples decoded before the missing marker still count as data; the status reports the
  // gap without losing them.
  EXPECT_EQ(r.Samples_From_Data, 40u);
  EXPECT_EQ(g.Texts(), std::vector<std::string>{"A restart marker of the lossless JPEG data is missing."});
}

// --- Damaged streams --------------------------------------------------------------------------------

struct TDamage_Case {
  const char* name;
  Bytes stream;
  Status status;
  const char* message;
};

void PrintTo(const TDamage_Case& c, std::ostream* os) { *os << c.name; }

// Expected message texts, compared exactly.
const char* const kNot_JPEG = "Unable to read this file - is this really a JPEG image?";
const char* const kUnsupported = "Unable to extract this file format.";
const char* const kTable = "Huffman table corrupted.";
const char* const kSizes = "Huffman size array corrupted.";
const char* const kNo_Tables = "Lossless JPEG decoding error: no Huffman tables.";
const char* const kTruncated = "The lossless JPEG data end before the last sample.";

// Pads the counts with zeros to 16 lengths and appends the symbols unchanged, with no check that
// they agree; several damage cases depend on that.
Bytes Table(std::uint8_t id, std::vector<std::uint8_t> counts, std::vector<std::uint8_t> symbols) {
  Bytes t{id};
  counts.resize(16, 0);
  t.insert(t.end(), counts.begin(), counts.end());
  t.insert(t.end(), symbols.begin(), symbols.end());
  return t;
}

std::vector<TDamage_Case> Damage_Cases() {
  std::vector<TDamage_Case> v;
  // Builds the tiny stream after one change, so each case differs from a decodable stream in the
  // field it names.
  auto tiny = [](auto change) {
    TTiny t;
    change(t);
    return t.Build();
  };
  const Bytes good = TTiny().Build();
  // 31 bytes, one fewer than the 32 that Build always reaches.
  v.push_back({"Short", Bytes(good.begin(), good.begin() + 31), Status::Not_JPEG, kNot_JPEG});
  {
    Bytes b = good;
    // Byte 2 is the 0xFF in front of the frame marker.
    b[2] = 0x00;  // no 0xFF before the first marker
    v.push_back({"NoMarker", b, Status::Not_JPEG, kNot_JPEG});
  }
  {
    Bytes b = good;
    // Byte 4 is the high byte of the frame length, which becomes 0x7F0B, far beyond the 51-byte
    // stream.
    b[4] = 0x7F;  // the frame header's length runs past the end
    v.push_back({"SegmentPastEnd", b, Status::Not_JPEG, kNot_JPEG});
  }
  {
    Bytes b = good;
    // Cut at the scan marker, then padded with 0xFF to 40 bytes.
    b.resize(Find(b, 0xDA));  // headers only
    while (b.size() < 40) b.push_back(0xFF);
    v.push_back({"NoScan", b, Status::Not_JPEG, kNot_JPEG});
  }
  {
    Bytes b = good;
    const std::size_t sos = Find(b, 0xDA);
    // Offset 3 is the low length byte; 5 is below the 8 bytes a one-component scan header needs.
    b[sos + 3] = 5;  // a scan header too short for its fields
    v.push_back({"ShortScanHeader", b, Status::Not_JPEG, kNot_JPEG});
  }
  v.push_back({"Baseline", tiny([](TTiny& t) { t.sof = 0xC0; }), Status::Unsupported, kUnsupported});
  v.push_back({"TwoComponents", tiny([](TTiny& t) {
                 t.components = 2;
                 t.scan_components = 2;
               }),
               Status::Unsupported, kUnsupported});
  v.push_back({"FourComponents", tiny([](TTiny& t) {
                 t.components = 4;
                 t.scan_components = 4;
               }),
               Status::Unsupported, kUnsupported});
  // The frame declares three components, but the scan keeps its default of one.
  v.push_back({"ScanOfOneOfThree", tiny([](TTiny& t) { t.components = 3; }), Status::Unsupported, kUnsupported});
  v.push_back({"PointTransformEqualsPrecision", tiny([](TTiny& t) {
                 t.precision = 8;
                 t.point_transform = 8;
               }),
               Status::Unsupported, kUnsupported});
  v.push_back({"PointTransformAbovePrecision", tiny([](TTiny& t) {
                 t.precision = 12;
                 t.point_transform = 15;
               }),
               Status::Unsupported, kUnsupported});
  // Precisions 2 and 16 decode in the first-sample cases; 1 and 17 must be refused.
  v.push_back({"PrecisionOne", tiny([](TTiny& t) { t.precision = 1; }), Status::Unsupported, kUnsupported});
  v.push_back({"PrecisionSeventeen", tiny([](TTiny& t) { t.precision = 17; }), Status::Unsupported, kUnsupported});
  v.push_back({"ZeroWidth", tiny([](TTiny& t) { t.width = 0; }), Status::Unsupported, kUnsupported});
  v.push_back({"ZeroHeight", tiny([](TTiny& t) { t.height = 0; }), Status::Unsupported, kUnsupported});
  // Three 16-bit samples need 6 bytes, and the test destination holds 4.
  v.push_back({"LargerThanDestination", tiny([](TTiny& t) { t.width = 3; }), Status::Destination_Too_Small,
               "The lossless JPEG frame of 3 x 1 pixels (1 x 16 bits) is larger than the image."});
  // 65535 x 65535 pixels of three 16-bit samples; the message states the frame as declared.
  v.push_back({"HugeFrame", tiny([](TTiny& t) {
                 t.width = 65535;
                 t.height = 65535;
                 t.components = 3;
                 t.scan_components = 3;
               }),
               Status::Destination_Too_Small,
               "The lossless JPEG frame of 65535 x 65535 pixels (3 x 16 bits) is larger than the image."});
  v.push_back({"PredictorNine", tiny([](TTiny& t) { t.predictor = 9; }), Status::Unsupported_Predictor,
               "The lossless JPEG predictor 9 is not one of 1 to 7."});
  v.push_back({"PredictorZero", tiny([](TTiny& t) { t.predictor = 0; }), Status::Unsupported_Predictor,
               "The lossless JPEG predictor 0 is not one of 1 to 7."});
  // The counts add up to 2 + 16 = 18 codes, above 17.
  v.push_back({"CountsAbove17", tiny([](TTiny& t) {
                 t.tables = {Table(0, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}, {2, 0})};
               }),
               Status::Huffman_Table_Corrupted, kTable});
  // Three codes of length 1 requested, where only two exist.
  v.push_back({"OverSubscribed", tiny([](TTiny& t) {
                 t.tables = {Table(0, {3}, {2, 0, 1})};
               }),
               Status::Huffman_Table_Corrupted, kTable});
  // One code at each length from 1 to 7 uses 127/128 of the code space, leaving room for two
  // length-8 codes; three overflow it.
  v.push_back({"OverSubscribedLong", tiny([](TTiny& t) {
                 t.tables = {Table(0, {1, 1, 1, 1, 1, 1, 1, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})};
               }),
               Status::Huffman_Table_Corrupted, kTable});
  // The counts promise four symbols, but the segment holds two, so the remaining symbols would
  // have to come from bytes beyond the segment.
  v.push_back({"SymbolsPastSegment", tiny([](TTiny& t) {
                 t.tables = {Table(0, {0, 4}, {1, 2})};
                 t.data = {0x7F, 0xFF, 0xFF};
               }),
               Status::Huffman_Table_Corrupted, kTable});
  // Five tables, all with identifier 0, in one segment.
  v.push_back({"FiveTables", tiny([](TTiny& t) {
                 const Bytes one = Table(0, {2}, {2, 0});
                 t.tables = {one, one, one, one, one};
               }),
               Status::Huffman_Table_Corrupted, kTable});
  v.push_back({"TableIdentifierFour", tiny([](TTiny& t) {
                 t.tables = {Table(4, {2}, {2, 0})};
               }),
               Status::Huffman_Table_Corrupted, kTable});
  // Category 17 is above the largest category, 16.
  v.push_back({"SymbolAbove16", tiny([](TTiny& t) {
                 t.tables = {Table(0, {2}, {2, 17})};
               }),
               Status::Huffman_Size_Corrupted, kSizes});
  v.push_back({"NoTables", tiny([](TTiny& t) { t.dht = false; }), Status::No_Huffman_Tables, kNo_Tables});
  return v;
}

class LosslessJPEGDamage : public ::testing::TestWithParam<TDamage_Case> {};

TEST_P(LosslessJPEGDamage, FailsWithItsMessageAndLeavesTheDestination) {
  const TDamage_Case& c = GetParam();
  // Two samples, matching the 4-byte destination passed below.
  std::vector<std::uint16_t> out(2, 0xABAB);
  {
    TSink_Guard g;
    // An exact-size copy: the sanitizer build catches any read past the stream.
    const Bytes stream = c.stream;
    const auto r = Decode_Lossless_JPEG_Memory(stream.data(), stream.size(), out.data(), 4);
    EXPECT_EQ(r.Status, c.status);
    // Exactly one message, with the expected caption and an OK button.
    ASSERT_EQ(g.sink.shown.size(), 1u);
    EXPECT_EQ(g.sink.shown[0].text, c.message);
    EXPECT_EQ(g.sink.shown[0].caption, "QRN - Orvantis");
    EXPECT_EQ(g.sink.shown[0].buttons, unsigned(mbOK));
  }
  // The destination stays untouched after every refusal.
  EXPECT_EQ(out, std::vector<std::uint16_t>(2, 0xABAB));
  {
    TSink_Guard g;
    // With the last argument true, the same status must come back and no message may reach the
    // sink.
    const auto r = Decode_Lossless_JPEG_Memory(c.stream.data(), c.stream.size(), out.data(), 4, false, true);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_TRUE(g.sink.shown.empty());
  }
}

// Case names become test names, so they must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(Streams, LosslessJPEGDamage, ::testing::ValuesIn(Damage_Cases()),
                         [](const ::testing::TestParamInfo<TDamage_Case>& i) { return std::string(i.param.name); });

TEST(LosslessJPEGDamage, TruncatedEntropyDataDecodesWhatIsThereAndReports) {
  TTest_Options o;
  o.width = 64;
  o.height = 64;
  o.predictor = 7;
  const auto src = Random_Samples(64 * 64, 16, 21);
  const Bytes full = TTest_Encoder::Encode(src, o);
  // Ten bytes past the scan marker is the first entropy byte, after a one-component scan header.
  const std::size_t sos_end = Find(full, 0xDA) + 10;
  // The cuts are: no entropy data, one data byte, half of the data, and the EOI plus two data
  // bytes removed.
  for (std::size_t cut : {sos_end, sos_end + 1, (sos_end + full.size()) / 2, full.size() - 4}) {
    SCOPED_TRACE(cut);
    const Bytes stream(full.begin(), full.begin() + std::ptrdiff_t(cut));
    std::vector<std::uint16_t> out(64 * 64, 0xABAB);
    TSink_Guard g;
    const auto r = Decode_Lossless_JPEG_Memory(stream.data(), stream.size(), out.data(), out.size() * 2);
    EXPECT_EQ(r.Status, Status::Truncated);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{kTruncated});
    // Whole rows from the data, every one of them right.
    const std::uint64_t from_data = r.Samples_From_Data;
    // Samples are reported in whole rows of 64, and never the full image.
    EXPECT_EQ(from_data % 64, 0u);
    EXPECT_LT(from_data, 64u * 64u);
    for (std::size_t i = 0; i < from_data; ++i) ASSERT_EQ(out[i], src[i]) << i;
    // Half of the data must yield at least 8 of the 64 rows.
    if (cut == (sos_end + full.size()) / 2) EXPECT_GE(from_data, 64u * 8u);
  }
  // The complete stream minus only its end-of-image marker still has every bit.
  const Bytes no_eoi(full.begin(), full.end() - 2);
  std::vector<std::uint16_t> out(64 * 64);
  const auto whole = Decode_Lossless_JPEG_Memory(no_eoi.data(), no_eoi.size(), out.data(), out.size() * 2);
  EXPECT_EQ(whole.Status, Status::Decoded);
  EXPECT_EQ(whole.Samples_From_Data, 64u * 64u);
}

TEST(LosslessJPEGDamage, GarbageNeverCrashes) {
  // Random bytes after valid headers, and random flips of a valid stream: every outcome is allowed
  // except a crash or an access outside the buffers (checked by the sanitizer build).
  TTest_Options o;
  o.width = 16;
  o.height = 16;
  o.restart_interval = 32;
  o.tables = {Long_Code_Table(), Short_Code_Table()};
  o.table_ids = {0, 1};
  const auto src = Random_Samples(256, 16, 2);
  const Bytes good = TTest_Encoder::Encode(src, o);
  std::mt19937 rng(99);
  std::vector<std::uint16_t> out(256);
  TSink_Guard g;
  int decoded = 0;
  // Each round replaces 1 to 4 bytes with random values (possibly the same value). Every third
  // round also cuts the stream to between 32 and size - 1 bytes.
  for (int round = 0; round < 2000; ++round) {
    Bytes b = good;
    const int flips = 1 + int(rng() % 4);
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] = std::uint8_t(rng());
    if (round % 3 == 0) b.resize(32 + rng() % (b.size() - 32));
    const auto r = Decode_Lossless_JPEG_Memory(b.data(), b.size(), out.data(), out.size() * 2);
    decoded += r.Samples_Written();
  }
  // Over the run at least some rounds must still produce samples.
  EXPECT_GT(decoded, 0);
}

}  // namespace
