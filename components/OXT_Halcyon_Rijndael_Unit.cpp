/*
 * Encrypts byte buffers with Rijndael in ECB, CBC and CFB8 on top of a replaceable 16-byte block
 * cipher, with libcrypto's AES as the default and SHA-1 for keys made from passwords.
 * OXT_Halcyon_Rijndael keeps the key inside the block cipher and a chaining value CV that each CBC
 * and CFB8 call advances, so successive calls continue one stream. Init_Key must run before any
 * encryption, and Burn wipes the key, IV and CV. Lengths that are not a multiple of 16 use
 * ciphertext stealing; ECB and CBC buffers under 16 bytes use a keyless byte mask. The constructor
 * refuses to build when its known-answer and round-trip self test fails.
 */
#include "components/OXT_Halcyon_Rijndael_Unit.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace qrn {

namespace {

// The block size that every mode, tail split and chaining value is measured in.
constexpr size_t kBlock = 16;

// Message of the exception Begin throws when no key is set.
const char* const kNo_Key = "FEHLER: Der Schlüssel wurde nicht initialisiert!";
// Message of the exception the constructor throws when Self_Test fails.
const char* const kIntegrity = "FEHLER: Die Integrität des Verschlüsselungsobjektes ist nicht gegeben.";

void Xor_Block(uint8_t* a, const uint8_t* b) {
  for (size_t i = 0; i < kBlock; ++i) a[i] ^= b[i];
}

// ---------------------------------------------------------------------------------------------------
// libcrypto's AES: one context per direction and mode, keyed on first use after Set_Key.

class TLibcrypto_AES final : public TAES_Block_Cipher {
 public:
  // One context per TMode is allocated up front; each gets its cipher and key only on its first
  // Run after Set_Key.
  TLibcrypto_AES() {
    for (auto& c : ctx_) c = EVP_CIPHER_CTX_new();
  }
  ~TLibcrypto_AES() override {
    Burn();
    for (auto* c : ctx_) EVP_CIPHER_CTX_free(c);
  }

  // Burn first resets every keyed context, so the next Run of each mode starts again with the new
  // key. key_bytes must not exceed the 32-byte key_.
  void Set_Key(const uint8_t* key, size_t key_bytes) override {
    Burn();
    key_bytes_ = key_bytes;
    std::memcpy(key_.data(), key, key_bytes);
  }
  // Only contexts that were keyed are reset; all are marked unkeyed so Run reinitialises them
  // fully.
  void Burn() override {
    OPENSSL_cleanse(key_.data(), key_.size());
    key_bytes_ = 0;
    for (size_t i = 0; i < kModes; ++i) {
      if (keyed_[i]) EVP_CIPHER_CTX_reset(ctx_[i]);
      keyed_[i] = false;
    }
  }

