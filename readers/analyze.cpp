#include "readers/analyze.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <sys/stat.h>

#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

void Swap16(uint8_t* p) { std::swap(p[0], p[1]); }
void Swap32(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

int32_t Get32(const uint8_t* h, int at) {
  uint32_t v;
  std::memcpy(&v, h + at, 4);
  return int32_t(v);
}
int16_t Get16(const uint8_t* h, int at) {
  int16_t v;
  std::memcpy(&v, h + at, 2);
  return v;
}
float Get_Float(const uint8_t* h, int at) {
  float v;
  std::memcpy(&v, h + at, 4);
  return v;
}

// Host order is little-endian on every machine QRN runs on; a header "as stored" is read in it.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the Analyze reader assumes a little-endian host");

std::string Fixed_2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

bool Is_Analyze_Header_File(const std::string& File_Name) {
  if (File_Name.size() < 4) return false;
  std::string ext = File_Name.substr(File_Name.size() - 4);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (ext != ".HDR") return false;
  struct stat st {};
  return ::stat(File_Name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == Analyze_Header_Size;
}

void Swap_Analyze_Header(uint8_t* h) {
  Swap32(h + 0);
  Swap32(h + 32);
  Swap16(h + 36);
  for (int at = 40; at <= 54; at += 2) Swap16(h + at);
  Swap16(h + 68);
  Swap16(h + 70);
  Swap16(h + 72);
  Swap16(h + 74);
  for (int at = 76; at <= 88; at += 4) Swap32(h + at);
  for (int at = 108; at <= 128; at += 4) Swap32(h + at);
  for (int at = 132; at <= 144; at += 4) Swap32(h + at);
  h[252] = 0;
  for (int at = 253; at <= 261; at += 2) Swap16(h + at);
  for (int at = 316; at <= 344; at += 4) Swap32(h + at);
}

std::string Strip_Analyze_Extension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start) return name;
  return name.substr(0, dot);
}

bool Read_Analyze_Header(bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                         DICOMdata& Header, bool Silent) {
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
  if (::stat(File_Name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size != Analyze_Header_Size) {
    Show_Reader_Message("This header file is the wrong size to be in Analyze format. Required: 348  Selected:" +
                            std::to_string(int64_t(st.st_size)),
                        Silent);
    return false;
  }
  uint8_t h[Analyze_Header_Size];
  std::FILE* f = std::fopen(File_Name.c_str(), "rb");
  if (!f) {
    Show_Reader_Message("Potential error in reading Analyze header." + std::to_string(errno), Silent);
    return false;
  }
  const size_t got = std::fread(h, 1, sizeof h, f);
  const int read_error = errno;
  std::fclose(f);
  if (got != sizeof h) {
    Show_Reader_Message("Potential error in reading Analyze header." + std::to_string(read_error), Silent);
    return false;
  }

  if (Get32(h, 0) != Analyze_Header_Size) {
    uint8_t size_field[4] = {h[3], h[2], h[1], h[0]};
    int32_t swapped;
    std::memcpy(&swapped, size_field, 4);
    if (swapped != Analyze_Header_Size) {
      Show_Reader_Message("This software can not read this header file.The header file is not in Analyze format.",
                          Silent);
      return false;
    }
    Header.Little_Endian = 0;
    Swap_Analyze_Header(h);
  }

  Header_OK = Image_OK = true;
  Header.Dimension_X = Get16(h, 42);
  Header.Dimension_Y = Get16(h, 44);
  Header.Dimension_Z = Get16(h, 46);
  Header.Voxel_Size_X = Get_Float(h, 80);
  Header.Voxel_Size_Y = Get_Float(h, 84);
  Header.Voxel_Size_Z = Get_Float(h, 88);
  Header.Rescale_Slope = Get_Float(h, 112);
  // Signed 16- and 32-bit data types; the others are unsigned.
  const int16_t data_type = Get16(h, 70);
  Header.Signed_Pixels = (data_type == 4 || data_type == 8) ? 1 : 0;
  const int16_t bits = Get16(h, 72);

  Info_Text = "Analyze format";
  Info_Text += '\r';
  Info_Text += "XYZ dim:" + std::to_string(Header.Dimension_X) + "/" + std::to_string(Header.Dimension_Y) + "/" +
               std::to_string(Header.Dimension_Z);
  Info_Text += '\r';
  Info_Text += "XYZ mm:" + Fixed_2(Header.Voxel_Size_X) + "/" + Fixed_2(Header.Voxel_Size_Y) + "/" +
               Fixed_2(Header.Voxel_Size_Z);
  Info_Text += '\r';
  Info_Text += "Bits per pixel: " + std::to_string(bits);

  Header.Bits_Allocated = Header.Sample_Bits = bits;
  if (bits > 16) {
    Image_OK = false;
    Show_Reader_Message("This software can only read 8/16-bit Analyze images.", Silent);
  }
  Header.Data_Offset = Round_To_Int32(double(Get_Float(h, 108)));

  const size_t slash = File_Name.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : File_Name.substr(0, slash + 1);
  const std::string base = File_Name.substr(dir.size());
  std::string image = dir + Strip_Analyze_Extension(base) + ".img";
  std::string found;
  if (Find_Companion_File(image, found)) image = found;
  File_Name = image;
  return Header_OK;
}

}  // namespace qrn
