#pragma once
// Puts the process under a locale whose decimal separator is a comma (de_DE.UTF-8), as the Qt program
// does under a German desktop. When the machine lacks the locale it is generated with localedef (from
// the locales package) into a scratch folder named by LOCPATH. The "C" locale returns with the object.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/Scratch_Folder.h"

namespace qrn::test {

class TComma_Locale {
 public:
  TComma_Locale() {
    if (!std::setlocale(LC_ALL, Name)) Generate();
    const std::lconv* conv = std::localeconv();
    if (conv && std::string(conv->decimal_point) == ",") ok_ = true;
    if (!ok_ && error_.empty()) error_ = std::string("the locale ") + Name + " has no comma as decimal separator";
  }
  ~TComma_Locale() {
    std::setlocale(LC_ALL, "C");
    if (folder_) ::unsetenv("LOCPATH");
  }
  TComma_Locale(const TComma_Locale&) = delete;
  TComma_Locale& operator=(const TComma_Locale&) = delete;

  // True when the comma locale is in force; Error() says why not.
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

  static constexpr const char* Name = "de_DE.UTF-8";

 private:
  void Generate() {
    folder_ = std::make_unique<TScratch_Folder>("qrn_locale");
    const std::string dir = folder_->Path().string();
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/" + Name + "' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    // localedef exits with 1 when it only warned; the locale is written all the same.
    if (rc == -1 || !std::filesystem::exists(dir + "/" + Name + "/LC_NUMERIC")) {
      error_ = "localedef could not generate " + std::string(Name) + " (install the locales package)";
      return;
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, Name)) error_ = "setlocale refused the generated " + std::string(Name);
  }

  bool ok_ = false;
  std::string error_;
  std::unique_ptr<TScratch_Folder> folder_;  // the generated locale, when the machine lacks it
};

}  // namespace qrn::test
