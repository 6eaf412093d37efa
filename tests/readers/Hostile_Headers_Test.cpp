// Crafted headers that declare what their files cannot hold: wrapped and empty sizes, shared strip arrays,
// giant sparse files. Each is refused with a refusal naming its format, or read with bounded work (the
// reads a walk makes are counted, never timed).

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Dicom_Test_Support.h"
#include "readers/Scanner_Fixtures.h"
#include "readers/analyze.h"
#include "readers/dicom_tiff.h"
#include "readers/interfile.h"
#include "readers/reader_support.h"
#include "readers/text_header.h"
#include "support/Child_Process.h"
#include "support/Sanitizer_Build.h"

namespace qrn::test {
namespace {

namespace fs = std::filesystem;

// ---- Byte builders --------------------------------------------------------------------------------

void Put16(std::string& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void Put32_Big(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

struct TTag {
  uint16_t tag, type;
  uint32_t count, value;
};

// A little-endian TIFF directory at `at` with the given entries and the next directory's offset.
void Put_Directory(std::string& b, size_t at, const std::vector<TTag>& tags, uint32_t next) {
  Put16(b, at, uint16_t(tags.size()));
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t e = at + 2 + 12 * i;
    Put16(b, e, tags[i].tag);
    Put16(b, e + 2, tags[i].type);
    Put32(b, e + 4, tags[i].count);
    if (tags[i].type == 3 && tags[i].count == 1)
      Put16(b, e + 8, uint16_t(tags[i].value));
    else
      Put32(b, e + 8, tags[i].value);
  }
  Put32(b, at + 2 + 12 * tags.size(), next);
}

// One page of X x Y with `samples` samples of `bits` bits in one strip at `data` of `bytes` bytes.
std::string Tiff(uint32_t x, uint32_t y, uint16_t bits, uint16_t samples, uint32_t data, uint32_t bytes) {
  std::string b("II*\0", 4);
  Put32(b, 4, 8);
  Put_Directory(b, 8,
                {{256, 4, 1, x},
                 {257, 4, 1, y},
                 {258, 3, 1, bits},
                 {259, 3, 1, 1},
                 {262, 3, 1, samples == 3 ? 2u : 1u},
                 {273, 4, 1, data},
                 {277, 3, 1, samples},
                 {279, 4, 1, bytes}},
                0);
  b.resize(std::max<size_t>(b.size(), size_t(data) + bytes), '\0');
  return b;
}

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// An AFNI attribute as AFNI writes it.
std::string Attribute(const char* type, const char* name, const std::string& values) {
  return std::string("\ntype = ") + type + "\nname = " + name + "\ncount = 3\n" + values + "\n";
}

std::string Afni_Head(const std::string& dimensions) {
  return Attribute("integer-attribute", "DATASET_DIMENSIONS", dimensions) +
         Attribute("integer-attribute", "BRICK_TYPES", "1") +
         Attribute("string-attribute", "BYTEORDER_STRING", "'LSB_FIRST~");
}

// A PAR file of the old layout: general lines, then one image line per slope (slice numbers 1, 2, ...).
std::string Par(const std::string& recon, int slices, std::initializer_list<double> slopes) {
  std::string t = "# === DATA DESCRIPTION FILE ======================\r\n#\r\n";
  t += ".    Max. number of slices/locations    :   " + std::to_string(slices) + "\r\n";
  t += ".    Image pixel size [8 or 16 bits]    :   16\r\n";
  t += ".    Recon resolution (x, y)            :   " + recon + "\r\n#\r\n";
  int line = 0;
  for (double slope : slopes) {
    for (int c = 1; c <= 24; ++c) {
      const std::string v = c == 1                 ? std::to_string(line % slices + 1)
                            : c == 9               ? Format_General(slope, 6)
                            : (c == 23 || c == 24) ? "0.9375"
                                                   : std::to_string(c);
      t += " " + v;
    }
    t += "\r\n";
    ++line;
  }
  return t;
}

// A PAR file of version 4.2: the resolution in each image line (columns 10 and 11), slices in any order.
std::string Par_V4(const std::string& recon, int slices, int images) {
  std::string t = "# === DATA DESCRIPTION FILE ======================\r\n";
  t += "# CLINICAL TRYOUT             Research image export tool     V4.2\r\n#\r\n";
  t += ".    Max. number of slices/locations    :   " + std::to_string(slices) + "\r\n#\r\n";
  for (int line = 0; line < images; ++line) {
    // Slice numbers count down, so the first volume's slices are not the first images in order.
    t += ' ';
    t += std::to_string(slices - line % slices);
    for (int c = 2; c <= 30; ++c) {
      if (c == 11) continue;  // the second resolution column comes with recon
      t += ' ';
      t += c == 8 ? std::string("16") : c == 10 ? recon : c == 13 ? std::string("1.0") : std::to_string(c);
    }
    t += "\r\n";
  }
  return t;
}

// ---- Refused with a refusal that names the format -------------------------------------------------

struct THostile {
  const char* name;  // the file's name decides some probes
  std::string bytes;
  std::string refusal;  // the exact refusal
};

TEST(Hostile_Headers, RefusedWithTheirFormatAndReason) {
  std::string genesis = Genesis_File(20, 12);
  Put32_Big(genesis, 8, 0x7FFFFFFF);
  Put32_Big(genesis, 12, 0x7FFFFFFF);
  std::string hdf5 = std::string("\x89HDF\r\n\x1a\n", 8) + std::string(600, '\0');
  const std::vector<THostile> cases = {
      // 2147483641 x 1227133513 x 3 samples: the 32-bit frame size wraps to a small number.
      {"wrapped.tif", Tiff(2147483641u, 1227133513u, 8, 3, 200, 6),
       "TIFF header declares a too large image of 2147483641 x 1227133513 x 1 pixels of 8 bits x 3 samples: its "
       "size cannot be computed."},
      {"rgb16.tif", Tiff(4, 4, 16, 3, 200, 96),
       "TIFF Read Error: 16-bit colour samples are not supported; colour TIFF images are read with 8-bit samples."},
      {"zero.tif", Tiff(0, 4, 8, 1, 200, 16),
       "TIFF header declares an empty image of 0 x 4 x 1 pixels of 8 bits x 1 samples: the file holds no image."},
      {"big.img", genesis + std::string(100, '\0'),
       "GE Genesis header declares a too large image of 2147483647 x 2147483647 x 1 pixels of 16 bits x 1 samples: its "
       "size cannot be computed."},
      {"slices.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4", "number of slices := -8"}),
       "Interfile header declares an empty image of 4 x 4 x -8 pixels of 16 bits x 1 samples: the file holds no "
       "image."},
      {"huge.h33",
       Crlf({"!INTERFILE :=", "matrix size [1] := 2147483647", "matrix size [2] := 2147483647",
             "matrix size [3] := 2147483647"}),
       "Interfile header declares a too large image of 2147483647 x 2147483647 x 2147483647 pixels of 16 bits x 1 "
       "samples: its size cannot be computed."},
      {"only.h33", Crlf({"!INTERFILE :=", "; a comment, so that the file passes 31 bytes"}),
       "Interfile header gives no matrix size: the file holds no image."},
      {"neg.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4", "data offset in bytes := -9"}),
       "Interfile header gives a negative data offset."},
      {"x+orig.HEAD", Afni_Head("44 36 -10"),
       "AFNI header declares an empty image of 44 x 36 x -10 pixels of 16 bits x 1 samples: the file holds no image."},
      {"x.PAR", Par("2147483647 2147483647", 2, {1.0, 1.0}),
       "PAR/REC header declares a too large image of 2147483647 x 2147483647 x 2 pixels of 16 bits x 1 samples: its "
       "size cannot be computed."},
      // The same in the per-image columns of version 4: no frame offset is computed from such sizes.
      {"v4.PAR", Par_V4("2147483647 2147483647", 3, 6),
       "PAR/REC header declares a too large image of 2147483647 x 2147483647 x 3 pixels of 16 bits x 1 samples: its "
       "size cannot be computed."},
      {"slope.PAR", Par("4 4", 2, {1.0, 1.5, 1.0, 1.0}),
       "Warning: PAR file conversion is being aborted: scaling slope varies between slices."},
      {"brain.mnc", hdf5, "MINC 2 file (HDF5): this software reads MINC 1 (netCDF) files only."},
      {"data.h5", hdf5, "HDF5 file: this software does not read HDF5 files."},
      // nibabel's NIfTI files of one file, and compressed ones.
      {"anatomical.nii", Read_File(Nibabel_Files + "/anatomical.nii"),
       "NIfTI-1 file holding header and image in one (.nii): this software reads Analyze 7.5 header and image "
       "pairs (.hdr and .img) only."},
      {"example_nifti2.nii", Run_Command("gzip -dc '" + Nibabel_Files + "/example_nifti2.nii.gz'"),
       "NIfTI-2 file: this software reads Analyze 7.5 header and image pairs (.hdr and .img) only."},
      {"example4d.nii.gz", Read_File(Nibabel_Files + "/example4d.nii.gz"),
       "gzip-compressed file: this software reads uncompressed files only."},
      {"nested_priv_SQ.dcm", Read_File(Pydicom_Files + "/nested_priv_SQ.dcm"),
       "This DICOM file holds no image: it has no pixel data with rows and columns."},
      {"meta_missing_tsyntax.dcm", Read_File(Pydicom_Files + "/meta_missing_tsyntax.dcm"),
       "This DICOM file holds no image: it has no pixel data with rows and columns."},
  };
  TScratch s;
  for (const THostile& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    TSink_Guard g;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(s.Write(c.name, c.bytes), o);
    EXPECT_FALSE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.tables.Refusal, c.refusal);
    EXPECT_TRUE(g.Texts().empty()) << g.Texts()[0];  // the caller shows the refusal, once
  }
}

