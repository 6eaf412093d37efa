/*
 * Reads a 348-byte Analyze 7.5 header into a DICOMdata record and then points File_Name at the
 * image file beside it. The byte order is found from sizeof_hdr, and a big-endian header is
 * swapped in place so that every later field read is little-endian. Both public
 * Read_Analyze_Header forms run one reader; refusals go to Tables.Refusal when tables are given,
 * or to a shown message otherwise. The helpers let the dispatcher go from an ".img" name to its
 * header, or explain why that header is unusable. A bad bit depth or voxel offset clears Image_OK
 * while Header_OK stays set.
 */
#include "readers/analyze.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"

namespace qrn {

namespace {

// The numeric fields of the Analyze 7.5 header that a big-endian header has swapped, in file order.
// Character fields are not listed; pixdim[4..7] stay as stored, the originator is five int16 values.
constexpr TField Sizeof_Hdr{"sizeof_hdr", 0, TField_Type::I32};
constexpr TField Extents{"extents", 32, TField_Type::I32};
constexpr TField Session_Error{"session_error", 36, TField_Type::I16};
constexpr TField Dim{"dim", 40, TField_Type::I16, 8};
constexpr TField Unused1{"unused1", 68, TField_Type::I16};
constexpr TField Datatype{"datatype", 70, TField_Type::I16};
constexpr TField Bitpix{"bitpix", 72, TField_Type::I16};
constexpr TField Dim_Un0{"dim_un0", 74, TField_Type::I16};
constexpr TField Pixdim{"pixdim", 76, TField_Type::F32, 4};
constexpr TField Vox_Offset{"vox_offset", 108, TField_Type::F32};
constexpr TField Funused1{"funused1", 112, TField_Type::F32};
constexpr TField Funused2{"funused2", 116, TField_Type::F32};
constexpr TField Funused3{"funused3", 120, TField_Type::F32};
constexpr TField Cal_Max{"cal_max", 124, TField_Type::F32};
constexpr TField Cal_Min{"cal_min", 128, TField_Type::F32};
constexpr TField Compressed{"compressed", 132, TField_Type::F32};
constexpr TField Verified{"verified", 136, TField_Type::F32};
constexpr TField Glmax{"glmax", 140, TField_Type::I32};
constexpr TField Glmin{"glmin", 144, TField_Type::I32};
constexpr TField Originator{"originator", 253, TField_Type::I16, 5};
// Eight int32 values from byte 316 end at 316 + 8 * 4 = 348, the last byte of the header.
constexpr TField Views_To_Smin{"views..smin", 316, TField_Type::I32, 8};

// Swap_Fields reverses only the fields in this table, so character fields keep their stored bytes.
constexpr TField Analyze_Fields[] = {Sizeof_Hdr, Extents,    Session_Error, Dim,        Unused1,  Datatype,
                                     Bitpix,     Dim_Un0,    Pixdim,        Vox_Offset, Funused1, Funused2,
                                     Funused3,   Cal_Max,    Cal_Min,       Compressed, Verified, Glmax,
                                     Glmin,      Originator, Views_To_Smin};

// The orientation byte sits just before the originator; Swap_Analyze_Header zeroes it.
constexpr int32_t Orient_Offset = 252;

// The NIfTI-1 data type of signed bytes (Analyze 7.5 has none).
constexpr int64_t Signed_Byte_Type = 256;

}  // namespace

// Both the suffix and the exact size must match; stat follows links, so a link to a 348-byte
// regular file also qualifies.
bool Is_Analyze_Header_File(const std::string& File_Name) {
  if (File_Name.size() < 4) return false;
  if (Upper(File_Name.substr(File_Name.size() - 4)) != ".HDR") return false;
  struct stat st {};
  return ::stat(File_Name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == Analyze_Header_Size;
}

namespace {

bool Has_Image_Extension(const std::string& Name) {
  const size_t slash = Name.rfind('/');
  const std::string base = slash == std::string::npos ? Name : Name.substr(slash + 1);
  // The base must be longer than 4, so a bare ".img" with nothing before the dot is not an image
  // name.
  return base.size() > 4 && Upper(base.substr(base.size() - 4)) == ".IMG";
}

}  // namespace

std::string Analyze_Header_Beside(const std::string& Image_Name) {
  if (!Has_Image_Extension(Image_Name)) return {};
  std::string header;
  if (!Find_Companion_File(Change_File_Ext(Image_Name, ".hdr"), header) || !Is_Analyze_Header_File(header)) return {};
  return header;
}

std::string Analyze_Missing_Header_Text(const std::string& Image_Name) {
  if (!Has_Image_Extension(Image_Name)) return {};
  const std::string wanted = Change_File_Ext(Image_Name, ".hdr");
  std::string header;
  const std::string image = "Analyze image file \"" + Image_Name + "\"";
  // Three cases in turn: no companion at all, a companion that is not a regular file, or one of
  // the wrong size.
  if (!Find_Companion_File(wanted, header))
    return image + " is read through its header \"" + wanted + "\", which is missing.";
  if (!Is_Regular_File(header)) return image + " is read through its header: " + File_Problem(header);
  return image + " is read through its header \"" + header + "\", which is not an Analyze header (" +
         Format_Int(Analyze_Header_Size) + " bytes).";
}

void Swap_Analyze_Header(uint8_t* h) {
  Swap_Fields(std::span<uint8_t>(h, Analyze_Header_Size), Analyze_Fields);
  h[Orient_Offset] = 0;
}

std::string Strip_Analyze_Extension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // A dot at or before the start of the last element keeps the name whole: "d.v2/scan" and
  // "a/.hdr" stay as they are, while "a/b.c.hdr" gives "a/b.c".
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start) return name;
  return name.substr(0, dot);
}

