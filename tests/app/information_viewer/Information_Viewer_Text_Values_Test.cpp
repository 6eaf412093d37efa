// The information viewer's values against pydicom's: every top-level text, number and tag element of
// pydicom's and nibabel's DICOM sample files (text_value_oracle.py lists them with their stored bytes, or
// pydicom's text of the numbers).

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/information_viewer/Information_Viewer_Model.h"
#include "base/Message_Sink_Unit.h"
#include "readers/Dicom_Test_Support.h"
#include "readers/dicom.h"
#include "support/Scratch_Folder.h"

using namespace qrn;

namespace {

std::string From_Hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

bool Is_Alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The characters every value shows as they are.
bool Shown_As_Is(char c) { return Is_Alnum(c) || c == ' ' || c == '+' || c == '-' || c == '/' || c == '\\'; }

bool Number_Character(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

struct TElement {
  std::string tag, vr, bytes;
};

// The parser's own readers of these elements show the numbers they read, or the kind of picture.
const char* const Number_Tags[] = {"0018,0050", "0018,0060", "0018,0080", "0018,0081", "0018,0088",
                                   "0018,1151", "0020,0032", "0020,0037", "0028,0030", "0028,1050",
                                   "0028,1051", "0028,1052", "0028,1053"};
const char* const Integer_Tags[] = {"0020,0011", "0020,0012", "0020,0013", "0028,0008"};

template <size_t N>
bool In(const char* const (&list)[N], const std::string& tag) {
  for (const char* t : list)
    if (tag == t) return true;
  return false;
}

// Empty when the value shown agrees with the stored bytes; otherwise what differs.
std::string Disagreement(const TElement& e, const std::string& shown) {
  std::string want = e.bytes;
  if (e.vr == "UI")
    while (!want.empty() && want.back() == '\0') want.pop_back();
  if (e.tag == "0028,0004") {  // the photometric kind: letters and digits
    std::string kind;
    for (char c : want)
      if (Is_Alnum(c)) kind.push_back(c);
    return shown == kind ? "" : "photometric";
  }
  if (In(Integer_Tags, e.tag)) {
    std::string digits;
    for (char c : want)
      if ((c >= '0' && c <= '9') || c == '+' || c == '-') digits.push_back(c);
    try {
      size_t used = 0;
      const long v = std::stol(digits, &used);
      return used == digits.size() && shown != std::to_string(v) ? "integer" : "";
    } catch (...) {
      return "";  // no number: the field keeps what it held
    }
  }
  want = want.substr(0, 128);  // the table's value column
  if (shown.size() != want.size())
    return "length " + std::to_string(shown.size()) + " for " + std::to_string(want.size());
  const bool numbers = In(Number_Tags, e.tag);
  for (size_t i = 0; i < want.size(); ++i) {
    const char w = want[i], s = shown[i];
    if (s == w) continue;
    if (numbers ? (s == ' ' && !Number_Character(w)) : (s == '.' && !Shown_As_Is(w))) continue;
    return "character " + std::to_string(i);
  }
  return "";
}

bool Number_VR(const std::string& vr) {
  return vr == "FL" || vr == "FD" || vr == "SS" || vr == "US" || vr == "SL" || vr == "UL" || vr == "AT";
}

// One sample file's elements as pydicom reads them, and the value the information viewer's table shows
// for each ("" and shown = false when the element has no row).
struct TShown_Element {
  TElement element;
  bool shown = false;
  bool cut = false;  // the header passed the information text's limit
  std::string value;
};

struct TSamples {
  int file_count = 0;
  size_t files_listed = 0;
  std::vector<std::string> not_shown;  // not read as DICOM (a file under 301 bytes): no table
  std::map<std::string, std::vector<TShown_Element>> files;
};

// The oracle's listing and the table of every sample file, made once for the tests below.
const TSamples& Samples() {
  static const TSamples samples = [] {
    TSamples s;
    TScratch_Folder dir("qrn_text_values");
    int status = 0;
    const std::string listing = qrn::test::Run_Command("/usr/bin/python3 " QRN_SOURCE_DIR
                                                       "/tests/app/information_viewer/text_value_oracle.py '" +
                                                           dir.Path().string() + "' 2>/dev/null",
                                                       &status);
    EXPECT_EQ(status, 0) << "the pydicom oracle failed (python3-pydicom and python3-nibabel are needed)";
    std::map<std::string, std::vector<TElement>> listed;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("files|", 0) == 0) {
        s.file_count = std::stoi(line.substr(6));
        continue;
      }
      const size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
      EXPECT_NE(c, std::string::npos) << line;
      if (c == std::string::npos) continue;
      listed[line.substr(0, a)].push_back(
          {line.substr(a + 1, b - a - 1), line.substr(b + 1, c - b - 1), From_Hex(line.substr(c + 1))});
    }
    s.files_listed = listed.size();
    TScripted_Message_Sink sink;
    Set_Message_Sink(&sink);
    for (const auto& [file, elements] : listed) {
      DICOMdata header;
      bool header_ok = false, image_ok = false;
      std::string info, name = file;
      Read_Image_Header(true, true, true, true, true, true, false, header, header_ok, image_ok, info, name, true);
      TMem_Table table;
      Define_Information_Fields(table);
      std::vector<TInformation_Line> text;
      Fill_Information(true, info, table, text);
      if (table.Record_Count() == 0) {
        s.not_shown.push_back(file);
        continue;
      }
      const bool cut = info.find("of this LARGE header") != std::string::npos;
      std::vector<TShown_Element>& shown = s.files[file];
      for (const TElement& e : elements) {
        const int64_t row = table.Find("ID", e.tag);
        shown.push_back({e, row >= 0, cut, row >= 0 ? table.Value(static_cast<size_t>(row), "VALUE") : ""});
      }
    }
    Set_Message_Sink(nullptr);
    return s;
  }();
  return samples;
}

