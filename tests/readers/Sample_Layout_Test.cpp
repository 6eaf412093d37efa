// Sample layouts the study cannot show (samples per pixel other than 1, 3 or 4, colour samples over 8
// bits, bits per sample other than 8, 12 or 16) are refused by every reader with one refusal naming the
// format and the layout; the layouts the study shows still read. DICOM files without an image say what
// they are, and a bit depth the DICOM parse refuses gives its refusal once, not a message and a refusal.

#include "Dicom_Test_Support.h"
#include "readers/Scanner_Fixtures.h"
#include "readers/analyze.h"

namespace qrn::test {
namespace {

const char* const Explicit_Little = "1.2.840.10008.1.2.1";

// A one-frame 16 x 16 DICOM image with the given layout; its pixel data fill the frame.
std::string Dicom_Image(uint16_t samples, uint16_t bits, const char* photometric = "MONOCHROME2") {
  TDicom_Writer w;
  w.US(0x0028, 0x0002, samples);
  w.Element(0x0028, 0x0004, "CS", photometric);
  w.US(0x0028, 0x0010, 16);
  w.US(0x0028, 0x0011, 16);
  w.US(0x0028, 0x0100, bits);
  w.US(0x0028, 0x0101, bits == 0x1000 ? 16 : bits);
  const uint32_t sample_bytes = bits == 0x1000 ? 2 : (bits + 7u) / 8u;
  Pixel_Data(w, 256u * (samples ? samples : 1u) * (sample_bytes ? sample_bytes : 1u));
  return TDicom_Writer::Part10(Explicit_Little, w.bytes);
}

void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void Put32_Big(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

// A little-endian TIFF page of 4 x 4 pixels of `samples` samples of `bits` bits (one value for all).
std::string Tiff_Page(uint16_t samples, uint16_t bits) {
  const uint16_t tags[][2] = {{256, 4}, {257, 4},       {258, bits}, {259, 1}, {262, uint16_t(samples >= 3 ? 2 : 1)},
                              {273, 0}, {277, samples}, {279, 0}};
  const uint32_t data = 8 + 2 + 8 * 12 + 4;
  const uint32_t bytes = 16u * samples * ((bits + 7u) / 8u);
  std::string b(data + bytes, '\x05');
  b.replace(0, 4, std::string("II*\0", 4));
  Put32(b, 4, 8);
  Put16(b, 8, 8);
  for (size_t i = 0; i < 8; ++i) {
    const size_t e = 10 + 12 * i;
    const uint16_t tag = tags[i][0];
    const bool wide = tag == 273 || tag == 279;
    Put16(b, e, tag);
    Put16(b, e + 2, wide ? 4 : 3);
    Put32(b, e + 4, 1);
    Put32(b, e + 8, tag == 273 ? data : tag == 279 ? bytes : tags[i][1]);
  }
  Put32(b, 10 + 8 * 12, 0);
  return b;
}

// A 348-byte little-endian Analyze header of x * y * z pixels of `bitpix` bits.
std::string Analyze_Header(int16_t x, int16_t y, int16_t z, int16_t bitpix, int16_t datatype) {
  std::string h(Analyze_Header_Size, '\0');
  Put32(h, 0, Analyze_Header_Size);
  const int16_t dim[8] = {3, x, y, z, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) Put16(h, 40 + 2 * size_t(i), uint16_t(dim[i]));
  Put16(h, 70, uint16_t(datatype));
  Put16(h, 72, uint16_t(bitpix));
  return h;
}

std::string Interfile_Header(const std::string& bytes_per_pixel, const std::string& format = "unsigned integer") {
  return "!INTERFILE :=\r\n!name of data file := d.i33\r\n!matrix size [1] := 4\r\n!matrix size [2] := 4\r\n"
         "!number of slices := 2\r\n!number format := " + format + "\r\n!number of bytes per pixel := " +
         bytes_per_pixel + "\r\n!END OF INTERFILE :=\r\n";
}

// A TIFF of 8 x 8 signed bytes written by tifffile.
std::string Tifffile_Int8() {
  int status = 0;
  const std::string bytes = Run_Command(
      "/usr/bin/python3 -c \"import io, sys, numpy as np, tifffile; b = io.BytesIO(); "
      "tifffile.imwrite(b, (np.arange(64) - 32).astype(np.int8).reshape(8, 8)); sys.stdout.buffer.write(b.getvalue())\"",
      &status);
  EXPECT_EQ(status, 0);
  return bytes;
}

std::string Vff(int bits) {
  return "ncaa\nrank=3;\ntype=raster;\nbits=" + std::to_string(bits) + ";\nsize=4 4 2;\n\f\n" + std::string(64, '\x07');
}

// Compression 2 and 4 are packed (with a packing map), 3 and 4 compressed.
std::string Genesis(int32_t bits, int32_t compression) {
  std::string g = Genesis_File(4, 4);
  Put32_Big(g, 16, uint32_t(bits));
  Put32_Big(g, 20, uint32_t(compression));
  Put32_Big(g, 64, 1000);
  return g;
}

const std::string Samples_Only =
    " per pixel: this software reads grey images of 1 sample and colour images of 3 or 4 "
    "samples per pixel only.";
const std::string Bits_Only = "-bit samples: this software reads 8-, 12- and 16-bit samples only.";
const std::string Colour_Bits = "-bit samples: this software reads colour images with 8-bit samples only.";
const std::string Unsigned_Bytes = ": this software reads 8-bit samples as unsigned values only.";

struct TLayout_Case {
  const char* name;  // the file's name decides some probes
  std::string bytes;
  std::string refusal;  // empty: the file reads
};

TEST(Sample_Layout, UnshowableLayoutsAreRefusedOnceWithTheFormatAndTheLayout) {
  const std::vector<TLayout_Case> cases = {
      {"grey16.dcm", Dicom_Image(1, 16), ""},
      {"grey8.dcm", Dicom_Image(1, 8), ""},
      {"packed12.dcm", Dicom_Image(1, 12), ""},
      {"rgb8.dcm", Dicom_Image(3, 8, "RGB"), ""},
      {"two.dcm", Dicom_Image(2, 8), "DICOM image with 2 samples" + Samples_Only},
      {"many.dcm", Dicom_Image(255, 8), "DICOM image with 255 samples" + Samples_Only},
      {"none.dcm", Dicom_Image(0, 16), "DICOM image with 0 samples" + Samples_Only},
      {"rgb16.dcm", Dicom_Image(3, 16, "RGB"), "DICOM colour image with 16" + Colour_Bits},
      // 0x1000 is 16 in the other byte order: the header's values are swapped at the end, one sample
      // staying one, two becoming 512.
      {"swapped.dcm", Dicom_Image(1, 0x1000), ""},
      {"swapped2.dcm", Dicom_Image(2, 0x1000), "DICOM image with 512 samples" + Samples_Only},
      {"bits32.dcm", Dicom_Image(1, 32),
       "This software only reads 8, 12 and 16 bit DICOM files. This file allocates 32 bits per voxel."},
      {"bits1.dcm", Dicom_Image(1, 1),
       "This software only reads 8, 12 and 16 bit DICOM files. This file allocates 1 bits per voxel."},
      {"grey.tif", Tiff_Page(1, 8), ""},
      {"rgba.tif", Tiff_Page(4, 8), ""},
      {"many.tif", Tiff_Page(255, 8), "TIFF image with 255 samples" + Samples_Only},
      {"two.tif", Tiff_Page(2, 8), "TIFF image with 2 samples" + Samples_Only},
      // Signed bytes (tifffile's int8 page; an Interfile "signed integer" of one byte) would read as 0..255.
      {"s8.tif", Tifffile_Int8(), "TIFF image with signed 8-bit samples" + Unsigned_Bytes},
      {"h.h33", Interfile_Header("1", "signed integer"), "Interfile image with signed 8-bit samples" + Unsigned_Bytes},
      {"bits4.tif", Tiff_Page(1, 4),
       "This software can only read 8/16-bit integer TIFF images. This file has 4 bits per sample."},
      {"h.h33", Interfile_Header("2"), ""},
      {"h.h33", Interfile_Header("0.125"), "Interfile image with 1" + Bits_Only},
      {"v.vff", Vff(8), ""},
      {"v.vff", Vff(1), "Sun VFF image with 1" + Bits_Only},
      {"g.img", Genesis(16, 1), ""},
      {"g.img", Genesis(3, 1), "GE Genesis image with 3" + Bits_Only},
      {"g.img", Genesis(16, 3),
       "GE Genesis image with compressed data: this software reads uncompressed GE Genesis images only."},
      {"g.img", Genesis(16, 2),
       "GE Genesis image with packed data: this software reads uncompressed GE Genesis images only."},
      {"g.img", Genesis(16, 4),
       "GE Genesis image with compressed and packed data: this software reads uncompressed GE Genesis images only."},
  };
  TScratch s;
  s.Write("d.i33", std::string(64, '\x03'));
  for (const TLayout_Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.refusal);
    TSink_Guard g;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(s.Write(c.name, c.bytes), o);
    EXPECT_EQ(r.tables.Refusal, c.refusal);
    EXPECT_EQ(r.header_ok && r.image_ok, c.refusal.empty());
    EXPECT_EQ(g.Texts(), std::vector<std::string>{});  // the caller shows the refusal, once
  }
}

// The Analyze reader, outside Read_Image_Header, applies the same check, and says what is wrong with a
// volume of no rows or columns; a dim[3] of 0 reads as one slice.
TEST(Sample_Layout, AnalyzeHeadersSayWhatIsWrong) {
  const struct {
    std::string header;
    std::string refusal;
  } cases[] = {
      {Analyze_Header(4, 4, 2, 16, 4), ""},
      {Analyze_Header(4, 4, 2, 8, 2), ""},
      {Analyze_Header(4, 4, 2, 8, 256), "Analyze image with signed 8-bit samples" + Unsigned_Bytes},  // NIfTI-1 int8
      {Analyze_Header(4, 4, 0, 16, 4), ""},
      {Analyze_Header(4, 4, 2, 1, 1), "Analyze image with 1" + Bits_Only},
      {Analyze_Header(4, 4, 2, 0, 0), "Analyze image with 0" + Bits_Only},
      {Analyze_Header(4, 4, 2, -16, 4), "Analyze image with -16" + Bits_Only},
      {Analyze_Header(4, 4, 2, 32, 8), "This software can only read 8/16-bit Analyze images."},
      {Analyze_Header(0, 4, 2, 16, 4),
       "Analyze header declares an empty image of 0 x 4 x 2 pixels of 16 bits x 1 samples: the file holds no image."},
      {Analyze_Header(4, -4, 2, 16, 4),
       "Analyze header declares an empty image of 4 x -4 x 2 pixels of 16 bits x 1 samples: the file holds no "
       "image."},
  };
  TScratch s;
  s.Write("a.img", std::string(64, '\x01'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    for (bool with_tables : {true, false}) {
      TSink_Guard g;
      DICOMdata h;
      TReader_Tables t;
      bool header_ok = false, image_ok = false;
      std::string info, name = s.Write("a.hdr", c.header);
      if (with_tables) {
        Read_Analyze_Header(header_ok, image_ok, info, name, h, false, t);
        EXPECT_EQ(t.Refusal, c.refusal);
        EXPECT_EQ(g.Texts(), std::vector<std::string>{});
      } else {  // the classic form shows its refusal itself
        Read_Analyze_Header(header_ok, image_ok, info, name, h, false);
        EXPECT_EQ(g.Texts(), Expected_Messages(c.refusal));
      }
      EXPECT_EQ(header_ok && image_ok, c.refusal.empty());
    }
  }
}

// pydicom's objects without pixel data say what they are; a file that says nothing of itself keeps the
// plain text.
TEST(Sample_Layout, DicomFilesWithoutAnImageSayWhatTheyAre) {
  const struct {
    const char* file;
    const char* refusal;
  } cases[] = {
      {"rtplan.dcm", "This DICOM file is an RT Plan: it holds no image (no pixel data with rows and columns)."},
      {"rtstruct.dcm",
       "This DICOM file is an RT Structure Set: it holds no image (no pixel data with rows and columns)."},
      {"test-SR.dcm",
       "This DICOM file is a Structured Report: it holds no image (no pixel data with rows and columns)."},
      {"dicomdirtests/DICOMDIR",
       "This DICOM file is a DICOM directory (DICOMDIR): it holds no image (no pixel data with rows and columns)."},
      {"meta_missing_tsyntax.dcm", "This DICOM file holds no image: it has no pixel data with rows and columns."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TSink_Guard g;
    TRead_Options o;
    o.silent = false;
    const TRead_Result r = Read_Header(Pydicom_Files + "/" + c.file, o);
    EXPECT_FALSE(r.image_ok);
    EXPECT_EQ(r.tables.Refusal, c.refusal);
    EXPECT_EQ(g.Texts(), std::vector<std::string>{});
  }

  // The modality names what the table does not know.
  TDicom_Writer w;
  w.Element(0x0008, 0x0016, "UI", "1.2.3.4.5");
  w.Element(0x0008, 0x0060, "CS", "KO");
  w.Element(0x0010, 0x0010, "PN", "Doe^Jane");
  w.Element(0x0040, 0xA160, "UT", std::string(300, 'k'));  // past the size of the smallest DICOM file
  TScratch s;
  const TRead_Result r = Read_Header(s.Write("ko.dcm", TDicom_Writer::Part10(Explicit_Little, w.bytes)));
  EXPECT_FALSE(r.image_ok);
  EXPECT_EQ(r.tables.Refusal, "This DICOM file of modality KO holds no image (no pixel data with rows and columns).");
}

// The transfer syntax names the compression the study reports as not decoded.
TEST(Sample_Layout, CompressionsAreNamedByTheirTransferSyntax) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"JPEG2000.dcm", "JPEG 2000"}, {"MR_small_jpeg_ls_lossless.dcm", "JPEG-LS"},
      {"JPEG-lossy.dcm", "JPEG"},    {"MR_small_RLE.dcm", "RLE"},
      {"CT_small.dcm", ""},          {"SC_rgb_jpeg_dcmtk.dcm", "JPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TRead_Result r = Read_Header(Pydicom_Files + "/" + c.file);
    EXPECT_TRUE(r.header_ok && r.image_ok);
    EXPECT_EQ(r.header.Compression_Name, c.name);
  }
}

}  // namespace
}  // namespace qrn::test
