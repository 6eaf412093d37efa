// qrn-cipher: runs the buffer encryption over standard input to standard output, so that the cipher can
// be checked against other AES tools.
//
//   qrn-cipher [-d] PASSWORD
//
// Encrypts (or with -d decrypts) the whole input in one Crypt_Buffer call. The output has the input's
// length. For inputs of whole 16-byte blocks the result equals AES-128-CBC without padding, with the key
// the first 16 bytes of SHA-1 of the password and the IV the key's encryption of 16 bytes 0xFF.
// Exit status: 0 on success, 1 on a failure (also a failed self-test), 2 on a usage error.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "components/Crypt_Unit.h"

int main(int argc, char** argv) {
  bool decrypt = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "-d") == 0) {
    decrypt = true;
    ++arg;
  }
  if (argc - arg != 1) {
    std::fprintf(stderr, "usage: qrn-cipher [-d] PASSWORD < IN > OUT\n");
    return 2;
  }
  const std::string password = argv[arg];
  std::vector<uint8_t> data;
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) data.insert(data.end(), chunk, chunk + n);
  if (data.size() > INT32_MAX) {
    std::fprintf(stderr, "qrn-cipher: input longer than %d bytes\n", INT32_MAX);
    return 1;
  }
  try {
    qrn::TCrypt_Unit unit;
    qrn::Crypt_Buffer(password, data.data(), data.data(), decrypt ? 0 : 1, static_cast<int32_t>(data.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qrn-cipher: %s\n", e.what());
    return 1;
  }
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
