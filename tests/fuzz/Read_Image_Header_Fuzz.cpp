// Fuzz target for Read_Image_Header. The first byte picks the file's extension (some probes depend on
// it); the rest is the file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "readers/dicom.h"

namespace {

const std::string& Scratch_Base() {
  static const std::string base = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/qrn_fuzz_" + std::to_string(getpid());
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const extensions[] = {".dcm", ".BMP", ".pic", ".HEAD", ".REC", ".brik", ".img", ""};
  const char* ext = size ? extensions[data[0] % 8] : ".dcm";
  const std::string name = Scratch_Base() + ext;
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  qrn::DICOMdata header;
  qrn::TReader_Tables tables;
  bool header_ok = false, image_ok = false;
  std::string info, file_name = name;
  qrn::Read_Image_Header(true, true, true, true, true, true, true, header, header_ok, image_ok, info, file_name, true,
                         tables);
  // What callers rely on: recorded frames lie inside the file. (A format reader that refuses a file
  // clears only the header flag, so a failed header may still come with the image flag set.)
  for (int32_t k = 0; k < tables.Frame_Table_Count; ++k)
    if (tables.Frame_Valid(k) &&
        int64_t(tables.Frame_Offset_Table[k]) + tables.Frame_Length_Table[k] > int64_t(size) - 1)
      __builtin_trap();
  std::remove(name.c_str());
  return 0;
}
