#pragma once
// A small ini-file module: sections and keys keep their insertion order, values are kept verbatim,
// section and key look-up ignores ASCII case, lines that are not changed are written back as they were
// read, and Save writes a temporary file and renames it over the original so a crash never leaves half a
// file.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qrn {

// The message of a settings file that cannot be written, with the reason.
std::string Write_Error_Text(const std::string& file_name, const std::string& reason);
// The message of a settings file that is kept because it could not be read, with the reason.
std::string Unread_Error_Text(const std::string& file_name, const std::string& reason);

// Raised when the file cannot be written; the message is Write_Error_Text of the file and the reason.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the last Load found.
enum class TIni_Load_State { Loaded, Missing, Unreadable };

class TIni_File {
 public:
  TIni_File() = default;
  // Loads `path` when it exists; a missing or unreadable file gives an empty ini (see Load_State).
  explicit TIni_File(std::string path);

  const std::string& File_Name() const { return path_; }

  // Re-reads the file. Returns false when it does not exist or cannot be read (the content is then empty).
  // Only a regular file is read: a pipe, a device or a folder counts as unreadable and is never waited on.
  bool Load();
  TIni_Load_State Load_State() const { return load_state_; }
  // Why the last Load found the file unreadable (empty otherwise).
  const std::string& Load_Failure() const { return load_failure_; }
  // Parses text in ini form (lines ended by LF or CRLF). A UTF-8 byte order mark at the start is skipped
  // and written back.
  void Parse(std::string_view text);
  std::string To_Text() const;
  // Writes the whole file atomically (through a symbolic link, beside its target, even when that does not
  // exist yet; keeping the old file's permissions); throws EIniFileException on failure. Temporary files
  // of earlier writes whose process died are removed first.
  void Save() const;

  // True when a write, deletion or erasure changed the content since the last Load or Parse.
  bool Changed() const { return changed_; }

  bool Section_Exists(std::string_view section) const;
  bool Value_Exists(std::string_view section, std::string_view key) const;
  std::string Read_String(std::string_view section, std::string_view key, std::string_view default_value = {}) const;
  void Write_String(std::string_view section, std::string_view key, std::string_view value);
  void Delete_Key(std::string_view section, std::string_view key);
  void Erase_Section(std::string_view section);
  std::vector<std::string> Section_Names() const;
  std::vector<std::string> Section_Keys(std::string_view section) const;

 private:
  // A line is a view into the file's text as read, or into its own text once written; neither changes
  // after it is made, so copies of the ini share them.
  struct Entry {
    std::string_view key;                    // empty for a line that is not key=value
    std::string_view line;                   // the whole line
    size_t value_at = 0;                     // where the value starts in `line`
    std::shared_ptr<const std::string> own;  // the text of a written line
  };
  static Entry Written_Entry(std::string_view key, std::string_view value);
  struct Section {
    std::string name;
    std::string header;  // the section line as read or written
    std::vector<Entry> entries;
  };
  void Parse_Text(std::string&& text);
  Section* Find_Section(std::string_view name);
  const Section* Find_Section(std::string_view name) const;

  std::string path_;
  std::shared_ptr<const std::string> text_;  // the text the lines were read from
  bool byte_order_mark_ = false;             // the text started with a UTF-8 byte order mark
  std::vector<Entry> preamble_;              // lines before the first section
  std::vector<Section> sections_;
  TIni_Load_State load_state_ = TIni_Load_State::Missing;
  std::string load_failure_;
  bool changed_ = false;
};

bool Same_Text_Ignoring_Case(std::string_view a, std::string_view b);

// A settings file shared by the parts of the program: read once when it is first held, changed in memory
// by every holder, and written once, whole, when the last holder lets it go. A file that existed but could
// not be read is never written. Each Hold_Shared_Ini is matched by one Release_Shared_Ini.
TIni_File& Hold_Shared_Ini(const std::string& path);
// Lets go; when this was the last hold and the content changed, writes it. Throws EIniFileException (the
// write error of the file) when the file cannot be written, or could not be read at the first hold (it is
// then left as it was and this session's settings are lost).
void Release_Shared_Ini(const std::string& path);

// Test seam: the call that opens a file for reading (by default ::open).
using TIni_Open_Function = int (*)(const char* path, int flags);
void Set_Ini_Open_Function(TIni_Open_Function open_function);

}  // namespace qrn
