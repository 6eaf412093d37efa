// The AES cipher object, SHA-1 and the buffer encryption: the self-test, the edge cases of the modes,
// round trips, an independent software AES as oracle, and the openssl command-line tool on full blocks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "components/Crypt_Unit.h"
#include "components/Reference_AES.h"
#include "support/Scratch_Folder.h"

namespace qrn::test {
namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Expected verbatim as e.what() when a mode runs before a key is set or after Burn; STREQ compares
// the whole text, so any change to the message fails these tests.
const char* const kNo_Key = "FEHLER: Der Schlüssel wurde nicht initialisiert!";
// Expected verbatim as e.what() when constructing a cipher whose block cipher fails the self-test.
const char* const kIntegrity = "FEHLER: Die Integrität des Verschlüsselungsobjektes ist nicht gegeben.";

// Deterministic filler: the same n and seed always give the same bytes, so every test and failure
// message is repeatable; each byte is the low 8 bits of one mt19937 output.
TBytes Random_Bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  TBytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Lower-case hex, high nibble first, two digits per byte; for example 0xA9 gives "a9", so a digest
// can be compared with a plain hex string.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) (s += d[p[i] >> 4]) += d[p[i] & 15];
  return s;
}

// Runs the whole Init, Update, Final sequence on one string and returns the 20-byte digest.
TBytes Sha1(const std::string& text) {
  TSHA_Hash h;
  TBytes digest(20);
  h.Init();
  h.Update(text.data(), text.size());
  h.Final(digest.data());
  return digest;
}

// Key and IV as the password derivation must make them, computed with the reference AES.
struct TPassword_Key {
  // Keyed with only the first 16 of the 20 digest bytes, so it is always AES-128.
  TReference_AES aes;
  // Starts as 16 bytes of 0xFF; the constructor encrypts it once in place under the key to give
  // the IV.
  TBytes iv = TBytes(16, 0xFF);
  explicit TPassword_Key(const std::string& password) {
    const TBytes digest = Sha1(password);
    aes.Set_Key(digest.data(), 16);
    aes.Encrypt_Block(iv.data(), iv.data());
  }
};

// Each TEST_F gets its own TCrypt_Unit for the lifetime of that test.
struct TCrypt_Fixture : ::testing::Test {
  TCrypt_Unit unit;
};

using TCrypt = TCrypt_Fixture;

// ---------------------------------------------------------------------------------------------------
// SHA-1 and the self-test

