#include "base/Ini_File_Unit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace qrn {

bool Same_Text_Ignoring_Case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string Write_Error_Text(const std::string& file_name) {
  return "nach " + file_name + " kann nicht geschrieben werden";
}

TIni_File::TIni_File(std::string path) : path_(std::move(path)) { Load(); }

bool TIni_File::Load() {
  preamble_.clear();
  sections_.clear();
  if (path_.empty()) return false;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  Parse(ss.str());
  return true;
}

void TIni_File::Parse(std::string_view text) {
  preamble_.clear();
  sections_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      sections_.push_back({std::string(Trim(t.substr(1, t.size() - 2))), {}});
      continue;
    }
    auto& target = sections_.empty() ? preamble_ : sections_.back().entries;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || t.empty() || t.front() == ';' || Trim(line.substr(0, eq)).empty()) {
      target.push_back({std::string(), std::string(line)});
    } else {
      target.push_back({std::string(Trim(line.substr(0, eq))), std::string(line.substr(eq + 1))});
    }
  }
}

std::string TIni_File::To_Text() const {
  std::string out;
  auto put = [&out](const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      if (e.key.empty())
        out += e.value;
      else
        out += e.key + "=" + e.value;
      out += '\n';
    }
  };
  put(preamble_);
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\n";
    put(s.entries);
  }
  return out;
}

void TIni_File::Save() const {
  if (path_.empty()) throw EIniFileException(Write_Error_Text(path_));
  const std::string text = To_Text();
  const std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
  auto fail = [&] {
    ::unlink(tmp.c_str());
    throw EIniFileException(Write_Error_Text(path_));
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EIniFileException(Write_Error_Text(path_));
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0)
      ok = false;
    else
      done += size_t(w);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(tmp.c_str(), path_.c_str()) != 0) fail();
}

TIni_File::Section* TIni_File::Find_Section(std::string_view name) {
  for (Section& s : sections_)
    if (Same_Text_Ignoring_Case(s.name, name)) return &s;
  return nullptr;
}

const TIni_File::Section* TIni_File::Find_Section(std::string_view name) const {
  for (const Section& s : sections_)
    if (Same_Text_Ignoring_Case(s.name, name)) return &s;
  return nullptr;
}

bool TIni_File::Section_Exists(std::string_view section) const { return Find_Section(section) != nullptr; }

bool TIni_File::Value_Exists(std::string_view section, std::string_view key) const {
  const Section* s = Find_Section(section);
  if (!s) return false;
  for (const Entry& e : s->entries)
    if (!e.key.empty() && Same_Text_Ignoring_Case(e.key, key)) return true;
  return false;
}

std::string TIni_File::Read_String(std::string_view section, std::string_view key,
                                   std::string_view default_value) const {
  if (const Section* s = Find_Section(section))
    for (const Entry& e : s->entries)
      if (!e.key.empty() && Same_Text_Ignoring_Case(e.key, key)) return e.value;
  return std::string(default_value);
}

void TIni_File::Write_String(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = Find_Section(section);
  if (!s) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  for (Entry& e : s->entries)
    if (!e.key.empty() && Same_Text_Ignoring_Case(e.key, key)) {
      e.value = std::string(value);
      return;
    }
  // Append after the last key=value line, so trailing blank lines stay at the end of the section.
  auto it = s->entries.end();
  while (it != s->entries.begin() && std::prev(it)->key.empty() && Trim(std::prev(it)->value).empty()) --it;
  s->entries.insert(it, {std::string(key), std::string(value)});
}

void TIni_File::Delete_Key(std::string_view section, std::string_view key) {
  if (Section* s = Find_Section(section))
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
      if (!it->key.empty() && Same_Text_Ignoring_Case(it->key, key)) {
        s->entries.erase(it);
        return;
      }
}

void TIni_File::Erase_Section(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (Same_Text_Ignoring_Case(it->name, section)) {
      sections_.erase(it);
      return;
    }
}

std::vector<std::string> TIni_File::Section_Names() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> TIni_File::Section_Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find_Section(section))
    for (const Entry& e : s->entries)
      if (!e.key.empty()) keys.push_back(e.key);
  return keys;
}

}  // namespace qrn
