// Thumbnails as the file selection window shows them: fitted to the edge, with and without the overlay,
// PNG pictures, and the qrn-thumb tool that writes them.

#include "app/file_selection/DICOM_Loader_Unit.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QImage>

#include "app/file_selection/DICOM_Loader_Model.h"
#include "app/study/Picture_Loader_Unit.h"
#include "readers/regular_file.h"
#include "support/Child_Process.h"
#include "support/Pydicom_Samples.h"
#include "support/Sanitizer_Build.h"
#include "support/Scratch_Folder.h"

extern char** environ;

using namespace qrn;
namespace fs = std::filesystem;

namespace {

const std::string kSource = QRN_SOURCE_DIR;
const std::string kSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

std::string Tool(const char* name) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  return (fs::path(std::string(self, size_t(std::max<ssize_t>(n, 0)))).parent_path().parent_path() / "tools" / name)
      .string();
}

// Yellow overlay text pixels.
int Yellow_Pixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
    }
  return n;
}

// What qrn-thumb made of a file: its exit status and its own peak resident size (0 when not told).
struct TThumb_Run {
  int status = -1;
  long peak_kib = 0;
};

TThumb_Run Run_Thumb(const std::string& file, const std::string& out, const std::string& report) {
  const std::string tool = Tool("qrn-thumb");
  std::vector<std::string> args = {tool, "128", file, out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TThumb_Run run;
  EXPECT_EQ(spawned, 0) << tool;
  if (spawned != 0) return run;
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The tool's own figure: wait4's would also hold this test program's resident size at the start.
  std::ifstream in(report);
  std::string word;
  if (in >> word >> run.peak_kib && word != "peak_kib") run.peak_kib = 0;
  return run;
}

struct Thumb_Fixture : ::testing::Test {
  TScratch_Folder dir{"qrn_thumb_qt"};
  std::string ct;
  void SetUp() override {
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + kSource + "/tests/app/fixtures/make_ct_phantom.py' '" + (dir / "ct") +
                           "' 1 512 >/dev/null")
                              .c_str()),
              0);
    ct = dir / "ct/ct_001.dcm";
  }
};

}  // namespace

// The 512 x 512 slice at edge 128 is the full-size rendering averaged over 4 x 4 blocks, give or take
// the resampling; the geometry is exact.
TEST_F(Thumb_Fixture, DownsampledSliceMatchesTheFullSizeRendering) {
  TThumbnail_Pixels full;
  ASSERT_TRUE(Render_Thumbnail_Pixels(ct, full));
  ASSERT_EQ(full.Width, 512);
  const QImage thumb = Make_Thumbnail(ct, 128, false);
  ASSERT_EQ(thumb.size(), QSize(128, 128));
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      int mean = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) mean += int(full.Pixels[size_t((4 * y + j) * 512 + 4 * x + i)] & 0xFF);
      const int d = std::abs(qBlue(thumb.pixel(x, y)) - (mean + 8) / 16);
      sum += d;
      worst = std::max(worst, d);
    }
  EXPECT_LT(sum / (128 * 128), 2.0);
  EXPECT_LT(worst, 64);
  EXPECT_EQ(Yellow_Pixels(thumb), 0);
}

TEST_F(Thumb_Fixture, OverlayWritesPatientDateAndDescriptionOnlyWhenOn) {
  const QImage off = Make_Thumbnail(ct, 128, false);
  const QImage on = Make_Thumbnail(ct, 128, true);
  ASSERT_EQ(on.size(), off.size());
  EXPECT_GT(Yellow_Pixels(on), 20);
  // The text stays in the top-left corner: the lower half is unchanged.
  EXPECT_EQ(on.copy(0, 64, 128, 64), off.copy(0, 64, 128, 64));
  // The font is chosen for the edge: at edge 256 the text is as large in thumbnail pixels as at 128,
  // not twice as large.
  const QImage large = Make_Thumbnail(ct, 256, true);
  ASSERT_EQ(large.size(), QSize(256, 256));
  EXPECT_GT(Yellow_Pixels(large), Yellow_Pixels(on) / 2);
  EXPECT_LT(Yellow_Pixels(large), Yellow_Pixels(on) * 2);
}

