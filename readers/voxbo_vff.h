#pragma once
// VoxBo cube ("VB98") and Sun VFF ("ncaa") readers: a short text header in front of the voxels, ended by
// a form feed.

#include <string>

#include "readers/dicom.h"

namespace qrn {

void Read_VoxBo_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                       const std::string& File_Name, bool Silent, TReader_Tables& Tables = Unit_Reader_Tables);
void Read_VFF_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                     const std::string& File_Name, bool Silent, TReader_Tables& Tables = Unit_Reader_Tables);

// The dispatcher's entries.
void Read_VoxBo_Entry(TFormat_Reader_Call& Call);
void Read_VFF_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
