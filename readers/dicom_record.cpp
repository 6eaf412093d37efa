// The header record, its reset, the reader message and the tables beside the record.

#include "readers/dicom_record.h"

#include "base/Message_Sink_Unit.h"

namespace qrn {

// The single instance behind the one-argument Clear_DICOM_Data and the inline references in the
// header, shared by every read through the classic entry points.
TReader_Tables Unit_Reader_Tables;

const char* const Reader_Message_Caption = "QRN - Orvantis";

void TReader_Tables::Release_Frames() {
  Frame_Table_Count = 0;
  // Swapping with an empty vector frees the storage too, which clear() would keep.
  std::vector<int64_t>().swap(Frame_Offset_Table);
  std::vector<int32_t>().swap(Frame_Length_Table);
  std::vector<int64_t>().swap(Frame_Strip_Start);
  std::vector<int64_t>().swap(Strip_Offset_Table);
  std::vector<int64_t>().swap(Strip_Length_Table);
  std::vector<int32_t>().swap(Frame_Fragment_Count);
  std::vector<double>().swap(Frame_Slope_Table);
  std::vector<double>().swap(Frame_Intercept_Table);
}

void TReader_Tables::Allocate_Frames(int32_t count) {
  if (count < 0) count = 0;
  // Each entry starts empty so Frame_Valid is false until a reader fills it. The strip and
  // fragment tables are cleared but keep their storage, and the rescale tables are left alone.
  Frame_Offset_Table.assign(static_cast<size_t>(count), Frame_Empty_Offset);
  Frame_Length_Table.assign(static_cast<size_t>(count), 0);
  Frame_Fragment_Count.clear();
  Frame_Table_Count = count;
  Frame_Strip_Start.clear();
  Strip_Offset_Table.clear();
  Strip_Length_Table.clear();
}

void TReader_Tables::Frame_Scale(int32_t k, const DICOMdata& header, double& slope, double& intercept) const {
  // A frame gets its own rescale only when both per-frame tables reach index k. If either table is
  // shorter, the header's values are used for that frame.
  const bool own = k >= 0 && size_t(k) < Frame_Slope_Table.size() && size_t(k) < Frame_Intercept_Table.size();
  slope = own ? Frame_Slope_Table[size_t(k)] : header.Rescale_Slope;
  intercept = own ? Frame_Intercept_Table[size_t(k)] : header.Rescale_Intercept;
}

int32_t TReader_Tables::Frame_Fragments(int32_t k) const {
  // Outside the table, and always when it is empty, a frame counts as one fragment.
  return k >= 0 && static_cast<size_t>(k) < Frame_Fragment_Count.size() ? Frame_Fragment_Count[k] : 1;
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
  // Pixel_Data_Length is saved before the record is replaced by a default one, then put back.
  const int32_t kept = Header.Pixel_Data_Length;
  Header = DICOMdata();
  Header.Pixel_Data_Length = kept;
  Tables.Release_Palettes();
  // The rescale tables are cleared and keep their storage, unlike the palette tables, which are
  // released.
  Tables.Frame_Slope_Table.clear();
  Tables.Frame_Intercept_Table.clear();
  Tables.Refusal.clear();
}

void Clear_DICOM_Data(DICOMdata& Header) { Clear_DICOM_Data(Header, Unit_Reader_Tables); }

void Show_Reader_Message(const std::string& Text, bool Silent) {
  Show_Plain_Message(Reader_Message_Caption, Text, Silent);
}

}  // namespace qrn
