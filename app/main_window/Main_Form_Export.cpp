// The image viewer's active cell saved as a TIFF file and printed (the file group's save and print
// actions of the main window).

#include <algorithm>

#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <filesystem>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_selection/Image_Export_Model.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Export.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/image_selection/Tiff_Export_Unit.h"
#include "platform/Platform_Unit.h"

namespace qrn {

std::unique_ptr<QFileDialog> Make_Save_Image_Dialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setObjectName(QStringLiteral("Save_Image_Dialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(QStringLiteral("TIFF File (*.tif)"));
  return dialog;
}

std::unique_ptr<QPrinter> Make_Printer(const QString& name) {
  if (name.isEmpty()) throw EPrint_Error("Printing failed: there is no default printer.");
  const auto gone = [&] {
    return EPrint_Error("Printing failed: the printer \"" + name.toStdString() + "\" is no longer available.");
  };
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (info.isNull()) throw gone();
  auto printer = std::make_unique<QPrinter>(info);
  // The printer can go between the look-up and here; the toolkit then takes another one or a PDF file.
  if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName() != name) throw gone();
  return printer;
}

void Print_Picture(QPrinter& printer, const QImage& picture) {
  QPainter painter;
  if (!printer.isValid() || !painter.begin(&printer)) throw EPrint_Error("Printing failed: no printer is available.");
  TRect_I target;
  Fit_Rect({0, 0, picture.width(), picture.height()}, {0, 0, printer.width(), printer.height()}, target);
  // A picture far longer than wide (a slice of 1 x 65535 pixels) fits to less than a printer's pixel
  // across: it keeps at least a point, so the page is never blank.
  const auto widen = [](int32_t& low, int32_t& high, int32_t limit, int dpi) {
    const int32_t least = std::max(1, dpi / 72);
    if (high - low >= least) return;
    low = std::max(0, (low + high - least) / 2);
    high = std::min(limit, low + least);
  };
  widen(target.Left, target.Right, printer.width(), printer.logicalDpiX());
  widen(target.Top, target.Bottom, printer.height(), printer.logicalDpiY());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area(target.Left, target.Top, target.Right - target.Left, target.Bottom - target.Top);
  // A side longer than its place on the page is scaled down first: the print engine stores pictures of at
  // most 65500 pixels a side.
  const QSize stored(std::min(picture.width(), area.width()), std::min(picture.height(), area.height()));
  painter.drawImage(area, stored == picture.size()
                              ? picture
                              : picture.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  if (!painter.end()) throw EPrint_Error("Printing failed.");
}

void TMain_Form::File_Save_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  if (Active_Viewer != 0 || !Data_Loaded) return;
  std::string chosen;
  const bool ok = Choose_Save_File ? Choose_Save_File(chosen) : [&] {
    const auto dialog = Make_Save_Image_Dialog(this);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    chosen = dialog->selectedFiles().front().toStdString();
    return true;
  }();
  if (!ok || chosen.empty()) return;
  const std::string file_name = Tiff_File_Name(chosen);
  // The dialog asked about the name it gave; a changed extension can name another existing file.
  std::error_code error;
  if (file_name != chosen && std::filesystem::exists(file_name, error) &&
      !Ask_Yes_No("Confirm", file_name + " already exists.\nDo you want to replace it?"))
    return;
  const TWait_Cursor wait;
  Export_Slice_Tiff(*DICOM_Data, Image_Viewer_Frame->Slice_Kind(), Image_Viewer_Frame->Position(), file_name);
}

void TMain_Form::File_Print_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  if (Active_Viewer != 0 || !Data_Loaded) return;
  const TWait_Cursor wait;
  TImage_Canvas* image = Image_Viewer_Frame->Get_Active_Image();
  if (!image) return;
  const QImage picture = image->Paint_To_Bitmap();
  if (picture.isNull()) return;
  const std::unique_ptr<QPrinter> printer =
      Create_Printer ? Create_Printer() : Make_Printer(QPrinterInfo::defaultPrinter().printerName());
  printer->setDocName(QString::fromStdString(DICOM_Data->File_List.empty() ? "" : DICOM_Data->File_List.front()));
  Print_Picture(*printer, picture);
}

}  // namespace qrn
