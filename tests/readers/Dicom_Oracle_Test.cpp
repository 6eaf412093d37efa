// The header reader against other tools: pydicom's sample files and variants written by dcmtk and gdcm,
// compared with what pydicom reads from the same files (tests/readers/pydicom_oracle.py applies the
// reader's own rules to pydicom's values).

#include <map>
#include <sstream>

#include "Dicom_Test_Support.h"

namespace qrn::test {
namespace {

using TOracle = std::map<std::string, std::map<std::string, std::string>>;

// Runs the pydicom oracle once for all files and returns, for each file path, the key/value pairs
// it printed. Each line is "file|key|value", split at its first two bars, so any later bars stay
// in the value. A line with fewer than two bars is skipped, and a repeated key keeps its last
// value. A failing exit adds a test failure, but what was read is still returned.
TOracle Run_Oracle(const std::vector<std::string>& files) {
  std::string command = "/usr/bin/python3 " + std::string(QRN_SOURCE_DIR) + "/tests/readers/pydicom_oracle.py";
  for (const std::string& f : files) command += " '" + f + "'";
  int status = 0;
  // Standard error is discarded, so only the oracle's records reach the parse. A crash shows only
  // through the exit status.
  const std::string text = Run_Command(command + " 2>/dev/null", &status);
  EXPECT_EQ(status, 0) << "the pydicom oracle failed";
  TOracle oracle;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // When the first bar is missing, a + 1 wraps to 0 and b may still be found, which is why the
    // check below tests both positions.
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    oracle[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return oracle;
}

// Reads blank-separated numbers up to the first token that is not a number, so "1 2 x 3" gives {1,
// 2}. A short result makes the size checks in Compare fail.
std::vector<double> Numbers(const std::string& s) {
  std::vector<double> v;
  std::istringstream in(s);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// Drops trailing blanks and NULs, and leading blanks. The reader keeps the pad of an odd-length
// value as a blank (for example "1.2.3 "), while the oracle's text has none.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Compares one file's record with the oracle's values; returns the verdict.
std::string Compare(const std::string& file, std::map<std::string, std::string> want) {
  SCOPED_TRACE(file);
  // A record without a verdict counts as a failure and returns "". The caller then tallies "" as a
  // verdict of its own.
  const auto verdict_it = want.find("verdict");
  if (verdict_it == want.end()) {
    ADD_FAILURE() << "no oracle values";
    return "";
  }
  const std::string verdict = verdict_it->second;
  TRead_Options o;
  o.detect_tiff = true;  // a TIFF preamble ahead of "DICM" leaves the file to the DICOM parse
  // Messages are not silenced, so the sink installed next catches anything the reader shows. Most
  // verdicts require it to stay empty, because a refusal must travel only through tables.Refusal.
  o.silent = false;
  TSink_Guard sink;
  const TRead_Result r = Read_Header(file, o);
  // Each verdict other than "ok" checks only what that outcome fixes. It returns before the field
  // comparisons, which assume a readable image.
  if (verdict == "refused") {
    EXPECT_FALSE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    return verdict;
  }
  if (verdict == "unsupported") {  // refused, once: the caller shows the refusal
    EXPECT_TRUE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_TRUE(sink.Texts().empty());
    // The expected refusal is rebuilt from the oracle's "bits" value. For example, a file
    // allocating 32 bits must end with "allocates 32 bits per voxel.".
    EXPECT_EQ(r.tables.Refusal, "This software only reads 8, 12 and 16 bit DICOM files. This file allocates " +
                                    want.at("bits") + " bits per voxel.");
    return verdict;
  }
  if (verdict == "layout") {
    EXPECT_TRUE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_TRUE(sink.Texts().empty());
    EXPECT_EQ(std::to_string(r.header.Samples_Per_Pixel), want.at("Samples_Per_Pixel"));
    EXPECT_EQ(r.tables.Refusal, "DICOM colour image with " + want.at("Bits_Allocated") +
                                    "-bit samples: this software reads colour images with 8-bit samples only.");
    return verdict;
  }
  if (verdict == "named") {  // a layout refused by name, once
    EXPECT_TRUE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_TRUE(sink.Texts().empty());
    EXPECT_EQ(r.tables.Refusal, want.at("refusal"));
    return verdict;
  }
  if (verdict == "nogeometry") {  // pixel data without rows and columns: the defaults stay
    EXPECT_TRUE(r.header_ok);
    EXPECT_EQ(r.header.Dimension_X, 1);
    EXPECT_EQ(r.header.Dimension_Y, 1);
    // With no rows and columns the dimensions stay at their default of 1, while the pixel data
    // offset must still match the oracle's.
    EXPECT_EQ(std::to_string(r.header.Data_Offset), want.at("Data_Offset"));
    return verdict;
  }
  // An unknown verdict is returned unchecked; it shows up only in the caller's tallies.
  if (verdict != "ok") return verdict;
  EXPECT_TRUE(r.header_ok);
  EXPECT_TRUE(r.image_ok);
  EXPECT_TRUE(sink.Texts().empty());
  const DICOMdata& h = r.header;
  // Each integer field is compared as decimal text, and only when the oracle printed that key.
  // Flags such as Little_Endian therefore compare as "0" or "1".
  const std::map<std::string, int64_t> ints = {{"Dimension_X", h.Dimension_X},
                                               {"Dimension_Y", h.Dimension_Y},
                                               {"Dimension_Z", h.Dimension_Z},
                                               {"Bits_Allocated", h.Bits_Allocated},
                                               {"Bits_Stored", h.Bits_Stored},
                                               {"Samples_Per_Pixel", h.Samples_Per_Pixel},
                                               {"Signed_Pixels", h.Signed_Pixels},
                                               {"Planar_Configuration", h.Planar_Configuration},
                                               {"Photometric", h.Photometric},
                                               {"Series_Number", h.Series_Number},
                                               {"Acquisition_Number", h.Acquisition_Number},
                                               {"Image_Number", h.Image_Number},
                                               {"Little_Endian", h.Little_Endian},
                                               {"JPEG_Lossless", h.JPEG_Lossless},
                                               {"JPEG_Lossy", h.JPEG_Lossy},
                                               {"RLE_Compressed", h.RLE_Compressed},
                                               {"Data_Offset", h.Data_Offset},
                                               {"Fragment_Length", h.Fragment_Length}};
  for (const auto& [key, value] : ints) {
    if (want.count(key)) {
      EXPECT_EQ(std::to_string(value), want.at(key)) << key;
    }
  }
  const std::map<std::string, double> reals = {
      {"Voxel_Size_X", h.Voxel_Size_X}, {"Voxel_Size_Y", h.Voxel_Size_Y}, {"Voxel_Size_Z", h.Voxel_Size_Z}};
  for (const auto& [key, value] : reals) {
    if (want.count(key)) {
      // EXPECT_DOUBLE_EQ allows four units in the last place, so the oracle's printed decimals
      // only need to round to the same double.
      EXPECT_DOUBLE_EQ(value, std::stod(want.at(key))) << key;
    }
  }
  // When the oracle gives no pixel spacing, the reader must leave Voxel_Size_X at -1.
  if (!want.count("Voxel_Size_X")) {
    EXPECT_EQ(h.Voxel_Size_X, -1.0);
  }
  if (want.count("Rescale_Slope")) {
    // Rescale values are floats in the record, so the oracle's text is parsed with stof and
    // compared as a float.
    EXPECT_FLOAT_EQ(h.Rescale_Slope, std::stof(want.at("Rescale_Slope")));
  }
  if (want.count("Rescale_Intercept")) {
    EXPECT_FLOAT_EQ(h.Rescale_Intercept, std::stof(want.at("Rescale_Intercept")));
  }
  if (want.count("Position")) {
    const std::vector<double> p = Numbers(want.at("Position"));
    EXPECT_EQ(p.size(), 3u);
    // A wrong count already fails the size check. The loop still compares the values that are
    // present, up to three.
    for (size_t i = 0; i < 3 && i < p.size(); ++i) EXPECT_DOUBLE_EQ(h.Position[i], p[i]) << "Position " << i;
  }
  if (want.count("Orientation")) {
    const std::vector<double> p = Numbers(want.at("Orientation"));
    EXPECT_EQ(p.size(), 6u);
    for (size_t i = 0; i < 6 && i < p.size(); ++i) EXPECT_DOUBLE_EQ(h.Orientation[i], p[i]) << "Orientation " << i;
  }
  // Window_Center and Window_Width are required in every "ok" record, because at() throws if the
  // oracle leaves them out. The oracle must print ten numbers for each, and each is truncated
  // toward zero before the integer comparison.
  for (const auto& [key, array] :
       std::map<std::string, const int32_t*>{{"Window_Center", h.Window_Center}, {"Window_Width", h.Window_Width}}) {
    const std::vector<double> w = Numbers(want.at(key));
    EXPECT_EQ(w.size(), 10u);
    for (size_t i = 0; i < 10 && i < w.size(); ++i) EXPECT_EQ(array[i], static_cast<int32_t>(w[i])) << key << " " << i;
  }
  const std::map<std::string, std::string> texts = {{"Study_Instance_UID", h.Study_Instance_UID},
                                                    {"Series_Instance_UID", h.Series_Instance_UID},
                                                    {"Patient_Name", h.Patient_Name},
                                                    {"Patient_ID", h.Patient_ID},
                                                    {"Study_Date", h.Study_Date},
                                                    {"Study_Description", h.Study_Description}};
  for (const auto& [key, value] : texts) {
    if (want.count(key)) {
      // Texts are compared after Trim, so the reader's pad blanks and NULs do not count.
      EXPECT_EQ(Trim(value), want.at(key)) << key;
    }
  }
  // Frames: offset,length per entry.
  std::string frames;
  // Builds "offset,length" pairs separated by blanks, for example "1234,5000 6242,4000" for two
  // frames. A file without a frame table gives "", which must equal the oracle's "frames" value, a
  // key every "ok" record must carry.
  for (int32_t k = 0; k < r.tables.Frame_Table_Count; ++k)
    frames += (k ? " " : "") + std::to_string(r.tables.Frame_Offset_Table[k]) + "," +
              std::to_string(r.tables.Frame_Length_Table[k]);
  EXPECT_EQ(frames, want.at("frames"));
  // The pixel data of an uncompressed file starts where the record says.
  if (!h.JPEG_Lossless && !h.JPEG_Lossy && !h.RLE_Compressed) {
    // This is only an upper bound: the pixel data of an uncompressed file cannot start past the
    // file's end.
    EXPECT_LE(static_cast<int64_t>(h.Data_Offset), static_cast<int64_t>(Read_File(file).size()));
  }
  return verdict;
}

// Collects the .dcm files of the sample directory, sorted so the order of checks and failure
// messages does not depend on the directory listing.
std::vector<std::string> Sample_Files() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(Pydicom_Files))
    if (e.path().extension() == ".dcm") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Dicom_Oracle, PydicomSampleFiles) {
  const std::vector<std::string> files = Sample_Files();
  // Fewer than 60 files means the sample package is absent or incomplete, and the tallies below
  // would say nothing.
  ASSERT_GE(files.size(), 60u) << "python3-pydicom's sample files are missing";
  const TOracle oracle = Run_Oracle(files);
  std::map<std::string, int> verdicts;
  for (const std::string& f : files) {
    ASSERT_TRUE(oracle.count(f)) << f;
    // Every file must have an oracle record. Its verdict is tallied so the bounds below can be
    // checked.
    ++verdicts[Compare(f, oracle.at(f))];
  }
  // Most sample files are images the reader takes.
  EXPECT_GE(verdicts["ok"], 35);
  // These are lower bounds on each outcome, so more sample files cannot break them. A reader that
  // starts refusing files it used to read falls below them.
  EXPECT_GE(verdicts["unsupported"], 3);
  EXPECT_GE(verdicts["layout"], 2);
  EXPECT_GE(verdicts["named"], 1);  // YBR_FULL_422 uncompressed
  EXPECT_GE(verdicts["refused"], 10);
}

TEST(Dicom_Oracle, VariantsWrittenByDcmtkAndGdcm) {
  // Each tool must be installed; the first missing one stops the test before any file is written.
  for (const char* tool : {"dcmconv", "dcmcjpeg", "dcmcrle", "dcmodify", "gdcmconv"}) ASSERT_TRUE(Tool_Present(tool));
  TScratch s;
  // Sources without the TIFF preamble that pydicom's MR and CT samples carry.
  std::string mr = Read_File(Pydicom_Files + "/MR_small.dcm");
  std::string ct = Read_File(Pydicom_Files + "/CT_small.dcm");
  // Overwrites the 128-byte preamble with NULs in place. The length does not change, so "DICM"
  // stays at offset 128 and every other offset in the file is kept.
  mr.replace(0, 128, std::string(128, '\0'));
  ct.replace(0, 128, std::string(128, '\0'));
  const std::string mr_src = s.Write("mr.dcm", mr);
  const std::string ct_src = s.Write("ct.dcm", ct);
  struct TVariant {
    const char* name;
    std::string command;
  };
  // Each command gets its output path appended below. Its standard error is merged into the
  // captured output, and a non-zero status stops the test with the command that failed.
  const std::vector<TVariant> variants = {
      {"mr_implicit.dcm", "dcmconv +ti " + mr_src},         {"mr_explicit.dcm", "dcmconv +te " + mr_src},
      {"mr_bigendian.dcm", "dcmconv +tb " + mr_src},        {"mr_implicit_nometa.dcm", "dcmconv +ti -F " + mr_src},
      {"ct_undefined_lengths.dcm", "dcmconv -e " + ct_src}, {"mr_jpeg70.dcm", "dcmcjpeg +e1 " + mr_src},
      {"mr_jpeg57.dcm", "dcmcjpeg +el " + mr_src},          {"ct_jpeg70.dcm", "dcmcjpeg +e1 " + ct_src},
      {"mr_baseline.dcm", "dcmcjpeg +eb +un " + ct_src},    {"mr_rle.dcm", "dcmcrle " + mr_src},
      {"ct_gdcm_jpeg.dcm", "gdcmconv -J " + ct_src},        {"ct_gdcm_rle.dcm", "gdcmconv -R " + ct_src},
  };
  std::vector<std::string> files;
  for (const TVariant& v : variants) {
    const std::string out = s.Path(v.name);
    int status = 0;
    Run_Command(v.command + " '" + out + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << v.command;
    files.push_back(out);
  }
  // Windows, spacing and frames changed with dcmodify.
  const std::string modified = s.Path("ct_modified.dcm");
  fs::copy_file(ct_src, modified);
  int status = 0;
  // dcmodify edits the copy in place without a backup (-nb). It inserts two windows, a slice
  // spacing, a row\column spacing pair and a study description.
  Run_Command(
      "dcmodify -nb -i '(0028,1050)=40\\400' -i '(0028,1051)=350\\1500' -i '(0018,0088)=6' "
      "-i '(0028,0030)=0.5\\0.7' -i '(0008,1030)=Head CT' '" +
          modified + "' 2>&1",
      &status);
  ASSERT_EQ(status, 0);
  files.push_back(modified);

  // With undefined lengths the items of the Other Patient IDs sequence are parsed too; the data set's
  // own Patient ID is the one the record keeps, as pydicom reads it.
  const TOracle oracle = Run_Oracle(files);
  for (const std::string& f : files) {
    ASSERT_TRUE(oracle.count(f)) << f;
    // Every variant must be read as an image whose values match pydicom's.
    EXPECT_EQ(Compare(f, oracle.at(f)), "ok") << f;
  }
  // A few facts the oracle does not spell out.
  const TRead_Result m = Read_Header(modified);
  // From "40\400", the second window centre lands in slot 1. The second spacing value, 0.7, is the
  // column spacing, and the slice spacing 6 becomes Voxel_Size_Z.
  EXPECT_EQ(m.header.Window_Center[1], 400);
  EXPECT_DOUBLE_EQ(m.header.Voxel_Size_X, 0.7);
  EXPECT_DOUBLE_EQ(m.header.Voxel_Size_Z, 6.0);
  const TRead_Result j = Read_Header(s.Path("ct_jpeg70.dcm"));
  // The lossless variant sets JPEG_Lossless and yields a single frame in the table.
  EXPECT_EQ(j.header.JPEG_Lossless, 1);
  ASSERT_EQ(j.tables.Frame_Table_Count, 1);
  // The frame starts with a JPEG start-of-image marker.
  const std::string bytes = Read_File(s.Path("ct_jpeg70.dcm"));
  EXPECT_EQ(bytes.substr(j.tables.Frame_Offset_Table[0], 2), "\xFF\xD8");
  // With JPEG not allowed the header is still read, but the image is refused and no frame table is
  // built.
  TRead_Options no_jpeg;
  no_jpeg.allow_jpeg = false;
  const TRead_Result nj = Read_Header(s.Path("ct_jpeg70.dcm"), no_jpeg);
  EXPECT_TRUE(nj.header_ok);
  EXPECT_FALSE(nj.image_ok);
  EXPECT_EQ(nj.tables.Frame_Table_Count, 0);
}

// Element lines against dcmdump: every element that dcmdump lists before the pixel data, those inside the
// sequence (of defined length here) included, appears in the information text, in the same order.
TEST(Dicom_Oracle, ElementLinesFollowDcmdump) {
  ASSERT_TRUE(Tool_Present("dcmdump"));
  TScratch s;
  std::string ct = Read_File(Pydicom_Files + "/CT_small.dcm");
  ct.replace(0, 128, std::string(128, '\0'));
  const std::string f = s.Write("ct.dcm", ct);
  int status = 0;
  const std::string dump = Run_Command("dcmdump -q +uc '" + f + "'", &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> tags;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find_first_not_of(' ');
    // Skips lines that are not elements. The first non-blank character must be '(' and there must
    // be room for "(gggg,eeee)", eleven characters.
    if (open == std::string::npos || line.size() < open + 11 || line[open] != '(') continue;
    std::string tag = line.substr(open + 1, 9);
    // The tag is upper-cased so it matches the information text's upper-case hex, for example
    // 7FE0,0010.
    for (char& ch : tag) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    tags.push_back(tag);
    // Stops at the pixel data, which ends the element list on both sides.
    if (tag == "7FE0,0010") break;
  }
  const TRead_Result r = Read_Header(f);
  ASSERT_TRUE(r.header_ok);
  std::vector<std::string> ours;
  for (const std::string& l : Info_Lines(r.info)) {
    const std::string tag = l.substr(0, 9);
    // Meta elements (group 0002) and item and delimiter tags (group FFFE) are dropped from both
    // lists. Only data set elements, nested ones included, are compared, in order.
    if (tag.compare(0, 4, "0002") == 0 || tag.compare(0, 4, "FFFE") == 0) continue;
    ours.push_back(tag);
  }
  std::vector<std::string> theirs;
  for (const std::string& t : tags)
    if (t.compare(0, 4, "0002") != 0 && t.compare(0, 4, "FFFE") != 0) theirs.push_back(t);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace qrn::test
