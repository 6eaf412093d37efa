/*
 * Registers the program as the default opener of a file extension under the XDG conventions. It
 * validates the extension, checks that the user's mimeapps.list can be read, and writes a desktop
 * entry. For the program's own MIME types it adds a shared-mime-info package. It then records the
 * default application and refreshes the system caches with their tools when these are installed.
 * Every failure returns false with a message in error, and steps already done are kept.
 */
#include "platform/File_Association.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "base/Ini_File_Unit.h"
#include "base/Kept_File_Unit.h"
#include "platform/Xdg_Paths.h"

extern char** environ;

namespace qrn {

namespace {

// ASCII-only lowercasing, independent of the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool Write_File(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = "Unable to write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Runs a tool without a shell when it is installed; its outcome is not needed.
void Run_If_Present(const char* tool, const std::string& argument) {
  pid_t pid = 0;
  std::string a0 = tool, a1 = argument;
  char* argv[] = {a0.data(), a1.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tool's output and errors go to /dev/null instead of the program's terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp searches PATH; when the tool is absent the spawn fails and nothing happens.
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Waiting, and retrying on interrupts, means the cache is rebuilt before the caller continues.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

// The leading dot is dropped and the extension lowercased, so ".NII" gives
// "application/x-qrn-nii". "dcm" maps to the registered DICOM media type.
std::string Mime_Type_For_Extension(const std::string& extension) {
  std::string ext = Lower(extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext == "dcm") return "application/dicom";
  return "application/x-qrn-" + ext;
}

// Builds one Exec argument in three layers. First, double quotes are added when a reserved
// character (or an empty argument) needs them, with quote, backtick, dollar and backslash escaped
// inside. Second, "%" is doubled. Third, every backslash is doubled for the string escapes. So a
// b\c becomes "a b\\c" after the first layer and "a b\\\\c" at the end.
std::string Quote_Exec_Argument(const std::string& argument) {
  static const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
  bool needs_quotes = argument.empty();
  for (char c : argument)
    if (std::strchr(kReserved, c)) needs_quotes = true;
  std::string quoted;
  if (needs_quotes) {
    quoted += '"';
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  } else {
    quoted = argument;
  }
  // Exec field codes start with "%": a literal one is doubled.
  std::string field;
  for (char c : quoted) {
    if (c == '%') field += '%';
    field += c;
  }
  // Then the desktop-entry string escapes: a backslash becomes two.
  std::string value;
  for (char c : field) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool Register_File_Type_Xdg(const std::string& extension, const std::string& program, std::string& error) {
  // Only ASCII letters and digits after an optional dot pass, so the extension can go unescaped
  // into the MIME type, the glob and the package file name.
  for (size_t i = (!extension.empty() && extension[0] == '.') ? 1 : 0; i < extension.size(); ++i) {
    const char c = extension[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      error = "Invalid file extension: " + extension;
      return false;
    }
  }
  const std::string mime = Mime_Type_For_Extension(extension);
  // The user's list of default applications is edited only when it was read whole: every other line
  // stays as it was, and a list that cannot be read is left alone.
  TIni_File list(Config_Home() + "/mimeapps.list");
  // The list is read before any file is written, so an unreadable list stops the registration
  // without side effects.
  if (list.Load_State() == TIni_Load_State::Unreadable) {
    error = "Unable to read " + list.File_Name() + ": " + list.Load_Failure();
    return false;
  }
  const std::string apps_dir = Data_Home() + "/applications";
  std::string reason;
  if (!Make_Folders(apps_dir, reason)) {
    error = "Unable to create " + apps_dir + ": " + reason;
    return false;
  }
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=QRN - Orvantis\n"
      "Comment=Viewer for medical image volumes\n"
      "Exec=" +
      Quote_Exec_Argument(program) +
      " %f\n"
      "Terminal=false\n"
      "Categories=Graphics;MedicalSoftware;Science;\n"
      "MimeType=" +
      mime + ";\n";
  if (!Write_File(apps_dir + "/qrn.desktop", entry, error)) return false;

  // Only the program's own types get a package describing their glob; the dcm type is not
  // described here.
  if (mime.rfind("application/x-qrn-", 0) == 0) {
    const std::string pkg_dir = Data_Home() + "/mime/packages";
    if (!Make_Folders(pkg_dir, reason)) {
      error = "Unable to create " + pkg_dir + ": " + reason;
      return false;
    }
    std::string ext = Lower(extension);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        mime +
        "\">\n"
        "    <glob pattern=\"*." +
        ext +
        "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // One package file per extension lets several registrations coexist.
    if (!Write_File(pkg_dir + "/qrn-" + ext + ".xml", xml, error)) return false;
    Run_If_Present("update-mime-database", Data_Home() + "/mime");
  }

  // The configuration folder may not exist yet when mimeapps.list is new.
  if (!Make_Folders(Config_Home(), reason)) {
    error = "Unable to create " + Config_Home() + ": " + reason;
    return false;
  }
  // The MIME type is the key in the default-applications group, so an earlier default for it is
  // replaced.
  list.Write_String("Default Applications", mime, "qrn.desktop");
  try {
    // Save reports a failure by throwing, which is turned into the error text.
    list.Save();
  } catch (const EIniFileException& e) {
    error = e.what();
    return false;
  }
  Run_If_Present("update-desktop-database", apps_dir);
  return true;
}

}  // namespace qrn
