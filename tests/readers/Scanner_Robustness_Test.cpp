// Damaged scanner-format and TIFF files through the dispatcher: every prefix and byte flips of one sample
// per format (the sanitizer build runs this too). Large samples are flipped at a wider stride past their
// headers.

#include "Robustness_Support.h"
#include "readers/Scanner_Fixtures.h"

namespace qrn::test {
namespace {

std::string Genesis_DAT_File() {
  TBytes f(12000, false);
  f.Text(114, "SU1").Text(211, "Roe^Rick").Text(198, "R-9").Text(419, "MR");
  f.I32(2352, 500000).I32(2360, 20000).U16(2366, 1).F32(2208, 2.0f).Text(2520, "HEAD").Text(2466, "fse");
  f.U16(2158 + 10, 9).F32(2158 + 26, 5.0f).F32(2158 + 54, 0.6f).F32(2158 + 118, 1.5f);
  f.Text(3180, "IMGF").I32(3184, 8000).I32(3188, 8).I32(3192, 4).I32(3196, 16).I32(3200, 1).I32(3244, 9000);
  return f.bytes;
}

std::string Lsm_Like_File() {
  TTiff_Builder b;
  std::vector<uint32_t> block(128, 0);
  block[0] = 0x4C;
  block[1] = 0x49;
  block[3] = 0x04;  // magic 0x0400494C
  for (int k = 0; k < 8; ++k) block[size_t(40 + k)] = k == 7 ? 0x3E : 0x11;
  b.Sample_Page(8, 6, 0, {{34412, 1, block}});
  b.Sample_Page(3, 2, 9, {{258, 3, {8, 8, 8}}, {277, 3, {3}}, {284, 3, {1}}});
  b.Sample_Page(8, 6, 1);
  b.Sample_Page(8, 6, 2, {{282, 5, {72, 1}}});
  return b.f.bytes;
}

TEST(Scanner_Robustness, PrefixesAndByteFlips) {
  struct TSample {
    std::string name, bytes;
    size_t stride;
  };
  const std::vector<TSample> samples = {
      {"multipage.tif", Read_File("/usr/lib/python3/dist-packages/skimage/data/multipage.tif"), 1},
      {"stack.lsm", Lsm_Like_File(), 1},
      {"ge.img", Genesis_File(20, 12), 3},
      {"dat.img", Genesis_DAT_File(), 3},
      {"magnetom.ima", Magnetom_File(16, 1), 3},
      {"elscint.img", Elscint_File(256, 256), 61},
      {"picker.img", Picker_File(), 59},
      {"stack.PIC", BioRad_File(8, 6, 3, false, {"AXIS_2 001 0.0 0.25 microns", "AXIS_4 001 0.0 1.5 microns"}), 1},
  };
  for (const TSample& sample : samples) {
    SCOPED_TRACE(sample.name);
    ASSERT_GT(sample.bytes.size(), 300u);
    // The undamaged sample is an image.
    TScratch s;
    const TRead_Result r = Read_Header(s.Write(sample.name, sample.bytes));
    EXPECT_TRUE(r.header_ok && r.image_ok);
    Torture(sample.name, sample.bytes, sample.stride);
  }
}

}  // namespace
}  // namespace qrn::test
