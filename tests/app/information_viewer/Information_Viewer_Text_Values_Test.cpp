// The information viewer's values against pydicom's: every top-level text element of pydicom's and
// nibabel's DICOM sample files (text_value_oracle.py lists them with their stored bytes).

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

TEST(InformationViewerTextValues, AgreeWithPydicomOnTheSampleFiles) {
  TScratch_Folder dir("qrn_text_values");
  int status = 0;
  const std::string listing =
      qrn::test::Run_Command("/usr/bin/python3 " QRN_SOURCE_DIR "/tests/app/information_viewer/text_value_oracle.py '" +
                                 dir.Path().string() + "' 2>/dev/null",
                             &status);
  ASSERT_EQ(status, 0) << "the pydicom oracle failed (python3-pydicom and python3-nibabel are needed)";
  std::map<std::string, std::vector<TElement>> files;
  std::istringstream in(listing);
  int file_count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("files|", 0) == 0) {
      file_count = std::stoi(line.substr(6));
      continue;
    }
    const size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
    ASSERT_NE(c, std::string::npos) << line;
    files[line.substr(0, a)].push_back(
        {line.substr(a + 1, b - a - 1), line.substr(b + 1, c - b - 1), From_Hex(line.substr(c + 1))});
  }
  ASSERT_GE(file_count, 75);
  ASSERT_GE(files.size(), 60u);

  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  size_t compared = 0, two_or_four_bytes = 0;
  std::vector<std::string> not_shown;
  for (const auto& [file, elements] : files) {
    SCOPED_TRACE(file);
    DICOMdata header;
    bool header_ok = false, image_ok = false;
    std::string info, name = file;
    Read_Image_Header(true, true, true, true, true, true, false, header, header_ok, image_ok, info, name, true);
    TMem_Table table;
    Define_Information_Fields(table);
    std::vector<TInformation_Line> text;
    Fill_Information(true, info, table, text);
    if (table.Record_Count() == 0) {  // not read as DICOM (a file under 301 bytes): no table to show
      not_shown.push_back(file);
      continue;
    }
    const bool cut = info.find("of this LARGE header") != std::string::npos;
    for (const TElement& e : elements) {
      const int64_t row = table.Find("ID", e.tag);
      if (row < 0) {
        EXPECT_TRUE(cut) << e.tag << " " << e.vr << " is not in the table";
        continue;
      }
      const std::string shown = table.Value(static_cast<size_t>(row), "VALUE");
      EXPECT_EQ(Disagreement(e, shown), "")
          << e.tag << " " << e.vr << ": shown \"" << shown << "\", stored \"" << e.bytes << "\"";
      ++compared;
      if (e.bytes.size() == 2 || e.bytes.size() == 4) ++two_or_four_bytes;
    }
  }
  Set_Message_Sink(nullptr);
  std::printf("%zu text values of %zu files compared (%zu of two or four bytes)\n", compared, files.size(),
              two_or_four_bytes);
  EXPECT_LE(not_shown.size(), 1u) << not_shown.front();
  EXPECT_GE(compared, 2000u);
  EXPECT_GE(two_or_four_bytes, 100u);
}

}  // namespace
