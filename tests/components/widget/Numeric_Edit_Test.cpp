/*
 * Tests TOXT_Numeric_Edit inside a form with a second line edit that takes the focus away. Typing
 * is filtered: letters, a second point and a "-" that is not at the start are dropped. With
 * decFixed the edit shows "3.00" after leaving, and the plain "3" again on focus. A text that is
 * not a number reports through the scripted sink, keeps the focus and keeps the last valid number.
 * A read-only edit takes any program text, and the panel look disables it, removes the frame and
 * right-aligns it.
 */
#include "components/OXT_Edit_Unit.h"

#include <QApplication>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "base/Message_Sink_Unit.h"

using namespace qrn;

// Typing goes through the filter; leaving shows the formatted number; a bad entry warns and keeps focus.
TEST(Numeric_Edit_Widget, TypingLeavingAndInvalidEntry) {
  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  QWidget form;
  auto* edit = new TOXT_Numeric_Edit(&form);
  auto* other = new QLineEdit(&form);
  other->move(0, 40);
  edit->Model().decFixed = true;
  form.show();
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  // 'x', the second '.' and 'a' are dropped, leaving "12.57".
  QTest::keyClicks(edit, "1x2.5.7a");
  EXPECT_EQ(edit->text().toStdString(), "12.57");
  other->setFocus();
  EXPECT_EQ(edit->text().toStdString(), "12.57");
  EXPECT_DOUBLE_EQ(edit->Number(), 12.57);
  edit->Set_Number(3);
  EXPECT_EQ(edit->text().toStdString(), "3.00");

  edit->setFocus();
  EXPECT_EQ(edit->text().toStdString(), "3");  // the plain number while focused
  edit->clear();
  QTest::keyClicks(edit, "5-");  // "-" only at the start: swallowed
  EXPECT_EQ(edit->text().toStdString(), "5");
  edit->setText("-");
  other->setFocus();
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Invalid entry. Please enter a number.");
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_DOUBLE_EQ(edit->Number(), 3);
  Set_Message_Sink(nullptr);
}

TEST(Numeric_Edit_Widget, ProgramTextAndPanelLook) {
  QWidget form;
  auto* edit = new TOXT_Numeric_Edit(&form);
  edit->setReadOnly(true);
  edit->setText("2/17");  // the file selection window's counter
  EXPECT_EQ(edit->text().toStdString(), "2/17");
  edit->Set_ShowAsPanel(true);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(edit->hasFrame());
  EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}