  void Encrypt_Block(const uint8_t* in, uint8_t* out) override { Run(kEcb_Enc, nullptr, in, out, kBlock); }
  void Decrypt_Block(const uint8_t* in, uint8_t* out) override { Run(kEcb_Dec, nullptr, in, out, kBlock); }
  void Encrypt_Blocks(const uint8_t* in, uint8_t* out, size_t blocks) override {
    Run(kEcb_Enc, nullptr, in, out, blocks * kBlock);
  }
  void Decrypt_Blocks(const uint8_t* in, uint8_t* out, size_t blocks) override {
    Run(kEcb_Dec, nullptr, in, out, blocks * kBlock);
  }
  // Run sets the IV from cv on every call, so cv, not the context, carries the chain. cv must
  // therefore end as the last ciphertext block.
  void Encrypt_CBC_Blocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t* cv) override {
    if (blocks == 0) return;
    Run(kCbc_Enc, cv, in, out, blocks * kBlock);
    std::memcpy(cv, out + (blocks - 1) * kBlock, kBlock);
  }
  // For decryption the chain continues from the last input block. It is saved first because in and
  // out may be the same buffer.
  void Decrypt_CBC_Blocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t* cv) override {
    if (blocks == 0) return;
    uint8_t last[kBlock];  // the last ciphertext block, before an in-place run overwrites it
    std::memcpy(last, in + (blocks - 1) * kBlock, kBlock);
    Run(kCbc_Dec, cv, in, out, blocks * kBlock);
    std::memcpy(cv, last, kBlock);
  }
  // After count bytes the register is the old one shifted left by count bytes, followed by the
  // ciphertext bytes. For count 5, 11 old bytes move up and 5 ciphertext bytes follow; from 16
  // bytes on, only the last 16 ciphertext bytes remain. Ciphertext is the input when decrypting,
  // saved before the run in case in and out alias, and the output when encrypting.
  void CFB8(const uint8_t* in, uint8_t* out, size_t count, uint8_t* cv, bool encrypt) override {
    if (count == 0) return;
    // The register afterwards: the old one followed by the ciphertext bytes, the last 16 of them.
    const size_t keep = std::min(count, kBlock);
    uint8_t cipher_tail[kBlock];
    if (!encrypt) std::memcpy(cipher_tail, in + count - keep, keep);
    Run(encrypt ? kCfb_Enc : kCfb_Dec, cv, in, out, count);
    if (encrypt) std::memcpy(cipher_tail, out + count - keep, keep);
    std::memmove(cv, cv + keep, kBlock - keep);
    std::memcpy(cv + kBlock - keep, cipher_tail, keep);
  }

 private:
  enum TMode : size_t { kEcb_Enc, kEcb_Dec, kCbc_Enc, kCbc_Dec, kCfb_Enc, kCfb_Dec, kModes };

  // TMode lists each mode as an encrypt and decrypt pair, so mode / 2 picks the ECB, CBC or CFB8
  // column. Key sizes 16 and 24 pick their rows, and any other size uses the 256-bit row.
  static const EVP_CIPHER* Cipher(TMode mode, size_t key_bytes) {
    static const EVP_CIPHER* table[3][3] = {{EVP_aes_128_ecb(), EVP_aes_128_cbc(), EVP_aes_128_cfb8()},
                                            {EVP_aes_192_ecb(), EVP_aes_192_cbc(), EVP_aes_192_cfb8()},
                                            {EVP_aes_256_ecb(), EVP_aes_256_cbc(), EVP_aes_256_cfb8()}};
    const size_t size = key_bytes == 16 ? 0 : key_bytes == 24 ? 1 : 2;
    return table[size][mode / 2];
  }

  void Run(TMode mode, const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t n) {
    EVP_CIPHER_CTX* c = ctx_[mode];
    // Even TMode values are the encrypting ones.
    const int encrypt = mode % 2 == 0 ? 1 : 0;
    bool ok;
    if (!keyed_[mode]) {
      // Padding is off, so output length equals input length and no final call is needed; keyed_
      // records whether this succeeded.
      ok = EVP_CipherInit_ex(c, Cipher(mode, key_bytes_), nullptr, key_.data(), iv, encrypt) == 1 &&
           EVP_CIPHER_CTX_set_padding(c, 0) == 1;
      keyed_[mode] = ok;
    } else {
      // An initialised context only takes a new IV, and ECB passes none, so its context runs on
      // unchanged.
      ok = iv == nullptr || EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, iv, encrypt) == 1;
    }
    while (ok && n > 0) {
      // EVP_CipherUpdate takes an int length, so runs are fed in pieces of at most 2^30 bytes.
      // That size is a multiple of 16, which keeps ECB and CBC pieces on block boundaries.
      const int chunk = static_cast<int>(std::min<size_t>(n, size_t{1} << 30));
      int written = 0;
      // Without padding, on whole blocks or the CFB8 byte stream, each update must write exactly
      // as much as it read.
      ok = EVP_CipherUpdate(c, out, &written, in, chunk) == 1 && written == chunk;
      in += chunk;
      out += chunk;
      n -= static_cast<size_t>(chunk);
    }
    // A failed setup or update throws after the loop stops; out may then be partly written.
    if (!ok) throw Exception("libcrypto AES failed");
  }

  EVP_CIPHER_CTX* ctx_[kModes] = {};
  bool keyed_[kModes] = {};
  std::array<uint8_t, 32> key_{};
  size_t key_bytes_ = 0;
};

