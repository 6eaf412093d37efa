#pragma once
// The save dialog and the printing of the main window's slice export (Main_Form_Export.cpp).

#include <memory>

#include "base/Exception_Unit.h"

class QFileDialog;
class QImage;
class QPrinter;
class QString;
class QWidget;

namespace qrn {

// The printer could not print.
class EPrint_Error : public Exception {
 public:
  using Exception::Exception;
};

// The save dialog of the export: a save dialog with the filter "TIFF File (*.tif)" that asks before it
// gives the name of an existing file.
std::unique_ptr<QFileDialog> Make_Save_Image_Dialog(QWidget* parent);

// A printer that prints on the system's printer `name` and on no other. Raises EPrint_Error when `name` is
// empty (the system has no default printer) or names no printer the system has (it was removed): the
// toolkit would silently print on the default or the first printer in its place.
std::unique_ptr<QPrinter> Make_Printer(const QString& name);

// Prints `picture` as large as the page allows at its own aspect, centred, with a linear stretch. Raises
// EPrint_Error when the printer cannot print.
void Print_Picture(QPrinter& printer, const QImage& picture);

}  // namespace qrn
