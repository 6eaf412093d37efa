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
// This process's texture cache folder: the one Hold_Texture_Cache_Dir took, otherwise
// $XDG_CACHE_HOME/qrn/textures-<pid>.
std::string Texture_Cache_Dir();
// Makes this process's texture cache folder "textures-<pid>" and holds the lock file in it ("lock", locked
// with flock) for as long as the process runs or until Release_Texture_Cache_Dir. Where the file system
// has no locks the folder is taken unlocked, at once (its process id keeps it: the sweep of another
// session removes it only when no process of that id runs). Returns false when the folder could not be
// made or another process holds its lock (a process of the same id in another namespace).
bool Hold_Texture_Cache_Dir();
// Hold_Texture_Cache_Dir, and where another process holds that folder, a folder of this process's own,
// "textures-<pid>-<tag>", made new and held instead. Returns false when no folder could be made and held;
// Texture_Cache_Dir then names none that another process holds.
bool Take_Texture_Cache_Dir();
// Lets the lock go and removes the lock file (the folder itself is left to its owner).
void Release_Texture_Cache_Dir();
// Removes the texture cache folders of processes that no longer run: "textures-<pid>[-<tag>]" folders (never
// a link, never another name, never one whose lock file is not a regular file) whose lock file no process
// holds (the id may have been taken by another process), or, without a lock file or where the file system
// has no locks, whose process does not exist. Returns how many were removed.
int Remove_Stale_Texture_Dirs();

// Test seam: the call that locks a lock file (by default ::flock).
using TTexture_Lock_Function = int (*)(int fd, int operation);
void Set_Texture_Lock_Function(TTexture_Lock_Function lock_function);

}  // namespace qrn
