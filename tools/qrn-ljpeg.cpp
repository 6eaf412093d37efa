// qrn-ljpeg: decodes lossless JPEG streams and prints a checksum per frame, so that the decoder can be
// compared with other tools.
//
//   qrn-ljpeg [-v] [-o OUT] FILE [OFFSET:LENGTH ...]
//
// Without OFFSET:LENGTH pairs the whole FILE is one stream; otherwise each pair names one frame inside
// FILE. For every frame one line is printed:
//   frame K: P=<bits> X=<width> Y=<height> F=<components> Ss=<predictor> Pt=<point transform>
//   Ri=<restart interval> status=<status> fnv1a64=<16 hex digits>
// The checksum is 64-bit FNV-1a over the decoded samples, 16-bit ones as little-endian byte pairs.
// -o writes the decoded samples of all frames to OUT in the same byte order; -v prints the marker trace.
// Exit status: 0 when every frame decoded, 1 when any did not, 2 on a usage error.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "readers/Lossless_JPEG_Unit.h"

using namespace qrn;

namespace {

const char* Status_Name(TLossless_JPEG_Status s) {
  switch (s) {
    case TLossless_JPEG_Status::Decoded: return "decoded";
    case TLossless_JPEG_Status::Truncated: return "truncated";
    case TLossless_JPEG_Status::Restart_Marker_Missing: return "restart-marker-missing";
    case TLossless_JPEG_Status::Unsupported_Predictor: return "bad-predictor";
    case TLossless_JPEG_Status::Not_JPEG: return "not-jpeg";
    case TLossless_JPEG_Status::Unsupported: return "unsupported";
    case TLossless_JPEG_Status::Destination_Too_Small: return "too-large";
    case TLossless_JPEG_Status::Huffman_Table_Corrupted: return "bad-huffman-table";
    case TLossless_JPEG_Status::Huffman_Size_Corrupted: return "bad-huffman-sizes";
    case TLossless_JPEG_Status::No_Huffman_Tables: return "no-huffman-tables";
  }
  return "?";
}

std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

int Usage() {
  std::fprintf(stderr, "usage: qrn-ljpeg [-v] [-o OUT] FILE [OFFSET:LENGTH ...]\n");
  return 2;
}

// Frames above this size are refused instead of allocated (a damaged header can declare 25 GB).
constexpr std::uint64_t kMax_Frame_Bytes = std::uint64_t(1) << 31;

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  std::string out_name, in_name;
  std::vector<std::pair<std::int64_t, std::int64_t>> frames;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-v") {
      verbose = true;
    } else if (a == "-o" && i + 1 < argc) {
      out_name = argv[++i];
    } else if (in_name.empty() && !a.empty() && a[0] != '-') {
      in_name = a;
    } else {
      const auto colon = a.find(':');
      if (in_name.empty() || colon == std::string::npos) return Usage();
      char* end = nullptr;
      const long long offset = std::strtoll(a.c_str(), &end, 0);
      if (end != a.c_str() + colon) return Usage();
      const long long length = std::strtoll(a.c_str() + colon + 1, &end, 0);
      if (*end != '\0' || offset < 0 || length < 0) return Usage();
      frames.emplace_back(offset, length);
    }
  }
  if (in_name.empty()) return Usage();

  std::ifstream in(in_name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qrn-ljpeg: cannot open %s\n", in_name.c_str());
    return 1;
  }
  if (frames.empty()) {
    in.seekg(0, std::ios::end);
    frames.emplace_back(0, std::int64_t(in.tellg()));
  }
  std::ofstream out;
  if (!out_name.empty()) {
    out.open(out_name, std::ios::binary);
    if (!out) {
      std::fprintf(stderr, "qrn-ljpeg: cannot write %s\n", out_name.c_str());
      return 1;
    }
  }

  bool all_ok = true;
  std::vector<std::uint16_t> samples;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    // A first pass without room learns the frame's size from its header.
    auto r = Decode_Lossless_JPEG(in, nullptr, 0, frames[k].first, frames[k].second, false, true);
    if (r.Status == TLossless_JPEG_Status::Destination_Too_Small && r.Frame.Byte_Count() <= kMax_Frame_Bytes) {
      if (samples.size() * 2 < r.Frame.Byte_Count()) samples.resize((r.Frame.Byte_Count() + 1) / 2);
      r = Decode_Lossless_JPEG(in, samples.data(), r.Frame.Byte_Count(), frames[k].first, frames[k].second, verbose);
    } else {
      r = Decode_Lossless_JPEG(in, nullptr, 0, frames[k].first, frames[k].second, verbose);  // for the messages
    }
    if (verbose) std::printf("%s\n", r.Verbose_Text.c_str());
    std::uint64_t hash = 0;
    if (r.Samples_Written()) {
      const std::size_t n = r.Frame.Byte_Count();
      auto* bytes = reinterpret_cast<std::uint8_t*>(samples.data());
      if (r.Frame.Sample_Bytes() == 2 && std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < n / 2; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
      }
      hash = Fnv1a(bytes, n);
      if (out.is_open()) out.write(reinterpret_cast<const char*>(bytes), std::streamsize(n));
    }
    const auto& f = r.Frame;
    std::printf("frame %zu: P=%d X=%d Y=%d F=%d Ss=%d Pt=%d Ri=%d status=%s fnv1a64=%016llx\n", k, f.Precision, f.Width,
                f.Height, f.Components, f.Predictor, f.Point_Transform, f.Restart_Interval, Status_Name(r.Status),
                static_cast<unsigned long long>(hash));
    all_ok = all_ok && r.Status == TLossless_JPEG_Status::Decoded;
  }
  if (out.is_open() && !out.flush()) {
    std::fprintf(stderr, "qrn-ljpeg: writing %s failed\n", out_name.c_str());
    return 1;
  }
  return all_ok ? 0 : 1;
}
