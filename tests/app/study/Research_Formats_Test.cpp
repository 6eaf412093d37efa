// The research formats loaded through the study, compared voxel for voxel with an independent reader
// (nibabel, or medcon's pixel listing) on real files: nibabel's samples, and files written by medcon and
// ncgen at test time.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

const std::string kSource = QRN_SOURCE_DIR;
const std::string kNibabel = "/usr/lib/python3/dist-packages/nibabel/tests/data/";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string Run_Shell(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::vector<char> Read_All(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The oracle's JSON line, read with a few fixed patterns (it writes one shape only).
struct TOracle {
  int dims[3] = {0, 0, 0};
  double spacing[3] = {-1, -1, -1};  // -1: the oracle gives none
  int bits = 0;
  bool is_signed = false;
  int samples = 1;
  std::vector<char> voxels;
};

// `real` (AFNI and PAR only): where the oracle writes the first volume's values in the file's scale.
TOracle Ask_Oracle(const std::string& kind, const std::string& file, const std::string& raw,
                   const std::string& real = "") {
  TOracle o;
  int status = 0;
  const std::string json =
      Run_Shell("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/research_oracle.py") + " " + kind + " " +
                    Quote(file) + " " + Quote(raw) + (real.empty() ? "" : " " + Quote(real)),
                status);
  EXPECT_EQ(status, 0) << file << ": " << json;
  std::string s = json;
  for (char& c : s)
    if (c == '[' || c == ']' || c == ',' || c == ':' || c == '{' || c == '}' || c == '"') c = ' ';
  std::istringstream in(s);
  std::string word;
  while (in >> word) {
    if (word == "dimensions") {
      in >> o.dims[0] >> o.dims[1] >> o.dims[2];
    } else if (word == "spacing") {
      for (double& v : o.spacing) {
        std::string t;
        in >> t;
        v = t == "null" ? -1 : std::strtod(t.c_str(), nullptr);
      }
    } else if (word == "bits") {
      in >> o.bits;
    } else if (word == "samples") {
      in >> o.samples;
    } else if (word == "signed") {
      in >> word;
      o.is_signed = word == "true";
    }
  }
  o.voxels = Read_All(raw);
  return o;
}

struct Research_Fixture : ::testing::Test {
  static fs::path dir;
  TScripted_Message_Sink sink;
  T_DICOM_Data study;

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/qrn_research_XXXXXX";
    dir = ::mkdtemp(tmpl);
    int status = 0;
    const std::string out = Run_Shell(
        "bash " + Quote(kSource + "/tests/app/fixtures/make_research_files.sh") + " " + Quote(dir) + " 2>&1", status);
    ASSERT_EQ(status, 0) << "medcon, ncgen and nibabel are needed (scripts/setup.sh): " << out;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void SetUp() override { Set_Message_Sink(&sink); }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::string Texts() const {
    std::string t;
    for (const auto& r : sink.shown) t += "[" + r.text + "] ";
    return t;
  }
  // Copies nibabel's sample `name` (and companions) into the scratch folder under `as`.
  static std::string Copy(const std::string& name, const std::string& as) {
    const fs::path to = dir / as;
    fs::copy_file(kNibabel + name, to, fs::copy_options::overwrite_existing);
    return to.string();
  }
};

fs::path Research_Fixture::dir;

struct TCase {
  const char* kind;  // oracle
  std::string file;  // opened in the study
  std::string oracle_file;
};

}  // namespace

