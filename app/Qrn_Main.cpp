// Program entry: unit initialisations, the application object, the main window, the message loop.

#include "app/Main_Form_Unit.h"
#include "components/Message_Service.h"
#include "platform/Platform_Unit.h"
#include "scene/Scene_Unit.h"

int main(int argc, char** argv) {
  qrn::Set_Scene_Surface_Format();
  qrn::TQrn_Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qrn"));
  QApplication::setApplicationDisplayName(QStringLiteral("QRN - Orvantis"));
  qrn::TQt_Message_Service& messages = qrn::Install_Qt_Message_Service();

  auto* form = new qrn::TMain_Form();
  form->setAttribute(Qt::WA_DeleteOnClose);
  qrn::Main_Form = form;
  messages.main_window = [] { return static_cast<QWidget*>(qrn::Main_Form); };
  form->show();
  return app.exec();
}
