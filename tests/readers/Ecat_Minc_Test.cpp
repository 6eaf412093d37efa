// The ECAT 7 and MINC 1 readers on files built in the tests: directory walks, staggered matrices and the
// main header's texts; netCDF headers with their axes, types and damaged counts.

#include <cstring>
#include <limits>

#include "readers/ecat.h"
#include "readers/minc.h"

#include "Dicom_Test_Support.h"
#include "support/Child_Process.h"
#include "support/Sanitizer_Build.h"

namespace qrn::test {
namespace {

// Big- or little-endian values written into a byte string that grows as needed.
struct TBytes {
  std::string b;
  bool little = false;
  void At(int64_t offset, const void* v, int n) {
    if (int64_t(b.size()) < offset + n) b.resize(size_t(offset + n), '\0');
    const auto* p = static_cast<const uint8_t*>(v);
    for (int i = 0; i < n; ++i) b[size_t(offset + i)] = char(little ? p[i] : p[n - 1 - i]);
  }
  void U16(int64_t offset, uint16_t v) { At(offset, &v, 2); }
  void I32(int64_t offset, int32_t v) { At(offset, &v, 4); }
  void F32(int64_t offset, float v) { At(offset, &v, 4); }
  void Text(int64_t offset, const std::string& s) {
    if (int64_t(b.size()) < offset + int64_t(s.size())) b.resize(size_t(offset) + s.size(), '\0');
    b.replace(size_t(offset), s.size(), s);
  }
};

// ---- ECAT 7 -------------------------------------------------------------------------------------

struct TMatrix {
  int32_t first, last;
  uint16_t x, y, z;
  uint16_t data_type = 6;
  int32_t status = 1;
  float scale = 0.25f;
};

// A file with the given matrices listed in one directory block at 512; the file ends with the last
// block of the last matrix (or at `size` when larger).
std::string Ecat_File(const std::vector<TMatrix>& matrices, bool little = false, uint16_t file_type = 7,
                      uint16_t planes = 47, int64_t size = 0, float calibration = 1.5e-5f) {
  TBytes f;
  f.little = little;
  f.Text(0, "MATRIX72v");
  f.U16(48, 962);
  f.U16(50, file_type);
  f.Text(52, "SN-4711_\x01Z");
  f.F32(144, calibration);
  f.Text(166, "ID-1");
  f.Text(182, std::string("M\xFCller^Hans\x07") + "_ok");
  f.Text(296, "brain FDG");
  f.U16(328, 3);
  f.Text(332, "PET centre");
  f.U16(352, planes);
  f.U16(354, 1);
  f.U16(356, 1);
  f.I32(512 + 4, 2);  // next directory block: back to the first
  int record = 1;
  for (const TMatrix& m : matrices) {
    const int64_t at = 512 + 16 * record++;
    f.I32(at, 0x01010001);
    f.I32(at + 4, m.first);
    f.I32(at + 8, m.last);
    f.I32(at + 12, m.status);
    size = std::max<int64_t>(size, int64_t(m.last) * 512);
    const int64_t sub = (int64_t(m.first) - 1) * 512;
    if (sub < 0) continue;  // a matrix listed before the file's start has no subheader to write
    f.U16(sub + 0, m.data_type);
    f.U16(sub + 4, m.x);
    f.U16(sub + 6, m.y);
    f.U16(sub + 8, m.z);
    f.F32(sub + 26, m.scale);
    f.F32(sub + 34, 0.2f);
    f.F32(sub + 38, 0.2f);
    f.F32(sub + 42, 0.3375f);
  }
  f.b.resize(size_t(std::max<int64_t>(size, int64_t(f.b.size()))), '\0');
  return f.b;
}

struct TEcat_Read {
  DICOMdata header;
  bool header_ok = false, image_ok = false;
  std::string info;
  TReader_Tables tables;
};

TEcat_Read Ecat(const std::string& file, bool allow_pages = true, bool silent = false) {
  TEcat_Read r;
  Read_ECAT_Header(r.header, true, allow_pages, r.header_ok, r.image_ok, r.info, file, silent, r.tables);
  Show_Refusal(r.tables, silent);
  return r;
}

// One matrix of 128 x 128 x 47 planes whose subheader is block 3 and whose last block ends the file.
const TMatrix One{3, 3 + 47 * 64, 128, 128, 47};

TEST(ECAT, OneMatrixEndingAtTheEndOfTheFile) {
  TScratch s;
  TSink_Guard g;
  const TEcat_Read r = Ecat(s.Write("one.v", Ecat_File({One})));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 128);
  EXPECT_EQ(r.header.Dimension_Z, 47);
  EXPECT_EQ(r.header.Volumes, 1);
  EXPECT_EQ(r.header.Data_Offset, 1536);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Sample_Bits, 16);
  EXPECT_EQ(r.header.Little_Endian, 0);
  EXPECT_EQ(r.header.Signed_Pixels, 1);  // data type 6
  EXPECT_NEAR(r.header.Voxel_Size_X, 2.0, 1e-6);
  EXPECT_NEAR(r.header.Voxel_Size_Z, 3.375, 1e-6);
  EXPECT_EQ(r.tables.Frame_Table_Count, 0);
  EXPECT_TRUE(g.sink.shown.empty());
  const std::string expected =
      "ECAT 7 format\rSerial Number:SN-4711\rPatient Name:MllerHansok\rPatient ID:ID-1\rStudy Desc:brain FDG\r"
      "Facility: PET centre\rScanner: 962\rPlanes: 47\rFrames: 1\rGates: 1\rCalibration: " +
      Format_General(double(1.5e-5f), 15) +
      "\rFile type: Volume 16\rAcquisition type: Static Emission\rVolume: 1 Scale Factor: 0.25\r"
      "XYZdim:128/128/47\rXYZmm: 2.0000000/2.0000000/3.3750000\rBits per voxel: 16\rImage Start: 1536";
  EXPECT_EQ(r.info, expected);
}

