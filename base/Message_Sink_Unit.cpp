/*
 * Routes each message to one sink chosen per call: a capture living on the calling thread, else
 * the installed sink, else a fallback that prints to standard error and answers without asking.
 * Captures nest through a thread-local pointer. Each capture restores the one it hid when
 * destroyed, so captures must end in reverse order on the thread that made them. Printable_Text
 * walks text one UTF-8 character at a time.
 */
#include "base/Message_Sink_Unit.h"

#include <algorithm>
#include <cstdio>

namespace qrn {

namespace {

// The answer of a sink that shows nobody the question.
int Default_Answer(TMsg_Dlg_Buttons buttons) {
  // OK wins over Yes: mbYes | mbNo gives mrYes, mbOK | mbCancel gives mrOk, and a set with
  // neither, such as mbAbort | mbRetry, gives mrCancel.
  if (buttons & mbOK) return mrOk;
  if (buttons & mbYes) return mrYes;
  return mrCancel;
}

// The length of the UTF-8 character that starts `s` (at most `n` bytes), 0 when none starts there.
size_t UTF8_Length(const unsigned char* s, size_t n) {
  const unsigned char c = s[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong form
    if (c == 0xED) high = 0x9F;  // no surrogate
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  }
  // The length test comes first, so s[1] is read only when the whole character lies within the n
  // bytes.
  if (length == 0 || length > n || s[1] < low || s[1] > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (s[k] < 0x80 || s[k] > 0xBF) return 0;
  return length;
}

class TStderr_Message_Sink : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& r) override {
    std::fprintf(stderr, "%s: %s\n", Printable_Text(r.caption, Message_Text_Limit).c_str(),
                 Printable_Text(r.text, Message_Text_Limit).c_str());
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

// Swapping leaves the capture empty, so a later Take returns only requests recorded after this
// one.
std::vector<TMessage_Request> TMessage_Capture::Take() {
  std::vector<TMessage_Request> out;
  out.swap(captured_);
  return out;
}

void Show_Captured(const std::vector<TMessage_Request>& requests) {
  // Each request goes through Message_Sink(), so calling this while a capture lives on the same
  // thread records the requests again instead of showing them.
  for (const TMessage_Request& r : requests) Message_Sink().Message(r);
}

void Set_Message_Sink(IMessage_Sink* sink) { g_sink = sink; }

std::string Printable_Text(std::string_view text, size_t max_chars, bool line_feeds) {
  std::string out;
  out.reserve(std::min(text.size(), max_chars) + 3);
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = s[i];
    size_t length = 1;
    std::string_view shown = text.substr(i, 1);
    if (c < 0x80) {
      if (c == 0x7F || (c < 0x20 && !(c == '\n' && line_feeds))) shown = {};
    } else if ((length = UTF8_Length(s + i, text.size() - i)) == 0) {
      length = 1;
      shown = "?";
    } else {
      shown = c == 0xC2 && s[i + 1] < 0xA0 ? std::string_view() : text.substr(i, length);  // U+0080 to U+009F
    }
    i += length;
    if (shown.empty()) continue;
    // The cut is checked only before a visible character is added. With max_chars 3, "abcd" gives
    // "abc..." and "abc" gives "abc". Control characters dropped after the limit add no "...".
    if (chars == max_chars) return out + "...";
    out += shown;
    ++chars;
  }
  return out;
}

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
