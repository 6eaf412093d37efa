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

// True when Name is a regular file holding "DICM" at offset 128 (a DICOM Part 10 preamble).
bool Has_DICOM_Preamble(const std::string& Name);

}  // namespace qrn
