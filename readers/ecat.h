#pragma once
// ECAT 7 reader: a 512-byte main header, a matrix directory in 512-byte blocks, and per matrix an image
// subheader followed by its planes of 16-bit voxels.

#include <string>

#include "readers/dicom.h"

namespace qrn {

// Reads the ECAT 7 file File_Name. Planes that are not evenly spaced go to the frame tables of Tables
// when Allow_TIFF_Pages is set.
void Read_ECAT_Header(DICOMdata& Header, bool Verbose, bool Allow_TIFF_Pages, bool& Header_OK, bool& Image_OK,
                      std::string& Info_Text, const std::string& File_Name, bool Silent,
                      TReader_Tables& Tables = Unit_Reader_Tables);

// The dispatcher's entry.
void Read_ECAT_Entry(TFormat_Reader_Call& Call);

}  // namespace qrn
