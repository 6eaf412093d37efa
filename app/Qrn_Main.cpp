// Program entry: unit initialisations, the application object, the main window, the message loop.

#include "app/main_window/Main_Form_Unit.h"
#include "components/Crypt_Unit.h"
#include "components/Message_Service.h"
#include "platform/Graphics_Driver_Cache.h"
#include "platform/Interface_Font.h"
#include "platform/Platform_Unit.h"
#include "scene/Scene_Unit.h"

#include <optional>

int main(int argc, char** argv) {
  // Before any OpenGL context: the driver's shader cache stays off a cache disk that cannot take it.
  qrn::Keep_Driver_Cache_Off_Full_Disk();
  qrn::Set_Scene_Surface_Format();
  qrn::TProgram_Arguments arguments(argc, argv);
  qrn::TQrn_Application app(arguments);
  QApplication::setApplicationName(QStringLiteral("qrn"));
  QApplication::setApplicationDisplayName(QStringLiteral("QRN - Orvantis"));
  QApplication::setFont(qrn::Interface_Font());
  qrn::TQt_Message_Service& messages = qrn::Install_Qt_Message_Service();
  // The cipher object's creation runs its self-test; a failure ends the program here.
  std::optional<qrn::TCrypt_Unit> crypt_unit;
  try {
    crypt_unit.emplace();
  } catch (const std::exception& e) {
    qrn::Report_Exception(e);
    return 1;
  }

  auto* form = new qrn::TMain_Form(arguments.Files());
  form->setAttribute(Qt::WA_DeleteOnClose);
  qrn::Main_Form = form;
  messages.main_window = [] { return static_cast<QWidget*>(qrn::Main_Form); };
  form->show();
  return app.exec();
}
