#include "app/file_selection/DICOM_Loader_Model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "support/Child_Process.h"
#include "support/Pydicom_Samples.h"
#include "support/Scratch_Folder.h"

using namespace qrn;

namespace {

const std::string kSource = QRN_SOURCE_DIR;
const std::string kSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

void Run_Command(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The oracle's thumbnail of a file (tests/app/fixtures/thumb_oracle.py).
TThumbnail_Pixels Oracle(const std::string& file, const std::string& raw) {
  TThumbnail_Pixels p;
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/thumb_oracle.py") + " " + Quote(file) + " " +
              Quote(raw));
  std::ifstream in(raw, std::ios::binary);
  in.read(reinterpret_cast<char*>(&p.Width), 4);
  in.read(reinterpret_cast<char*>(&p.Height), 4);
  p.Pixels.resize(size_t(p.Width) * size_t(p.Height));
  in.read(reinterpret_cast<char*>(p.Pixels.data()), std::streamsize(p.Pixels.size() * 4));
  return p;
}

struct Thumbnail_Fixture : ::testing::Test {
  TScripted_Message_Sink sink;
  TScratch_Folder dir{"qrn_thumb"};
  void SetUp() override { Set_Message_Sink(&sink); }
  void TearDown() override { Set_Message_Sink(nullptr); }

  void Expect_Like_Oracle(const std::string& file) {
    SCOPED_TRACE(file);
    const TThumbnail_Pixels expected = Oracle(file, dir / "oracle.raw");
    TThumbnail_Pixels got;
    ASSERT_TRUE(Render_Thumbnail_Pixels(file, got));
    ASSERT_EQ(got.Width, expected.Width);
    ASSERT_EQ(got.Height, expected.Height);
    size_t differing = 0;
    for (size_t i = 0; i < got.Pixels.size(); ++i) differing += got.Pixels[i] != expected.Pixels[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(sink.shown.empty());
  }
};

}  // namespace

TEST_F(Thumbnail_Fixture, PydicomSamplesMatchTheMiddleSliceThroughTheGreyWindow) {
  // CT_small has no window (value range), the MR files 600/1600 in three encodings, a 3 x 3 RGB file.
  for (const char* name :
       {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "SC_rgb_small_odd.dcm"})
    Expect_Like_Oracle(Copy_Pydicom_Sample(name, dir / name));
}

TEST_F(Thumbnail_Fixture, WrittenFixturesMatch) {
  const std::string make = "/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_dicom.py") + " ";
  // MONOCHROME1 with 12 bits stored (inverted as 4095 - s); the middle of five frames; signed 8 bits with a window.
  Run_Command(make + Quote(dir / "mono1.dcm") + " rows=6 cols=7 bits=16 stored=12 mod=4000 photometric=MONOCHROME1");
  Run_Command(make + Quote(dir / "frames.dcm") + " rows=4 cols=5 frames=5 mod=30");
  Run_Command(make + Quote(dir / "window.dcm") + " rows=9 cols=9 bits=16 signed=1 mod=2000 centers=40 widths=400");
  // Big-endian RGB in colour planes.
  Run_Command(make + Quote(dir / "planes.dcm") +
              " rows=5 cols=6 bits=8 samples=3 photometric=RGB planar=1 big_endian=1 mod=256");
  // MONOCHROME1 with a stored window (in rescaled values): the window is mirrored with the values.
  Run_Command(make + Quote(dir / "mono1_window.dcm") +
              " rows=16 cols=16 bits=16 stored=12 mod=4000 photometric=MONOCHROME1 intercept=-100 centers=-60 widths=40");
  for (const char* name : {"mono1.dcm", "frames.dcm", "window.dcm", "planes.dcm", "mono1_window.dcm"})
    Expect_Like_Oracle(dir / name);
  // A CT series with rescale intercept -1024: its presets are taken in stored values.
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_ct_phantom.py") + " " +
              Quote(dir / "ct") + " 1 64");
  Expect_Like_Oracle(dir / "ct/ct_001.dcm");
}

// PALETTE COLOR images show the colours of their tables (8- and 16-bit entries, a first mapped index).
TEST_F(Thumbnail_Fixture, PaletteColourShowsTheColoursOfItsTables) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_frame_files.py") + " " +
              Quote(dir.Path().string()) + " palettes");
  for (const char* name : {"palette.dcm", "palette_8bit.dcm", "palette_first_20.dcm"}) Expect_Like_Oracle(dir / name);
}

