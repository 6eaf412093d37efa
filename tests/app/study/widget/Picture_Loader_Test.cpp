#include "app/study/Picture_Loader_Unit.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>
#include <QImage>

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
TEST_F(Picture_Fixture, OpeningAPictureHoldsTheDecodedImageAndTheVolumeOnly) {
  if (qrn::test::kAddress_Sanitizer)
    GTEST_SKIP() << "the resident peak is measured in the builds without AddressSanitizer";
  constexpr int kEdge = 5700;
  QImage bomb(kEdge, kEdge, QImage::Format_Grayscale8);
  bomb.fill(77);
  ASSERT_TRUE(bomb.save(QString::fromStdString(Path("bomb.png"))));
  bomb = QImage();
  const long megabytes = long(kEdge) * kEdge >> 20;  // one byte a pixel: the decoded image, and the volume
  const auto result = qrn::test::Run_In_Child([&] {
    const long before = qrn::test::Status_Kb("VmRSS:");
    T_DICOM_Data d;
    d.Picture_Decoder = Decode_Picture;
    if (!d.Open_Files({Path("bomb.png")}, true) || d.Dimension_X != kEdge || d.Samples_Per_Pixel != 1 ||
        d.Get_Voxel(kEdge - 1, kEdge - 1, 0) != 77)
      return 2;
    const long grown = (qrn::test::Status_Kb("VmHWM:") - before) >> 10;
    std::fprintf(stderr, "peak grew by %ld MB\n", grown);
    return grown <= 2 * megabytes + 24 ? 0 : 1;
  });
  EXPECT_EQ(result.status, 0) << "1: the peak passed the decoded image and the volume by more than 24 MB";
}
