#include "app/information_viewer/Information_Viewer_Model.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "support/Pydicom_Samples.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

const std::string kSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

struct Viewer_Content {
  TMem_Table table;
  std::vector<TInformation_Line> text;
  Viewer_Content() { Define_Information_Fields(table); }
  void Fill(const std::string& header, bool loaded = true) { Fill_Information(loaded, header, table, text); }
  std::vector<std::string> Column(const char* field) const {
    std::vector<std::string> out;
    for (size_t r = 0; r < table.Record_Count(); ++r) out.push_back(table.Value(r, field));
    return out;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& l : text) out.push_back((l.Heading ? "# " : "") + l.Text);
    return out;
  }
};

std::string Output_Of(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

TEST(InformationViewerModel, NoDataAvailable) {
  for (bool loaded : {false, true}) {
    Viewer_Content v;
    v.Fill(loaded ? "" : "0008,0060,Modality=CT\r", loaded);
    EXPECT_EQ(v.Lines(), (std::vector<std::string>{"# ", "# No data available"}));
    EXPECT_EQ(v.table.Record_Count(), 0u);
  }
  // Refilled without data, the old table goes.
  Viewer_Content v;
  v.Fill("0008,0060,Modality=CT\r");
  v.Fill("", false);
  EXPECT_EQ(v.table.Record_Count(), 0u);
}

TEST(InformationViewerModel, ElementLinesFirstOccurrenceSortedOnID) {
  Viewer_Content v;
  v.Fill(
      "0028,0010,Rows=512\r"
      "0008,0060,Modality=CT\r"
      "0008,0060,Modality=MR\r"     // inside a sequence: the first one stays
      "7fe0,0010,Pixel Data=x=y\r"  // the value is the rest after the first "="
      "0008,006,Short=1\r"          // not four characters: free text
      "0010,0010,No equals sign\r"  // the name runs to the end, the value is empty
      "Dimensions: 64 x 64\r"
      "\r"
      "0009,1001,Last line without CR=1");  // ignored
  EXPECT_EQ(v.Column("ID"), (std::vector<std::string>{"0008,0060", "0010,0010", "0028,0010", "7fe0,0010"}));
  EXPECT_EQ(v.Column("GROUP"), (std::vector<std::string>{"0008", "0010", "0028", "7fe0"}));
  EXPECT_EQ(v.Column("ELEMENT"), (std::vector<std::string>{"0060", "0010", "0010", "0010"}));
  EXPECT_EQ(v.Column("NAME"), (std::vector<std::string>{"Modality", "No equals sign", "Rows", "Pixel Data"}));
  EXPECT_EQ(v.Column("VALUE"), (std::vector<std::string>{"CT", "", "512", "x=y"}));
  EXPECT_EQ(v.table.Rec_No(), 0);
  EXPECT_EQ(v.Lines(), (std::vector<std::string>{"", "0008,006,Short=1", "Dimensions: 64 x 64", "", "# ", "# Equipment",
                                                 "Modality\t : CT", "# ", "# Patient", "No equals sign\t : ", "# ",
                                                 "# Image details", "Rows\t : 512"}));
}

TEST(InformationViewerModel, SummaryFormatsDatesAndTimesAndCutsLongValues) {
  Viewer_Content v;
  const std::string long_value(300, 'v'), long_name(60, 'n');
  v.Fill(
      "0010,0030,Patient Date of Birth=19700102\r"
      "0008,0030,Study Time=072730.123\r"
      "0008,0020,Study Date=20031224\r"
      "0008,1030," +
      long_name + "=" + long_value +
      "\r"
      "0010,0010,Patient's Name=<b>x</b>\r");
  EXPECT_EQ(v.table.Value(0, "VALUE"), "20031224");  // the table keeps the stored value
  EXPECT_EQ(v.table.Value(2, "VALUE").size(), 128u);
  EXPECT_EQ(v.table.Value(2, "NAME").size(), 40u);
  EXPECT_EQ(v.Lines(),
            (std::vector<std::string>{"# ", "# Study", "Study Date\t : 24.12.2003", "Study Time\t : 07:27:30",
                                      std::string(40, 'n') + "\t : " + std::string(128, 'v'), "# ", "# Patient",
                                      "Patient's Name\t : <b>x</b>", "Patient Date of Birth\t : 02.01.1970"}));
}

// An empty date of birth and study time show empty in the summary.
TEST(InformationViewerModel, EmptyDatesAndTimesShowEmpty) {
  Viewer_Content v;
  v.Fill("0010,0030,Patient Date of Birth=\r0008,0030,Study Time=\r0008,0020,Study Date=20031224\r");
  EXPECT_EQ(v.Lines(), (std::vector<std::string>{"# ", "# Study", "Study Date\t : 24.12.2003", "Study Time\t : ", "# ",
                                                 "# Patient", "Patient Date of Birth\t : "}));
}

TEST(InformationViewerModel, DateAndTimeFormats) {
  const struct {
    const char* in;
    const char* date;
    const char* time;
  } cases[] = {{"20031224", "24.12.2003", "20:03:12"},
               {"072730.123", ".1.30.0727", "07:27:30"},
               {"", "", ""},
               {"  ", "", ""},
               {" 2003", ".3. 200", " 2:00:3"},
               {"2003", "..2003", "20:03:"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Format_DICOM_Date(c.in), c.date) << c.in;
    EXPECT_EQ(Format_DICOM_Time(c.in), c.time) << c.in;
  }
}

// An element line with a NUL, a control character and DEL in it.
std::string Control_Line() {
  static const char line[] = "0008,0060,Mod\0ality=C\x01T\x7f\r";
  return std::string(line, sizeof line - 1);
}

TEST(InformationViewerModel, BrokenHeaderTextNeverCrashes) {
  const std::string texts[] = {
      "\r\r\r",
      ",,,,\r",
      "====\r",
      "0008,0060\r",
      "0008,0060,\r",
      "0008,0060,=\r",
      ",0060,x=y\r",
      std::string(100000, ',') + "\r",
      Control_Line(),
      "0008,0060,Modality=" + std::string(70000, 'x') + "\r",
  };
  for (const std::string& t : texts) {
    Viewer_Content v;
    v.Fill(t);
    for (size_t r = 0; r < v.table.Record_Count(); ++r) EXPECT_LE(v.table.Value(r, "VALUE").size(), 128u);
  }
  Viewer_Content v;
  v.Fill(Control_Line());
  ASSERT_EQ(v.table.Record_Count(), 1u);
  EXPECT_EQ(v.table.Value(0, "NAME"), std::string("Mod\0ality", 9));  // control characters are data
  EXPECT_EQ(v.table.Value(0, "VALUE"), "C\x01T\x7f");
}

// A text header of 800,000 comment lines (an Interfile header of 3.2 MB): the free text handed on stays
// within the information text's limit of 50,000 characters (line ends counted), as many of the first
// lines as fit and a piece of the one the limit falls in, then one note; the element after the comments
// still reaches the table and the summary. (All 800,000 lines went to the text box, which lays out so
// many lines for many minutes.)
TEST(InformationViewerModel, FreeTextStopsAtTheInformationTextLimit) {
  std::string header = "!INTERFILE :=\r";
  for (int i = 0; i < 800000; ++i) header += "; comment " + std::to_string(i) + "\r";
  header += "0010,0010,Patient's Name=Doe^Jane\r";
  Viewer_Content v;
  v.Fill(header);
  ASSERT_GT(v.text.size(), 3u);
  EXPECT_EQ(v.text[0].Text, "");
  const std::string note = "Only showing the first 50000 characters of this LARGE header";
  size_t free_chars = 0, last_free = 0;
  for (size_t i = 1; i < v.text.size(); ++i) {
    if (v.text[i].Text == note) {
      last_free = i;
      break;
    }
    free_chars += v.text[i].Text.size() + 1;
  }
  ASSERT_GT(last_free, 1u) << "no note";
  EXPECT_LE(free_chars, 50000u);
  EXPECT_GT(free_chars, 50000u - 20);  // the room is used up to the line the limit falls in
  // The lines shown are the header's first lines, in order; the last one cut where the limit falls.
  size_t at = 0;
  for (size_t i = 1; i + 1 < last_free; ++i) {
    const std::string line = v.text[i].Text + "\r";
    ASSERT_EQ(header.compare(at, line.size(), line), 0) << i;
    at += line.size();
  }
  EXPECT_EQ(header.compare(at, v.text[last_free - 1].Text.size(), v.text[last_free - 1].Text), 0);
  // After the note only the summary: no more free text.
  const std::vector<std::string> lines = v.Lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + long(last_free) + 1, lines.end()),
            (std::vector<std::string>{"# ", "# Patient", "Patient's Name\t : Doe^Jane"}));
  ASSERT_EQ(v.table.Record_Count(), 1u);
  EXPECT_EQ(v.table.Value(0, "VALUE"), "Doe^Jane");
}

