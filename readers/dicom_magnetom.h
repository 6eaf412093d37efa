#pragma once
// Siemens Magnetom Vision (big-endian, 6144-byte header, possibly a mosaic) and Elscint (little-endian,
// 396-byte header, possibly compressed) readers: one 16-bit image behind a fixed header.

#include <string>

#include "readers/dicom.h"

namespace qrn {

void Read_Magnetom_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                          const std::string& File_Name, bool Silent, TReader_Tables& Tables);
void Read_Magnetom_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                          const std::string& File_Name, bool Silent);

void Read_Elscint_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent, TReader_Tables& Tables);
void Read_Elscint_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent);

// The dispatcher's entries.
void Read_Magnetom_Entry(TFormat_Reader_Call& Call);
void Read_Elscint_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