// The table known-answer test of the Rijndael submission (ecb_tbl): its first 10 entries for 128-bit
// keys, its first 10 for 192-bit keys and its first 12 for 256-bit keys. Key, plaintext, ciphertext.
struct TKnown_Answer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// 32 entries: 10 with 32-digit keys, 10 with 48-digit and 12 with 64-digit. Self_Test takes each
// key size from the length of its hex string.
constexpr TKnown_Answer kKnown_Answers[32] = {
    {"00010203050607080A0B0C0D0F101112", "506812A45F08C889B97F5980038B8359", "D8F532538289EF7D06B506A4FD5BE9C9"},
    {"14151617191A1B1C1E1F202123242526", "5C6D71CA30DE8B8B00549984D2EC7D4B", "59AB30F4D4EE6E4FF9907EF65B1FB68C"},
    {"28292A2B2D2E2F30323334353738393A", "53F3F4C64F8616E4E7C56199F48F21F6", "BF1ED2FCB2AF3FD41443B56D85025CB1"},
    {"3C3D3E3F41424344464748494B4C4D4E", "A1EB65A3487165FB0F1C27FF9959F703", "7316632D5C32233EDCB0780560EAE8B2"},
    {"50515253555657585A5B5C5D5F606162", "3553ECF0B1739558B08E350A98A39BFA", "408C073E3E2538072B72625E68B8364B"},
    {"64656667696A6B6C6E6F707173747576", "67429969490B9711AE2B01DC497AFDE8", "E1F94DFA776597BEACA262F2F6366FEA"},
    {"78797A7B7D7E7F80828384858788898A", "93385C1F2AEC8BED192F5A8E161DD508", "F29E986C6A1C27D7B29FFD7EE92B75F1"},
    {"8C8D8E8F91929394969798999B9C9D9E", "B5BF946BE19BEB8DB3983B5F4C6E8DDB", "131C886A57F8C2E713ABA6955E2B55B5"},
    {"A0A1A2A3A5A6A7A8AAABACADAFB0B1B2", "41321EE10E21BD907227C4450FF42324", "D2AB7662DF9B8C740210E5EEB61C199D"},
    {"B4B5B6B7B9BABBBCBEBFC0C1C3C4C5C6", "00A82F59C91C8486D12C0A80124F6089", "14C10554B2859C484CAB5869BBE7C470"},
    {"00010203050607080A0B0C0D0F10111214151617191A1B1C", "2D33EEF2C0430A8A9EBF45E809C40BB6",
     "DFF4945E0336DF4C1C56BC700EFF837F"},
    {"1E1F20212324252628292A2B2D2E2F30323334353738393A", "6AA375D1FA155A61FB72353E0A5A8756",
     "B6FDDEF4752765E347D5D2DC196D1252"},
    {"3C3D3E3F41424344464748494B4C4D4E5051525355565758", "BC3736518B9490DCB8ED60EB26758ED4",
     "D23684E3D963B3AFCF1A114ACA90CBD6"},
    {"5A5B5C5D5F60616264656667696A6B6C6E6F707173747576", "AA214402B46CFFB9F761EC11263A311E",
     "3A7AC027753E2A18C2CEAB9E17C11FD0"},
    {"78797A7B7D7E7F80828384858788898A8C8D8E8F91929394", "02AEA86E572EEAB66B2C3AF5E9A46FD6",
     "8F6786BD007528BA26603C1601CDD0D8"},
    {"969798999B9C9D9EA0A1A2A3A5A6A7A8AAABACADAFB0B1B2", "E2AEF6ACC33B965C4FA1F91C75FF6F36",
     "D17D073B01E71502E28B47AB551168B3"},
    {"B4B5B6B7B9BABBBCBEBFC0C1C3C4C5C6C8C9CACBCDCECFD0", "0659DF46427162B9434865DD9499F91D",
     "A469DA517119FAB95876F41D06D40FFA"},
    {"D2D3D4D5D7D8D9DADCDDDEDFE1E2E3E4E6E7E8E9EBECEDEE", "49A44239C748FEB456F59C276A5658DF",
     "6091AA3B695C11F5C0B6AD26D3D862FF"},
    {"F0F1F2F3F5F6F7F8FAFBFCFDFE01000204050607090A0B0C", "66208F6E9D04525BDEDB2733B6A6BE37",
     "70F9E67F9F8DF1294131662DC6E69364"},
    {"0E0F10111314151618191A1B1D1E1F20222324252728292A", "3393F8DFC729C97F5480B950BC9666B0",
     "D154DCAFAD8B207FA5CBC95E9996B559"},
    {"00010203050607080A0B0C0D0F10111214151617191A1B1C1E1F202123242526", "834EADFCCAC7E1B30664B1ABA44815AB",
     "1946DABF6A03A2A2C3D0B05080AED6FC"},
    {"28292A2B2D2E2F30323334353738393A3C3D3E3F41424344464748494B4C4D4E", "D9DC4DBA3021B05D67C0518F72B62BF1",
     "5ED301D747D3CC715445EBDEC62F2FB4"},
    {"50515253555657585A5B5C5D5F60616264656667696A6B6C6E6F707173747576", "A291D86301A4A739F7392173AA3C604C",
     "6585C8F43D13A6BEAB6419FC5935B9D0"},
    {"78797A7B7D7E7F80828384858788898A8C8D8E8F91929394969798999B9C9D9E", "4264B2696498DE4DF79788A9F83E9390",
     "2A5B56A596680FCC0E05F5E0F151ECAE"},
    {"A0A1A2A3A5A6A7A8AAABACADAFB0B1B2B4B5B6B7B9BABBBCBEBFC0C1C3C4C5C6", "EE9932B3721804D5A83EF5949245B6F6",
     "F5D6FF414FD2C6181494D20C37F2B8C4"},
    {"C8C9CACBCDCECFD0D2D3D4D5D7D8D9DADCDDDEDFE1E2E3E4E6E7E8E9EBECEDEE", "E6248F55C5FDCBCA9CBBB01C88A2EA77",
     "85399C01F59FFFB5204F19F8482F00B8"},
    {"F0F1F2F3F5F6F7F8FAFBFCFDFE01000204050607090A0B0C0E0F101113141516", "B8358E41B9DFF65FD461D55A99266247",
     "92097B4C88A041DDF98144BC8D22E8E7"},
    {"18191A1B1D1E1F20222324252728292A2C2D2E2F31323334363738393B3C3D3E", "F0E2D72260AF58E21E015AB3A4C0D906",
     "89BD5B73B356AB412AEF9F76CEA2D65C"},
    {"40414243454647484A4B4C4D4F50515254555657595A5B5C5E5F606163646566", "475B8B823CE8893DB3C44A9F2A379FF7",
     "2536969093C55FF9454692F2FAC2F530"},
    {"68696A6B6D6E6F70727374757778797A7C7D7E7F81828384868788898B8C8D8E", "688F5281945812862F5F3076CF80412F",
     "07FC76A872843F3F6E0081EE9396D637"},
    {"90919293959697989A9B9C9D9FA0A1A2A4A5A6A7A9AAABACAEAFB0B1B3B4B5B6", "08D1D2BC750AF553365D35E75AFACEAA",
     "E38BA8EC2AA741358DCC93E8F141C491"},
    {"B8B9BABBBDBEBFC0C2C3C4C5C7C8C9CACCCDCECFD1D2D3D4D6D7D8D9DBDCDDDE", "8707121F47CC3EFCECA5F9A8474950A1",
     "D028EE23E4A89075D0B03E868D7D3A42"}};

