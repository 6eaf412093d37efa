#include "app/study/Picture_Loader_Model.h"
#include "app/study/Picture_Loader_Unit.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "base/Message_Sink_Unit.h"
#include "support/Child_Process.h"
#include "support/Pydicom_Samples.h"
#include "support/Sanitizer_Build.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct Picture_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_pic"};
  const fs::path dir = scratch.Path();
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  void SetUp() override {
    Set_Message_Sink(&sink);
    study.Picture_Decoder = Decode_Picture;
  }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

}  // namespace

TEST_F(Picture_Fixture, ColourGreyAnd16BitPictures) {
  QImage colour(3, 2, QImage::Format_RGB32);
  colour.fill(qRgb(10, 20, 30));
  colour.setPixel(2, 1, qRgb(200, 100, 50));
  ASSERT_TRUE(colour.save(QString::fromStdString(Path("colour.png"))));
  ASSERT_TRUE(study.Open_Files({Path("colour.png")}, false));
  EXPECT_EQ(study.Samples_Per_Pixel, 3);
  EXPECT_EQ(study.Bits_Allocated, 8);
  EXPECT_EQ(study.Dimension_Z, 1);
  EXPECT_FALSE(study.Is_Volume);
  EXPECT_EQ(study.Get_Voxel(0, 0, 0), 0x000A141E);
  EXPECT_EQ(study.Get_Voxel(2, 1, 0), 0x00C86432);
  EXPECT_EQ(study.Minimum_Value, 10);
  EXPECT_EQ(study.Maximum_Value, 200);
  EXPECT_EQ(study.Header.Dimension_X, 1);  // record reset after a picture

  QImage grey(4, 1, QImage::Format_RGB32);
  for (int x = 0; x < 4; ++x) grey.setPixel(x, 0, qRgb(x * 60, x * 60, x * 60));
  ASSERT_TRUE(grey.save(QString::fromStdString(Path("grey.bmp"))));
  ASSERT_TRUE(study.Open_Files({Path("grey.bmp")}, false));
  EXPECT_EQ(study.Samples_Per_Pixel, 1);
  EXPECT_EQ(study.Get_Voxel(3, 0, 0), 180);
  EXPECT_EQ(study.Get_Pixel_Type(), 0);

  QImage deep(2, 1, QImage::Format_Grayscale16);
  reinterpret_cast<quint16*>(deep.scanLine(0))[0] = 0;
  reinterpret_cast<quint16*>(deep.scanLine(0))[1] = 65535;
  ASSERT_TRUE(deep.save(QString::fromStdString(Path("deep.png"))));
  ASSERT_TRUE(study.Open_Files({Path("deep.png")}, false));
  EXPECT_EQ(study.Samples_Per_Pixel, 1);
  EXPECT_EQ(study.Bits_Allocated, 8);
  EXPECT_EQ(study.Get_Voxel(1, 0, 0), 255);
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(Picture_Fixture, MedicalExtensionsAndSignatureAreNeverPictures) {
  QImage colour(2, 2, QImage::Format_RGB32);
  colour.fill(Qt::red);
  ASSERT_TRUE(colour.save(QString::fromStdString(Path("x.png")), "PNG"));
  fs::copy_file(Path("x.png"), Path("x.dcm"));
  TPicture picture;
  EXPECT_TRUE(Decode_Picture(Path("x.png"), picture));
  // A PNG named .dcm goes to the medical readers, which refuse it.
  EXPECT_FALSE(study.Open_Files({Path("x.dcm")}, false));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "File \"" + Path("x.dcm") + "\": File has wrong DICOM format.");
  // A file with "DICM" at 128 is no picture, whatever its name.
  std::string dicm(132, '\0');
  dicm.replace(128, 4, "DICM");
  std::ofstream(Path("y.bin"), std::ios::binary) << dicm;
  EXPECT_FALSE(Decode_Picture(Path("y.bin"), picture));
  EXPECT_FALSE(Decode_Picture(Path("missing.png"), picture));
  EXPECT_FALSE(Decode_Picture(dir.string(), picture));
}

