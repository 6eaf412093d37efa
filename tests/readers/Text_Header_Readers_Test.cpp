// The text header scanner and the readers built on it: Interfile, AFNI, VoxBo, Sun VFF and PAR, with
// headers written in the tests.

#include <algorithm>
#include <sstream>

#include "readers/afni.h"
#include "readers/interfile.h"
#include "readers/par.h"
#include "readers/text_header.h"
#include "readers/voxbo_vff.h"

#include "Dicom_Test_Support.h"

namespace qrn::test {
namespace {

// Lines joined by CR LF, as the scanners meet them in files written on Windows.
std::string Crlf(std::initializer_list<const char*> lines) {
  // Every line, including the last, gets CR LF after it. Since the scanner never reads a buffer's
  // final byte, only the closing LF is lost and the last line keeps all its characters.
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// The information text's lines.
std::vector<std::string> Lines(const std::string& info) { return Info_Lines(info); }

// ---- Scanner ------------------------------------------------------------------------------------

TEST(Text_Header, LinesEndAtCrOrLfAndTheLastByteIsNeverScanned) {
  // "ab" ends at the CR, and the LF right after it yields the empty line. "cd" ends at its LF.
  // "xyz" has no line end, and its final byte is never scanned, so it comes back as "xy".
  TText_Header t;
  t.Set_Buffer("ab\r\ncd\nxyz");
  std::vector<std::string> lines;
  while (!t.At_End()) lines.push_back(t.Next_Line());
  // CR LF yields an empty line; the last line without a line end loses its final character.
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "", "cd", "xy"}));
}

// Each case gives the raw line, the characters that end the key, the key character set, the stop
// word, and the expected key and value. Characters outside the set, such as blanks, dots, '_' and
// '=' in the standard set, are dropped from the key, and the rest are upper-cased.
TEST(Text_Header, KeysKeepOnlyTheirCharacterSet) {
  struct TCase {
    const char* line;
    const char* stop;
    TKey_Set set;
    const char* stop_word;
    const char* key;
    const char* value;
  };
  // The first two cases show that the stop word ends the key only when the whole key equals it.
  // "INTERFILE" stops with its value at " :=", but "ENDOFINTERFILE" runs on to the '='. The two
  // DATASET_DIMENSIONS lines show the AFNI set keeping '=' and '_' where the standard set drops
  // them.
  const TCase cases[] = {
      {"!INTERFILE :=", ";=", TKey_Set::Standard, "INTERFILE", "INTERFILE", " :="},
      {"!END OF INTERFILE :=", ";=", TKey_Set::Standard, "INTERFILE", "ENDOFINTERFILE", ""},
      {"scaling factor (mm/pixel) [1] := 1.5", ";=", TKey_Set::Standard, "", "SCALINGFACTOR(MM/PIXEL)[1]", " 1.5"},
      {".    Max. number of slices/locations    :   9", ":", TKey_Set::Standard, "", "MAXNUMBEROFSLICES/LOCATIONS",
       "   9"},
      {"name = DATASET_DIMENSIONS", "", TKey_Set::AFNI, "", "NAME=DATASET_DIMENSIONS", ""},
      {"name = DATASET_DIMENSIONS", "", TKey_Set::Standard, "", "NAMEDATASETDIMENSIONS", ""},
      {"ncaa", ";=", TKey_Set::Standard, "NCAA", "NCAA", ""},
      {"VoxSizes(XYZ):\t3.75 3.75 5", ":", TKey_Set::Standard, "", "VOXSIZES(XYZ)", "\t3.75 3.75 5"},
  };
  for (const TCase& c : cases) {
    // Value_Start indexes into the original line, not into the normalised key, so the substring
    // keeps the value's leading blanks or tab.
    const TText_Key k = Normalise_Key(c.line, c.stop, c.set, c.stop_word);
    EXPECT_EQ(k.Key, c.key) << c.line;
    // An empty expected value means Value_Start lands at the line's end. This happens for a key
    // ending in '=' and for a stop word that is the whole line.
    EXPECT_EQ(std::string(c.line).substr(k.Value_Start), c.value) << c.line;
  }
}

