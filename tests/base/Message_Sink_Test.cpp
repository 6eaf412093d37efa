#include "base/Message_Sink_Unit.h"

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
