#pragma once
// The text of DICOM values held as binary numbers (FL, FD, SS, US, SL, UL and AT): every value of the
// element, several separated by a backslash. The text never depends on the locale.

#include <string>
#include <string_view>

namespace qrn {

// True for the value representations whose values are binary numbers or tags.
bool DICOM_Binary_Number_VR(std::string_view vr);

// The values of `bytes` read as value representation `vr` in the given byte order: integers in decimal,
// reals as the shortest text that reads back to the same double (a 32-bit real widened to double first)
// in the notation Python's repr() writes ("-77.20406341552734", "1.0", "1e-05", "1e+16", "nan", "inf"),
// tags as "(GGGG, EEEE)". Bytes after the last whole value are left out.
std::string DICOM_Number_Text(std::string_view vr, std::string_view bytes, bool little_endian);

// A double in the notation of Python's repr().
std::string Python_Real_Text(double v);

}  // namespace qrn
