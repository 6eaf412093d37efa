// Damaged research-format files through the dispatcher: every prefix and byte flips of one sample per
// format. No crash, no hang (the sanitizer build runs this too), and whatever a reader accepts is an image
// the study can show: integer samples of at most 16 bits, frames inside the file.

#include "Robustness_Support.h"

namespace qrn::test {
namespace {

const std::string kNibabel = "/usr/lib/python3/dist-packages/nibabel/tests/data/";

TEST(Research_Robustness, PrefixesAndByteFlips) {
  struct TSample {
    std::string name, bytes;
  };
  std::string voxbo = "VB98\nCUB1\nDataType: Integer\nVoxDims(XYZ): 8 8 47\nVoxSizes(XYZ): 1 1 2\n\f\n";
  voxbo += std::string(8 * 8 * 47 * 2, '\x01');
  std::string vff = "ncaa\nrank=3;\ntype=raster;\nbits=16;\nsize=8 8 4;\naspect=1.0 1.0 2.5;\n\f\n";
  vff += std::string(8 * 8 * 4 * 2, '\x01');
  const std::string interfile =
      "!INTERFILE :=\r\n!name of data file := data.i33\r\n!matrix size [1] := 8\r\n!matrix size [2] := 8\r\n"
      "!number of slices := 4\r\n!number format := signed integer\r\n!number of bytes per pixel := 2\r\n"
      "data starting block := 0\r\nimagedata byte order := LITTLEENDIAN\r\n!END OF INTERFILE :=\r\n";
  const std::vector<TSample> samples = {
      {"scaled+tlrc.HEAD", Read_File(kNibabel + "scaled+tlrc.HEAD")},
      {"phantom.PAR", Read_File(kNibabel + "phantom_EPI_asc_CLEAR_2_1.PAR")},
      {"tiny.mnc", Read_File(kNibabel + "tiny.mnc")},
      {"tinypet.v", Read_File(kNibabel + "tinypet.v")},
      {"cube.cub", voxbo},
      {"volume.vff", vff},
      {"head.h33", interfile},
  };
  for (const TSample& sample : samples) {
    ASSERT_FALSE(sample.bytes.empty()) << sample.name;
    Torture(sample.name, sample.bytes, 7);
  }
}

TEST(Research_Robustness, PARThroughItsDataFileName) {
  TScratch s;
  const std::string par = Read_File(kNibabel + "phantom_EPI_asc_CLEAR_2_1.PAR");
  s.Write("x.PAR", par);
  const std::string rec = s.Write("x.REC", std::string(64 * 64 * 2 * 27, '\0'));
  const TRead_Result r = Read_Header(rec);
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.file_name, rec);
  EXPECT_EQ(r.info.substr(0, 14), "PAR/REC Format");
}

}  // namespace
}  // namespace qrn::test
