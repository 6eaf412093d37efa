#include "base/Message_Sink_Unit.h"

#include <cstdio>

namespace qrn {

namespace {

class TStderr_Message_Sink : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& r) override {
    std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
    if (r.buttons & mbOK) return mrOk;
    if (r.buttons & mbYes) return mrYes;
    return mrCancel;
  }
};

TStderr_Message_Sink g_stderr_sink;
IMessage_Sink* g_sink = nullptr;

}  // namespace

IMessage_Sink& Message_Sink() { return g_sink ? *g_sink : g_stderr_sink; }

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