TEST(Cipher_SHA, StandardDigestsAndBitCount) {
  EXPECT_EQ(Hex(Sha1("abc").data(), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(Sha1("").data(), 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  TSHA_Hash h;
  h.Init();
  const std::string million(1000000, 'a');
  h.Update(million.data(), million.size());
  // Length_Low counts bits, not bytes: 1,000,000 bytes times 8 gives 8,000,000.
  EXPECT_EQ(h.Length_Low, 8000000u);
  TBytes digest(20);
  h.Final(digest.data());
  EXPECT_EQ(Hex(digest.data(), 20), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // Final clears Initialized, so the hash needs a new Init before it can be used again.
  EXPECT_FALSE(h.Initialized);
}

TEST(Cipher_SHA, UseBeforeInitOrAfterFinalRaises) {
  TSHA_Hash h;
  uint8_t digest[20];
  EXPECT_THROW(
      {
        try {
          // Update on a hash that was never initialized; the message is checked, then rethrown so
          // that EXPECT_THROW also sees the type.
          h.Update("x", 1);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "SHA: Not initialized");
          throw;
        }
      },
      Exception);
  // Final before Init raises as well; after Init, Final succeeds once and leaves the hash unusable
  // again, as the Update after it shows.
  EXPECT_THROW(h.Final(digest), Exception);
  h.Init();
  h.Final(digest);
  EXPECT_THROW(h.Update("x", 1), Exception);
}

TEST(Cipher_Self_Test, PassesOnLibcryptoAndOnTheIndependentAES) {
  OXT_Halcyon_Rijndael on_libcrypto;
  EXPECT_FALSE(on_libcrypto.Initialized);  // the object starts without a key
  EXPECT_EQ(on_libcrypto.Rounds, 0);
  // Self_Test needs no key from the caller; the second object runs it on the independent software
  // AES, so both block-cipher back ends must pass.
  EXPECT_TRUE(on_libcrypto.Self_Test());
  OXT_Halcyon_Rijndael on_reference(std::make_unique<TReference_AES>());
  EXPECT_TRUE(on_reference.Self_Test());
}

TEST(Cipher_Self_Test, ChangedSBoxEntryFailsWithTheIntegrityMessage) {
  // The first, a middle and the last S-box entry; flipping the low bit of any single entry must be
  // caught.
  for (size_t entry : {0u, 0x53u, 255u}) {
    std::array<uint8_t, 256> sbox = AES_SBox;
    sbox[entry] ^= 0x01;
    try {
      // Construction itself must throw, so the check runs when an AES is handed in; reaching the
      // next line counts as a failure.
      OXT_Halcyon_Rijndael broken(std::make_unique<TReference_AES>(sbox));
      ADD_FAILURE() << "no exception for S-box entry " << entry;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), kIntegrity);
    }
  }
}

TEST(Cipher_Modes, UseBeforeAKeyRaises) {
  OXT_Halcyon_Rijndael c;
  uint8_t buf[32] = {};
  using TMode = void (OXT_Halcyon_Rijndael::*)(const void*, void*, int32_t);
  // Each of the six modes is called through a member pointer on the same 32-byte buffer, and every
  // one must raise the no-key message.
  for (TMode mode :
       {&OXT_Halcyon_Rijndael::Encrypt_ECB, &OXT_Halcyon_Rijndael::Decrypt_ECB, &OXT_Halcyon_Rijndael::Encrypt_CBC,
        &OXT_Halcyon_Rijndael::Decrypt_CBC, &OXT_Halcyon_Rijndael::Encrypt_CFB8, &OXT_Halcyon_Rijndael::Decrypt_CFB8}) {
    try {
      (c.*mode)(buf, buf, 32);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), kNo_Key);
    }
  }
  const uint8_t key[16] = {};
  c.Init_Key(key, 128);
  // Burn after a valid Init_Key returns the object to the no-key state, so CBC raises again.
  c.Burn();
  EXPECT_THROW(c.Encrypt_CBC(buf, buf, 32), Exception);
}

TEST(Cipher_Modes, InitKeyRoundsAndIV) {
  OXT_Halcyon_Rijndael c;
  const TBytes key = Random_Bytes(32, 7);
  struct {
    int32_t bits, rounds;
  } cases[] = {{128, 10}, {135, 10}, {136, 12}, {192, 12}, {199, 12}, {200, 14}, {256, 14}};
  for (auto [bits, rounds] : cases) {
    c.Init_Key(key.data(), bits);
    EXPECT_EQ(c.Rounds, rounds) << bits;
    // The key bytes beyond bits / 8 are zero padding.
    TBytes padded(rounds == 10 ? 16 : rounds == 12 ? 24 : 32, 0);
    // bits / 8 rounds down, so 136 bits copies 17 key bytes into a 24-byte buffer whose last 7
    // bytes stay zero.
    std::copy(key.begin(), key.begin() + bits / 8, padded.begin());
    TReference_AES ref;
    ref.Set_Key(padded.data(), padded.size());
    TBytes iv(16, 0xFF);
    // Without an IV argument, Init_Key sets IV to 16 bytes of 0xFF encrypted once under the padded
    // key, and CV starts equal to IV.
    ref.Encrypt_Block(iv.data(), iv.data());
    EXPECT_EQ(TBytes(c.IV.begin(), c.IV.end()), iv) << bits;
    EXPECT_EQ(c.CV, c.IV);
  }
  const TBytes given = Random_Bytes(16, 8);
  // An IV given by the caller is taken as it is, in place of the derived one.
  c.Init_Key(key.data(), 128, given.data());
  EXPECT_EQ(TBytes(c.IV.begin(), c.IV.end()), given);
  EXPECT_TRUE(c.Initialized);
}

