// Prints the image viewer's active cell to a PDF file through the main window's print action, as Ctrl+P
// does on a printer: opens the files in the main window, optionally shows slice POSITION of ORIENTATION
// (axial, coronal or sagittal, 0-based) and turns on the grid, then prints.
//
// usage: qrn-print-pdf [--slice ORIENTATION POSITION] [--grid] OUT.pdf FILE...

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "platform/Platform_Unit.h"

using namespace qrn;

int main(int argc, char** argv) {
  TProgram_Arguments arguments(argc, argv);
  TQrn_Application app(arguments);
  // No dialogs: nobody is there to close them. Messages (a refused file, a volume viewer without OpenGL)
  // go to standard error, questions get their default answer.
  const std::vector<std::string>& args = arguments.Files();
  int orientation = -1, position = 0;
  bool grid = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--slice" && i + 2 < args.size()) {
      orientation = args[i + 1] == "axial" ? 0 : args[i + 1] == "coronal" ? 1 : args[i + 1] == "sagittal" ? 2 : -1;
      position = std::atoi(args[i + 2].c_str());
      i += 2;
    } else if (args[i] == "--grid") {
      grid = true;
    }
  }
  if (args.size() < i + 2) {
    std::fprintf(stderr, "usage: qrn-print-pdf [--slice ORIENTATION POSITION] [--grid] OUT.pdf FILE...\n");
    return 2;
  }
  const QString pdf = QString::fromStdString(args[i]);
  const std::vector<std::string> files(args.begin() + long(i) + 1, args.end());

  TMain_Form form({}, argv[0]);
  form.show();
  QElapsedTimer wait;
  wait.start();
  while (!form.Started() && wait.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!form.Started()) return 1;
  form.Open_Files(files);
  if (!form.Data_Loaded) return 1;
  if (orientation >= 0) {
    form.Image_Viewer_Frame->Set_Slice_Kind(uint8_t(orientation));
    form.Image_Viewer_Frame->Set_Position(position);
  }
  if (grid) form.Image_Viewer_Frame->Set_Grid_Enabled(true);
  bool printed = false;
  form.Create_Printer = [&] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printed = true;
    return printer;
  };
  form.Update_Controls();
  form.File_Print_A->trigger();
  std::printf("%s\n", printed ? "printed" : "nothing printed");
  return printed ? 0 : 1;
}