// The study's voxels against the oracle's: colour samples are kept blue first.
void Expect_Oracle_Voxels(const T_DICOM_Data& study, const TOracle& o) {
  EXPECT_EQ(study.Dimension_X, o.dims[0]);
  EXPECT_EQ(study.Dimension_Y, o.dims[1]);
  EXPECT_EQ(study.Dimension_Z, o.dims[2]);
  EXPECT_EQ(study.Samples_Per_Pixel, o.samples);
  const double spacing[3] = {study.Spacing_X, study.Spacing_Y, study.Spacing_Z};
  for (int i = 0; i < 3; ++i)
    if (o.spacing[i] >= 0) { EXPECT_NEAR(spacing[i], o.spacing[i], 1e-6) << "axis " << i; }
  std::vector<char> want = o.voxels;
  if (o.samples == 3)
    for (size_t i = 0; i + 2 < want.size(); i += 3) std::swap(want[i], want[i + 2]);
  ASSERT_EQ(want.size(), size_t(study.Frame_Bytes) * size_t(study.Dimension_Z));
  EXPECT_EQ(0, std::memcmp(want.data(), study.Volume_Data, want.size()));
}

// The study's values in its scale (voxel x slope + intercept) against the oracle's values in the file's
// scale, written to `real`, to the precision of the study's single-precision slope and intercept.
void Expect_Oracle_Real(const T_DICOM_Data& study, const std::string& real) {
  std::vector<double> want;
  std::ifstream in(real, std::ios::binary);
  double v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) want.push_back(v);
  ASSERT_EQ(want.size(), size_t(study.Dimension_X) * size_t(study.Dimension_Y) * size_t(study.Dimension_Z));
  size_t i = 0, wrong = 0;
  for (int z = 0; z < study.Dimension_Z; ++z)
    for (int y = 0; y < study.Dimension_Y; ++y)
      for (int x = 0; x < study.Dimension_X; ++x, ++i) {
        const double product = study.Get_Voxel(x, y, z) * double(study.Header.Rescale_Slope);
        const double got = product + double(study.Header.Rescale_Intercept);
        if (std::fabs(got - want[i]) <= 1e-6 * (std::fabs(product) + std::fabs(study.Header.Rescale_Intercept)) + 1e-12)
          continue;
        if (++wrong <= 3)
          ADD_FAILURE() << "voxel " << x << ", " << y << ", " << z << ": " << got << ", not " << want[i];
      }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(Research_Fixture, RealFilesAgreeWithAnIndependentReaderVoxelForVoxel) {
  const std::string d = dir.string() + "/";
  const std::vector<TCase> cases = {
      // Its one sub-brick scaled by a tiny factor.
      {"afni", kNibabel + "scaled+tlrc.HEAD", kNibabel + "scaled+tlrc.HEAD"},
      {"afni", kNibabel + "scaled+tlrc.BRIK", kNibabel + "scaled+tlrc.HEAD"},  // the data file's name
      // One scale for all slices (tiny.mnc and minc1_4d.mnc scale each slice: their real values are
      // compared in Slice_Scales_Test).
      {"minc", kNibabel + "minc1_1_scale.mnc", kNibabel + "minc1_1_scale.mnc"},
      {"minc", d + "minc_axes.mnc", d + "minc_axes.mnc"},
      {"ecat", d + "vol.v", d + "vol.v"},
      // Bytes; VAX shorts in a big-endian file, read in its byte order as nibabel (and medcon) read them.
      {"ecat", d + "ecat_bytes.v", d + "ecat_bytes.v"},
      {"ecat", d + "ecat_vax.v", d + "ecat_vax.v"},
      {"interfile", d + "vol.h33", d + "vol.h33"},
      {"netcdf", d + "minc_wide.mnc", d + "minc_wide.mnc"},  // the 64-bit offset layout
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    sink.shown.clear();
    const bool scaled = std::string(c.kind) == "afni";
    const std::string real = scaled ? (dir / "oracle.real").string() : "";
    const TOracle o = Ask_Oracle(c.kind, c.oracle_file, (dir / "oracle.raw").string(), real);
    ASSERT_TRUE(study.Open_Files({c.file}, false)) << Texts();
    EXPECT_TRUE(sink.shown.empty()) << Texts();
    EXPECT_EQ(study.Bits_Allocated, o.bits);
    if (o.bits == 16) { EXPECT_EQ(study.Signed_Data, o.is_signed); }
    Expect_Oracle_Voxels(study, o);
    if (scaled) Expect_Oracle_Real(study, real);
  }
}