TEST(Text_Header, NumbersReadTheirLongestValidPrefix) {
  // The number parser takes the longest prefix that forms a number. "3e" and "1.5e+" stop before
  // an exponent without digits. "1,5" takes the comma as a decimal point. Leading blanks are
  // skipped. "1e999", which is out of range for a double, gives 0, as do "abc", "" and "--3".
  const std::pair<const char*, double> cases[] = {
      {"3e", 3},
      {"-54e", -54},
      {"1.5e+", 1.5},
      {"2.767413e-01", 0.2767413},
      {"1,5", 1.5},
      {"abc", 0},
      {"", 0},
      {" 7  ", 7},
      {"+6.614680e-01", 0.661468},
      {"1e999", 0},
      {"4.0e", 4.0},
      {"110.25", 110.25},
      {".5", 0.5},
      {"--3", 0},
      {"1.2.3", 1.2},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(Text_To_Real(text), value) << '"' << text << '"';
  // Text_To_Int rounds halves to even, so 2.5 gives 2 and 3.5 gives 4. A value beyond the 32-bit
  // range, like 1e30, is clamped to INT32_MAX rather than wrapping.
  EXPECT_EQ(Text_To_Int("2.5"), 2);  // halves to even
  EXPECT_EQ(Text_To_Int("3.5"), 4);
  EXPECT_EQ(Text_To_Int("1e30"), INT32_MAX);
}

// ---- Interfile ----------------------------------------------------------------------------------

struct TText_Read {
  // The fields the reader fills in: the header, both flags and the information text. file_name
  // goes in as the header's path and comes back as the data file's path.
  DICOMdata header;
  bool header_ok = false, image_ok = false;
  std::string info, file_name;
};

TText_Read Interfile(const std::string& file) {
  // The result starts from the header path. The readers replace it only when they accept the
  // header, as the AFNI and PAR refusal tests show by getting the path back unchanged.
  TText_Read r;
  r.file_name = file;
  Read_Interfile_Header(r.header, r.header_ok, r.image_ok, r.info, r.file_name, false);
  // The reader's refusal goes out through the shared Unit_Reader_Tables. That is why the tests
  // find the refusal texts among the messages their TSink_Guard collects.
  Show_Refusal(Unit_Reader_Tables, false);
  return r;
}

// The same ten lines serve as the file's content and as the expected information text. The info
// must hold each header line exactly, without its CR LF.
const std::initializer_list<const char*> Ten_Lines = {
    "!INTERFILE :=",
    "name of data file := brain.img",
    "matrix size [1] := 128",
    "matrix size [2] := 128",
    "number of slices := 30",
    "number format := signed integer",
    "number of bytes per pixel := 2",
    "scaling factor (mm/pixel) [1] := 1.5",
    "imagedata byte order := LITTLEENDIAN",
    "!END OF INTERFILE :=",
};

TEST(Interfile, TheTenLineHeader) {
  TScratch s;
  TSink_Guard g;
  // The line written after "!END OF INTERFILE :=" must not reach the info, so reading stops at the
  // end key.
  const std::string h = s.Write("brain.hdr", Crlf(Ten_Lines) + "after := the end\r\n");
  TText_Read r = Interfile(h);
  EXPECT_TRUE(r.header_ok);
  EXPECT_TRUE(r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 128);
  EXPECT_EQ(r.header.Dimension_Y, 128);
  EXPECT_EQ(r.header.Dimension_Z, 30);
  // Two bytes per pixel give 16 allocated and 16 sample bits.
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Sample_Bits, 16);
  EXPECT_EQ(r.header.Little_Endian, 1);
  EXPECT_EQ(r.header.Voxel_Size_X, 1.5);
  // Only matrix axis [1] has a scaling factor, so Y keeps -1.0, the value left for a size the
  // header does not give.
  EXPECT_EQ(r.header.Voxel_Size_Y, -1.0);
  EXPECT_EQ(r.header.Signed_Pixels, 1);  // "signed integer"
  // There is no starting-block or offset key, so the data starts at byte 0 of the data file.
  EXPECT_EQ(r.header.Data_Offset, 0);
  // No data file yet: the name as the header gives it, upper-cased, in the header's folder.
  EXPECT_EQ(r.file_name, s.Path("BRAIN.IMG"));
  EXPECT_EQ(Lines(r.info), std::vector<std::string>(Ten_Lines.begin(), Ten_Lines.end()));
  EXPECT_TRUE(g.sink.shown.empty());
  // With the data file present, its real name (letter case ignored).
  s.Write("brain.img", std::string(64, '\0'));
  // Once brain.img exists in the header's folder, the lookup ignores letter case and returns the
  // name as it is on disk instead of the upper-cased one.
  EXPECT_EQ(Interfile(h).file_name, s.Path("brain.img"));
}

TEST(Interfile, DataFileNamesWrittenElsewhere) {
  TScratch s;
  TSink_Guard g;
  // The value is upper-cased; only its last element counts, found in the header's own folder without
  // regard to letter case (a name written on Windows separates its folders with backslashes).
  fs::create_directory(s.Path("SUB"));
  s.Write("SUB/brain.img", "elsewhere");
  const std::string data = s.Write("brain.img", "x");
  const std::string blanks = s.Write("blank.img", "x");
  EXPECT_EQ(Interfile(s.Write("a.h33", Crlf({"!INTERFILE :=", "name of data file := sub\\Brain.IMG"}))).file_name,
            data);
  EXPECT_EQ(Interfile(s.Write("d.h33", Crlf({"!INTERFILE :=", "name of data file := ../SUB/brain.img"}))).file_name,
            data);
  // The two blanks after "blank.img" do not stop the lookup from finding blank.img.
  EXPECT_EQ(Interfile(s.Write("b.h33", Crlf({"!INTERFILE :=", "name of data file := blank.img  "}))).file_name, blanks);
  // Nothing found: the name as the header gives it.
  EXPECT_EQ(Interfile(s.Write("c.h33", Crlf({"!INTERFILE :=", "name of data file := none.img "}))).file_name,
            s.Path("NONE.IMG "));
}

// The matrix size of a header that describes an image (one without it is refused).
const std::initializer_list<const char*> Matrix_4x4 = {"matrix size [1] := 4", "matrix size [2] := 4"};

// Each case adds the 4 x 4 matrix so the header describes an image. Dimension_Z defaults to 1,
// Little_Endian to 0 and Voxel_Size_Z to -1.
TEST(Interfile, KeyTable) {
  TScratch s;
  TSink_Guard g;
  struct TCase {
    std::initializer_list<const char*> lines;
    int32_t offset, z;
    int little;
    double size_z;
  };
  // Starting block 2 gives offset 4096, a block of 2048 bytes. When "data offset in bytes" is also
  // given, its 100 wins. A byte order written with a blank, "little endian", does not set
  // Little_Endian, while "LITTLEENDIAN" does in the ten-line test.
  const TCase cases[] = {
      {{"!INTERFILE :=", "data starting block := 2"}, 4096, 1, 0, -1},
      {{"!INTERFILE :=", "data starting block := 2", "data offset in bytes := 100"}, 100, 1, 0, -1},
      {{"!INTERFILE :=", "imagedata byte order := little endian"}, 0, 1, 0, -1},  // the blank counts
      {{"!INTERFILE :=", "total number of images := 7", "slice thickness := 2.5"}, 0, 7, 0, 2.5},
      {{"!INTERFILE :=", "matrix size [3] := 9", "scaling factor (mm/pixel) [z] := 3"}, 0, 9, 0, 3},
  };
  for (const TCase& c : cases) {
    const TText_Read r = Interfile(s.Write("k.h33", Crlf(c.lines) + Crlf(Matrix_4x4)));
    EXPECT_TRUE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.header.Data_Offset, c.offset);
    EXPECT_EQ(r.header.Dimension_Z, c.z);
    EXPECT_EQ(r.header.Little_Endian, c.little);
    EXPECT_EQ(r.header.Voxel_Size_Z, c.size_z);
  }
  EXPECT_TRUE(g.sink.shown.empty());
}

