#pragma once
// The AES cipher object (ECB, CBC and 8-bit CFB with ciphertext stealing and the short-buffer rule) and
// the SHA-1 hash object. The AES block and SHA-1 come from libcrypto; key set-up, modes and stealing are
// ours and byte-exact, since stored encrypted tables depend on them. Toolkit-free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/Exception_Unit.h"

namespace qrn {

// The AES block primitive the cipher stands on. Keyed with 16, 24 or 32 bytes; the run operations have
// block-by-block defaults that a faster primitive may replace (in and out may be the same buffer).
class TAES_Block_Cipher {
 public:
  virtual ~TAES_Block_Cipher() = default;
  virtual void Set_Key(const uint8_t* key, size_t key_bytes) = 0;
  virtual void Encrypt_Block(const uint8_t* in, uint8_t* out) = 0;
  virtual void Decrypt_Block(const uint8_t* in, uint8_t* out) = 0;
  // Forgets the key; its memory is zeroed.
  virtual void Burn() = 0;

  virtual void Encrypt_Blocks(const uint8_t* in, uint8_t* out, size_t blocks);
  virtual void Decrypt_Blocks(const uint8_t* in, uint8_t* out, size_t blocks);
  // CBC over whole blocks; cv is the chaining value before and after.
  virtual void Encrypt_CBC_Blocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t* cv);
  virtual void Decrypt_CBC_Blocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t* cv);
  // 8-bit CFB over `count` bytes; cv is the shift register before and after.
  virtual void CFB8(const uint8_t* in, uint8_t* out, size_t count, uint8_t* cv, bool encrypt);
};

// The primitive on libcrypto's AES.
std::unique_ptr<TAES_Block_Cipher> Make_Libcrypto_AES();

// The AES forward substitution table (the short-buffer rule uses it).
extern const std::array<uint8_t, 256> AES_SBox;

using TCipher_Block = std::array<uint8_t, 16>;

class OXT_Halcyon_Rijndael {
 public:
  // Runs Self_Test; a failure raises "FEHLER: Die Integrität des Verschlüsselungsobjektes ist nicht
  // gegeben.". The object then starts without a key.
  explicit OXT_Halcyon_Rijndael(std::unique_ptr<TAES_Block_Cipher> aes = Make_Libcrypto_AES());
  virtual ~OXT_Halcyon_Rijndael();
  OXT_Halcyon_Rijndael(const OXT_Halcyon_Rijndael&) = delete;
  OXT_Halcyon_Rijndael& operator=(const OXT_Halcyon_Rijndael&) = delete;

  bool Initialized = false;
  TCipher_Block IV{};
  TCipher_Block CV{};
  int32_t Rounds = 0;

  virtual void Burn();
  virtual void Reset() { CV = IV; }

  // `bits` of `key` are used (at most 256); without an IV it is the new key's encryption of 16 x 0xFF.
  void Init_Key(const uint8_t* key, int32_t bits, const uint8_t* iv = nullptr);
  // Key and IV from SHA-1 of the bytes: the first 16 digest bytes as a 128-bit key.
  void Init_Key_From_Password(const uint8_t* bytes, size_t length);

  // Each raises "FEHLER: Der Schlüssel wurde nicht initialisiert!" without a key; a length below 1 does
  // nothing. Input and output may be the same buffer.
  void Encrypt_ECB(const void* in, void* out, int32_t length);
  void Decrypt_ECB(const void* in, void* out, int32_t length);
  void Encrypt_CBC(const void* in, void* out, int32_t length);
  void Decrypt_CBC(const void* in, void* out, int32_t length);
  void Encrypt_CFB8(const void* in, void* out, int32_t length);
  void Decrypt_CFB8(const void* in, void* out, int32_t length);

  // The 32 known answers of the Rijndael table test and the ECB, CBC and CFB-8 round trips of 512 bytes.
  bool Self_Test();

 private:
  bool Begin(int32_t length) const;
  void ECB(const uint8_t* in, uint8_t* out, size_t n, bool encrypt);
  void CBC(const uint8_t* in, uint8_t* out, size_t n, bool encrypt);
  void Encrypt_CBC_Tail(const uint8_t* in, uint8_t* out, size_t r);
  void Decrypt_CBC_Tail(const uint8_t* in, uint8_t* out, size_t r);
  std::unique_ptr<TAES_Block_Cipher> aes_;
};

// SHA-1. Init starts a digest; Final writes 20 bytes and burns, so the next digest needs Init again.
class TSHA_Hash {
 public:
  TSHA_Hash();
  ~TSHA_Hash();
  TSHA_Hash(const TSHA_Hash&) = delete;
  TSHA_Hash& operator=(const TSHA_Hash&) = delete;

  bool Initialized = false;
  uint32_t Length_High = 0, Length_Low = 0;  // message length in bits

  void Init();
  // Update and Final raise "SHA: Not initialized" before Init.
  void Update(const void* bytes, size_t length);
  void Final(uint8_t* digest);
  void Burn();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace qrn
