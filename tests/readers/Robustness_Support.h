#pragma once
// Damaged files through the dispatcher: every prefix and byte flips of a sample. Whatever a reader accepts
// must be an image the study can show: integer samples of at most 16 bits, frames inside the file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Dicom_Test_Support.h"

namespace qrn::test {

inline void Check_Accepted(const TRead_Result& r, const std::string& path, int64_t size, const std::string& what) {
  if (!(r.header_ok && r.image_ok)) return;
  EXPECT_LE(r.header.Bits_Allocated, 16) << what;
  EXPECT_EQ(r.header.Float_Data, 0) << what;
  // Frames lie in the file that holds the pixels: a header that names another file (PAR/REC) is checked
  // against that file, and not at all while it does not exist.
  if (r.file_name != path) {
    struct stat st {};
    if (::stat(r.file_name.c_str(), &st) != 0) return;
    size = int64_t(st.st_size);
  }
  for (int32_t k = 0; k < r.tables.Frame_Table_Count; ++k) {
    const int64_t at = r.tables.Frame_Offset_Table[size_t(k)];
    EXPECT_TRUE(at == Frame_Empty_Offset || (at >= 0 && at < size)) << what << " frame " << k;
  }
}

// Reads the file with each byte (at a stride) inverted and every prefix of it (at the same stride), under
// `name`. The file is written once and changed in place: a byte flipped and restored, the prefixes cut
// from the longest down, so thousands of variants cost no rewrite each.
inline void Torture(const std::string& name, const std::string& bytes, size_t stride) {
  TScratch s;
  TSink_Guard g;  // nothing reaches a dialog
  TRead_Options o;
  o.silent = false;
  const std::string path = s.Write(name, bytes);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  auto put = [&](size_t at, char b) { ASSERT_EQ(::pwrite(fd, &b, 1, off_t(at)), 1); };
  for (size_t i = 0; i < bytes.size(); i += (i < 1024 ? 1 : stride)) {
    put(i, char(~bytes[i]));
    Check_Accepted(Read_Header(path, o), path, int64_t(bytes.size()), name + " flip " + std::to_string(i));
    put(i, bytes[i]);
  }
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= bytes.size(); n += (n < 1024 ? 1 : stride)) lengths.push_back(n);
  for (auto n = lengths.rbegin(); n != lengths.rend(); ++n) {
    ASSERT_EQ(::ftruncate(fd, off_t(*n)), 0);
    Check_Accepted(Read_Header(path, o), path, int64_t(*n), name + " prefix " + std::to_string(*n));
  }
  ::close(fd);
}

}  // namespace qrn::test
