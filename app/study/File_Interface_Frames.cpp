// The study's frame source: one frame of one file into the voxel buffer, one small decoder per encoding,
// and the post-processing every frame gets after it is read.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/study/File_Interface_Internal.h"
#include "base/Message_Sink_Unit.h"
#include "readers/Lossless_JPEG_Unit.h"
#include "readers/reader_support.h"

namespace qrn {

TFrame_Encoding Frame_Encoding_Of(const DICOMdata& h, const TFrame_Format& format) {
  if (h.JPEG_Lossy) return TFrame_Encoding::Not_Decoded;
  if (h.JPEG_Lossless) return TFrame_Encoding::Lossless_JPEG;
  // Other encapsulated data; RLE also when its fragments are too small to be recorded.
  if (h.Fragment_Length > 0 || h.RLE_Compressed) return TFrame_Encoding::Not_Decoded;
  if (h.Photometric == Photometric_Palette) return TFrame_Encoding::Palette;
  if (format.Bits_Allocated == 12) return TFrame_Encoding::Packed_12_Bit;
  return TFrame_Encoding::Raw;
}

namespace {

std::atomic<uint64_t> Frame_Source_Count{0};

// Raw frames up to this size are read through the scratch's window of Read_Ahead_Bytes.
constexpr int64_t Read_Ahead_Frame_Limit = 4096;
constexpr int64_t Read_Ahead_Bytes = int64_t(64) << 10;

}  // namespace

TFrame_Source::TFrame_Source(const std::string& file_name, const DICOMdata& header, const TReader_Tables& tables,
                             const TFrame_Format& format, bool silent)
    : header_(header),
      tables_(tables),
      format_(format),
      encoding_(Frame_Encoding_Of(header, format)),
      silent_(silent),
      id_(++Frame_Source_Count) {
  const int f = Open_Regular_File(file_name);  // never blocks on a FIFO or device
  if (f < 0) return;
  struct stat st {};
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    return;
  }
  fd_ = f;
  size_ = st.st_size;
  // Samples stored as they are end where the Pixel Data element's length says: what follows the element
  // (another element, a second Pixel Data) is no part of the image.
  const int64_t length = header.Pixel_Data_Length;
  if ((encoding_ == TFrame_Encoding::Raw || Stored_Smaller()) && length > 0 &&
      length < std::numeric_limits<int32_t>::max() && header.Data_Offset >= 0)
    size_ = std::min<int64_t>(size_, int64_t(header.Data_Offset) + length);
}

