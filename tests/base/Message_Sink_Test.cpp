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

// Text on its way to a terminal or a message box: control characters go (the escape sequences that retitle
// a terminal and clear its screen keep only their printable rest), UTF-8 characters stay, C1 controls
// written in UTF-8 go, bytes that are no UTF-8 show as "?", and the text is cut after its characters.
TEST(MessageSink, PrintableTextDropsControlsAndCuts) {
  const struct {
    std::string text;
    size_t max_chars;
    bool line_feeds;
    std::string printable;
  } cases[] = {
      {"plain text", 100, true, "plain text"},
      {"\x1b]0;owned\x07\x1b[2J\x1b[Hdone", 100, true, "]0;owned[2J[Hdone"},
      {"a\tb\rc\x7f" "d\x01", 100, true, "abcd"},
      {"two\nlines", 100, true, "two\nlines"},
      {"two\nlines", 100, false, "twolines"},
      {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80", 100, true, "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"csi\xc2\x9b" "2J", 100, true, "csi2J"},                 // U+009B
      {"latin\xfc" "1 \x9b" "2J", 100, true, "latin?1 ?2J"},    // single bytes of another encoding
      {"cut\xe2\x82", 100, true, "cut??"},                      // a character cut short: a "?" a byte
      {"\xed\xa0\x80", 100, true, "???"},                       // a surrogate
      {"abcdef", 3, true, "abc..."},
      {"abc", 3, true, "abc"},
      {"abc\x1b\x1b", 3, true, "abc"},                          // nothing shown after the third
      {"\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc", 2, true, "\xc3\xbc\xc3\xbc..."},  // characters, not bytes
      {std::string(15 << 20, 't'), 64, false, std::string(64, 't') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(Printable_Text(c.text, c.max_chars, c.line_feeds), c.printable);
  }
}
