// libFuzzer target for the lossless JPEG decoder: any input is one stream; the destination is sized
// from the first two input bytes, so both frames that fit and frames larger than the room are taken.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Message_Sink_Unit.h"
#include "readers/Lossless_JPEG_Unit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t room = (std::size_t(data[0]) << 8 | data[1]) * 4;
  std::vector<std::uint16_t> out((room + 1) / 2);
  const auto r = qrn::Decode_Lossless_JPEG_Memory(data + 2, size - 2, out.data(), room, true, true);
  if (r.Samples_Written() && r.Frame.Byte_Count() > room) __builtin_trap();
  return 0;
}
