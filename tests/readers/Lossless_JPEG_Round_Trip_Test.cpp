// Round trips through real encoders: uncompressed DICOM sources written with pydicom are compressed by
// dcmtk's dcmcjpeg (every predictor, point transforms 0 and 2) and gdcm's gdcmconv; every frame of the
// encapsulated result is decoded and compared with the source and with dcmdjpeg's decompression.
// The decoder undoes the point transform: it gives the source without the low bits the transform
// dropped, as dcmdjpeg does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/Message_Sink_Unit.h"
#include "readers/Lossless_JPEG_Unit.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct TSource {
  int rows = 0, columns = 0, frames = 0, samples = 0, bits_allocated = 0, bits_stored = 0;
  bool is_signed = false;
};

struct TCase {
  std::string name;     // also the encoded file's stem
  std::string source;   // stem of the source
  std::string command;  // encoder command with {in} and {out}
  int point_transform = 0;
  int precision = 0;  // expected in the frame header; 0: 16 for 16-bit sources, 8 for 8-bit ones
};

std::vector<TCase> All_Cases() {
  std::vector<TCase> cases;
  for (const char* source : {"grey8", "grey12", "grey16", "signed16", "rgb8", "rgb16"}) {
    for (int sv = 1; sv <= 7; ++sv) {
      for (int pt : {0, 2}) {
        cases.push_back({std::string(source) + "_dcmtk_sv" + std::to_string(sv) + "_pt" + std::to_string(pt), source,
                         "dcmcjpeg +el +sv " + std::to_string(sv) + " +pt " + std::to_string(pt) + " {in} {out}", pt,
                         0});
      }
    }
    cases.push_back({std::string(source) + "_dcmtk_e1", source, "dcmcjpeg +e1 {in} {out}", 0, 0});
    if (std::string(source) != "rgb16")  // gdcmconv refuses to compress 16-bit colour
      cases.push_back({std::string(source) + "_gdcm", source, "gdcmconv -J -i {in} -o {out}", 0, 0});
  }
  // The older dcmtk codec keeps 12 bits of precision in the stream.
  cases.push_back({"grey12_dcmtk_p12_sv1", "grey12", "dcmcjpeg +pl +e1 {in} {out}", 0, 12});
  cases.push_back({"grey12_dcmtk_p12_sv7_pt2", "grey12", "dcmcjpeg +pl +el +sv 7 +pt 2 {in} {out}", 2, 12});
  cases.push_back({"grey12_dcmtk_p12_sv4_pt3", "grey12", "dcmcjpeg +pl +el +sv 4 +pt 3 {in} {out}", 3, 12});
  return cases;
}

std::string Replace(std::string s, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  return s;
}