TEST_F(Thumb_Fixture, PicturesAndFilesWithoutThumbnail) {
  QImage wide(300, 150, QImage::Format_RGB32);
  wide.fill(qRgb(200, 30, 40));
  ASSERT_TRUE(wide.save(QString::fromStdString(dir / "wide.PNG")));
  const QImage t = Make_Thumbnail(dir / "wide.PNG", 128, true);
  EXPECT_EQ(t.size(), QSize(128, 64));
  EXPECT_EQ(t.pixel(60, 30), qRgb(200, 30, 40));
  std::ofstream(dir / "text.dcm") << "no image\n";
  std::ofstream(dir / "text.png") << "no image\n";
  fs::copy_file(ct, dir / "ct.txt");
  for (const char* name : {"text.dcm", "text.png", "ct.txt", "missing.hdr"})
    EXPECT_TRUE(Make_Thumbnail(dir / name, 128, false).isNull()) << name;
  // A small image is not enlarged.
  EXPECT_EQ(Make_Thumbnail(Copy_Pydicom_Sample("MR_small.dcm", dir / "MR_small.dcm"), 128, false).size(),
            QSize(64, 64));
}

TEST_F(Thumb_Fixture, QrnThumbWritesTheWindowsThumbnail) {
  const std::string out = dir / "out.png";
  ASSERT_EQ(std::system((Tool("qrn-thumb") + " --overlay 128 '" + ct + "' '" + out + "'").c_str()), 0);
  QImage written(QString::fromStdString(out));
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), Make_Thumbnail(ct, 128, true));
  const int rc = std::system(
      (Tool("qrn-thumb") + " 64 '" + kSource + "/README.md' '" + (dir / "no.png") + "' 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_FALSE(fs::exists(dir / "no.png"));
  EXPECT_EQ(WEXITSTATUS(std::system((Tool("qrn-thumb") + " 2>/dev/null").c_str())), 2);
}

// Scanners and archives name DICOM files without an extension: "DICM" at offset 128 makes them thumbnails
// like ".dcm" files; other files without an extension give none, and a FIFO is never waited for.
TEST_F(Thumb_Fixture, FilesWithoutExtensionByTheirPreamble) {
  const std::string ct_small = Copy_Pydicom_Sample("CT_small.dcm", dir / "CT_small.dcm");
  ASSERT_FALSE(ct_small.empty()) << "python3-pydicom is needed";
  fs::copy_file(ct_small, dir / "IM0001");
  fs::copy_file(ct, dir / "ct_001");
  std::ofstream(dir / "README") << std::string(200, 'x');
  std::ofstream(dir / "short") << "DICM";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    std::string file, same_as;  // same_as empty: no thumbnail
  } cases[] = {
      {dir / "IM0001", ct_small}, {dir / "ct_001", ct}, {dir / "README", ""}, {dir / "short", ""}, {dir / "pipe", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Thumbnail_Kind_Of(c.file), TThumbnail_Kind::No_Extension) << c.file;
    const QImage t = Make_Thumbnail(c.file, 128, true);
    if (c.same_as.empty()) {
      EXPECT_TRUE(t.isNull()) << c.file;
    } else {
      ASSERT_FALSE(t.isNull()) << c.file;
      EXPECT_EQ(t, Make_Thumbnail(c.same_as, 128, true)) << c.file;
    }
  }
  EXPECT_TRUE(Has_DICOM_Preamble(dir / "IM0001"));
  EXPECT_FALSE(Has_DICOM_Preamble(dir / "README"));
  EXPECT_EQ(Thumbnail_Kind_Of(dir / "ct.txt"), TThumbnail_Kind::None);
  // qrn-thumb as well.
  const std::string out = dir / "im.png";
  ASSERT_EQ(std::system((Tool("qrn-thumb") + " 64 '" + (dir / "IM0001") + "' '" + out + "'").c_str()), 0);
  EXPECT_EQ(QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32),
            Make_Thumbnail(ct_small, 64, false));
}

