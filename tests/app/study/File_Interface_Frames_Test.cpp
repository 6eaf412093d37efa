// The study's frame source: where a frame lies, one decoder per encoding, short and missing frames.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Internal.h"
#include "support/Scratch_Folder.h"

using namespace qrn;

namespace {

// 3 x 2 pixels of 16 bits: 12 bytes a frame (packed 12-bit: 9).
TFrame_Format Format(int32_t bits = 16) {
  TFrame_Format f;
  f.Dimension_X = 3;
  f.Dimension_Y = 2;
  f.Bits_Allocated = bits;
  f.Samples_Per_Pixel = 1;
  f.Sample_Bytes = 2;
  f.Frame_Bytes = 12;
  f.Slice_Bytes = bits == 12 ? 9 : 12;
  return f;
}

DICOMdata Header(int32_t data_offset) {
  DICOMdata h;
  Clear_DICOM_Data(h);
  h.Data_Offset = data_offset;
  return h;
}

// A file of `size` bytes whose byte i is i % 251.
std::string Write_File(const TScratch_Folder& dir, const std::string& name, int size) {
  std::string bytes(size_t(size), '\0');
  for (int i = 0; i < size; ++i) bytes[size_t(i)] = char(i % 251);
  const std::string path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<uint8_t> Bytes_From(int first, int count) {
  std::vector<uint8_t> v;
  for (int i = first; i < first + count; ++i) v.push_back(uint8_t(i % 251));
  return v;
}

}  // namespace

TEST(Study_Frames, EncodingOfAHeader) {
  const struct {
    const char* name;
    void (*set)(DICOMdata&);
    int32_t bits;
    TFrame_Encoding encoding;
  } cases[] = {
      {"raw", [](DICOMdata&) {}, 16, TFrame_Encoding::Raw},
      {"packed 12-bit", [](DICOMdata&) {}, 12, TFrame_Encoding::Packed_12_Bit},
      {"lossless JPEG", [](DICOMdata& h) { h.JPEG_Lossless = 1; }, 16, TFrame_Encoding::Lossless_JPEG},
      {"lossless JPEG of 12 bits", [](DICOMdata& h) { h.JPEG_Lossless = 1; }, 12, TFrame_Encoding::Lossless_JPEG},
      {"lossy JPEG", [](DICOMdata& h) { h.JPEG_Lossy = 1; }, 16, TFrame_Encoding::Not_Decoded},
      {"other fragments", [](DICOMdata& h) { h.Fragment_Length = 100; }, 16, TFrame_Encoding::Not_Decoded},
      {"RLE with small fragments", [](DICOMdata& h) { h.RLE_Compressed = 1; }, 16, TFrame_Encoding::Not_Decoded},
  };
  for (const auto& c : cases) {
    DICOMdata h = Header(0);
    c.set(h);
    EXPECT_EQ(Frame_Encoding_Of(h, Format(c.bits)), c.encoding) << c.name;
  }
}

TEST(Study_Frames, FramesFollowEachOtherOrLieAtTheirRecordedOffsets) {
  TScratch_Folder dir("qrn_frames");
  const std::string file = Write_File(dir, "f.raw", 400);
  const DICOMdata h = Header(20);
  TReader_Tables none;
  TReader_Tables scattered;  // frame 0 at 300, frame 1 not recorded (follows 0), frame 2 at 100
  scattered.Allocate_Frames(3);
  scattered.Frame_Offset_Table = {300, -1, 100};
  TReader_Tables from_start;  // a later frame recorded at the file's first byte
  from_start.Allocate_Frames(2);
  from_start.Frame_Offset_Table = {200, 0};
  const struct {
    const char* name;
    const TReader_Tables& tables;
    int32_t bits;
    std::vector<int64_t> offsets;
  } cases[] = {
      {"contiguous", none, 16, {20, 32, 44, 56}},
      {"contiguous packed", none, 12, {20, 29, 38, 47}},
      {"scattered", scattered, 16, {300, 312, 100, 112}},
      {"scattered packed", scattered, 12, {300, 309, 100, 109}},
      {"recorded at 0", from_start, 16, {200, 0, 12, 24}},
  };
  for (const auto& c : cases) {
    const TFrame_Source source(file, h, c.tables, Format(c.bits), true);
    ASSERT_TRUE(source.Ok());
    for (int32_t k = 0; k < int32_t(c.offsets.size()); ++k)
      EXPECT_EQ(source.Stored_Offset(k), c.offsets[size_t(k)]) << c.name << " frame " << k;
  }
  // Frames are read from there, in any order.
  const TFrame_Source source(file, h, scattered, Format(), true);
  TFrame_Scratch scratch;
  for (int32_t k : {2, 0, 1}) {
    std::vector<uint8_t> frame(12);
    EXPECT_TRUE(source.Read_Frame(k, frame.data(), scratch));
    EXPECT_EQ(frame, Bytes_From(int(source.Stored_Offset(k)), 12)) << k;
  }
}

// Small frames come from a window of the file read ahead: every frame of a file longer than the window
// (frames across the window's end too, and the last one cut by the file's end), and one scratch shared
// by two sources, each frame from its own file.
TEST(Study_Frames, SmallFramesReadThroughOneScratchAreTheFilesBytes) {
  TScratch_Folder dir("qrn_frames");
  const int size = 200000;
  const std::string file = Write_File(dir, "long.raw", size);
  const DICOMdata h = Header(20), shifted = Header(21);
  const TReader_Tables none;
  const TFrame_Source source(file, h, none, Format(), true), other(file, shifted, none, Format(), true);
  TFrame_Scratch scratch;
  int wrong = 0;
  const int frames = (size - 20 + 11) / 12;
  for (int k = 0; k < frames; ++k) {
    std::vector<uint8_t> frame(12, 0xEE), expected = Bytes_From(20 + 12 * k, std::min(12, size - 20 - 12 * k));
    const bool whole = source.Read_Frame(k, frame.data(), scratch);
    EXPECT_EQ(whole, expected.size() == 12) << k;
    expected.resize(12, 0xEE);
    wrong += frame != expected;
    if (k % 1000 == 0) {  // the other source, one byte further, between frames of the first
      std::vector<uint8_t> o(12);
      EXPECT_TRUE(other.Read_Frame(k, o.data(), scratch));
      EXPECT_EQ(o, Bytes_From(21 + 12 * k, 12)) << k;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Study_Frames, PackedTwelveBitSamples) {
  TScratch_Folder dir("qrn_frames");
  // Samples 0x123, 0xABC, 0x001, 0xFFF, 0x800, 0x07F: two in three bytes, the second's low nibble
  // in the high nibble of the middle byte.
  const uint8_t packed[9] = {0x23, 0xC1, 0xAB, 0x01, 0xF0, 0xFF, 0x00, 0xF8, 0x07};
  const std::string path = dir / "p.raw";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(packed), 9);
  const DICOMdata h = Header(0);
  const TReader_Tables none;
  const TFrame_Source source(path, h, none, Format(12), true);
  ASSERT_EQ(source.Encoding(), TFrame_Encoding::Packed_12_Bit);
  std::vector<uint8_t> frame(12, 0xEE);
  TFrame_Scratch scratch;
  ASSERT_TRUE(source.Read_Frame(0, frame.data(), scratch));
  const std::vector<uint16_t> expected = {0x123, 0xABC, 0x001, 0xFFF, 0x800, 0x07F};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(frame[2 * i] | (frame[2 * i + 1] << 8), expected[i]) << i;
  // The next frame is past the end: nothing read, nothing written.
  std::vector<uint8_t> next(12, 0xEE);
  EXPECT_FALSE(source.Read_Frame(1, next.data(), scratch));
  EXPECT_EQ(next, std::vector<uint8_t>(12, 0xEE));
}

TEST(Study_Frames, ShortMissingAndUndecodedFrames) {
  TScratch_Folder dir("qrn_frames");
  const std::string file = Write_File(dir, "f.raw", 30);
  TFrame_Scratch scratch;
  const TReader_Tables none;

  // A raw frame cut by the end of the file keeps what could be read.
  const DICOMdata raw = Header(24);
  const TFrame_Source short_source(file, raw, none, Format(), true);
  std::vector<uint8_t> frame(12, 0xEE);
  EXPECT_FALSE(short_source.Read_Frame(0, frame.data(), scratch));
  std::vector<uint8_t> expected = Bytes_From(24, 6);
  expected.resize(12, 0xEE);
  EXPECT_EQ(frame, expected);

  // Lossless JPEG needs a filled frame table entry.
  DICOMdata jpeg = Header(0);
  jpeg.JPEG_Lossless = 1;
  TReader_Tables tables;
  tables.Allocate_Frames(2);
  tables.Frame_Offset_Table = {0, -1};
  tables.Frame_Length_Table = {30, 0};
  const TFrame_Source jpeg_source(file, jpeg, tables, Format(), true);
  for (int32_t k : {1, 5, 0}) {  // no entry, past the table, no JPEG data
    std::vector<uint8_t> failed(12, 0xEE);
    EXPECT_FALSE(jpeg_source.Read_Frame(k, failed.data(), scratch)) << k;
    EXPECT_EQ(scratch.filled, 0) << k;
    EXPECT_EQ(failed, std::vector<uint8_t>(12, 0)) << k << ": nothing that did not come from the data stays";
  }

  // Lossy JPEG is not decoded: the frame counts as read and stays empty.
  std::vector<uint8_t> untouched(12, 0xEE);
  DICOMdata lossy = Header(0);
  lossy.JPEG_Lossy = 1;
  const TFrame_Source lossy_source(file, lossy, none, Format(), true);
  EXPECT_TRUE(lossy_source.Read_Frame(0, untouched.data(), scratch));
  EXPECT_EQ(untouched, std::vector<uint8_t>(12, 0xEE));

  // A folder or a missing file is no frame source.
  EXPECT_FALSE(TFrame_Source(dir.Path().string(), raw, none, Format(), true).Ok());
  EXPECT_FALSE(TFrame_Source(dir / "missing", raw, none, Format(), true).Ok());
}

// Frame tables of one fragment a frame at `offsets`, of `lengths` bytes.
static TReader_Tables Fragment_Table(std::vector<int64_t> offsets, std::vector<int32_t> lengths) {
  TReader_Tables t;
  t.Allocate_Frames(int32_t(offsets.size()));
  t.Frame_Offset_Table = std::move(offsets);
  t.Frame_Length_Table = std::move(lengths);
  return t;
}

// Encoded frames count only where their own fragment lies in the file and can decode to at least half
// of the frame by the encoding's bound, in order from frame 0.
TEST(Study_Frames, EncodedFramesCountByTheirOwnFragments) {
  TScratch_Folder dir("qrn_frames");
  const std::string file = Write_File(dir, "e.dcm", 10000);
  TFrame_Format f = Format();  // 64 x 64 pixels of 16 bits: 8192 bytes
  f.Dimension_X = f.Dimension_Y = 64;
  f.Frame_Bytes = f.Slice_Bytes = 8192;
  DICOMdata lossless = Header(100), rle = Header(100);
  lossless.JPEG_Lossless = 1;
  rle.RLE_Compressed = 1;
  rle.Fragment_Length = 2000;
  rle.Fragment_Offset = 100;
  EXPECT_EQ(Decoded_Bytes_Per_Encoded_Byte(lossless, f), 16);  // 8 samples of 2 bytes a byte
  EXPECT_EQ(Decoded_Bytes_Per_Encoded_Byte(rle, f), 64);
  const TReader_Tables none;
  const struct {
    const char* name;
    const DICOMdata& header;
    TReader_Tables tables;
    int32_t declared, frames;
    bool complete;
    int64_t present;
  } cases[] = {
      // 512 bytes of lossless JPEG fill a frame (16 x 512 = 8192), 300 half of one, 200 less.
      {"whole frames", lossless, Fragment_Table({100, 700, 1300}, {600, 512, 512}), 3, 3, true, 1624},
      {"fewer declared", lossless, Fragment_Table({100, 700, 1300}, {600, 512, 512}), 2, 2, true, 1112},
      {"declared past the fragments", lossless, Fragment_Table({100, 700}, {600, 512}), 4000, 2, false, 1112},
      {"a half frame ends the count", lossless, Fragment_Table({100, 700, 1300}, {600, 300, 600}), 3, 2, false, 900},
      {"too little ends it before", lossless, Fragment_Table({100, 700, 1300}, {600, 200, 600}), 3, 1, false, 800},
      {"a fragment past the end of the file", lossless, Fragment_Table({100, 9900}, {600, 600}), 2, 1, false, 600},
      {"no fragment recorded", lossless, none, 5, 0, false, 9900},
      // RLE: 128 bytes fill a frame; without a table one frame from the bytes after the pixel data start.
      {"RLE frames", rle, Fragment_Table({100, 300, 500}, {128, 128, 64}), 3, 3, false, 320},
      {"RLE without fragments", rle, none, 1000, 1, false, 9900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFrame_Source source(file, c.header, c.tables, f, true);
    const TFrame_Source::TFill fill = source.Frame_Fill(c.declared, Undecoded_Allowance);
    EXPECT_EQ(fill.Frames, c.frames);
    EXPECT_EQ(fill.Complete, c.complete);
    EXPECT_EQ(fill.Present_Bytes, c.present);
    EXPECT_EQ(fill.Declared_Bytes, int64_t(c.declared) * 8192);
  }
}

// Data that are not decoded: a file's first frame counts beyond what its fragment can decode to (a few
// bytes of JPEG 2000 can show a whole frame) only while the frame fits into the room the load has left,
// and says how much of the room it took; later frames count by their bytes alone.
TEST(Study_Frames, UndecodedFirstFramesCountWithinTheLoadsRoom) {
  TScratch_Folder dir("qrn_frames");
  const std::string file = Write_File(dir, "u.dcm", 10000);
  TFrame_Format f = Format();
  f.Dimension_X = f.Dimension_Y = 64;
  f.Frame_Bytes = f.Slice_Bytes = 8192;
  DICOMdata lossy = Header(100);
  lossy.JPEG_Lossy = 1;
  ASSERT_EQ(Decoded_Bytes_Per_Encoded_Byte(lossy, f), 1024);
  const struct {
    const char* name;
    TReader_Tables tables;
    int32_t declared;
    int64_t room;
    int32_t frames;
    bool complete;
    int64_t taken;
  } cases[] = {
      // 2 bytes decode to at most 2048 of 8192.
      {"a tiny fragment within the room", Fragment_Table({100}, {2}), 1, 8192, 1, true, 8192},
      {"a tiny fragment past the room", Fragment_Table({100}, {2}), 1, 8191, 0, false, 0},
      // 6 bytes reach half the frame: it counts whatever the room, whole only from the room.
      {"half a frame within the room", Fragment_Table({100}, {6}), 1, 8192, 1, true, 8192},
      {"half a frame past the room", Fragment_Table({100}, {6}), 1, 0, 1, false, 0},
      {"a frame its bytes fill takes no room", Fragment_Table({100}, {8}), 1, 0, 1, true, 0},
      // Only the first frame: the second counts by its bytes.
      {"the second frame by its bytes", Fragment_Table({100, 200}, {2, 2}), 2, 1 << 20, 1, false, 8192},
      // No fragment recorded: the bytes after where the pixel data begin.
      {"no fragment recorded", TReader_Tables(), 1, 8192, 1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFrame_Source source(file, lossy, c.tables, f, true);
    const TFrame_Source::TFill fill = source.Frame_Fill(c.declared, c.room);
    EXPECT_EQ(fill.Frames, c.frames);
    EXPECT_EQ(fill.Complete, c.complete);
    EXPECT_EQ(fill.Undecoded_Bytes, c.taken);
  }
}