// A refusal that quotes header text quotes a line's worth of it (64 characters, then "..."), without the
// control characters: a 64 KB VoxBo data type opening with the escape sequences that retitle a terminal
// and clear its screen, a VoxBo type line of 100,000 characters, an Interfile number format padded with
// 100,000 blanks. (The whole line went into the refusal, and from there to the terminal and a message box
// taller than the screen.)
TEST(Hostile_Headers, RefusalsQuoteALinesWorthOfHeaderText) {
  const std::string escapes = "\x1b]0;owned\x07\x1b[2J\x1b[H";
  const std::string voxbo_end = "\nVoxDims(XYZ): 4 4 2\nVoxSizes(XYZ): 1 1 2\n\f\n" + std::string(64, '\0');
  const std::vector<THostile> cases = {
      {"type.cub", "VB98\nCUB1\nDataType: " + escapes + "Bogus\x07\bType" + std::string(65536, 't') + voxbo_end,
       "Unknown VoxBo data format: ]0;OWNED[2J[HBOGUSTYPE" + std::string(42, 'T') + "..."},
      {"kind.cub", "VB98\n" + escapes + std::string(100000, 'x') + "\nDataType: Integer" + voxbo_end,
       "This software can not read this kind of VoxBo image. (Type:\"]0OWNED[2J[H" + std::string(52, 'X') +
           "...\")"},
      {"format.h33",
       Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4",
             "number format := A" + std::string(100000, ' ') + "SCII"}),
       "This software can not convert Interfile A" + std::string(63, ' ') + "... data type."},
  };
  TScratch s;
  for (const THostile& c : cases) {
    SCOPED_TRACE(c.name);
    TSink_Guard g;
    const TRead_Result r = Read_Header(s.Write(c.name, c.bytes));
    EXPECT_FALSE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.tables.Refusal, c.refusal);
  }
}

