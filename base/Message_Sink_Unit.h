#pragma once
// The channel through which code that must not know the user interface (readers, the study object)
// reports messages and asks questions. The program installs a sink that shows dialogs; tests install a
// scripted one. Without a sink, messages go to standard error and questions are answered with the
// default result.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrn {

// Dialog kinds and button sets of the message dialog.
enum class TMsg_Dlg_Type { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsg_Dlg_Btn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbHelp = 1u << 8,
};
using TMsg_Dlg_Buttons = unsigned;

// Dialog results.
enum TModal_Result : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
};

struct TMessage_Request {
  std::string caption;
  std::string text;
  TMsg_Dlg_Type kind = TMsg_Dlg_Type::mtInformation;
  TMsg_Dlg_Buttons buttons = mbOK;
  bool centre_on_main_window = false;
};

class IMessage_Sink {
 public:
  virtual ~IMessage_Sink() = default;
  // Shows the message modally and returns the result of the button chosen.
  virtual int Message(const TMessage_Request& request) = 0;
};

// The process-wide sink. Set_Message_Sink(nullptr) restores the standard-error fallback.
IMessage_Sink& Message_Sink();
void Set_Message_Sink(IMessage_Sink* sink);

// Work done off the GUI thread must not show dialogs. While a capture lives, Message_Sink() on the
// thread that made it records the requests (answered as the standard-error fallback answers) instead of
// showing them; the GUI thread shows them later with Show_Captured. Other threads are not affected.
class TMessage_Capture : public IMessage_Sink {
 public:
  TMessage_Capture();
  ~TMessage_Capture() override;
  TMessage_Capture(const TMessage_Capture&) = delete;
  TMessage_Capture& operator=(const TMessage_Capture&) = delete;
  int Message(const TMessage_Request& request) override;
  // Moves the requests recorded so far out of the capture.
  std::vector<TMessage_Request> Take();

 private:
  std::vector<TMessage_Request> captured_;
  IMessage_Sink* outer_;
};

// Shows recorded requests through the sink of the calling thread, in order.
void Show_Captured(const std::vector<TMessage_Request>& requests);

// `text` as it may reach a terminal or a message box: control characters dropped (C0 ones but the line
// feed when `line_feeds` is set, DEL, and C1 ones written in UTF-8), every byte that is no part of a UTF-8
// character shown as "?", and cut after `max_chars` characters, with "..." after the cut.
std::string Printable_Text(std::string_view text, size_t max_chars, bool line_feeds = true);

// The most characters of a message the sinks that show messages pass on.
constexpr size_t Message_Text_Limit = 16384;

// Shows `text` with only an OK button, unless `silent`.
void Show_Plain_Message(const std::string& caption, const std::string& text, bool silent = false);

// A sink for tests: records every request and answers from a script (first in, first out);
// when the script is empty it answers `default_result`.
class TScripted_Message_Sink : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& request) override;
  std::vector<TMessage_Request> shown;
  std::vector<int> answers;
  int default_result = mrOk;
};

}  // namespace qrn
