#pragma once
// Analyze 7.5 header reader: a 348-byte ".hdr" file in either byte order, with the voxels in the
// companion ".img" file.

#include <cstdint>
#include <string>

#include "readers/dicom.h"

namespace qrn {

constexpr int32_t Analyze_Header_Size = 348;

// Reads the header file named by File_Name into Header (a partial reset: fields the format does not
// carry keep their values), builds Info_Text and redirects File_Name to the image file. Returns Header_OK.
// This form shows its refusals (unless Silent); the form with Tables keeps them in Tables.Refusal for the
// caller to show, as the other readers do.
bool Read_Analyze_Header(bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                         DICOMdata& Header, bool Silent);
bool Read_Analyze_Header(bool& Header_OK, bool& Image_OK, std::string& Info_Text, std::string& File_Name,
                         DICOMdata& Header, bool Silent, TReader_Tables& Tables);

// True for the files that go to the Analyze reader instead of Read_Image_Header: exactly 348 bytes
// with the extension ".hdr" in any letter case.
bool Is_Analyze_Header_File(const std::string& File_Name);

// The Analyze header of an image file: for a name whose extension is ".img" in any letter case, the
// 348-byte ".hdr" file of the same name beside it (found case-insensitively). Empty when there is none.
std::string Analyze_Header_Beside(const std::string& Image_Name);

// For an ".img" file that cannot be read through an Analyze header beside it: the sentence that says which
// header is missing (or not an Analyze header). Empty for other names.
std::string Analyze_Missing_Header_Text(const std::string& Image_Name);

// Reverses every numeric field of a 348-byte Analyze header in place and clears its orientation byte.
void Swap_Analyze_Header(uint8_t* header);

// The name without its last extension; a name without "." or whose only "." starts its last path
// element stays whole.
std::string Strip_Analyze_Extension(const std::string& name);

}  // namespace qrn
