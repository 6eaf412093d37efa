// The header record, its reset, the reader message and the tables beside the record.

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/Message_Sink_Unit.h"
#include "readers/dicom.h"

namespace qrn {

TReader_Tables Unit_Reader_Tables;

const char* const Reader_Message_Caption = "QRN - Orvantis";

void TReader_Tables::Release_Frames() {
  Frame_Table_Count = 0;
  std::vector<int32_t>().swap(Frame_Offset_Table);
  std::vector<int32_t>().swap(Frame_Length_Table);
}

void TReader_Tables::Allocate_Frames(int32_t count) {
  if (count < 0) count = 0;
  Frame_Offset_Table.assign(static_cast<size_t>(count), Frame_Empty_Offset);
  Frame_Length_Table.assign(static_cast<size_t>(count), 0);
  Frame_Table_Count = count;
}

bool TReader_Tables::Frame_Valid(int32_t k) const {
  return k >= 0 && k < Frame_Table_Count && static_cast<size_t>(k) < Frame_Offset_Table.size() &&
         static_cast<size_t>(k) < Frame_Length_Table.size() && Frame_Offset_Table[k] >= 0 && Frame_Length_Table[k] > 0;
}

void TReader_Tables::Release_Palettes() {
  Palette_Red_Count = Palette_Green_Count = Palette_Blue_Count = 0;
  std::vector<uint8_t>().swap(Palette_Red_Table);
  std::vector<uint8_t>().swap(Palette_Green_Table);
  std::vector<uint8_t>().swap(Palette_Blue_Table);
}

void Clear_DICOM_Data(DICOMdata& Header, TReader_Tables& Tables) {
  const int32_t kept = Header.Pixel_Data_Length;
  Header = DICOMdata();
  Header.Pixel_Data_Length = kept;
  Tables.Release_Palettes();
}

void Clear_DICOM_Data(DICOMdata& Header) { Clear_DICOM_Data(Header, Unit_Reader_Tables); }

void Show_Reader_Message(const std::string& Text, bool Silent) {
  Show_Plain_Message(Reader_Message_Caption, Text, Silent);
}

bool File_Exists(const std::string& Name) {
  if (Name.empty()) return false;
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

size_t Name_Start(const std::string& Name) {
  const size_t slash = Name.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string Extract_File_Ext(const std::string& Name) {
  const size_t dot = Name.find_last_of('.');
  if (dot == std::string::npos || dot < Name_Start(Name)) return std::string();
  return Name.substr(dot);
}

std::string Change_File_Ext(const std::string& Name, const std::string& Ext) {
  const size_t dot = Name.find_last_of('.');
  if (dot == std::string::npos || dot < Name_Start(Name)) return Name + Ext;
  return Name.substr(0, dot) + Ext;
}

bool Find_Companion_File(const std::string& Name, std::string& Found) {
  if (File_Exists(Name)) {
    Found = Name;
    return true;
  }
  const size_t start = Name_Start(Name);
  const std::string folder = start == 0 ? std::string(".") : Name.substr(0, start);
  const std::string base = Name.substr(start);
  if (base.empty()) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // Several names may differ only in letter case: take the smallest, so the choice does not depend on
  // the order in which the folder lists them.
  std::string best;
  while (const dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, base.c_str()) != 0) continue;
    const std::string candidate = Name.substr(0, start) + e->d_name;
    if (!File_Exists(candidate)) continue;
    if (best.empty() || candidate < best) best = candidate;
  }
  ::closedir(dir);
  if (best.empty()) return false;
  Found = best;
  return true;
}

}  // namespace qrn
