#pragma once
// Names of DICOM elements for the information text, and the elements whose value is shown as
// characters even when it is 1, 2 or 4 bytes long.

#include <cstdint>
#include <string>

namespace qrn {

// The name of element (group, element) whose value starts at file position value_position.
std::string DICOM_Element_Name(uint16_t group, uint16_t element, int64_t value_position);

// True for the elements whose value is shown as text.
bool DICOM_Element_Is_Text(uint16_t group, uint16_t element);

}  // namespace qrn
