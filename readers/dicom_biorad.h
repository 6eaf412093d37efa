#pragma once
// BioRad PIC reader: a 76-byte little-endian header, the pixels, and a chain of 96-byte notes after them
// that give the voxel sizes.

#include <string>

#include "readers/dicom.h"

namespace qrn {

void Read_BioRad_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent, TReader_Tables& Tables);
void Read_BioRad_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent);

// The dispatcher's entry.
void Read_BioRad_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
