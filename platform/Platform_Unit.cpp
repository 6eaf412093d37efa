#include "platform/Platform_Unit.h"

#include <cstdio>

#include <QDesktopServices>
#include <QUrl>

#include "base/Beep_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "platform/Platform_Unit_Model.h"

namespace qrn {

namespace {
TUrl_Opener g_url_opener;

void Report_Text(const std::string& text) {
  // The message dialog lets events run; a failure while it is up (the same paint or timer failing
  // again) goes to standard error instead of opening a dialog over the dialog, and so on without end.
  static bool showing = false;
  if (showing) {
    std::fprintf(stderr, "qrn: %s\n", text.c_str());
    return;
  }
  showing = true;
  struct TReset {
    ~TReset() { showing = false; }
  } reset;
  TMessage_Request r;
  r.caption = QApplication::applicationDisplayName().toStdString();
  r.text = text;
  r.kind = TMsg_Dlg_Type::mtError;
  r.buttons = mbOK;
  Message_Sink().Message(r);
}
}  // namespace

void Install_Qt_Message_Pump_And_Beep() {
  Set_Message_Pump([] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
  Set_Beep_Sink([](unsigned) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  });
}

TWait_Cursor::TWait_Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWait_Cursor::~TWait_Cursor() { QApplication::restoreOverrideCursor(); }

void Set_Url_Opener(TUrl_Opener opener) { g_url_opener = std::move(opener); }

bool Open_Url(const std::string& url) {
  if (g_url_opener) return g_url_opener(url);
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void Report_Exception(const std::exception& e) { Report_Text(Failure_Text(e)); }

void Report_Failure(const std::exception_ptr& failure) { Report_Text(Failure_Text(failure)); }

void Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    Report_Failure(std::current_exception());
  }
}

TProgram_Arguments::TProgram_Arguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i]) files_.emplace_back(argv[i]);
  program_ = argc > 0 && argv[0] ? argv[0] : "qrn";
  toolkit_argv_[0] = program_.data();
}

TQrn_Application::TQrn_Application(TProgram_Arguments& arguments)
    : QApplication(arguments.Toolkit_Argc(), arguments.Toolkit_Argv()) {
  Install_Qt_Message_Pump_And_Beep();
}

bool TQrn_Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    try {
      Report_Failure(std::current_exception());
    } catch (...) {  // nothing may leave the event loop; the report itself ran out of memory
      std::fputs("qrn: a failure could not be reported\n", stderr);
    }
  }
  return false;
}

}  // namespace qrn