TEST(ECAT, StaggeredMatricesGoToTheFrameTables) {
  TScratch s;
  TSink_Guard g;
  const TMatrix second{One.last + 2, One.last + 2 + 47 * 64, 128, 128, 47};
  const std::string file = s.Write("two.v", Ecat_File({One, second}));
  const TEcat_Read r = Ecat(file);
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_Z, 94);
  EXPECT_EQ(r.header.Volumes, 2);
  ASSERT_EQ(r.tables.Frame_Table_Count, 94);
  for (int p = 0; p < 47; ++p) {
    EXPECT_EQ(r.tables.Frame_Offset_Table[p], 1536 + p * 32768);
    EXPECT_EQ(r.tables.Frame_Offset_Table[47 + p], int64_t(second.first) * 512 + p * 32768);
  }
  EXPECT_EQ(Info_Lines(r.info + "\r").back(), "Note: staggered slice offsets");
  const TEcat_Read no_pages = Ecat(file, false);
  EXPECT_TRUE(no_pages.header_ok);
  EXPECT_FALSE(no_pages.image_ok);
  EXPECT_EQ(no_pages.tables.Frame_Table_Count, 0);
}

TEST(ECAT, ByteOrderFileTypesAndRefusals) {
  TScratch s;
  struct TCase {
    std::string name, bytes;
    bool header_ok, image_ok;
    std::string message;  // empty: none
    std::string last_line;
  };
  TMatrix no_planes = One;
  no_planes.z = 0;
  TMatrix invalid = One;
  invalid.status = 0;
  TMatrix floats = One;
  floats.data_type = 5;
  TMatrix before_directory = One;
  before_directory.first = 0;
  const TCase cases[] = {
      {"le.v", Ecat_File({One}, true), true, true, "", "Image Start: 1536"},
      {"nine.v", Ecat_File({One}, false, 9), true, true, "", "Image Start: 1536"},
      {"two.v", Ecat_File({One}, false, 2), false, false, "Unusual ECAT filetype. Please contact the author.",
       "Acquisition type: Static Emission"},
      {"five.v", Ecat_File({One}, false, 5), false, false,
       "This software does not recognize the ECAT file type. Selected filetype: 5",
       "Calibration: " + Format_General(double(1.5e-5f), 15)},
      {"z0.v", Ecat_File({no_planes}), false, true, "ECAT image matrix with no planes: the file holds no image.",
       "Volume: 1 Scale Factor: 0.25"},
      {"none.v", Ecat_File({invalid}), true, false, "This ECAT file holds no valid image matrix.",
       "Acquisition type: Static Emission"},
      {"zero.v", Ecat_File({before_directory}, false, 7, 47, 4096), true, false,
       "This ECAT file holds no valid image matrix.", "Acquisition type: Static Emission"},
      {"float.v", Ecat_File({floats}), true, false,
       "ECAT image with 32-bit floating point samples: this software reads 8- and 16-bit integer samples only.",
       "Image Start: 1536"},
      {"small.v", Ecat_File({}, false, 7, 47, 2047), false, false, "This file is to small to be a ECAT format image.",
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSink_Guard g;
    const TEcat_Read r = Ecat(s.Write(c.name, c.bytes));
    EXPECT_EQ(r.header_ok, c.header_ok);
    EXPECT_EQ(r.image_ok, c.image_ok);
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
    if (!c.last_line.empty()) {
      EXPECT_EQ(Info_Lines(r.info + "\r").back(), c.last_line);
    }
    if (c.name == "le.v") {
      EXPECT_EQ(r.header.Little_Endian, 1);
    }
  }
}

TEST(ECAT, MatricesThatDisagreeAreRefusedAndBytesAreReadAsBytes) {
  // The planes of all matrices make one volume: a later matrix of another size or data type is refused,
  // naming both, in either order.
  TScratch s;
  const TMatrix large{3, 3 + 2 * 16, 64, 64, 2};
  const TMatrix small{36, 36 + 1, 8, 8, 2};
  const TMatrix large_after{3 + 1 + 1, 3 + 2 + 2 * 16, 64, 64, 2};
  const TMatrix small_first{3, 4, 8, 8, 2};
  const std::string type6 = "64 x 64 pixels of data type 6";
  const struct {
    const char* name;
    std::vector<TMatrix> matrices;
    std::string message;
  } cases[] = {
      {"large_small.v", {large, small}, "matrix 2 holds 8 x 8 pixels of data type 6, matrix 1 " + type6},
      {"small_large.v", {small_first, large_after}, "matrix 2 holds " + type6 + ", matrix 1 8 x 8 pixels of data type 6"},
      {"types.v", {small_first, TMatrix{5, 6, 8, 8, 2, 1}}, "matrix 2 holds 8 x 8 pixels of data type 1, matrix 1 8 x 8 pixels of data type 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSink_Guard g;
    const TEcat_Read r = Ecat(s.Write(c.name, Ecat_File(c.matrices)));
    EXPECT_FALSE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_EQ(g.Texts(), Expected_Messages("ECAT file whose matrices disagree: " + c.message + "."));
  }
  // Data type 1: one byte a sample, the planes one after another.
  TSink_Guard g;
  TMatrix one_byte{3, 3 + 1, 16, 16, 2};
  one_byte.data_type = 1;
  const TEcat_Read r = Ecat(s.Write("bytes.v", Ecat_File({one_byte})));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Bits_Allocated, 8);
  EXPECT_EQ(r.header.Signed_Pixels, 0);
  EXPECT_EQ(r.header.Dimension_Z, 2);
  EXPECT_EQ(r.tables.Frame_Table_Count, 0);  // 256-byte planes that follow one another
  EXPECT_TRUE(g.Texts().empty());
}

TEST(ECAT, PlanesPastTheirBlocksAndFactorsThatAreNotNumbersAreRefused) {
  TScratch s;
  // 47 planes of 32768 bytes in blocks that hold 46 of them, followed by a second matrix.
  const TMatrix cut{3, 3 + 46 * 64, 128, 128, 47};
  const TMatrix after{cut.last + 1, cut.last + 1 + 47 * 64, 128, 128, 47};
  TMatrix bytes = cut;  // bytes: 47 planes of 16384 bytes fit the same blocks
  bytes.data_type = 1;
  TMatrix nan_scale = One, inf_scale{One.last + 1, One.last + 1 + 47 * 64, 128, 128, 47}, double_scale = One;
  double_scale.scale = 2.0f;
  nan_scale.scale = std::numeric_limits<float>::quiet_NaN();
  inf_scale.scale = -std::numeric_limits<float>::infinity();
  const std::string not_a_scale = ": not a scale this software can apply.";
  const struct {
    std::string name, bytes, message;
  } cases[] = {
      {"cut.v", Ecat_File({cut, after}),
       "ECAT matrix 1 declares 47 planes of 32768 bytes, but its blocks hold 1507328 bytes: the file is damaged."},
      {"bytes.v", Ecat_File({bytes}), ""},
      {"nan.v", Ecat_File({nan_scale}), "ECAT scale factor of matrix 1 is nan" + not_a_scale},
      {"inf.v", Ecat_File({One, inf_scale}), "ECAT scale factor of matrix 2 is -inf" + not_a_scale},
      {"calibration.v", Ecat_File({One}, false, 7, 47, 0, std::numeric_limits<float>::infinity()),
       "ECAT calibration factor is inf" + not_a_scale},
      {"product.v", Ecat_File({double_scale}, false, 7, 47, 0, 3e38f),
       "ECAT scale of matrix 1 (scale factor x calibration factor) is 6e+38" + not_a_scale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSink_Guard g;
    const TEcat_Read r = Ecat(s.Write(c.name, c.bytes));
    EXPECT_EQ(r.header_ok && r.image_ok, c.message.empty());
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
  }
}

TEST(ECAT, ThePlausibilityQuestion) {
  TScratch s;
  const std::string file = s.Write("q.v", Ecat_File({One}, false, 7, 0));
  {
    TSink_Guard g;
    g.sink.answers = {mrAbort};
    const TEcat_Read r = Ecat(file);
    EXPECT_FALSE(r.header_ok || r.image_ok);
    // The question, then (from the caller) the refusal it led to.
    ASSERT_EQ(g.sink.shown.size(), 2u);
    EXPECT_EQ(g.sink.shown[1].text, "ECAT file with a planes/frames/gates count of 0: not read.");
    EXPECT_EQ(g.sink.shown[0].text,
              "Warning: on of the planes/frames/gates values is less than 1 [0/1/1]. Is this file really ECAT 7 "
              "format? Press abort to cancel conversion. ");
    EXPECT_EQ(g.sink.shown[0].buttons, TMsg_Dlg_Buttons(mbOK | mbAbort));
    EXPECT_EQ(g.sink.shown[0].kind, TMsg_Dlg_Type::mtError);
  }
  {
    TSink_Guard g;
    g.sink.answers = {mrOk};
    const TEcat_Read r = Ecat(file);
    EXPECT_TRUE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.header.Dimension_Z, 47);
  }
  {
    // A silent read (thumbnails, other threads) never asks: the answer is Abort.
    TSink_Guard g;
    const TEcat_Read r = Ecat(file, true, true);
    EXPECT_FALSE(r.header_ok || r.image_ok);
    EXPECT_TRUE(g.sink.shown.empty());
  }
}

TEST(ECAT, ThroughTheDispatcherAndNibabelsTruncatedSample) {
  TScratch s;
  const TRead_Result r = Read_Header(s.Write("d.v", Ecat_File({One})));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_Z, 47);
  EXPECT_EQ(r.info.substr(0, 13), "ECAT 7 format");
  // tinypet.v lists a matrix that ends far beyond the file: no image.
  const TRead_Result tiny = Read_Header("/usr/lib/python3/dist-packages/nibabel/tests/data/tinypet.v");
  EXPECT_TRUE(tiny.header_ok);
  EXPECT_FALSE(tiny.image_ok);
  EXPECT_EQ(tiny.header.Dimension_Z, 0);
}