TEST(Hostile_Headers, SizesTheFilesCanHoldStillRead) {
  // The same layouts with sizes that fit: read as images (the checks refuse only what they must).
  TScratch s;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"rgb8.tif", Tiff(4, 4, 8, 3, 200, 48)},
      {"grey16.tif", Tiff(4, 4, 16, 1, 200, 32)},
      {"ok.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4", "number of slices := 8"})},
      {"y+orig.HEAD", Afni_Head("44 36 10")},
      // The slope varies only in the second volume, which is not loaded.
      {"later.PAR", Par("4 4", 2, {1.0, 1.0, 1.5, 2.0})},
      {"v4ok.PAR", Par_V4("4 4", 3, 6)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const TRead_Result r = Read_Header(s.Write(name, bytes));
    EXPECT_TRUE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.tables.Refusal, "");
  }
  const TRead_Result later = Read_Header(s.Path("later.PAR"));
  EXPECT_EQ(later.header.Rescale_Slope, 1.0f);
  // Slices numbered 3, 2, 1: their offsets in the data file, 32 bytes a slice, go to the frame tables.
  const TRead_Result v4 = Read_Header(s.Path("v4ok.PAR"));
  ASSERT_EQ(v4.tables.Frame_Table_Count, 3);
  EXPECT_EQ(v4.tables.Frame_Offset_Table, (std::vector<int64_t>{64, 32, 0}));
}