// The thumbnail's slice holds the stored bits only: the words' overlay and stray bits above Bits Stored
// (16/12 and 8/6 unsigned) are cleared, as in pydicom's samples masked to Bits Stored.
TEST_F(Thumbnail_Fixture, UnsignedSamplesKeepOnlyTheirStoredBits) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_sample_values.py") + " " +
              Quote(dir.Path().string()) + " overlay");
  for (const char* name : {"overlay_16_12", "overlay_8_6"}) {
    SCOPED_TRACE(name);
    const std::string raw = (dir / (std::string(name) + ".raw"));
    std::ifstream in(raw, std::ios::binary);
    std::vector<int32_t> want(24 * 32);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(want.data()), std::streamsize(want.size() * 4)));
    DICOM_Loader::T_DICOM_Data d;
    ASSERT_TRUE(d.Load_Preview_Slice(dir / (std::string(name) + ".dcm")));
    ASSERT_EQ(d.Dimension_X, 32);
    ASSERT_EQ(d.Dimension_Y, 24);
    // The files' rescale (intercept -1024 in the CT slice) turns the stored values into pydicom's.
    const int32_t intercept = int32_t(d.Header.Rescale_Intercept);
    int wrong = 0;
    int32_t lo = 1 << 20, hi = -(1 << 20);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const int32_t v = d.Get_Voxel_Value(x, y, 0) + intercept;
        wrong += v != want[size_t(y * 32 + x)];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(d.Minimum_Value + intercept, lo);
    EXPECT_EQ(d.Maximum_Value + intercept, hi);
  }
  EXPECT_TRUE(sink.shown.empty());
}

// A slice whose data are not decoded passes the size check as the study counts it (a JPEG 2000
// fragment of 100 bytes declaring 1024 x 1024 pixels) and is shown black, with no slice buffer at all.
TEST_F(Thumbnail_Fixture, UndecodedSliceAllocatesNoSliceBuffer) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_declared_giants.py") + " " +
              Quote(dir / "giants"));
  const std::string file = dir / "giants/small_0.dcm";
  DICOM_Loader::T_DICOM_Data d;
  ASSERT_TRUE(d.Load_Preview_Slice(file));
  EXPECT_EQ(d.Dimension_X, 1024);
  EXPECT_EQ(d.Dimension_Y, 1024);
  EXPECT_EQ(d.Pixel_Buffer.capacity(), 0u);
  TThumbnail_Pixels p;
  ASSERT_TRUE(Render_Thumbnail_Pixels(file, p, 128));
  ASSERT_EQ(p.Pixels.size(), 128u * 128u);
  for (uint32_t c : p.Pixels) ASSERT_EQ(c, 0xFF000000u);
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(Thumbnail_Fixture, AnalyzePairShowsTheMiddleSliceOfTheImageFile) {
  Run_Command(
      "/usr/bin/python3 -c \"import nibabel,numpy; a=(numpy.arange(6*5*4).reshape(6,5,4)*37%1000-300)"
      ".astype(numpy.int16); nibabel.save(nibabel.AnalyzeImage(a, numpy.eye(4)), " +
      Quote(dir / "pair.hdr") + ")\"");
  Expect_Like_Oracle(dir / "pair.hdr");
  TThumbnail_Pixels p;
  ASSERT_TRUE(Render_Thumbnail_Pixels(dir / "pair.hdr", p));
  EXPECT_EQ(p.Width, 6);
  EXPECT_EQ(p.Height, 5);
}

