#pragma once
// Ordinary pictures through Qt's image readers, for the study's picture loader.

#include <string>

#include "app/study/File_Interface_Unit.h"

namespace qrn {

// Decodes an ordinary picture of a whitelisted format; `picture` keeps the decoded image and hands out
// its rows as 32-bit ARGB. A file with "DICM" at offset 128 is never a picture. False when the file is
// no picture QRN reads.
bool Decode_Picture(const std::string& file_name, TPicture& picture);

}  // namespace qrn
