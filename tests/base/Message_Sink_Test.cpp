#include "base/Message_Sink_Unit.h"

#include <thread>

#include <gtest/gtest.h>

using namespace qrn;

TEST(MessageSink, ScriptedSinkRecordsAndAnswers) {
  TScripted_Message_Sink sink;
  sink.answers = {mrNo};
  sink.default_result = mrYes;
  Set_Message_Sink(&sink);
  TMessage_Request r;
  r.caption = "Q";
  r.text = "Sure?";
  r.buttons = mbYes | mbNo;
  EXPECT_EQ(Message_Sink().Message(r), mrNo);
  EXPECT_EQ(Message_Sink().Message(r), mrYes);
  Show_Plain_Message("Cap", "hidden", /*silent=*/true);
  Show_Plain_Message("Cap", "shown");
  ASSERT_EQ(sink.shown.size(), 3u);
  EXPECT_EQ(sink.shown[2].text, "shown");
  EXPECT_EQ(sink.shown[2].buttons, unsigned(mbOK));
  Set_Message_Sink(nullptr);
  EXPECT_NE(&Message_Sink(), static_cast<IMessage_Sink*>(&sink));
}

TEST(MessageSink, CaptureHoldsTheMessagesOfItsOwnThreadOnly) {
  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  std::vector<TMessage_Request> from_worker;
  std::thread worker([&from_worker] {
    TMessage_Capture capture;
    Show_Plain_Message("Cap", "first");
    EXPECT_EQ(Message_Sink().Message(TMessage_Request{"Q", "Sure?", TMsg_Dlg_Type::mtConfirmation, mbYes | mbNo}),
              mrYes);
    from_worker = capture.Take();
  });
  worker.join();
  EXPECT_TRUE(sink.shown.empty());  // nothing reached the program's sink from the worker
  ASSERT_EQ(from_worker.size(), 2u);
  {
    TMessage_Capture outer;
    {
      TMessage_Capture inner;
      Show_Plain_Message("Cap", "inner");
      EXPECT_EQ(inner.Take().size(), 1u);
    }
    Show_Plain_Message("Cap", "outer");  // the outer capture is back
    EXPECT_EQ(outer.Take().size(), 1u);
  }
  Show_Captured(from_worker);
  ASSERT_EQ(sink.shown.size(), 2u);
  EXPECT_EQ(sink.shown[0].text, "first");
  EXPECT_EQ(sink.shown[1].text, "Sure?");
  Set_Message_Sink(nullptr);
}
