// The main window's Ctrl+S and Ctrl+P on a real series and a picture: the TIFF of the active cell's
// slice, the save dialog's and the extension's overwrite questions, printing to a PDF file rendered back
// with pdftoppm, and nothing outside the image viewer.

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "app/image_selection/Image_Export_Model.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Export.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "support/Active_Window.h"
#include "support/Graphics_Notice_Filter.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct Export_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_export_form"};
  TScripted_Message_Sink sink;
  Graphics_Notice_Filter filter;
  std::unique_ptr<TMain_Form> form;
  int chooser_calls = 0, printer_calls = 0;

  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    filter.inner = &sink;
    Set_Message_Sink(&filter);
    sink.default_result = mrNo;
    form = std::make_unique<TMain_Form>(std::vector<std::string>{}, "/opt/qrn/qrn");
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Started(); }, qrn::test::Wait_Limit_Ms));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), qrn::test::Wait_Limit_Ms));
  }
  void TearDown() override {
    form.reset();
    Set_Message_Sink(nullptr);
  }
  std::string Path(const std::string& name) const { return scratch / name; }

  // A CT-like series of pydicom files (signed 16-bit, rescaled).
  std::vector<std::string> Series(int slices, int size) {
    const std::string dir = Path("ct");
    const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR +
                            "/tests/app/fixtures/make_ct_phantom.py " + dir + " " + std::to_string(slices) + " " +
                            std::to_string(size) + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  void Choose(const std::string& name) {
    form->Choose_Save_File = [this, name](std::string& file_name) {
      ++chooser_calls;
      file_name = name;
      return true;
    };
  }
  // The shortcut as the user types it, to the control that has the focus of the main window, once that
  // is the active window (the program information window of the start can still be the active one).
  void Press(Qt::Key key) {
    ASSERT_TRUE(qrn::test::Make_Active_Window(*form)) << "the active window is " << qrn::test::Active_Window_Name();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form.get(), key, Qt::ControlModifier);
    QApplication::processEvents();
  }
};

std::vector<uint16_t> Read_Grey16(const std::string& path, uint32_t& w, uint32_t& h) {
  std::vector<uint16_t> v;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return v;
  uint16_t bits = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (bits == 16) {
    v.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, v.data() + size_t(y) * w, y);
  }
  TIFFClose(tif);
  return v;
}

std::string First_Line(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

// A printer that prints into `pdf` on A4 with half-inch margins; `paint` receives the printable area in
// points.
std::unique_ptr<QPrinter> A4_Pdf_Printer(const std::string& pdf, QRectF& paint) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(pdf));
  printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36)));
  paint = printer->pageLayout().paintRect(QPageLayout::Point);
  return printer;
}

// The first page of `pdf` rendered at 72 dpi (a pixel is a point) into `png_base`.png.
QImage Rendered_Page(const std::string& pdf, const std::string& png_base) {
  const std::string cmd = "pdftoppm -r 72 -png -singlefile " + pdf + " " + png_base;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "pdftoppm (poppler-utils) is needed";
  return QImage(QString::fromStdString(png_base + ".png"));
}

// The box around the page's pixels greyer than `below` (right below left when there are none).
QRect Dark_Box(const QImage& page, int below) {
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < below) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TEST_F(Export_Fixture, CtrlSWritesTheActiveCellsSliceFromTheRawVoxels) {
  form->Open_Files(Series(6, 32));
  ASSERT_TRUE(form->Data_Loaded);
  const T_DICOM_Data& d = *form->DICOM_Data;
  ASSERT_EQ(d.Sample_Bytes, 2);
  ASSERT_LT(d.Minimum_Value, d.Maximum_Value);
  form->Image_Viewer_Frame->Set_Slice_Kind(1);
  form->Image_Viewer_Frame->Set_Position(20);
  // Level and window do not matter: the file holds the rescaled raw values.
  form->Set_Level_Window_Level(7);
  Choose(Path("coronal"));
  Press(Qt::Key_S);
  ASSERT_EQ(chooser_calls, 1);
  uint32_t w = 0, h = 0;
  const std::vector<uint16_t> v = Read_Grey16(Path("coronal.tif"), w, h);
  ASSERT_EQ(w, 32u);
  ASSERT_EQ(h, 6u);
  ASSERT_EQ(v.size(), 32u * 6u);
  const TExport_Scale scale(d.Minimum_Value, d.Maximum_Value, 16);
  for (uint32_t r = 0; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c)
      ASSERT_EQ(v[r * w + c], scale(d.Get_Voxel(int(c), 32 - 1 - 20, 6 - 1 - int(r)))) << c << "," << r;
  EXPECT_TRUE(sink.shown.empty());
}