// ---- MINC ---------------------------------------------------------------------------------------

struct TAttribute {
  std::string name;
  uint32_t type;
  std::vector<double> values;  // doubles, or the characters of a text (type 2)
  std::string text;
};

struct TVariable_Spec {
  std::string name;
  std::vector<uint32_t> dims;
  std::vector<TAttribute> attributes;
  uint32_t type = 6;
};

// A netCDF classic header: dimensions, no global attributes, variables; every variable begins just after
// the header.
struct TNetCDF {
  std::vector<std::pair<std::string, uint32_t>> dims;
  std::vector<TVariable_Spec> vars;
  uint32_t begin = 0;

  static void Word(std::string& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(char((v >> s) & 0xFF));
  }
  static void Name(std::string& b, const std::string& n) {
    Word(b, uint32_t(n.size()));
    b += n;
    while (b.size() % 4) b.push_back('\0');
  }
  std::string Bytes() const {
    std::string b = "CDF\x01";
    Word(b, 0);
    Word(b, 10);
    Word(b, uint32_t(dims.size()));
    for (const auto& [n, len] : dims) {
      Name(b, n);
      Word(b, len);
    }
    Word(b, 0);  // no global attributes
    Word(b, 0);
    Word(b, 11);
    Word(b, uint32_t(vars.size()));
    for (const TVariable_Spec& v : vars) {
      Name(b, v.name);
      Word(b, uint32_t(v.dims.size()));
      for (uint32_t d : v.dims) Word(b, d);
      Word(b, 12);
      Word(b, uint32_t(v.attributes.size()));
      for (const TAttribute& a : v.attributes) {
        Name(b, a.name);
        Word(b, a.type);
        if (a.type == 2) {
          Word(b, uint32_t(a.text.size()));
          b += a.text;
        } else {
          Word(b, uint32_t(a.values.size()));
          for (double d : a.values) {
            if (a.type == 6) {
              uint64_t u;
              std::memcpy(&u, &d, 8);
              Word(b, uint32_t(u >> 32));
              Word(b, uint32_t(u));
            } else {
              const float f = float(d);
              uint32_t u;
              std::memcpy(&u, &f, 4);
              Word(b, u);
            }
          }
        }
        while (b.size() % 4) b.push_back('\0');
      }
      Word(b, v.type);
      Word(b, 0);
      Word(b, begin);
    }
    return b;
  }
  // The header with `begin` set to its own length, and `data` bytes after it.
  std::string File(size_t data = 64) {
    begin = uint32_t(Bytes().size());
    return Bytes() + std::string(data, '\x02');
  }
};