// A large picture's thumbnail is made beside the decoded image without a full-size copy: a 5,700 x
// 5,700 grey PNG of 31 KB (32 MB decoded) raises the peak resident memory of a fresh process by the
// decoded image and little more, where a smooth scaling through 32-bit colour adds 130 MB or more.
// The thumbnail of picture args[0] of grey 90 in a fresh process: 0 when its resident peak grew by at most
// args[1] MB (the decoded picture) and 24 MB, 1 when by more, 2 when the thumbnail is wrong.
QRN_CHILD_ENTRY(Thumbnail_Of_Large_Picture) {
  int argc = 1;
  char name[] = "qrn-child";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const long before = qrn::test::Status_Kb("VmRSS:");
  const QImage thumb = Make_Thumbnail(args.at(0), 128, false);
  if (thumb.size() != QSize(128, 128) || qGray(thumb.pixel(64, 64)) != 90) return 2;
  const long grown = (qrn::test::Status_Kb("VmHWM:") - before) >> 10;
  std::fprintf(stderr, "peak grew by %ld MB\n", grown);
  return grown <= std::stol(args.at(1)) + 24 ? 0 : 1;
}

TEST_F(Thumb_Fixture, LargePicturesMakeThumbnailsWithoutFullSizeCopies) {
  const struct {
    QSize size;
    int32_t edge;
    QSize read;
  } sizes[] = {
      {{5700, 5700}, 128, {128, 128}}, {{5700, 2850}, 64, {64, 32}}, {{60000, 10}, 128, {128, 1}},
      {{300, 150}, 128, {128, 64}},    {{128, 100}, 128, QSize()},   {{50, 50}, 256, QSize()},
  };
  for (const auto& s : sizes) EXPECT_EQ(Thumbnail_Read_Size(s.size, s.edge), s.read) << s.size.width();

  // Box averages: a 4 x 2 picture onto 2 x 1.
  QImage small(4, 2, QImage::Format_Grayscale8);
  const uchar values[2][4] = {{10, 20, 100, 101}, {30, 40, 102, 103}};
  for (int y = 0; y < 2; ++y) std::copy_n(values[y], 4, small.scanLine(y));
  const QImage boxed = Box_Scaled(small, QSize(2, 1));
  EXPECT_EQ(boxed.pixel(0, 0), qRgb(25, 25, 25));
  EXPECT_EQ(boxed.pixel(1, 0), qRgb(102, 102, 102));

  if (qrn::test::kAddress_Sanitizer)
    GTEST_SKIP() << "the resident peak is measured in the builds without AddressSanitizer";
  constexpr int kEdge = 5700;
  QImage bomb(kEdge, kEdge, QImage::Format_Grayscale8);
  bomb.fill(90);
  const std::string file = dir / "bomb.png";
  ASSERT_TRUE(bomb.save(QString::fromStdString(file)));
  bomb = QImage();
  ASSERT_LT(fs::file_size(file), 1u << 20);
  const long decoded_mb = long(kEdge) * kEdge >> 20;
  const auto result = qrn::test::Run_Child("Thumbnail_Of_Large_Picture", {file, std::to_string(decoded_mb)});
  EXPECT_EQ(result.status, 0) << "1: the peak passed the decoded image by more than 24 MB";
}

// A 4096 x 4096 slice of 16-bit samples (32 MB) is fitted to the edge while it is read: qrn-thumb, started
// as a process of its own, peaks within the file's bytes x 1.1 + 64 MB (the whole slice drawn in 32-bit
// colour first took 149 MB), and writes the thumbnail at the fitted size.
TEST_F(Thumb_Fixture, LargeSliceIsScaledWhileRead) {
  const std::string big = dir / "big.dcm";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + kSource + "/tests/app/fixtures/make_dicom.py' '" + big +
                         "' rows=4096 cols=4096 bits=16 mod=4000")
                            .c_str()),
            0);
  const std::string out = dir / "big.png";
  const TThumb_Run run = Run_Thumb(big, out, dir / "thumb.txt");
  ASSERT_EQ(run.status, 0);
  const QImage thumb(QString::fromStdString(out));
  EXPECT_EQ(thumb.size(), QSize(128, 128));
  if (qrn::test::kAddress_Sanitizer)
    GTEST_SKIP() << "the resident peak is measured in the builds without AddressSanitizer";
  const double bytes = double(fs::file_size(big));
  EXPECT_GT(bytes, 32e6);
  const long peak_kib = run.peak_kib;
  ASSERT_GT(peak_kib, 0);
  const double peak = double(peak_kib) * 1024;
  EXPECT_LE(peak, 1.1 * bytes + 64.0 * 1048576) << peak / 1048576 << " MB";
}

