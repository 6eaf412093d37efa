// The format readers present in this build. Each reader unit adds one line here, e.g.
//   Register_Format_Reader(TFormat_Reader::VoxBo, Read_VoxBo_Entry);
// A format whose reader is not listed is not taken as recognised: Read_Image_Header goes on with its
// later probes and the DICOM parse, so a DICOM file whose preamble looks like TIFF stays readable.

#include "readers/dicom.h"

namespace qrn {

void Install_Format_Readers() {}

}  // namespace qrn
