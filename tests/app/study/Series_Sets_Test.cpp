// Sets of files that are not one plain volume: how they load and what the user is told. The files are
// written by pydicom.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Study_Test_Support.h"

namespace qrn_study_test {
namespace {

using Series_Sets = Study_Fixture;

// Sets written by make_series_sets.py: the files of SET.list and what pydicom read from them (SET.expect).
struct Series_Set_Files : Study_Fixture {
  // The base fixture's SetUp runs first so that `dir` exists. The script then writes each set's
  // SET.list, SET.expect and SET.raw files into that directory.
  void SetUp() override {
    Study_Fixture::SetUp();
    Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_series_sets.py") + " " +
                Quote(dir.Path().string()));
  }
  // Reads the whole file as bytes. A file that cannot be opened yields an empty string, because
  // the failed stream's iterator already equals the end iterator.
  std::string Read_All(const std::string& name) const {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Returns one path per non-empty line, in the list's order. Indices in SET.expect refer to
  // positions in this vector, so the order must be kept.
  std::vector<std::string> Files(const std::string& set) const {
    std::vector<std::string> files;
    std::istringstream in(Read_All(set + ".list"));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) files.push_back(line);
    return files;
  }
  // The words of the line of SET.expect that starts with `key`; empty when there is none.
  std::vector<std::string> Expect(const std::string& set, const std::string& key) const {
    std::istringstream in(Read_All(set + ".expect"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      // Only the first matching line counts, and w[0] is the key itself. For example, the line
      // "frames 7" gives {"frames", "7"}, so the values start at index 1.
      if (!w.empty() && w[0] == key) return w;
    }
    return {};
  }
};

// "B" lies DIST mm past "A", not FRAMES x SPACING mm, as pydicom reads the files.
std::string Step_Text(const std::vector<std::string>& files, const std::vector<std::string>& step) {
  // Re-prints a number at the default stream precision, so the text has the message's form. For
  // example, "2.000" becomes "2".
  auto number = [](const std::string& s) {
    std::ostringstream out;
    out << std::stod(s);
    return out.str();
  };
  // The step line's layout is: [1] the index of A, [2] the index of B, [3] the distance, [4] the
  // frame count, [5] the frame spacing. For example, {"gap","0","1","8.0","3","2.0"} gives "\"f1\"
  // lies 8 mm past \"f0\", not 6 mm (3 frames of 2 mm)." Note that [4] is printed as written, not
  // re-formatted.
  const int frames = std::stoi(step[4]);
  std::ostringstream extent;
  extent << frames * std::stod(step[5]);
  return "\"" + files[std::stoul(step[2])] + "\" lies " + number(step[3]) + " mm past \"" + files[std::stoul(step[1])] +
         "\", not " + extent.str() + " mm (" + step[4] + " frames of " + number(step[5]) + " mm).";
}

// The row and column vectors are scaled by 1, 2, 1e308 and 1e-300. Each case must still give 1 mm
// spacing, 3 slices and no message, so only the vectors' directions may matter.
TEST_F(Series_Sets, OrientationVectorsOfAnyLengthGiveTheSlicesDistance) {
  const struct {
    const char* name;
    const char* orientation;
  } cases[] = {
      {"unit", "1\\0\\0\\0\\1\\0"},
      {"length 2", "2\\0\\0\\0\\2\\0"},
      {"length 1e308", "1e308\\0\\0\\0\\1e308\\0"},
      {"length 1e-300", "1e-300\\0\\0\\0\\1e-300\\0"},
  };
  // k puts a distinct prefix on each case's file names, so cases write separate files instead of
  // reusing one set.
  int k = 0;
  for (const auto& c : cases) {
    std::vector<std::string> files;
    ++k;
    for (int z = 0; z < 3; ++z) {
      files.push_back(dir / ("o" + std::to_string(k) + "_" + std::to_string(z) + ".dcm"));
      // File z lies at position 2-z, so the given order runs against the slice positions.
      Make_Dicom(files.back(), "orientation=" + std::string(c.orientation) + " position=0\\0\\" + std::to_string(2 - z) +
                                   " seed=" + std::to_string(10 * z));
    }
    Write_Files();
    // Clearing the sink means only this case's messages are compared.
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files(files, false)) << c.name;
    EXPECT_TRUE(sink.shown.empty()) << c.name << ::testing::PrintToString(Texts());
    EXPECT_DOUBLE_EQ(study.Spacing_Z, 1.0) << c.name;
    ASSERT_EQ(study.Dimension_Z, 3) << c.name;
    // Slices must be ordered by position, not by the order the files were given. Slice z therefore
    // holds file 2-z, whose seed is 10*(2-z).
    for (int z = 0; z < 3; ++z) EXPECT_EQ(study.Get_Voxel(2, 1, z), Pattern(2, 1, 0, 0, 10 * (2 - z))) << c.name;
  }
}

TEST_F(Series_Sets, RepeatedFilesAndSharedPositionsAreNamed) {
  const std::string a = dir / "a.dcm", b = dir / "b.dcm", c = dir / "c.dcm", d = dir / "d.dcm";
  const std::string none = dir / "none.dcm", none2 = dir / "none2.dcm";
  struct TCase {
    const char* name;
    std::vector<std::string> positions;  // of a, b, c, d
    std::vector<std::string> files;
    std::vector<std::string> messages;
    int32_t slices;
    double spacing;
  };
  // "given three times": {a,b,a,a} has 2 surplus names, leaving a and b as 2 slices. "four at one
  // position": all four files lie at 5, so the spacing is 0. The first two files named are d and
  // c, in the given order, and the other 2 are counted.
  const TCase cases[] = {
      {"a file given twice", {"0", "1", "2", "3"}, {a, a, b}, {"File \"" + a + "\" was given twice; it is read once."},
       2, 1.0},
      {"given three times",
       {"0", "1", "2", "3"},
       {a, b, a, a},
       {"Files were given more than once, the first is \"" + a + "\"; each file is read once (2 names left out)."},
       2,
       1.0},
      {"two at one position",
       {"0", "1", "1", "2"},
       {a, b, c, d},
       {"Files \"" + b + "\" and \"" + c + "\" lie at one slice position. Each file is shown as a slice of its own."},
       4,
       1.0},
      {"four at one position",
       {"5", "5", "5", "5"},
       {d, c, b, a},
       {"Files \"" + d + "\" and \"" + c +
        "\" lie at one slice position; 2 more slices repeat a position. Each file is shown as a slice of its own."},
       4,
       0.0},
      {"a shared position and a gap",
       {"0", "0", "1", "3"},
       {a, b, c, d},
       {"Files \"" + a + "\" and \"" + b + "\" lie at one slice position. Each file is shown as a slice of its own.",
        "Volume interrupted. Slices are missing."},
       4,
       1.0},
  };
  // Every case rewrites all four files with that case's positions and seeds 0, 10, 20 and 30. As a
  // result, earlier cases leave nothing behind that a later case could read.
  for (const TCase& t : cases) {
    const std::vector<std::string> names = {a, b, c, d};
    for (size_t i = 0; i < names.size(); ++i)
      Make_Dicom(names[i], "position=0\\0\\" + t.positions[i] + " seed=" + std::to_string(10 * i));
    Write_Files();
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files(t.files, false)) << t.name;
    EXPECT_EQ(Texts(), t.messages) << t.name;
    EXPECT_EQ(study.Dimension_Z, t.slices) << t.name;
    EXPECT_DOUBLE_EQ(study.Spacing_Z, t.spacing) << t.name;
  }
  // The file given twice takes one slice: the two files' voxels, in slice order.
  for (const std::string& f : {a, b}) Make_Dicom(f, std::string("position=0\\0\\") + (f == a ? "0" : "1") + " seed=" +
                                                        (f == a ? "0" : "10"));
  Write_Files();
  // The second b is dropped. Although b is listed first, a lies at position 0, so a's seed-0
  // pattern is slice 0 and b's seed-10 pattern is slice 1.
  ASSERT_TRUE(study.Open_Files({b, a, b}, false));
  ASSERT_EQ(study.Dimension_Z, 2);
  EXPECT_EQ(study.Get_Voxel(3, 2, 0), Pattern(3, 2, 0, 0, 0));
  EXPECT_EQ(study.Get_Voxel(3, 2, 1), Pattern(3, 2, 0, 0, 10));

