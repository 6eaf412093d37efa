// Fuzz target for the whole study load of one file: header, volume set-up, reading and previews.
// The first byte picks the file's name (the format some readers expect from it); for a header and
// data pair the next two bytes (little-endian) give the header's length (an Analyze header is always
// 348 bytes), the header goes to f.<ext> and the rest to f.<data ext>. A single file takes the rest.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"

namespace {

struct TKind {
  const char* name;       // the file handed to the study
  const char* data_name;  // its data file, or nullptr for a single file
  size_t header_bytes;    // fixed header length, 0 when the input gives it
};

const TKind kKinds[] = {
    {"f.dcm", nullptr, 0},       {"f.tif", nullptr, 0},         {"f.mnc", nullptr, 0},       {"f.v", nullptr, 0},
    {"f.cub", nullptr, 0},       {"f.vff", nullptr, 0},         {"f.pic", nullptr, 0},       {"f", nullptr, 0},
    {"f.hdr", "f.img", 348},     {"f.h33", "f.i33", 0},         {"f.PAR", "f.REC", 0},       {"f+orig.HEAD", "f+orig.BRIK", 0},
    {"f.img", nullptr, 0},       {"f.ima", nullptr, 0},
};
constexpr size_t kKind_Count = sizeof kKinds / sizeof kKinds[0];

void Remove_Inputs(const std::string& folder);

// A folder of this process's own, removed with its files when the process ends (the name outlives
// the static destructors, which run before the exit handler).
const std::string& Scratch_Folder() {
  static const std::string* const folder = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string f = std::string(dir) + "/qrn_study_fuzz_" + std::to_string(getpid());
    mkdir(f.c_str(), 0700);
    std::atexit([] {
      Remove_Inputs(Scratch_Folder());
      rmdir(Scratch_Folder().c_str());
    });
    return new std::string(f + "/");
  }();
  return *folder;
}

void Remove_Inputs(const std::string& folder) {
  for (const TKind& k : kKinds) {
    std::remove((folder + k.name).c_str());
    if (k.data_name) std::remove((folder + k.data_name).c_str());
  }
}

bool Write(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Messages are shown nowhere: the load runs as the program runs it, not silent.
class TDiscarding_Sink : public qrn::IMessage_Sink {
 public:
  int Message(const qrn::TMessage_Request&) override { return qrn::mrOk; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static TDiscarding_Sink sink;
  qrn::Set_Message_Sink(&sink);
  // The coverage counters and comparison tables the fuzzer keeps are shared by every thread: workers
  // running the same loops on several cores fight over them and take longer than one worker alone.
  qrn::Slice_Load_Threads = 1;
  const TKind& kind = kKinds[data[0] % kKind_Count];
  ++data;
  --size;
  const std::string folder = Scratch_Folder();
  Remove_Inputs(folder);  // no file of an earlier input stays as a companion
  size_t header = size;
  if (kind.data_name) {
    header = kind.header_bytes;
    if (header == 0) {
      if (size < 2) return 0;
      header = size_t(data[0]) | size_t(data[1]) << 8;
      data += 2;
      size -= 2;
    }
    if (header > size) header = size;
    if (!Write(folder + kind.data_name, data + header, size - header)) return 0;
  }
  if (!Write(folder + kind.name, data, header)) return 0;

  qrn::T_DICOM_Data study;
  study.Open_Files({folder + kind.name}, false);
  // Whatever loaded is a volume the viewers can walk: every voxel inside the buffer.
  if (study.Volume_Data && study.Dimension_X > 0 && study.Dimension_Y > 0 && study.Dimension_Z > 0) {
    volatile int32_t sink_value = 0;
    sink_value = sink_value + study.Get_Voxel(study.Dimension_X - 1, study.Dimension_Y - 1, study.Dimension_Z - 1);
  }
  return 0;
}