// Two hex digits per byte; returns the byte count.
size_t Hex_To_Bytes(std::string_view hex, uint8_t* out) {
  // Digits and 'A' to 'F' are decoded; any other character is treated as a lowercase hex letter
  // without a check.
  auto digit = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return static_cast<uint8_t>(c - 'a' + 10);
  };
  // Reads the text in pairs and ignores an odd last digit. out must hold hex.size() / 2 bytes, for
  // example 32 bytes for a 64-digit key.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out[i / 2] = static_cast<uint8_t>(digit(hex[i]) << 4 | digit(hex[i + 1]));
  return hex.size() / 2;
}

}  // namespace

// Short_Buffer reads this table at positions below 16 only.
const std::array<uint8_t, 256> AES_SBox = {
    0x63, 0x7C, 0x77, 0x7B, 0xF2, 0x6B, 0x6F, 0xC5, 0x30, 0x01, 0x67, 0x2B, 0xFE, 0xD7, 0xAB, 0x76, 0xCA, 0x82, 0xC9,
    0x7D, 0xFA, 0x59, 0x47, 0xF0, 0xAD, 0xD4, 0xA2, 0xAF, 0x9C, 0xA4, 0x72, 0xC0, 0xB7, 0xFD, 0x93, 0x26, 0x36, 0x3F,
    0xF7, 0xCC, 0x34, 0xA5, 0xE5, 0xF1, 0x71, 0xD8, 0x31, 0x15, 0x04, 0xC7, 0x23, 0xC3, 0x18, 0x96, 0x05, 0x9A, 0x07,
    0x12, 0x80, 0xE2, 0xEB, 0x27, 0xB2, 0x75, 0x09, 0x83, 0x2C, 0x1A, 0x1B, 0x6E, 0x5A, 0xA0, 0x52, 0x3B, 0xD6, 0xB3,
    0x29, 0xE3, 0x2F, 0x84, 0x53, 0xD1, 0x00, 0xED, 0x20, 0xFC, 0xB1, 0x5B, 0x6A, 0xCB, 0xBE, 0x39, 0x4A, 0x4C, 0x58,
    0xCF, 0xD0, 0xEF, 0xAA, 0xFB, 0x43, 0x4D, 0x33, 0x85, 0x45, 0xF9, 0x02, 0x7F, 0x50, 0x3C, 0x9F, 0xA8, 0x51, 0xA3,
    0x40, 0x8F, 0x92, 0x9D, 0x38, 0xF5, 0xBC, 0xB6, 0xDA, 0x21, 0x10, 0xFF, 0xF3, 0xD2, 0xCD, 0x0C, 0x13, 0xEC, 0x5F,
    0x97, 0x44, 0x17, 0xC4, 0xA7, 0x7E, 0x3D, 0x64, 0x5D, 0x19, 0x73, 0x60, 0x81, 0x4F, 0xDC, 0x22, 0x2A, 0x90, 0x88,
    0x46, 0xEE, 0xB8, 0x14, 0xDE, 0x5E, 0x0B, 0xDB, 0xE0, 0x32, 0x3A, 0x0A, 0x49, 0x06, 0x24, 0x5C, 0xC2, 0xD3, 0xAC,
    0x62, 0x91, 0x95, 0xE4, 0x79, 0xE7, 0xC8, 0x37, 0x6D, 0x8D, 0xD5, 0x4E, 0xA9, 0x6C, 0x56, 0xF4, 0xEA, 0x65, 0x7A,
    0xAE, 0x08, 0xBA, 0x78, 0x25, 0x2E, 0x1C, 0xA6, 0xB4, 0xC6, 0xE8, 0xDD, 0x74, 0x1F, 0x4B, 0xBD, 0x8B, 0x8A, 0x70,
    0x3E, 0xB5, 0x66, 0x48, 0x03, 0xF6, 0x0E, 0x61, 0x35, 0x57, 0xB9, 0x86, 0xC1, 0x1D, 0x9E, 0xE1, 0xF8, 0x98, 0x11,
    0x69, 0xD9, 0x8E, 0x94, 0x9B, 0x1E, 0x87, 0xE9, 0xCE, 0x55, 0x28, 0xDF, 0x8C, 0xA1, 0x89, 0x0D, 0xBF, 0xE6, 0x42,
    0x68, 0x41, 0x99, 0x2D, 0x0F, 0xB0, 0x54, 0xBB, 0x16};