struct Study_Content : ::testing::Test {
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  Viewer_Content v;
  void SetUp() override { Set_Message_Sink(&sink); }
  void TearDown() override { Set_Message_Sink(nullptr); }
};

TEST_F(Study_Content, APydicomSampleInTheTableAndTheSummary) {
  const std::string file = kSamples + "MR_small.dcm";
  ASSERT_TRUE(fs::exists(file)) << "python3-pydicom is needed";
  TScratch_Folder dir("qrn_info");
  ASSERT_TRUE(study.Open_Files({Copy_Pydicom_Sample("MR_small.dcm", dir / "MR_small.dcm")}, true));
  v.Fill(study.Header_Text);
  // Every element pydicom finds, in ID order (the reader leaves out the trailing padding item).
  const std::vector<std::string> oracle = Words(
      Output_Of("/usr/bin/python3 -c \"import pydicom; ds = pydicom.dcmread('" + file +
                "'); tags = {(e.tag.group, e.tag.element) for e in list(ds.file_meta.iterall()) + list(ds.iterall())};"
                " print(' '.join('%04X,%04X' % t for t in sorted(tags) if t != (0xFFFC, 0xFFFC)))\""));
  ASSERT_GT(oracle.size(), 50u);
  EXPECT_EQ(v.Column("ID"), oracle);
  const auto value_of = [&](const char* id) { return v.table.Value(size_t(v.table.Find("ID", id)), "VALUE"); };
  const auto name_of = [&](const char* id) { return v.table.Value(size_t(v.table.Find("ID", id)), "NAME"); };
  EXPECT_EQ(name_of("0008,0060"), "Modality");
  EXPECT_EQ(value_of("0008,0060"), "MR");
  EXPECT_EQ(name_of("0028,0010"), "Rows");
  EXPECT_EQ(value_of("0028,0010"), "64");
  EXPECT_EQ(value_of("0008,0020"), "20040826");
  for (size_t r = 0; r < v.table.Record_Count(); ++r)
    EXPECT_EQ(v.table.Value(r, "GROUP") + "," + v.table.Value(r, "ELEMENT"), v.table.Value(r, "ID"));
  const std::vector<std::string> lines = v.Lines();
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("# Equipment") && has("# Study") && has("# Patient") && has("# Image details"));
  EXPECT_TRUE(has("Study Date\t : 26.08.2004"));
  EXPECT_TRUE(has("Study Time\t : 18:50:59"));
  EXPECT_TRUE(has("Modality\t : MR"));
  EXPECT_EQ(lines.at(1), "# Equipment");  // no free text before the summary
}

TEST_F(Study_Content, AnAnalyzeStudyGivesFreeTextAndNoTable) {
  TScratch_Folder dir("qrn_info");
  const std::string img = dir / "vol.img";
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import nibabel as nb, numpy as np; "
                         "nb.save(nb.AnalyzeImage(np.arange(4*5*3, dtype=np.int16).reshape(4,5,3), np.eye(4)), '" +
                         img + "')\"")
                            .c_str()),
            0);
  ASSERT_TRUE(study.Open_Files({dir / "vol.hdr"}, true));
  v.Fill(study.Header_Text);
  EXPECT_EQ(v.table.Record_Count(), 0u);
  ASSERT_GT(v.text.size(), 2u);
  EXPECT_EQ(v.text[0].Text, "");
  for (const auto& l : v.text) EXPECT_FALSE(l.Heading) << l.Text;
  // Each free text line is a line of the header text, unchanged.
  for (size_t i = 1; i < v.text.size(); ++i)
    EXPECT_NE(study.Header_Text.find(v.text[i].Text + "\r"), std::string::npos) << v.text[i].Text;
}
