#include "base/Message_Sink_Unit.h"

#include <cstdio>

namespace qrn {

namespace {

// The answer of a sink that shows nobody the question.
int Default_Answer(TMsg_Dlg_Buttons buttons) {
  if (buttons & mbOK) return mrOk;
  if (buttons & mbYes) return mrYes;
  return mrCancel;
}

class TStderr_Message_Sink : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& r) override {
    std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
    return Default_Answer(r.buttons);
  }
};

TStderr_Message_Sink g_stderr_sink;
IMessage_Sink* g_sink = nullptr;
thread_local IMessage_Sink* t_capture = nullptr;

}  // namespace

IMessage_Sink& Message_Sink() {
  if (t_capture) return *t_capture;
  return g_sink ? *g_sink : g_stderr_sink;
}

TMessage_Capture::TMessage_Capture() : outer_(t_capture) { t_capture = this; }

TMessage_Capture::~TMessage_Capture() { t_capture = outer_; }

int TMessage_Capture::Message(const TMessage_Request& request) {
  captured_.push_back(request);
  return Default_Answer(request.buttons);
}

std::vector<TMessage_Request> TMessage_Capture::Take() {
  std::vector<TMessage_Request> out;
  out.swap(captured_);
  return out;
}

void Show_Captured(const std::vector<TMessage_Request>& requests) {
  for (const TMessage_Request& r : requests) Message_Sink().Message(r);
}

void Set_Message_Sink(IMessage_Sink* sink) { g_sink = sink; }

void Show_Plain_Message(const std::string& caption, const std::string& text, bool silent) {
  if (silent) return;
  TMessage_Request r;
  r.caption = caption;
  r.text = text;
  r.kind = TMsg_Dlg_Type::mtCustom;
  r.buttons = mbOK;
  Message_Sink().Message(r);
}

int TScripted_Message_Sink::Message(const TMessage_Request& request) {
  shown.push_back(request);
  if (answers.empty()) return default_result;
  const int a = answers.front();
  answers.erase(answers.begin());
  return a;
}

}  // namespace qrn
