/*
 * Tests the spin edit: loading a value without events, clamping when the focus leaves, the up-down
 * button and arrow keys, Enter with and without a default button, beeps for refused characters,
 * Escape reaching the dialog, geometry of the embedded button, clipboard pasting and auto-repeat
 * while an arrow is held. Form builds a dialog holding a spin edit and a line edit, counts
 * OnFinalChange, OnChange and beeps, and gives the spin edit the focus. Its destructor clears the
 * beep sink, whose lambda captures the Form.
 */
#include "components/OXT_Spin_Edit_Unit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "base/Beep_Unit.h"
#include "support/Wait_Limit.h"

using namespace qrn;

namespace {

// A form with a spin edit (1 .. 100, value 5) and a plain edit to move the focus to.
struct Form {
  std::unique_ptr<QDialog> form = std::make_unique<QDialog>();
  TOXT_Spin_Edit* spin;
  QLineEdit* other;
  int finals = 0, changes = 0, beeps = 0;
  Form() {
    spin = new TOXT_Spin_Edit(form.get());
    // Values set between Begin_Loading and End_Loading fire no events.
    spin->Begin_Loading();
    spin->Set_MinValue(1);
    spin->Set_MaxValue(100);
    spin->Set_Value(5);
    spin->End_Loading();
    // Handlers are set after loading, so all counts start at zero.
    spin->OnFinalChange = [this] { ++finals; };
    spin->OnChange = [this] { ++changes; };
    other = new QLineEdit(form.get());
    other->move(0, 40);
    Set_Beep_Sink([this](unsigned) { ++beeps; });
    form->show();
    form->activateWindow();
    // Keys sent by QTest only reach the spin edit once the window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get(), qrn::test::Wait_Limit_Ms));
    spin->setFocus(Qt::TabFocusReason);
  }
  ~Form() { Set_Beep_Sink({}); }
};

}  // namespace

TEST(SpinEditWidget, LoadingSetsValueWithoutEvent) {
  Form f;
  EXPECT_EQ(f.spin->text(), QStringLiteral("5"));
  EXPECT_EQ(f.finals, 0);
  EXPECT_EQ(f.spin->Enter_Value(), 5);
  // Taking the focus by Tab selects the whole text.
  EXPECT_EQ(f.spin->selectedText(), QStringLiteral("5"));  // AutoSelect
}

TEST(SpinEditWidget, TypingAndLeavingClamps) {
  Form f;
  // Text above the maximum is accepted while typing and only fires OnChange.
  QTest::keyClicks(f.spin, "250");
  EXPECT_EQ(f.spin->text(), QStringLiteral("250"));
  EXPECT_EQ(f.finals, 0);
  EXPECT_GT(f.changes, 0);
  f.other->setFocus(Qt::TabFocusReason);
  // Leaving clamps 250 to the maximum of 100 and fires one final change.
  EXPECT_EQ(f.spin->text(), QStringLiteral("100"));
  EXPECT_EQ(f.finals, 1);
}

TEST(SpinEditWidget, UpDownButtonsAndKeys) {
  Form f;
  QTest::mouseClick(f.spin->Up_Down(), Qt::LeftButton, {}, QPoint(5, 2));
  EXPECT_EQ(f.spin->Value(), 6);
  // Each mouse click on the up-down button fires two final changes, while an arrow key fires one.
  EXPECT_EQ(f.finals, 2);
  // A point two pixels above the bottom hits the down arrow.
  QTest::mouseClick(f.spin->Up_Down(), Qt::LeftButton, {}, QPoint(5, f.spin->Up_Down()->height() - 2));
  EXPECT_EQ(f.spin->Value(), 5);
  EXPECT_EQ(f.finals, 4);
  int seen_key = 0;
  f.spin->OnKeyDown = [&](int& key) { seen_key = key; };
  QTest::keyClick(f.spin, Qt::Key_Up);
  EXPECT_EQ(f.spin->Value(), 6);
  EXPECT_EQ(f.finals, 6);
  EXPECT_EQ(seen_key, 0);  // Up and Down never reach OnKeyDown
  f.spin->Set_ReadOnly(true);
  QTest::keyClick(f.spin, Qt::Key_Down);
  EXPECT_EQ(f.spin->Value(), 6);
  // When read only, Down leaves the value, beeps once and still fires one final change.
  EXPECT_EQ(f.finals, 7);
  EXPECT_EQ(f.beeps, 1);
}

