#pragma once
// The program's one cipher object and the password-based buffer encryption built on it. Toolkit-free.

#include <cstdint>
#include <string>

#include "components/OXT_Halcyon_Rijndael_Unit.h"

namespace qrn {

// Created by Crypt_Unit_Initialization, whose constructor call runs the cipher's self-test (a failure
// raises the integrity message), and freed by Crypt_Unit_Finalization.
extern OXT_Halcyon_Rijndael* Global_Cipher;
void Crypt_Unit_Initialization();
void Crypt_Unit_Finalization();

// Initialisation for the lifetime of a scope (the program's main, the tools).
class TCrypt_Unit {
 public:
  TCrypt_Unit() { Crypt_Unit_Initialization(); }
  ~TCrypt_Unit() { Crypt_Unit_Finalization(); }
  TCrypt_Unit(const TCrypt_Unit&) = delete;
  TCrypt_Unit& operator=(const TCrypt_Unit&) = delete;
};

// Encrypts (Encrypt non-zero; result 1) or decrypts (result -1) Count bytes from Source to Target in CBC
// under a key and IV derived afresh from the password's bytes, so a buffer encrypts the same way on every
// call and may be done in place. An empty password copies the bytes (result 0). Callers on different
// threads are served one at a time; the key is burnt after each call.
int32_t Crypt_Buffer(const std::string& Password, const void* Source, void* Target, int32_t Encrypt, int32_t Count);

}  // namespace qrn
