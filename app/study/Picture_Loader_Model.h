#pragma once
// What the picture loader learns about a JPEG file before it is decoded: the frame's size and its number
// of scans, read from the marker segments (the entropy-coded data between them skipped unread).
//
// A progressive JPEG refines its picture scan by scan and every scan visits every block of the frame,
// however few bytes the scan holds: the decoding work follows scans x pixels, not the file's bytes. A
// picture whose scans x pixels pass JPEG_Scan_Pixel_Limit is refused before it is decoded:
//
//   const std::string refusal = JPEG_Work_Refusal(file_name);
//   if (!refusal.empty()) ...;  // one sentence naming the file

#include <cstdint>
#include <string>

namespace qrn {

// Scans x pixels a JPEG picture may ask of the decoder. Ordinary progressive pictures hold about ten scans
// (a few dozen at most): a picture of 64 million pixels stays far below the limit.
constexpr int64_t JPEG_Scan_Pixel_Limit = int64_t(1) << 32;

struct TJPEG_Scans {
  bool Is_JPEG = false;  // the file starts with a start-of-image marker
  int32_t Width = 0;     // of the last frame header met (0 before one)
  int32_t Height = 0;
  int64_t Scans = 0;  // start-of-scan markers
};

// Walks the marker segments of a file from its start to the end-of-image marker (or the end of the file).
TJPEG_Scans Count_JPEG_Scans(const std::string& file_name);

// The refusal of a JPEG file whose scans x pixels pass JPEG_Scan_Pixel_Limit, naming the file, the scans
// and the size; empty for any other file.
std::string JPEG_Work_Refusal(const std::string& file_name);

}  // namespace qrn
