#pragma once
// Philips PAR/REC reader: the ".par" parameter file; the voxels are in the ".rec" file beside it.

#include <string>

#include "readers/dicom.h"

namespace qrn {

// Reads the parameter file File_Name and redirects File_Name to the ".rec" file once the title line was
// recognised.
void Read_PAR_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                     bool Silent, TReader_Tables& Tables = Unit_Reader_Tables);

// The dispatcher's entry.
void Read_PAR_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
