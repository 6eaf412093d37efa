#pragma once
// Interfile reader: a text header ("!INTERFILE :=" first) that names a separate data file.

#include <string>

#include "readers/dicom.h"

namespace qrn {

// Reads the Interfile header named by File_Name and redirects File_Name to the data file it names.
// Tables: the tables of this read (the reset drops their palettes).
void Read_Interfile_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                           std::string& File_Name, bool Silent, TReader_Tables& Tables = Unit_Reader_Tables);

// The dispatcher's entry.
void Read_Interfile_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
