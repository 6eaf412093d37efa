// qrn-dump [--allow-jpeg] [--no-verbose] [--silent] FILE...
// Reads each file with Read_Image_Header (a 348-byte ".hdr" file with the Analyze reader, as the study
// does) and prints one JSON object per file on one line: the file,
// the pixel file, both flags, every field of the header record, the frame table and the information
// text. Reader messages go to standard error. Exit status 0 when every file was examined, 2 on bad usage.
// Without --allow-jpeg the JPEG option is off; every other option flag is on.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "readers/analyze.h"

#include "readers/dicom.h"

using namespace qrn;

namespace {

void Put_String(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char ch : s) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20 || ch >= 0x7F) {
          // Bytes outside printable ASCII are written as the code point of the same number.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

// JSON has no NaN or infinity, so those become null. to_chars gives the shortest text that reads
// back to the same value, e.g. 0.1 prints as "0.1".
void Put_Number(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A separate float overload keeps float fields at float precision: 0.1f prints "0.1", where
// widening it to double would print "0.10000000149011612".
void Put_Number(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Whole numbers are printed as decimals, and an 8-bit field as a number rather than a character.
void Put_Number(std::string& out, int32_t v) { out += std::to_string(v); }
void Put_Number(std::string& out, int64_t v) { out += std::to_string(v); }
void Put_Number(std::string& out, uint8_t v) { out += std::to_string(v); }

// Appends "key":value pairs to `out`, separated by commas; `first` keeps a comma off the first
// pair. It holds a reference, so `out` must outlive it.
struct TFields {
  std::string& out;
  bool first = true;
  void Key(const char* name) {
    if (!first) out += ',';
    first = false;
    Put_String(out, name);
    out += ':';
  }
  template <typename T>
  void Num(const char* name, T v) {
    Key(name);
    Put_Number(out, v);
  }
  // N is deduced from the array type, so the whole fixed array is written, e.g. a three-element
  // member as [a,b,c].
  template <typename T, size_t N>
  void Arr(const char* name, const T (&v)[N]) {
    Key(name);
    out += '[';
    for (size_t i = 0; i < N; ++i) {
      if (i) out += ',';
      Put_Number(out, v[i]);
    }
    out += ']';
  }
  void Str(const char* name, const std::string& v) {
    Key(name);
    Put_String(out, v);
  }
};

// The macros stringise each member, so every JSON key is the member's own name; keys come in the
// order listed here. The macros are undefined afterwards so the short names do not leak into the
// rest of the file.
void Put_Record(std::string& out, const DICOMdata& h) {
  out += '{';
  TFields f{out};
#define N(x) f.Num(#x, h.x)
#define A(x) f.Arr(#x, h.x)
#define S(x) f.Str(#x, h.x)
  N(Dimension_X);
  N(Dimension_Y);
  N(Dimension_Z);
  N(Volumes);
  N(Origin_X);
  N(Origin_Y);
  N(Origin_Z);
  N(Voxel_Size_X);
  N(Voxel_Size_Y);
  N(Voxel_Size_Z);
  A(Position);
  N(Position_Given);
  A(Orientation);
  N(Reader_Mark);
  N(Float_Data);
  N(RLE_Compressed);
  N(GE_Compressed);
  N(JPEG_Lossless);
  N(JPEG_Lossy);
  N(Elscint_Compressed);
  N(Min_Max_Valid);
  N(Rescale_Slope);
  N(Rescale_Intercept);
  N(KVP);
  N(Tube_Current);
  N(Repetition_Time);
  N(Echo_Time);
  N(Slice_Order);
  N(Mosaic_Slices);
  N(Mosaic_Tiles_X);
  N(Mosaic_Tiles_Y);
  N(Fragment_Length);
  N(Fragment_Offset);
  N(Series_Number);
  N(Acquisition_Number);
  N(Image_Number);
  N(Photometric);
  N(Samples_Per_Pixel);
  N(Planar_Configuration);
  N(Data_Offset);
  N(Little_Endian);
  N(Signed_Pixels);
  N(Bits_Stored);
  S(Study_Instance_UID);
  S(Series_Instance_UID);
  S(Study_Description);
  N(Bits_Allocated);
  N(Sample_Bits);
  N(Pixel_Data_Length);
  A(Window_Center);
  A(Window_Width);
  N(Packed_Map_Offset);
  N(Patient_Name_Offset);
  N(Study_Date_Offset);
  N(Smallest_Pixel);
  N(Largest_Pixel);
  A(Palette_Offset);
  A(Palette_Length);
  S(Acquisition_Time);
  S(Image_Time);
  S(Patient_Name);
  S(Patient_ID);
  S(Study_Date);
  S(Compression_Name);
#undef N
#undef A
#undef S
  out += '}';
}

// Status 2 marks bad usage, apart from the 0 of a run that examined every file.
int Usage() {
  std::fprintf(stderr, "usage: qrn-dump [--allow-jpeg] [--no-verbose] [--silent] FILE...\n");
  return 2;
}

}  // namespace

// Options are recognised anywhere until "--", so "qrn-dump a --silent" sets silent. Any other
// argument starting with "--" is a usage error. A single-dash argument such as "-x" is taken as a
// file name, and so is every argument after "--".
int main(int argc, char** argv) {
  bool allow_jpeg = false, verbose = true, silent = false;
  std::vector<std::string> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!options_done && std::strcmp(a, "--") == 0) {
      options_done = true;
    } else if (!options_done && std::strcmp(a, "--allow-jpeg") == 0) {
      allow_jpeg = true;
    } else if (!options_done && std::strcmp(a, "--no-verbose") == 0) {
      verbose = false;
    } else if (!options_done && std::strcmp(a, "--silent") == 0) {
      silent = true;
    } else if (!options_done && a[0] == '-' && a[1] == '-') {
      return Usage();
    } else {
      files.emplace_back(a);
    }
  }
  // With no file named, usage is printed instead of an empty output.
  if (files.empty()) return Usage();

  for (const std::string& file : files) {
    DICOMdata header;
    TReader_Tables tables;
    bool header_ok = false, image_ok = false;
    std::string info, name = file;
    // Analyze ".hdr" files go to their own reader. Every other file goes to Read_Image_Header,
    // with the JPEG option from the command line and its five other option flags all true.
    if (Is_Analyze_Header_File(file))
      Read_Analyze_Header(header_ok, image_ok, info, name, header, silent);
    else
      Read_Image_Header(allow_jpeg, verbose, true, true, true, true, true, header, header_ok, image_ok, info, name,
                        silent, tables);
    // One line is written per file even when the header could not be read, so the output has
    // exactly as many lines as files; the record then shows whatever the reader left in `header`.
    std::string out = "{\"file\":";
    Put_String(out, file);
    out += ",\"pixel_file\":";
    Put_String(out, name);
    out += header_ok ? ",\"header_ok\":true" : ",\"header_ok\":false";
    out += image_ok ? ",\"image_ok\":true" : ",\"image_ok\":false";
    out += ",\"record\":";
    Put_Record(out, header);
    out += ",\"frames\":[";
    // Each frame is written as [offset,length]; a count of zero gives [].
    for (int32_t k = 0; k < tables.Frame_Table_Count; ++k) {
      if (k) out += ',';
      out +=
          '[' + std::to_string(tables.Frame_Offset_Table[k]) + ',' + std::to_string(tables.Frame_Length_Table[k]) + ']';
    }
    out += "],\"info_text\":";
    Put_String(out, info);
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  // The exit status stays 0 whatever the readers reported: the header_ok and image_ok fields carry
  // the outcome for each file.
  return 0;
}
