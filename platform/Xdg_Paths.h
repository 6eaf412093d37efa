#pragma once
// Per-user folders (XDG base directories). Every function reads the environment at the time of the call,
// so tests can point XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME at temporary folders.

#include <string>

namespace qrn {

std::string Config_Home();  // $XDG_CONFIG_HOME or ~/.config
std::string Cache_Home();   // $XDG_CACHE_HOME or ~/.cache
std::string Data_Home();    // $XDG_DATA_HOME or ~/.local/share

// $XDG_CONFIG_HOME/qrn/qrn.ini: settings and form storage (created folder on demand).
std::string Settings_File_Name();
// $XDG_CACHE_HOME/qrn/CACHE: the thumbnail cache folder.
std::string Thumbnail_Cache_Dir();
// $XDG_CACHE_HOME/qrn/textures-<pid>: this process's texture cache folder.
std::string Texture_Cache_Dir();
// Makes this process's texture cache folder and holds the lock file in it ("lock", locked with flock) for
// as long as the process runs or until Release_Texture_Cache_Dir; returns false when either fails (the
// folder is then made on demand, without a lock).
bool Hold_Texture_Cache_Dir();
// Lets the lock go and removes the lock file (the folder itself is left to its owner).
void Release_Texture_Cache_Dir();
// Removes the texture cache folders of processes that no longer run: "textures-<pid>" folders (never a
// link, never another name) whose process does not exist, or whose lock file no process holds (the id was
// taken by another process). Returns how many were removed.
int Remove_Stale_Texture_Dirs();

// Creates a folder and its parents; returns false on failure.
bool Make_Dirs(const std::string& path);

}  // namespace qrn
