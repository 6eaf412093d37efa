#pragma once
// Makes one file unreadable to the ini module for the life of the object. Where the test does not run as
// root, the file's permission bits are taken away, so the system's own refusal is what the module meets;
// as root (who reads any file) the module's open call refuses the file instead.

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "base/Ini_File_Unit.h"

class TUnreadable_File {
 public:
  explicit TUnreadable_File(std::string path) {
    Path() = std::move(path);
    std::error_code ec;
    if (::geteuid() == 0)
      qrn::Set_Ini_Open_Function(&Open);
    else
      std::filesystem::permissions(Path(), std::filesystem::perms::none, std::filesystem::perm_options::replace, ec);
  }
  ~TUnreadable_File() {
    qrn::Set_Ini_Open_Function(nullptr);
    std::error_code ec;
    if (::geteuid() != 0)
      std::filesystem::permissions(Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace, ec);
    Path().clear();
  }
  TUnreadable_File(const TUnreadable_File&) = delete;
  TUnreadable_File& operator=(const TUnreadable_File&) = delete;

 private:
  static std::string& Path() {
    static std::string path;
    return path;
  }
  static int Open(const char* path, int flags) {
    if (Path() == path) {
      errno = EACCES;
      return -1;
    }
    return ::open(path, flags);
  }
};
