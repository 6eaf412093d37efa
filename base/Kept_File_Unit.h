#pragma once
// Writing the files QRN keeps (settings, caches): a file is replaced whole through a temporary file in its
// folder and a rename, a symbolic link is written through, and the temporaries of processes that died
// during a write are swept away.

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
// when `sync`, closed and renamed over it; an existing file's permissions stay. On any failure the
// temporary file is removed, `target` is left as it was and `reason` says why (as strerror does).
bool Replace_File(const std::string& target, std::string_view data, bool sync, std::string& reason);

// Removes the temporary files "<name>.tmp<pid>[-<n>]" in `folder` whose process no longer runs; with a
// non-empty `name`, only those of that file. Returns how many were removed.
int Remove_Stale_Temporaries(const std::string& folder, const std::string& name = {});

// Test seam: the call that writes into a file (by default ::write).
using TKept_File_Write_Function = ssize_t (*)(int fd, const void* data, size_t size);
void Set_Kept_File_Write_Function(TKept_File_Write_Function write_function);

}  // namespace qrn
