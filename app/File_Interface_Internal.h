#pragma once
// The study's parts, shared by its source files (File_Interface_<Concern>.cpp) and their tests. The rest
// of the program includes app/File_Interface_Unit.h only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/dicom_record.h"

namespace qrn {

// The edge of a preview grid (cells per side).
constexpr int Preview_Edge = 64;
constexpr int Preview_Cells = Preview_Edge * Preview_Edge;

// Nearest integer of a value computed in single precision (ties to even).
int32_t Round_Single(double v);

// Samples the study shows as colour: 3 or 4 samples of one byte.
inline bool Is_Colour_Layout(int32_t samples, int32_t sample_bytes) {
  return (samples == 3 || samples == 4) && sample_bytes == 1;
}

// ---- Series (File_Interface_Series.cpp) ----

// The slice order of the files of a series, from their headers alone.
struct TSeries_Order {
  bool Same_Series = true;        // one series, one image geometry, one slice normal
  std::vector<size_t> Order;      // file indices in slice order (only when Same_Series)
  std::vector<double> Positions;  // each file's position along the first file's slice normal, lowest at 0
  double Spacing = 0.0;           // the distance of the first two slices in order
  int32_t Gaps = 0;               // neighbour distances that differ from Spacing by more than a tenth of it
  std::vector<int32_t> Slices;    // the slice of each file in Order
  bool Regular = true;            // the files lie on one grid of Spacing, one file a grid step
};

// Checks that the headers form one volume (series, rows, columns, bits, samples and slice normal of the
// first) and orders them along the slice normal: by position in thousandths (single precision), ties in
// list order. One header gives the order {0}. On a regular grid each file takes the slice of its position;
// otherwise (a scout, a missing or repeated position) each file takes its rank, so that no file overwrites
// another's slice or is dropped while a slice stays empty.
TSeries_Order Order_Series(const std::vector<const DICOMdata*>& headers);

// The slice of a file `distance` along the normal from the first slice: distance / spacing rounded,
// or the file's rank in slice order when there is no usable spacing.
int32_t Slice_Of(double distance, double spacing, size_t rank);

// ---- Voxels (File_Interface_Voxels.cpp) ----

// A stored window (centre and width in rescaled values: stored x slope + intercept) in stored values, as
// the voxels are kept; a slope of 0 (or none) counts as 1. Absent windows (-1) stay absent.
void Window_In_Stored_Values(int32_t& centre, int32_t& width, double slope, double intercept);

// ---- Frames (File_Interface_Frames.cpp) ----

// How the voxel buffer holds a frame, and how the file stores one.
struct TFrame_Format {
  int32_t Dimension_X = 0, Dimension_Y = 0;
  int32_t Bits_Allocated = 0;
  int32_t Samples_Per_Pixel = 0;
  int32_t Sample_Bytes = 0;
  int32_t Slice_Bytes = 0;  // a frame as stored (packed 12-bit samples take 3 bytes per 2)
  int32_t Frame_Bytes = 0;  // a frame in the voxel buffer
  bool Signed_Data = false;
};

// How a file's frames are encoded; each has one decoder in the frame source.
enum class TFrame_Encoding : uint8_t { Raw, Packed_12_Bit, Lossless_JPEG, Not_Decoded };
TFrame_Encoding Frame_Encoding_Of(const DICOMdata& header, const TFrame_Format& format);

// Buffers a frame read needs besides its slice of the voxel buffer; one per thread that reads frames.
struct TFrame_Scratch {
  std::vector<uint8_t> bytes;
};

// Reads the frames of one file. Where a frame lies comes from the reader's frame table (frames recorded
// at offsets of their own: multi-frame files, pages, planes) or follows the frame before it; the encoding
// picks one decoder. Read_Frame touches only the file, the scratch and the frame's slice, so frames may
// be read in any order and on several threads, each with its own scratch.
class TFrame_Source {
 public:
  TFrame_Source(const std::string& file_name, const DICOMdata& header, const TReader_Tables& tables,
                const TFrame_Format& format, bool silent);
  ~TFrame_Source();
  TFrame_Source(const TFrame_Source&) = delete;
  TFrame_Source& operator=(const TFrame_Source&) = delete;

  // False when the file cannot be opened as a regular file.
  bool Ok() const { return fd_ >= 0; }
  TFrame_Encoding Encoding() const { return encoding_; }
  // Reads frame `frame` into `dst` (Frame_Bytes). False when the frame is missing, short or damaged;
  // what could be read stays in `dst`. Frames of encodings that are not decoded leave `dst` alone.
  bool Read_Frame(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  // Where frame `frame` of a raw or packed file starts.
  int64_t Stored_Offset(int32_t frame) const;

 private:
  // Reads up to `n` bytes at `offset`, bounded by the file size; returns the count read.
  int64_t Read_At(int64_t offset, uint8_t* dst, int64_t n) const;
  bool Read_Raw(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  bool Read_Packed_12_Bit(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  bool Read_Lossless_JPEG(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  bool Read_Not_Decoded(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;

  const DICOMdata& header_;
  const TReader_Tables& tables_;
  TFrame_Format format_;
  TFrame_Encoding encoding_;
  bool silent_;
  int fd_ = -1;
  int64_t size_ = 0;
};

// Packed 12-bit samples (two in three bytes) to 16-bit little-endian words; stops at the end of `src`.
void Unpack_12_Bit(const uint8_t* src, int64_t src_bytes, uint8_t* dst, int64_t samples);

// A frame just read, made ready for display: 16-bit samples to host order, MONOCHROME1 inverted, colour
// planes interleaved and red exchanged with blue. Widens [lo, hi] by the frame's values.
void Post_Process_Frame(uint8_t* dst, const DICOMdata& header, const TFrame_Format& format, int32_t& lo, int32_t& hi);

// ---- Medical files (File_Interface_Medical.cpp) ----

// One file's header read: the record, the information text and the frame tables.
struct TFile_Read {
  std::string file_name;  // the file that holds the pixels
  DICOMdata header;
  std::string text;
  bool header_ok = false, image_ok = false;
  TReader_Tables tables;
};

}  // namespace qrn