  // No orientation at all: stacked as given, a slice thickness apart, and said so.
  Make_Dicom(none, "orientation=0\\0\\0\\0\\0\\0 thickness=2.5 seed=0");
  Make_Dicom(none2, "orientation=0\\0\\0\\0\\0\\0 thickness=2.5 seed=10");
  Write_Files();
  sink.shown.clear();
  // The zero orientation vectors give no ordering, so none2, given first, is both the file named
  // and slice 0 (seed 10). The spacing comes from the 2.5 mm thickness.
  ASSERT_TRUE(study.Open_Files({none2, none}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Files have no slice orientation, the first is \"" + none2 +
                                              "\": the slices are stacked in the order the files were given."});
  EXPECT_DOUBLE_EQ(study.Spacing_Z, 2.5);
  EXPECT_EQ(study.Get_Voxel(1, 1, 0), Pattern(1, 1, 0, 0, 10));
}

TEST_F(Series_Sets, OrientationsAndPositionsThatAreNoNumbersAreNamed) {
  const std::string good = dir / "good.dcm", far = dir / "far.dcm", flat = dir / "flat.dcm";
  Make_Dicom(good, "position=0\\0\\0");
  // 1e400 is past the largest double, so this position cannot be read as a finite number.
  Make_Dicom(far, "position=0\\0\\1e400");
  Make_Dicom(flat, "orientation=0\\0\\0\\0\\0\\0 position=0\\0\\1");
  Write_Files();
  // The headline and the detail are one message, joined by a newline.
  const std::string integrity = "File integrity failed. Files do not belong to one volume.\n";
  const struct {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{good, far}, integrity + "File \"" + far + "\" has a slice position that is no finite number."},
      {{far, good}, integrity + "File \"" + far + "\" has a slice position that is no finite number."},
      {{good, flat}, integrity + "File \"" + flat + "\" has no slice orientation."},
      {{flat, good}, integrity + "File \"" + good + "\" has a slice orientation and \"" + flat + "\" has none."},
  };
  // Naming `far` does not depend on order. For `flat` it does: when `flat` comes first, the later
  // file that has an orientation is named against it.
  for (const auto& c : cases) {
    sink.shown.clear();
    EXPECT_FALSE(study.Open_Files(c.files, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
  }
}

TEST_F(Series_Sets, SlicesOfOtherScalesAreBroughtToOneWhereNothingIsLost) {
  struct TCase {
    const char* name;
    std::string first, second;  // make_dicom keys of the two slices
    bool brought;
    float slope, intercept;  // the study's scale
    std::string message;
  };
  const std::string a = dir / "s0.dcm", b = dir / "s1.dcm";
  // "brought" cases join by a whole factor or shift. Slopes 1 and 10 keep slope 1 and multiply the
  // second slice's stored values by 10. A slope of 0.3 has no whole factor. An intercept of 240 on
  // 8-bit samples would pass 255. A pixel spacing change only gives a message, and the values are
  // left as stored.
  const TCase cases[] = {
      {"slope 1 and 10", "slope=1", "slope=10", true, 1, 0,
       "File \"" + b + "\" has another rescale than \"" + a +
           "\" (slope 10, intercept 0, not slope 1, intercept 0); every slice's values are brought to one scale "
           "(slope 1, intercept 0)."},
      {"slope 10 and 1", "slope=10 intercept=-1000", "slope=1 intercept=-1000", true, 1, -1000,
       "File \"" + b + "\" has another rescale than \"" + a +
           "\" (slope 1, intercept -1000, not slope 10, intercept -1000); every slice's values are brought to one "
           "scale (slope 1, intercept -1000)."},
      {"intercepts 0 and -1024 (signed)", "signed=1 intercept=0", "signed=1 intercept=-1024", true, 1, 0,
       "File \"" + b + "\" has another rescale than \"" + a +
           "\" (slope 1, intercept -1024, not slope 1, intercept 0); every slice's values are brought to one scale "
           "(slope 1, intercept 0)."},
      {"slope 1 and 0.3", "slope=1", "slope=0.3", false, 0, 0,
       "File \"" + b + "\" has another rescale than \"" + a +
           "\" (slope 0.3, intercept 0, not slope 1, intercept 0); the values cannot be brought to one scale without "
           "loss and are shown as stored."},
      {"out of the 8-bit range", "bits=8", "bits=8 intercept=240", false, 0, 0,
       "File \"" + b + "\" has another rescale than \"" + a +
           "\" (slope 1, intercept 240, not slope 1, intercept 0); the values cannot be brought to one scale without "
           "loss and are shown as stored."},
      {"pixel spacing", "spacing=1\\1", "spacing=0.5\\0.5", false, 0, 0,
       "File \"" + b + "\" has another pixel spacing than \"" + a + "\" (0.5 x 0.5 mm, not 1 x 1 mm); the first "
                                                                    "file's is used."},
  };
  for (const TCase& c : cases) {
    Make_Dicom(a, "position=0\\0\\0 seed=0 " + c.first);
    Make_Dicom(b, "position=0\\0\\1 seed=10 " + c.second);
    Write_Files();
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({a, b}, false)) << c.name;
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.name;
    // For cases that are not brought to one scale, each slice must hold exactly the stored pattern
    // that Make_Dicom wrote.
    if (!c.brought) {
      for (int z = 0; z < 2; ++z)
        EXPECT_EQ(study.Get_Voxel(4, 3, z), Pattern(4, 3, 0, 0, 10 * z, 251, c.first.find("signed=1") == 0)) << c.name;
      continue;
    }
    // Each voxel in the study's scale is the value the file's own scale gives (pydicom wrote the stored
    // values; their rescaled values are stored x slope + intercept).
    EXPECT_EQ(study.Header.Rescale_Slope, c.slope) << c.name;
    EXPECT_EQ(study.Header.Rescale_Intercept, c.intercept) << c.name;
    // A sample is signed only when the first file's keys begin with "signed=1".
    const bool is_signed = c.first.find("signed=1") == 0;
    // Each slice's own slope and intercept are rebuilt from its keys. Only the values used in the
    // table are recognised; for example, "slope=10 intercept=-1000" gives {10, -1000}.
    const double scales[2][2] = {{c.first.find("slope=10") != std::string::npos ? 10.0 : 1.0,
                                  c.first.find("intercept=-1000") != std::string::npos ? -1000.0 : 0.0},
                                 {c.second.find("slope=10") != std::string::npos ? 10.0 : 1.0,
                                  c.second.find("intercept=-1000") != std::string::npos   ? -1000.0
                                  : c.second.find("intercept=-1024") != std::string::npos ? -1024.0
                                                                                          : 0.0}};
    // The starting bounds lie outside the sample range, so the first voxel replaces them.
    int32_t lowest = 1 << 20, highest = -(1 << 20);
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
          const double want = Pattern(x, y, 0, 0, 10 * z, 251, is_signed) * scales[z][0] + scales[z][1];
          const int32_t v = study.Get_Voxel(x, y, z);
          // Exact equality holds because all the slopes and intercepts here are whole numbers. For
          // the "slope 10 and 1" case, the study's scale is slope 1, intercept -1000; a stored
          // value p in the first file is worth 10p-1000, so its voxel must hold 10p.
          EXPECT_EQ(v * double(c.slope) + c.intercept, want) << c.name << " " << x << "," << y << "," << z;
          lowest = std::min(lowest, v);
          highest = std::max(highest, v);
        }
    // The minimum and maximum must describe the values after rescaling, not the stored ones.
    EXPECT_EQ(study.Minimum_Value, lowest) << c.name;
    EXPECT_EQ(study.Maximum_Value, highest) << c.name;
  }
}

