// The format readers present in this build. Each reader unit adds one line here, e.g.
//   Register_Format_Reader(TFormat_Reader::VoxBo, Read_VoxBo_Entry);
// A format whose reader is not listed is not taken as recognised: Read_Image_Header goes on with its
// later probes and the DICOM parse, so a DICOM file whose preamble looks like TIFF stays readable.

#include "readers/afni.h"
#include "readers/dicom.h"
#include "readers/ecat.h"
#include "readers/interfile.h"
#include "readers/minc.h"
#include "readers/par.h"
#include "readers/voxbo_vff.h"

namespace qrn {

void Install_Format_Readers() {
  Register_Format_Reader(TFormat_Reader::Interfile, Read_Interfile_Entry);
  Register_Format_Reader(TFormat_Reader::ECAT, Read_ECAT_Entry);
  Register_Format_Reader(TFormat_Reader::AFNI, Read_AFNI_Entry);
  Register_Format_Reader(TFormat_Reader::VoxBo, Read_VoxBo_Entry);
  Register_Format_Reader(TFormat_Reader::VFF, Read_VFF_Entry);
  Register_Format_Reader(TFormat_Reader::PAR, Read_PAR_Entry);
  Register_Format_Reader(TFormat_Reader::MINC, Read_MINC_Entry);
}

}  // namespace qrn
