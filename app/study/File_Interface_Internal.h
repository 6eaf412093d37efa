#pragma once
// The study's parts, shared by its source files (File_Interface_<Concern>.cpp) and their tests. The rest
// of the program includes app/study/File_Interface_Unit.h only.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "app/common/Image_Stretch_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "readers/dicom_record.h"

namespace qrn {

// The edge of a preview grid (cells per side).
constexpr int Preview_Edge = 64;
constexpr int Preview_Cells = Preview_Edge * Preview_Edge;

// Positive spacings of the display axes whose largest exceeds the smallest by more than this factor
// are taken as missing.
constexpr double Spacing_Proportion_Limit = 100.0;

// Nearest integer of a value computed in single precision (ties to even).
int32_t Round_Single(double v);

// Samples the study shows as colour: 3 or 4 samples of one byte.
inline bool Is_Colour_Layout(int32_t samples, int32_t sample_bytes) {
  return (samples == 3 || samples == 4) && sample_bytes == 1;
}

// ---- Series (File_Interface_Series.cpp) ----

// The slice order of the files of a series, from their headers alone.
// Why a file is not of the first file's volume.
enum class TSeries_Break { None, Series, Image_Size, Sample_Layout, Photometric, Orientation, Position };

struct TSeries_Order {
  bool Same_Series = true;  // one series, one image geometry, one slice normal
  // When not: the first file that breaks it (its index) and why.
  size_t Breaking = 0;
  TSeries_Break Break = TSeries_Break::None;
  std::vector<size_t> Order;      // file indices in slice order (only when Same_Series)
  std::vector<double> Positions;  // each file's position along the first file's slice normal, lowest at 0
  bool Oriented = true;           // the first file gives a slice normal (else every position is 0)
  double Spacing = 0.0;           // the first distance of two neighbours in order that are not at one position
  int32_t Gaps = 0;               // other neighbour distances that differ from Spacing by more than a tenth of it
  int32_t Ties = 0;               // neighbours at one position (in thousandths)
  std::pair<size_t, size_t> Tie;  // the first such pair (file indices), when Ties > 0
  std::vector<int32_t> Slices;    // the slice of each file in Order
  bool Regular = true;            // the files lie on one grid of Spacing, one file a grid step
};

// Checks that the headers form one volume (series, rows, columns, bits, samples, their sign, photometric
// interpretation and unit slice normal of the first; finite positions) and orders them along the slice normal: by position in thousandths (single precision), ties in
// list order. One header gives the order {0}. On a regular grid each file takes the slice of its position;
// otherwise (a scout, a missing or repeated position) each file takes its rank, so that no file overwrites
// another's slice or is dropped while a slice stays empty.
TSeries_Order Order_Series(const std::vector<const DICOMdata*>& headers);

// True when the header's row and column directions give a slice normal.
bool Gives_Slice_Normal(const DICOMdata& h);

// Where the files of an oriented series lie against the frames they hold: each file in slice order should
// lie its neighbour's declared frames x the frame spacing past that neighbour (a file's position is its
// first frame's). The frame spacing is the first file's slice spacing, else its share of the distance to
// the next file.
struct TFile_Step {
  bool Found = false;
  size_t Before = 0, After = 0;  // file indices: the neighbours in slice order
  double Distance = 0.0;         // between their positions
  int32_t Frames = 0;            // the frames of `Before`
};
struct TFile_Spacing {
  bool Checked = false;  // a file holds several frames, the series has a slice normal and a frame spacing
  double Spacing = 0.0;  // the frame spacing
  // The first neighbours further apart than the frames between them take (slices are missing), and the
  // first closer (the files overlap), by more than a tenth of the frame spacing.
  TFile_Step Gap, Overlap;
};
TFile_Spacing Check_File_Spacing(const std::vector<const DICOMdata*>& headers, const TSeries_Order& series);

// The slice of a file `distance` along the normal from the first slice: distance / spacing rounded,
// or the file's rank in slice order when there is no usable spacing.
int32_t Slice_Of(double distance, double spacing, size_t rank);

// ---- Voxels (File_Interface_Voxels.cpp) ----

// A stored window (centre and width in rescaled values: stored x slope + intercept) in stored values, as
// the voxels are kept; a slope of 0 (or none) counts as 1. Absent windows (-1) stay absent.
void Window_In_Stored_Values(int32_t& centre, int32_t& width, double slope, double intercept);
// A stored window of the file whose header is `h` in the values its voxels hold: in stored values, and
// for MONOCHROME1 data (inverted as they are read) mirrored with them, so it shows the same range.
void Window_In_Voxel_Values(int32_t& centre, int32_t& width, const DICOMdata& h, int32_t bits_allocated);
// A rescale: value = slope x stored + intercept.
struct TScale {
  double slope = 1.0, intercept = 0.0;
  bool operator==(const TScale& o) const { return slope == o.slope && intercept == o.intercept; }
  bool operator!=(const TScale& o) const { return !(*this == o); }
};
// Stored value v of scale `from` is k v + m in scale `to` (positive slope); false unless k and m are whole
// (k is 0 only for a slope of 0).
bool Whole_Map(const TScale& from, const TScale& to, int64_t& k, int64_t& m);
// The value l of the MONOCHROME1 inversion v -> l - v, which mirrors the stored range: 2^bits stored - 1
// for unsigned samples (bits allocated when the bits stored are not 1..16), -1 for signed ones (their
// range -2^(b-1)..2^(b-1)-1 turned end for end).
int32_t Inversion_Top(const DICOMdata& h, int32_t bits_allocated);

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
// Palette: 8-bit indices as stored, shown as the colours the palette tables give them.
enum class TFrame_Encoding : uint8_t { Raw, Packed_12_Bit, Lossless_JPEG, Not_Decoded, Palette };
TFrame_Encoding Frame_Encoding_Of(const DICOMdata& header, const TFrame_Format& format);

// Buffers a frame read needs besides its slice of the voxel buffer; one per thread that reads frames.
struct TFrame_Scratch {
  std::vector<uint8_t> bytes;
  int64_t filled = 0;  // bytes of the last frame's slice that hold samples read from the file
  // Small raw frames are copied from a window of the file read ahead, one read for many frames.
  std::vector<uint8_t> window;
  uint64_t window_source = 0;  // the frame source whose bytes the window holds (0: none)
  int64_t window_at = 0, window_bytes = 0;
};

// Reads the frames of one file. Where a frame lies comes from the reader's frame table (frames recorded
// at offsets of their own: multi-frame files, pages, planes) or follows the frame before it; the encoding
// picks one decoder. Read_Frame touches only the file, the scratch and the frame's slice, so frames may
// be read in any order and on several threads, each with its own scratch (a decoder's report goes to
// the message sink, which such a thread captures: TMessage_Capture).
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
  // what could be read stays in `dst` (scratch.filled says how much). A lossless JPEG frame that fails
  // keeps only the whole rows decoded from its data (the rest is zeroed) and reports why through the
  // message sink, one text per kind of failure, unless silent. Frames of encodings that are not decoded
  // leave `dst` alone.
  bool Read_Frame(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  // Where frame `frame` of a raw or packed file starts.
  int64_t Stored_Offset(int32_t frame) const;
  // How many of `declared` frames (counted from frame 0) the file's bytes can fill (Frame_Fill).
  struct TFill {
    int32_t Frames = 0;          // frames to read: whole ones, and a last one at least half present
    bool Complete = false;       // every declared frame is wholly present
    int64_t Declared_Bytes = 0;  // the bytes the declared frames take as stored (saturated at int64)
    int64_t Present_Bytes = 0;   // the bytes of them the file holds (encoded: the encoded bytes)
    int64_t Undecoded_Bytes = 0;  // the bytes of a frame counted from `undecoded_room` (see Frame_Fill)
  };
  // Data that are not decoded stay black whatever they hold, and some encodings (JPEG 2000) can show a
  // whole frame in a few bytes: the file's first frame counts when its fragment is there, even where
  // its bytes cannot decode to half of it, while the frame fits into `undecoded_room` bytes. A load
  // gives its files Undecoded_Allowance in all, so a series of such files never claims a slice each.
  TFill Frame_Fill(int32_t declared, int64_t undecoded_room) const;

 private:
  // Reads up to `n` bytes at `offset`, bounded by the file size; returns the count read.
  int64_t Read_At(int64_t offset, uint8_t* dst, int64_t n) const;
  // Reads up to `n` bytes of a frame stored in strips, strip by strip in row order; returns the count of
  // bytes that follow one another from the frame's start (a strip that is short ends them).
  int64_t Read_Strips(int32_t frame, uint8_t* dst, int64_t n) const;
  // The bytes of a frame stored in strips that the file holds, in row order up to the first short strip,
  // at most `n`.
  int64_t Strip_Bytes_Present(int32_t frame, int64_t n) const;
  bool Read_Raw(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  bool Read_Packed_12_Bit(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  // Reads the encoded bytes of frame `frame` into scratch.bytes (its fragments' values joined, with
  // Lossless_JPEG_Padding bytes of room behind them); `length` is their count, or -1 when the fragments
  // are damaged. False when they cannot be read.
  bool Read_Encoded_Frame(int32_t frame, TFrame_Scratch& scratch, int64_t& length) const;
  bool Read_Lossless_JPEG(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  bool Read_Not_Decoded(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  bool Read_Palette(int32_t frame, uint8_t* dst, TFrame_Scratch& scratch) const;
  // Whether frames are stored at a stride of Slice_Bytes (packed or indexed samples) rather than
  // Frame_Bytes.
  bool Stored_Smaller() const {
    return encoding_ == TFrame_Encoding::Packed_12_Bit || encoding_ == TFrame_Encoding::Palette;
  }

  const DICOMdata& header_;
  const TReader_Tables& tables_;
  TFrame_Format format_;
  TFrame_Encoding encoding_;
  bool silent_;
  int fd_ = -1;
  int64_t size_ = 0;
  uint64_t id_;  // unique among the sources of the process: a scratch's window names its source by it
};

// The bytes of frames that are not decoded, and could not be decoded from their bytes, a load may hold.
constexpr int64_t Undecoded_Allowance = int64_t{64} << 20;

// The most frame bytes one encoded byte can decode to, by the encoding's own bound: lossless JPEG spends
// at least one bit a sample, RLE at least two bytes for 128, other encapsulated data (not decoded) are
// bounded as DCT-based JPEG, one bit for an 8 x 8 block. An encoded frame counts only when its own
// fragment can decode to at least half of it.
int64_t Decoded_Bytes_Per_Encoded_Byte(const DICOMdata& header, const TFrame_Format& format);

// Packed 12-bit samples (two in three bytes) to 16-bit little-endian words; stops at the end of `src`.
void Unpack_12_Bit(const uint8_t* src, int64_t src_bytes, uint8_t* dst, int64_t samples);

// A frame just read, made ready for display: 16-bit samples to host order, MONOCHROME1 inverted, colour
// planes interleaved and red exchanged with blue. Widens [lo, hi] by the frame's values. Of a grey frame
// only the first `filled_bytes` hold samples (all of it when negative); the rest stays 0 (absent, also
// in an inverted frame) and counts as 0.
void Post_Process_Frame(uint8_t* dst, const DICOMdata& header, const TFrame_Format& format, int32_t& lo, int32_t& hi,
                        int64_t filled_bytes = -1);

// ---- Worker threads (File_Interface_Workers.cpp) ----

// Runs body(0) .. body(count - 1) at once, each on a worker thread of its own. The threads are the
// study's: started when first needed and kept for later groups. Wait (or the destructor) returns when
// every task has ended; Wait passes on the first exception a task let out. When a thread cannot start,
// the constructor throws and none of the tasks runs.
class TWorker_Group {
 public:
  TWorker_Group(size_t count, const std::function<void(size_t task)>& body);
  ~TWorker_Group();
  TWorker_Group(const TWorker_Group&) = delete;
  TWorker_Group& operator=(const TWorker_Group&) = delete;
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  size_t left_;
  std::exception_ptr error_;
};

// The threads the pool holds: every thread started, none ends.
size_t Worker_Threads();

// A test seam: when set, runs before the pool starts a thread, with the number of threads it started so
// far; what it throws stands for a thread that could not start (std::system_error, std::bad_alloc).
extern std::function<void(size_t started)> Worker_Start_Hook;

// ---- Large buffers (File_Interface_Slices.cpp) ----

// A large buffer of fresh memory: mapped zeroed, in huge pages (one page fault per 2 MiB instead of 512),
// never cleared by hand, unmapped when it goes. Empty for 0 bytes; throws std::bad_alloc when the memory
// cannot be mapped.
class TPage_Buffer {
 public:
  TPage_Buffer() = default;
  explicit TPage_Buffer(size_t bytes);
  ~TPage_Buffer() { Release(); }
  TPage_Buffer(TPage_Buffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  TPage_Buffer& operator=(TPage_Buffer&& other) noexcept;
  TPage_Buffer(const TPage_Buffer&) = delete;
  TPage_Buffer& operator=(const TPage_Buffer&) = delete;

  uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  void Release();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Sizes a vector to `count` zeros; fresh memory for it is asked for in huge pages.
void Assign_Zeros(std::vector<int32_t>& v, size_t count);

// ---- 3D textures (File_Interface_Textures.cpp) ----

// Lanczos resampling of one 8-bit plane (sw x sh, rows of sw bytes) onto dw x dh, the whole source onto
// the whole target. Every sum is formed as Lanczos_Channel forms it, with the same taps in the same order,
// so both give the same bytes; the horizontal pass runs over sixteen source rows at once.
class TLanczos_Plane {
 public:
  TLanczos_Plane(int32_t sw, int32_t sh, int32_t dw, int32_t dh);
  // Buffers one thread reuses from run to run.
  struct TScratch {
    std::vector<float> block, mid, acc;
  };
  void Run(const uint8_t* src, uint8_t* dst, TScratch& scratch) const;

 private:
  int32_t sw_, dw_;
  std::vector<TFilter_Taps> columns_, rows_;
  int32_t r0_ = 0, r1_ = -1;  // the source rows the row taps reach
};

// The volume (X x Y x Z voxels) and the texture edges it is resampled to.
struct TTexture_Shape {
  int32_t X = 0, Y = 0, Z = 0;
  int32_t Gradient_Edge = 0, Intensity_Edge = 0;
};

// What the xy pass leaves for the z pass: each slice stretched in-plane onto a gradient plane (edge x
// edge bytes) and, when its edge differs, an intensity plane, slice after slice, each plane's rows stored
// from the last to the first.
struct TTexture_Planes {
  explicit TTexture_Planes(const TTexture_Shape& shape);
  TTexture_Shape Shape;
  TPage_Buffer Gradient;   // Gradient_Edge^2 x Z
  TPage_Buffer Intensity;  // Intensity_Edge^2 x Z, empty when both edges are equal
};

// The xy pass: every slice of `volume` (in the layout of `format`) as grey bytes, the blue byte of each
// value's colour in the grey table `grey` (indexed by the value; a colour voxel gives its blue byte),
// stretched with the Lanczos filter onto both planes. Progress reports the slices done, on the calling
// thread.
void Texture_XY_Pass(const TFrame_Format& format, const uint32_t* grey, const uint8_t* volume, TTexture_Planes& planes,
                     const std::function<void(int32_t slice)>& progress);

// The z pass: each stored row of the planes stretched along z onto the texture's slices, x mirrored, into
// `source` (the intensity texture at the gradient's edge, Gradient_Edge^3) and, when the edges differ,
// `intensity` (Intensity_Edge^3; left empty otherwise). Frees the planes. Progress reports rows of
// both halves.
void Texture_Z_Pass(TTexture_Planes& planes, TPage_Buffer& source, TPage_Buffer& intensity,
                    const std::function<void(int32_t item, int32_t count)>& progress);

// The gradient pass over `source` (edge^3): central differences normalised and stored as
// trunc(127 x component) + 128 in R, G, B with the intensity in A; `gradient` (edge^3 x 4 bytes,
// zeroed) keeps its border texels. Progress reports the inner slices done.
void Texture_Gradient_Pass(const uint8_t* source, int32_t edge, uint8_t* gradient,
                           const std::function<void(int32_t slice)>& progress);

// ---- Medical files (File_Interface_Medical.cpp) ----

// One file's header read: the record, the information text and the frame tables.
struct TFile_Read {
  std::string file_name;  // the file that holds the pixels
  DICOMdata header;
  std::string text;
  bool header_ok = false, image_ok = false;
  TReader_Tables tables;
};

// ---- Preview grids (File_Interface_Voxels.cpp) ----

// The bytes the preview grids of a volume take: 64 x 64 cells of 4 bytes for every slice of each
// orientation.
int64_t Preview_Bytes(int32_t x, int32_t y, int32_t z);
// The preview grids may outgrow the voxels by this much; a thinner volume (a few voxels across and very
// many slices, say) is shown as slices only, without previews and 3D textures.
constexpr int64_t Preview_Allowance = int64_t{64} << 20;
bool Previews_Fit(int32_t x, int32_t y, int32_t z, int32_t frame_bytes);

// Where the voxels of one axis fall among the 64 bins of the preview grids. Walking the axis, the first
// bin covers half a step of voxels / 64 and voxels past the 64th boundary fall into no bin; each bin is
// a run of consecutive voxels.
struct TPreview_Axis {
  std::vector<int32_t> Bin;           // bin of each voxel, -1 for none
  int32_t First[Preview_Edge + 1]{};  // bin b holds voxels First[b] .. First[b + 1] - 1
  int64_t Count[Preview_Edge]{};      // voxels per bin
  // The bins that hold voxels, in order (an axis of fewer than 64 voxels leaves bins empty; their cells
  // stay zero and are never walked), and the place of each bin among them (-1 for an empty one).
  int32_t Used[Preview_Edge]{};
  int32_t Used_Count = 0;
  int32_t Rank[Preview_Edge]{};
};
TPreview_Axis Preview_Axis_Of(int32_t voxels);

struct TPreview_Layout {
  TPreview_Axis X, Y, Z;
};
TPreview_Layout Preview_Layout_Of(int32_t x, int32_t y, int32_t z);

// The preview sums of a run of consecutive slices that share one z bin, gathered slice by slice while
// the slice is still in the cache. The run writes each of its slices' axial grids and its own z bin's
// cells of every coronal and sagittal grid, so runs on different threads never write the same cell.
// Sums are exact integers: the grids do not depend on the order in which runs are done.
class TPreview_Run {
 public:
  virtual ~TPreview_Run() = default;
  // Starts a run of the slices in z bin `z_bin` (-1: slices past the last bin, which feed only their
  // own axial grids).
  virtual void Start(int32_t z_bin) = 0;
  // Adds one slice of the voxel buffer (Frame_Bytes) and writes its axial grid (64 x 64 averages).
  virtual void Add_Slice(const uint8_t* slice, int32_t* axial_grid) = 0;
  // Writes the averages of the run's cells, compactly, for the column bins that hold voxels only: for
  // every coronal grid (y) its used x bins (coronal[y x used x bins + i] for bin X.Used[i]), for every
  // sagittal grid (x) its used y bins (sagittal[x x used y bins + j] for bin Y.Used[j]).
  // Gather_Plane_Grids puts them in place.
  virtual void Finish(int32_t* coronal, int32_t* sagittal) = 0;
};
// A run for the voxel layout of `format`; `layout` must outlive it.
std::unique_ptr<TPreview_Run> Make_Preview_Run(const TFrame_Format& format, const TPreview_Layout& layout);

// Puts the compact cells of z bins first_bin .. end_bin - 1 (by_z_bin[bin], null for a bin without
// cells) into the `grids` grids of an orientation: cell (columns.Used[i], z bin) of grid g is
// by_z_bin[z bin][g x columns.Used_Count + i]. The other cells keep the zeros the grids were made with.
void Gather_Plane_Grids(const int32_t* const* by_z_bin, int first_bin, int end_bin, int32_t grids,
                        const TPreview_Axis& columns, int32_t* grid_cells);

// ---- The reading pass (File_Interface_Slices.cpp) ----

// Worker threads of the reading pass; 0: one a core (at least two).
extern int32_t Slice_Load_Threads;

// Runs of slices the reading pass has handed to its workers since the program started (each run is
// taken by a worker under a lock, and its end awaited by the calling thread).
extern std::atomic<uint64_t> Slice_Hand_Overs;

// Slices whose voxels the reading pass has walked for the preview grids since the program started.
extern std::atomic<uint64_t> Preview_Slices_Gathered;

// A test seam: when set, runs on each worker of the reading pass as it starts (before it sets up its
// preview sums); what it throws stands for a failure there.
extern std::function<void(size_t worker)> Slice_Worker_Start_Hook;

// ---- The texture cache files (File_Interface_Textures.cpp) ----

// A test seam: the call that writes into a texture file (by default ::pwrite).
extern ssize_t (*Texture_File_Write)(int fd, const void* data, size_t size, off_t offset);

// One frame of one file to be read into one slice of the voxel buffer.
struct TSlice_Read {
  const TFile_Read* File = nullptr;
  int32_t Frame = 0;  // the frame's index within its file
  int32_t Slice = 0;  // 0 .. slices - 1
};

// The reads of a load, in the order the progress shows them, kept as spans of consecutive frames of one
// file into consecutive slices: a file of millions of frames is one span, so the reads cost nothing per
// slice.
class TSlice_Reads {
 public:
  // Adds `count` reads: frames read.Frame.. of read.File into slices read.Slice..
  void Add(const TSlice_Read& read, int32_t count = 1);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  TSlice_Read operator[](size_t k) const;
  // True when read k is the read of slice k, and the only one.
  bool In_Slice_Order() const;

 private:
  struct TSpan {
    TSlice_Read First_Read;
    size_t First = 0;  // the index of its first read
  };
  std::vector<TSpan> spans_;
  size_t count_ = 0;
};

// What became of a read; filled by the thread that did it, handed over with the read.
struct TSlice_Read_Outcome {
  bool Opened = false;                        // the file could be opened
  bool Complete = false;                      // the whole frame was read (or the encoding is one that is not decoded)
  bool Reported = false;                      // the decoders reported something: see TSlice_Outcomes::Messages
  int32_t Minimum = 65536, Maximum = -65536;  // range of the frame's values after post-processing
};

// What the decoders reported for the few reads that reported anything. Messages of a read are set by its
// worker before the read is handed over; only reads whose outcome is marked Reported are looked up.
class TSlice_Outcomes {
 public:
  // What the decoders reported for read `read`, to be shown in order (empty for most reads).
  const std::vector<TMessage_Request>& Messages(size_t read, const TSlice_Read_Outcome& outcome) const;
  void Set_Messages(size_t read, std::vector<TMessage_Request> messages);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<size_t, std::vector<TMessage_Request>> messages_;  // nodes stay where they are
};

struct TSlice_Load {
  TFrame_Format Format;
  int32_t Slices = 0;
  uint8_t* Volume = nullptr;  // Frame_Bytes x Slices (+ 4)
  bool Silent = false;
  TSlice_Reads Reads;
  // Preview grids to fill (Slices, Dimension_Y and Dimension_X grids of 4096 cells), or none.
  std::vector<int32_t>* Axial = nullptr;
  std::vector<int32_t>* Coronal = nullptr;
  std::vector<int32_t>* Sagittal = nullptr;
};

// The read `read` with its outcome, handed over on the calling thread; false stops the load.
using TConsume_Read = std::function<bool(size_t read, const TSlice_Read_Outcome& outcome)>;

// Reads the frames of `load` into the voxel buffer and computes, slice by slice as each is read, its
// post-processing, value range and preview sums, spread over worker threads: runs of slices that share
// a z bin (without previews: consecutive slices of a few hundred KiB together) are taken in order, never
// more than a few runs ahead of the read the calling thread waits for, and each run writes only its own
// slices, axial grids and z bin's cells, which are put into the coronal and sagittal grids a group of z
// bins at a time once the group's runs are done. The calling
// thread hands each read to `consume` in the order of `Reads`, once the run holding its slice is done,
// and lets pending messages run while it waits. `consume` returning false stops the load (the result
// is then false). A read whose file cannot be opened is handed over with Opened false. Without reads
// the previews of the buffer as it stands are computed. The first failure of a worker (or a worker
// thread that cannot start) ends the load: it is thrown once every worker has stopped. The outcomes of
// reads in slice order are kept only until they are handed over: the pass keeps nothing per slice.
bool Load_Slices(const TSlice_Load& load, TSlice_Outcomes& outcomes, const TConsume_Read& consume);

}  // namespace qrn
