#pragma once
// A small ini-file module: sections and keys keep their insertion order, values are kept verbatim,
// section and key look-up ignores ASCII case, and Save writes a temporary file and renames it over the
// original so a crash never leaves half a file.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qrn {

// The platform's write-error text for `file_name`.
std::string Write_Error_Text(const std::string& file_name);

// Raised when the file cannot be written; the message is Write_Error_Text of the file.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIni_File {
 public:
  TIni_File() = default;
  // Loads `path` when it exists; a missing or unreadable file gives an empty ini.
  explicit TIni_File(std::string path);

  const std::string& File_Name() const { return path_; }

  // Re-reads the file. Returns false when it does not exist or cannot be read (the content is then empty).
  bool Load();
  // Parses text in ini form (lines ended by LF or CRLF).
  void Parse(std::string_view text);
  std::string To_Text() const;
  // Writes the whole file atomically; throws EIniFileException on failure.
  void Save() const;

  bool Section_Exists(std::string_view section) const;
  bool Value_Exists(std::string_view section, std::string_view key) const;
  std::string Read_String(std::string_view section, std::string_view key, std::string_view default_value = {}) const;
  void Write_String(std::string_view section, std::string_view key, std::string_view value);
  void Delete_Key(std::string_view section, std::string_view key);
  void Erase_Section(std::string_view section);
  std::vector<std::string> Section_Names() const;
  std::vector<std::string> Section_Keys(std::string_view section) const;

 private:
  struct Entry {
    std::string key;    // empty for a line that is not key=value (kept as text)
    std::string value;  // the value, or the whole line when key is empty
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* Find_Section(std::string_view name);
  const Section* Find_Section(std::string_view name) const;

  std::string path_;
  std::vector<Entry> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

bool Same_Text_Ignoring_Case(std::string_view a, std::string_view b);

}  // namespace qrn