TEST_F(Series_Sets, ScaleAndSpacingDifferencesAreOneMessage) {
  const std::string a = dir / "a.dcm", b = dir / "b.dcm", c = dir / "c.dcm";
  Make_Dicom(a, "position=0\\0\\0");
  Make_Dicom(b, "position=0\\0\\1 spacing=2\\2");
  Make_Dicom(c, "position=0\\0\\2 slope=3");
  Write_Files();
  // b's spacing differs and c's rescale differs. The one message gives the rescale sentence first,
  // even though b comes before c.
  ASSERT_TRUE(study.Open_Files({a, b, c}, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "File \"" + c + "\" has another rescale than \"" + a +
                         "\" (slope 3, intercept 0, not slope 1, intercept 0); every slice's values are brought to "
                         "one scale (slope 1, intercept 0). File \"" +
                         b + "\" has another pixel spacing than \"" + a +
                         "\" (2 x 2 mm, not 1 x 1 mm); the first file's is used."});
  // c's slope 3 is brought to the study's slope 1, so its slice (slice 2 by position) holds 3
  // times the stored pattern.
  EXPECT_EQ(study.Get_Voxel(1, 1, 2), 3 * Pattern(1, 1, 0, 0));
}

// Files of several frames lie their frames x the frame spacing apart, or the user is told which file
// breaks it, as a gap between single slices is told: the first file that lies too far from the one before
// it, and the first that overlaps it. Every frame is a slice, stacked in the files' order.
TEST_F(Series_Set_Files, MultiFrameFilesAreCheckedForTheirDistances) {
  // Each set holds 3 multi-frame files, written by the script in the order given in SET.list.
  for (const char* set : {"regular", "apart", "overlapping", "last_apart"}) {
    SCOPED_TRACE(set);
    sink.shown.clear();
    const std::vector<std::string> files = Files(set);
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(study.Open_Files(files, false)) << ::testing::PrintToString(Texts());
    std::vector<std::string> messages;
    // The overlap and gap lines are both optional. When both are present, the overlap message must
    // come before the gap message.
    if (const auto overlap = Expect(set, "overlap"); !overlap.empty())
      messages.push_back("Files \"" + files[std::stoul(overlap[1])] + "\" and \"" + files[std::stoul(overlap[2])] +
                         "\" overlap: " + Step_Text(files, overlap) + " Each frame is shown as a slice of its own.");
    if (const auto gap = Expect(set, "gap"); !gap.empty())
      messages.push_back("Volume interrupted. Slices are missing: file " + Step_Text(files, gap));
    EXPECT_EQ(Texts(), messages);
    const std::vector<std::string> frames = Expect(set, "frames");
    ASSERT_EQ(frames.size(), 2u);
    // The "frames" line gives the total slice count across all the files, since every frame
    // becomes a slice.
    ASSERT_EQ(study.Dimension_Z, std::stoi(frames[1]));
    EXPECT_DOUBLE_EQ(study.Spacing_Z, 2.0);
    const std::string raw = Read_All(std::string(set) + ".raw");
    // SET.raw holds 2 bytes per voxel, in the study's x, y, z order.
    ASSERT_EQ(raw.size(), size_t(study.Dimension_X) * study.Dimension_Y * study.Dimension_Z * 2);
    int wrong = 0;
    size_t i = 0;
    for (int z = 0; z < study.Dimension_Z; ++z)
      for (int y = 0; y < study.Dimension_Y; ++y)
        for (int x = 0; x < study.Dimension_X; ++x, i += 2)
          wrong += study.Get_Voxel(x, y, z) != int32_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
    EXPECT_EQ(wrong, 0);
  }
}

