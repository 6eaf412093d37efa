// Buffer encryption throughput on 64 MiB beside the openssl command-line tool on the same data:
// Crypt_Buffer (CBC) in one call and in 512-byte calls, and the cipher's CFB-8, each way.
//
//   bench_Crypt_Buffer [MIB] [REPS]
//
// Each figure is the best of REPS runs (default 3). The openssl figures include its process start and
// file I/O on a temporary folder (one-time costs of a few milliseconds).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "components/Crypt_Unit.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the callable reps times and returns the fastest wall-clock time in seconds. If reps is 0 or
// less, the loop never runs and 1e30 is returned.
double Best_Seconds(int reps, const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Writes each byte as two lowercase hex digits, so 16 bytes become 32 characters. The 3-byte
// buffer holds the two digits and snprintf's terminator.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // A size of mib MiB is mib shifted left by 20, so the default 64 gives 67,108,864 bytes.
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
  const size_t size = mib << 20;
  const std::string password = "Orvantis";
  std::vector<uint8_t> data(size), work(size);
  std::mt19937_64 rng(1);
  // Fills data one 8-byte generator value at a time from a fixed seed, so every run encrypts the
  // same input. Because size is a whole number of MiB, it is a multiple of 8 and the last copy
  // stays inside the vector.
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t v = rng();
    std::copy_n(reinterpret_cast<const uint8_t*>(&v), 8, data.data() + i);
  }
  qrn::TCrypt_Unit unit;
  // Crypt_Buffer and the CFB-8 calls take their length as int32_t.
  const int32_t n = static_cast<int32_t>(size);
  // Converts seconds into MiB per second; 64 MiB in 0.5 s gives 128.
  auto mbs = [&](double s) { return double(size) / (1 << 20) / s; };

  // Both directions read data and write work. The call with 1 is reported as encryption and the
  // call with 0 as decryption.
  const double cbc_enc = Best_Seconds(reps, [&] { qrn::Crypt_Buffer(password, data.data(), work.data(), 1, n); });
  const double cbc_dec = Best_Seconds(reps, [&] { qrn::Crypt_Buffer(password, data.data(), work.data(), 0, n); });
  // Splits the buffer into 512-byte pieces: 64 MiB becomes 131,072 calls. This shows the per-call
  // cost next to the single call above.
  const double cbc_512 = Best_Seconds(reps, [&] {
    for (size_t at = 0; at < size; at += 512) qrn::Crypt_Buffer(password, data.data() + at, work.data() + at, 1, 512);
  });
  // Sets the key from the password on every run and burns the cipher afterwards. Each timed CFB-8
  // run therefore includes the key setup and leaves the shared cipher cleared.
  auto cfb = [&](bool encrypt) {
    qrn::Global_Cipher->Init_Key_From_Password(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    encrypt ? qrn::Global_Cipher->Encrypt_CFB8(data.data(), work.data(), n)
            : qrn::Global_Cipher->Decrypt_CFB8(data.data(), work.data(), n);
    qrn::Global_Cipher->Burn();
  };
  const double cfb_enc = Best_Seconds(reps, [&] { cfb(true); });
  const double cfb_dec = Best_Seconds(reps, [&] { cfb(false); });

  // The same key and IV for openssl.
  uint8_t digest[20];
  qrn::TSHA_Hash sha;
  sha.Init();
  sha.Update(password.data(), password.size());
  sha.Final(digest);
  // Sets the key again so the IV derived from the password can be read and handed to openssl. The
  // openssl key is the first 16 bytes of the 20-byte SHA digest.
  qrn::Global_Cipher->Init_Key_From_Password(reinterpret_cast<const uint8_t*>(password.data()), password.size());
  const std::string key = Hex(digest, 16), iv = Hex(qrn::Global_Cipher->IV.data(), 16);
  qrn::Global_Cipher->Burn();

  char templ[] = "/tmp/qrn_bench_cipher_XXXXXX";
  if (!::mkdtemp(templ)) return 1;
  const fs::path dir = templ;
  std::ofstream(dir / "in", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(size));
  bool openssl_ok = true;
  auto openssl = [&](const char* cipher, bool decrypt) {
    return Best_Seconds(reps, [&] {
      // The data length is a whole number of MiB, which is a multiple of the 16-byte block, so
      // -nopad never finds a partial block.
      const std::string cmd = std::string("openssl enc ") + cipher + (decrypt ? " -d" : "") + " -nopad -K " + key +
                              " -iv " + iv + " -in '" + (dir / "in").string() + "' -out '" + (dir / "out").string() +
                              "'";
      // Once a command fails, the && skips all later openssl commands and the flag stays false.
      openssl_ok = openssl_ok && std::system(cmd.c_str()) == 0;
    });
  };
  const double o_cbc_enc = openssl("-aes-128-cbc", false), o_cbc_dec = openssl("-aes-128-cbc", true);
  const double o_cfb_enc = openssl("-aes-128-cfb8", false), o_cfb_dec = openssl("-aes-128-cfb8", true);
  std::ifstream check(dir / "out", std::ios::binary);
  std::vector<uint8_t> theirs((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  // The last openssl run was a CFB-8 decryption into out. Running the local CFB-8 decryption again
  // puts the matching result in work for the comparison.
  cfb(false);
  const bool same = theirs == work;  // the last openssl run decrypted CFB-8, as did the last run here
  fs::remove_all(dir);
  // The temporary folder has already been removed, so it is gone whether openssl failed or not.
  if (!openssl_ok) {
    std::fprintf(stderr, "openssl enc failed\n");
    return 1;
  }

  std::printf("%zu MiB, best of %d\n", mib, reps);
  std::printf("%-34s %9s %9s %7s  (time: QRN / openssl)\n", "", "QRN MB/s", "openssl", "time");
  // The last column is our time divided by openssl's, so a value below 1 means Crypt_Buffer was
  // faster.
  auto row = [&](const char* name, double ours, double theirs_s) {
    std::printf("%-34s %9.0f %9.0f %7.2f\n", name, mbs(ours), mbs(theirs_s), ours / theirs_s);
  };
  row("CBC encrypt (Crypt_Buffer)", cbc_enc, o_cbc_enc);
  row("CBC decrypt (Crypt_Buffer)", cbc_dec, o_cbc_dec);
  // The 512-byte row is compared with openssl's single-run CBC encryption.
  row("CBC encrypt, 512-byte calls", cbc_512, o_cbc_enc);
  row("CFB-8 encrypt", cfb_enc, o_cfb_enc);
  row("CFB-8 decrypt", cfb_dec, o_cfb_dec);
  std::printf("CFB-8 result equal to openssl's: %s\n", same ? "yes" : "NO");
  // The exit status is 1 when the CFB-8 output differs from openssl's.
  return same ? 0 : 1;
}