TFrame_Source::~TFrame_Source() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFrame_Source::Read_At(int64_t offset, uint8_t* dst, int64_t n) const {
  if (offset < 0 || offset >= size_ || n <= 0) return 0;
  n = std::min(n, size_ - offset);
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, dst + done, size_t(n - done), off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t TFrame_Source::Strip_Bytes_Present(int32_t frame, int64_t n) const {
  int64_t done = 0;
  for (int64_t i = tables_.Frame_Strip_Start[size_t(frame)]; i < tables_.Frame_Strip_Start[size_t(frame) + 1] && done < n;
       ++i) {
    const int64_t at = tables_.Strip_Offset_Table[size_t(i)], bytes = tables_.Strip_Length_Table[size_t(i)];
    const int64_t there = at < 0 || at >= size_ ? 0 : std::min(bytes, size_ - at);
    done += std::min(there, n - done);
    if (there < bytes) break;
  }
  return done;
}

int64_t TFrame_Source::Read_Strips(int32_t frame, uint8_t* dst, int64_t n) const {
  int64_t done = 0;
  for (int64_t i = tables_.Frame_Strip_Start[size_t(frame)]; i < tables_.Frame_Strip_Start[size_t(frame) + 1] && done < n;
       ++i) {
    const int64_t want = std::min(tables_.Strip_Length_Table[size_t(i)], n - done);
    const int64_t got = Read_At(tables_.Strip_Offset_Table[size_t(i)], dst + done, want);
    done += got;
    if (got < want) break;
  }
  return done;
}

bool TFrame_Source::Read_Frame(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const {
  using TDecoder = bool (TFrame_Source::*)(int32_t, uint8_t*, TFrame_Scratch&) const;
  // Indexed by TFrame_Encoding.
  static constexpr TDecoder kDecoders[] = {&TFrame_Source::Read_Raw, &TFrame_Source::Read_Packed_12_Bit,
                                           &TFrame_Source::Read_Lossless_JPEG, &TFrame_Source::Read_Not_Decoded,
                                           &TFrame_Source::Read_Palette};
  scratch.filled = format_.Frame_Bytes;  // a decoder that can stop short says how far it came
  return (this->*kDecoders[size_t(encoding_)])(frame, dst, scratch);
}

int64_t TFrame_Source::Stored_Offset(int32_t frame) const {
  const int64_t stride = Stored_Smaller() ? format_.Slice_Bytes : format_.Frame_Bytes;
  // A frame recorded at an offset of its own (offset 0 included; Frame_Empty_Offset marks none) starts
  // there; the frames after it follow it.
  const int64_t recorded = std::min<int64_t>(tables_.Frame_Table_Count, int64_t(tables_.Frame_Offset_Table.size()));
  for (int64_t j = std::min<int64_t>(frame, recorded - 1); j >= 0; --j)
    if (tables_.Frame_Offset_Table[size_t(j)] >= 0) return tables_.Frame_Offset_Table[size_t(j)] + (frame - j) * stride;
  return int64_t(header_.Data_Offset) + int64_t(frame) * stride;
}

int64_t Decoded_Bytes_Per_Encoded_Byte(const DICOMdata& h, const TFrame_Format& f) {
  const int64_t sample_bytes = std::max(f.Sample_Bytes, 1);
  // Every sample costs at least one bit (the shortest Huffman code, a difference of 0).
  if (Frame_Encoding_Of(h, f) == TFrame_Encoding::Lossless_JPEG) return 8 * sample_bytes;
  // A replicate run of two bytes gives at most 128 bytes of a segment.
  if (h.RLE_Compressed && !h.JPEG_Lossy && !h.JPEG_Lossless) return 64;
  // Other encapsulated data, not decoded: as DCT-based JPEG, where an 8 x 8 block of a component costs
  // at least one bit.
  return 512 * sample_bytes;
}

TFrame_Source::TFill TFrame_Source::Frame_Fill(int32_t declared, int64_t undecoded_room) const {
  TFill fill;
  if (fd_ < 0 || declared < 1) return fill;
  if (encoding_ == TFrame_Encoding::Lossless_JPEG || encoding_ == TFrame_Encoding::Not_Decoded) {
    if (!Checked_Product({declared, format_.Frame_Bytes}, fill.Declared_Bytes))
      fill.Declared_Bytes = std::numeric_limits<int64_t>::max();
    const int64_t ceiling = Decoded_Bytes_Per_Encoded_Byte(header_, format_);
    const int64_t frame = std::max<int64_t>(format_.Frame_Bytes, 1);
    // What `encoded` bytes can decode to: all of a frame (2), at least half of it (1) or less (0).
    auto share = [&](int64_t encoded) {
      int64_t most = 0;
      if (!Checked_Mul(encoded, ceiling, most)) return 2;
      return most >= frame ? 2 : 2 * most >= frame ? 1 : 0;
    };
    // The first frame of data that are not decoded, from its room when its bytes cannot decode to it.
    auto first_undecoded = [&](int64_t encoded, int part) {
      if (part == 2 || encoding_ != TFrame_Encoding::Not_Decoded || encoded <= 0 || frame > undecoded_room) return part;
      fill.Undecoded_Bytes = frame;
      return 2;
    };
    const int64_t recorded =
        std::min<int64_t>(std::max(tables_.Frame_Table_Count, 0),
                          int64_t(std::min(tables_.Frame_Offset_Table.size(), tables_.Frame_Length_Table.size())));
    if (recorded == 0) {
      // No fragment was recorded: undecoded data may still fill one frame from the bytes after where
      // the pixel data begin; lossless JPEG frames are read from their fragments only.
      const int64_t start = header_.Fragment_Offset > 0 ? header_.Fragment_Offset : std::max<int64_t>(header_.Data_Offset, 0);
      fill.Present_Bytes = std::max<int64_t>(size_ - start, 0);
      const int whole = encoding_ != TFrame_Encoding::Not_Decoded
                            ? 0
                            : first_undecoded(fill.Present_Bytes, share(fill.Present_Bytes));
      fill.Frames = whole > 0 ? 1 : 0;
      fill.Complete = declared == 1 && whole == 2;
      return fill;
    }
    // A frame counts only when its own fragment lies in the file and can decode to at least half of it;
    // frames are taken in order up to the first that does not.
    bool whole = true;
    for (int32_t k = 0; k < declared && k < recorded; ++k) {
      const int64_t at = tables_.Frame_Offset_Table[size_t(k)], length = tables_.Frame_Length_Table[size_t(k)];
      if (!tables_.Frame_Valid(k) || at + length > size_) break;
      fill.Present_Bytes += length;
      // A file's first frame of data that are not decoded loads with the message naming its compression.
      const int part = k == 0 ? first_undecoded(length, share(length)) : share(length);
      if (part == 0) break;
      ++fill.Frames;
      if (part == 1) {
        whole = false;
        break;
      }
    }
    fill.Complete = whole && fill.Frames == declared;
    return fill;
  }
  const int64_t stride =
      std::max<int64_t>(Stored_Smaller() ? format_.Slice_Bytes : format_.Frame_Bytes, 1);
  if (!Checked_Mul(declared, stride, fill.Declared_Bytes)) fill.Declared_Bytes = std::numeric_limits<int64_t>::max();
  // Frames are taken in order up to the first that is not wholly present (a last one counts when at
  // least half of it is); together they never take more bytes than the file holds, so frames recorded
  // at one shared offset count only a file's worth.
  auto take = [&](int64_t at, int64_t frames_left, int64_t taken) {  // false: the walk ends here
    const int64_t there = at < 0 || at >= size_ ? 0 : size_ - at;
    const int64_t usable = std::min(there, std::max<int64_t>(size_ - taken, 0));
    const int64_t whole = std::min(usable / stride, frames_left);
    fill.Frames += int32_t(whole);
    fill.Present_Bytes += whole * stride;
    if (whole == frames_left) return true;
    const int64_t part = usable - whole * stride;
    fill.Present_Bytes += part;
    if (2 * part >= stride) ++fill.Frames;
    return false;
  };
  const int64_t recorded =
      std::min<int64_t>(std::max(tables_.Frame_Table_Count, 0), int64_t(tables_.Frame_Offset_Table.size()));
  if (tables_.Frame_Has_Strips(0)) {
    // Frames stored in strips: each counts its strips' bytes; together no more than the file holds.
    for (int32_t k = 0; k < declared; ++k) {
      const int64_t room = std::max<int64_t>(size_ - fill.Present_Bytes, 0);
      const int64_t part = tables_.Frame_Has_Strips(k) ? Strip_Bytes_Present(k, std::min(stride, room)) : 0;
      fill.Present_Bytes += part;
      if (part < stride) {
        if (2 * part >= stride) ++fill.Frames;
        return fill;
      }
      ++fill.Frames;
    }
    fill.Complete = true;
    return fill;
  }
  int32_t k = 0;
  for (; k < declared && k < recorded; ++k)
    if (!take(Stored_Offset(k), 1, fill.Present_Bytes)) return fill;
  // The frames after the recorded ones follow one another.
  if (k < declared && !take(Stored_Offset(k), int64_t(declared) - k, fill.Present_Bytes)) return fill;
  fill.Complete = true;
  return fill;
}

bool TFrame_Source::Read_Raw(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const {
  const int64_t at = Stored_Offset(frame), bytes = format_.Frame_Bytes;
  if (tables_.Frame_Has_Strips(frame)) {
    scratch.filled = Read_Strips(frame, dst, bytes);
    return scratch.filled == bytes;
  }
  if (bytes > Read_Ahead_Frame_Limit) {
    scratch.filled = Read_At(at, dst, bytes);
    return scratch.filled == bytes;
  }
  // Frames of a few bytes each (very many slices) would cost a system call each.
  if (scratch.window_source != id_ || at < scratch.window_at || at + bytes > scratch.window_at + scratch.window_bytes) {
    scratch.window.resize(size_t(Read_Ahead_Bytes));
    scratch.window_source = id_;
    scratch.window_at = at;
    scratch.window_bytes = Read_At(at, scratch.window.data(), Read_Ahead_Bytes);
  }
  const int64_t n = std::clamp<int64_t>(scratch.window_at + scratch.window_bytes - at, 0, bytes);
  if (n > 0) std::memcpy(dst, scratch.window.data() + (at - scratch.window_at), size_t(n));
  scratch.filled = n;
  return n == bytes;
}

bool TFrame_Source::Read_Packed_12_Bit(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const {
  scratch.bytes.resize(size_t(format_.Slice_Bytes));
  const int64_t got = Read_At(Stored_Offset(frame), scratch.bytes.data(), format_.Slice_Bytes);
  Unpack_12_Bit(scratch.bytes.data(), got, dst, int64_t(format_.Frame_Bytes) / 2);
  // Two samples in three bytes: a sample is whole once its last byte is read.
  const int64_t samples = (got / 3) * 2 + (got % 3 == 2 ? 1 : 0);
  scratch.filled = std::min<int64_t>(samples * 2, format_.Frame_Bytes);
  return got == format_.Slice_Bytes;
}

bool TFrame_Source::Read_Encoded_Frame(int32_t frame, TFrame_Scratch& scratch, int64_t& length) const {
  const int64_t at = tables_.Frame_Offset_Table[size_t(frame)], span = tables_.Frame_Length_Table[size_t(frame)];
  const int32_t fragments = tables_.Frame_Fragments(frame);
  // A frame of several fragments is read with the item header of its first: the headers are then taken
  // out as the fragments' values are moved together.
  const int64_t head = fragments > 1 ? 8 : 0;
  length = 0;
  if (at < head) return false;
  scratch.bytes.resize(size_t(head + span) + Lossless_JPEG_Padding);
  if (Read_At(at - head, scratch.bytes.data(), head + span) != head + span) return false;
  if (fragments <= 1) {
    length = span;
    return true;
  }
  uint8_t* const b = scratch.bytes.data();
  const int64_t end = head + span;
  int64_t in = 0, out = 0;
  // Every item up to the frame's end, empty ones (which the fragment count leaves out) included.
  while (in < end) {
    if (end - in < 8) break;
    const uint8_t* item = b + in;  // group FFFE, element E000, 32-bit length: little endian
    const int64_t n = int64_t(item[4]) | int64_t(item[5]) << 8 | int64_t(item[6]) << 16 | int64_t(item[7]) << 24;
    if (!(item[0] == 0xFE && item[1] == 0xFF && item[2] == 0x00 && item[3] == 0xE0) || n > end - in - 8) break;
    std::memmove(b + out, b + in + 8, size_t(n));
    out += n;
    in += 8 + n;
  }
  length = in == end ? out : -1;
  return in == end;
}

bool TFrame_Source::Read_Lossless_JPEG(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const {
  scratch.filled = 0;
  std::string failure;
  if (!tables_.Frame_Valid(frame)) {
    failure = "The lossless JPEG data of a frame are missing.";
  } else {
    int64_t length = 0;
    if (!Read_Encoded_Frame(frame, scratch, length)) {
      failure = length < 0 ? "The fragments of a lossless JPEG frame are damaged."
                           : "The lossless JPEG data of a frame lie past the end of the file.";
    } else {
      // Decoded where it was read: the one copy of the frame's bytes.
      const TLossless_JPEG_Result r = Decode_Lossless_JPEG_In_Place(scratch.bytes.data(), size_t(length), dst,
                                                                    size_t(format_.Frame_Bytes), false, true);
      const TLossless_JPEG_Frame& f = r.Frame;
      if (!r.Samples_Written()) {
        failure = Lossless_JPEG_Message(r);
      } else if (f.Width != format_.Dimension_X || f.Height != format_.Dimension_Y ||
                 f.Components != format_.Samples_Per_Pixel || f.Sample_Bytes() != format_.Sample_Bytes) {
        failure = "The lossless JPEG frame of " + std::to_string(f.Width) + " x " + std::to_string(f.Height) +
                  " pixels (" + std::to_string(f.Components) + " x " + std::to_string(f.Precision) +
                  " bits) does not match the image of " + std::to_string(format_.Dimension_X) + " x " +
                  std::to_string(format_.Dimension_Y) + " pixels (" + std::to_string(format_.Samples_Per_Pixel) +
                  " x " + std::to_string(format_.Bits_Allocated) + " bits).";
      } else {
        scratch.filled = int64_t(
            std::min<uint64_t>(r.Samples_From_Data * uint64_t(f.Sample_Bytes()), uint64_t(format_.Frame_Bytes)));
        failure = Lossless_JPEG_Message(r);
      }
    }
  }
  if (failure.empty()) return true;
  // Samples that did not come from the data (a decoder's start value, a wrong layout) are not kept.
  std::fill(dst + scratch.filled, dst + format_.Frame_Bytes, uint8_t(0));
  Show_Plain_Message("ERROR", failure, silent_);
  return false;
}

// Lossy JPEG and other encapsulated data: the slice stays empty.
bool TFrame_Source::Read_Not_Decoded(int32_t, uint8_t*, TFrame_Scratch&) const { return true; }

bool TFrame_Source::Read_Palette(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const {
  const int64_t pixels = format_.Slice_Bytes;
  scratch.filled = 0;
  if (pixels < 0 || format_.Frame_Bytes < 3 * pixels) return false;  // the buffer holds three samples an index
  scratch.bytes.resize(size_t(pixels));
  const int64_t got = Read_At(Stored_Offset(frame), scratch.bytes.data(), pixels);
  const std::vector<uint8_t>* tables[3] = {&tables_.Palette_Red_Table, &tables_.Palette_Green_Table,
                                           &tables_.Palette_Blue_Table};
  for (const std::vector<uint8_t>* t : tables)
    if (t->size() < 256) return false;
  // Red, green and blue, as stored colour is before it is made ready for display.
  for (int64_t i = 0; i < got; ++i)
    for (int c = 0; c < 3; ++c) dst[3 * i + c] = (*tables[c])[scratch.bytes[size_t(i)]];
  scratch.filled = 3 * got;
  return got == pixels;
}

void Unpack_12_Bit(const uint8_t* src, int64_t src_bytes, uint8_t* dst, int64_t samples) {
  for (int64_t i = 0; i < samples; ++i) {
    const int64_t b = (i / 2) * 3;
    const int64_t last_byte = i % 2 == 0 ? b + 1 : b + 2;
    if (last_byte >= src_bytes) break;
    uint16_t v;
    if (i % 2 == 0)
      v = uint16_t(src[b] | ((src[b + 1] & 0x0F) << 8));
    else
      v = uint16_t((src[b + 1] >> 4) | (src[b + 2] << 4));
    dst[2 * i] = uint8_t(v);
    dst[2 * i + 1] = uint8_t(v >> 8);
  }
}

namespace {

// Widens [low, high] by the little-endian 16-bit samples of a frame, compared as `Word`.
template <class Word>
void Widen_Range(const uint8_t* dst, int64_t pixels, int32_t& low, int32_t& high) {
  if (pixels <= 0) return;
  Word lo = std::numeric_limits<Word>::max(), hi = std::numeric_limits<Word>::min();
  for (int64_t i = 0; i < pixels; ++i) {
    const Word v = Word(uint16_t(dst[2 * i] | (dst[2 * i + 1] << 8)));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  low = std::min<int32_t>(low, lo);
  high = std::max<int32_t>(high, hi);
}

// Grey frames: byte order, MONOCHROME1 inversion, value range.
void Post_Process_Grey(uint8_t* dst, int64_t pixels, const DICOMdata& h, const TFrame_Format& f, int32_t& lo,
                       int32_t& hi) {
  // Decoded lossless JPEG samples are already in host order.
  if (f.Sample_Bytes == 2 && h.Little_Endian == 0 && !h.JPEG_Lossless)
    for (int64_t i = 0; i < pixels; ++i) std::swap(dst[2 * i], dst[2 * i + 1]);
  // Signed samples stored in fewer bits than the word: the stored bits' sign fills the bits above them.
  if (f.Sample_Bytes == 2 && f.Signed_Data && h.Bits_Stored >= 1 && h.Bits_Stored < 16) {
    const uint16_t mask = uint16_t((1u << h.Bits_Stored) - 1), sign = uint16_t(1u << (h.Bits_Stored - 1));
    for (int64_t i = 0; i < pixels; ++i) {
      uint16_t w = uint16_t((dst[2 * i] | (dst[2 * i + 1] << 8)) & mask);
      if (w & sign) w = uint16_t(w | ~mask);
      dst[2 * i] = uint8_t(w);
      dst[2 * i + 1] = uint8_t(w >> 8);
    }
  }
  // Unsigned samples mean their stored bits only: what lies above them (an overlay plane, stray bits) is
  // cleared.
  if (!f.Signed_Data && h.Bits_Stored >= 1 && h.Bits_Stored < 8 * f.Sample_Bytes) {
    if (f.Sample_Bytes == 2) {
      const uint16_t mask = uint16_t((1u << h.Bits_Stored) - 1);
      for (int64_t i = 0; i < pixels; ++i) {
        dst[2 * i] &= uint8_t(mask);
        dst[2 * i + 1] &= uint8_t(mask >> 8);
      }
    } else if (f.Sample_Bytes == 1) {
      const uint8_t mask = uint8_t((1u << h.Bits_Stored) - 1);
      for (int64_t i = 0; i < pixels; ++i) dst[i] &= mask;
    }
  }
  const bool invert = h.Photometric == 1;
  const int32_t top = Inversion_Top(h, f.Bits_Allocated);
  int32_t low = lo, high = hi;
  if (!invert && f.Sample_Bytes == 2) {  // the common case: compared at 16 bits, 8 samples a vector
    if (f.Signed_Data)
      Widen_Range<int16_t>(dst, pixels, low, high);
    else
      Widen_Range<uint16_t>(dst, pixels, low, high);
  } else if (f.Sample_Bytes == 1) {
    for (int64_t i = 0; i < pixels; ++i) {
      int32_t v = dst[i];
      if (invert) {
        dst[i] = uint8_t(top - v);
        v = dst[i];
      }
      low = std::min(low, v);
      high = std::max(high, v);
    }
  } else if (f.Sample_Bytes == 2) {
    for (int64_t i = 0; i < pixels; ++i) {
      const uint16_t w = uint16_t(dst[2 * i] | (dst[2 * i + 1] << 8));
      int32_t v = f.Signed_Data ? int32_t(int16_t(w)) : int32_t(w);
      if (invert) {
        const uint16_t nw = uint16_t(top - v);
        dst[2 * i] = uint8_t(nw);
        dst[2 * i + 1] = uint8_t(nw >> 8);
        v = f.Signed_Data ? int32_t(int16_t(nw)) : int32_t(nw);
      }
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  lo = low;
  hi = high;
}

// One pixel of full-range Y, Cb, Cr (ITU-R BT.601) to R, G, B, rounded and clipped to 0..255.
void Full_YBR_To_RGB(uint8_t* p) {
  const double y = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
  const double rgb[3] = {y + 1.402 * cr, y - (0.114 * 1.772 / 0.587) * cb - (0.299 * 1.402 / 0.587) * cr,
                         y + 1.772 * cb};
  for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(std::floor(rgb[c] + 0.5), 0.0, 255.0));
}

// Colour frames: planes to interleaved samples, red exchanged with blue, value range of the channels.
void Post_Process_Colour(uint8_t* dst, int64_t pixels, const DICOMdata& h, const TFrame_Format& f, int32_t& lo,
                         int32_t& hi) {
  const int spp = f.Samples_Per_Pixel;
  // Decoded lossless JPEG samples come interleaved whatever the header says.
  if (h.Planar_Configuration == 1 && !h.JPEG_Lossless) {
    std::vector<uint8_t> planes(dst, dst + pixels * spp);
    for (int64_t i = 0; i < pixels; ++i)
      for (int c = 0; c < spp; ++c) dst[i * spp + c] = planes[size_t(c * pixels + i)];
  }
  const bool ybr = h.Photometric == 4;  // the reader lets YBR_FULL through only
  int32_t low = lo, high = hi;
  for (int64_t i = 0; i < pixels; ++i) {
    uint8_t* p = dst + i * spp;
    if (ybr) Full_YBR_To_RGB(p);
    std::swap(p[0], p[2]);
    for (int c = 0; c < 3; ++c) {
      low = std::min<int32_t>(low, p[c]);
      high = std::max<int32_t>(high, p[c]);
    }
  }
  lo = low;
  hi = high;
}

}  // namespace

int32_t Inversion_Top(const DICOMdata& h, int32_t bits_allocated) {
  if (h.Signed_Pixels == 1) return -1;
  const int32_t stored = (h.Bits_Stored >= 1 && h.Bits_Stored <= 16) ? h.Bits_Stored : bits_allocated;
  return int32_t((int64_t{1} << std::clamp(stored, 1, 16)) - 1);
}

void Post_Process_Frame(uint8_t* dst, const DICOMdata& h, const TFrame_Format& f, int32_t& lo, int32_t& hi,
                        int64_t filled_bytes) {
  const int64_t pixels = int64_t(f.Dimension_X) * f.Dimension_Y;
  if (f.Samples_Per_Pixel == 1) {
    const int64_t read =
        filled_bytes < 0 ? pixels : std::min(pixels, filled_bytes / std::max<int64_t>(f.Sample_Bytes, 1));
    Post_Process_Grey(dst, read, h, f, lo, hi);
    if (read < pixels) {  // the missing part (a half-read sample included) is 0
      const int64_t whole = read * f.Sample_Bytes;
      if (filled_bytes > whole) std::fill(dst + whole, dst + filled_bytes, uint8_t(0));
      lo = std::min(lo, 0);
      hi = std::max(hi, 0);
    }
  } else if (Is_Colour_Layout(f.Samples_Per_Pixel, f.Sample_Bytes)) {
    Post_Process_Colour(dst, pixels, h, f, lo, hi);
  }
}

}  // namespace qrn
