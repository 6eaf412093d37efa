#pragma once
// MINC 1 reader: the netCDF classic header (dimensions, global attributes, variables) of a ".mnc" file.

#include <cstdint>
#include <string>

#include "readers/dicom.h"

namespace qrn {

void Read_MINC_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                      const std::string& File_Name, bool Silent, TReader_Tables& Tables = Unit_Reader_Tables);

// Bytes of the records the last header walk on this thread kept (dimensions, variables with a step or
// start, the image variable).
extern thread_local int64_t MINC_Header_Bytes_Held;

// The dispatcher's entry.
void Read_MINC_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
