#pragma once
// The message service of the program: an IMessage_Sink that shows the message dialog (Msgdlgs) modally
// on the GUI thread.

#include <cstdint>
#include <functional>

#include "base/Message_Sink_Unit.h"

class QWidget;

namespace qrn {

class TQt_Message_Service : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& request) override;
  // The window that "centre on the main window" refers to; without one the dialog centres on the screen.
  std::function<QWidget*()> main_window;
};

// Installs one TQt_Message_Service as the process-wide sink and returns it.
TQt_Message_Service& Install_Qt_Message_Service();

// The message dialog's button set for a request's buttons.
uint16_t Message_Dialog_Buttons_Of(TMsg_Dlg_Buttons buttons);

}  // namespace qrn
