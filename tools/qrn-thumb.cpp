// qrn-thumb [--overlay] EDGE FILE OUT.png: writes the thumbnail the file selection window shows for FILE.
// Exit status 1 when the file gives no thumbnail (nothing is written), 2 on a usage or write error. Once
// the file was tried it prints "peak_kib N": its own largest resident size (VmHWM), without what the
// process that started it held.

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/file_selection/DICOM_Loader_Unit.h"
#include "base/Numeric_Unit.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  int i = 1;
  bool overlay = false;
  if (i < argc && std::string(argv[i]) == "--overlay") {
    overlay = true;
    ++i;
  }
  int32_t edge = 0;
  if (argc - i != 3 || !qrn::Try_Str_To_Int(argv[i], edge) || edge < 1) {
    std::fprintf(stderr, "usage: qrn-thumb [--overlay] EDGE FILE OUT.png\n");
    return 2;
  }
  const QImage thumb = qrn::Make_Thumbnail(argv[i + 1], edge, overlay);
  int status = 0;
  if (thumb.isNull()) {
    std::fprintf(stderr, "qrn-thumb: %s gives no thumbnail\n", argv[i + 1]);
    status = 1;
  } else if (!thumb.save(QString::fromLocal8Bit(argv[i + 2]), "PNG")) {
    std::fprintf(stderr, "qrn-thumb: cannot write %s\n", argv[i + 2]);
    return 2;
  }
  std::ifstream own("/proc/self/status");
  for (std::string line; std::getline(own, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("peak_kib %ld\n", std::atol(line.c_str() + 6));
  return status;
}
