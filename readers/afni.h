#pragma once
// AFNI reader: the attribute list of a ".HEAD" file; the voxels are in the ".BRIK" file beside it.

#include <string>

#include "readers/dicom.h"

namespace qrn {

// Reads the AFNI header File_Name and redirects File_Name to the data file once the dimensions were found.
void Read_AFNI_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                      std::string& File_Name, bool Silent, TReader_Tables& Tables = Unit_Reader_Tables);

// The dispatcher's entry.
void Read_AFNI_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
