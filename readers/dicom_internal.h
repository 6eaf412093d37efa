#pragma once
// State of one call of Read_Image_Header, shared by the dispatcher and the DICOM parser.

#include <cstdint>
#include <string>

#include "readers/dicom.h"
#include "readers/dicom_read_window.h"

namespace qrn {

struct TRead_Context {
  TRead_Context(DICOMdata& header, bool& header_ok, bool& image_ok, std::string& info_text, TReader_Tables& tables)
      : Header(header), Header_OK(header_ok), Image_OK(image_ok), Info_Text(info_text), Tables(tables) {}

  bool Allow_JPEG = false;
  bool Verbose = false;
  bool Read_Palettes = false;
  bool Silent = false;
  DICOMdata& Header;
  bool& Header_OK;
  bool& Image_OK;
  std::string& Info_Text;
  TReader_Tables& Tables;
  TRead_Window Window;
  bool Syntax_Big_Endian = false;  // the dispatcher swapped the first 16-bit value
  bool Length_Note_Written = false;

  bool Little() const { return Header.Little_Endian != 0; }
};

// Parses the file as DICOM or ACR-NEMA from `start`; sets Header_OK when it reaches the pixel data.
void Parse_DICOM(TRead_Context& c, int64_t start);

// The most characters one element's value adds to the information text.
constexpr size_t Value_Text_Limit = 65535;

// Appends one element line to the information text (the value cut at Value_Text_Limit), or the single
// length note once the text has passed the limit.
void Append_Element_Line(TRead_Context& c, uint16_t group, uint16_t element, const std::string& name,
                         const std::string& value);

}  // namespace qrn