// ---------------------------------------------------------------------------------------------------
// The edge cases of the modes and of the buffer encryption

TEST_F(TCrypt, FiveBytesAreXoredWithTheSBoxInEcbAndCbc) {
  const TBytes plain = {0x00, 0x11, 0x22, 0x33, 0xFF};
  // The result does not depend on the key or the password: 0x00^0x63=0x63, 0x11^0x7C=0x6D,
  // 0xFF^0xF2=0x0D. Because XOR undoes itself, encryption and decryption give the same bytes in
  // ECB and CBC.
  const TBytes expected = {0x63, 0x6D, 0x55, 0x48, 0x0D};  // XOR 63 7C 77 7B F2
  OXT_Halcyon_Rijndael c;
  const uint8_t key[16] = {1};
  c.Init_Key(key, 128);
  for (int mode = 0; mode < 4; ++mode) {
    TBytes out(5);
    if (mode == 0) c.Encrypt_ECB(plain.data(), out.data(), 5);
    if (mode == 1) c.Decrypt_ECB(plain.data(), out.data(), 5);
    if (mode == 2) c.Encrypt_CBC(plain.data(), out.data(), 5);
    if (mode == 3) c.Decrypt_CBC(plain.data(), out.data(), 5);
    EXPECT_EQ(out, expected) << mode;
  }
  for (const std::string password : {"a", "Orvantis", "ein längeres Paßwort"}) {
    TBytes out(5), back(5);
    // Crypt_Buffer returns 1 when the fourth argument 1 asks for encryption and -1 when 0 asks for
    // decryption; all three passwords give the same five bytes.
    EXPECT_EQ(Crypt_Buffer(password, plain.data(), out.data(), 1, 5), 1);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Crypt_Buffer(password, out.data(), back.data(), 0, 5), -1);
    EXPECT_EQ(back, plain);
  }
  // CFB-8 treats five bytes like any other length.
  c.Reset();
  TBytes cfb(5);
  // CFB-8 has no short-input case, so its output differs from the S-box XOR and is undone by a
  // decryption from a freshly reset chaining value.
  c.Encrypt_CFB8(plain.data(), cfb.data(), 5);
  EXPECT_NE(cfb, expected);
  c.Reset();
  c.Decrypt_CFB8(cfb.data(), cfb.data(), 5);
  EXPECT_EQ(cfb, plain);
}

TEST_F(TCrypt, SixteenBytesInCbcAreAesOfTheBlockXorTheEncryptedOnes) {
  const TBytes plain = Random_Bytes(16, 1);
  for (const std::string password : {"x", "Orvantis"}) {
    TPassword_Key k(password);
    TBytes expected = plain;
    // One block of CBC from the derived IV is AES(plain XOR IV) under the password key, computed
    // here with the reference AES.
    for (int i = 0; i < 16; ++i) expected[i] ^= k.iv[i];
    k.aes.Encrypt_Block(expected.data(), expected.data());
    TBytes out(16);
    Crypt_Buffer(password, plain.data(), out.data(), 1, 16);
    EXPECT_EQ(out, expected) << password;
  }
}

TEST_F(TCrypt, TwentyBytesStealTheTailFromTheFirstBlock) {
  const TBytes plain = Random_Bytes(20, 2);
  TBytes first(16), out(20), back(20);
  Crypt_Buffer("pw", plain.data(), first.data(), 1, 16);
  Crypt_Buffer("pw", plain.data(), out.data(), 1, 20);
  // The 4 trailing output bytes equal the first 4 bytes of the ciphertext that a 16-byte call
  // gives for the first block.
  EXPECT_EQ(TBytes(out.begin() + 16, out.end()), TBytes(first.begin(), first.begin() + 4));
  // The last full block is the tail padded with 0xAA, chained on the first block's ciphertext.
  TPassword_Key k("pw");
  TBytes t(16, 0xAA);
  std::copy(plain.begin() + 16, plain.end(), t.begin());
  for (int i = 0; i < 16; ++i) t[i] ^= first[i];
  k.aes.Encrypt_Block(t.data(), t.data());
  EXPECT_EQ(TBytes(out.begin(), out.begin() + 16), t);
  // Decrypting all 20 bytes must undo the stealing and give back the plain text.
  Crypt_Buffer("pw", out.data(), back.data(), 0, 20);
  EXPECT_EQ(back, plain);
}

