#pragma once
// Whether this build runs under AddressSanitizer. Its allocator pads every block and keeps freed blocks
// in quarantine, so a process's resident peak says nothing there about the copies the program makes:
// tests of memory peaks measure them in the other builds.

namespace qrn::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddress_Sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddress_Sanitizer = true;
#else
inline constexpr bool kAddress_Sanitizer = false;
#endif
#else
inline constexpr bool kAddress_Sanitizer = false;
#endif

}  // namespace qrn::test
