#pragma once
// Stand-ins for the original platform's application services: the Qt message pump and beep, the wait
// cursor, shell opening of a web address, and the error reporter at the event-loop boundary.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>

#include "base/Message_Pump_Unit.h"

namespace qrn {

// Installs Qt's event processing as the message pump and the application's beep as the beep sink of
// base/. The application object does it; test programs with a QApplication call it themselves.
void Install_Qt_Message_Pump_And_Beep();

// Shows the hourglass while it lives; the previous cursor returns on every exit path.
class TWait_Cursor {
 public:
  TWait_Cursor();
  ~TWait_Cursor();
  TWait_Cursor(const TWait_Cursor&) = delete;
  TWait_Cursor& operator=(const TWait_Cursor&) = delete;
};

// Opens a web address in the user's browser. Tests replace the opener; the default uses the desktop
// services. Returns false when the address could not be handed on.
using TUrl_Opener = std::function<bool(const std::string& url)>;
void Set_Url_Opener(TUrl_Opener opener);  // empty restores the default
bool Open_Url(const std::string& url);

// Shows the message of a failure caught at a handler boundary (through the message sink): "Not enough
// memory." for an allocation failure, else the exception's text (Failure_Text).
void Report_Exception(const std::exception& e);
void Report_Failure(const std::exception_ptr& failure);

// Runs `handler`, reporting any exception it raises instead of letting it reach the event loop.
void Guarded(const std::function<void()>& handler);

// The command line of main: every argument after the program's name is a file name, kept as the bytes
// the system gave (a name that is no valid UTF-8 stays as it is). The toolkit is given the program's name
// only, so no file name (a file named -platform or -reverse) is taken as one of its options.
class TProgram_Arguments {
 public:
  TProgram_Arguments(int argc, char** argv);
  TProgram_Arguments(const TProgram_Arguments&) = delete;
  TProgram_Arguments& operator=(const TProgram_Arguments&) = delete;

  const std::vector<std::string>& Files() const { return files_; }
  // The argument count and vector for the application object; they live as long as this object.
  int& Toolkit_Argc() { return toolkit_argc_; }
  char** Toolkit_Argv() { return toolkit_argv_; }

 private:
  std::vector<std::string> files_;
  std::string program_;
  int toolkit_argc_ = 1;
  char* toolkit_argv_[2] = {};
};

// The application object: exceptions thrown from event handlers are caught and reported here, so none
// crosses the Qt event loop.
class TQrn_Application : public QApplication {
 public:
  // Installs the Qt message pump and beep. `arguments` must outlive the application object.
  explicit TQrn_Application(TProgram_Arguments& arguments);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace qrn
