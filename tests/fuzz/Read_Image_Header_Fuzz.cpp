// Fuzz target for Read_Image_Header. The first byte picks the file's extension (some probes depend on
// it); the rest is the file.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "readers/dicom.h"

namespace {

const std::string& Scratch_Base() {
  static const std::string base = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/qrn_fuzz_" + std::to_string(getpid());
  }();
  return base;
}

// Every installed format reader wrapped, so the checks below know whether one took the file.
constexpr int Reader_Count = static_cast<int>(qrn::TFormat_Reader::Count);
std::array<qrn::TFormat_Reader_Entry, Reader_Count> g_readers{};
bool g_format_read = false;

template <int K>
void Wrapped_Reader(qrn::TFormat_Reader_Call& call) {
  g_format_read = true;
  g_readers[K](call);
}

template <int... K>
void Wrap_Readers(std::integer_sequence<int, K...>) {
  ((g_readers[K] = qrn::Format_Reader(qrn::TFormat_Reader(K)),
    g_readers[K] ? (void)qrn::Register_Format_Reader(qrn::TFormat_Reader(K), &Wrapped_Reader<K>) : (void)0),
   ...);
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

  static const bool wrapped = (Wrap_Readers(std::make_integer_sequence<int, Reader_Count>()), true);
  (void)wrapped;
  g_format_read = false;
  qrn::DICOMdata header;
  qrn::TReader_Tables tables;
  bool header_ok = false, image_ok = false;
  std::string info, file_name = name;
  qrn::Read_Image_Header(true, true, true, true, true, true, true, header, header_ok, image_ok, info, file_name, true,
                         tables);
  // What callers rely on: a failed DICOM header is never an image (a format reader may refuse through
  // Header_OK alone; callers check both flags), an accepted image has integer samples of at most 16 bits,
  // and recorded frames lie inside the file.
  if (!g_format_read && !header_ok && image_ok) __builtin_trap();
  if (g_format_read && header_ok && image_ok && (header.Float_Data || header.Bits_Allocated > 16)) __builtin_trap();
  for (int32_t k = 0; k < tables.Frame_Table_Count; ++k)
    if (tables.Frame_Valid(k) &&
        int64_t(tables.Frame_Offset_Table[k]) + tables.Frame_Length_Table[k] > int64_t(size) - 1)
      __builtin_trap();
  std::remove(name.c_str());
  return 0;
}
