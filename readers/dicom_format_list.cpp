// The format readers present in this build. Each reader unit adds one line here, e.g.
//   Register_Format_Reader(TFormat_Reader::VoxBo, Read_VoxBo_Entry);
// Read_Image_Header refuses a recognised format whose reader is not listed.

#include "readers/dicom.h"
#include "readers/dicom_tiff.h"

namespace qrn {

void Install_Format_Readers() {
  Register_Format_Reader(TFormat_Reader::TIFF, Read_TIFF_Entry);
}

}  // namespace qrn
