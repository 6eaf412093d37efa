// Scales a file gives per slice, frame or matrix, and a negative rescale slope: the study's values in its
// one scale against an independent reader's real values (nibabel for MINC and ECAT, pydicom for DICOM), on
// files written by ncgen, pydicom and medcon (slice_scales.py). Also sets whose sample representation
// changes from one file or page to the next.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Study_Test_Support.h"
#include "base/Numeric_Unit.h"

namespace qrn_study_test {
namespace {

namespace fs = std::filesystem;

struct Slice_Scales : Study_Fixture {
  static std::string files;  // written once for the suite

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/qrn_scales_XXXXXX";
    files = ::mkdtemp(tmpl);
    const std::string command = "/usr/bin/python3 " + Quote(kSource + "/tests/app/study/slice_scales.py") + " " +
                                Quote(files) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "pydicom, nibabel, ncgen and medcon are needed: " << command;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(files, ec);
  }

  static std::string File(const std::string& name) { return files + "/" + name; }

  // The independent reader's real values of `name`: x fastest, then y, then slice.
  static std::vector<double> Real(const std::string& name) {
    std::ifstream in(File(name + ".real"), std::ios::binary);
    std::vector<double> v;
    double d;
    while (in.read(reinterpret_cast<char*>(&d), sizeof d)) v.push_back(d);
    return v;
  }

  // The study's value of every voxel in its scale: voxel x slope + intercept.
  std::vector<double> Study_Real() const {
    std::vector<double> v;
    for (int z = 0; z < study.Dimension_Z; ++z)
      for (int y = 0; y < study.Dimension_Y; ++y)
        for (int x = 0; x < study.Dimension_X; ++x)
          v.push_back(study.Get_Voxel(x, y, z) * double(study.Header.Rescale_Slope) + study.Header.Rescale_Intercept);
    return v;
  }

  void Expect_Real_Values(const std::string& name) {
    const std::vector<double> want = Real(name), got = Study_Real();
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 1e-6 * (1.0 + std::fabs(want[i]))) << name << " voxel " << i;
  }
};

std::string Slice_Scales::files;

TEST_F(Slice_Scales, FramesOfOwnScalesThatJoinWholeAreBroughtToOneWithoutAWord) {
  const struct {
    const char* name;
    const char* file;
    int32_t slices;
  } cases[] = {
      {"minc_bands", "minc_bands.mnc", 4},          // image-max per zspace slice
      {"enhanced", "enhanced.dcm", 5},              // per-frame Pixel Value Transformation
      {"enhanced_defined", "enhanced_defined.dcm", 5},  // the same in sequences of defined length
      {"matrices_whole", "matrices_whole.v", 4},    // ECAT matrices of scale factors 1 and 2
      {"matrices_shared", "matrices_shared.v", 4},  // ECAT matrices of one scale factor, 2
  };
  for (const auto& c : cases) {
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({File(c.file)}, false)) << c.name;
    EXPECT_EQ(Texts(), std::vector<std::string>{}) << c.name;
    ASSERT_EQ(study.Dimension_Z, c.slices) << c.name;
    Expect_Real_Values(c.name);
  }
  // The uniform object is one voxel value in every slice, not bands.
  ASSERT_TRUE(study.Open_Files({File("minc_bands.mnc")}, false));
  for (int z = 1; z < 4; ++z) EXPECT_EQ(study.Get_Voxel(0, 0, z), study.Get_Voxel(0, 0, 0)) << z;
  EXPECT_EQ(study.Maximum_Value, study.Get_Voxel(0, 0, 0));
}