TEST_F(Picture_Fixture, DicomFileWithAnotherExtensionFallsThroughToTheReaders) {
  const std::string file = Path("series.bin");
  ASSERT_EQ(Copy_Pydicom_Sample("CT_small.dcm", file), file);
  ASSERT_TRUE(study.Open_Files({file}, false));
  EXPECT_EQ(study.Dimension_X, 128);
  EXPECT_EQ(study.Bits_Allocated, 16);
  EXPECT_TRUE(study.Signed_Data);
}

// Opening a picture holds at most the decoded image and the volume at once: a 5,700 x 5,700 grey PNG
// (32 MB decoded, 32 MB of voxels) raises the peak resident memory of a fresh process by about 64 MB,
// where an ARGB copy and a copy of that in the picture would add 260 MB.
// Opens picture args[0] (args[1] pixels square, grey 77) in a fresh process: 0 when its resident peak grew by
// at most twice args[2] MB and 24 MB, 1 when by more, 2 when the study is wrong.
QRN_CHILD_ENTRY(Open_Large_Picture) {
  int argc = 1;
  char name[] = "qrn-child";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const int edge = std::stoi(args.at(1));
  const long before = qrn::test::Status_Kb("VmRSS:");
  T_DICOM_Data d;
  d.Picture_Decoder = Decode_Picture;
  if (!d.Open_Files({args.at(0)}, true) || d.Dimension_X != edge || d.Samples_Per_Pixel != 1 ||
      d.Get_Voxel(edge - 1, edge - 1, 0) != 77)
    return 2;
  const long grown = (qrn::test::Status_Kb("VmHWM:") - before) >> 10;
  std::fprintf(stderr, "peak grew by %ld MB\n", grown);
  return grown <= 2 * std::stol(args.at(2)) + 24 ? 0 : 1;
}

TEST_F(Picture_Fixture, OpeningAPictureHoldsTheDecodedImageAndTheVolumeOnly) {
  if (qrn::test::kAddress_Sanitizer)
    GTEST_SKIP() << "the resident peak is measured in the builds without AddressSanitizer";
  constexpr int kEdge = 5700;
  QImage bomb(kEdge, kEdge, QImage::Format_Grayscale8);
  bomb.fill(77);
  ASSERT_TRUE(bomb.save(QString::fromStdString(Path("bomb.png"))));
  bomb = QImage();
  const long megabytes = long(kEdge) * kEdge >> 20;  // one byte a pixel: the decoded image, and the volume
  const auto result = qrn::test::Run_Child("Open_Large_Picture",
                                           {Path("bomb.png"), std::to_string(kEdge), std::to_string(megabytes)});
  EXPECT_EQ(result.status, 0) << "1: the peak passed the decoded image and the volume by more than 24 MB";
}

