#pragma once
// A scratch folder for one test: made under $TMPDIR (or /tmp), removed with everything in it when the
// object goes, read-only parts included. It can also serve as the per-user folders of the test.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

class TScratch_Folder {
 public:
  explicit TScratch_Folder(const std::string& prefix = "qrn_test") {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / (prefix + "_XXXXXX")).string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a scratch folder from " + templ);
    path_ = templ;
  }
  ~TScratch_Folder() {
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
      if (it->second.first)
        ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    if (!keep_) Remove();
  }
  TScratch_Folder(const TScratch_Folder&) = delete;
  TScratch_Folder& operator=(const TScratch_Folder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Leaves the folder in place when the object goes (to look at a failure's files).
  void Keep() { keep_ = true; }

  // Points XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME at config, cache and data inside the
  // folder (the folders themselves are not made); the previous values return with the object.
  void Use_As_Xdg_Homes() {
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(var);
      saved_env_.push_back({var, {old != nullptr, old ? old : ""}});
    }
    ::setenv("XDG_CONFIG_HOME", (*this / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (*this / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (*this / "data").c_str(), 1);
  }

 private:
  // Gives the owner every permission on the way down (a test may have made a part read-only), then
  // removes the tree.
  void Remove() {
    namespace fs = std::filesystem;
    std::error_code ec, walk;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk))
      if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }

  std::filesystem::path path_;
  bool keep_ = false;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_env_;
};