TVariable_Spec Axis(const char* name, double step, double start, uint32_t step_type = 6) {
  return {name, {}, {{"step", step_type, {step}, ""}, {"start", 6, {start}, ""}}, 6};
}

struct TMinc_Read {
  DICOMdata header;
  bool header_ok = false, image_ok = false;
  std::string info;
};

TMinc_Read Minc(const std::string& file) {
  TMinc_Read r;
  Read_MINC_Header(r.header, r.header_ok, r.image_ok, r.info, file, false);
  Show_Refusal(Unit_Reader_Tables);
  return r;
}

TEST(MINC, AxesFollowTheImageVariablesDimensionOrder) {
  TScratch s;
  TSink_Guard g;
  TNetCDF nc;
  nc.dims = {{"zspace", 60}, {"yspace", 256}, {"xspace", 256}};
  nc.vars = {Axis("zspace", 2.0, -60.0),
             Axis("yspace", 1.0, -128.0),
             Axis("xspace", 1.0, -128.0),
             {"image", {0, 1, 2}, {{"signtype", 2, {}, "signed__"}}, 3}};
  const std::string file = s.Write("a.mnc", nc.File());
  const TMinc_Read r = Minc(file);
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 256);
  EXPECT_EQ(r.header.Dimension_Y, 256);
  EXPECT_EQ(r.header.Dimension_Z, 60);
  EXPECT_EQ(r.header.Voxel_Size_X, 1.0);
  EXPECT_EQ(r.header.Voxel_Size_Z, 2.0);
  EXPECT_EQ(r.header.Origin_X, 129);
  EXPECT_EQ(r.header.Origin_Y, 129);
  EXPECT_EQ(r.header.Origin_Z, 31);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Signed_Pixels, 1);
  EXPECT_EQ(r.header.Reader_Mark, 1);
  EXPECT_EQ(r.header.Data_Offset, int32_t(nc.begin));
  EXPECT_EQ(r.info,
            "MINC image\rXYZ dim:256/256/60\rXYZ origin:129/129/31\rXYZ size [mm or micron]:1.00/1.00/2.00\r"
            "Bits per sample/Samples per pixel: 16/1\rData offset:" +
                std::to_string(nc.begin));
  EXPECT_TRUE(g.sink.shown.empty());

  // Stored the other way round: the last dimension (zspace) is X, with zspace's step and start.
  nc.vars[3].dims = {2, 1, 0};
  const TMinc_Read swapped = Minc(s.Write("b.mnc", nc.File()));
  EXPECT_EQ(swapped.header.Dimension_X, 60);
  EXPECT_EQ(swapped.header.Dimension_Z, 256);
  EXPECT_EQ(swapped.header.Voxel_Size_X, 2.0);
  EXPECT_EQ(swapped.header.Origin_X, 31);
}