TEST(Hostile_Headers, InterfileUnsignedShortsLoadAsUnsigned) {
  TScratch s;
  const TRead_Result r =
      Read_Header(s.Write("u.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4",
                                         "number format := unsigned integer", "number of bytes per pixel := 2"})));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Signed_Pixels, 0);
  const TRead_Result sgn =
      Read_Header(s.Write("s.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4",
                                         "number format := signed integer", "number of bytes per pixel := 2"})));
  EXPECT_EQ(sgn.header.Signed_Pixels, 1);
}

TEST(Hostile_Headers, InterfileDataFilesStayInTheHeadersFolder) {
  TScratch s;
  fs::create_directories(s.Path("T1"));
  fs::create_directories(s.Path("study"));
  const std::string secret = s.Write("T1/secret.img", "not yours");
  for (const char* value : {"../T1/secret.img", "/etc/../T1/secret.img", "..\\T1\\secret.img"}) {
    SCOPED_TRACE(value);
    const TRead_Result r =
        Read_Header(s.Write("study/h.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4",
                                                 std::string("name of data file := ") + value})));
    EXPECT_NE(r.file_name, secret);
    EXPECT_EQ(r.file_name, s.Path("study/SECRET.IMG"));
  }
}

// A header that names its data file on every one of many lines looks it up once, after it is read: the
// lookups are counted (each may read the whole folder).
TEST(Hostile_Headers, DataFileNamedOnManyLinesIsLookedUpOnce) {
  TScratch s;
  s.Write("rep.i33", std::string(4 * 4 * 2, '\1'));
  s.Write("rep+orig.brik", std::string(4 * 4 * 2 * 2, '\1'));
  std::string interfile =
      Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4", "number of bytes per pixel := 2"});
  for (int i = 0; i < 1000; ++i) interfile += "name of data file := other_" + std::to_string(i) + ".i33\r\n";
  interfile += "name of data file := rep.i33\r\n!END OF INTERFILE :=\r\n";
  std::string afni;
  for (int i = 0; i < 1000; ++i) afni += Attribute("integer-attribute", "DATASET_DIMENSIONS", "4 4 2");
  afni += Afni_Head("4 4 2");
  const std::pair<std::string, std::string> cases[] = {{s.Write("rep.h33", interfile), s.Path("rep.i33")},
                                                       {s.Write("rep+orig.HEAD", afni), s.Path("rep+orig.brik")}};
  for (const auto& [header, data] : cases) {
    SCOPED_TRACE(header);
    const int64_t before = Companion_Lookups();
    const TRead_Result r = Read_Header(header);
    EXPECT_TRUE(r.header_ok && r.image_ok) << r.tables.Refusal;
    EXPECT_EQ(r.file_name, data);  // the name given last, found without regard to letter case
    EXPECT_LE(Companion_Lookups() - before, 2);
  }
}

// Reads header args[0] in a fresh process: 0 when it reads and the resident peak grew by at most args[1] kB.
QRN_CHILD_ENTRY(Read_Long_Header) {
  const long allowed_kb = std::stol(args.at(1));
  // Blocks of a megabyte and more come straight from the system (not from memory freed earlier in this
  // process), and the peak starts again from what the process holds now.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = Status_Kb("VmRSS:");
  const TRead_Result r = Read_Header(args.at(0));
  const long grown = Status_Kb("VmHWM:") - before;
  std::fprintf(stderr, "%s: peak grew by %ld kB, allowed %ld kB\n", args.at(0).c_str(), grown, allowed_kb);
  return r.header_ok && grown <= allowed_kb ? 0 : 1;
}