// Files of 700 bytes whose one 100-byte fragment declares 8,000 x 8,000 pixels of 16 bits (JPEG 2000,
// baseline JPEG, lossless JPEG, RLE in a file without an extension) give no thumbnail, and qrn-thumb
// peaks within their bytes x 1.1 + 64 MB: the frame is judged by what its bytes can decode to before
// anything is allocated for it (the 128 MB slice buffer was sized from the header first). A real RLE
// frame of 64 x 64 zeros, which the program does not decode, gives a black thumbnail.
TEST_F(Thumb_Fixture, TinyCompressedFilesCostTheirBytesNotTheirDeclaredSize) {
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + kSource + "/tests/app/study/make_declared_giants.py' '" + (dir / "giants") +
                         "'")
                            .c_str()),
            0);
  for (const char* name : {"thumb_jpeg2000.dcm", "thumb_lossy.dcm", "thumb_lossless.dcm", "thumb_rle"}) {
    SCOPED_TRACE(name);
    const std::string file = dir / ("giants/" + std::string(name));
    TThumbnail_Pixels pixels;
    EXPECT_FALSE(Render_Thumbnail_Pixels(file, pixels, 128));
    const TThumb_Run run = Run_Thumb(file, dir / "giant.png", dir / "giant.txt");
    EXPECT_EQ(run.status, 1) << "1: no thumbnail";
    if (qrn::test::kAddress_Sanitizer) continue;  // the resident peak is measured in the other builds
    const double bytes = double(fs::file_size(file));
    EXPECT_LT(bytes, 1000);
    ASSERT_GT(run.peak_kib, 0);
    const double peak = double(run.peak_kib) * 1024;
    EXPECT_LE(peak, 1.1 * bytes + 64.0 * 1048576) << peak / 1048576 << " MB";
  }
  const std::string rle = dir / "giants/thumb_rle_ok";
  const TThumb_Run run = Run_Thumb(rle, dir / "rle.png", dir / "rle.txt");
  ASSERT_EQ(run.status, 0);
  const QImage thumb(QString::fromStdString(dir / "rle.png"));
  ASSERT_EQ(thumb.size(), QSize(64, 64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(thumb.pixel(x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
}

// A thumbnail is the picture as the study shows it, turned as the study turns it: here a PNG whose eXIf
// chunk says orientation 6 (PIL wrote it), which the toolkit's PNG reader leaves as stored.
TEST_F(Thumb_Fixture, PicturesAreThumbnailedAsTheStudyShowsThem) {
  const auto written = qrn::test::Run_Program(
      {"/usr/bin/python3", kSource + "/tests/app/fixtures/exif_pictures.py", dir.Path().string()});
  ASSERT_EQ(written.status, 0) << "python3-pil writes the photos";
  TPicture picture;
  ASSERT_TRUE(Decode_Picture(dir / "o6.png", picture));
  const QImage t = Make_Thumbnail(dir / "o6.png", 128, false);
  ASSERT_EQ(t.size(), QSize(picture.Width, picture.Height));
  std::vector<TColor32> line(size_t(picture.Width));
  int differ = 0;
  for (int y = 0; y < picture.Height; ++y) {
    picture.Read_Row(y, line.data());
    for (int x = 0; x < picture.Width; ++x) differ += (t.pixel(x, y) & 0xFFFFFF) != (line[size_t(x)] & 0xFFFFFF);
  }
  EXPECT_EQ(differ, 0);
}