TEST(MINC, TypesSignsAndStepAttributes) {
  TScratch s;
  struct TCase {
    uint32_t image_type;
    std::string signtype;
    uint32_t step_type;
    bool image_ok;
    int32_t bits, is_signed;
    std::string message;
  };
  const TCase cases[] = {
      {3, "", 6, true, 16, 1, ""},
      {3, "unsigned", 6, true, 16, 0, ""},
      {1, "unsigned", 6, true, 8, 0, ""},
      {1, "", 6, true, 8, 0, ""},  // bytes are unsigned unless the file says otherwise
      {1, "signed__", 6, false, 8, 1,
       "MINC image with signed 8-bit samples: this software reads 8-bit samples as unsigned values only."},
      {5, "", 6, false, 32, 0,
       "MINC image with 32-bit floating point samples: this software reads 8- and 16-bit integer samples only."},
      {4, "", 6, false, 32, 0,
       "MINC image with 32-bit integer samples: this software reads 8- and 16-bit integer samples only."},
      {3, "", 5, true, 16, 1, "Unknown data type: Velditor is unable to determine the voxel size."},
  };
  for (const TCase& c : cases) {
    TSink_Guard g;
    TNetCDF nc;
    nc.dims = {{"yspace", 4}, {"xspace", 5}};
    nc.vars = {Axis("xspace", 3.0, 0.0, c.step_type), {"image", {0, 1}, {}, c.image_type}};
    if (!c.signtype.empty()) nc.vars[1].attributes.push_back({"signtype", 2, {}, c.signtype});
    const TMinc_Read r = Minc(s.Write("t.mnc", nc.File()));
    SCOPED_TRACE(c.image_type);
    EXPECT_TRUE(r.header_ok);
    EXPECT_EQ(r.image_ok, c.image_ok);
    EXPECT_EQ(r.header.Bits_Allocated, c.bits);
    EXPECT_EQ(r.header.Signed_Pixels, c.is_signed);
    EXPECT_EQ(r.header.Float_Data, c.image_type == 5 ? 1 : 0);
    EXPECT_EQ(r.header.Voxel_Size_X, c.step_type == 6 ? 3.0 : 1.0);
    EXPECT_EQ(r.header.Dimension_Z, 1);
    EXPECT_EQ(r.header.Origin_X, 0);  // start 0: no origin
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
  }
}

