#pragma once
// Header readers: the entry point that recognises a medical image file and reads its header, and the
// registry of format readers. The record and its tables are in dicom_record.h, the helpers the readers
// share in reader_support.h (both included here).
//
// A read keeps all its working state in a per-call context; the unit-level frame and palette tables
// (dicom_record.h) are the snapshot of the last read made through the classic entry point. A caller that reads
// off the GUI thread passes tables of its own and Silent = true.

#include <cstdint>
#include <string>

#include "readers/dicom_record.h"
#include "readers/reader_support.h"

namespace qrn {

// Reads the header of any supported medical image file but an Analyze header. File_Name may be
// redirected to the file that holds the pixels. The classic form records frames and palettes in the
// unit-level tables; the other form in the caller's tables (and touches no unit-level state).
void Read_Image_Header(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
                       bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                       std::string& Info_Text, std::string& File_Name, bool Silent);
void Read_Image_Header(bool Allow_JPEG, bool Verbose, bool Allow_ECAT, bool Allow_TIFF_Pages, bool Detect_TIFF,
                       bool Detect_Probes, bool Read_Palettes, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                       std::string& Info_Text, std::string& File_Name, bool Silent, TReader_Tables& Tables);

// ---- Format readers called by Read_Image_Header ------------------------------------------------

// The formats that Read_Image_Header hands to a reader of their own, in the order of its probes.
enum class TFormat_Reader : int {
  VoxBo,
  Elscint,
  Genesis,
  TIFF,
  BioRad,
  AFNI,
  VFF,
  Interfile,
  PAR,
  Magnetom,
  MINC,
  ECAT,
  Picker,
  Count
};

// What a format reader receives. File_Name is the caller's name for the readers that may redirect it
// (VoxBo, AFNI, VFF, Interfile, PAR) and a copy for the others. Tables are the tables of this read.
struct TFormat_Reader_Call {
  DICOMdata& Header;
  bool& Header_OK;
  bool& Image_OK;
  std::string& Info_Text;
  std::string& File_Name;
  bool Verbose;
  bool& Allow_TIFF_Pages;
  bool Silent;
  TReader_Tables& Tables;
};

using TFormat_Reader_Entry = void (*)(TFormat_Reader_Call& Call);

// Name of a format reader ("VoxBo", "TIFF", ...), for messages and tools.
const char* Format_Reader_Name(TFormat_Reader Kind);

// Installs a reader and returns the one it replaces (nullptr: none). A format without a reader is not
// taken as recognised: its file goes on to the later probes and the DICOM parse. Set up at start-up,
// before any read.
TFormat_Reader_Entry Register_Format_Reader(TFormat_Reader Kind, TFormat_Reader_Entry Entry);
TFormat_Reader_Entry Format_Reader(TFormat_Reader Kind);

// The list of format readers present in the build: each reader unit adds its line to it
// (readers/dicom_format_list.cpp). Called once, before the first read.
void Install_Format_Readers();

}  // namespace qrn
