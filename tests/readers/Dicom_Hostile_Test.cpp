// Wrong values and hostile files: numbers under a comma-decimal locale, files that are not regular
// files, values that declare a gigabyte, and the value representations with 4-byte lengths.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Dicom_Test_Support.h"
#include "base/Numeric_Unit.h"
#include "readers/analyze.h"
#include "support/Child_Process.h"
#include "support/Comma_Locale.h"

namespace qrn::test {
namespace {

const char* const Explicit_LE = "1.2.840.10008.1.2.1";

std::string Qrn_Dump() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "qrn-dump";
  return (fs::path(std::string(self, n)).parent_path().parent_path() / "tools" / "qrn-dump").string();
}

// ---- Numbers under a comma-decimal locale ----------------------------------------------------------

TEST(Dicom_Hostile, NumbersReadTheSameUnderACommaLocale) {
  TScratch s;
  TDicom_Writer w;
  w.Element(0x0018, 0x0050, "DS", "2.5");
  w.Element(0x0020, 0x0032, "DS", "-158.1\\12.75\\1e1");
  w.Element(0x0028, 0x0030, "DS", "0.5\\0.7");
  w.Element(0x0028, 0x1052, "DS", "-1024.5");
  w.Element(0x0028, 0x1053, "DS", "1.5");
  Basic_Image(w, 2, 2);
  Pixel_Data(w, 8);
  const std::string dcm = s.Write("a.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes));
  std::vector<uint8_t> hdr(Analyze_Header_Size, 0);
  const auto put = [&](int at, const void* v, size_t n) { std::memcpy(hdr.data() + at, v, n); };
  const int32_t size = Analyze_Header_Size;
  const int16_t dims[4] = {3, 4, 4, 2}, bits = 8;
  const float pixdim[4] = {0, 3.0f, 3.0f, 4.5f};
  put(0, &size, 4);
  put(40, dims, sizeof dims);
  put(72, &bits, 2);
  put(76, pixdim, sizeof pixdim);
  const std::string analyze = s.Write("b.hdr", std::string(hdr.begin(), hdr.end()));

  TComma_Locale locale;
  ASSERT_TRUE(locale.Ok()) << locale.Error();
  const TRead_Result r = Read_Header(dcm);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Voxel_Size_Y, 0.5);
  EXPECT_EQ(r.header.Voxel_Size_X, 0.7);
  EXPECT_EQ(r.header.Voxel_Size_Z, 2.5);
  EXPECT_EQ(r.header.Position[0], -158.1);
  EXPECT_EQ(r.header.Position[1], 12.75);
  EXPECT_EQ(r.header.Position[2], 10.0);
  EXPECT_EQ(r.header.Rescale_Slope, 1.5f);
  EXPECT_EQ(r.header.Rescale_Intercept, -1024.5f);
  EXPECT_EQ(Str_To_Real("0.5"), 0.5);

  bool header_ok = false, image_ok = false;
  std::string text, name = analyze;
  DICOMdata h;
  ASSERT_TRUE(Read_Analyze_Header(header_ok, image_ok, text, name, h, true));
  EXPECT_EQ(text, "Analyze format\rXYZ dim:4/4/2\rXYZ mm:3.00/3.00/4.50\rBits per pixel: 8");
}

// ---- Files that are not regular files ------------------------------------------------------------

// Reads FIFO args[1] the way args[0] names: 0 when the read refused it, 1 when it read something.
QRN_CHILD_ENTRY(Read_Fifo) {
  const std::string& how = args.at(0);
  std::string fifo = args.at(1);
  if (how == "header") {
    const TRead_Result r = Read_Header(fifo);
    return r.header_ok || r.image_ok ? 1 : 0;
  }
  if (how == "analyze") {
    bool header_ok = true, image_ok = true;
    std::string text;
    DICOMdata h;
    return Read_Analyze_Header(header_ok, image_ok, text, fifo, h, true) || header_ok || image_ok ? 1 : 0;
  }
  TRead_Window w;
  return w.Open(fifo) ? 1 : 0;
}

TEST(Dicom_Hostile, FifoIsRefusedAtOnce) {
  TScratch s;
  const std::string fifo = s.Path("fifo.dcm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifo_hdr = s.Path("fifo.hdr");
  ASSERT_EQ(::mkfifo(fifo_hdr.c_str(), 0600), 0);

  // Each read in a child process that an alarm ends: an open that blocks on the FIFO fails the test.
  EXPECT_EQ(Run_Child("Read_Fifo", {"header", fifo}).status, 0);
  EXPECT_EQ(Run_Child("Read_Fifo", {"analyze", fifo_hdr}).status, 0);
  EXPECT_EQ(Run_Child("Read_Fifo", {"window", fifo}).status, 0);
  EXPECT_FALSE(Is_Regular_File(fifo));
  EXPECT_EQ(Open_Regular_File(fifo), -1);
  EXPECT_EQ(Open_Regular_File("/dev/null"), -1);
  EXPECT_EQ(Open_Regular_File(s.Path("")), -1);

  // The tool ends with a refusal for the FIFO and still reads the file after it.
  TDicom_Writer w;
  Basic_Image(w, 16, 2);
  Pixel_Data(w, 64);  // a file of 301 bytes or more
  const std::string good = s.Write("good.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes));
  int status = -1;
  const std::string out = Run_Command("timeout 30 " + Qrn_Dump() + " --silent '" + fifo + "' '" + good + "'", &status);
  EXPECT_NE(status, 124) << "qrn-dump hung on the FIFO";
  EXPECT_NE(out.find("\"image_ok\":false"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Dimension_X\":2"), std::string::npos) << out;
}

// ---- Values that declare a gigabyte ---------------------------------------------------------------

// An implicit little-endian file whose last element declares `length` bytes, made that long as a sparse
// file: the value lies inside the file.
std::string Sparse_File(const TScratch& s, const std::string& name, uint16_t group, uint16_t element, uint32_t length) {
  TDicom_Writer w;
  w.explicit_vr = false;
  w.Element(0x0008, 0x0060, "CS", "OT");
  w.US(0x0028, 0x0010, 2);
  w.Header(group, element, "", length);
  w.Raw("1.5\\2.5\\");
  const std::string path = s.Write(name, w.bytes);
  const int64_t size = static_cast<int64_t>(w.bytes.size()) - 8 + length;
  if (::truncate(path.c_str(), size) != 0) return std::string();
  return path;
}

// Reads file args[0]: 0 when the read ended without a header and with a short information text.
QRN_CHILD_ENTRY(Read_Gigabyte_Value) {
  const TRead_Result read = Read_Header(args.at(0));
  if (read.header_ok || read.image_ok) return 1;
  if (read.info.size() > 70000) return 2;
  // A handler that copied the whole value (or formatted lists of it) would take a gigabyte and more.
  return Status_Kb("VmHWM:") < 300 * 1024 ? 0 : 3;
}

TEST(Dicom_Hostile, GigabyteValuesAreNeverCopied) {
  TScratch s;
  struct Case {
    const char* what;
    uint16_t group, element;
  };
  // A text, a list, a hexadecimal list, numbers, an integer, palette data, a value no handler reads.
  const Case cases[] = {{"text", 0x0010, 0x0010},        {"list", 0x0054, 0x0080},     {"hex list", 0x0028, 0x0009},
                        {"numbers", 0x0028, 0x0030},     {"integer", 0x0020, 0x0013},  {"palette", 0x0028, 0x1201},
                        {"photometric", 0x0028, 0x0004}, {"unhandled", 0x0009, 0x1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Sparse_File(s, "big.dcm", c.group, c.element, 1000000000u);
    ASSERT_FALSE(file.empty());
    const TChild_Result r = Run_Child("Read_Gigabyte_Value", {file});
    EXPECT_EQ(r.status, 0) << "1: read as an image, 2: the value text not cut, 3: a peak of 300 MB or more";
  }
}

TEST(Dicom_Hostile, LongHandledValuesAreReadOnlyToTheLimit) {
  // A list of 40000 values inside the file: consumed by its handler, the parse goes on; the value text is
  // cut at 65535 characters.
  TScratch s;
  TDicom_Writer w;
  std::string list;
  for (int i = 0; i < 40000; ++i) list += std::string("\x07\x00", 2);
  w.Element(0x0054, 0x0080, "OW", list);
  Basic_Image(w, 2, 2);
  Pixel_Data(w, 8);
  const TRead_Result r = Read_Header(s.Write("l.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.header.Dimension_X, 2);
  const std::vector<std::string> lines = Info_Lines(r.info);
  const auto slice_vector =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("0054,0080,", 0) == 0; });
  ASSERT_NE(slice_vector, lines.end());
  const std::string value = slice_vector->substr(slice_vector->find('=') + 1);
  EXPECT_EQ(value.size(), 65535u);
  EXPECT_EQ(value.substr(0, 9), "7, 7, 7, ");
}

// ---- Value representations with 4-byte lengths ----------------------------------------------------

TEST(Dicom_Hostile, LaterLongValueRepresentations) {
  TScratch s;
  for (const char* vr : {"UT", "UC", "UR", "OD", "OF", "OL", "OV", "SV", "UV"}) {
    SCOPED_TRACE(vr);
    TDicom_Writer w;
    // The 4-byte length layout: the letters, two reserved bytes, then the length.
    w.U16(0x0009);
    w.U16(0x1002);
    w.Raw(vr);
    w.U16(0);
    w.U32(8);
    w.Raw("abcdefgh");
    w.Element(0x0010, 0x0010, "PN", "Doe^Jane");
    Basic_Image(w, 3, 2);
    Pixel_Data(w, 12);
    const TRead_Result r = Read_Header(s.Write("v.dcm", TDicom_Writer::Part10(Explicit_LE, w.bytes)));
    EXPECT_TRUE(r.header_ok);
    EXPECT_TRUE(r.image_ok);
    EXPECT_EQ(r.header.Patient_Name, "Doe^Jane");
    EXPECT_EQ(r.header.Dimension_X, 2);
    EXPECT_EQ(r.header.Dimension_Y, 3);
  }
}

TEST(Dicom_Hostile, PydicomFilesWithUtAndUc) {
  TScratch s;
  const std::string file = s.Path("utuc.dcm");
  const std::string script =
      "import sys, pydicom\n"
      "from pydicom.dataset import Dataset, FileMetaDataset\n"
      "from pydicom.uid import ExplicitVRLittleEndian, SecondaryCaptureImageStorage, generate_uid\n"
      "m = FileMetaDataset(); m.MediaStorageSOPClassUID = SecondaryCaptureImageStorage\n"
      "m.MediaStorageSOPInstanceUID = generate_uid(); m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
      "d = Dataset(); d.file_meta = m\n"
      "d.add_new(0x00080119, 'UC', 'LONG-CODE-VALUE')\n"
      "d.add_new(0x00081190, 'UR', 'http://example.org/x')\n"
      "d.PatientName = 'Utuc^Test'\n"
      "d.add_new(0x0040A160, 'UT', 'free text ' * 20)\n"
      "d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'\n"
      "d.Rows = 3; d.Columns = 4; d.BitsAllocated = 16; d.BitsStored = 16; d.HighBit = 15\n"
      "d.PixelRepresentation = 0; d.PixelData = bytes(24)\n"
      "d.is_little_endian = True; d.is_implicit_VR = False\n"
      "d.save_as(sys.argv[1], write_like_original=False)\n";
  const std::string script_file = s.Write("write.py", script);
  int status = -1;
  Run_Command("/usr/bin/python3 '" + script_file + "' '" + file + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << "pydicom could not write the file";
  const std::string bytes = Read_File(file);
  ASSERT_NE(bytes.find("UT\0\0", 0, 4), std::string::npos);
  ASSERT_NE(bytes.find("UC\0\0", 0, 4), std::string::npos);
  const TRead_Result r = Read_Header(file);
  EXPECT_TRUE(r.header_ok);
  EXPECT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 4);
  EXPECT_EQ(r.header.Dimension_Y, 3);
  EXPECT_EQ(r.header.Data_Offset, static_cast<int32_t>(bytes.size()) - 24);
  EXPECT_NE(r.info.find("LONG-CODE-VALUE"), std::string::npos);
}

}  // namespace
}  // namespace qrn::test