// Each case checks both flags, Float_Data and the exact messages shown. An empty message means
// nothing may be shown. The sink guard is made inside the loop, so each case sees only its own
// messages.
TEST(Interfile, RefusalsAndWarnings) {
  TScratch s;
  struct TCase {
    std::initializer_list<const char*> lines;
    bool header_ok, image_ok;
    std::string message;  // empty: none
    uint8_t float_data;
  };
  const std::string data = s.Path("D.I33");
  // Four bytes per pixel without a number format count as 32-bit integers. Header and volume are
  // read, but the image is refused. With "short float" the same width counts as floating point and
  // sets Float_Data. ASCII data refuses the header itself.
  const TCase cases[] = {
      // Unsigned 16-bit integers are read as unsigned.
      {{"!INTERFILE :=", "number format := unsigned integer", "number of bytes per pixel := 2"}, true, true, "", 0},
      {{"!INTERFILE :=", "number format := unsigned integer", "number of bytes per pixel := 1"}, true, true, "", 0},
      {{"!INTERFILE :=", "name of data file := d.i33", "number of bytes per pixel := 4"},
       true,
       false,
       "Interfile image with 32-bit integer samples: this software reads 8- and 16-bit integer samples only.",
       0},
      {{"!INTERFILE :=", "number format := short float", "number of bytes per pixel := 4"},
       true,
       false,
       "Interfile image with 32-bit floating point samples: this software reads 8- and 16-bit integer samples only.",
       1},
      {{"!INTERFILE :=", "number format := ASCII"},
       false,
       true,
       "This software can not convert Interfile ASCII data type.",
       0},
      {{"; comment", "!INTERFILE :="}, false, true, "Interfile header does not begin with the INTERFILE key.", 0},
  };
  for (const TCase& c : cases) {
    TSink_Guard g;
    const TText_Read r = Interfile(s.Write("r.h33", Crlf(c.lines) + Crlf(Matrix_4x4)));
    EXPECT_EQ(r.header_ok, c.header_ok) << c.message;
    EXPECT_EQ(r.image_ok, c.image_ok) << c.message;
    EXPECT_EQ(r.header.Float_Data, c.float_data);
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
  }
  // A comment first: nothing read, no text.
  EXPECT_TRUE(Interfile(s.Write("c.h33", Crlf({"; comment", "!INTERFILE :="}))).info.empty());
}

// ---- AFNI ---------------------------------------------------------------------------------------

// One attribute as AFNI writes it: type, name and count lines, the values, and an empty line.
std::string Attribute(const char* type, const char* name, const char* values) {
  // The leading newline puts an empty line before each type line, so attributes joined together
  // follow AFNI's layout of blank-separated blocks. The test of the example relies on this to end
  // DELTA's value line.
  return std::string("\ntype = ") + type + "\nname = " + name + "\ncount = 5\n" + values + "\n";
}

TText_Read Afni(const std::string& file, bool silent = false) {
  TText_Read r;
  r.file_name = file;
  // silent is passed both to the reader and to Show_Refusal, so the nibabel samples below show
  // nothing even when refused.
  Read_AFNI_Header(r.header, r.header_ok, r.image_ok, r.info, r.file_name, silent);
  Show_Refusal(Unit_Reader_Tables, silent);
  return r;
}

TEST(AFNI, TheHeaderOfTheExample) {
  TScratch s;
  TSink_Guard g;
  // BRICK_TYPES 1 gives 16-bit signed samples, and BYTEORDER_STRING LSB_FIRST gives little-endian.
  // DATASET_RANK's second value, 12, becomes the volume count.
  const std::string head =
      s.Write("anat+orig.HEAD", Attribute("integer-attribute", "DATASET_DIMENSIONS", " 64 64 36 0 0") +
                                    Attribute("integer-attribute", "BRICK_TYPES", " 1") +
                                    Attribute("string-attribute", "BYTEORDER_STRING", "'LSB_FIRST~") +
                                    Attribute("float-attribute", "DELTA", " -3.5 3.5 4.0") +
                                    Attribute("float-attribute", "ORIGIN", " 110.25 -110.25 -60.0") +
                                    Attribute("integer-attribute", "DATASET_RANK", " 3 12 0 0 0"));
  const TText_Read r = Afni(head);
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 64);
  EXPECT_EQ(r.header.Dimension_Y, 64);
  EXPECT_EQ(r.header.Dimension_Z, 36);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Largest_Pixel, 65535);
  EXPECT_EQ(r.header.Signed_Pixels, 1);
  EXPECT_EQ(r.header.Little_Endian, 1);
  // The last value of DELTA is followed by an empty line and "type": read as "4.0e", it is 4.0.
  EXPECT_EQ(r.header.Voxel_Size_X, 3.5);
  EXPECT_EQ(r.header.Voxel_Size_Y, 3.5);
  EXPECT_EQ(r.header.Voxel_Size_Z, 4.0);
  // The origin in voxels comes from ORIGIN over DELTA: 110.25 / 3.5 = 31.5, which rounds half to
  // even to 32. Y gives 32 as well from -110.25 / 3.5, and Z gives 15 from -60.0 / 4.0.
  EXPECT_EQ(r.header.Origin_X, 32);  // 31.5 to even
  EXPECT_EQ(r.header.Origin_Y, 32);
  EXPECT_EQ(r.header.Origin_Z, 15);
  EXPECT_EQ(r.header.Volumes, 12);
  EXPECT_EQ(r.header.Shown_Part, "the first of 12 sub-bricks");
  // With no data file present, the name is the header's with ".HEAD" replaced by ".brik".
  EXPECT_EQ(r.file_name, s.Path("anat+orig.brik"));
  const std::vector<std::string> lines = Lines(r.info);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SB_FIRST~"), lines.end());
  EXPECT_TRUE(g.sink.shown.empty());
  // The data file as AFNI names it.
  s.Write("anat+orig.BRIK", "x");
  // Once anat+orig.BRIK exists, its actual letter case is returned.
  EXPECT_EQ(Afni(head).file_name, s.Path("anat+orig.BRIK"));
}

