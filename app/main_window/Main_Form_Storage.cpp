// The main window's form storage: its placement and the stored properties, restored when it is shown.

#include "app/main_window/Main_Form_Unit.h"
#include "components/OXT_Store_Unit.h"

namespace qrn {

void TMain_Form::Create_Form_Storage() {
  Form_Storage = new TOXT_Form_Storage(this);
  Form_Storage->setObjectName(QStringLiteral("Form_Storage"));
  Form_Storage->IniFileName = "qrn.ini";
  Form_Storage->IniSection = "TMain_Form";
  Form_Storage->StoredProps = {"Control_0_P.Width", "Open_Dialog.FileName", "Open_Dialog.InitialDir"};
  Form_Storage->Register_Property(
      "Open_Dialog.FileName", [this] { return Open_Dialog.FileName; },
      [this](const std::string& v) { Open_Dialog.FileName = v; });
  Form_Storage->Register_Property(
      "Open_Dialog.InitialDir", [this] { return Open_Dialog.InitialDir; },
      [this](const std::string& v) { Open_Dialog.InitialDir = v; });
}

}  // namespace qrn
