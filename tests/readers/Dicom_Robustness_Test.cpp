// Damaged and hostile files: every prefix, flipped bytes and huge lengths end the read with the flags
// cleared or a sound record, never a crash, a hang or an oversized allocation (the sanitizer build
// runs these tests too).

#include "Dicom_Test_Support.h"
#include "readers/dicom_read_window.h"

#include <fcntl.h>

#include <atomic>
#include <thread>

namespace qrn::test {
namespace {

std::string Without_Preamble(const std::string& name) {
  std::string b = Read_File(Pydicom_Files + "/" + name);
  b.replace(0, 128, std::string(128, '\0'));
  return b;
}

struct TSample {
  const char* name;
  std::string bytes;
  int64_t header_end;   // the reads below concentrate on the bytes before this offset
  int64_t pixel_value;  // first byte after the pixel data element's header
};

std::vector<TSample> Samples() {
  std::vector<TSample> s;
  for (const char* name : {"MR_small.dcm", "MR_small_RLE.dcm", "MR_small_bigendian.dcm", "SC_rgb_jpeg_gdcm.dcm",
                           "MR_small_implicit.dcm"}) {
    const std::string bytes = Without_Preamble(name);
    TScratch scratch;
    const TRead_Result r = Read_Header(scratch.Write("x.dcm", bytes));
    EXPECT_TRUE(r.header_ok) << name;
    // For encapsulated files the interesting part runs to the end of the item table.
    size_t tag = bytes.rfind(std::string("\xE0\x7F\x10\x00", 4));
    if (tag == std::string::npos) tag = bytes.rfind(std::string("\x7F\xE0\x00\x10", 4));
    EXPECT_NE(tag, std::string::npos) << name;
    int64_t value = static_cast<int64_t>(tag) + (std::string(name) == "MR_small_implicit.dcm" ? 8 : 12);
    // A JPEG header whose values pass the end of the file ends with the header taken as read.
    if (r.header.JPEG_Lossless || r.header.JPEG_Lossy) value = 0;
    s.push_back({name, bytes, std::min<int64_t>(r.header.Data_Offset + 64, bytes.size()), value});
  }
  return s;
}

// A file changed in place, so that thousands of variants cost no rewrite each.
class TMutable_File {
 public:
  TMutable_File(const TScratch& s, const std::string& bytes) : name_(s.Write("m.dcm", bytes)), bytes_(bytes) {
    fd_ = ::open(name_.c_str(), O_RDWR);
  }
  ~TMutable_File() { ::close(fd_); }
  const std::string& Name() const { return name_; }
  void Put(int64_t at, const std::string& b) {
    EXPECT_EQ(::pwrite(fd_, b.data(), b.size(), at), static_cast<ssize_t>(b.size()));
  }
  void Restore(int64_t at, size_t n) { Put(at, bytes_.substr(static_cast<size_t>(at), n)); }
  void Truncate(int64_t n) { EXPECT_EQ(::ftruncate(fd_, n), 0); }