TEST_F(Research_Fixture, FilesHoldingMoreThanOneVolumeShowTheFirstAndSaySoOnce) {
  // A 4-D Analyze pair (nibabel), a MINC file with a time dimension (ncgen), an ImageJ hyperstack of 3
  // slices of 2 channels and the same as OME-TIFF and in tifffile's shaped description (tifffile), PAR
  // files of several images a slice and an AFNI time series of 3 sub-bricks: the first time point, channel
  // or image of each slice loads as the independent reader gives it, and one message names the data file
  // and the part shown. PAR and AFNI values are compared in the file's scale too (PAR: stored value x
  // rescale slope + rescale intercept). nibabel's 4-D MINC sample scales each slice: its real values and
  // both its messages are checked in Slice_Scales_Test.
  // PAR of versions 4 and 4.1 beside the data of the 4.2 file they describe.
  Copy("phantom_fake_v4.PAR", "v4.PAR");
  Copy("phantom_fake_v4_1.PAR", "v41.PAR");
  Copy("phantom_EPI_asc_CLEAR_2_1.REC", "v4.REC");
  Copy("phantom_EPI_asc_CLEAR_2_1.REC", "v41.REC");
  // nibabel ships the AFNI series' data compressed.
  Copy("example4d+orig.HEAD", "example4d+orig.HEAD");
  int status = 0;
  Run_Shell(
      "gzip -dc " + Quote(kNibabel + "example4d+orig.BRIK.gz") + " > " + Quote((dir / "example4d+orig.BRIK").string()),
      status);
  ASSERT_EQ(status, 0);
  const std::string d = dir.string() + "/", phantom = kNibabel + "phantom_EPI_asc_CLEAR_2_1";
  const char* const dynamics = "the first of 3 dynamics";
  const struct {
    const char* kind;
    std::string file, oracle_file, data_file, part;
    bool stored = true;  // false: the slices' values are brought to one scale, compared in the file's only
  } cases[] = {
      {"analyze", d + "time4d.hdr", d + "time4d.hdr", d + "time4d.img", "the first of 3 time points"},
      {"netcdf", d + "minc_time.mnc", d + "minc_time.mnc", d + "minc_time.mnc", "the first of 2 time points"},
      {"imagej", d + "channels.tif", d + "channels.tif", d + "channels.tif", "the first of 2 channels"},
      {"imagej", d + "channels.ome.tif", d + "channels.ome.tif", d + "channels.ome.tif", "the first of 2 channels"},
      {"imagej", d + "channels_shaped.tif", d + "channels_shaped.tif", d + "channels_shaped.tif",
       "the first of 2 channels"},
      {"afni", d + "example4d+orig.HEAD", d + "example4d+orig.HEAD", d + "example4d+orig.BRIK",
       "the first of 3 time points"},
      {"par", phantom + ".PAR", phantom + ".PAR", phantom + ".REC", dynamics},
      {"par", phantom + ".REC", phantom + ".PAR", phantom + ".REC", dynamics},
      {"par", d + "v4.PAR", d + "v4.PAR", d + "v4.REC", dynamics},
      {"par", d + "v41.REC", d + "v41.PAR", d + "v41.REC", dynamics},
      // 3 echoes x 2 dynamics x 2 label types, interleaved: the first volume is scattered.
      {"par", d + "asl.PAR", d + "asl.PAR", d + "asl.REC", "the first of 12 images of each slice"},
      // 3 echoes x 4 image types, on scales of their own with intercepts (-5272 for the first).
      {"par", d + "echoes.PAR", d + "echoes.PAR", d + "echoes.REC", "the first of 12 images of each slice"},
      // The phantom with an intercept of its own for each slice.
      {"par", d + "intercepts.PAR", d + "intercepts.PAR", d + "intercepts.REC", dynamics, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    sink.shown.clear();
    const bool scaled = std::string(c.kind) == "afni" || std::string(c.kind) == "par";
    const std::string real = scaled ? (dir / "oracle.real").string() : "";
    const TOracle o = Ask_Oracle(c.kind, c.oracle_file, (dir / "oracle.raw").string(), real);
    ASSERT_TRUE(study.Open_Files({c.file}, false)) << Texts();
    EXPECT_EQ(study.Bits_Allocated, o.bits);
    if (o.bits == 16) {
      EXPECT_EQ(study.Signed_Data, o.is_signed);
    }
    if (c.stored) Expect_Oracle_Voxels(study, o);
    if (scaled) Expect_Oracle_Real(study, real);
    EXPECT_EQ(Texts(), "[File \"" + c.data_file + "\" holds more than one volume: " + c.part + " is shown.] ");
  }
}

TEST_F(Research_Fixture, RgbMincLoadsAsColour) {
  // ncgen's image(zspace, yspace, xspace, vector_dimension) of 3 bytes: 2 slices of 4 x 3 colour voxels,
  // compared with scipy's netCDF reader.
  const std::string file = (dir / "minc_rgb.mnc").string();
  const TOracle o = Ask_Oracle("netcdf", file, (dir / "oracle.raw").string());
  ASSERT_EQ(o.samples, 3);
  ASSERT_TRUE(study.Open_Files({file}, false)) << Texts();
  EXPECT_TRUE(sink.shown.empty()) << Texts();
  Expect_Oracle_Voxels(study, o);
}

TEST_F(Research_Fixture, MedconInterfileAndEcatGiveTheWrittenGeometry) {
  // nibabel wrote 23 x 17 x 6 voxels of 1.5 x 2.0 x 3.25 mm; medcon keeps X and Y in Interfile and gives
  // the slice spacing in pixels there (1.857143 of the mean pixel size, 1.75 mm, as medcon reads it back),
  // and all three in ECAT (in cm).
  ASSERT_TRUE(study.Open_Files({(dir / "vol.h33").string()}, false)) << Texts();
  EXPECT_DOUBLE_EQ(study.Spacing_X, 1.5);
  EXPECT_DOUBLE_EQ(study.Spacing_Y, 2.0);
  EXPECT_NEAR(study.Spacing_Z, 3.25, 1e-5);
  EXPECT_EQ(study.Header.Little_Endian, 1);
  EXPECT_EQ(study.Minimum_Value, -3000);
  ASSERT_TRUE(study.Open_Files({(dir / "vol.v").string()}, false)) << Texts();
  EXPECT_NEAR(study.Spacing_Z, 3.25, 1e-6);
  EXPECT_EQ(study.Header.Little_Endian, 0);
  EXPECT_EQ(study.Minimum_Value, -3000);
  EXPECT_EQ(study.Maximum_Value, -3000 + 11 * (23 * 17 * 6 - 1));
}

TEST_F(Research_Fixture, BigEndianVoxBoAndVFFVolumesLoadAsWritten) {
  for (const auto& [name, slices] : {std::pair<const char*, int>{"vff", 6}, {"cub", 12}}) {
    SCOPED_TRACE(name);
    const std::vector<char> expected = Read_All((dir / (std::string(name) + ".expected")).string());
    ASSERT_TRUE(study.Open_Files({(dir / ("vol." + std::string(name))).string()}, false)) << Texts();
    EXPECT_EQ(study.Dimension_X, 23);
    EXPECT_EQ(study.Dimension_Y, 17);
    EXPECT_EQ(study.Dimension_Z, slices);
    EXPECT_DOUBLE_EQ(study.Spacing_X, 1.5);
    EXPECT_DOUBLE_EQ(study.Spacing_Z, 3.25);
    ASSERT_EQ(expected.size(), size_t(study.Frame_Bytes) * size_t(study.Dimension_Z));
    EXPECT_EQ(0, std::memcmp(expected.data(), study.Volume_Data, expected.size()));
    // VoxBo's 16-bit integers are signed; the VFF header does not say.
    EXPECT_EQ(study.Signed_Data, slices == 12);
  }
}

TEST_F(Research_Fixture, FilesWithoutAReadableImageAreRefusedWithAMessage) {
  // One message a refusal: the file, and the reader's sentence naming the format and the reason.
  const char* const minc2 = "MINC 2 file (HDF5): this software reads MINC 1 (netCDF) files only.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {kNibabel + "tinypet.v", "This ECAT file holds no valid image matrix."},
      {kNibabel + "phantom_varscale.PAR",
       "Warning: PAR file conversion is being aborted: scaling slope varies between slices."},
      // MINC 2 files are HDF5, not netCDF.
      {kNibabel + "minc2_1_scale.mnc", minc2},
      {kNibabel + "minc2_4d.mnc", minc2},
      {kNibabel + "small.mnc", minc2},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files({file}, false));
    ASSERT_EQ(sink.shown.size(), 1u) << Texts();
    EXPECT_EQ(sink.shown.front().text, "File \"" + file + "\": " + message);
  }
  // A header whose data file is missing (nibabel ships this AFNI data set compressed, as ".BRIK.gz").
  sink.shown.clear();
  EXPECT_FALSE(study.Open_Files({kNibabel + "example4d+orig.HEAD"}, false));
  EXPECT_EQ(Texts(), "[File \"" + kNibabel + "example4d+orig.brik\" not found.] ");
}