// ---------------------------------------------------------------------------------------------------
// Block-by-block runs

void TAES_Block_Cipher::Encrypt_Blocks(const uint8_t* in, uint8_t* out, size_t blocks) {
  // Default ECB runs go one block at a time through Encrypt_Block and Decrypt_Block.
  for (size_t b = 0; b < blocks; ++b) Encrypt_Block(in + b * kBlock, out + b * kBlock);
}

void TAES_Block_Cipher::Decrypt_Blocks(const uint8_t* in, uint8_t* out, size_t blocks) {
  for (size_t b = 0; b < blocks; ++b) Decrypt_Block(in + b * kBlock, out + b * kBlock);
}

// The default keeps the same contract as the libcrypto override: cv becomes each ciphertext block
// in place and ends as the last one.
void TAES_Block_Cipher::Encrypt_CBC_Blocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t* cv) {
  for (size_t b = 0; b < blocks; ++b) {
    Xor_Block(cv, in + b * kBlock);
    Encrypt_Block(cv, cv);
    std::memcpy(out + b * kBlock, cv, kBlock);
  }
}

void TAES_Block_Cipher::Decrypt_CBC_Blocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t* cv) {
  uint8_t c[kBlock], p[kBlock];
  for (size_t b = 0; b < blocks; ++b) {
    // The ciphertext block is copied first, so an in-place call still has it to chain on after out
    // is written.
    std::memcpy(c, in + b * kBlock, kBlock);
    Decrypt_Block(c, p);
    Xor_Block(p, cv);
    std::memcpy(out + b * kBlock, p, kBlock);
    std::memcpy(cv, c, kBlock);
  }
  OPENSSL_cleanse(p, sizeof p);
}

void TAES_Block_Cipher::CFB8(const uint8_t* in, uint8_t* out, size_t count, uint8_t* cv, bool encrypt) {
  uint8_t k[kBlock];
  for (size_t i = 0; i < count; ++i) {
    // Per byte: encrypt the register, XOR the input with the first keystream byte, and shift the
    // register left by one. The new last byte is the ciphertext byte, which is the output when
    // encrypting and the input when decrypting.
    Encrypt_Block(cv, k);
    const uint8_t input = in[i];
    const uint8_t output = static_cast<uint8_t>(input ^ k[0]);
    std::memmove(cv, cv + 1, kBlock - 1);
    cv[kBlock - 1] = encrypt ? output : input;
    out[i] = output;
  }
  OPENSSL_cleanse(k, sizeof k);
}

// The default block cipher handed to OXT_Halcyon_Rijndael.
std::unique_ptr<TAES_Block_Cipher> Make_Libcrypto_AES() { return std::make_unique<TLibcrypto_AES>(); }

// ---------------------------------------------------------------------------------------------------
// OXT_Halcyon_Rijndael

