/*
 * Creates the main window. The constructors store the arguments and program path, set the title
 * and minimum size, and FormCreate sizes the window to 1000 × 800 centred on the primary screen.
 * The destructor clears the global Main_Form only while it still points to this window. The event
 * overrides hand everything to QWidget.
 */
#include "app/Main_Form_Unit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

namespace qrn {

TMain_Form* Main_Form = nullptr;

TMain_Form::TMain_Form(QWidget* parent) : TMain_Form({}, {}, parent) {}

TMain_Form::TMain_Form(const std::vector<std::string>& arguments, const std::string& program_path, QWidget* parent)
    : QWidget(parent), arguments_(arguments), program_path_(program_path) {
  setWindowTitle(QStringLiteral("QRN - Orvantis"));
  setMinimumSize(300, 300);
  FormCreate();
}

TMain_Form::~TMain_Form() {
  if (Main_Form == this) Main_Form = nullptr;
}

void TMain_Form::FormCreate() {
  // 1000 x 800, centred on the screen (division toward zero).
  resize(1000, 800);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    // For example, a 1920 × 1080 screen at the origin places the window at (460, 140).
    move(g.x() + (g.width() - 1000) / 2, g.y() + (g.height() - 800) / 2);
  }
}

void TMain_Form::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void TMain_Form::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }
void TMain_Form::wheelEvent(QWheelEvent* event) { QWidget::wheelEvent(event); }
bool TMain_Form::event(QEvent* event) { return QWidget::event(event); }

const char* const TMain_Form::Help_Url = "https://en.wikipedia.org/wiki/DICOM";

}  // namespace qrn
