#pragma once
// Writes a slice of the study as a TIFF file with libtiff. The file is saved as Save_User_File saves: it
// appears under its name only once it is complete, and a file it replaces stays what it was (permissions,
// links).

#include <cstdint>
#include <string>

#include "app/image_selection/Image_Export_Model.h"
#include "base/Exception_Unit.h"

namespace qrn {

class T_DICOM_Data;

// A TIFF file could not be written; the message names the file and the reason.
class ETiff_Write_Error : public Exception {
 public:
  using Exception::Exception;
};

// Writes `picture` as an uncompressed TIFF (grey min-is-black or RGB, one strip of about 8 KB per
// strip; the resolution in pixels per centimetre when both pixel sizes are known) to `file_name`, saving
// over a file of that name (refused when the user may not write it). Raises ETiff_Write_Error naming the
// file and the reason; on failure nothing is left under the name (an existing file keeps its contents)
// and no temporary file remains.
void Write_Tiff(const std::string& file_name, const TExport_Picture& picture);

// The export of one slice: builds the picture of `orientation` and `position` and writes it. False when
// there is nothing to write (see Build_Export_Picture); raises ETiff_Write_Error on a write error.
bool Export_Slice_Tiff(const T_DICOM_Data& study, uint8_t orientation, int32_t position, const std::string& file_name);

}  // namespace qrn