namespace {

bool Read_Analyze(bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name, DICOMdata& Header,
                  bool Silent, TReader_Tables* Tables) {
  // A refusal goes to the caller's tables when it has them, else to a message.
  auto refuse = [&](const std::string& text) {
    // Each refusal replaces the previous one in the caller's tables.
    if (Tables)
      Tables->Refusal = text;
    else
      Show_Reader_Message(text, Silent);
  };
  // Only the fields listed below are reset; everything else in Header keeps the caller's values.
  if (Tables) Tables->Refusal.clear();
  Header_OK = Image_OK = false;
  Info_Text.clear();
  Header.Fragment_Length = 0;
  Header.RLE_Compressed = Header.JPEG_Lossless = Header.JPEG_Lossy = Header.GE_Compressed = 0;
  Header.Planar_Configuration = 1;
  Header.Packed_Map_Offset = 0;
  Header.Samples_Per_Pixel = 1;
  for (int i = 0; i < 10; ++i) Header.Window_Center[i] = Header.Window_Width[i] = -1;
  Header.Photometric = 2;
  Header.Voxel_Size_X = Header.Voxel_Size_Y = Header.Voxel_Size_Z = -1.0;
  Header.Dimension_X = Header.Dimension_Y = Header.Dimension_Z = 1;
  Header.Data_Offset = 0;
  Header.Little_Endian = 1;

  struct stat st {};
  // A missing or non-regular file returns false with no refusal text.
  if (::stat(File_Name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size != Analyze_Header_Size) {
    refuse("This header file is the wrong size to be in Analyze format. Required: 348  Selected:" +
                            std::to_string(int64_t(st.st_size)));
    return false;
  }
  uint8_t h[Analyze_Header_Size];
  const int fd = Open_Regular_File(File_Name);
  if (fd < 0) {
    refuse("Potential error in reading Analyze header." + std::to_string(errno));
    return false;
  }
  ssize_t got = 0;
  // The read from offset 0 is retried when a signal interrupts it, and errno is saved before close
  // so the reported code is the read's own.
  do got = ::pread(fd, h, sizeof h, 0);
  while (got < 0 && errno == EINTR);
  const int read_error = errno;
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof h)) {
    refuse("Potential error in reading Analyze header." + std::to_string(read_error));
    return false;
  }

  // A big-endian header stores 348 as bytes 00 00 01 5C; read little-endian this gives 0x5C010000,
  // so the first test fails and the second one passes.
  if (Field_Int(h, Sizeof_Hdr, true) != Analyze_Header_Size) {
    if (Field_Int(h, Sizeof_Hdr, false) != Analyze_Header_Size) {
      refuse("This software can not read this header file.The header file is not in Analyze format.");
      return false;
    }
    // The header is swapped to little-endian, but Little_Endian = 0 keeps the big-endian order for
    // the pixels.
    Header.Little_Endian = 0;
    Swap_Analyze_Header(h);
  }

