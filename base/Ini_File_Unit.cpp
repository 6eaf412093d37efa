/*
 * Reads an ini file into lines that are views into one shared text, looks up and changes sections
 * and keys by ASCII-case-blind name, and writes the whole file back. Load opens and reads the file
 * and hands the text to Parse_Text, which sorts lines into the preamble and the sections.
 * Written_Entry gives each new value its own text, and To_Text joins all lines again for Save. A
 * process-wide map counts holds per path, so the last Release_Shared_Ini writes changed content
 * once, unless the load state is Unreadable.
 */
#include "base/Ini_File_Unit.h"

#include "base/Kept_File_Unit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrn {

// Only the ASCII letters A to Z are folded, and every other byte must match exactly: "Main" equals
// "mAIN", but "Main" and "Main " differ in size.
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

// Some editors start a UTF-8 file with a byte order mark; it is not part of the first line.
constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";

// Only spaces and tabs are trimmed; a CR has already been cut from the line by Parse_Text.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string Write_Error_Text(const std::string& file_name, const std::string& reason) {
  return "Unable to write to file \"" + file_name + "\" (" + reason + "); the settings of this session are not saved.";
}

std::string Unread_Error_Text(const std::string& file_name, const std::string& reason) {
  return "The settings file \"" + file_name + "\" could not be read (" + reason +
         "); it is left as it was and the settings of this session are not saved.";
}

namespace {

int Default_Open(const char* path, int flags) { return ::open(path, flags); }
TIni_Open_Function g_open = Default_Open;

}  // namespace

// A null function puts ::open back.
void Set_Ini_Open_Function(TIni_Open_Function open_function) { g_open = open_function ? open_function : Default_Open; }

TIni_File::TIni_File(std::string path) : path_(std::move(path)) { Load(); }

bool TIni_File::Load() {
  // Every field is reset first, so a Load that fails leaves an empty ini and never a mix of old
  // and new lines.
  preamble_.clear();
  text_.reset();
  sections_.clear();
  byte_order_mark_ = false;
  changed_ = false;
  load_failure_.clear();
  load_state_ = TIni_Load_State::Missing;
  if (path_.empty()) return false;
  // Non-blocking, so that a named pipe in the file's place does not wait for a writer.
  const int fd = g_open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A name that does not exist (ENOENT, ENOTDIR) stays Missing with no failure text, so it may
    // be made later; any other error, such as EACCES, marks the file Unreadable, and
    // Release_Shared_Ini then refuses to overwrite it.
    if (errno != ENOENT && errno != ENOTDIR) {
      load_state_ = TIni_Load_State::Unreadable;
      load_failure_ = std::strerror(errno);
    }
    return false;
  }
  std::string text;
  struct stat st {};
  // The check runs on the descriptor that was opened, so it judges the same file that is then
  // read.
  if (::fstat(fd, &st) != 0) {
    load_failure_ = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    load_failure_ = "not a regular file";
  } else {
    // The size only sizes the buffer; reading goes on until read returns 0.
    text.reserve(size_t(std::max<off_t>(st.st_size, 0)));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        load_failure_ = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  // On a read error the text read so far is dropped.
  if (!load_failure_.empty()) {
    load_state_ = TIni_Load_State::Unreadable;
    return false;
  }
  Parse_Text(std::move(text));
  load_state_ = TIni_Load_State::Loaded;
  return true;
}

void TIni_File::Parse(std::string_view text) { Parse_Text(std::string(text)); }

void TIni_File::Parse_Text(std::string&& whole) {
  preamble_.clear();
  sections_.clear();
  changed_ = false;
  // Every Entry line views into this string, so it must be stored before any line is cut from it;
  // the shared pointer keeps it alive in copies of the ini.
  text_ = std::make_shared<const std::string>(std::move(whole));
  const std::string_view text = *text_;
  byte_order_mark_ = text.substr(0, Byte_Order_Mark.size()) == Byte_Order_Mark;
  size_t pos = byte_order_mark_ ? Byte_Order_Mark.size() : 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    // CRLF lines lose their CR here, and To_Text ends every line with LF alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = Trim(line);
    // "[ Main ]" gives the name "Main" and keeps the header line verbatim.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      sections_.push_back({std::string(Trim(t.substr(1, t.size() - 2))), std::string(line), {}});
      continue;
    }
    // Lines before the first header go to the preamble, which no key look-up searches.
    auto& target = sections_.empty() ? preamble_ : sections_.back().entries;
    const size_t eq = line.find('=');
    // Blank lines, ';' comments, lines without '=' and lines with nothing before '=' keep an empty
    // key; "  a = b" gets key "a", value_at 5, and the value " b" verbatim.
    if (eq == std::string_view::npos || t.empty() || t.front() == ';' || Trim(line.substr(0, eq)).empty())
      target.push_back({std::string_view(), line, 0, nullptr});
    else
      target.push_back({Trim(line.substr(0, eq)), line, eq + 1, nullptr});
  }
}

// Key "Size" and value "10" give the line "Size=10" with value_at 5; key and line both view into
// `own`.
TIni_File::Entry TIni_File::Written_Entry(std::string_view key, std::string_view value) {
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  text.append(key).append(1, '=').append(value);
  Entry e;
  e.own = std::make_shared<const std::string>(std::move(text));
  e.line = *e.own;
  e.key = e.line.substr(0, key.size());
  e.value_at = key.size() + 1;
  return e;
}