TEST(AFNI, OriginsByteOrderTypesAndRefusals) {
  TScratch s;
  // There is no ORIGIN or DELTA, so the origins fall back to the volume's centre: 64 / 2 = 32 for
  // X and Y, and 35 / 2 = 17.5, rounded half to even to 18, for Z. Without BRICK_TYPES, samples
  // stay 16-bit.
  const std::string dims = Attribute("integer-attribute", "DATASET_DIMENSIONS", " 64 64 35 0 0");
  {
    TSink_Guard g;
    const TText_Read r =
        Afni(s.Write("a.HEAD", dims + Attribute("string-attribute", "BYTEORDER_STRING", "'MSB_FIRST~")));
    EXPECT_EQ(r.header.Origin_X, 32);
    EXPECT_EQ(r.header.Origin_Y, 32);
    EXPECT_EQ(r.header.Origin_Z, 18);
    EXPECT_EQ(r.header.Little_Endian, 0);
    EXPECT_EQ(r.header.Bits_Allocated, 16);
    EXPECT_TRUE(r.image_ok);
  }
  {
    TSink_Guard g;
    // BRICK_TYPES 3 is read as 32-bit floating point. The header is accepted but the image is
    // refused with the shared message about sample widths.
    const TText_Read r = Afni(s.Write("f.HEAD", dims + Attribute("integer-attribute", "BRICK_TYPES", " 3")));
    EXPECT_EQ(r.header.Bits_Allocated, 32);
    EXPECT_EQ(r.header.Float_Data, 1);
    EXPECT_TRUE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{"AFNI image with 32-bit floating point samples: this software "
                                                  "reads 8- and 16-bit integer samples only."});
  }
  {
    TSink_Guard g;
    // BRICK_TYPES 2 is refused as unsupported. Reading stops there, so the DELTA attribute after
    // it never sets the voxel size.
    const TText_Read r = Afni(s.Write("u.HEAD", dims + Attribute("integer-attribute", "BRICK_TYPES", " 2") +
                                                    Attribute("float-attribute", "DELTA", " 9 9 9")));
    EXPECT_FALSE(r.image_ok);
    EXPECT_EQ(r.header.Voxel_Size_X, -1.0);  // the scan ended at the brick types
    EXPECT_EQ(g.Texts(), std::vector<std::string>{"Unsupported AFNI BRICK_TYPES: 2"});
  }
  {
    TSink_Guard g;
    // The file is not named *.HEAD. It is refused as a header without touching the file name or
    // the info, and image_ok stays true.
    const std::string not_head = s.Write("a.txt", dims);
    const TText_Read r = Afni(not_head);
    EXPECT_FALSE(r.header_ok);
    EXPECT_TRUE(r.image_ok);
    EXPECT_EQ(r.file_name, not_head);
    EXPECT_TRUE(r.info.empty());
  }
}