OXT_Halcyon_Rijndael::OXT_Halcyon_Rijndael(std::unique_ptr<TAES_Block_Cipher> aes) : aes_(std::move(aes)) {
  // The self test uses this object's own key and CV. Burn afterwards leaves it without a key, so
  // every encryption call throws until Init_Key.
  if (!Self_Test()) {
    Burn();
    throw Exception(kIntegrity);
  }
  Burn();
}

OXT_Halcyon_Rijndael::~OXT_Halcyon_Rijndael() { Burn(); }

void OXT_Halcyon_Rijndael::Burn() {
  // Clears the round count, the block cipher's key and both 16-byte vectors; Begin then refuses
  // work until Init_Key.
  Rounds = 0;
  aes_->Burn();
  OPENSSL_cleanse(IV.data(), IV.size());
  OPENSSL_cleanse(CV.data(), CV.size());
  Initialized = false;
}

void OXT_Halcyon_Rijndael::Init_Key(const uint8_t* key, int32_t bits, const uint8_t* iv) {
  // Keys are at most 256 bits; a shorter one is padded with zero bytes to 16, 24 or 32.
  const int32_t used_bits = std::clamp(bits, 0, 256);
  uint8_t padded[32] = {};
  if (used_bits >= 8) std::memcpy(padded, key, static_cast<size_t>(used_bits / 8));
  size_t key_bytes;
  // The key size follows bits, not the clamped value. 100 bits copies 12 bytes into a 16-byte key,
  // and 160 bits copies 20 bytes into a 24-byte key with 4 zero bytes. Above 256, 32 bytes are
  // copied. Rounds records 10, 12 or 14 to match.
  if (bits <= 135) {
    Rounds = 10;
    key_bytes = 16;
  } else if (bits >= 200) {
    Rounds = 14;
    key_bytes = 32;
  } else {
    Rounds = 12;
    key_bytes = 24;
  }
  aes_->Set_Key(padded, key_bytes);
  OPENSSL_cleanse(padded, sizeof padded);
  // A given IV is 16 bytes. Without one, the IV is sixteen 0xFF bytes encrypted under the new key,
  // so it depends only on the key.
  if (iv) {
    std::memcpy(IV.data(), iv, kBlock);
  } else {
    IV.fill(0xFF);
    aes_->Encrypt_Block(IV.data(), IV.data());
  }
  // The chain starts at the IV.
  CV = IV;
  Initialized = true;
}

void OXT_Halcyon_Rijndael::Init_Key_From_Password(const uint8_t* bytes, size_t length) {
  TSHA_Hash hash;
  uint8_t digest[20] = {};
  hash.Init();
  hash.Update(bytes, length);
  hash.Final(digest);
  // The 20-byte SHA-1 digest is used as a 128-bit key, so only its first 16 bytes count. No IV is
  // given, so the IV comes from the key.
  Init_Key(digest, 128, nullptr);
  OPENSSL_cleanse(digest, sizeof digest);
}

bool OXT_Halcyon_Rijndael::Begin(int32_t length) const {
  // Throws without a key; a length of zero or below makes the callers do nothing.
  if (!Initialized) throw Exception(kNo_Key);
  return length >= 1;
}

// Buffers shorter than one block, in ECB and CBC: each byte XOR the S-box entry of its position. This
// uses no key at all (it only hides the bytes) and is its own inverse; it stays because stored tables
// were written with it.
static void Short_Buffer(const uint8_t* in, uint8_t* out, size_t n) {
  // n is below 16 here. Encryption and decryption take this same path, and CV is left as it was.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] ^ AES_SBox[i]);
}

// ECB, with ciphertext stealing for a tail of r bytes: the last full block is transformed, its first r
// bytes become the output tail, and the input tail takes their place before a second transform.
void OXT_Halcyon_Rijndael::ECB(const uint8_t* in, uint8_t* out, size_t n, bool encrypt) {
  // For n=37, m=2 and r=5: block 0 is handled normally, and block 1 is transformed into x. The
  // first 5 bytes of x go to out[32..36], with CV's first r bytes used as scratch. The 5 input
  // tail bytes replace them before x is transformed into out[16..31]. Decryption runs the same
  // steps with the inverse transform and undoes this.
  if (n < kBlock) return Short_Buffer(in, out, n);
  const size_t m = n / kBlock, r = n % kBlock;
  auto blocks = [&](const uint8_t* i, uint8_t* o, size_t count) {
    encrypt ? aes_->Encrypt_Blocks(i, o, count) : aes_->Decrypt_Blocks(i, o, count);
  };
  if (r == 0) return blocks(in, out, m);
  blocks(in, out, m - 1);
  uint8_t x[kBlock];
  blocks(in + (m - 1) * kBlock, x, 1);
  // CV's first r bytes are overwritten here.
  std::memcpy(CV.data(), x, r);
  std::memcpy(x, in + m * kBlock, r);
  blocks(x, out + (m - 1) * kBlock, 1);
  std::memcpy(out + m * kBlock, CV.data(), r);
  OPENSSL_cleanse(x, sizeof x);
}