TEST(SpinEditWidget, EnterFiresAndBeepsWithoutDefaultButton) {
  Form f;
  // With no default button Enter fires a final change and beeps.
  QTest::keyClick(f.spin, Qt::Key_Return);
  EXPECT_EQ(f.finals, 1);
  EXPECT_EQ(f.beeps, 1);
  // A handler that swallows Enter stops both.
  f.spin->OnKeyDown = [](int& key) {
    if (key == Qt::Key_Return) key = 0;
  };
  QTest::keyClick(f.spin, Qt::Key_Return);
  EXPECT_EQ(f.finals, 1);
  f.spin->OnKeyDown = nullptr;
  auto* ok = new QPushButton(QStringLiteral("OK"), f.form.get());
  ok->setDefault(true);
  ok->show();
  int pressed = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
  QTest::keyClick(f.spin, Qt::Key_Return);
  EXPECT_EQ(f.finals, 2);
  EXPECT_EQ(f.beeps, 1);
  // With a default button Enter fires a final change without a beep and presses that button.
  EXPECT_EQ(pressed, 1);  // passed on to the default button
}

TEST(SpinEditWidget, RefusedCharactersBeep) {
  Form f;
  f.spin->setText(QString());
  QTest::keyClicks(f.spin, "1x2");
  // The refused "x" is dropped with one beep.
  EXPECT_EQ(f.spin->text(), QStringLiteral("12"));
  EXPECT_EQ(f.beeps, 1);
  f.spin->Set_EditorEnabled(false);
  QTest::keyClicks(f.spin, "3");
  QTest::keyClick(f.spin, Qt::Key_Backspace);
  EXPECT_EQ(f.spin->text(), QStringLiteral("12"));
  // With the editor disabled both the digit and Backspace are refused, each with a beep, giving 3.
  EXPECT_EQ(f.beeps, 3);
}

TEST(SpinEditWidget, EscapeReachesTheForm) {
  Form f;
  EXPECT_TRUE(f.form->isVisible());
  QTest::keyClick(f.spin, Qt::Key_Escape);
  // Escape closes the dialog as rejected.
  EXPECT_FALSE(f.form->isVisible());
  EXPECT_EQ(f.form->result(), QDialog::Rejected);
}

TEST(SpinEditWidget, HeightIsRaisedAndButtonPlaced) {
  TOXT_Spin_Edit spin;
  spin.show();  // a hidden widget gets its resize events when shown
  spin.resize(80, 4);
  // A height below the minimum is raised to Get_Min_Height.
  EXPECT_EQ(spin.height(), spin.Get_Min_Height());
  spin.resize(80, 30);
  // The button is 15 wide with 2 pixels left on the right, top and bottom: x = 80 - 15 - 2 = 63
  // and height 30 - 4 = 26; the text margin of 17 keeps text clear of it.
  EXPECT_EQ(spin.Up_Down()->geometry(), QRect(80 - 15 - 2, 2, 15, 26));
  EXPECT_EQ(spin.textMargins().right(), 17);
  EXPECT_EQ(spin.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  spin.Set_MinValue(0);
  spin.Set_MaxValue(0);
  // With minimum and maximum both 0, no clamping is done.
  spin.Set_Value(500);
  EXPECT_EQ(spin.text(), QStringLiteral("500"));
}

TEST(SpinEditWidget, CutAndPasteOnlyWhenEditable) {
  Form f;
  QApplication::clipboard()->setText(QStringLiteral("77"));
  f.spin->setText(QString());
  f.spin->Set_EditorEnabled(false);
  QTest::keySequence(f.spin, QKeySequence::Paste);
  EXPECT_EQ(f.spin->text(), QString());
  f.spin->Set_EditorEnabled(true);
  f.spin->Set_ReadOnly(true);
  QTest::keySequence(f.spin, QKeySequence::Paste);
  EXPECT_EQ(f.spin->text(), QString());
  f.spin->Set_ReadOnly(false);
  QTest::keySequence(f.spin, QKeySequence::Paste);
  EXPECT_EQ(f.spin->text(), QStringLiteral("77"));
  // Pasting fires no final change.
  EXPECT_EQ(f.finals, 0);
}

// Holding an arrow of the up-down button repeats its step until the button is released.
TEST(SpinEditWidget, UpDownRepeatsWhileHeld) {
  Form f;
  TOXT_Up_Down* ud = f.spin->Up_Down();
  // The down point is three pixels above the bottom so that it falls inside the lower arrow.
  const QPoint up(ud->width() / 2, 2), down(ud->width() / 2, ud->height() - 3);
  QTest::mousePress(ud, Qt::LeftButton, {}, up);
  EXPECT_EQ(f.spin->Value(), 6);  // the press itself steps once
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.spin->Value() >= 9; }, qrn::test::Wait_Limit_Ms));
  QTest::mouseRelease(ud, Qt::LeftButton, {}, up);
  const int32_t held = f.spin->Value();
  // After 400 ms the value has not moved, so the repeat stopped at the release.
  QTest::qWait(400);
  EXPECT_EQ(f.spin->Value(), held);
  QTest::mousePress(ud, Qt::LeftButton, {}, down);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.spin->Value() <= held - 3; }, qrn::test::Wait_Limit_Ms));
  QTest::mouseRelease(ud, Qt::LeftButton, {}, down);
}