TEST(AFNI, TheFirstSubBricksFactorAndTimeAxis) {
  // The first sub-brick loads: its factor (0: none) scales the values, and the part shown names time
  // points where the header gives a time axis. A factor that is no number refuses the file by name.
  TScratch s;
  // Every case shares this 4 x 4 x 2 volume. Only the attributes added after it differ.
  const std::string dims = Attribute("integer-attribute", "DATASET_DIMENSIONS", " 4 4 2 0 0");
  const struct {
    std::string attributes;
    float slope;
    const char* part;
    std::string refusal;
  } cases[] = {
      {"", 1.0f, "", ""},
      {Attribute("integer-attribute", "DATASET_RANK", " 3 3 0 0 0") +
           Attribute("float-attribute", "BRICK_FLOAT_FACS", " 0.5 2 0"),
       0.5f, "the first of 3 sub-bricks", ""},
      {Attribute("integer-attribute", "DATASET_RANK", " 3 3 0 0 0") +
           Attribute("integer-attribute", "TAXIS_NUMS", " 3 2 77002 -999 -999") +
           Attribute("float-attribute", "BRICK_FLOAT_FACS", " 0 2 0"),
       1.0f, "the first of 3 time points", ""},
      {Attribute("float-attribute", "BRICK_FLOAT_FACS", " -3.883363e-08"), -3.883363e-08f, "", ""},
      {Attribute("float-attribute", "BRICK_FLOAT_FACS", " nan"), 1.0f, "",
       "AFNI BRICK_FLOAT_FACS is \"nan\": not a scale this software can apply."},
      {Attribute("float-attribute", "BRICK_FLOAT_FACS", " 1e999 1"), 1.0f, "",
       "AFNI BRICK_FLOAT_FACS is \"1e999\": not a scale this software can apply."},
      {Attribute("float-attribute", "BRICK_FLOAT_FACS", " -1e39"), 1.0f, "",
       "AFNI BRICK_FLOAT_FACS is -1e+39: not a scale this software can apply."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    TSink_Guard g;
    const TText_Read r = Afni(s.Write("f+orig.HEAD", dims + c.attributes));
    EXPECT_TRUE(r.header_ok);
    EXPECT_EQ(r.image_ok, c.refusal.empty());
    EXPECT_EQ(g.Texts(), Expected_Messages(c.refusal));
    EXPECT_EQ(r.header.Rescale_Slope, c.slope);
    // Whatever the factor, the intercept stays 0.
    EXPECT_EQ(r.header.Rescale_Intercept, 0.0f);
    EXPECT_EQ(r.header.Shown_Part, c.part);
  }
}

TEST(AFNI, NibabelSampleHeaders) {
  const std::string data = "/usr/lib/python3/dist-packages/nibabel/tests/data/";
  // Read silently, so only the header fields are checked. Any refusal shows no message.
  const TText_Read scaled = Afni(data + "scaled+tlrc.HEAD", true);
  EXPECT_EQ(scaled.header.Bits_Allocated, 16);  // "1e" would have read 0: 8 bits
  EXPECT_EQ(scaled.header.Voxel_Size_Z, 3.0);
  const TText_Read example = Afni(data + "example4d+orig.HEAD", true);
  EXPECT_EQ(example.header.Dimension_Z, 25);
  EXPECT_EQ(example.header.Volumes, 3);
  EXPECT_EQ(example.header.Voxel_Size_Z, 3.0);
}

// ---- VoxBo and Sun VFF -------------------------------------------------------------------------

TText_Read VoxBo(const std::string& file) {
  TText_Read r;
  r.file_name = file;
  // Like the other wrappers, this one passes the header path in file_name and forwards the
  // reader's refusal to the sink.
  Read_VoxBo_Header(r.header, r.header_ok, r.image_ok, r.info, r.file_name, false);
  Show_Refusal(Unit_Reader_Tables, false);
  return r;
}

TText_Read VFF(const std::string& file) {
  TText_Read r;
  r.file_name = file;
  Read_VFF_Header(r.header, r.header_ok, r.image_ok, r.info, r.file_name, false);
  Show_Refusal(Unit_Reader_Tables, false);
  return r;
}

std::string VoxBo_File(const std::string& type_line, const std::string& fields) {
  // The "VB98" signature, the type line, the field lines, then a form feed and newline that end
  // the header, followed by 64 bytes of sample data.
  return "VB98\n" + type_line + "\n" + fields + "\f\n" + std::string(64, '\x01');
}

TEST(VoxBo, TheHeaderOfTheExample) {
  TScratch s;
  TSink_Guard g;
  // Integer gives 16-bit signed samples, and lsbfirst gives little-endian. The tab after the
  // VoxDims key is allowed as the value's start.
  const std::string text = VoxBo_File(
      "CUB1", "DataType: Integer\nVoxDims(XYZ):\t64 64 24\nVoxSizes(XYZ): 3.75 3.75 5\nByteorder: lsbfirst\n");
  const TText_Read r = VoxBo(s.Write("a.cub", text));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Signed_Pixels, 1);
  EXPECT_EQ(r.header.Dimension_X, 64);
  EXPECT_EQ(r.header.Dimension_Z, 24);
  EXPECT_EQ(r.header.Voxel_Size_X, 3.75);
  EXPECT_EQ(r.header.Voxel_Size_Z, 5.0);
  EXPECT_EQ(r.header.Little_Endian, 1);
  EXPECT_EQ(r.header.Reader_Mark, 1);
  // The data starts right after the form feed and its newline.
  EXPECT_EQ(r.header.Data_Offset, int32_t(text.find("\f\n") + 2));
  EXPECT_EQ(Lines(r.info).front(), "VB98");
  // Six lines: the signature, the type and the four fields. The form feed line is not part of the
  // info.
  EXPECT_EQ(Lines(r.info).size(), 6u);
  EXPECT_TRUE(g.sink.shown.empty());
}

TEST(VoxBo, DataTypesSizesAndRefusals) {
  TScratch s;
  struct TCase {
    std::string type_line, fields;
    bool header_ok, image_ok;
    int32_t bits;
    std::string message;
  };
  // Data type names are matched without regard to letter case. "byte" in any case gives 8 bits.
  // Double and int32 set their widths but refuse the image. An unknown type is named upper-cased
  // and leaves the 16-bit default. A type line other than CUB1 refuses the header.
  const TCase cases[] = {
      {"CUB1", "DataType: byte\n", true, true, 8, ""},
      {"CUB1", "DataType: Byte\n", true, true, 8, ""},
      {"CUB1", "DataType: BYTE\n", true, true, 8, ""},
      {"CUB1", "DataType: Double\n", true, false, 64,
       "VoxBo image with 64-bit floating point samples: this software reads 8- and 16-bit integer samples only."},
      {"CUB1", "DataType: int32\n", true, false, 32,
       "VoxBo image with 32-bit integer samples: this software reads 8- and 16-bit integer samples only."},
      {"CUB1", "DataType: complex\n", true, false, 16, "Unknown VoxBo data format: COMPLEX"},
      {"TES1", "DataType: byte\n", false, false, 16,
       "This software can not read this kind of VoxBo image. (Type:\"TES1\")"},
  };
  for (const TCase& c : cases) {
    TSink_Guard g;
    const TText_Read r = VoxBo(s.Write("t.cub", VoxBo_File(c.type_line, c.fields)));
    EXPECT_EQ(r.header_ok, c.header_ok) << c.fields;
    EXPECT_EQ(r.header_ok && r.image_ok, c.image_ok) << c.fields;
    EXPECT_EQ(r.header.Bits_Allocated, c.bits) << c.fields;
    EXPECT_EQ(g.Texts(), Expected_Messages(c.message));
  }
  {
    TSink_Guard g;
    // With only two voxel sizes given, Z keeps its default of 1.0.
    const TText_Read r = VoxBo(s.Write("two.cub", VoxBo_File("CUB1", "VoxSizes(XYZ): 2 3\n")));
    EXPECT_EQ(r.header.Voxel_Size_X, 2.0);
    EXPECT_EQ(r.header.Voxel_Size_Z, 1.0);
  }
  {
    TSink_Guard g;
    // Reading stops at an unknown type line, so the info holds only the signature.
    const TText_Read r = VoxBo(s.Write("tes.cub", VoxBo_File("TES1", "")));
    EXPECT_EQ(Lines(r.info), std::vector<std::string>{"VB98"});
  }
  {
    TSink_Guard g;
    // Without the form feed line, the header has no end and is refused.
    const TText_Read r = VoxBo(s.Write("open.cub", "VB98\nCUB1\nDataType: byte\n"));
    EXPECT_FALSE(r.header_ok);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{"Unable to find the end of the VoxBo header."});
  }
}

