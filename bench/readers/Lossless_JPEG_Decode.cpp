// Decodes one lossless JPEG frame repeatedly and prints the decoded megabytes per second.
//
//   bench_Lossless_JPEG_Decode FILE [OFFSET:LENGTH] [SECONDS]
//
// FILE is an encapsulated DICOM file (its first Pixel Data fragment is taken, explicit little-endian
// syntax) or, with OFFSET:LENGTH, any file holding the stream there. A 512x512 16-bit test file:
//   /usr/bin/python3 tests/readers/Lossless_JPEG_Sources.py phantom ct.dcm && dcmcjpeg +e1 ct.dcm ct-ll.dcm

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "readers/Lossless_JPEG_Unit.h"

using namespace qrn;

namespace {

// Finds the stream by searching for the fixed 12-byte pattern and then stepping over two items,
// the offset table and then the first fragment. It returns false if the pattern is missing, if an
// item does not start with the expected two bytes, or if an item's length runs past the end of the
// file.
bool First_Fragment(const std::vector<std::uint8_t>& file, std::size_t& offset, std::size_t& length) {
  static const std::uint8_t tag[] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  auto it = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
  if (it == file.end()) return false;
  std::size_t p = std::size_t(it - file.begin()) + sizeof tag;
  // Reads a little-endian 32-bit value at q; for example, the bytes 10 00 00 00 give 16. The p + 8
  // check below makes sure all four bytes exist.
  auto u32 = [&](std::size_t q) {
    return std::uint32_t(file[q]) | std::uint32_t(file[q + 1]) << 8 | std::uint32_t(file[q + 2]) << 16 |
           std::uint32_t(file[q + 3]) << 24;
  };
  for (int item = 0; item < 2; ++item) {  // the offset table, then the first fragment
    if (p + 8 > file.size() || file[p] != 0xFE || file[p + 1] != 0xFF) return false;
    const std::uint32_t n = u32(p + 4);
    p += 8;
    // Comparing n with file.size() - p, rather than p + n with the size, cannot overflow. The
    // check above already guarantees p is at most the size.
    if (n > file.size() - p) return false;
    // offset and length are overwritten for each item, so after the loop they describe the second
    // item, the first fragment.
    offset = p;
    length = n;
    p += n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [OFFSET:LENGTH] [SECONDS]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t offset = 0, length = 0;
  double seconds = 3.0;
  int next = 2;
  // A colon in the second argument marks OFFSET:LENGTH; without one, that argument is taken as
  // SECONDS. With base 0, "0x100:4096" gives offset 256 and length 4096, because the first
  // strtoull stops at the colon. next is the index of the SECONDS argument.
  if (argc > 2 && std::string(argv[2]).find(':') != std::string::npos) {
    offset = std::strtoull(argv[2], nullptr, 0);
    length = std::strtoull(std::string(argv[2]).substr(std::string(argv[2]).find(':') + 1).c_str(), nullptr, 0);
    next = 3;
    // Written this way, the range check cannot overflow, and the stream must lie wholly inside the
    // file.
    if (offset > file.size() || length > file.size() - offset) {
      std::fprintf(stderr, "the stream lies outside the file\n");
      return 1;
    }
  } else if (!First_Fragment(file, offset, length)) {
    std::fprintf(stderr, "no encapsulated pixel data found\n");
    return 1;
  }
  if (argc > next) seconds = std::atof(argv[next]);

  const std::uint8_t* stream = file.data() + offset;
  // Probes by decoding into no destination at all. Only the Destination_Too_Small status counts as
  // success here: the stream was read far enough to fill Frame, and Frame then gives the output
  // size.
  auto probe = Decode_Lossless_JPEG_Memory(stream, length, nullptr, 0, false, true);
  if (probe.Status != TLossless_JPEG_Status::Destination_Too_Small) {
    std::fprintf(stderr, "not a decodable lossless JPEG stream\n");
    return 1;
  }
  const std::size_t bytes = probe.Frame.Byte_Count();
  // Rounds up to whole 16-bit words, so 524,289 bytes need 262,145 words.
  std::vector<std::uint16_t> out((bytes + 1) / 2);

  using Clock = std::chrono::steady_clock;
  std::vector<double> runs;
  const auto start = Clock::now();
  // Decodes at least five times and keeps going until the requested seconds have passed; with
  // SECONDS 0, exactly five runs are made.
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds || runs.size() < 5) {
    const auto t0 = Clock::now();
    const auto r = Decode_Lossless_JPEG_Memory(stream, length, out.data(), bytes);
    const auto t1 = Clock::now();
    if (r.Status != TLossless_JPEG_Status::Decoded) {
      std::fprintf(stderr, "decoding failed\n");
      return 1;
    }
    runs.push_back(std::chrono::duration<double>(t1 - t0).count());
  }
  std::sort(runs.begin(), runs.end());
  // With an even number of runs, the median is the upper of the two middle values.
  const double median = runs[runs.size() / 2], best = runs.front();
  // Throughput is in decimal megabytes, 10^6 bytes.
  const double mb = double(bytes) / 1e6;
  std::printf("frame %dx%d P=%d F=%d Ss=%d, %zu compressed bytes, %zu decoded bytes, %zu runs\n", probe.Frame.Width,
              probe.Frame.Height, probe.Frame.Precision, probe.Frame.Components, probe.Frame.Predictor, length, bytes,
              runs.size());
  std::printf("median %.3f ms (%.1f MB/s), best %.3f ms (%.1f MB/s)\n", median * 1e3, mb / median, best * 1e3,
              mb / best);
  return 0;
}
