#pragma once
// TIFF and Zeiss LSM reader: uncompressed pages of the size of the largest page become the slices of a
// volume; pages that do not follow each other are listed in the frame tables, and pages whose strips lie
// apart in the strip tables. Voxel sizes are millimetres: the resolution (pixels per inch, the default
// unit, or per centimetre) is turned into the size of a pixel; a resolution whose unit is none stands as
// read, and a Zeiss LSM block gives its sizes in micrometres. Tiles, colour models other than grey and
// RGB, and BigTIFF files are refused by name.

#include <string>

#include "readers/dicom.h"

namespace qrn {

// Reads File_Name as TIFF. With Allow_TIFF_Pages, scattered pages are recorded in Tables (offset and
// byte length of each page); without it such a file is refused. The classic form uses the unit-level
// tables.
void Read_TIFF_Header(DICOMdata& Header, bool& Allow_TIFF_Pages, bool& Header_OK, bool& Image_OK,
                      std::string& Info_Text, const std::string& File_Name, bool Silent, TReader_Tables& Tables);
void Read_TIFF_Header(DICOMdata& Header, bool& Allow_TIFF_Pages, bool& Header_OK, bool& Image_OK,
                      std::string& Info_Text, const std::string& File_Name, bool Silent);

// The dispatcher's entry.
void Read_TIFF_Entry(TFormat_Reader_Call& Call);

// Strip values the last read on this thread took from the file: each strip array once, however many
// directories share it.
extern thread_local int64_t TIFF_Strips_Read;
// Directory entries the last read on this thread applied, over all its directories.
extern thread_local int64_t TIFF_Entries_Read;

// Most directories followed in one file; a longer chain ends there.
constexpr int32_t TIFF_Directory_Limit = 1 << 20;

}  // namespace qrn