// The length is converted to size_t only after Begin has confirmed it is at least 1.
void OXT_Halcyon_Rijndael::Encrypt_ECB(const void* in, void* out, int32_t length) {
  if (Begin(length)) ECB(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), size_t(length), true);
}

void OXT_Halcyon_Rijndael::Decrypt_ECB(const void* in, void* out, int32_t length) {
  if (Begin(length)) ECB(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), size_t(length), false);
}

void OXT_Halcyon_Rijndael::Encrypt_CBC(const void* in, void* out, int32_t length) {
  if (Begin(length)) CBC(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), size_t(length), true);
}

void OXT_Halcyon_Rijndael::Decrypt_CBC(const void* in, void* out, int32_t length) {
  if (Begin(length)) CBC(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), size_t(length), false);
}

void OXT_Halcyon_Rijndael::CBC(const uint8_t* in, uint8_t* out, size_t n, bool encrypt) {
  if (n < kBlock) return Short_Buffer(in, out, n);
  const size_t m = n / kBlock, r = n % kBlock;
  // With a tail, the last full block stays out of the main chain. For n=40, m=2 and r=8: one block
  // is chained, and the tail functions handle bytes 16 to 39.
  const size_t whole = r == 0 ? m : m - 1;
  encrypt ? aes_->Encrypt_CBC_Blocks(in, out, whole, CV.data()) : aes_->Decrypt_CBC_Blocks(in, out, whole, CV.data());
  if (r == 0) return;
  in += (m - 1) * kBlock;
  out += (m - 1) * kBlock;
  encrypt ? Encrypt_CBC_Tail(in, out, r) : Decrypt_CBC_Tail(in, out, r);
}

// The last full block and a tail of r bytes. CV := E(block XOR CV); the tail padded with 0xAA is chained
// on it and takes the block's place; the first r bytes of CV become the output tail.
void OXT_Halcyon_Rijndael::Encrypt_CBC_Tail(const uint8_t* in, uint8_t* out, size_t r) {
  // Afterwards CV holds the stolen block E(block XOR CV); its first r bytes are the output tail,
  // and 0xAA fills the rest of t.
  Xor_Block(CV.data(), in);
  aes_->Encrypt_Block(CV.data(), CV.data());
  uint8_t t[kBlock];
  std::memset(t, 0xAA, kBlock);
  std::memcpy(t, in + kBlock, r);
  Xor_Block(t, CV.data());
  aes_->Encrypt_Block(t, out);
  std::memcpy(out + kBlock, CV.data(), r);
  OPENSSL_cleanse(t, sizeof t);
}

// Y := D(block) XOR (tail, 0xAA...): its first r bytes are the plaintext tail, the rest the missing bytes
// of the stolen block, whose first r bytes are the input tail.
void OXT_Halcyon_Rijndael::Decrypt_CBC_Tail(const uint8_t* in, uint8_t* out, size_t r) {
  uint8_t y[kBlock], z[kBlock], tail[kBlock];
  aes_->Decrypt_Block(in, y);
  std::memset(z, 0xAA, kBlock);
  std::memcpy(z, in + kBlock, r);
  // Y = tail XOR CV-part in the first r bytes and the rest of the stolen block beyond them; this
  // XOR leaves the plaintext tail in front and those stolen bytes behind.
  Xor_Block(y, z);
  std::memcpy(tail, y, r);
  // Putting the input tail back in front rebuilds the whole stolen block, whose decryption XOR CV
  // is the last full plaintext block.
  std::memcpy(y, z, r);
  aes_->Decrypt_Block(y, y);
  Xor_Block(y, CV.data());
  std::memcpy(out, y, kBlock);
  std::memcpy(out + kBlock, tail, r);
  OPENSSL_cleanse(y, sizeof y);
  OPENSSL_cleanse(z, sizeof z);
  OPENSSL_cleanse(tail, sizeof tail);
}

// CFB8 works at every length of 1 or more, with no short-buffer path, and carries CV across calls.
void OXT_Halcyon_Rijndael::Encrypt_CFB8(const void* in, void* out, int32_t length) {
  if (Begin(length))
    aes_->CFB8(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), size_t(length), CV.data(), true);
}