// "ncaa" is the first line the VFF reader checks, and each field ends with ';'.
const std::initializer_list<const char*> VFF_Lines = {
    "ncaa", "rank=3;", "type=raster;", "format=slice;", "bits=16;", "size=128 128 60;", "aspect=1.0 1.0 2.5;",
};

TEST(VFF, TheSevenLineHeader) {
  TScratch s;
  TSink_Guard g;
  std::string text;
  for (const char* l : VFF_Lines) text += std::string(l) + "\n";
  text += "\f\n" + std::string(100, '\0');
  const TText_Read r = VFF(s.Write("a.vff", text));
  // The sizes come from "size=" and Z's voxel size from the third "aspect=" value. Little_Endian
  // stays 0, so samples are big-endian.
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Dimension_X, 128);
  EXPECT_EQ(r.header.Dimension_Y, 128);
  EXPECT_EQ(r.header.Dimension_Z, 60);
  EXPECT_EQ(r.header.Voxel_Size_Z, 2.5);
  EXPECT_EQ(r.header.Little_Endian, 0);
  // As with VoxBo, the data starts after the form feed and the newline that follows it.
  EXPECT_EQ(r.header.Data_Offset, int32_t(text.find('\f') + 2));
  // The info starts with the format's title line, followed by each header line as written.
  std::vector<std::string> expected{"Sun VFF Volume File Format"};
  expected.insert(expected.end(), VFF_Lines.begin(), VFF_Lines.end());
  EXPECT_EQ(Lines(r.info), expected);
  EXPECT_TRUE(g.sink.shown.empty());
}

TEST(VFF, BitsFormFeedAndWideSamples) {
  TScratch s;
  TSink_Guard g;
  // An empty "bits=" value leaves 8-bit samples.
  EXPECT_EQ(VFF(s.Write("b.vff", "ncaa\nbits=;\nsize=4 4 4;\n\f\n0123")).header.Bits_Allocated, 8);
  const TText_Read early = VFF(s.Write("e.vff", "ncaa\n\f\n" + std::string(40, '\0')));  // form feed at 6
  EXPECT_FALSE(early.header_ok);
  EXPECT_TRUE(early.info.empty());
  // Here 3000 blanks push any form feed past the first 2047 bytes, so the header has no valid end.
  const TText_Read none = VFF(s.Write("n.vff", "ncaa\nbits=16;\n" + std::string(3000, ' ')));
  EXPECT_FALSE(none.header_ok);
  const std::string no_end = "Sun VFF header without a valid end (a form feed after its first line, within its "
                             "first 2047 bytes).";
  // Both refusals show the same text, once each.
  EXPECT_EQ(g.Texts(), std::vector<std::string>({no_end, no_end}));
  // Clearing the captured messages lets the check below see only the wide-sample refusal.
  g.sink.shown.clear();
  const TText_Read wide = VFF(s.Write("w.vff", "ncaa\nbits=32;\nsize=4 4 4;\n\f\n0123"));
  EXPECT_TRUE(wide.header_ok);
  EXPECT_FALSE(wide.image_ok);
  EXPECT_EQ(g.Texts(), std::vector<std::string>{
                           "Sun VFF image with 32-bit integer samples: this software reads 8- and 16-bit integer "
                           "samples only."});
}

TEST(VoxBo_VFF, SmallFilesAreTakenByTheirSignature) {
  // A 4 x 4 x 4 VoxBo cube of 132 bytes and a 2 x 1 x 1 VFF volume of 29 bytes, through the dispatcher.
  TScratch s;
  // The cube header is 68 bytes, so 132 - 68 = 64 bytes of data follow, exactly 4 x 4 x 4 samples
  // of one byte. The VFF header is 27 bytes, and 2 data bytes make the 29-byte file.
  const std::string cube = "VB98\nCUB1\nDataType: Byte\nVoxDims(XYZ): 4 4 4\nVoxSizes(XYZ): 1 1 2\n\f\n";
  const std::string vff = "ncaa\nbits=8;\nsize=2 1 1;\n\f\n";
  struct TCase {
    std::string name, bytes;
    int32_t x, y, z, offset;
  };
  const TCase cases[] = {
      {"small.cub", cube + std::string(132 - cube.size(), '\x05'), 4, 4, 4, int32_t(cube.size())},
      {"small.vff", vff + "\x01\x02", 2, 1, 1, int32_t(vff.size())},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = s.Write(c.name, c.bytes);
    // Read_Header picks the reader from the file itself. These files are small, but both must
    // still be read as images.
    const TRead_Result r = Read_Header(path);
    EXPECT_TRUE(r.header_ok && r.image_ok) << r.tables.Refusal;
    EXPECT_EQ(r.header.Dimension_X, c.x);
    EXPECT_EQ(r.header.Dimension_Y, c.y);
    EXPECT_EQ(r.header.Dimension_Z, c.z);
    EXPECT_EQ(r.header.Bits_Allocated, 8);
    EXPECT_EQ(r.header.Data_Offset, c.offset);
    // The bytes after the offset must exactly fill the volume at 8 bits per sample.
    EXPECT_EQ(int64_t(c.bytes.size()) - c.offset, int64_t(c.x) * c.y * c.z);
  }
}