namespace {

void Put_Bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Big16(int v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Little16(int v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string Little32(int64_t v) { return Little16(int(v & 0xFFFF)) + Little16(int(v >> 16 & 0xFFFF)); }

// A grey progressive JPEG: one DC scan (each block's difference 0, coded in one bit), then `refinements`
// DC refinement scans without data. Every scan visits every block however few bytes it holds.
std::string Jpeg_Scan_Bomb(int width, int height, int refinements) {
  auto segment = [](int code, const std::string& body) {
    return std::string{char(0xFF), char(code)} + Big16(int(body.size()) + 2) + body;
  };
  const int64_t blocks = int64_t((width + 7) / 8) * ((height + 7) / 8);
  std::string out = "\xff\xd8" + segment(0xDB, std::string(65, '\0'));
  out += segment(0xC2, std::string("\x08", 1) + Big16(height) + Big16(width) + std::string("\x01\x01\x11\x00", 4));
  out += segment(0xC4, std::string(1, '\0') + std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0'));
  out += segment(0xDA, std::string("\x01\x01\x00\x00\x00\x01", 6)) + std::string(size_t((blocks + 7) / 8), '\0');
  for (int i = 0; i < refinements; ++i) out += segment(0xDA, std::string("\x01\x01\x00\x00\x00\x10", 6));
  return out + "\xff\xd9";
}

}  // namespace

// A progressive JPEG whose scans x pixels pass the bound is refused before it is decoded, with a message
// naming it; ordinary progressive pictures (libjpeg's progression: 6 scans grey, 10 colour) and a picture
// of a few dozen scans load.
TEST_F(Picture_Fixture, AJpegOfFarMoreScansThanItsPixelsNeedIsRefusedBeforeDecoding) {
  const std::string bomb = Path("bomb.jpg");
  Put_Bytes(bomb, Jpeg_Scan_Bomb(512, 512, 20000));  // 20,001 x 262,144 scan pixels, in 200 KB
  const TJPEG_Scans counted = Count_JPEG_Scans(bomb);
  EXPECT_EQ(counted.Scans, 20001);
  EXPECT_EQ(counted.Width, 512);
  EXPECT_EQ(counted.Height, 512);
  EXPECT_FALSE(study.Open_Files({bomb}, false));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "JPEG picture \"" + bomb +
                                    "\" is not opened: its 20001 scans over 512 x 512 pixels would take far too long "
                                    "to decode.");
  sink.shown.clear();

  const std::string few = Path("few.jpg");
  Put_Bytes(few, Jpeg_Scan_Bomb(1024, 1024, 64));
  EXPECT_TRUE(study.Open_Files({few}, false));
  EXPECT_EQ(study.Dimension_X, 1024);

  QImage colour(300, 200, QImage::Format_RGB32);
  colour.fill(qRgb(200, 30, 90));
  const struct {
    const char* name;
    QImage image;
    bool progressive;
    int64_t scans;
  } pictures[] = {{"progressive.jpg", colour, true, 10},
                  {"grey.jpg", colour.convertToFormat(QImage::Format_Grayscale8), true, 6},
                  {"baseline.jpg", colour, false, 1}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    QImageWriter writer(QString::fromStdString(Path(p.name)), "jpeg");
    writer.setProgressiveScanWrite(p.progressive);
    ASSERT_TRUE(writer.write(p.image));
    EXPECT_EQ(Count_JPEG_Scans(Path(p.name)).Scans, p.scans);
    EXPECT_EQ(Count_JPEG_Scans(Path(p.name)).Frames, 1);
    EXPECT_TRUE(study.Open_Files({Path(p.name)}, false));
    EXPECT_EQ(study.Dimension_X, 300);
  }
  EXPECT_TRUE(sink.shown.empty());
}

// The decoder works by a JPEG's first frame header: a bomb with a 1 x 1 frame header added before its end
// is still refused, by the second frame header, and its size is judged by the first.
TEST_F(Picture_Fixture, AJpegWithASecondFrameHeaderIsRefused) {
  const std::string bomb = Jpeg_Scan_Bomb(512, 512, 20000);
  const std::string small_frame =
      std::string("\xff\xc2", 2) + Big16(11) + std::string("\x08", 1) + Big16(1) + Big16(1) + "\x01\x01\x11\x00";
  const std::string file = Path("two_frames.jpg");
  Put_Bytes(file, bomb.substr(0, bomb.size() - 2) + small_frame + "\xff\xd9");
  const TJPEG_Scans counted = Count_JPEG_Scans(file);
  EXPECT_EQ(counted.Frames, 2);
  EXPECT_EQ(counted.Width, 512);
  EXPECT_EQ(counted.Height, 512);
  EXPECT_FALSE(study.Open_Files({file}, false));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text,
            "JPEG picture \"" + file + "\" is not opened: it holds 2 frame headers, where a picture has one.");
}

// Pictures the toolkit does not decode are named with their format and why: a size whose decoded image
// passes the toolkit's allocation limit (found from the header, before decoding) or damaged data.
TEST_F(Picture_Fixture, RefusedPicturesNameTheirFormatAndTheReason) {
  const std::string bmp_info =
      Little32(40) + Little32(40000) + Little32(40000) + Little16(1) + Little16(24) + std::string(24, '\0');
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
    int width, height;  // 0: damaged
  } cases[] = {
      {"screen.gif",
       std::string("GIF89a", 6) + Little16(65535) + Little16(65535) +
           std::string("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + "\x2c" + Little16(0) + Little16(0) + Little16(1) +
           Little16(1) + std::string("\x00\x02\x02\x44\x01\x00\x3b", 7),
       "GIF", 65535, 65535},
      {"huge.ppm", "P6\n100000 100000\n255\n" + std::string(30, '\0'), "PPM", 100000, 100000},
      {"huge.xpm", "/* XPM */\nstatic char *x[] = {\n\"60000 60000 1 1\",\n\"a c #000000\",\n\"aaaa\"\n};\n", "XPM",
       60000, 60000},
      {"huge.xbm", "#define x_width 100000\n#define x_height 100000\nstatic char x_bits[] = {\n0x00 };\n", "XBM",
       100000, 100000},
      {"ascii.pgm", "P2\n30000 30000\n255\n0 1 2 3\n", "PGM", 30000, 30000},
      {"huge.bmp", "BM" + Little32(54) + Little32(0) + Little32(54) + bmp_info, "BMP", 40000, 40000},
      {"cut.png",
       std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x40\x00\x00\x00\x40\x08\x00\x00\x00\x00", 29),
       "PNG", 0, 0},
  };
  const std::string limit = std::to_string(QImageReader::allocationLimit());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    Put_Bytes(path, c.bytes);
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files({path}, false));
    ASSERT_EQ(sink.shown.size(), 1u);
    const std::string start = std::string(c.format) + " picture \"" + path + "\" is ";
    if (c.width > 0)
      EXPECT_EQ(sink.shown[0].text, start + "not opened: its " + std::to_string(c.width) + " x " +
                                        std::to_string(c.height) + " pixels are over the size limit of " + limit +
                                        " MB.");
    else
      EXPECT_EQ(sink.shown[0].text, start + "damaged: it cannot be decoded.");
  }
}

