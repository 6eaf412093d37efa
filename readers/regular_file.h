#pragma once
// Plain files by name: whether one exists, and opening a regular file for reading without ever blocking
// on a FIFO or device. The read window and every reader build on these.

#include <string>

namespace qrn {

// True when Name is an existing file that is not a folder.
bool File_Exists(const std::string& Name);

// True when Name is a regular file (not a folder, FIFO, socket or device).
bool Is_Regular_File(const std::string& Name);

// Opens a regular file for reading: the name is checked before it is opened, the open never blocks (a
// FIFO or device put in its place meanwhile is refused), and the descriptor is checked again. Returns
// the descriptor (close-on-exec, blocking reads) or -1 with errno set.
int Open_Regular_File(const std::string& Name);

// Why Name cannot be read as a regular file, as a sentence that names it: not found, not a regular file
// (a folder, a FIFO, a device, a socket), a loop of symbolic links, permission denied. Empty when the file
// can be opened for reading.
std::string File_Problem(const std::string& Name);

// The call that opens a file for reading (flags as for ::open). Tests put another in place to show what
// an unreadable file does where the tests run as root; nullptr restores ::open.
using TOpen_Call = int (*)(const char* Name, int Flags);
void Set_Open_Call(TOpen_Call Call);

// True when Name is a regular file holding "DICM" at offset 128 (a DICOM Part 10 preamble).
bool Has_DICOM_Preamble(const std::string& Name);

}  // namespace qrn
