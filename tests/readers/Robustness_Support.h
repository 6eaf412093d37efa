#pragma once
// Damaged files through the dispatcher: every prefix and byte flips of a sample. Whatever a reader accepts
// must be an image the study can show: integer samples of at most 16 bits, frames inside the file.

#include "Dicom_Test_Support.h"

namespace qrn::test {

inline void Check_Accepted(const TRead_Result& r, int64_t size, const std::string& what) {
  if (!(r.header_ok && r.image_ok)) return;
  EXPECT_LE(r.header.Bits_Allocated, 16) << what;
  EXPECT_EQ(r.header.Float_Data, 0) << what;
  for (int32_t k = 0; k < r.tables.Frame_Table_Count; ++k) {
    const int32_t at = r.tables.Frame_Offset_Table[size_t(k)];
    EXPECT_TRUE(at == Frame_Empty_Offset || (at >= 0 && at < size)) << what << " frame " << k;
  }
}

// Reads every prefix of `bytes` and the file with each byte (at a stride) inverted, under `name`.
inline void Torture(const std::string& name, const std::string& bytes, size_t stride) {
  TScratch s;
  TSink_Guard g;  // nothing reaches a dialog
  TRead_Options o;
  o.silent = false;
  const std::string path = s.Path(name);
  for (size_t n = 0; n <= bytes.size(); n += (n < 1024 ? 1 : stride)) {
    s.Write(name, bytes.substr(0, n));
    Check_Accepted(Read_Header(path, o), int64_t(n), name + " prefix " + std::to_string(n));
  }
  for (size_t i = 0; i < bytes.size(); i += (i < 1024 ? 1 : stride)) {
    std::string flipped = bytes;
    flipped[i] = char(~flipped[i]);
    s.Write(name, flipped);
    Check_Accepted(Read_Header(path, o), int64_t(flipped.size()), name + " flip " + std::to_string(i));
  }
}

}  // namespace qrn::test