TEST_F(TCrypt, FourCallsOf128BytesEachRestartFromTheIV) {
  const TBytes plain = Random_Bytes(512, 3);
  TBytes whole(512), pieces(512);
  Crypt_Buffer("key", plain.data(), whole.data(), 1, 512);
  for (int i = 0; i < 4; ++i) Crypt_Buffer("key", plain.data() + 128 * i, pieces.data() + 128 * i, 1, 128);
  // Only the first 128 bytes match the one-call result, because each call starts again from the
  // IV.
  EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 128, pieces.begin()));
  // Every piece is CBC from the IV on its own; so later pieces differ from the one-call result.
  TPassword_Key k("key");
  for (int piece = 0; piece < 4; ++piece) {
    // Each piece is recomputed as eight CBC blocks starting from the IV, with the reference AES.
    TBytes cv = k.iv;
    for (int b = 0; b < 8; ++b) {
      const size_t at = 128 * piece + 16 * b;
      for (int i = 0; i < 16; ++i) cv[i] ^= plain[at + i];
      k.aes.Encrypt_Block(cv.data(), cv.data());
      EXPECT_TRUE(std::equal(cv.begin(), cv.end(), pieces.begin() + at)) << piece << " " << b;
    }
    // Pieces 1 to 3 start from the IV rather than from the previous ciphertext, so they must
    // differ from the chained one-call output.
    if (piece > 0) {
      EXPECT_FALSE(
          std::equal(whole.begin() + 128 * piece, whole.begin() + 128 * piece + 128, pieces.begin() + 128 * piece));
    }
  }
}

TEST_F(TCrypt, EmptyPasswordCopies) {
  const TBytes plain = Random_Bytes(40, 4);
  TBytes out(40, 0);
  // With an empty password, Crypt_Buffer returns 0 and copies the input unchanged, in either
  // direction and also when input and output are the same buffer.
  EXPECT_EQ(Crypt_Buffer("", plain.data(), out.data(), 1, 40), 0);
  EXPECT_EQ(out, plain);
  TBytes same = plain;
  EXPECT_EQ(Crypt_Buffer("", same.data(), same.data(), 0, 40), 0);
  EXPECT_EQ(same, plain);
}

TEST_F(TCrypt, InPlaceEqualsOutOfPlaceAndTheKeyIsBurntAfterwards) {
  const TBytes plain = Random_Bytes(77, 5);
  TBytes out(77), in_place = plain;
  Crypt_Buffer("p", plain.data(), out.data(), 1, 77);
  // 77 bytes is four full blocks plus 13, so in-place and out-of-place must also agree on the
  // stolen tail.
  Crypt_Buffer("p", in_place.data(), in_place.data(), 1, 77);
  EXPECT_EQ(in_place, out);
  // Crypt_Buffer works through the shared Global_Cipher and leaves it without a key and with CV
  // equal to a value-initialized block.
  EXPECT_FALSE(Global_Cipher->Initialized);
  EXPECT_EQ(Global_Cipher->CV, TCipher_Block{});
}

