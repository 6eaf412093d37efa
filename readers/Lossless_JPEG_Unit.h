#pragma once
// Decoder for lossless JPEG streams (Huffman-coded lossless process, predictors 1 to 7), the form in
// which DICOM encapsulates each frame of a lossless JPEG file.
//
// Output: 8-bit samples for a precision of 8 bits, 16-bit samples (host order) otherwise; three
// components come out interleaved per pixel. A point transform Pt is undone: the samples are shifted
// left by Pt back to their scale. Problems are reported through the message sink with the program's caption (a
// caller that knows the file passes Silent and reports Lossless_JPEG_Message itself) and leave the
// destination untouched, except a truncated entropy-coded segment or a missing restart marker: the
// frame is then decoded as far as it goes (the missing bits read as zeros) and the result says how many
// samples came from the data.
//
// Safety: the decoder reads at most the stream's length and writes at most the destination's size.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace qrn {

enum class TLossless_JPEG_Status {
  Decoded,                  // every sample the frame header declares was written
  Truncated,                // samples written, but the entropy-coded data ran out before the last one
  Restart_Marker_Missing,   // samples written, but a restart interval had no marker to start from
  Unsupported_Predictor,    // a predictor (selection value) other than 1 to 7
  Not_JPEG,                 // shorter than 32 bytes, unreadable, or the marker segments are damaged
  Unsupported,              // not lossless, or a frame or scan this decoder cannot take apart
  Destination_Too_Small,    // the frame holds more samples than the destination has room for
  Huffman_Table_Corrupted,  // counts above 17 codes, over-subscribed code lengths, a fifth table
  Huffman_Size_Corrupted,   // a symbol above 16
  No_Huffman_Tables,
};

// What the frame and scan headers declared (zero where the stream did not get that far).
struct TLossless_JPEG_Frame {
  int Precision = 0;         // P, bits per sample
  int Width = 0;             // X
  int Height = 0;            // Y
  int Components = 0;        // F
  int Predictor = 0;         // selection value Ss as stored
  int Point_Transform = 0;   // Pt
  int Restart_Interval = 0;  // in pixels; 0 without restart markers

  int Sample_Bytes() const { return Precision == 8 ? 1 : 2; }
  std::uint64_t Sample_Count() const {
    return std::uint64_t(Width) * std::uint64_t(Height) * std::uint64_t(Components);
  }
  std::uint64_t Byte_Count() const { return Sample_Count() * std::uint64_t(Sample_Bytes()); }
};

struct TLossless_JPEG_Result {
  TLossless_JPEG_Status Status = TLossless_JPEG_Status::Not_JPEG;
  TLossless_JPEG_Frame Frame;
  std::string Verbose_Text;  // marker trace, filled only when Verbose is set
  // Samples decoded from the data, in whole rows from the first: every sample when Decoded; of a
  // truncated frame the rows before the data ran out, of a frame with a missing restart marker the rows
  // before it.
  std::uint64_t Samples_From_Data = 0;

  // True when the destination holds the frame (Truncated and Restart_Marker_Missing included).
  bool Samples_Written() const {
    return Status == TLossless_JPEG_Status::Decoded || Status == TLossless_JPEG_Status::Truncated ||
           Status == TLossless_JPEG_Status::Restart_Marker_Missing;
  }
};

// The message for a result (one text per kind of failure; empty when the frame was decoded).
std::string Lossless_JPEG_Message(const TLossless_JPEG_Result& result);

// Reads `Length` bytes at `Offset` of `Stream` (one frame as the frame tables give it) and decodes them
// into `Destination`, which has room for `Destination_Bytes` bytes (a null destination has none; the
// result then still tells the frame's size). 16-bit samples are written in host byte order. With
// `Verbose` the marker trace is collected in the result. Messages go to the message sink unless
// `Silent`; the study's frame source decodes silently and reports the message with the file's name.
TLossless_JPEG_Result Decode_Lossless_JPEG(std::istream& Stream, void* Destination, std::size_t Destination_Bytes,
                                           std::int64_t Offset, std::int64_t Length, bool Verbose, bool Silent = false);

// Room a buffer decoded in place must have behind the stream.
constexpr std::size_t Lossless_JPEG_Padding = 16;

// The same on a stream held in memory (`Data` is not changed).
TLossless_JPEG_Result Decode_Lossless_JPEG_Memory(const std::uint8_t* Data, std::size_t Length, void* Destination,
                                                  std::size_t Destination_Bytes, bool Verbose = false,
                                                  bool Silent = false);

// The same on a stream held in memory that the decoder may rewrite, without a copy: `Data` holds
// `Length` bytes followed by Lossless_JPEG_Padding bytes of room.
TLossless_JPEG_Result Decode_Lossless_JPEG_In_Place(std::uint8_t* Data, std::size_t Length, void* Destination,
                                                    std::size_t Destination_Bytes, bool Verbose = false,
                                                    bool Silent = false);

}  // namespace qrn