TEST_F(Research_Fixture, AfniLinkLoopsAreNamedAndDeltaReadsOnlyItsOwnValues) {
  const fs::path head = dir / "loop+orig.HEAD", brik = dir / "loop+orig.BRIK";
  const fs::path head2 = dir / "hloop+orig.HEAD", brik2 = dir / "hloop+orig.BRIK";
  fs::copy_file(kNibabel + "scaled+tlrc.HEAD", head, fs::copy_options::overwrite_existing);
  fs::copy_file(kNibabel + "scaled+tlrc.BRIK", brik2, fs::copy_options::overwrite_existing);
  fs::remove(brik);
  fs::remove(head2);
  fs::create_symlink(brik.filename(), brik);  // data file and header: links that lead to themselves
  fs::create_symlink(head2.filename(), head2);
  const std::string loop = " cannot be opened: too many levels of symbolic links.";
  sink.shown.clear();
  EXPECT_FALSE(study.Open_Files({head.string()}, false));
  EXPECT_EQ(Texts(), "[File \"" + brik.string() + "\"" + loop + "] ");
  sink.shown.clear();
  EXPECT_FALSE(study.Open_Files({brik2.string()}, false));
  EXPECT_EQ(Texts(), "[File \"" + brik2.string() + "\": File \"" + head2.string() + "\"" + loop + "] ");
  fs::remove(brik);
  fs::remove(head2);

  // DELTA = nan nan 1: X and Y are missing sizes (1 mm), and nothing is taken from the attribute after it.
  std::ifstream in(kNibabel + "scaled+tlrc.HEAD");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string delta = "-3             -3              3";
  ASSERT_NE(text.find(delta), std::string::npos);
  text.replace(text.find(delta), delta.size(), "nan nan 1");
  std::ofstream(dir / "nan+orig.HEAD") << text;
  fs::copy_file(kNibabel + "scaled+tlrc.BRIK", dir / "nan+orig.BRIK", fs::copy_options::overwrite_existing);
  sink.shown.clear();
  ASSERT_TRUE(study.Open_Files({(dir / "nan+orig.HEAD").string()}, false)) << Texts();
  EXPECT_EQ(study.Dimension_X, 47);
  EXPECT_EQ(study.Dimension_Z, 43);
  EXPECT_DOUBLE_EQ(study.Spacing_X, 1.0);
  EXPECT_DOUBLE_EQ(study.Spacing_Y, 1.0);
  EXPECT_DOUBLE_EQ(study.Spacing_Z, 1.0);
}
