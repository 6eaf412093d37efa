#pragma once
// Writing the files QRN keeps (settings, caches): a file is replaced whole through a temporary file in its
// folder and a rename, a symbolic link is written through, and the temporaries of processes that died
// during a write are swept away.

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace qrn {

// True when a process with this id exists (it may belong to another user).
bool Process_Exists(pid_t pid);

// The name a write of `path` has to replace: `path` itself, or the end of its chain of symbolic links,
// whether that exists or not. Returns false and sets `reason` on a loop or an unreadable link.
bool Resolve_Link_Target(const std::string& path, std::string& target, std::string& reason);

// Replaces `target` (no links followed) with `data`: written to "<target>.tmp<pid>-<n>" beside it, synced
// when `sync`, closed and renamed over it; an existing file's permissions stay. On any failure before the
// rename the temporary file is removed, `target` is left as it was and `reason` says why (as strerror
// does). With `sync` the folder is synced after the rename too, so the new name survives a power cut; a
// failure there returns false with its reason, the new file already in place.
bool Replace_File(const std::string& target, std::string_view data, bool sync, std::string& reason);

// Saves a user's file `path` whole: `write` fills the descriptor it is given (a new file in the target's
// folder, hidden as ".NAME.XXXXXX" with NAME shortened to keep within the folder's name limit) and returns
// false with its reason on failure. A symbolic link is written through to its target. An existing file
// stays what it was: its permissions and owner, and its other hard links (such a file, or one whose owner
// cannot be given back, has its contents rewritten in place once the new ones are complete and synced
// beside it and their space is reserved). An existing file the user may not write, or a name that is no
// regular file, is not touched. On failure `reason` says why (as strerror does where the system refused),
// the temporary file is removed and an existing file is left as it was.
bool Save_User_File(const std::string& path, const std::function<bool(int fd, std::string& reason)>& write,
                    std::string& reason);

// Writes all of `data` to `fd` through the write seam below; 0, or the errno of the failure.
int Write_All(int fd, const void* data, size_t size);

// Makes `folder` and its missing parents (mode 0755). False when it is no folder afterwards; `reason` then
// says why the first folder that could not be made was refused (or that a name in the way is no folder).
bool Make_Folders(const std::string& folder, std::string& reason);

// Removes the temporary files "<name>.tmp<pid>[-<n>]" in `folder` whose process no longer runs; with a
// non-empty `name`, only those of that file. Returns how many were removed.
int Remove_Stale_Temporaries(const std::string& folder, const std::string& name = {});

// Test seam: the call that writes into a file (by default ::write).
using TKept_File_Write_Function = ssize_t (*)(int fd, const void* data, size_t size);
void Set_Kept_File_Write_Function(TKept_File_Write_Function write_function);
// Test seam: the call that syncs a file or a folder to the disk (by default ::fsync).
using TKept_File_Sync_Function = int (*)(int fd);
void Set_Kept_File_Sync_Function(TKept_File_Sync_Function sync_function);
// Test seam: the call that makes one folder (by default ::mkdir).
using TKept_File_Mkdir_Function = int (*)(const char* path, mode_t mode);
void Set_Kept_File_Mkdir_Function(TKept_File_Mkdir_Function mkdir_function);

}  // namespace qrn
