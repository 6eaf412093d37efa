#pragma once
// The message service of the program: an IMessage_Sink that shows a modal Qt dialog on the GUI thread.

#include <functional>

#include "base/Message_Sink_Unit.h"

class QWidget;

namespace qrn {

class TQt_Message_Service : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& request) override;
  // The window that "centre on the main window" refers to.
  std::function<QWidget*()> main_window;
};

// Installs one TQt_Message_Service as the process-wide sink and returns it.
TQt_Message_Service& Install_Qt_Message_Service();

}  // namespace qrn