std::string TIni_File::To_Text() const {
  size_t size = 0;
  // The size is counted first (each line plus its LF) so `out` grows only once.
  for (const Entry& e : preamble_) size += e.line.size() + 1;
  for (const Section& s : sections_) {
    size += s.header.size() + 1;
    for (const Entry& e : s.entries) size += e.line.size() + 1;
  }
  std::string out;
  out.reserve(size + Byte_Order_Mark.size());
  if (byte_order_mark_) out.append(Byte_Order_Mark);
  auto put = [&out](const std::vector<Entry>& entries) {
    for (const Entry& e : entries) out.append(e.line).append(1, '\n');
  };
  put(preamble_);
  for (const Section& s : sections_) {
    out.append(s.header).append(1, '\n');
    put(s.entries);
  }
  return out;
}

void TIni_File::Save() const {
  if (path_.empty()) throw EIniFileException(Write_Error_Text(path_, std::strerror(ENOENT)));
  // A symbolic link stays: the file it names is replaced, or made when it does not exist yet.
  std::string target, reason;
  if (!Resolve_Link_Target(path_, target, reason)) throw EIniFileException(Write_Error_Text(path_, reason));
  const size_t slash = target.rfind('/');
  // "a.ini" gives ".", "/a.ini" gives "/", and "/etc/q/a.ini" gives "/etc/q".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  Remove_Stale_Temporaries(folder, slash == std::string::npos ? target : target.substr(slash + 1));
  // The file is written with sync, so both the file and its folder reach the disk.
  if (!Replace_File(target, To_Text(), true, reason)) throw EIniFileException(Write_Error_Text(path_, reason));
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
      if (!e.key.empty() && Same_Text_Ignoring_Case(e.key, key)) return std::string(e.line.substr(e.value_at));
  return std::string(default_value);
}

void TIni_File::Write_String(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = Find_Section(section);
  if (!s) {
    // A new section goes at the end of the file with the header "[name]".
    sections_.push_back({std::string(section), "[" + std::string(section) + "]", {}});
    s = &sections_.back();
  }
  for (Entry& e : s->entries)
    if (!e.key.empty() && Same_Text_Ignoring_Case(e.key, key)) {
      // An equal value leaves changed_ false, so an unchanged file is not rewritten.
      if (e.line.substr(e.value_at) == value) return;
      // The key is copied into the new text before the old entry, which it may view into, is
      // replaced.
      e = Written_Entry(e.key, value);  // the key keeps its spelling
      changed_ = true;
      return;
    }
  // Append after the last key=value line, so trailing blank lines stay at the end of the section.
  auto it = s->entries.end();
  while (it != s->entries.begin() && std::prev(it)->key.empty() && Trim(std::prev(it)->line).empty()) --it;
  // Entries "a=1", "", "" get the new line at index 1; a comment line stops the backward walk.
  s->entries.insert(it, Written_Entry(key, value));
  changed_ = true;
}

void TIni_File::Delete_Key(std::string_view section, std::string_view key) {
  if (Section* s = Find_Section(section))
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
      if (!it->key.empty() && Same_Text_Ignoring_Case(it->key, key)) {
        // Only the first matching key is removed.
        s->entries.erase(it);
        changed_ = true;
        return;
      }
}

void TIni_File::Erase_Section(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (Same_Text_Ignoring_Case(it->name, section)) {
      // The header and every line of that section go with it.
      sections_.erase(it);
      changed_ = true;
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
      if (!e.key.empty()) keys.push_back(std::string(e.key));
  return keys;
}

namespace {

struct TShared {
  TIni_File ini;
  int holds = 0;
};

// The map is made on first use and keyed by the exact path string, so "a.ini" and "./a.ini" are
// held as two files.
std::map<std::string, std::unique_ptr<TShared>>& Shared_Files() {
  static std::map<std::string, std::unique_ptr<TShared>> files;
  return files;
}

}  // namespace

TIni_File& Hold_Shared_Ini(const std::string& path) {
  auto& files = Shared_Files();
  auto it = files.find(path);
  if (it == files.end()) {
    auto shared = std::make_unique<TShared>();
    // The file is read only by the first hold.
    shared->ini = TIni_File(path);
    it = files.emplace(path, std::move(shared)).first;
  }
  ++it->second->holds;
  // The reference stays valid while the file is held, because the unique_ptr keeps TShared in one
  // place whatever the map does.
  return it->second->ini;
}

void Release_Shared_Ini(const std::string& path) {
  auto& files = Shared_Files();
  const auto it = files.find(path);
  if (it == files.end() || --it->second->holds > 0) return;
  // The entry leaves the map before anything can throw, so a failed write does not leave the path
  // held; the next hold reads the file again.
  const std::unique_ptr<TShared> last = std::move(it->second);
  files.erase(it);
  if (!last->ini.Changed()) return;
  if (last->ini.Load_State() == TIni_Load_State::Unreadable)
    throw EIniFileException(Unread_Error_Text(path, last->ini.Load_Failure()));
  const size_t slash = path.rfind('/');
  // A plain name or a file directly under "/" needs no folder made.
  if (slash != std::string::npos && slash > 0) {
    // The folder is made on demand; the write error names why it could not be.
    std::string reason;
    if (!Make_Folders(path.substr(0, slash), reason)) throw EIniFileException(Write_Error_Text(path, reason));
  }
  // Save throws EIniFileException when the file cannot be written.
  last->ini.Save();
}

}  // namespace qrn