// A header of one long line (a comment, an attribute's text, a data file's name) costs its bytes once while
// it is read, and once more where the information text keeps its lines: the line itself is never copied.
// Measured as the growth of the peak resident size of a child that reads it.
TEST(Hostile_Headers, ALongHeaderLineCostsItsBytesOnce) {
  TScratch s;
  constexpr size_t kLine = 12 << 20;
  const std::string volume(4 * 4 * 2 * 2, '\1');
  s.Write("long.i33", volume);
  s.Write("long+orig.BRIK", volume);
  s.Write("long.REC", std::string(4 * 4 * 2 * 2, '\1'));
  const std::string interfile_head = Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4",
                                           "number of slices := 2", "number of bytes per pixel := 2"});
  std::string par = Par("4 4", 2, {1.0, 1.0});
  par.insert(par.find('\n') + 1, "# " + std::string(kLine, 'p') + "\r\n");
  const struct {
    const char* name;
    std::string bytes;
    bool keeps_lines;  // the information text holds the header's lines
  } cases[] = {
      {"long.h33", interfile_head + ";" + std::string(kLine, 'c') + "\r\nname of data file := long.i33\r\n", true},
      {"long+orig.HEAD",
       Attribute("string-attribute", "HISTORY_NOTE", std::string(1, '\'') + std::string(kLine, 'h') + '~') +
           Afni_Head("4 4 2"),
       true},
      {"long.cub",
       "VB98\nCUB1\nComment: " + std::string(kLine, 'v') + "\nDataType: Integer\nVoxDims(XYZ): 4 4 2\n\f\n" + volume,
       true},
      {"long.PAR", par, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = s.Write(c.name, c.bytes);
    const TRead_Result probe = Read_Header(path);
    EXPECT_TRUE(probe.header_ok && probe.image_ok) << probe.tables.Refusal;
    const long allowed_kb = long(c.bytes.size() * (c.keeps_lines ? 2 : 1) >> 10) + 4096;
    if (kAddress_Sanitizer) continue;  // the resident peak is measured in the builds without it
    const auto child = Run_Child("Read_Long_Header", {path, std::to_string(allowed_kb)});
    EXPECT_EQ(child.status, 0);
  }
  // A data file's name longer than any file's is refused as such, not carried into a message.
  const std::string name_line = interfile_head + "name of data file := " + std::string(kLine, 'n') + "\r\n";
  const TRead_Result r = Read_Header(s.Write("name.h33", name_line));
  EXPECT_FALSE(r.header_ok);
  EXPECT_EQ(r.tables.Refusal, "Interfile header names a data file whose name is " + std::to_string(kLine) +
                                  " bytes long: no file name is longer than 255 bytes.");
}

TEST(Hostile_Headers, AnalyzeVoxelOffsetThatIsNoNumber) {
  TScratch s;
  std::string h(348, '\0');
  Put32(h, 0, 348);
  Put16(h, 40, 3);
  Put16(h, 42, 4);
  Put16(h, 44, 4);
  Put16(h, 46, 1);
  Put16(h, 72, 16);
  const std::string expected =
      "This Analyze header gives an invalid voxel offset (nan): the image data cannot be located.";
  for (const uint32_t bits : {0x7FC00000u, 0x7F800000u, 0xC2C80000u}) {  // NaN, infinity, -100
    SCOPED_TRACE(bits);
    Put32(h, 108, bits);
    const std::string name = s.Write("a.hdr", h);
    {
      // The classic form reports it.
      TSink_Guard g;
      bool header_ok = false, image_ok = true;
      std::string info, file = name;
      DICOMdata header;
      Read_Analyze_Header(header_ok, image_ok, info, file, header, false);
      EXPECT_FALSE(image_ok);
      ASSERT_EQ(g.Texts().size(), 1u);
      EXPECT_NE(g.Texts()[0].find("invalid voxel offset"), std::string::npos);
    }
    // The form with tables keeps it for its caller.
    TSink_Guard g;
    TReader_Tables tables;
    bool header_ok = false, image_ok = true;
    std::string info, file = name;
    DICOMdata header;
    Read_Analyze_Header(header_ok, image_ok, info, file, header, false, tables);
    EXPECT_FALSE(image_ok);
    EXPECT_TRUE(g.Texts().empty());
    if (bits == 0x7FC00000u) {
      EXPECT_EQ(tables.Refusal, expected);
    }
    EXPECT_NE(tables.Refusal.find("invalid voxel offset"), std::string::npos);
  }
}

// ---- Work bounded by what the file holds ----------------------------------------------------------

// A file of `size` bytes that holds only `head`, sparse (no disk taken).
std::string Sparse(TScratch& s, const std::string& name, const std::string& head, int64_t size) {
  const std::string path = s.Write(name, head);
  EXPECT_EQ(::truncate(path.c_str(), off_t(size)), 0);
  return path;
}

constexpr int64_t Two_GB = int64_t(2) << 30;