  // The header is now in little-endian order.
  Header_OK = Image_OK = true;
  Header.Dimension_X = int32_t(Field_Int(h, Dim, true, 1));
  Header.Dimension_Y = int32_t(Field_Int(h, Dim, true, 2));
  Header.Dimension_Z = int32_t(Field_Int(h, Dim, true, 3));
  // Dimensions past the third (dim[4] time points, then others) hold further volumes; the first loads.
  int64_t volumes = 1;
  // The loop stops at dim[0] or at 7, whichever is smaller; a dim below 1 counts as 1, and an
  // overflow stops the product. For example, dim[0] = 4 and dim[4] = 10 give 10 time points, while
  // dim[0] = 5, dim[4] = 3 and dim[5] = 2 give 6 volumes.
  for (int64_t i = 4; i <= std::min<int64_t>(Field_Int(h, Dim, true, 0), 7); ++i)
    if (!Checked_Mul(volumes, std::max<int64_t>(Field_Int(h, Dim, true, int(i)), 1), volumes)) break;
  Header.Volumes = Clamp_To_Int32(volumes);
  Header.Shown_Part.clear();
  if (volumes > 1)
    Header.Shown_Part = "the first of " + Format_Int(volumes) +
                        (volumes == Field_Int(h, Dim, true, 4) ? " time points" : " volumes");
  Header.Voxel_Size_X = Field_Real(h, Pixdim, true, 1);
  Header.Voxel_Size_Y = Field_Real(h, Pixdim, true, 2);
  Header.Voxel_Size_Z = Field_Real(h, Pixdim, true, 3);
  Header.Rescale_Slope = float(Field_Real(h, Funused1, true));
  // Signed 16- and 32-bit data types, and a NIfTI-1 pair's signed bytes; the others are unsigned.
  const int64_t data_type = Field_Int(h, Datatype, true);
  // Datatype 4 and 8 are the signed 16- and 32-bit types.
  Header.Signed_Pixels = (data_type == 4 || data_type == 8 || data_type == Signed_Byte_Type) ? 1 : 0;
  const int32_t bits = int32_t(Field_Int(h, Bitpix, true));

  TInfo_Lines(Info_Text)
      .Add("Analyze format")
      .Add("XYZ dim:", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z))
      .Add("XYZ mm:", Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2))
      .Add("Bits per pixel: ", Format_Int(bits));

  Header.Bits_Allocated = Header.Sample_Bits = bits;
  // Header_OK stays true here, so the dimensions and text are still reported.
  if (bits > 16) {
    Image_OK = false;
    refuse("This software can only read 8/16-bit Analyze images.");
  }
  // The voxel offset is a float: one that is not a finite number inside the 32-bit range locates nothing.
  const double vox_offset = Field_Real(h, Vox_Offset, true);
  // Written in negated form so that a NaN offset, for which both comparisons are false, is also
  // refused.
  if (!(vox_offset >= 0.0 && vox_offset <= double(std::numeric_limits<int32_t>::max()))) {
    Image_OK = false;
    refuse("This Analyze header gives an invalid voxel offset (" + Format_General(vox_offset, 15) +
           "): the image data cannot be located.");
  }
  Header.Data_Offset = Round_To_Int32(vox_offset);
  // A volume of no rows or columns, or samples the study cannot show, is refused here with its reason;
  // a dim[3] below 1 is read as one slice.
  TReader_Tables local;
  // When the caller gave no tables, the helpers' refusal is collected in local tables and shown
  // through refuse.
  TReader_Tables& t = Tables ? *Tables : local;
  // This check runs only while Image_OK is still true, so a refusal made earlier for bits or
  // offset is kept.
  if ((Header.Dimension_X < 1 || Header.Dimension_Y < 1) && Image_OK)
    Refuse_Declared_Size("Analyze", Header, Header_OK, Image_OK, t);
  Refuse_Sample_Layout("Analyze", Header, Header_OK, Image_OK, t);
  if (Image_OK && Header_OK) Refuse_Scale_Value("Analyze", "scale factor (funused1)", Field_Real(h, Funused1, true), Image_OK, t);
  if (!Tables && !t.Refusal.empty()) refuse(t.Refusal);

  // The image name is the header's base name with ".img". Find_Companion_File may replace it with
  // a matching file that already exists; if none matches, the lowercase name is used even though
  // it does not exist.
  const size_t slash = File_Name.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : File_Name.substr(0, slash + 1);
  const std::string base = File_Name.substr(dir.size());
  std::string image = dir + Strip_Analyze_Extension(base) + ".img";
  std::string found;
  if (Find_Companion_File(image, found)) image = found;
  // File_Name is redirected even when the image was refused, once the header passed the size
  // check.
  File_Name = image;
  return Header_OK;
}

}  // namespace

bool Read_Analyze_Header(bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                         DICOMdata& Header, bool Silent) {
  // Without tables, each refusal is shown to the user unless Silent is set.
  return Read_Analyze(Header_OK, Image_OK, Info_Text, File_Name, Header, Silent, nullptr);
}

bool Read_Analyze_Header(bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                         DICOMdata& Header, bool Silent, TReader_Tables& Tables) {
  return Read_Analyze(Header_OK, Image_OK, Info_Text, File_Name, Header, Silent, &Tables);
}

}  // namespace qrn
