// The hot label: the address check, the ValidateURL switch, the click through an injected opener.

#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Message_Sink_Unit.h"
#include "components/HotLabel.h"
#include "platform/Platform_Unit.h"

using namespace qrn;

namespace {

// Each test swaps the URL opener for one that records the address and returns succeed; TearDown
// removes it.
struct TOpener_Fixture : ::testing::Test {
  std::vector<std::string> opened;
  bool succeed = true;
  void SetUp() override {
    Set_Url_Opener([this](const std::string& url) {
      opened.push_back(url);
      return succeed;
    });
  }
  void TearDown() override { Set_Url_Opener(nullptr); }
};

using Hot_Label = TOpener_Fixture;

// Returns the message of an EHot_Label_URL_Error, or "" if none is thrown; other exceptions pass
// through.
std::string Error_Of(const std::function<void()>& f) {
  try {
    f();
  } catch (const EHot_Label_URL_Error& e) {
    return e.what();
  }
  return "";
}

TEST_F(Hot_Label, LooksLikeALinkWithTheDefaultAddress) {
  TOXT_Hot_Label label;
  EXPECT_TRUE(label.ValidateURL());
  EXPECT_EQ(label.Get_Caption(), TOXT_Hot_Label::Default_URL);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST_F(Hot_Label, AddressCheck) {
  struct {
    const char* address;
    bool passes;
  } cases[] = {{"HTTP://EXAMPLE.ORG", true},
               {"https://example.org", false},
               {"mailto:a@b.c", true},
               {"mailtox", true},
               {"file:C:\\data", true},
               {"FTP://host/x", true},
               {"www.example.org", false},
               {"", true},
               {"http:/", false}};
  TOXT_Hot_Label label;
  for (const auto& c : cases) {
    // The caption is reset each time, so a refused address can be seen to leave the previous one
    // in place.
    label.Set_Caption("http://before");
    const std::string error = Error_Of([&] { label.Set_Caption(c.address); });
    if (c.passes) {
      EXPECT_EQ(error, "") << c.address;
      EXPECT_EQ(label.Get_Caption(), c.address);
    } else {
      EXPECT_EQ(error, std::string("Protocol not recognised for URL \"") + c.address + "\"");
      EXPECT_EQ(label.Get_Caption(), "http://before") << c.address;  // a refused caption keeps the old one
    }
  }
}

TEST_F(Hot_Label, ValidateUrlSwitch) {
  TOXT_Hot_Label label;
  label.Set_ValidateURL(false);
  label.Set_Caption("https://anything");
  EXPECT_EQ(label.Get_Caption(), "https://anything");
  // Switching the check on tests the current caption. It throws, yet the switch is on and the
  // caption is back to Default_URL.
  EXPECT_EQ(Error_Of([&] { label.Set_ValidateURL(true); }), "Protocol not recognised for URL \"https://anything\"");
  EXPECT_TRUE(label.ValidateURL());
  EXPECT_EQ(label.Get_Caption(), TOXT_Hot_Label::Default_URL);
  EXPECT_EQ(Error_Of([&] { label.Set_ValidateURL(true); }), "");  // unchanged: nothing happens
}

// A click hands the caption to the opener first, then calls OnClick.
TEST_F(Hot_Label, ClickOpensTheCaptionThenFiresOnClick) {
  TOXT_Hot_Label label;
  int clicks = 0;
  label.OnClick = [&] { ++clicks; };
  label.Set_Caption("mailto:someone@example.org");
  label.resize(200, 20);
  label.show();
  QTest::mouseClick(&label, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "mailto:someone@example.org");
  EXPECT_EQ(clicks, 1);
  // Empty caption: nothing opened, OnClick fires. Disabled: the same.
  label.Set_Caption("");
  label.Click();
  label.Set_Caption("http://x");
  label.setEnabled(false);
  label.Click();
  EXPECT_EQ(opened.size(), 1u);
  // The empty and disabled clicks opened nothing but still fired OnClick: 1 + 2 = 3.
  EXPECT_EQ(clicks, 3);
}

// When the opener returns false, Click throws the activation error and OnClick is skipped.
TEST_F(Hot_Label, OpenerFailureRaisesAndSkipsOnClick) {
  succeed = false;
  TOXT_Hot_Label label;
  int clicks = 0;
  label.OnClick = [&] { ++clicks; };
  EXPECT_EQ(Error_Of([&] { label.Click(); }),
            std::string("Can't activate browser or e-mail program for URL \"") + TOXT_Hot_Label::Default_URL + "\"");
  EXPECT_EQ(clicks, 0);
  // A user's click reports the error through the message service instead of raising it.
  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  label.resize(200, 20);
  label.show();
  // A mouse click goes to the message sink instead of throwing, still without OnClick.
  QTest::mouseClick(&label, Qt::LeftButton);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find("Can't activate browser"), std::string::npos);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