// ---- PAR ----------------------------------------------------------------------------------------

TText_Read PAR(const std::string& file) {
  TText_Read r;
  r.file_name = file;
  Read_PAR_Header(r.header, r.header_ok, r.image_ok, r.info, r.file_name, false);
  Show_Refusal(Unit_Reader_Tables, false);
  return r;
}

// An image line of the old layout: slope in column 9, pixel spacing in 23 and 24.
std::string Image_Line(double slope, int columns = 24) {
  std::string line;
  for (int c = 1; c <= columns; ++c) {
    std::string v = c == 9 ? Format_General(slope, 6) : (c == 23 || c == 24) ? "0.9375" : std::to_string(c);
    line += " " + v;
  }
  return line + "\r\n";
}

std::string PAR_Text(const std::string& general, const std::string& images) {
  // The description line must be first. A "#" line separates the general lines from the image
  // lines.
  return "# === DATA DESCRIPTION FILE ======================\r\n#\r\n" + general + "#\r\n" + images;
}

// 20 slices, one dynamic, 16-bit pixels and a 256 x 256 reconstruction.
const std::string General_Lines =
    ".    Max. number of slices/locations    :   20\r\n"
    ".    Max. number of dynamics            :   1\r\n"
    ".    Image pixel size [8 or 16 bits]    :   16\r\n"
    ".    Recon resolution (x, y)            :   256  256\r\n";

TEST(PAR, TheExampleOfTheOldLayout) {
  TScratch s;
  TSink_Guard g;
  std::string images;
  // A comment and an empty line after the sixth image line must not break the run of image lines.
  for (int i = 0; i < 20; ++i) images += Image_Line(1.0) + (i == 5 ? "# comment\r\n\r\n" : "");
  const TText_Read r =
      PAR(s.Write("scan.par", PAR_Text(General_Lines + ".    Slice thickness [mm]               :   5.000\r\n"
                                                       ".    Slice gap [mm]                     :   1.000\r\n",
                                       images)));
  EXPECT_TRUE(r.header_ok && r.image_ok);
  EXPECT_EQ(r.header.Dimension_X, 256);
  EXPECT_EQ(r.header.Dimension_Y, 256);
  EXPECT_EQ(r.header.Dimension_Z, 20);
  EXPECT_EQ(r.header.Volumes, 1);
  EXPECT_EQ(r.header.Bits_Allocated, 16);
  EXPECT_EQ(r.header.Voxel_Size_X, 0.9375);
  // The Z size is the slice thickness plus the gap: 5.000 + 1.000 = 6.0.
  EXPECT_EQ(r.header.Voxel_Size_Z, 6.0);
  EXPECT_EQ(r.header.Rescale_Slope, 1.0f);
  EXPECT_EQ(r.header.Rescale_Intercept, 8.0f);  // the column before the slope
  EXPECT_EQ(r.header.Shown_Part, "");
  EXPECT_EQ(r.header.Little_Endian, 1);
  // The data file name is the parameter file's with ".rec" in place of ".par".
  EXPECT_EQ(r.file_name, s.Path("scan.rec"));
  // The info joins its lines with CR. Voxel sizes are printed with two decimals, so 0.9375 shows
  // as 0.94.
  EXPECT_EQ(r.info, "PAR/REC Format\rXYZ dim: 256/256/20\rVolumes: 1\rXYZ mm: 0.94/0.94/6.00");
  EXPECT_TRUE(g.sink.shown.empty());
}

TEST(PAR, EdgesAndRefusals) {
  TScratch s;
  {
    TSink_Guard g;
    // The second line has only 20 columns. The spacing is taken from the last image line, so X
    // ends up 0.0, while the slope from both lines is 2.0.
    const TText_Read r = PAR(s.Write("a.par", PAR_Text(General_Lines, Image_Line(2.0) + Image_Line(2.0, 20))));
    EXPECT_EQ(r.header.Voxel_Size_Z, 1.0);  // no thickness, no gap
    EXPECT_EQ(r.header.Voxel_Size_X, 0.0);  // the last line has fewer than 24 numbers
    EXPECT_EQ(r.header.Rescale_Slope, 2.0f);
    EXPECT_TRUE(r.image_ok);
  }
  {
    TSink_Guard g;
    // Two image lines with slopes 1.0 and 1.5 abort the conversion. A single line with slope 1.5
    // does not.
    const TText_Read r = PAR(s.Write("v.par", PAR_Text(General_Lines, Image_Line(1.0) + Image_Line(1.5))));
    EXPECT_FALSE(r.header_ok && r.image_ok);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{
                             "Warning: PAR file conversion is being aborted: scaling slope varies between slices."});
    EXPECT_TRUE(PAR(s.Write("one.par", PAR_Text(General_Lines, Image_Line(1.5)))).image_ok);
  }
  {
    TSink_Guard g;
    // Without "Recon resolution", the header is accepted but the image is refused.
    const TText_Read r = PAR(s.Write("n.par", PAR_Text(".    Max. number of slices/locations    :   20\r\n", "")));
    EXPECT_TRUE(r.header_ok);
    EXPECT_FALSE(r.image_ok);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{"This PAR file gives no recon resolution."});
  }
  {
    TSink_Guard g;
    // The empty line before the description line refuses the header. The file name and the info
    // stay as they were.
    const TText_Read r = PAR(s.Write("t.par", "\r\nsome text\r\n# === DATA DESCRIPTION FILE ===\r\n" + General_Lines));
    EXPECT_FALSE(r.header_ok);
    EXPECT_TRUE(r.image_ok);
    EXPECT_TRUE(r.info.empty());
    EXPECT_EQ(r.file_name, s.Path("t.par"));
    EXPECT_EQ(g.Texts(), std::vector<std::string>{"PAR header does not begin with its DATA DESCRIPTION FILE line."});
  }
}