// A colour picture, opened from a PNG written by PIL and from an RGB DICOM written by pydicom, is saved
// with its colours: tifffile reads each quarter as the file that was opened holds it.
TEST_F(Export_Fixture, CtrlSKeepsTheColoursOfAColourPicture) {
  const std::string script = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/colour_quarters.py ";
  ASSERT_EQ(std::system((script + "write " + Path("colour")).c_str()), 0) << "PIL and pydicom are needed";
  const std::string expected = "64 48\n255 0 0\n255 255 0\n0 0 255\n20 140 230\n";
  for (const std::string name : {"quarters.png", "quarters.dcm"}) {
    SCOPED_TRACE(name);
    form->Open_Files({Path("colour/" + name)});
    ASSERT_TRUE(form->Data_Loaded);
    ASSERT_EQ(form->DICOM_Data->Samples_Per_Pixel, 3);
    const std::string tif = Path(name + ".tif");
    Choose(tif);
    Press(Qt::Key_S);
    ASSERT_TRUE(fs::exists(tif));
    const std::string listing = Path(name + ".txt");
    ASSERT_EQ(std::system((script + "read " + tif + " > " + listing).c_str()), 0) << "tifffile is needed";
    std::ifstream in(listing);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, expected);
  }
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(Export_Fixture, NothingOutsideTheImageViewerOrWithoutAStudy) {
  Choose(Path("x.tif"));
  form->Create_Printer = [this] {
    ++printer_calls;
    return std::make_unique<QPrinter>();
  };
  Press(Qt::Key_S);
  Press(Qt::Key_P);
  EXPECT_EQ(chooser_calls + printer_calls, 0);
  form->Open_Files(Series(3, 16));
  form->Active_Viewer = 1;
  Press(Qt::Key_S);
  Press(Qt::Key_P);
  EXPECT_EQ(chooser_calls + printer_calls, 0);
  form->Active_Viewer = 0;
  Press(Qt::Key_S);
  EXPECT_EQ(chooser_calls, 1);
  EXPECT_TRUE(fs::exists(Path("x.tif")));
}

TEST_F(Export_Fixture, AChangedExtensionAsksBeforeReplacingAnotherFile) {
  form->Open_Files(Series(3, 16));
  std::ofstream(Path("scan.tif")) << "keep";
  Choose(Path("scan.TIF"));
  Press(Qt::Key_S);  // the scripted answer is No
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find(Path("scan.tif") + " already exists."), std::string::npos) << sink.shown[0].text;
  EXPECT_EQ(First_Line(Path("scan.tif")), "keep");
  EXPECT_FALSE(fs::exists(Path("scan.TIF")));
  sink.answers = {mrYes};
  Press(Qt::Key_S);
  EXPECT_EQ(sink.shown.size(), 2u);
  EXPECT_NE(First_Line(Path("scan.tif")), "keep");
  uint32_t w = 0, h = 0;
  EXPECT_EQ(Read_Grey16(Path("scan.tif"), w, h).size(), 16u * 16u);
  // The unchanged name of an existing file was confirmed by the dialog: no second question.
  Choose(Path("scan.tif"));
  Press(Qt::Key_S);
  EXPECT_EQ(sink.shown.size(), 2u);
}