// Palette and grey files of one series and one sample layout are no one volume: the first file whose
// photometric interpretation differs from the first file's is named, with both, in either order.
TEST_F(Series_Set_Files, APhotometricInterpretationChangeBreaksTheSet) {
  for (const char* set : {"palette_first", "grey_first"}) {
    SCOPED_TRACE(set);
    sink.shown.clear();
    const std::vector<std::string> files = Files(set);
    // The expected line is {"photometric", index of the differing file, its interpretation, the
    // first file's interpretation}.
    const std::vector<std::string> expect = Expect(set, "photometric");
    ASSERT_EQ(expect.size(), 4u);
    // Expect splits lines on whitespace, so the script writes spaces inside a value as
    // underscores. For example, "PALETTE_COLOR" is turned back into "PALETTE COLOR".
    auto name = [](std::string s) {
      std::replace(s.begin(), s.end(), '_', ' ');
      return s;
    };
    EXPECT_FALSE(study.Open_Files(files, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{"File integrity failed. Files do not belong to one volume.\nFile \"" +
                                                files[std::stoul(expect[1])] +
                                                "\" has another photometric interpretation than \"" + files[0] +
                                                "\": " + name(expect[2]) + ", not " + name(expect[3]) + "."});
  }
}

// A Secondary Capture of a positioned CT series that gives no position or orientation is named as such.
TEST_F(Series_Set_Files, AFileWithoutPositionIsNamedAsSuch) {
  const std::vector<std::string> files = Files("screen_save");
  // The expected line is {"unplaced", index of the file without position}. That index is resolved
  // through the same SET.list order.
  const std::vector<std::string> expect = Expect("screen_save", "unplaced");
  ASSERT_EQ(expect.size(), 2u);
  EXPECT_FALSE(study.Open_Files(files, false));
  EXPECT_EQ(Texts(), std::vector<std::string>{"File integrity failed. Files do not belong to one volume.\nFile \"" +
                                              files[std::stoul(expect[1])] +
                                              "\" has no slice position or orientation."});
}

}  // namespace
}  // namespace qrn_study_test