TEST_F(Slice_Scales, FramesThatNoWholeFactorJoinsAreRoundedToOneScaleAndNamed) {
  const std::string kNibabel = "/usr/lib/python3/dist-packages/nibabel/tests/data/";
  const struct {
    const char* name;
    std::string file;
    int32_t frame;           // the first frame whose scale differs from the first's
    const char* its_scale;   // that frame's and the first's, as the message gives them
    const char* shown_part;  // of a file holding more than one volume, the part shown; else empty
  } cases[] = {
      // MINC slices of image-max 500, 700, 900 and 1100 over one valid range.
      {"minc_lossy", File("minc_lossy.mnc"), 2, "slope 0.0427246, intercept 0, not slope 0.0305176, intercept 0", ""},
      // nibabel's samples: 8-bit slices, each of its own image-min and image-max.
      {"tiny", kNibabel + "tiny.mnc", 2, "slope 0.00170704, intercept 0.27451, not slope 0.00161476, intercept 0.298039",
       ""},
      {"minc1_4d", kNibabel + "minc1_4d.mnc", 2,
       "slope 0.00170704, intercept 0.27451, not slope 0.00161476, intercept 0.298039", "the first of 2 time points"},
      // ECAT matrices written by medcon with quantification: scale factors 574/32766 and 1.
      {"matrices", File("matrices.v"), 3, "slope 1, intercept 0, not slope 0.0175182, intercept 0", ""},
  };
  for (const auto& c : cases) {
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({c.file}, false)) << c.name;
    const double step = study.Header.Rescale_Slope;
    const bool more = *c.shown_part != 0;
    ASSERT_EQ(sink.shown.size(), more ? 2u : 1u) << c.name;
    if (more) {
      EXPECT_EQ(sink.shown[1].text,
                "File \"" + c.file + "\" holds more than one volume: " + c.shown_part + " is shown.");
    }
    EXPECT_EQ(sink.shown[0].text, "File \"" + c.file + "\" has another rescale for frame " + std::to_string(c.frame) +
                                      " than for its first (" + c.its_scale +
                                      "); no whole factor joins them: every slice's values are brought to one scale "
                                      "(" + "slope " + Format_General(step, 6) + ", intercept " +
                                      Format_General(study.Header.Rescale_Intercept, 6) + "), rounded to its steps.");
    // Every value is the real value the independent reader gives, to half a step of the study's scale.
    const std::vector<double> want = Real(c.name), got = Study_Real();
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(got[i], want[i], step / 2 + 1e-5 * (1.0 + std::fabs(want[i]))) << c.name << " voxel " << i;
    // The steps span the values: the lowest and the highest fill the samples' range.
    EXPECT_EQ(study.Minimum_Value, study.Bits_Allocated == 16 && study.Signed_Data ? -32768 : 0) << c.name;
    EXPECT_EQ(study.Maximum_Value, study.Bits_Allocated == 8 ? 255 : study.Signed_Data ? 32767 : 65535) << c.name;
  }
}

// Each item of the Per-frame Functional Groups gives its own frame a scale, whichever items give none;
// a frame whose item gives none takes the shared groups' scale, else slope 1 and intercept 0. An item's
// own scale stands over one the data set gives outside the functional groups.
TEST_F(Slice_Scales, EachFrameItemGivesItsOwnFrameItsScale) {
  for (const char* name : {"frame_items", "frame_shared", "frame_direct", "frame_top"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({File(std::string(name) + ".dcm")}, false)) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_EQ(study.Dimension_Z, 4);
    Expect_Real_Values(name);
  }
}

// Sequences and items of defined length in implicit-VR data are walked as in explicit-VR data: the
// shared groups' pixel spacing and scale hold for every frame, whichever way dcmconv wrote the data set.
TEST_F(Slice_Scales, ImplicitVRFunctionalGroupsOfDefinedLengthAreRead) {
  for (const char* name : {"frame_implicit", "frame_explicit", "frame_implicit_back"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({File(std::string(name) + ".dcm")}, false)) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_EQ(study.Dimension_Z, 4);
    std::ifstream geometry(File(std::string(name) + ".geom"));
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(geometry >> x >> y >> z);
    EXPECT_NEAR(study.Spacing_X, x, 1e-9);
    EXPECT_NEAR(study.Spacing_Y, y, 1e-9);
    EXPECT_NEAR(study.Spacing_Z, z, 1e-6);
    Expect_Real_Values(name);
  }
}

