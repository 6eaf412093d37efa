// qrn-picture-load FILE
// Opens one file as the program opens a single file: an ordinary picture through the program's picture
// decoder, anything else through the medical readers. Messages go to standard error; standard output
// gets one JSON object {"ok": true|false, "width": N, "height": N}. Exit 0 on a successful load, 1 on a
// refused one, 2 on bad usage. The damaged-file benchmark loads its pictures with it (qrn-load has no
// picture decoder).

#include <QCoreApplication>
#include <cstdio>

#include "app/study/File_Interface_Unit.h"
#include "app/study/Picture_Loader_Unit.h"
#include "platform/Platform_Unit.h"

using namespace qrn;

int main(int argc, char** argv) {
  TProgram_Arguments arguments(argc, argv);
  if (arguments.Files().size() != 1) {
    std::fprintf(stderr, "usage: qrn-picture-load FILE\n");
    return 2;
  }
  QCoreApplication app(arguments.Toolkit_Argc(), arguments.Toolkit_Argv());
  T_DICOM_Data study;
  study.Picture_Decoder = Decode_Picture;
  const bool ok = study.Open_Files(arguments.Files(), false);
  std::printf("{\"ok\": %s, \"width\": %d, \"height\": %d}\n", ok ? "true" : "false", ok ? study.Dimension_X : 0,
              ok ? study.Dimension_Y : 0);
  return ok ? 0 : 1;
}
