// The format readers present in this build. Each reader unit adds one line here, e.g.
//   Register_Format_Reader(TFormat_Reader::VoxBo, Read_VoxBo_Entry);
// A format whose reader is not listed is not taken as recognised: Read_Image_Header goes on with its
// later probes and the DICOM parse, so a DICOM file whose preamble looks like TIFF stays readable.

#include "readers/afni.h"
#include "readers/dicom.h"
#include "readers/dicom_biorad.h"
#include "readers/dicom_genesis.h"
#include "readers/dicom_magnetom.h"
#include "readers/dicom_picker.h"
#include "readers/dicom_tiff.h"
#include "readers/ecat.h"
#include "readers/interfile.h"
#include "readers/minc.h"
#include "readers/par.h"
#include "readers/voxbo_vff.h"

namespace qrn {

void Install_Format_Readers() {
  Register_Format_Reader(TFormat_Reader::Elscint, Read_Elscint_Entry);
  Register_Format_Reader(TFormat_Reader::Genesis, Read_Genesis_Entry);
  Register_Format_Reader(TFormat_Reader::TIFF, Read_TIFF_Entry);
  Register_Format_Reader(TFormat_Reader::BioRad, Read_BioRad_Entry);
  Register_Format_Reader(TFormat_Reader::Magnetom, Read_Magnetom_Entry);
  Register_Format_Reader(TFormat_Reader::Picker, Read_Picker_Entry);
  Register_Format_Reader(TFormat_Reader::Interfile, Read_Interfile_Entry);
  Register_Format_Reader(TFormat_Reader::ECAT, Read_ECAT_Entry);
  Register_Format_Reader(TFormat_Reader::AFNI, Read_AFNI_Entry);
  Register_Format_Reader(TFormat_Reader::VoxBo, Read_VoxBo_Entry);
  Register_Format_Reader(TFormat_Reader::VFF, Read_VFF_Entry);
  Register_Format_Reader(TFormat_Reader::PAR, Read_PAR_Entry);
  Register_Format_Reader(TFormat_Reader::MINC, Read_MINC_Entry);
}

}  // namespace qrn