TEST(Hostile_Headers, TiffDirectoriesSharingOneStripArrayReadItOnce) {
  // 200 directories whose strip offsets and counts are one shared pair of arrays of 20,000 strips.
  constexpr uint32_t strips = 20000, pages = 200, edge = 4;
  std::string b("II*\0", 4);
  const uint32_t offsets_at = 16, counts_at = offsets_at + 4 * strips, data = counts_at + 4 * strips;
  for (uint32_t i = 0; i < strips; ++i) {
    Put32(b, offsets_at + 4 * i, data + i);  // strip i at data + i, one byte each
    Put32(b, counts_at + 4 * i, 1);
  }
  b.resize(data + strips, '\x01');
  const uint32_t first = uint32_t(b.size());
  Put32(b, 4, first);
  const std::vector<TTag> tags = {
      {256, 4, 1, edge * 1000}, {257, 4, 1, strips / (edge * 1000)}, {258, 3, 1, 8},
      {259, 3, 1, 1},           {273, 4, strips, offsets_at},        {279, 4, strips, counts_at}};
  const uint32_t directory_bytes = 2 + 12 * uint32_t(tags.size()) + 4;
  for (uint32_t p = 0; p < pages; ++p) {
    const uint32_t at = first + p * directory_bytes;
    Put_Directory(b, at, tags, p + 1 < pages ? at + directory_bytes : 0);
  }
  TScratch s;
  const int64_t refills = TRead_Window::Thread_Refills();
  const TRead_Result r = Read_Header(s.Write("shared.tif", b));
  EXPECT_EQ(TIFF_Strips_Read, int64_t(strips));  // not pages x strips
  EXPECT_LT(TRead_Window::Thread_Refills() - refills, 40);
  EXPECT_EQ(r.header.Dimension_Z, int32_t(pages));
  EXPECT_TRUE(r.header_ok);
}

// Directories 12 bytes apart, each declaring `entries` entries that run over the directories after it;
// directory k's next-directory word lies inside cell k + entries and names directory k + 1. Big-endian, so
// every entry's tag is the high half of such a word (below 256: no tag the reader uses).
std::string Overlapping_Directories(uint32_t directories, uint32_t entries) {
  constexpr uint32_t first = 8;
  const uint32_t cells = directories + entries + 1;
  std::string b(first + 12 * size_t(cells) + 4, '\0');
  b.replace(0, 4, "MM\0*", 4);
  Put32_Big(b, 4, first);
  for (uint32_t k = 0; k < cells; ++k) {
    const size_t cell = first + 12 * size_t(k);
    b[cell] = char(entries >> 8);
    b[cell + 1] = char(entries & 0xFF);
  }
  for (uint32_t k = 0; k < directories; ++k)
    Put32_Big(b, first + 12 * size_t(k + entries) + 2, k + 1 < directories ? first + 12 * (k + 1) : 0);
  return b;
}

// Directories of one page kind whose strip lists lie over one pair of arrays, each with a strip count
// of its own (so no two share a list).
std::string Overlapping_Strip_Lists(uint32_t directories, uint32_t strips) {
  std::string b("II*\0", 4);
  const uint32_t offsets_at = 16, counts_at = offsets_at + 4 * strips, data = counts_at + 4 * strips;
  for (uint32_t i = 0; i < strips; ++i) {
    Put32(b, offsets_at + 4 * i, data + i);
    Put32(b, counts_at + 4 * i, 1);
  }
  b.resize(data + strips, '\x01');
  const uint32_t first = uint32_t(b.size());
  Put32(b, 4, first);
  constexpr uint32_t directory_bytes = 2 + 12 * 6 + 4;
  for (uint32_t k = 0; k < directories; ++k) {
    const uint32_t count = strips - k;
    const std::vector<TTag> tags = {{256, 4, 1, 1},
                                    {257, 4, 1, 1},
                                    {258, 3, 1, 8},
                                    {259, 3, 1, 1},
                                    {273, 4, count, offsets_at},
                                    {279, 4, count, counts_at}};
    const uint32_t at = first + k * directory_bytes;
    Put_Directory(b, at, tags, k + 1 < directories ? at + directory_bytes : 0);
  }
  return b;
}