 private:
  std::string name_;
  std::string bytes_;
  int fd_ = -1;
};

void Expect_Sound(const TRead_Result& r, int64_t size) {
  if (!r.header_ok) {
    EXPECT_FALSE(r.image_ok);
    return;
  }
  EXPECT_GE(r.header.Data_Offset, 0);
  EXPECT_LE(r.header.Data_Offset, size);
  EXPECT_GE(r.header.Dimension_Z, 1);
  for (int32_t k = 0; k < r.tables.Frame_Table_Count; ++k)
    if (r.tables.Frame_Valid(k)) {
      EXPECT_LE(int64_t(r.tables.Frame_Offset_Table[k]) + r.tables.Frame_Length_Table[k], size);
    }
}

TEST(Dicom_Robustness, EveryPrefix) {
  TScratch s;
  for (const TSample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const int64_t size = static_cast<int64_t>(sample.bytes.size());
    TMutable_File file(s, sample.bytes);
    for (int64_t n = size; n >= 0; n -= (n <= sample.header_end ? 1 : 211)) {
      file.Truncate(n);
      const TRead_Result r = Read_Header(file.Name());
      Expect_Sound(r, n);
      if (n < sample.pixel_value) {
        EXPECT_FALSE(r.header_ok) << n;
      }
    }
  }
}

TEST(Dicom_Robustness, FlippedBytes) {
  TScratch s;
  for (const TSample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    TMutable_File file(s, sample.bytes);
    for (int64_t i = 0; i < sample.header_end; ++i)
      for (uint8_t mask : {0x80, 0xFF}) {
        file.Put(i, std::string(1, static_cast<char>(sample.bytes[i] ^ mask)));
        const TRead_Result r = Read_Header(file.Name());
        Expect_Sound(r, static_cast<int64_t>(sample.bytes.size()));
        file.Restore(i, 1);
      }
  }
}

TEST(Dicom_Robustness, HugeLengths) {
  TScratch s;
  for (const TSample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    for (uint32_t huge : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
      // Element fields start at even offsets.
      TMutable_File file(s, sample.bytes);
      std::string le(4, '\0');
      for (int k = 0; k < 4; ++k) le[k] = static_cast<char>(huge >> (8 * k));
      for (int64_t i = 128; i + 4 <= sample.header_end; i += 2) {
        file.Put(i, le);
        const TRead_Result r = Read_Header(file.Name());
        Expect_Sound(r, static_cast<int64_t>(sample.bytes.size()));
        file.Restore(i, 4);
      }
    }
  }
}

TEST(Dicom_Robustness, HostileCountsAllocateNothingUnchecked) {
  TScratch s;
  // Two thousand million frames declared, and a palette longer than the file.
  TDicom_Writer w;
  w.Element(0x0028, 0x0008, "IS", "2147483647");
  Basic_Image(w, 512, 512);
  w.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  w.Item(0);
  w.Item(5000);
  w.bytes.append(5000, 'j');
  w.Sequence_Delimiter();
  const TRead_Result r = Read_Header(s.Write("frames.dcm", TDicom_Writer::Part10("1.2.840.10008.1.2.4.70", w.bytes)));
  EXPECT_EQ(r.header.Dimension_Z, 2147483647);
  EXPECT_LE(r.tables.Frame_Table_Count, 16);
  EXPECT_TRUE(r.tables.Frame_Valid(0));

  TDicom_Writer p;
  Basic_Image(p, 16, 16);
  p.Header(0x0028, 0x1201, "OW", 0xFFFFFFF0);
  p.bytes.append(600, '\x01');
  const TRead_Result pr = Read_Header(s.Write("pal.dcm", TDicom_Writer::Part10("1.2.840.10008.1.2.1", p.bytes)));
  EXPECT_FALSE(pr.header_ok);
  EXPECT_EQ(pr.tables.Palette_Red_Count, 0);
}

TEST(Dicom_Robustness, ZeroFilledFileEnds) {
  // A file of zeros is a chain of empty elements of group 0: the parse walks it and fails at the end.
  TScratch s;
  const TRead_Result r = Read_Header(s.Write("z.dcm", std::string(1 << 20, '\0')));
  EXPECT_FALSE(r.header_ok);
  EXPECT_FALSE(r.image_ok);
}

TEST(Dicom_Read_Window, RefillsAtMost16KiBAndOnlyWhenNeeded) {
  TScratch s;
  std::string b(100000, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7);
  const std::string f = s.Write("w.bin", b);
  TRead_Window w;
  ASSERT_TRUE(w.Open(f));
  EXPECT_EQ(w.Size(), 100000);
  uint16_t v = 0;
  ASSERT_TRUE(w.Read_U16(true, v));
  EXPECT_EQ(v, uint16_t(uint8_t(0) | (uint8_t(7) << 8)));
  EXPECT_EQ(w.Refills(), 1);
  w.Seek(16382);  // inside the window
  EXPECT_EQ(w.Refills(), 1);
  uint32_t x = 0;
  ASSERT_TRUE(w.Read_U32(false, x));  // crosses into the next window
  EXPECT_EQ(w.Refills(), 2);
  EXPECT_EQ(w.Position(), 16386);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data()) + 16382;
  EXPECT_EQ(x, (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
  w.Skip(50000);  // a skip far ahead refills once
  EXPECT_EQ(w.Refills(), 3);
  w.Seek(99999);
  ASSERT_FALSE(w.Read_U16(true, v));  // does not fit before the end
  EXPECT_EQ(v, 0);
  uint8_t byte = 0;
  EXPECT_TRUE(w.Read_Byte(byte));
  EXPECT_FALSE(w.Read_Byte(byte));
  w.Seek(200000);
  EXPECT_FALSE(w.Fits(1));
  char buf[8];
  EXPECT_EQ(w.Read(buf, 8), 0);
}

}  // namespace
}  // namespace qrn::test

namespace qrn::test {
namespace {

// Reads on several threads, each with tables of its own, give what one thread gives (the thumbnail
// worker reads off the GUI thread).
TEST(Dicom_Robustness, ConcurrentReadsWithOwnTables) {
  std::vector<std::string> files;
  for (const char* name : {"SC_rgb_jpeg_gdcm.dcm", "SC_rgb_rle_2frame.dcm", "JPEG-lossy.dcm", "rtdose.dcm",
                           "ExplVR_BigEnd.dcm", "SC_rgb_small_odd.dcm"})
    files.push_back(Pydicom_Files + "/" + name);
  std::vector<TRead_Result> expected;
  for (const std::string& f : files) expected.push_back(Read_Header(f));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const size_t i = (t + round) % files.size();
        const TRead_Result r = Read_Header(files[i]);
        const TRead_Result& e = expected[i];
        if (r.header_ok != e.header_ok || r.image_ok != e.image_ok || r.info != e.info ||
            r.header.Data_Offset != e.header.Data_Offset ||
            r.tables.Frame_Offset_Table != e.tables.Frame_Offset_Table ||
            r.tables.Frame_Length_Table != e.tables.Frame_Length_Table)
          ++mismatches;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace qrn::test