TEST_F(Thumbnail_Fixture, FilesThatAreNoImageGiveNoThumbnailAndNoMessage) {
  std::ofstream(dir / "text.dcm") << "This is a text file, not an image.\n";
  std::ofstream(dir / "empty.dcm");
  std::filesystem::create_directory(dir / "folder.dcm");
  // A DICOM file whose pixels were cut off, and one whose header claims a huge image.
  std::ifstream src(kSamples + "MR_small.dcm", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
  std::ofstream(dir / "cut.dcm", std::ios::binary) << bytes.substr(0, bytes.size() - 4000);
  const std::string make = "/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_dicom.py") + " ";
  Run_Command(make + Quote(dir / "huge.dcm") + " rows=4 cols=5");
  {
    std::fstream f(dir / "huge.dcm", std::ios::in | std::ios::out | std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Rows (0028,0010) and Columns (0028,0011), explicit VR US: 65535 each.
    for (const char* tag : {"\x28\x00\x10\x00US", "\x28\x00\x11\x00US"}) {
      const size_t at = b.find(std::string(tag, 6));
      ASSERT_NE(at, std::string::npos);
      b[at + 8] = b[at + 9] = '\xFF';
    }
    f.seekp(0);
    f.write(b.data(), std::streamsize(b.size()));
  }
  for (const std::string& name : {dir / "text.dcm", dir / "empty.dcm", dir / "folder.dcm", dir / "cut.dcm",
                                  dir / "huge.dcm", dir / "missing.dcm", kSamples + "MR_truncated.dcm"}) {
    TThumbnail_Pixels p;
    EXPECT_FALSE(Render_Thumbnail_Pixels(name, p)) << name;
    EXPECT_TRUE(p.Pixels.empty()) << name;
  }
  EXPECT_TRUE(sink.shown.empty());
}

TEST(Thumbnail_Grey_Table, CtWindow40Over400) {
  const TGrey_Table t(40, 400, 2, true);
  EXPECT_EQ(t.Low(), -160);
  EXPECT_EQ(t.High(), 240);
  EXPECT_EQ(t.Colour(-161), 0xFF000000u);
  EXPECT_EQ(t.Colour(-160), 0xFF000000u);
  EXPECT_EQ(t.Colour(40), 0xFF808080u);
  EXPECT_EQ(t.Colour(200), 0xFFE6E6E6u);
  EXPECT_EQ(t.Colour(240), 0xFFFFFFFFu);
  EXPECT_EQ(t.Colour(241), 0xFFFFFFFFu);
  // Unsigned 8 bits: values outside 0..255 are outside the table; a width of 0 counts as 1.
  const TGrey_Table u(100, 0, 0, false);
  EXPECT_EQ(u.Colour(-1), 0u);
  EXPECT_EQ(u.Colour(256), 0u);
  EXPECT_EQ(u.Colour(99), 0xFF000000u);
  EXPECT_EQ(u.Colour(101), 0xFFFFFFFFu);
}

TEST(Thumbnail_Overlay, FontSizeAndStudyDate) {
  EXPECT_EQ(Overlay_Font_Points(512, 512, 128), 33);
  EXPECT_EQ(Overlay_Font_Points(128, 128, 128), 8);
  EXPECT_EQ(Overlay_Font_Points(64, 32, 128), 8);  // at least 128
  EXPECT_EQ(Overlay_Font_Points(512, 256, 256), 16);
  EXPECT_EQ(Study_Date_Text("20040115"), "15.01.2004");
  EXPECT_EQ(Study_Date_Text("2004"), "2004");
  EXPECT_EQ(Study_Date_Text(""), "");
}

// Thumbnails on several threads at once, while a study loads, equal the thumbnails made one at a time.
TEST_F(Thumbnail_Fixture, ConcurrentThumbnailsEqualSequentialOnes) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_ct_phantom.py") + " " +
              Quote(dir / "ct") + " 12 128");
  std::vector<std::string> files;
  for (const char* name : {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "SC_rgb_small_odd.dcm"})
    files.push_back(Copy_Pydicom_Sample(name, dir / name));
  std::vector<std::string> series;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ct/ct_%03d.dcm", i);
    series.push_back(dir / name);
    files.push_back(dir / name);
  }
  std::vector<TThumbnail_Pixels> expected(files.size());
  for (size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(Render_Thumbnail_Pixels(files[i], expected[i]));

  Set_Message_Sink(nullptr);  // the study reports through the sink; keep the threads off the test's sink
  std::atomic<int> mismatches{0}, failures{0};
  std::thread study_thread([&] {
    for (int round = 0; round < 3; ++round) {
      T_DICOM_Data study;
      if (!study.Open_Files(series, true)) ++failures;
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t)
    workers.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round)
        for (size_t k = 0; k < files.size(); ++k) {
          const size_t i = (k + size_t(t)) % files.size();
          TThumbnail_Pixels p;
          if (!Render_Thumbnail_Pixels(files[i], p))
            ++failures;
          else if (p.Pixels != expected[i].Pixels || p.Width != expected[i].Width)
            ++mismatches;
        }
    });
  for (auto& w : workers) w.join();
  study_thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

// 0 when none of the files args gives a thumbnail.
QRN_CHILD_ENTRY(Render_No_Thumbnail) {
  for (const std::string& name : args) {
    TThumbnail_Pixels p;
    if (Render_Thumbnail_Pixels(name, p)) return 1;
  }
  return 0;
}

// A FIFO, a broken symbolic link and a folder named like images give no thumbnail, and nothing blocks.
TEST_F(Thumbnail_Fixture, SpecialFilesNeverBlock) {
  ASSERT_EQ(::mkfifo((dir / "fifo.dcm").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.hdr").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "gone.dcm", dir / "link.dcm");
  const auto result =
      qrn::test::Run_Child("Render_No_Thumbnail", {dir / "fifo.dcm", dir / "fifo.hdr", dir / "link.dcm"});
  EXPECT_EQ(result.status, 0);
}