TEST_F(Export_Fixture, TheSaveDialogReplacesAnExistingFileOnlyAfterConfirmation) {
  std::ofstream(Path("old.tif")) << "keep";
  const auto dialog = Make_Save_Image_Dialog(nullptr);
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("TIFF File (*.tif)")});
  dialog->setDirectory(QString::fromStdString(scratch.Path().string()));
  dialog->selectFile(QStringLiteral("old.tif"));
  dialog->show();
  QApplication::processEvents();
  QString question;
  const auto answer = [&](QMessageBox::StandardButton button) {
    QTimer::singleShot(50, [&, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      question = box->text();
      box->button(button)->click();
    });
  };
  answer(QMessageBox::No);
  static_cast<QDialog*>(dialog.get())->accept();
  EXPECT_NE(question.indexOf(QStringLiteral("already exists")), -1) << question.toStdString();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  question.clear();
  answer(QMessageBox::Yes);
  static_cast<QDialog*>(dialog.get())->accept();
  EXPECT_FALSE(question.isEmpty());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), Path("old.tif"));
}

TEST_F(Export_Fixture, CtrlPPrintsTheCellAsShownFittedToThePage) {
  // A landscape colour picture: red on the left, blue on the right.
  QImage picture(80, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) picture.setPixel(x, y, x < 40 ? qRgb(230, 20, 10) : qRgb(10, 30, 220));
  const std::string picture_path = Path("two.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(picture_path)));
  form->Open_Files({picture_path});
  ASSERT_TRUE(form->Data_Loaded);
  const std::string pdf = Path("page.pdf");
  QRectF paint;
  form->Create_Printer = [&] {
    ++printer_calls;
    return A4_Pdf_Printer(pdf, paint);
  };
  Press(Qt::Key_P);
  ASSERT_EQ(printer_calls, 1);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_TRUE(sink.shown.empty());

  // The title is the study's first file.
  const std::string info_cmd = "pdfinfo " + pdf + " > " + Path("info.txt");
  ASSERT_EQ(std::system(info_cmd.c_str()), 0) << "pdfinfo (poppler-utils) is needed";
  std::ifstream info(Path("info.txt"));
  std::string all((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
  const size_t title = all.find("Title:");
  ASSERT_NE(title, std::string::npos) << all;
  EXPECT_EQ(all.substr(title, all.find('\n', title) - title).find(picture_path) != std::string::npos, true) << all;

  const QImage page = Rendered_Page(pdf, Path("page"));
  ASSERT_FALSE(page.isNull());
  const QRect box = Dark_Box(page, 200);
  const int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
  // The whole page width inside the margins, half as high, centred vertically.
  const double want_height = paint.width() / 2;
  const double want_top = paint.top() + (paint.height() - want_height) / 2;
  EXPECT_NEAR(left, paint.left(), 1.5);
  EXPECT_NEAR(right + 1, paint.right(), 1.5);
  EXPECT_NEAR(top, want_top, 1.5);
  EXPECT_NEAR(bottom + 1, want_top + want_height, 1.5);
  // The colours as the cell shows them: red stays on the left, blue on the right.
  const QImage cell = form->Image_Viewer_Frame->Get_Active_Image()->Paint_To_Bitmap();
  for (const auto& [page_x, cell_x] : {std::pair{left + (right - left) / 4, 20}, {left + 3 * (right - left) / 4, 60}}) {
    const QColor printed = page.pixel(page_x, (top + bottom) / 2), shown = cell.pixel(cell_x, 20);
    EXPECT_NEAR(printed.red(), shown.red(), 6);
    EXPECT_NEAR(printed.green(), shown.green(), 6);
    EXPECT_NEAR(printed.blue(), shown.blue(), 6);
  }
  EXPECT_GT(QColor(cell.pixel(20, 20)).red(), 200);
  EXPECT_GT(QColor(cell.pixel(60, 20)).blue(), 200);
}

// Slices far longer than wide (written by pydicom) fit to less than a printer's pixel across: the page
// still shows them, a point wide, along the whole length the margins leave.
TEST_F(Export_Fixture, AThinSliceIsPrintedAtLeastAPointWide) {
  for (const auto& [rows, columns] : {std::pair{65535, 1}, std::pair{1, 65535}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    const std::string dicom = Path("thin.dcm");
    const std::string write =
        "/usr/bin/python3 -c \"import sys, numpy as np, pydicom\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "m = FileMetaDataset(); m.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
        "m.MediaStorageSOPInstanceUID = generate_uid(); m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "d = Dataset(); d.file_meta = m; d.is_little_endian = True; d.is_implicit_VR = False\n"
        "d.SOPClassUID = m.MediaStorageSOPClassUID; d.SOPInstanceUID = m.MediaStorageSOPInstanceUID\n"
        "d.Modality = 'OT'; d.Rows = " + std::to_string(rows) + "; d.Columns = " + std::to_string(columns) + "\n"
        "d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'; d.BitsAllocated = 16\n"
        "d.BitsStored = 16; d.HighBit = 15; d.PixelRepresentation = 0; d.PixelSpacing = [1, 1]\n"
        "d.PixelData = (np.arange(65535) % 1000).astype(np.uint16).tobytes()\n"
        "d.save_as(sys.argv[1], write_like_original=False)\" " + dicom;
    ASSERT_EQ(std::system(write.c_str()), 0) << "pydicom is needed";
    form->Open_Files({dicom});
    ASSERT_TRUE(form->Data_Loaded);
    const std::string pdf = Path("thin.pdf");
    QRectF paint;
    form->Create_Printer = [&] { return A4_Pdf_Printer(pdf, paint); };
    Press(Qt::Key_P);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_TRUE(sink.shown.empty());
    const QImage page = Rendered_Page(pdf, Path("thin"));
    ASSERT_FALSE(page.isNull());
    const QRect box = Dark_Box(page, 230);
    const int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    ASSERT_GE(right, left) << "the page is blank";
    const bool tall = rows > columns;
    // Along its length the picture fills what the margins leave; across it is about a point.
    EXPECT_NEAR(tall ? bottom + 1 - top : right + 1 - left, tall ? paint.height() : paint.width(), 1.5);
    EXPECT_LE(tall ? right + 1 - left : bottom + 1 - top, 2);
    fs::remove(pdf);
  }
}

TEST_F(Export_Fixture, APrinterThatCannotPrintIsReported) {
  form->Open_Files(Series(3, 16));
  ASSERT_TRUE(form->Data_Loaded);
  form->Create_Printer = [this] {
    ++printer_calls;
    QRectF paint;
    return A4_Pdf_Printer(Path("no/such/folder/page.pdf"), paint);
  };
  Press(Qt::Key_P);
  ASSERT_EQ(printer_calls, 1);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find("Printing failed"), std::string::npos) << sink.shown[0].text;
  EXPECT_FALSE(form->Busy);
  EXPECT_FALSE(fs::exists(Path("no")));
}

// The test programs see none of the machine's printers (support/Test_Environment.h): printing goes to the
// system's default printer, and there is none.
TEST_F(Export_Fixture, WithoutADefaultPrinterNothingIsPrinted) {
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty()) << "the machine's printers are seen";
  form->Open_Files(Series(3, 16));
  ASSERT_TRUE(form->Data_Loaded);
  Press(Qt::Key_P);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Printing failed: there is no default printer.");
  EXPECT_FALSE(form->Busy);
}

// A printer the system no longer has (removed since it was chosen) is named; the toolkit's stand-in (the
// default printer, the first printer or a PDF file) is not printed on.
TEST_F(Export_Fixture, APrinterThatIsGoneIsReported) {
  EXPECT_THROW(Make_Printer(QString()), EPrint_Error);
  form->Open_Files(Series(3, 16));
  ASSERT_TRUE(form->Data_Loaded);
  form->Create_Printer = [this] {
    ++printer_calls;
    return Make_Printer(QStringLiteral("qrn-no-such-printer"));
  };
  Press(Qt::Key_P);
  ASSERT_EQ(printer_calls, 1);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Printing failed: the printer \"qrn-no-such-printer\" is no longer available.");
  EXPECT_FALSE(form->Busy);
}

TEST_F(Export_Fixture, AWriteErrorIsReportedAndBusyCleared) {
  form->Open_Files(Series(3, 16));
  Choose(Path("no/such/folder/x.tif"));
  Press(Qt::Key_S);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find("Cannot write"), std::string::npos) << sink.shown[0].text;
  EXPECT_FALSE(form->Busy);
  EXPECT_FALSE(fs::exists(Path("no")));
}