TEST(InformationViewerTextValues, AgreeWithPydicomOnTheSampleFiles) {
  const TSamples& samples = Samples();
  ASSERT_GE(samples.file_count, 75);
  ASSERT_GE(samples.files_listed, 60u);
  size_t compared = 0, two_or_four_bytes = 0;
  for (const auto& [file, elements] : samples.files) {
    SCOPED_TRACE(file);
    for (const TShown_Element& s : elements) {
      const TElement& e = s.element;
      if (Number_VR(e.vr)) continue;
      if (!s.shown) {
        EXPECT_TRUE(s.cut) << e.tag << " " << e.vr << " is not in the table";
        continue;
      }
      EXPECT_EQ(Disagreement(e, s.value), "")
          << e.tag << " " << e.vr << ": shown \"" << s.value << "\", stored \"" << e.bytes << "\"";
      ++compared;
      if (e.bytes.size() == 2 || e.bytes.size() == 4) ++two_or_four_bytes;
    }
  }
  std::printf("%zu text values of %zu files compared (%zu of two or four bytes)\n", compared, samples.files.size(),
              two_or_four_bytes);
  EXPECT_LE(samples.not_shown.size(), 1u) << samples.not_shown.front();
  EXPECT_GE(compared, 2000u);
  EXPECT_GE(two_or_four_bytes, 100u);
}

// Binary numbers and tags: the table shows pydicom's values, every one of them, separated by a backslash
// (the bytes of these lines are pydicom's text of the value).
TEST(InformationViewerTextValues, NumbersAgreeWithPydicomOnTheSampleFiles) {
  const TSamples& samples = Samples();
  ASSERT_GE(samples.files_listed, 60u);
  std::map<std::string, size_t> compared;
  size_t several = 0, reals = 0;
  for (const auto& [file, elements] : samples.files) {
    SCOPED_TRACE(file);
    for (const TShown_Element& s : elements) {
      const TElement& e = s.element;
      if (!Number_VR(e.vr)) continue;
      if (!s.shown) {
        EXPECT_TRUE(s.cut) << e.tag << " " << e.vr << " is not in the table";
        continue;
      }
      EXPECT_EQ(s.value, e.bytes.substr(0, 128)) << e.tag << " " << e.vr;
      ++compared[e.vr];
      if (e.bytes.find('\\') != std::string::npos) ++several;
      if (e.vr == "FL" || e.vr == "FD") ++reals;
    }
  }
  size_t total = 0;
  for (const auto& [vr, count] : compared) {
    std::printf("%s %zu  ", vr.c_str(), count);
    total += count;
  }
  std::printf("\n%zu number values compared (%zu with several values, %zu reals)\n", total, several, reals);
  for (const char* vr : {"FL", "FD", "SS", "US", "SL", "UL", "AT"}) EXPECT_GE(compared[vr], 5u) << vr;
  EXPECT_GE(total, 800u);
  EXPECT_GE(several, 40u);
  EXPECT_GE(reals, 100u);
}

}  // namespace