std::vector<std::uint8_t> Read_File(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The fragments of the undefined-length Pixel Data element of an explicit little-endian file:
// (offset, length) of each item after the basic offset table.
std::vector<std::pair<std::int64_t, std::int64_t>> Fragments(const std::vector<std::uint8_t>& file) {
  static const std::uint8_t tag[] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  auto it = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
  if (it == file.end()) return out;
  std::size_t p = std::size_t(it - file.begin()) + sizeof tag;
  auto u16 = [&](std::size_t q) { return unsigned(file[q]) | unsigned(file[q + 1]) << 8; };
  auto u32 = [&](std::size_t q) { return std::uint32_t(u16(q)) | std::uint32_t(u16(q + 2)) << 16; };
  bool table = true;
  while (p + 8 <= file.size()) {
    const unsigned group = u16(p), element = u16(p + 2);
    const std::uint32_t length = u32(p + 4);
    p += 8;
    if (group != 0xFFFE || element != 0xE000 || length > file.size() - p) break;
    if (!table) out.emplace_back(std::int64_t(p), std::int64_t(length));
    table = false;
    p += length;
  }
  return out;
}

// One temporary folder per test: the sources, and the encoded and reference-decoded files of one
// source's cases. (ctest runs every test in its own process, so nothing is shared between tests.)
struct TFixtures {
  std::unique_ptr<TScratch_Folder> scratch;
  fs::path folder;
  std::map<std::string, TSource> sources;
};

std::string Run_Script(const fs::path& script, const std::string& text) {
  std::ofstream(script) << "set -e\n" << text;
  const std::string log = script.string() + ".log";
  const int rc = std::system(("bash " + script.string() + " >" + log + " 2>&1").c_str());
  if (rc == 0) return {};
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  return "script " + script.string() + " failed:\n" + ss.str();
}

std::string Make_Fixtures(TFixtures& fx, const std::vector<TCase>& cases) {
  fx.scratch = std::make_unique<TScratch_Folder>("qrn-ljpeg");
  if (std::getenv("QRN_KEEP_FIXTURES")) fx.scratch->Keep();
  fx.folder = fx.scratch->Path();
  for (const char* tool : {"dcmcjpeg", "dcmdjpeg", "gdcmconv"}) {
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
      return std::string(tool) + " is missing (install dcmtk and libgdcm-tools: scripts/setup.sh)";
  }
  const fs::path generator = fs::path(QRN_SOURCE_DIR) / "tests/readers/Lossless_JPEG_Sources.py";
  const std::string manifest = (fx.folder / "sources.txt").string();
  if (auto e = Run_Script(fx.folder / "make.sh", "cd " + fx.folder.string() + "\n/usr/bin/python3 " +
                                                     generator.string() + " make . >" + manifest + "\n");
      !e.empty())
    return e;
  std::ifstream in(manifest);
  std::string name;
  TSource s;
  int is_signed = 0;
  while (in >> name >> s.rows >> s.columns >> s.frames >> s.samples >> s.bits_allocated >> s.bits_stored >> is_signed) {
    s.is_signed = is_signed != 0;
    fx.sources[name] = s;
  }
  if (fx.sources.size() != 6) return "the source generator wrote " + std::to_string(fx.sources.size()) + " sources";

  std::string encode, decode, dump = "/usr/bin/python3 " + generator.string() + " raw";
  for (const TCase& c : cases) {
    const std::string in_file = c.source + ".dcm", out_file = c.name + ".dcm";
    encode += Replace(Replace(c.command, "{in}", in_file), "{out}", out_file) + "\n";
    decode += "dcmdjpeg " + out_file + " " + c.name + ".dec.dcm\n";
    dump += " " + c.name + ".dec.dcm " + c.name + ".dec.raw";
  }
  const std::string cd = "cd " + fx.folder.string() + "\n";
  if (auto e = Run_Script(fx.folder / "encode.sh", cd + encode); !e.empty()) return e;
  if (auto e = Run_Script(fx.folder / "decode.sh", cd + decode + dump + "\n"); !e.empty()) return e;
  return {};
}

// Samples as unsigned values (16-bit ones little-endian, as the sources are written).
std::vector<std::uint32_t> Samples(const std::vector<std::uint8_t>& bytes, int bytes_per_sample) {
  std::vector<std::uint32_t> v(bytes.size() / std::size_t(bytes_per_sample));
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = bytes_per_sample == 1 ? bytes[i] : std::uint32_t(bytes[2 * i]) | std::uint32_t(bytes[2 * i + 1]) << 8;
  return v;
}

void Check_Case(const TFixtures& fx, const TCase& c) {
  const TSource& src = fx.sources.at(c.source);
  const int sample_bytes = src.bits_allocated == 8 ? 1 : 2;
  const std::size_t frame_samples = std::size_t(src.rows) * std::size_t(src.columns) * std::size_t(src.samples);

  const auto source = Samples(Read_File(fx.folder / (c.source + ".raw")), sample_bytes);
  const auto reference = Samples(Read_File(fx.folder / (c.name + ".dec.raw")), sample_bytes);
  ASSERT_GE(source.size(), frame_samples * std::size_t(src.frames));
  ASSERT_GE(reference.size(), frame_samples * std::size_t(src.frames));

  const fs::path encoded = fx.folder / (c.name + ".dcm");
  const auto fragments = Fragments(Read_File(encoded));
  ASSERT_EQ(fragments.size(), std::size_t(src.frames)) << "one fragment per frame expected";

  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  std::ifstream file(encoded, std::ios::binary);
  for (int k = 0; k < src.frames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    // Exactly the frame's size: the sanitizer build catches any write past it.
    std::vector<std::uint16_t> storage((frame_samples * std::size_t(sample_bytes) + 1) / 2);
    const auto r = Decode_Lossless_JPEG(file, storage.data(), frame_samples * std::size_t(sample_bytes),
                                        fragments[std::size_t(k)].first, fragments[std::size_t(k)].second, false);
    ASSERT_EQ(r.Status, TLossless_JPEG_Status::Decoded);
    EXPECT_EQ(r.Frame.Width, src.columns);
    EXPECT_EQ(r.Frame.Height, src.rows);
    EXPECT_EQ(r.Frame.Components, src.samples);
    EXPECT_EQ(r.Frame.Precision, c.precision ? c.precision : src.bits_allocated);
    EXPECT_EQ(r.Frame.Point_Transform, c.point_transform);

    std::vector<std::uint32_t> decoded(frame_samples);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(storage.data());
    for (std::size_t i = 0; i < frame_samples; ++i) decoded[i] = sample_bytes == 1 ? bytes[i] : storage[i];
    std::size_t source_mismatches = 0, reference_mismatches = 0, first_bad = frame_samples;
    for (std::size_t i = 0; i < frame_samples; ++i) {
      const std::size_t j = std::size_t(k) * frame_samples + i;
      const bool s_ok = decoded[i] == (source[j] >> c.point_transform << c.point_transform);
      const bool r_ok = decoded[i] == reference[j];
      source_mismatches += !s_ok;
      reference_mismatches += !r_ok;
      if ((!s_ok || !r_ok) && first_bad == frame_samples) first_bad = i;
    }
    EXPECT_EQ(source_mismatches, 0u) << "first at sample " << first_bad;
    EXPECT_EQ(reference_mismatches, 0u) << "first at sample " << first_bad;
  }
  EXPECT_TRUE(sink.shown.empty());
  Set_Message_Sink(nullptr);
}

// One test per source; each of its encodings is a case, and every frame of each is checked.
class LosslessJPEGRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(LosslessJPEGRoundTrip, EveryFrameEqualsSourceAndReferenceDecoder) {
  std::vector<TCase> cases;
  for (const TCase& c : All_Cases())
    if (c.source == GetParam()) cases.push_back(c);
  ASSERT_FALSE(cases.empty());
  TFixtures fx;
  const std::string error = Make_Fixtures(fx, cases);
  ASSERT_TRUE(error.empty()) << error;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Check_Case(fx, c);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, LosslessJPEGRoundTrip,
                         ::testing::Values("grey8", "grey12", "grey16", "signed16", "rgb8", "rgb16"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
