// The error reporter at the event-loop boundary: a failure of a handler is shown with its text, an
// allocation failure as "Not enough memory.", once, even when the handler fails again while its
// report is up.

#include <functional>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/Message_Sink_Unit.h"
#include "platform/Platform_Unit.h"

namespace qrn {
namespace {

// Records what is shown; while a message is up, it runs `during` as pending events would.
struct TReentrant_Sink : TScripted_Message_Sink {
  std::function<void()> during;
  int Message(const TMessage_Request& r) override {
    const int result = TScripted_Message_Sink::Message(r);
    if (during) {
      auto d = std::move(during);
      during = nullptr;
      d();
    }
    return result;
  }
};

TEST(Platform_Unit, GuardedReportsTheFailureAndOnlyOnceWhileItsReportIsUp) {
  TReentrant_Sink sink;
  Set_Message_Sink(&sink);
  Guarded([] { throw std::runtime_error("The printer is out of paper."); });
  sink.during = [] { Guarded([] { throw std::bad_alloc(); }); };
  Guarded([] { throw std::bad_alloc(); });
  Guarded([] { throw 7; });  // the reporter is ready for the next failure
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.shown.size(), 3u);
  EXPECT_EQ(sink.shown[0].text, "The printer is out of paper.");
  EXPECT_EQ(sink.shown[1].text, "Not enough memory.");
  EXPECT_EQ(sink.shown[1].kind, TMsg_Dlg_Type::mtError);
  EXPECT_EQ(sink.shown[2].text, "Unknown error");
}

}  // namespace
}  // namespace qrn
