#include "app/Main_Form_Unit.h"

#include <QGuiApplication>
#include <QScreen>

namespace qrn {

TMain_Form* Main_Form = nullptr;

TMain_Form::TMain_Form(QWidget* parent) : QWidget(parent) {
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
    move(g.x() + (g.width() - 1000) / 2, g.y() + (g.height() - 800) / 2);
  }
}

}  // namespace qrn