void OXT_Halcyon_Rijndael::Decrypt_CFB8(const void* in, void* out, int32_t length) {
  if (Begin(length))
    aes_->CFB8(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), size_t(length), CV.data(), false);
}

bool OXT_Halcyon_Rijndael::Self_Test() {
  uint8_t key[32], plain[kBlock], expected[kBlock], out1[kBlock], out2[kBlock];
  for (const TKnown_Answer& entry : kKnown_Answers) {
    // Each entry is keyed fresh after Burn with 128, 192 or 256 bits and no IV, then checked one
    // block each way.
    const size_t key_bytes = Hex_To_Bytes(entry.key, key);
    Hex_To_Bytes(entry.plain, plain);
    Hex_To_Bytes(entry.cipher, expected);
    std::memset(out1, 0, kBlock);
    std::memset(out2, 0, kBlock);
    Burn();
    Init_Key(key, static_cast<int32_t>(key_bytes * 8), nullptr);
    Encrypt_ECB(plain, out1, kBlock);
    if (std::memcmp(out1, expected, kBlock) != 0) return false;
    Decrypt_ECB(out1, out2, kBlock);
    if (std::memcmp(out2, plain, kBlock) != 0) return false;
  }
  // Round trips of the 32 plaintexts under the last key.
  constexpr int32_t kSize = 32 * kBlock;
  uint8_t b[kSize], c[kSize], d[kSize];
  // rebuild refills the plaintexts and zeroes both outputs, so data left from an earlier pass
  // cannot make a check pass.
  auto rebuild = [&] {
    for (size_t i = 0; i < 32; ++i) Hex_To_Bytes(kKnown_Answers[i].plain, b + i * kBlock);
    std::memset(c, 0, kSize);
    std::memset(d, 0, kSize);
  };
  rebuild();
  // 512 bytes is 32 whole blocks, so ECB touches no CV and needs no Reset.
  Encrypt_ECB(b, c, kSize);
  Decrypt_ECB(c, d, kSize);
  if (std::memcmp(b, d, kSize) != 0) return false;
  rebuild();
  // Reset runs before each direction, as decryption must start from the chaining value that
  // encryption started from.
  Reset();
  Encrypt_CBC(b, c, kSize);
  Reset();
  Decrypt_CBC(c, d, kSize);
  if (std::memcmp(b, d, kSize) != 0) return false;
  rebuild();
  Reset();
  Encrypt_CFB8(b, c, kSize);
  Reset();
  Decrypt_CFB8(c, d, kSize);
  return std::memcmp(b, d, kSize) == 0;
}

// ---------------------------------------------------------------------------------------------------
// TSHA_Hash

struct TSHA_Hash::TState {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~TState() { EVP_MD_CTX_free(ctx); }
};

// Starts reset and not initialised; Init must run before Update or Final.
TSHA_Hash::TSHA_Hash() : state_(std::make_unique<TState>()) { Burn(); }

TSHA_Hash::~TSHA_Hash() {
  if (Initialized) Burn();
}

void TSHA_Hash::Init() {
  Burn();
  if (EVP_DigestInit_ex(state_->ctx, EVP_sha1(), nullptr) != 1) throw Exception("libcrypto SHA-1 failed");
  Initialized = true;
}

void TSHA_Hash::Update(const void* bytes, size_t length) {
  if (!Initialized) throw Exception("SHA: Not initialized");
  // The bit count is kept in two 32-bit halves with a 64-bit sum. For example, Length_Low
  // 0xFFFFFFF8 plus one byte carries into Length_High 1 with Length_Low 0.
  const uint64_t bits = (uint64_t{Length_High} << 32 | Length_Low) + uint64_t{length} * 8;
  Length_High = static_cast<uint32_t>(bits >> 32);
  Length_Low = static_cast<uint32_t>(bits);
  // Zero-length updates only count and skip the library call.
  if (length > 0 && EVP_DigestUpdate(state_->ctx, bytes, length) != 1) throw Exception("libcrypto SHA-1 failed");
}

void TSHA_Hash::Final(uint8_t* digest) {
  if (!Initialized) throw Exception("SHA: Not initialized");
  unsigned int size = 0;
  // digest must hold 20 bytes. Burn runs whether or not the digest succeeded, so Init is needed
  // again either way.
  const bool ok = EVP_DigestFinal_ex(state_->ctx, digest, &size) == 1 && size == 20;
  Burn();
  if (!ok) throw Exception("libcrypto SHA-1 failed");
}

void TSHA_Hash::Burn() {
  // Resets the library context and the bit count, and marks the hash as not initialised.
  EVP_MD_CTX_reset(state_->ctx);
  Length_High = Length_Low = 0;
  Initialized = false;
}

}  // namespace qrn
