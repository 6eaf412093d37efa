#pragma once
// What the picture loader learns about a picture file before it is decoded: the format its first bytes
// show, the size its header declares, and for a JPEG file the number of scans, read from the marker
// segments (the entropy-coded data between them skipped unread). Two kinds of picture are refused before
// decoding, each with one sentence naming the file:
//
//   - a decoded image larger than the toolkit's allocation limit (the least it can take is computed from
//     the declared size, so a size the toolkit's own header check rejects is still named as too large);
//   - a JPEG whose scans x pixels pass JPEG_Scan_Pixel_Limit. A progressive JPEG refines its picture scan
//     by scan and every scan visits every block of the frame, however few bytes the scan holds: the
//     decoding work follows scans x pixels, not the file's bytes;
//   - a JPEG with more than one frame header: the decoder works by the first, so a second one could
//     only make the work look smaller than it is.
//
//   const TPicture_Header h = Read_Picture_Header(file_name);
//   std::string refusal = Picture_Size_Refusal(file_name, h, limit_bytes);
//   if (refusal.empty()) refusal = JPEG_Work_Refusal(file_name, h);

#include <cstdint>
#include <string>

namespace qrn {

// Scans x pixels a JPEG picture may ask of the decoder. Ordinary progressive pictures hold 6 (grey) to 10
// (colour) scans: the largest the allocation limit lets through (32 million colour pixels, 128 million
// grey ones) stay well below it. At the limit a decoder works about a quarter of a second.
constexpr int64_t JPEG_Scan_Pixel_Limit = int64_t(1) << 31;

struct TJPEG_Scans {
  bool Is_JPEG = false;  // the file starts with a start-of-image marker
  int32_t Width = 0;     // of the first frame header (0 without one)
  int32_t Height = 0;
  int32_t Components = 0;
  int64_t Scans = 0;   // start-of-scan markers
  int64_t Frames = 0;  // start-of-frame markers
};

// Walks the marker segments of a file from its start to the end-of-image marker (or the end of the file).
TJPEG_Scans Count_JPEG_Scans(const std::string& file_name);

struct TPicture_Header {
  // "BMP", "GIF", "JPEG", "PBM", "PGM", "PNG", "PPM", "XBM" or "XPM" when the file starts as one; empty
  // for any other file.
  std::string Format;
  int64_t Width = 0;  // as declared; 0 when the header ends before its size
  int64_t Height = 0;
  // Bits a pixel of the decoded image: the least the toolkit decodes this header into (1 for a bitmap,
  // 8 for grey or indexed colour, 32 for colour).
  int32_t Bits = 0;
  int64_t Scans = 0;   // JPEG: start-of-scan markers
  int64_t Frames = 0;  // JPEG: start-of-frame markers
};

// The format, declared size and decoded depth of a picture file, read from its first bytes (for a JPEG,
// from its marker segments).
TPicture_Header Read_Picture_Header(const std::string& file_name);

// The refusal of a picture whose decoded image would pass Limit_Bytes, naming the file, the format and the
// size; empty when it fits or its size is not known.
std::string Picture_Size_Refusal(const std::string& file_name, const TPicture_Header& h, int64_t Limit_Bytes);

// The refusal of a JPEG picture with more than one frame header, or whose scans x pixels pass
// JPEG_Scan_Pixel_Limit, naming the file and the reason; empty for any other picture.
std::string JPEG_Work_Refusal(const std::string& file_name, const TPicture_Header& h);

// The sentence for a picture the toolkit could not decode.
std::string Damaged_Picture_Text(const std::string& file_name, const std::string& Format);

}  // namespace qrn