TEST(MINC, AVectorDimensionIsColourOfThreeBytesOrRefused) {
  // image(yspace, xspace, vector_dimension): three bytes a voxel are RGB colour; other vectors are named.
  TScratch s;
  const struct {
    uint32_t length, type;
    std::string message;
  } cases[] = {
      {3, 2, ""},
      {3, 1, ""},
      {4, 2, "MINC image of vectors of 4 values of 8 bits: this software reads vectors of 3 bytes (RGB colour) only."},
      {3, 3, "MINC image of vectors of 3 values of 16 bits: this software reads vectors of 3 bytes (RGB colour) only."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " of type " + std::to_string(c.type));
    TSink_Guard g;
    TNetCDF nc;
    nc.dims = {{"yspace", 4}, {"xspace", 5}, {"vector_dimension", c.length}};
    nc.vars = {{"image", {0, 1, 2}, {}, c.type}};
    const TMinc_Read r = Minc(s.Write("rgb.mnc", nc.File()));
    EXPECT_EQ(r.image_ok, c.message.empty());
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
    if (!c.message.empty()) continue;
    EXPECT_EQ(r.header.Dimension_X, 5);
    EXPECT_EQ(r.header.Dimension_Y, 4);
    EXPECT_EQ(r.header.Dimension_Z, 1);
    EXPECT_EQ(r.header.Samples_Per_Pixel, 3);
    EXPECT_EQ(r.header.Bits_Allocated, 8);
  }
}

TEST(MINC, ShortDamagedAndImagelessFiles) {
  TScratch s;
  TNetCDF nc;
  nc.dims = {{"xspace", 5}};
  nc.vars = {Axis("xspace", 0.0, 7.0), {"image", {0}, {}, 3}};
  const std::string good = nc.File();
  struct TCase {
    std::string name, bytes;
    bool header_ok, image_ok;
    std::string message;
  };
  std::string huge = good;
  huge[15] = '\x7F';  // the dimension count
  std::string long_name = good;
  long_name[16] = '\x40';  // the first name's length
  TNetCDF no_image;
  no_image.dims = {{"xspace", 5}};
  no_image.vars = {Axis("xspace", 1.0, 0.0)};
  std::string bad_signature = good;
  bad_signature[3] = '\x03';  // "CDF" 2 is the 64-bit offset layout
  const TCase cases[] = {
      {"short.mnc", good.substr(0, 76), false, true, "This file is too small to be a MINC image."},
      {"sig.mnc", bad_signature, false, true, "Problem with MINC signature: 1128547843"},
      {"huge.mnc", huge, false, true, "Terminal error reading netCDF/MINC header"},
      {"long.mnc", long_name, false, true, "Terminal error reading netCDF/MINC header"},
      {"none.mnc", no_image.File(), false, false, "This MINC file holds no image variable."},
      {"step0.mnc", good, true, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSink_Guard g;
    const TMinc_Read r = Minc(s.Write(c.name, c.bytes));
    EXPECT_EQ(r.header_ok, c.header_ok);
    EXPECT_EQ(r.image_ok, c.image_ok);
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
    if (c.name == "step0.mnc") {
      EXPECT_EQ(r.header.Origin_X, 0);  // a step of 0 gives no origin
    }
  }
  TMinc_Read missing = Minc(s.Path("missing.mnc"));
  EXPECT_FALSE(missing.header_ok || missing.image_ok);
}

// A file `name` of the netCDF layout `kind` that ncgen writes from `cdl` in `s`: its path, or "" when ncgen
// fails (a test failure).
std::string Ncgen(const TScratch& s, const std::string& name, const std::string& kind, const std::string& cdl) {
  EXPECT_TRUE(Tool_Present("ncgen"));
  const std::string source = s.Write(name + ".cdl", cdl);
  int status = 0;
  const std::string out = Run_Command("ncgen -b -k " + kind + " -o '" + s.Path(name) + "' '" + source + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return status == 0 ? s.Path(name) : std::string();
}

TEST(MINC, ADimensionOfLengthZeroIsAnEmptyImage) {
  // ncgen writes the record dimension of a file without records with a length of 0.
  TScratch s;
  const std::string file =
      Ncgen(s, "empty.mnc", "classic",
            "netcdf empty {\ndimensions:\n  zspace = UNLIMITED ;\n  yspace = 4 ;\n  xspace = 5 ;\n"
            "variables:\n  short image(zspace, yspace, xspace) ;\n}\n");
  ASSERT_FALSE(file.empty());
  TSink_Guard g;
  const TMinc_Read r = Minc(file);
  EXPECT_FALSE(r.image_ok);
  EXPECT_EQ(g.Texts(), Expected_Messages("MINC header declares an empty image: its dimension \"zspace\" has a length of 0."));
}

}  // namespace
}  // namespace qrn::test

