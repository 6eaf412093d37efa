#pragma once
// Letter case of ASCII text, independent of the locale (sort keys, SQL keywords).

#include <string>

namespace qrn {

// The text with a-z turned into A-Z; every other byte kept.
inline std::string Ascii_Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace qrn
