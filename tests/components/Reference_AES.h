/*
 * Implements AES block encryption and decryption byte by byte over a caller-chosen S-box. The
 * constructor inverts the S-box, and Set_Key expands the key into w_ and sets rounds_, which the
 * round loops and Add_Round_Key read. The block calls use whatever schedule the last Set_Key left,
 * which is all zeros with 10 rounds before the first one. Burn zeroes the schedule.
 */
#pragma once
// A plain software AES (FIPS-197) for the cipher tests: an oracle independent of libcrypto, and a block
// primitive whose S-box a test can damage.

#include <array>
#include <cstdint>
#include <cstring>

#include "components/OXT_Halcyon_Rijndael_Unit.h"

namespace qrn::test {

class TReference_AES : public TAES_Block_Cipher {
 public:
  explicit TReference_AES(const std::array<uint8_t, 256>& sbox = AES_SBox) : sbox_(sbox) {
    // If a damaged table maps two bytes to one value, the later index wins and some inv_ entries
    // stay 0, so decryption no longer undoes encryption.
    for (int i = 0; i < 256; ++i) inv_[sbox_[i]] = static_cast<uint8_t>(i);
  }

  void Set_Key(const uint8_t* key, size_t key_bytes) override {
    const int nk = static_cast<int>(key_bytes / 4);
    // 4, 6 or 8 key words give 10, 12 or 14 rounds and 44, 52 or 60 schedule words. 60 × 4 fills
    // the 240-byte w_.
    rounds_ = nk + 6;
    const int words = 4 * (rounds_ + 1);
    uint8_t rcon = 1;
    std::memcpy(w_, key, key_bytes);
    for (int i = nk; i < words; ++i) {
      uint8_t t[4];
      std::memcpy(t, w_ + 4 * (i - 1), 4);
      // At every nk-th word the previous word is rotated left one byte and substituted, and rcon
      // is XORed into its first byte; rcon doubles in GF(2^8) each time.
      if (i % nk == 0) {
        const uint8_t first = t[0];
        t[0] = static_cast<uint8_t>(sbox_[t[1]] ^ rcon);
        t[1] = sbox_[t[2]];
        t[2] = sbox_[t[3]];
        t[3] = sbox_[first];
        rcon = Times2(rcon);
      } else if (nk > 6 && i % nk == 4) {
        for (auto& b : t) b = sbox_[b];
      }
      for (int j = 0; j < 4; ++j) w_[4 * i + j] = static_cast<uint8_t>(w_[4 * (i - nk) + j] ^ t[j]);
    }
  }
  void Burn() override { std::memset(w_, 0, sizeof w_); }

  void Encrypt_Block(const uint8_t* in, uint8_t* out) override {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    Add_Round_Key(s, 0);
    for (int r = 1; r <= rounds_; ++r) {
      for (auto& b : s) b = sbox_[b];
      Shift_Rows(s, false);
      // The last round skips MixColumns.
      if (r < rounds_) Mix_Columns(s, false);
      Add_Round_Key(s, r);
    }
    std::memcpy(out, s, 16);
  }
  void Decrypt_Block(const uint8_t* in, uint8_t* out) override {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    // Decryption runs the rounds backwards: inverse shift and substitution, round key, then
    // inverse mix for every round but round 0.
    Add_Round_Key(s, rounds_);
    for (int r = rounds_ - 1; r >= 0; --r) {
      Shift_Rows(s, true);
      for (auto& b : s) b = inv_[b];
      Add_Round_Key(s, r);
      if (r > 0) Mix_Columns(s, true);
    }
    std::memcpy(out, s, 16);
  }

 private:
  // Multiplies by x in GF(2^8), XORing 0x1B when the top bit shifts out.
  static uint8_t Times2(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }
  static uint8_t Mul(uint8_t x, uint8_t y) {
    uint8_t p = 0;
    for (; y; y >>= 1, x = Times2(x))
      if (y & 1) p ^= x;
    return p;
  }
  void Add_Round_Key(uint8_t* s, int round) const {
    for (int i = 0; i < 16; ++i) s[i] ^= w_[16 * round + i];
  }
  // State byte (row r, column c) at s[4c + r]; row r rotates left by r (right when inverse).
  static void Shift_Rows(uint8_t* s, bool inverse) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
        t[4 * c + r] = s[4 * from + r];
      }
    std::memcpy(s, t, 16);
  }
  static void Mix_Columns(uint8_t* s, bool inverse) {
    // Row r of a column takes a[r] × m[0] ^ a[r+1] × m[1] ^ …, with forward coefficients 2, 3, 1,
    // 1 and inverse coefficients 14, 11, 13, 9.
    const uint8_t m[4] = {static_cast<uint8_t>(inverse ? 14 : 2), static_cast<uint8_t>(inverse ? 11 : 3),
                          static_cast<uint8_t>(inverse ? 13 : 1), static_cast<uint8_t>(inverse ? 9 : 1)};
    for (int c = 0; c < 4; ++c) {
      uint8_t a[4];
      std::memcpy(a, s + 4 * c, 4);
      for (int r = 0; r < 4; ++r)
        s[4 * c + r] = static_cast<uint8_t>(Mul(a[r], m[0]) ^ Mul(a[(r + 1) % 4], m[1]) ^ Mul(a[(r + 2) % 4], m[2]) ^
                                            Mul(a[(r + 3) % 4], m[3]));
    }
  }

  std::array<uint8_t, 256> sbox_;
  std::array<uint8_t, 256> inv_{};
  uint8_t w_[240] = {};
  int rounds_ = 10;
};

}  // namespace qrn::test
