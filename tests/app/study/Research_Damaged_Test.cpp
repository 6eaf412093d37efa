// Research-format files whose headers promise what the files do not hold (make_research_damaged.py):
// scales that are not numbers, missing or past the file's end, signed bytes, planes past their matrix's
// blocks, and data files that are folders. Each is refused with one message naming the file and what is
// wrong, and qrn-load still prints JSON for it.

#include <filesystem>

#include "Study_Test_Support.h"

namespace qrn_study_test {
namespace {

struct Research_Damaged : Study_Fixture {
  std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }
  void SetUp() override {
    Study_Fixture::SetUp();
    Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_research_damaged.py") + " " +
                Quote(dir.Path().string()));
  }
};

const char* const Not_A_Scale = ": not a scale this software can apply.";
const char* const Not_Scaled = ": the file's values cannot be scaled.";

TEST_F(Research_Damaged, ScalesThatAreNotNumbersMissingOrPastTheEndAreNamedOnce) {
  const struct {
    const char* file;
    std::string refusal;
  } cases[] = {
      {"minc_nan.mnc", std::string("MINC image-max of slice 1 is nan") + Not_A_Scale},
      {"minc_inf.mnc", std::string("MINC image-max of slice 2 is inf") + Not_A_Scale},
      {"minc_max_only.mnc", std::string("MINC file with an image-max but no image-min") + Not_Scaled},
      {"minc_cut.mnc", std::string("MINC image-max lies past the end of the file") + Not_Scaled},
      {"minc_far_max.mnc", std::string("MINC image-max of slice 1 lies past the end of the file") + Not_Scaled},
      {"ecat_inf.v", std::string("ECAT scale factor of matrix 1 is inf") + Not_A_Scale},
      {"afni_inf+orig.HEAD", std::string("AFNI BRICK_FLOAT_FACS is \"inf\"") + Not_A_Scale},
      {"par_slope.PAR", std::string("PAR image line 1 gives rescale slope 1e999") + Not_A_Scale},
      {"analyze_inf.hdr", std::string("Analyze scale factor (funused1) is inf") + Not_A_Scale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    sink.shown.clear();
    const std::string file = Path(c.file);
    EXPECT_FALSE(study.Open_Files({file}, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + file + "\": " + c.refusal});
    // The tool's output is JSON whatever the file's scale: a refused load, rescale 1/0.
    const std::string check =
        "import json, sys; d = json.load(sys.stdin); assert d[\"ok\"] is False and d[\"rescale\"] == [1, 0], d";
    Run_Command(Quote(Tool("qrn-load")) + " " + Quote(file) + " 2>/dev/null | /usr/bin/python3 -c " + Quote(check));
  }
}

TEST_F(Research_Damaged, SignedMincBytesAreRefusedByName) {
  const std::string file = Path("minc_signed_bytes.mnc");
  EXPECT_FALSE(study.Open_Files({file}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + file +
                                              "\": MINC image with signed 8-bit samples: this software reads 8-bit "
                                              "samples as unsigned values only."});
}

TEST_F(Research_Damaged, EcatPlanesPastTheirMatrixsBlocksAreRefused) {
  const std::string file = Path("ecat_planes.v");
  EXPECT_FALSE(study.Open_Files({file}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + file +
                                              "\": ECAT matrix 1 declares 4 planes of 512 bytes, but its blocks hold "
                                              "1024 bytes: the file is damaged."});
}

TEST_F(Research_Damaged, ADataFileThatIsAFolderIsNamedAsOne) {
  const std::string folder = "\" is not a regular file: it is a folder.";
  const struct {
    const char* open;
    const char* folder;
    const char* before;  // what the message says before naming the folder
  } cases[] = {
      {"pair_dir/H.h33", "pair_dir/h.i33", ""},  // Interfile: the name written, upper-cased, in other letters
      {"dir_pair+orig.HEAD", "dir_pair+orig.BRIK", ""},  // AFNI looks for ".brik"
      {"dir_pair.PAR", "dir_pair.REC", ""},              // PAR looks for ".rec"
      {"dir_pair.hdr", "dir_pair.IMG", ""},              // Analyze looks for ".img"
      // Data files given, whose header is the folder.
      {"dir_rec.REC", "dir_rec.PAR", "File \"{open}\": "},
      {"dir_hdr.img", "dir_hdr.hdr", "Analyze image file \"{open}\" is read through its header: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    sink.shown.clear();
    const std::string open = Path(c.open);
    std::string before = c.before;
    if (before.find("{open}") != std::string::npos) before.replace(before.find("{open}"), 6, open);
    EXPECT_FALSE(study.Open_Files({open}, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{before + "File \"" + Path(c.folder) + folder});
  }
}

}  // namespace
}  // namespace qrn_study_test
