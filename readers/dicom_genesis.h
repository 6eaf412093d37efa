#pragma once
// GE Genesis / Signa reader: the big-endian "IMGF" image file block at the start of the file, shifted
// by 3228 or 3240 bytes, or inside a Signa DAT tape image.

#include <string>

#include "readers/dicom.h"

namespace qrn {

void Read_Genesis_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent, TReader_Tables& Tables);
void Read_Genesis_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent);

// The dispatcher's entry.
void Read_Genesis_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
