#pragma once
// Picker CT reader: an 8192-byte header that starts with "*** " and holds a small record database,
// then one square big-endian 16-bit image whose edge follows from the file size.

#include <string>

#include "readers/dicom.h"

namespace qrn {

void Read_Picker_Header(bool Verbose, DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent, TReader_Tables& Tables);
void Read_Picker_Header(bool Verbose, DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent);

// The dispatcher's entry.
void Read_Picker_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