TEST_F(TCrypt, TwoThreadsTakeTurns) {
  const TBytes a = Random_Bytes(4096, 10), b = Random_Bytes(4096, 11);
  TBytes ea(4096), eb(4096);
  // The expected results are computed on one thread before the two threads start.
  Crypt_Buffer("alpha", a.data(), ea.data(), 1, 4096);
  Crypt_Buffer("beta", b.data(), eb.data(), 1, 4096);
  bool same_a = true, same_b = true;
  // Each thread encrypts its own input 300 times with its own password; any call that picked up
  // the other thread's key or chaining state would set its flag to false.
  auto run = [](const TBytes& in, const TBytes& expected, const char* pw, bool& same) {
    TBytes out(in.size());
    for (int i = 0; i < 300; ++i) {
      Crypt_Buffer(pw, in.data(), out.data(), 1, static_cast<int32_t>(in.size()));
      same = same && out == expected;
    }
  };
  std::thread t1(run, std::cref(a), std::cref(ea), "alpha", std::ref(same_a));
  std::thread t2(run, std::cref(b), std::cref(eb), "beta", std::ref(same_b));
  t1.join();
  t2.join();
  EXPECT_TRUE(same_a);
  EXPECT_TRUE(same_b);
}

// ---------------------------------------------------------------------------------------------------
// Round trips and agreement with the independent AES, in every mode and every length 1..100

TEST(Cipher_Modes, RoundTripsAndTheReferenceAgreeForEveryLength) {
  // fast is default-constructed and slow runs on the reference AES; for every key size, mode and
  // length, both must give identical output and CV.
  OXT_Halcyon_Rijndael fast;
  OXT_Halcyon_Rijndael slow(std::make_unique<TReference_AES>());
  const TBytes key = Random_Bytes(32, 20);
  for (int32_t bits : {128, 192, 256}) {
    fast.Init_Key(key.data(), bits);
    slow.Init_Key(key.data(), bits);
    // Modes 0, 1 and 2 are ECB, CBC and CFB-8; lengths 1 to 100 reach the under-five-byte case,
    // partial tails and many blocks.
    for (int mode = 0; mode < 3; ++mode) {
      for (int32_t n = 1; n <= 100; ++n) {
        const TBytes plain = Random_Bytes(size_t(n), uint32_t(n * 3 + mode));
        TBytes c1(n), c2(n), back(n);
        auto enc = [&](OXT_Halcyon_Rijndael& c, const uint8_t* in, uint8_t* out) {
          if (mode == 0) c.Encrypt_ECB(in, out, n);
          if (mode == 1) c.Encrypt_CBC(in, out, n);
          if (mode == 2) c.Encrypt_CFB8(in, out, n);
        };
        auto dec = [&](OXT_Halcyon_Rijndael& c, const uint8_t* in, uint8_t* out) {
          if (mode == 0) c.Decrypt_ECB(in, out, n);
          if (mode == 1) c.Decrypt_CBC(in, out, n);
          if (mode == 2) c.Decrypt_CFB8(in, out, n);
        };
        // Two calls in a row without Reset: the chaining value carries over alike in both.
        for (int call = 0; call < 2; ++call) {
          enc(fast, plain.data(), c1.data());
          enc(slow, plain.data(), c2.data());
          ASSERT_EQ(c1, c2) << "bits " << bits << " mode " << mode << " n " << n << " call " << call;
          // Comparing CV after each of the two calls checks that the chaining carry-over is the
          // same in both objects.
          ASSERT_EQ(fast.CV, slow.CV);
        }
        // Reset puts CV back to IV, so the next encryption and its decryption start from the same
        // state.
        fast.Reset();
        slow.Reset();
        enc(fast, plain.data(), c1.data());
        fast.Reset();
        back = c1;
        dec(fast, back.data(), back.data());  // in place
        ASSERT_EQ(back, plain) << "bits " << bits << " mode " << mode << " n " << n;
        fast.Reset();
        // Out-of-place decryption must agree between the two back ends as well.
        dec(fast, c1.data(), back.data());
        dec(slow, c1.data(), c2.data());
        ASSERT_EQ(back, c2);
        fast.Reset();
        slow.Reset();
      }
    }
  }
}

TEST(Cipher_Modes, LengthBelowOneDoesNothing) {
  OXT_Halcyon_Rijndael c;
  const uint8_t key[16] = {};
  c.Init_Key(key, 128);
  uint8_t buf[4] = {1, 2, 3, 4};
  c.Encrypt_CBC(buf, buf, 0);
  // Zero and negative lengths both return without writing the buffer or moving CV away from IV.
  c.Encrypt_ECB(buf, buf, -5);
  c.Encrypt_CFB8(buf, buf, 0);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[3], 4);
  EXPECT_EQ(c.CV, c.IV);
}