TEST(Hostile_Headers, TiffWalkReadsEachByteAFewTimesAtMost) {
  // Each layout costs directories x entries (or strips) when every directory is read whole: here about a
  // million entries or strips from files of 24 KB and 64 KB.
  TScratch s;
  const std::string directories = s.Write("directories.tif", Overlapping_Directories(1000, 1000));
  const std::string strips = s.Write("strips.tif", Overlapping_Strip_Lists(1000, 2000));
  for (const std::string& path : {directories, strips}) {
    SCOPED_TRACE(path);
    const int64_t size = int64_t(fs::file_size(path));
    const TRead_Result r = Read_Header(path);
    const int64_t entries = TIFF_Entries_Read, strips_read = TIFF_Strips_Read;
    // Entries and strip lists that do not overlap fill at most the file: 12 bytes an entry, 8 a strip.
    EXPECT_LE(entries, 2 * size / 12);
    EXPECT_LE(strips_read, 2 * size / 8);
    EXPECT_FALSE(r.header_ok);
    EXPECT_EQ(r.tables.Refusal,
              "TIFF Read Error: image directories or strip lists overlap one another; the file is damaged.");
  }
  // A walk of pages that do not overlap reads every entry and strip once and is not cut short.
  const std::string pages = s.Write("pages.tif", Overlapping_Strip_Lists(1, 2000));
  const TRead_Result r = Read_Header(pages);
  const int64_t entries = TIFF_Entries_Read, strips_read = TIFF_Strips_Read;
  EXPECT_TRUE(r.header_ok) << r.tables.Refusal;
  EXPECT_EQ(entries, 6);
  EXPECT_EQ(strips_read, 2000);
}

TEST(Hostile_Headers, GiantFilesOfZerosEndAtOnce) {
  TScratch s;
  // Taken as DICOM (first value 0): a run of empty (0000,0000) elements ends the parse as damaged.
  for (const char* name : {"zeros.dcm", "zeros.hdr", "zeros"}) {
    SCOPED_TRACE(name);
    const std::string path = Sparse(s, name, "", Two_GB);
    const int64_t refills = TRead_Window::Thread_Refills();
    const TRead_Result r = Read_Header(path);
    EXPECT_FALSE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_LE(TRead_Window::Thread_Refills() - refills, 4);
  }
  // The same behind a preamble and "DICM".
  const std::string preamble = std::string(128, '\0') + "DICM";
  const int64_t refills = TRead_Window::Thread_Refills();
  EXPECT_FALSE(Read_Header(Sparse(s, "p.dcm", preamble, Two_GB)).header_ok);
  EXPECT_LE(TRead_Window::Thread_Refills() - refills, 4);
}

TEST(Hostile_Headers, TextHeadersPastSixteenMegabytesAreNoHeaders) {
  TScratch s;
  const std::string vb = "VB98\nCUB1\nDataType: Integer\nVoxDims(XYZ): 4 4 4\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"big+orig.HEAD", Afni_Head("44 36 10")},
      {"big.PAR", Par("4 4", 2, {1.0, 1.0})},
      {"big.h33", Crlf({"!INTERFILE :=", "matrix size [1] := 4", "matrix size [2] := 4"})},
      {"big.dat", vb + std::string(5900, ' ')},
  };
  const std::pair<const char*, const char*> formats[] = {
      {"big+orig.HEAD", "AFNI"}, {"big.PAR", "PAR"}, {"big.h33", "Interfile"}, {"big.dat", "VoxBo"}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    // One byte past the limit is refused; the header alone reads.
    const std::string path = Sparse(s, cases[i].first, cases[i].second, Text_Header_Limit + 1);
    const int64_t loaded = TText_Header::Bytes_Loaded();
    TRead_Options o;
    const TRead_Result r = Read_Header(path, o);
    EXPECT_FALSE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.tables.Refusal,
              std::string(formats[i].second) + " header \"" + path + "\" is larger than 16 MB: it is not a header.");
    EXPECT_LE(TText_Header::Bytes_Loaded() - loaded, 65536);  // at most VoxBo's first look
    ASSERT_EQ(::truncate(path.c_str(), off_t(cases[i].second.size())), 0);
    EXPECT_EQ(Read_Header(path).tables.Refusal.find("larger than"), std::string::npos);
  }
  // A 2 GB sparse AFNI header costs no more.
  const std::string giant = Sparse(s, "giant+orig.HEAD", Afni_Head("44 36 10"), Two_GB);
  const int64_t loaded = TText_Header::Bytes_Loaded();
  EXPECT_FALSE(Read_Header(giant).image_ok);
  EXPECT_EQ(TText_Header::Bytes_Loaded() - loaded, 0);
}

}  // namespace
}  // namespace qrn::test