// nibabel's phantom parameter file (9 slices x 3 dynamics, dynamic after dynamic) with its image lines
// passed through `edit`.
std::string Phantom_With(void (*edit)(std::vector<std::string>&)) {
  // Each line is sorted by its first non-blank character. Lines starting with a digit are image
  // lines. Any other line goes before the images if no image line has come yet, and after them
  // otherwise.
  const std::string text = Read_File("/usr/lib/python3/dist-packages/nibabel/tests/data/phantom_EPI_asc_CLEAR_2_1.PAR");
  std::string before, after;
  std::vector<std::string> images;
  for (size_t at = 0; at < text.size();) {
    // When no newline follows, find gives npos. The min clamps it to the last byte, so the final
    // line runs to the end of the text.
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] >= '0' && line[first] <= '9')
      images.push_back(line);
    else
      (images.empty() ? before : after) += line;
    at = end;
  }
  // The edit sees only the image lines. The text before and after them is rebuilt around whatever
  // the edit leaves.
  edit(images);
  std::string out = before;
  for (const std::string& line : images) out += line;
  return out + after;
}

TEST(PAR, FilesOfMoreImagesThanSlicesSayWhichAreShown) {
  TScratch s;
  TSink_Guard g;
  // The old layout: the first Z images are the volume.
  std::string images;
  // In the old layout, 40 image lines with 20 slices: the first 20 images are shown as the volume.
  for (int i = 0; i < 40; ++i) images += Image_Line(1.0);
  EXPECT_EQ(PAR(s.Write("old.par", PAR_Text(General_Lines, images))).header.Shown_Part,
            "the volume of its first 20 images (of 40)");
  // Later layouts: the first image of each slice, named by the one key that tells a slice's images apart.
  const struct {
    const char* name;
    void (*edit)(std::vector<std::string>&);
    const char* part;
  } cases[] = {
      {"as written", [](std::vector<std::string>&) {}, "the first of 3 dynamics"},
      // Slice 9 lacks its last dynamic.
      {"one short", [](std::vector<std::string>& l) { l.pop_back(); }, "the first image of each slice"},
      // The first image of each slice is its last dynamic.
      {"reversed", [](std::vector<std::string>& l) { std::reverse(l.begin(), l.end()); },
       "the first of 3 images of each slice"},
      // Echo 2 for dynamic 2: two keys vary.
      {"two keys",
       [](std::vector<std::string>& l) {
         for (size_t i = 9; i < 18; ++i) {
           std::istringstream in(l[i]);
           std::string word, line;
           for (int column = 1; in >> word; ++column) line += " " + (column == 2 ? "2" : word);
           l[i] = line + "\n";
         }
       },
       "the first of 3 images of each slice"},
  };
  for (const auto& c : cases) {
    // Each edited file must still be read as a 9-slice image. Only the description of the shown
    // part changes.
    const TText_Read r = PAR(s.Write("phantom.PAR", Phantom_With(c.edit)));
    EXPECT_TRUE(r.header_ok && r.image_ok) << c.name;
    EXPECT_EQ(r.header.Dimension_Z, 9) << c.name;
    EXPECT_EQ(r.header.Shown_Part, c.part) << c.name;
  }
  EXPECT_TRUE(g.sink.shown.empty());
}

TEST(PAR, NibabelFilesOfVersionsFourToFourTwo) {
  // Every one of these gives its resolution, bits, slope and spacing per image.
  const std::string data = "/usr/lib/python3/dist-packages/nibabel/tests/data/";
  struct TCase {
    const char* name;
    int32_t x, y, z;
    double size_x, size_z;
    float slope;
  };
  const TCase cases[] = {
      {"phantom_EPI_asc_CLEAR_2_1.PAR", 64, 64, 9, 3.75, 8.0, 1.29035f},
      {"phantom_fake_v4.PAR", 64, 64, 9, 3.75, 8.0, 1.29035f},
      {"phantom_fake_v4_1.PAR", 64, 64, 9, 3.75, 8.0, 1.29035f},
      {"DTIv40.PAR", 80, 80, 10, 1.912, 12.33, 22.15092f},
  };
  for (const TCase& c : cases) {
    const TText_Read r = PAR(data + c.name);
    EXPECT_TRUE(r.header_ok && r.image_ok) << c.name;
    EXPECT_EQ(r.header.Dimension_X, c.x) << c.name;
    EXPECT_EQ(r.header.Dimension_Y, c.y) << c.name;
    EXPECT_EQ(r.header.Dimension_Z, c.z) << c.name;
    EXPECT_EQ(r.header.Bits_Allocated, 16) << c.name;
    // Spacing is compared within 1e-9 and slice size within 1e-5. The slope must match the float
    // exactly.
    EXPECT_NEAR(r.header.Voxel_Size_X, c.size_x, 1e-9) << c.name;
    EXPECT_NEAR(r.header.Voxel_Size_Z, c.size_z, 1e-5) << c.name;
    EXPECT_EQ(r.header.Rescale_Slope, c.slope) << c.name;
  }
}

}  // namespace
}  // namespace qrn::test
