// Read_Image_Header: recognises the format of a medical image file, hands it to its reader, reads the
// four small formats itself, or parses it as DICOM / ACR-NEMA.

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "readers/analyze.h"
#include "readers/dicom.h"
#include "readers/dicom_internal.h"
#include "readers/regular_file.h"

namespace qrn {

// ---- Format reader table ------------------------------------------------------------------------

namespace {

constexpr int Reader_Count = static_cast<int>(TFormat_Reader::Count);

// The first bytes of an HDF5 file (MINC 2 files are HDF5).
constexpr std::string_view HDF5_Signature{"\x89HDF\r\n\x1a\n", 8};

std::array<TFormat_Reader_Entry, Reader_Count> g_reader_table{};
std::once_flag g_install_once;
thread_local bool g_installing = false;  // inside Install_Format_Readers on this thread

void Ensure_Installed() {
  if (g_installing) return;
  std::call_once(g_install_once, [] {
    g_installing = true;
    Install_Format_Readers();
    g_installing = false;
  });
}

}  // namespace

const char* Format_Reader_Name(TFormat_Reader Kind) {
  static const char* const names[Reader_Count] = {"VoxBo", "Elscint", "GE Genesis", "TIFF",    "BioRad",
                                                  "AFNI",  "Sun VFF", "Interfile",  "PAR/REC", "Siemens Magnetom",
                                                  "MINC",  "ECAT",    "Picker"};
  const int k = static_cast<int>(Kind);
  return k >= 0 && k < Reader_Count ? names[k] : "";
}

TFormat_Reader_Entry Register_Format_Reader(TFormat_Reader Kind, TFormat_Reader_Entry Entry) {
  Ensure_Installed();
  const int k = static_cast<int>(Kind);
  if (k < 0 || k >= Reader_Count) return nullptr;
  TFormat_Reader_Entry previous = g_reader_table[k];
  g_reader_table[k] = Entry;
  return previous;
}

TFormat_Reader_Entry Format_Reader(TFormat_Reader Kind) {
  Ensure_Installed();
  const int k = static_cast<int>(Kind);
  return k >= 0 && k < Reader_Count ? g_reader_table[k] : nullptr;
}

// ---- Small helpers ------------------------------------------------------------------------------

namespace {

uint16_t U16_At(TRead_Context& c, int64_t offset) { return U16_At(c.Window, offset, c.Little()); }
uint32_t U32_At(TRead_Context& c, int64_t offset) { return U32_At(c.Window, offset, c.Little()); }
double F64_At(TRead_Context& c, int64_t offset) { return F64_At(c.Window, offset, c.Little()); }

// The refusal of a layout recognised by its first bytes that no reader here reads; empty for any other file.
std::string Unread_Layout_Text(TRead_Window& w, const std::string& name_ext) {
  const auto header_size = [&](uint32_t size) { return U32_At(w, 0, true) == size || U32_At(w, 0, false) == size; };
  const char* const pairs_only = "this software reads Analyze 7.5 header and image pairs (.hdr and .img) only.";
  if (Bytes_At(w, 0, "CDF\x05"))  // netCDF with 64-bit dimensions and counts
    return "netCDF file in the 64-bit data layout (CDF-5): this software reads MINC 1 files in the classic and "
           "64-bit offset layouts only.";
  if (Bytes_At(w, 0, HDF5_Signature))
    return name_ext == ".MNC" ? "MINC 2 file (HDF5): this software reads MINC 1 (netCDF) files only."
                              : "HDF5 file: this software does not read HDF5 files.";
  if (header_size(348) && Bytes_At(w, 344, std::string_view("n+1\0", 4)))
    return std::string("NIfTI-1 file holding header and image in one (.nii): ") + pairs_only;
  if (header_size(540) && Bytes_At(w, 4, std::string_view("n+2\0\r\n\x1a\n", 8)))
    return std::string("NIfTI-2 file: ") + pairs_only;
  if (Bytes_At(w, 0, "\x1f\x8b\x08")) return "gzip-compressed file: this software reads uncompressed files only.";
  return {};
}

void Add_Dims_And_Sizes(TInfo_Lines& info, const DICOMdata& h) {
  info.Add("XYZ dim:", Slash_Ints(h.Dimension_X, h.Dimension_Y, h.Dimension_Z))
      .Add("XYZ mm:", Slash_Fixed(h.Voxel_Size_X, h.Voxel_Size_Y, h.Voxel_Size_Z, 2));
}

void Add_Somatom_Lines(TRead_Context& c, const char* format) {
  const DICOMdata& h = c.Header;
  TInfo_Lines info(c.Info_Text);
  info.Add(format).Add("Image Series/Number: ", Format_Int(h.Acquisition_Number) + "/" + Format_Int(h.Image_Number));
  Add_Dims_And_Sizes(info, h);
}

// ---- The four small formats ------------------------------------------------------------------------

void Read_BMP8(TRead_Context& c) {
  DICOMdata& h = c.Header;
  h.Data_Offset = static_cast<int32_t>(U32_At(c, 10));
  h.Dimension_X = static_cast<int32_t>(U32_At(c, 18));
  h.Dimension_Y = static_cast<int32_t>(U32_At(c, 22));
  h.Dimension_Z = 1;
  h.Bits_Allocated = 8;
  h.Sample_Bits = 8;
  c.Header_OK = true;
  c.Image_OK = true;
  Refuse_Declared_Size("8-bit BMP", h, c.Header_OK, c.Image_OK, c.Tables);
}

void Read_Somatom(TRead_Context& c) {
  DICOMdata& h = c.Header;
  h.Data_Offset = 6144;
  h.Bits_Allocated = h.Sample_Bits = 16;
  h.Little_Endian = 0;
  h.Dimension_X = h.Dimension_Y = 512;
  h.Dimension_Z = 1;
  c.Window.Seek(5999);
  h.Acquisition_Number = Trunc_To_Int32(Read_Text_Number(c.Window));
  h.Image_Number = Trunc_To_Int32(Read_Text_Number(c.Window));
  c.Window.Seek(5792);
  h.Voxel_Size_Z = Read_Text_Number(c.Window);
  c.Window.Seek(5841);
  const double fov = Read_Text_Number(c.Window);
  h.Voxel_Size_Y = fov / h.Dimension_Y;
  h.Voxel_Size_X = fov / h.Dimension_X;
  if (c.Verbose) Add_Somatom_Lines(c, "Siemens Somatom Format");
  c.Header_OK = true;
  c.Image_OK = true;
}

void Read_Somatom_Plus(TRead_Context& c) {
  DICOMdata& h = c.Header;
  h.Data_Offset = 8192;
  h.Bits_Allocated = h.Sample_Bits = 16;
  h.Little_Endian = 0;
  h.Voxel_Size_Z = F64_At(c, 1800);
  h.Acquisition_Number = static_cast<int32_t>(U32_At(c, 4100));
  h.Image_Number = static_cast<int32_t>(U32_At(c, 4108));
  const double fov_x = F64_At(c, 4992);
  const double fov_y = F64_At(c, 5000);
  h.Dimension_X = static_cast<int32_t>(U32_At(c, 5340));
  h.Dimension_Y = static_cast<int32_t>(U32_At(c, 5344));
  h.Dimension_Z = 1;
  h.Voxel_Size_X = h.Dimension_X > 0 ? fov_x / h.Dimension_X : fov_x;
  h.Voxel_Size_Y = h.Dimension_Y > 0 ? fov_y / h.Dimension_Y : fov_y;
  if (c.Verbose) Add_Somatom_Lines(c, "Siemens Somatom Plus Format");
  c.Header_OK = true;
  c.Image_OK = true;
  Refuse_Declared_Size("Siemens Somatom Plus", h, c.Header_OK, c.Image_OK, c.Tables);
}

void Read_Old_Picker(TRead_Context& c, int32_t x, int32_t y) {
  DICOMdata& h = c.Header;
  h.Little_Endian = 0;
  h.Dimension_X = x;
  h.Dimension_Y = y;
  // Slices of X * Y 16-bit samples after the 2048-byte header.
  const int64_t slices = (c.Window.Size() - 2048) / (2 * int64_t(x) * y);
  h.Dimension_Z = slices < 1 ? 1 : Clamp_To_Int32(slices);
  h.Bits_Allocated = h.Sample_Bits = 16;
  h.Data_Offset = 2048;
  double v = 0;
  if (Digits_Number_At(c.Window, 462, v)) h.Voxel_Size_Z = v;
  if (Digits_Number_At(c.Window, 594, v)) h.Voxel_Size_X = v;
  h.Voxel_Size_Y = h.Voxel_Size_X;
  h.Patient_Name = Text_At(c.Window, 26, 22);
  h.Patient_ID = Text_At(c.Window, 48, 15);
  if (c.Verbose) {
    TInfo_Lines info(c.Info_Text);
    info.Add("Picker Format ", Text_At(c.Window, 2, 25))
        .Add("Patient Name: ", h.Patient_Name)
        .Add("Patient ID: ", h.Patient_ID)
        .Add("Scan Time: ", Text_At(c.Window, 186, 25));
    Add_Dims_And_Sizes(info, h);
  }
  c.Header_OK = true;
  c.Image_OK = true;
}

// First `max_letters` bytes' letters from `set` (either case), upper-cased, stopping at `word`.
bool Letters_Spell(const uint8_t* bytes, int n, const char* set, const char* word) {
  std::string collected;
  for (int i = 0; i < n; ++i) {
    const char ch = static_cast<char>(bytes[i] >= 'a' && bytes[i] <= 'z' ? bytes[i] - 'a' + 'A' : bytes[i]);
    if (!std::strchr(set, ch) || ch == 0) continue;
    collected.push_back(ch);
    if (collected == word) return true;
    if (collected.size() >= std::strlen(word)) return false;
  }
  return false;
}

}  // namespace

namespace {

void Dispatch(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
              bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
              std::string& Info_Text, std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  // 1. The file must exist.
  Image_OK = true;
  Header_OK = false;
  Tables.Refusal.clear();
  if (!File_Exists(File_Name)) {
    Image_OK = false;
    Tables.Refusal = File_Problem(File_Name);
    Show_Reader_Message("ERROR: " + File_Name, Silent);
    return;
  }
  // 2. Extension conventions: the parameter file of a PAR/REC pair, the header of an AFNI pair.
  const std::string ext = Upper(Extract_File_Ext(File_Name));
  std::string companion;
  if (ext == ".REC" && Find_Companion_File(Change_File_Ext(File_Name, ".par"), companion))
    File_Name = companion;
  else if (ext == ".BRIK" && Find_Companion_File(Change_File_Ext(File_Name, ".HEAD"), companion))
    File_Name = companion;
  // A parameter file or header that is there but cannot be read (a loop of links) is what is reported.
  if (File_Name == companion && !Is_Regular_File(File_Name)) {
    Image_OK = false;
    Tables.Refusal = File_Problem(File_Name);
    return;
  }
  // The image file of an Analyze pair is read through its header, as the header would be. Without that
  // header the file is probed quietly: when no reader takes it, the missing header is what is reported.
  if (ext == ".IMG") {
    companion = Analyze_Header_Beside(File_Name);
    if (!companion.empty()) {
      File_Name = companion;
      Clear_DICOM_Data(Header, Tables);
      Read_Analyze_Header(Header_OK, Image_OK, Info_Text, File_Name, Header, Silent, Tables);
      return;
    }
    Silent = true;
  }
  const std::string name_ext = Upper(Extract_File_Ext(File_Name));

  // 3. Reset and open.
  Clear_DICOM_Data(Header, Tables);
  TRead_Context c(Header, Header_OK, Image_OK, Info_Text, Tables);
  c.Allow_JPEG = Allow_JPEG;
  c.Verbose = Verbose;
  c.Read_Palettes = Read_Palettes;
  c.Silent = Silent;
  if (!c.Window.Open(File_Name)) {
    Image_OK = false;
    Tables.Refusal = File_Problem(File_Name);
    return;
  }
  if (c.Window.Size() < 1) {
    Image_OK = false;
    return;
  }
  const int64_t size = c.Window.Size();
  // 4.
  Header.Little_Endian = 1;
  Info_Text.clear();
  if (Verbose) Info_Text.reserve(8192);

  bool tiff_pages = Allow_TIFF_Pages;
  std::string name_copy;
  // Closes the file and calls a format reader; its results are the results of this call.
  // A format whose reader is not part of this build is not taken as recognised: the later probes and
  // the DICOM parse still get the file (a DICOM file with a TIFF preamble stays readable).
  auto Has_Reader = [](TFormat_Reader kind) { return Format_Reader(kind) != nullptr; };
  auto hand_off = [&](TFormat_Reader kind, bool name_by_reference) {
    c.Window.Close();
    TFormat_Reader_Entry entry = Format_Reader(kind);  // present: every probe asks Has_Reader first
    name_copy = File_Name;
    TFormat_Reader_Call call{Header,  Header_OK,  Image_OK, Info_Text, name_by_reference ? File_Name : name_copy,
                             Verbose, tiff_pages, Silent,   Tables};
    entry(call);
    Refuse_Sample_Layout(Format_Reader_Name(kind), Header, Header_OK, Image_OK, Tables);
  };

  // 5. Signature probes, each on files long enough for its own signature.
  if (Detect_Probes && Bytes_At(c.Window, 0, "VB98") && Has_Reader(TFormat_Reader::VoxBo))
    return hand_off(TFormat_Reader::VoxBo, true);
  if (Detect_Probes && size > 5820) {
    if (Bytes_At(c.Window, 0, "\xCE\xFA")) {
      const uint16_t a = U16_At(c, 370), b = U16_At(c, 372);
      if (((a == 256 || a == 340 || a == 512 || a == 640) && (b == 256 || b == 340 || b == 512)) &&
          Has_Reader(TFormat_Reader::Elscint))
        return hand_off(TFormat_Reader::Elscint, false);
    }
    if ((Bytes_At(c.Window, 0, "IMGF") ||
         (size > 3252 && (Bytes_At(c.Window, 3240, "IMGF") || Bytes_At(c.Window, 3178, "IMGF") ||
                          Bytes_At(c.Window, 3180, "IMGF") || Bytes_At(c.Window, 3228, "IMGF")))) &&
        Has_Reader(TFormat_Reader::Genesis))
      return hand_off(TFormat_Reader::Genesis, false);
  }

  // 6. TIFF and the text-header formats.
  if (Detect_TIFF && size >= 31) {
    const uint16_t order = U16_At(c, 0);
    const bool mm = order == 0x4D4D, ii = order == 0x4949;
    if (mm) Header.Little_Endian = 0;
    if (ii) Header.Little_Endian = 1;
    uint16_t magic = 0;
    c.Window.Read_U16(c.Little(), magic);
    // A DICOM file may carry a TIFF header in its preamble; "DICM" at 128 marks it as DICOM, whose own
    // header describes the image, so such a file goes on to the DICOM parse.
    // 43 is a BigTIFF, which the TIFF reader refuses by name.
    if (((mm || ii) && (magic == 42 || magic == 43)) && !Bytes_At(c.Window, 128, "DICM") &&
        Has_Reader(TFormat_Reader::TIFF))
      return hand_off(TFormat_Reader::TIFF, false);
    if (name_ext == ".BMP" && Bytes_At(c.Window, 0, "BM") && U16_At(c, 28) == 8) {
      Read_BMP8(c);
      return;
    }
    if ((name_ext == ".PIC" && U16_At(c, 54) == 12345) && Has_Reader(TFormat_Reader::BioRad))
      return hand_off(TFormat_Reader::BioRad, false);
    if ((name_ext == ".HEAD") && Has_Reader(TFormat_Reader::AFNI)) return hand_off(TFormat_Reader::AFNI, true);
  }
  if (Detect_TIFF) {
    // The text-header formats, by their first bytes whatever the file's length.
    uint8_t first[20] = {};
    c.Window.Seek(0);
    c.Window.Read(first, 20);
    if ((std::memcmp(first, "ncaa", 4) == 0) && Has_Reader(TFormat_Reader::VFF))
      return hand_off(TFormat_Reader::VFF, true);
    if ((Letters_Spell(first, 20, "EFILNRT", "INTERFILE")) && Has_Reader(TFormat_Reader::Interfile))
      return hand_off(TFormat_Reader::Interfile, true);
    if ((Letters_Spell(first, 20, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "DATADESC")) && Has_Reader(TFormat_Reader::PAR))
      return hand_off(TFormat_Reader::PAR, true);
  }

  // 7.
  if (size < 301) {
    Image_OK = false;
    return;
  }

  // 8. Fixed signatures.
  if (size == 530432 && Bytes_At(c.Window, 281, "SOMATOM")) return Read_Somatom(c);
  if ((Bytes_At(c.Window, 96, "SIEMENS")) && Has_Reader(TFormat_Reader::Magnetom))
    return hand_off(TFormat_Reader::Magnetom, false);
  if (Bytes_At(c.Window, 0, "SIEMENS")) return Read_Somatom_Plus(c);
  if ((Bytes_At(c.Window, 0, "CDF\x01") || Bytes_At(c.Window, 0, "CDF\x02")) && Has_Reader(TFormat_Reader::MINC))
    return hand_off(TFormat_Reader::MINC, false);
  if (const std::string unread = Unread_Layout_Text(c.Window, name_ext); !unread.empty()) {
    Image_OK = false;
    Refuse_File(Tables, Header_OK, unread);
    return;
  }
  if ((Allow_ECAT && Bytes_At(c.Window, 0, "MATRIX")) && Has_Reader(TFormat_Reader::ECAT))
    return hand_off(TFormat_Reader::ECAT, false);
  if ((Bytes_At(c.Window, 0, "*** ")) && Has_Reader(TFormat_Reader::Picker))
    return hand_off(TFormat_Reader::Picker, false);
  Header.Little_Endian = 0;
  {
    const int32_t x = U16_At(c, 322), y = U16_At(c, 326);
    const int64_t xy = int64_t(x) * y;
    if (Bytes_At(c.Window, 0, "\x01\x02") && xy != 0 && size > 2048 && (size - 2048) % xy == 0)
      return Read_Old_Picker(c, x, y);
  }

  // 9. DICOM or ACR-NEMA.
  Tables.Release_Frames();
  Header.Little_Endian = 1;
  int64_t start = 0;
  if (Bytes_At(c.Window, 128, "DICM")) {
    start = 132;
  } else if (Bytes_At(c.Window, 0, "DICM")) {
    start = 4;
  } else {
    c.Window.Seek(0);
    uint16_t first = 0;
    if (!c.Window.Read_U16(true, first)) {
      Image_OK = false;
      return;
    }
    if (first > 8) {
      first = static_cast<uint16_t>((first >> 8) | (first << 8));
      c.Syntax_Big_Endian = true;
    }
    if (!(first <= 4 || first == 8)) {
      Image_OK = false;
      return;
    }
  }
  Parse_DICOM(c, start);
  // 10.
  if (!Header_OK) Image_OK = false;
  if (start == 0 && !(Header_OK && Image_OK)) {
    // Without "DICM" the parse was a guess at ACR-NEMA: an image file of an Analyze pair whose header
    // is missing says so instead of what the guess met.
    std::string missing = Analyze_Missing_Header_Text(File_Name);
    if (!missing.empty()) Tables.Refusal = std::move(missing);
  }
  Refuse_Sample_Layout("DICOM", Header, Header_OK, Image_OK, Tables);
  if (Header_OK && Image_OK) Refuse_Declared_Size("DICOM", Header, Header_OK, Image_OK, Tables);  // Rows or Columns 0
}

}  // namespace

void Read_Image_Header(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
                       bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                       std::string& Info_Text, std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  Ensure_Installed();
  const std::string opened = File_Name;
  Dispatch(Allow_JPEG, Verbose, Allow_ECAT, Allow_TIFF_Pages, Detect_TIFF, Detect_Probes, Read_Palettes, Header,
           Header_OK, Image_OK, Info_Text, File_Name, Silent, Tables);
  // An ".img" file that no reader took is the image file of an Analyze pair without its header.
  if (!(Header_OK && Image_OK) && Tables.Refusal.empty() && File_Exists(opened))
    Tables.Refusal = Analyze_Missing_Header_Text(opened);
  // Whatever a reader quoted of its file, the refusal stays one sentence of printable text.
  if (!Tables.Refusal.empty()) Tables.Refusal = Printable_Text(Tables.Refusal, Message_Text_Limit, false);
}

void Read_Image_Header(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
                       bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                       std::string& Info_Text, std::string& File_Name, bool Silent) {
  Read_Image_Header(Allow_JPEG, Verbose, Allow_ECAT, Allow_TIFF_Pages, Detect_TIFF, Detect_Probes, Read_Palettes,
                    Header, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

}  // namespace qrn