// A sequence whose defined length does not fit its items, its item or the file is refused naming the
// file and the sequence, never read on with its frames' scales or the pixel data lost.
TEST_F(Slice_Scales, ASequenceWhoseLengthLiesIsRefusedByName) {
  const std::string per_frame = "DICOM sequence Per-frame Functional Groups Sequence (5200,9230) of length ";
  const std::string damaged = ": the file is damaged.";
  const struct {
    const char* name;
    std::string refusal;
  } cases[] = {
      {"damaged_short", per_frame + "4 ends inside one of its items" + damaged},
      {"damaged_long", per_frame + "@ runs past its items into element (7FE0,0010)" + damaged},
      {"damaged_past_file", per_frame + "@ runs past the end of the file" + damaged},
      {"damaged_nested", "DICOM sequence Pixel Value Transformation Sequence (0028,9145) of length @ runs past the "
                         "end of its item" + damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.shown.clear();
    const std::string file = File(std::string(c.name) + ".dcm");
    EXPECT_FALSE(study.Open_Files({file}, false));
    // The length the file declares, as the script wrote it, stands where the table has '@'.
    std::ifstream declared(File(std::string(c.name) + ".length"));
    std::string length;
    ASSERT_TRUE(declared >> length);
    std::string refusal = c.refusal;
    if (const size_t at = refusal.find('@'); at != std::string::npos) refusal.replace(at, 1, length);
    EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + file + "\": " + refusal});
  }
}

TEST_F(Slice_Scales, ANegativeSlopeKeepsItsSignInValuesAndWindow) {
  sink.shown.clear();
  ASSERT_TRUE(study.Open_Files({File("negative.dcm")}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  Expect_Real_Values("negative");
  // The study's scale rises with the values, so the brightest voxel is the highest value (1000 real).
  EXPECT_GT(study.Header.Rescale_Slope, 0.0f);
  EXPECT_EQ(study.Get_Voxel(0, 0, 0), study.Maximum_Value);
  // The file's window 200 / 400 in real values is the preset, in the study's scale.
  EXPECT_DOUBLE_EQ(study.Level_Presets[0] * double(study.Header.Rescale_Slope) + study.Header.Rescale_Intercept, 200.0);
  EXPECT_DOUBLE_EQ(study.Window_Presets[0] * double(study.Header.Rescale_Slope), 400.0);
  // Values that fit the samples as pydicom gives them are kept so: the level and window controls show 200
  // and 400, and no part of the window lies below the samples' range.
  EXPECT_EQ(study.Header.Rescale_Slope, 1.0f);
  EXPECT_EQ(study.Header.Rescale_Intercept, 0.0f);
  EXPECT_EQ(study.Level_Presets[0], 200);

  // MONOCHROME1 samples are inverted as they are read and not rescaled: the slope is named.
  const std::string inverted = dir / "inverted.dcm";
  Make_Dicom(inverted, "photometric=MONOCHROME1 slope=-1 intercept=1000");
  Write_Files();
  sink.shown.clear();
  ASSERT_TRUE(study.Open_Files({inverted}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + inverted +
                                              "\" has a negative rescale slope (slope -1, intercept 1000); its values "
                                              "are shown as stored."});
}

TEST_F(Slice_Scales, ASeriesWhoseSamplesTurnSignedIsRefusedNamingTheFile) {
  const std::string a = dir / "a.dcm", b = dir / "b.dcm", c = dir / "c.dcm";
  for (const char* stored : {"16", "12"}) {
    Make_Dicom(a, std::string("position=0\\0\\0 stored=") + stored);
    Make_Dicom(b, std::string("position=0\\0\\1 stored=") + stored);
    Make_Dicom(c, std::string("position=0\\0\\2 signed=1 mask_stored=1 stored=") + stored);
    Write_Files();
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files({a, b, c}, false)) << stored;
    EXPECT_EQ(Texts(), std::vector<std::string>{"File integrity failed. Files do not belong to one volume.\nFile \"" + c +
                                                "\" has another sample layout than \"" + a +
                                                "\": 1 signed sample of 16 bits per pixel, not 1 sample of 16 bits."})
        << stored;
  }
}

}  // namespace
}  // namespace qrn_study_test
