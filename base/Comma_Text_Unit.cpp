/*
 * Converts between a list of strings and comma text. Joining quotes any item that holds blanks,
 * control characters, commas or quotes, and doubles its inner quotes. Splitting reads items
 * separated by commas or blanks, undoing the quoting. A NUL character ends the text.
 */
#include "base/Comma_Text_Unit.h"

namespace qrn {

namespace {

bool Is_Space_Or_Control(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string Join_Comma_Text(const std::vector<std::string>& items) {
  // A lone empty item becomes "", since empty text would split into no items at all.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    bool needs_quotes = false;
    for (char c : s)
      if (Is_Space_Or_Control(c) || c == ',' || c == '"') {
        needs_quotes = true;
        break;
      }
    out += needs_quotes ? Quote(s) : s;
  }
  return out;
}

std::vector<std::string> Split_Comma_Text(std::string_view text) {
  std::vector<std::string> items;
  size_t p = 0;
  const size_t n = text.size();
  auto skip_blanks = [&] {
    while (p < n && text[p] != '\0' && Is_Space_Or_Control(text[p])) ++p;
  };
  skip_blanks();
  while (p < n && text[p] != '\0') {
    std::string item;
    // Inside quotes, a doubled quote yields one quote; an unclosed quote takes the rest of the
    // text.
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      while (p < n && !Is_Space_Or_Control(text[p]) && text[p] != ',') item += text[p++];
    }
    items.push_back(std::move(item));
    skip_blanks();
    if (p < n && text[p] == ',') {
      // A trailing comma adds an empty item, so "a," splits into "a" and "".
      if (p + 1 >= n || text[p + 1] == '\0') items.emplace_back();
      ++p;
      skip_blanks();
    }
  }
  return items;
}

}  // namespace qrn