namespace qrn::test {
namespace {

// `dims` dimensions of 12 bytes each, the last three (zs, ys, xs: 3 x 4 x 5) those of the image variable
// that ends the list of `vars` copies of `var`.
TNetCDF Many_Entries(uint32_t dims, int vars, const TVariable_Spec& var) {
  TNetCDF nc;
  for (uint32_t i = 0; i + 3 < dims; ++i) nc.dims.push_back({"d" + std::to_string(i % 1000), 1});
  nc.dims.push_back({"zs", 3});
  nc.dims.push_back({"ys", 4});
  nc.dims.push_back({"xs", 5});
  nc.vars.assign(size_t(vars), var);
  nc.vars.push_back({"image", {dims - 3, dims - 2, dims - 1}, {}, 3});
  return nc;
}

TEST(MINC, WhatTheWalkKeepsGrowsWithTheHeaderBytes) {
  // 100,000 dimensions of 12 bytes each and 20,000 variables with a step: the walk keeps compact records
  // (no name copies, only the dimensions the image uses), and still finds the axes named by the image at
  // the end of both lists.
  TNetCDF nc = Many_Entries(100000, 20000, Axis("v", 1.0, 0.0));
  nc.vars.insert(nc.vars.end() - 1, Axis("xs", 2.0, -4.0));
  TScratch s;
  const std::string file = nc.File();
  TSink_Guard g;
  const TMinc_Read r = Minc(s.Write("many.mnc", file));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 5);
  EXPECT_EQ(r.header.Dimension_Y, 4);
  EXPECT_EQ(r.header.Dimension_Z, 3);
  EXPECT_EQ(r.header.Voxel_Size_X, 2.0);
  EXPECT_EQ(r.header.Origin_X, 3);
  // Copies of the entries (names included) would take several times the header.
  const int64_t held = MINC_Header_Bytes_Held;
  EXPECT_LE(held, int64_t(nc.begin));
  EXPECT_TRUE(g.Texts().empty());
}

// The same measured from outside the reader: a child process reads a header of a million dimensions and
// 200,000 variables that the image does not use (18 MB), and its resident peak grows by a small part of
// the header only. A walk that kept a record of every entry it passes would grow by more than the header.
// Reads MINC file args[0] (5 x ? x 3) in a fresh process: 0 when its resident peak grew by at most an eighth
// of args[1] bytes, 1 when by more, 2 when the file was not read.
QRN_CHILD_ENTRY(Read_Minc_Of_Unused_Entries) {
  const int64_t header_bytes = std::stoll(args.at(1));
  const long before = Status_Kb("VmRSS:");
  const TMinc_Read r = Minc(args.at(0));
  if (!r.header_ok || !r.image_ok || r.header.Dimension_X != 5 || r.header.Dimension_Z != 3) return 2;
  const long grown = Status_Kb("VmHWM:") - before;
  std::fprintf(stderr, "the peak grew by %ld kB for a header of %lld kB\n", grown, (long long)(header_bytes >> 10));
  return grown * 1024 <= header_bytes / 8 ? 0 : 1;
}

TEST(MINC, TheReadersPeakStaysFarBelowAHeaderOfUnusedEntries) {
  if (kAddress_Sanitizer) GTEST_SKIP() << "the resident peak is measured in the builds without AddressSanitizer";
  TScratch s;
  std::string file;
  int64_t header_bytes = 0;
  {
    TNetCDF nc = Many_Entries(1000000, 200000, {"v", {}, {}, 6});
    file = s.Write("unused.mnc", nc.File());
    header_bytes = nc.begin;
  }
  ASSERT_GT(header_bytes, 16 << 20);
  const TChild_Result child = Run_Child("Read_Minc_Of_Unused_Entries", {file, std::to_string(header_bytes)});
  EXPECT_EQ(child.status, 0) << "1: the peak grew by more than an eighth of the header; 2: the file was not read";
}

TEST(MINC, AMessageOfTheWalkIsShownOncePerRead) {
  // A thousand step attributes of type float each give the data type message: it is shown once.
  TNetCDF nc;
  nc.dims = {{"xspace", 5}};
  for (int i = 0; i < 1000; ++i) nc.vars.push_back(Axis("xspace", 3.0, 0.0, 5));
  nc.vars.push_back({"image", {0}, {}, 3});
  TScratch s;
  TSink_Guard g;
  const TMinc_Read r = Minc(s.Write("float_steps.mnc", nc.File()));
  EXPECT_TRUE(r.header_ok);
  EXPECT_EQ(g.Texts(), Expected_Messages("Unknown data type: Velditor is unable to determine the voxel size."));
}

TEST(MINC, OriginsFarOutsideAndSizesPastSixtyFourBits) {
  TScratch s;
  TSink_Guard g;
  TNetCDF nc;
  // A start of -1e12 with a step of 1: the origin in voxels is far past 32 bits and is held at the edge.
  nc.dims = {{"zspace", 2}, {"yspace", 3}, {"xspace", 4}};
  nc.vars = {Axis("zspace", 1.0, -1e12), Axis("yspace", 1.0, 1e12), Axis("xspace", 1.0, -3.0),
             {"image", {0, 1, 2}, {}, 3}};
  const TMinc_Read far = Minc(s.Write("far.mnc", nc.File()));
  EXPECT_TRUE(far.header_ok && far.image_ok);
  EXPECT_EQ(far.header.Origin_Z, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(far.header.Origin_Y, std::numeric_limits<int32_t>::min() + 1);
  EXPECT_EQ(far.header.Origin_X, 4);
  // Dimensions of 2^31 - 1: the image size cannot be computed, the file is refused.
  nc.dims = {{"zspace", 0x7FFFFFFF}, {"yspace", 0x7FFFFFFF}, {"xspace", 0x7FFFFFFF}};
  g.sink.shown.clear();
  const TMinc_Read huge = Minc(s.Write("huge.mnc", nc.File()));
  EXPECT_FALSE(huge.header_ok && huge.image_ok);
  EXPECT_EQ(g.Texts(), std::vector<std::string>{"MINC header declares a too large image of 2147483647 x 2147483647 x "
                                                "2147483647 pixels of 16 bits x 1 samples: its size cannot be "
                                                "computed."});
  // A dimension past 32 bits is not cut to fit.
  nc.dims = {{"zspace", 0x80000000u}, {"yspace", 1}, {"xspace", 1}};
  g.sink.shown.clear();
  const TMinc_Read wide = Minc(s.Write("wide.mnc", nc.File()));
  EXPECT_FALSE(wide.image_ok);
  EXPECT_EQ(g.Texts(), std::vector<std::string>{"MINC image variable with a dimension too large to read."});
}

TEST(MINC, TheSixtyFourBitDataLayoutIsRefusedByName) {
  // ncgen's CDF-5 file of a MINC image: the layout is named, not "wrong DICOM format".
  TScratch s;
  const std::string file = Ncgen(s, "cdf5.mnc", "cdf5",
                                 "netcdf cdf5 {\ndimensions:\n  zspace = 2 ;\n  yspace = 16 ;\n  xspace = 16 ;\n"
                                 "variables:\n  short image(zspace, yspace, xspace) ;\n}\n");
  ASSERT_FALSE(file.empty());
  const TRead_Result r = Read_Header(file);
  EXPECT_FALSE(r.image_ok);
  EXPECT_EQ(r.tables.Refusal, "netCDF file in the 64-bit data layout (CDF-5): this software reads MINC 1 files in the "
                              "classic and 64-bit offset layouts only.");
}

TEST(MINC, MincTwoFilesSayWhatTheyAre) {
  // nibabel's MINC 2 samples are HDF5: recognised and refused with their format named.
  for (const char* name : {"minc2_1_scale.mnc", "minc2_4d.mnc", "small.mnc"}) {
    SCOPED_TRACE(name);
    const TRead_Result r = Read_Header(std::string("/usr/lib/python3/dist-packages/nibabel/tests/data/") + name);
    EXPECT_FALSE(r.image_ok);
    EXPECT_EQ(r.tables.Refusal, "MINC 2 file (HDF5): this software reads MINC 1 (netCDF) files only.");
  }
}

}  // namespace
}  // namespace qrn::test
