/*
 * Keeps the one cipher object behind a mutex: initialisation creates it only if absent,
 * finalisation frees it, and Crypt_Buffer holds the same lock while it keys the cipher from the
 * password, runs CBC one way and burns the key. An empty password never touches the cipher, so it
 * also works before initialisation.
 */
#include "components/Crypt_Unit.h"

#include <cstring>
#include <mutex>

namespace qrn {

OXT_Halcyon_Rijndael* Global_Cipher = nullptr;

namespace {
std::mutex g_crypt_mutex;
}

void Crypt_Unit_Initialization() {
  std::lock_guard<std::mutex> lock(g_crypt_mutex);
  if (!Global_Cipher) Global_Cipher = new OXT_Halcyon_Rijndael();
}

void Crypt_Unit_Finalization() {
  std::lock_guard<std::mutex> lock(g_crypt_mutex);
  delete Global_Cipher;
  Global_Cipher = nullptr;
}

int32_t Crypt_Buffer(const std::string& Password, const void* Source, void* Target, int32_t Encrypt, int32_t Count) {
  if (Password.empty()) {
    if (Source != Target && Count > 0) std::memmove(Target, Source, static_cast<size_t>(Count));
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_crypt_mutex);
  if (!Global_Cipher) throw Exception("Crypt_Buffer: the cipher unit is not initialised");
  // The destructor burns the key on every exit, an exception from Encrypt_CBC or Decrypt_CBC
  // included; declared after the lock, it runs while the lock is still held.
  struct TBurn {
    ~TBurn() { Global_Cipher->Burn(); }
  } burn;
  Global_Cipher->Init_Key_From_Password(reinterpret_cast<const uint8_t*>(Password.data()), Password.size());
  if (Encrypt != 0) {
    Global_Cipher->Encrypt_CBC(Source, Target, Count);
    return 1;
  }
  Global_Cipher->Decrypt_CBC(Source, Target, Count);
  return -1;
}

}  // namespace qrn
