#pragma once
// Names and value representations of DICOM elements for the information text, and the elements whose
// value is shown as characters whatever their value representation or length.

#include <cstdint>
#include <string>

namespace qrn {

// The name of element (group, element) whose value starts at file position value_position.
std::string DICOM_Element_Name(uint16_t group, uint16_t element, int64_t value_position);

// The DICOM standard's value representation of an element the table lists, of a group length (UL) and
// of a private creator (LO); "" for any other. Elements that are US or SS by the pixel representation
// take SS when the pixels are signed.
std::string DICOM_Element_VR(uint16_t group, uint16_t element, bool signed_pixels);

// True for the value representations whose values are characters.
bool DICOM_Text_VR(const std::string& vr);

// True for the elements whose value is shown as text.
bool DICOM_Element_Is_Text(uint16_t group, uint16_t element);

}  // namespace qrn