// A picture whose name is no valid UTF-8 (Latin-1, as older systems name files) is opened by its bytes.
TEST_F(Picture_Fixture, APictureNamedInLatin1Opens) {
  QImage grey(5, 3, QImage::Format_Grayscale8);
  grey.fill(40);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(grey.save(&buffer, "PNG"));
  const std::string path = Path("M\xfcller.png");
  Put_Bytes(path, png.toStdString());
  ASSERT_TRUE(study.Open_Files({path}, false));
  EXPECT_EQ(study.Dimension_X, 5);
  EXPECT_EQ(study.Get_Voxel(4, 2, 0), 40);
  EXPECT_TRUE(sink.shown.empty());
}

// Photos are shown upright as their EXIF orientation says (every turn and mirror), pixel for pixel as
// PIL.ImageOps.exif_transpose gives them.
TEST_F(Picture_Fixture, PhotosAreShownUprightAsTheirExifOrientationSays) {
  const std::string script = std::string(QRN_SOURCE_DIR) + "/tests/app/fixtures/exif_pictures.py";
  const auto written = qrn::test::Run_Program({"/usr/bin/python3", script, dir.string()});
  ASSERT_EQ(written.status, 0) << "python3-pil writes the photos";
  std::ifstream lines(Path("upright.txt"));
  std::string name;
  int width = 0, height = 0, files = 0;
  while (lines >> name >> width >> height) {
    SCOPED_TRACE(name);
    ++files;
    std::ifstream raw(Path(name + ".rgb"), std::ios::binary);
    const std::string rgb((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rgb.size(), size_t(width) * size_t(height) * 3);
    ASSERT_TRUE(study.Open_Files({Path(name)}, false));
    EXPECT_TRUE(sink.shown.empty());
    ASSERT_EQ(study.Dimension_X, width);
    ASSERT_EQ(study.Dimension_Y, height);
    ASSERT_EQ(study.Samples_Per_Pixel, 3);
    int far = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t v = uint32_t(study.Get_Voxel(x, y, 0));
        const auto* want = reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * width + x) * 3;
        // Lossless but for JPEG's rounding in blocks of one colour.
        far += std::abs(int(v >> 16 & 0xFF) - want[0]) > 3 || std::abs(int(v >> 8 & 0xFF) - want[1]) > 3 ||
               std::abs(int(v & 0xFF) - want[2]) > 3;
      }
    EXPECT_EQ(far, 0);
  }
  EXPECT_EQ(files, 9);
}
