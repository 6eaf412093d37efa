// The qrn-dump developer tool: one JSON object per file, exit status, options.

#include <unistd.h>

#include "Dicom_Test_Support.h"
#include "readers/Scanner_Fixtures.h"

namespace qrn::test {
namespace {

std::string Dump_Tool() {
  // The tool lives in the build tree beside the tests: <build>/tools/qrn-dump.
  char self[4096] = {};
  // Builds the tool's path from the running test binary: /proc/self/exe names it, two parent_path
  // steps climb to the directory above the binary's own, and tools/qrn-dump is appended there. The
  // test binary must therefore sit one directory below the build root.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink adds no terminating zero, so the string is built from the returned length n. If
  // readlink fails, the bare name is returned, and fs::exists then looks for that name in the
  // working directory.
  if (n <= 0) return "qrn-dump";
  return (fs::path(std::string(self, n)).parent_path().parent_path() / "tools" / "qrn-dump").string();
}

// Checks a JSON text with Python's parser and prints the values asked for, one a line.
std::string Json_Query(const std::string& json_file, const std::string& expression) {
  // The script sits beside the JSON file and parses each line on its own. A line that is not
  // exactly one JSON object, or any non-ASCII byte in the file, makes Python fail, and 2>&1 puts
  // the traceback into the failed EXPECT. print() joins the values with spaces, spelled as Python
  // writes them: True, False, lists in brackets.
  const std::string script = json_file + ".py";
  std::ofstream(script) << "import json, sys\n"
                           "for line in open(sys.argv[1], encoding='ascii'):\n"
                           "    d = json.loads(line)\n"
                           "    print("
                        << expression << ")\n";
  int status = 0;
  const std::string out = Run_Command("/usr/bin/python3 '" + script + "' '" + json_file + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(Qrn_Dump, OneJsonObjectPerFile) {
  const std::string tool = Dump_Tool();
  ASSERT_TRUE(fs::exists(tool)) << tool;
  TScratch s;
  TDicom_Writer w;
  // The 0xFC byte and the double quotes test escaping. Json_Query reads the output as ASCII, so
  // the tool must write the name with escapes, which Python turns back into the text expected
  // below.
  w.Element(0x0010, 0x0010, "PN", "M\xFCller^\"Q\"");
  // A DS with two values: the record holds three window centres, so the query's [:3] shows 40, 400
  // and -1 for the unused slot.
  w.Element(0x0028, 0x1050, "DS", "40\\400");
  Basic_Image(w, 16, 16);
  Pixel_Data(w, 512);
  const std::string dcm = s.Write("a.dcm", TDicom_Writer::Part10("1.2.840.10008.1.2.1", w.bytes));
  const std::string jpeg = Pydicom_Files + "/SC_rgb_jpeg_gdcm.dcm";
  const std::string missing = s.Path("missing.dcm");
  const std::string out = s.Path("out.json");
  int status = 0;
  // Redirections apply left to right. Standard error first goes to the captured pipe, then
  // standard output goes to the file, so err holds only the messages and out only the JSON.
  const std::string err = Run_Command(
      "'" + tool + "' --allow-jpeg '" + dcm + "' '" + jpeg + "' '" + missing + "' 2>&1 >'" + out + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("ERROR: " + missing), std::string::npos) << err;  // messages on standard error
  const std::string values =
      Json_Query(out,
                 "d['file'], d['header_ok'], d['image_ok'], d['record']['Dimension_X'], "
                 "d['record']['Window_Center'][:3], d['record']['Patient_Name'], len(d['frames']), "
                 "len(d['record']), d['info_text'].count(chr(13))");
  std::istringstream lines(values);
  std::string a, b, c;
  std::getline(lines, a);
  std::getline(lines, b);
  std::getline(lines, c);
  // 64 record fields; as many text lines as the reader writes.
  EXPECT_EQ(a, dcm + " True True 16 [40, 400, -1] M\u00fcller^\"Q\" 0 64 11");
  // The JPEG's expected line count comes from reading the same file in-process, so the tool's
  // info_text and Read_Header must agree.
  const size_t jpeg_lines = Info_Lines(Read_Header(jpeg).info).size();
  EXPECT_EQ(b, jpeg + " True True 100 [-1, -1, -1] Lestrade^G 1 64 " + std::to_string(jpeg_lines));
  // The missing file still gets a full line: both flags False, Dimension_X 1, an empty name
  // between the two spaces, and 64 record fields.
  EXPECT_EQ(c, missing + " False False 1 [-1, -1, -1]  0 64 0");
}

TEST(Qrn_Dump, OptionsAndUsage) {
  const std::string tool = Dump_Tool();
  TScratch s;
  const std::string jpeg = Pydicom_Files + "/SC_rgb_jpeg_gdcm.dcm";
  const std::string out = s.Path("o.json");
  int status = 0;
  // Without --allow-jpeg a JPEG file is refused; --no-verbose leaves the text empty.
  Run_Command("'" + tool + "' --no-verbose --silent '" + jpeg + "' >'" + out + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Json_Query(out, "d['header_ok'], d['image_ok'], repr(d['info_text']), d['pixel_file'] == d['file']"),
            "True False '' True\n");
  Run_Command("'" + tool + "' >/dev/null 2>&1", &status);
  // Exit status 2 marks a usage error, both when no file is given and when an option is unknown.
  EXPECT_EQ(status, 2);
  Run_Command("'" + tool + "' --bogus '" + jpeg + "' >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 2);
}

// The scanner and microscopy formats: their records, page tables and texts (zero bytes of fixed-width
// texts kept: 17 after the patient name, 7 after the ID).
TEST(Qrn_Dump, ScannerFormatsAndTiffPages) {
  const std::string tool = Dump_Tool();
  TScratch s;
  const std::string tiff = "/usr/lib/python3/dist-packages/skimage/data/multipage.tif";
  const std::string ge = s.Write("ge.img", Genesis_File(20, 12));
  const std::string out = s.Path("o.json");
  int status = 0;
  Run_Command("'" + tool + "' '" + tiff + "' '" + ge + "' >'" + out + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Json_Query(out,
                       "d['header_ok'], d['record']['Dimension_X'], d['record']['Dimension_Z'], "
                       "d['record']['Data_Offset'], d['frames'], d['info_text'].split(chr(13))[0], "
                       "d['info_text'].count(chr(0))"),
            "True 10 2 8 [[8, 150], [468, 150]] TIFF image 0\n"
            "True 20 1 6000 [] GE Genesis Signa format 24\n");
}

TEST(Qrn_Dump, ResearchFormatsPrintTheirRecordAndDataFile) {
  const std::string tool = Dump_Tool();
  const std::string data = "/usr/lib/python3/dist-packages/nibabel/tests/data/";
  TScratch s;
  const std::string out = s.Path("r.json");
  int status = 0;
  Run_Command("'" + tool + "' --silent '" + data + "scaled+tlrc.BRIK' '" + data + "tiny.mnc' '" + data +
                  "phantom_EPI_asc_CLEAR_2_1.PAR' >'" + out + "'",
              &status);
  EXPECT_EQ(status, 0);
  const std::string r = "d['record']";
  // The lines follow the order of the files on the command line. For the PAR header, pixel_file
  // names the REC file that holds its data.
  EXPECT_EQ(Json_Query(out, "d['pixel_file'].split('/')[-1], d['image_ok'], " + r + "['Dimension_X'], " + r +
                                "['Dimension_Z'], " + r + "['Signed_Pixels'], d['info_text'].split(chr(13))[0]"),
            "scaled+tlrc.BRIK True 47 43 1 type = string-attribute\n"
            "tiny.mnc True 20 10 0 MINC image\n"
            "phantom_EPI_asc_CLEAR_2_1.REC True 64 9 0 PAR/REC Format\n");
}

}  // namespace
}  // namespace qrn::test