// ---------------------------------------------------------------------------------------------------
// The openssl command-line tool on full blocks, through the qrn-cipher tool

std::string Shell(const std::string& command, int* status) {
  // Runs the command through the shell and returns its standard output; *status gets pclose's
  // result, which is 0 only when the command exited with 0. If popen fails, the output is empty
  // and *status is not written.
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = ::pclose(p);
  return out;
}

std::string Build_Tool(const char* name) {
  char self[4096] = {};
  // Path of the running test binary; if readlink fails, n is -1 and the path stays empty.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // Two directories up from the test binary, then tools/name.
  return (fs::path(std::string(self, size_t(n > 0 ? n : 0))).parent_path().parent_path() / "tools" / name).string();
}

TEST(Cipher_Openssl, QrnCipherAgreesWithOpensslOnFullBlocks) {
  const std::string tool = Build_Tool("qrn-cipher");
  ASSERT_TRUE(fs::exists(tool)) << tool;
  int status = -1;
  Shell("openssl version", &status);
  ASSERT_EQ(status, 0) << "the openssl command-line tool is needed";
  TScratch_Folder scratch("qrn_cipher");
  const fs::path& dir = scratch.Path();
  for (const std::string password : {"Orvantis", "x", "Paßwort 123"}) {
    // Every size is a multiple of 16, so openssl's -nopad CBC output can be compared byte for byte
    // with the tool's output.
    for (size_t size : {16u, 48u, 4096u, 65536u}) {
      const TBytes plain = Random_Bytes(size, uint32_t(size));
      std::ofstream(dir / "plain", std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), size);
      std::ofstream(dir / "pw", std::ios::binary) << password;
      const std::string d = dir.string();
      // Key: the first 16 bytes of SHA-1 of the password; IV: 16 bytes 0xFF encrypted once under it.
      const std::string key_hex =
          Shell("openssl dgst -sha1 -binary '" + d + "/pw' | head -c 16 | od -An -tx1 -v | tr -d ' \\n'", &status);
      ASSERT_EQ(status, 0);
      // The 16 key bytes become 32 hex digits once od has printed them and tr has removed spaces
      // and newlines.
      ASSERT_EQ(key_hex.size(), 32u);
      // printf writes 0xFF 16 times; one ECB block without padding gives exactly the 16-byte IV.
      const std::string iv_hex = Shell("printf '\\377%.0s' $(seq 16) | openssl enc -aes-128-ecb -nopad -K " + key_hex +
                                           " | od -An -tx1 -v | tr -d ' \\n'",
                                       &status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(iv_hex.size(), 32u);
      // Reference ciphertext: plain AES-128-CBC with that key and IV and no padding, so the output
      // is as long as the input.
      Shell("openssl enc -aes-128-cbc -nopad -K " + key_hex + " -iv " + iv_hex + " -in '" + d + "/plain' -out '" + d +
                "/expected'",
            &status);
      ASSERT_EQ(status, 0);
      const std::string quoted = "'" + std::string(password) + "'";
      // The tool reads the plain text on stdin and writes the ciphertext to stdout, with the
      // password as its only argument.
      Shell("'" + tool + "' " + quoted + " < '" + d + "/plain' > '" + d + "/ours'", &status);
      ASSERT_EQ(status, 0);
      // cmp -s exits with 0 only when the two files are identical.
      Shell("cmp -s '" + d + "/expected' '" + d + "/ours'", &status);
      EXPECT_EQ(status, 0) << password << " " << size;
      // -d decrypts the tool's own output, and piping it into cmp checks the round trip against
      // the plain file.
      Shell("'" + tool + "' -d " + quoted + " < '" + d + "/ours' | cmp -s - '" + d + "/plain'", &status);
      EXPECT_EQ(status, 0) << "decrypt " << password << " " << size;
    }
  }
}

}  // namespace
}  // namespace qrn::test
