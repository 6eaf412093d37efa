// The button-slider-edit: the slider and the edit in step, one OnFinalChange per change of the value.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest/QTest>
#include <memory>

#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "support/Wait_Limit.h"

namespace qrn {
namespace {

// The window holds one widget ranged 1 to 100, and finals counts OnFinalChange calls. The
// constructor waits until the window is exposed so that clicks and focus changes reach the
// widgets.
struct TBSE_Fixture {
  QWidget window;
  TOXT_Button_Slider_Edit* bse;
  int finals = 0;

  TBSE_Fixture() {
    window.resize(300, 60);
    bse = new TOXT_Button_Slider_Edit(&window);
    bse->setGeometry(5, 5, 280, 29);
    bse->Set_MinValue(1);
    bse->Set_MaxValue(100);
    // Assigned after the range is set, so the writes above are not counted.
    bse->OnFinalChange = [this] { ++finals; };
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, qrn::test::Wait_Limit_Ms));
  }
  // Selecting all first makes the typed text replace the value rather than join it.
  void Type_Into_Edit(const QString& text) {
    TOXT_Spin_Edit* e = bse->Edit();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }
};

TEST(OXT_Button_Slider_Edit, Construction) {
  TBSE_Fixture f;
  // Each panel is wider than its content by twice MarginInside: 21 + 2 = 23 and 50 + 2 = 52.
  EXPECT_EQ(f.bse->MarginInside(), 1);
  EXPECT_EQ(f.bse->AlignClients(), ccaHorizontal);
  EXPECT_EQ(f.bse->Left_Panel()->width(), 23);
  EXPECT_EQ(f.bse->Right_Panel()->width(), 52);
  EXPECT_EQ(f.bse->Button()->size(), QSize(21, 21));
  EXPECT_EQ(f.bse->Edit()->width(), 50);
  EXPECT_EQ(f.bse->Slider()->height(), 21);
  EXPECT_TRUE(f.bse->Button()->Flat());
  EXPECT_TRUE(f.bse->Button()->AllowAllUp());
  EXPECT_EQ(f.bse->Button_Group_Index(), 1);
  EXPECT_EQ(Align_Of(f.bse->Slider()), alTop);
  EXPECT_EQ(f.bse->Slider()->Increment(), 10);
  EXPECT_TRUE(f.bse->Slider()->Options().Contains(soShowPoints));
  // The three parts lie left to right.
  const QRect button = f.bse->Button()->geometry().translated(f.bse->Left_Panel()->pos());
  const QRect slider = f.bse->Slider()->geometry().translated(f.bse->Client_Panel()->pos());
  const QRect edit = f.bse->Edit()->geometry().translated(f.bse->Right_Panel()->pos());
  EXPECT_LE(button.right(), slider.left());
  EXPECT_LE(slider.right(), edit.left());
  EXPECT_EQ(f.bse->Edit()->toolTip(), QString("range : 1 ... 100"));
  // Tab goes from the slider to the edit.
  f.bse->Slider()->setFocus();
  QTest::keyClick(f.bse->Slider(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f.bse->Edit());
}

TEST(OXT_Button_Slider_Edit, Enter_Out_Of_Range_Moves_The_Slider_Once) {
  TBSE_Fixture f;
  // Setting 5 reports once, so finals is reset before the step under test.
  f.bse->Set_Value(5);
  f.finals = 0;
  f.Type_Into_Edit("250");
  EXPECT_EQ(f.finals, 0);  // typing alone reports nothing
  // Return commits "250". It is clamped to MaxValue 100, moves the slider, rewrites the edit and
  // reports once.
  QTest::keyClick(f.bse->Edit(), Qt::Key_Return);
  EXPECT_EQ(f.bse->Slider()->Value(), 100);
  EXPECT_EQ(f.bse->Value(), 100);
  EXPECT_EQ(f.bse->Edit()->text(), QString("100"));
  EXPECT_EQ(f.finals, 1);
  // Enter again with the same value: the slider does not move, nothing is reported.
  QTest::keyClick(f.bse->Edit(), Qt::Key_Return);
  EXPECT_EQ(f.finals, 1);
}

TEST(OXT_Button_Slider_Edit, Up_Button_Reports_Once) {
  TBSE_Fixture f;
  f.bse->Set_Value(5);
  f.finals = 0;
  TOXT_Up_Down* ud = f.bse->Edit()->Up_Down();
  // A click 2 pixels from the top of the up-down control steps up by one: 5 becomes 6.
  QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(ud->width() / 2, 2));
  EXPECT_EQ(f.bse->Value(), 6);
  EXPECT_EQ(f.bse->Edit()->text(), QString("6"));
  EXPECT_EQ(f.finals, 1);
  // The Down key in the edit steps back, 6 to 5, and reports again.
  QTest::keyClick(f.bse->Edit(), Qt::Key_Down);
  EXPECT_EQ(f.bse->Value(), 5);
  EXPECT_EQ(f.finals, 2);
}

TEST(OXT_Button_Slider_Edit, Drag_Reports_Each_Change) {
  TBSE_Fixture f;
  TOXT_Slider* s = f.bse->Slider();
  std::vector<int32_t> reported;
  // Records each reported value and checks that the edit already shows it at the time of the call.
  f.bse->OnFinalChange = [&] {
    reported.push_back(f.bse->Value());
    EXPECT_EQ(f.bse->Edit()->text(), QString::number(f.bse->Value()));  // the edit is already in step
  };
  const TSlider_Rect t = s->Thumb_Rect();
  const int y = t.Top + 6;
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(t.Left + 3, y));
  for (int x = t.Left + 3; x <= t.Left + 40; x += 2) QTest::mouseMove(s, QPoint(x, y));
  // A move of one pixel down leaves the value unchanged, so no report follows; the strictly rising
  // check below would catch a repeat.
  QTest::mouseMove(s, QPoint(t.Left + 40, y + 1));  // a new position, same value
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(t.Left + 40, y + 1));
  ASSERT_FALSE(reported.empty());
  for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
  EXPECT_EQ(reported.back(), s->Value());
  EXPECT_EQ(f.bse->Edit()->text(), QString::number(s->Value()));
}

TEST(OXT_Button_Slider_Edit, Value_Writes) {
  TBSE_Fixture f;
  f.finals = 0;
  // 40 reports once. Writing 40 again reports nothing. 500 is clamped to 100 and reports because
  // the value changed.
  f.bse->Set_Value(40);
  EXPECT_EQ(f.bse->Value(), 40);
  EXPECT_EQ(f.bse->Edit()->text(), QString("40"));
  EXPECT_EQ(f.finals, 1);
  f.bse->Set_Value(40);
  EXPECT_EQ(f.finals, 1);
  f.bse->Set_Value(500);
  EXPECT_EQ(f.bse->Value(), 100);
  EXPECT_EQ(f.finals, 2);
  // A range write that clamps the value reports it.
  f.bse->Set_MaxValue(50);
  EXPECT_EQ(f.bse->Value(), 50);
  EXPECT_EQ(f.bse->Edit()->text(), QString("50"));
  EXPECT_EQ(f.finals, 3);
  EXPECT_EQ(f.bse->Edit()->toolTip(), QString("range : 1 ... 50"));
}

TEST(OXT_Button_Slider_Edit, Range_Of_One_Value_Keeps_The_Value_Inside) {
  TBSE_Fixture f;
  f.bse->Set_Value(57);
  f.finals = 0;
  // The minimum is unchanged. The maximum of 1 then clamps 57 to 1, which is the single report.
  f.bse->Set_MinValue(1);
  f.bse->Set_MaxValue(1);
  EXPECT_EQ(f.bse->MinValue(), 1);
  EXPECT_EQ(f.bse->MaxValue(), 1);
  EXPECT_EQ(f.bse->Value(), 1);
  EXPECT_EQ(f.bse->Slider()->Value(), 1);
  EXPECT_EQ(f.bse->Edit()->text(), QString("1"));
  EXPECT_EQ(f.bse->Edit()->toolTip(), QString("range : 1 ... 1"));
  EXPECT_EQ(f.finals, 1);
  // Neither the slider nor the edit can leave it.
  TOXT_Slider* s = f.bse->Slider();
  const TSlider_Rect t = s->Thumb_Rect();
  // A 57-pixel drag cannot move the thumb off the only value.
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(t.Left + 3, t.Top + 6));
  QTest::mouseMove(s, QPoint(t.Left + 60, t.Top + 6));
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(t.Left + 60, t.Top + 6));
  EXPECT_EQ(f.bse->Value(), 1);
  EXPECT_EQ(s->Value(), 1);
  f.Type_Into_Edit("50");
  QTest::keyClick(f.bse->Edit(), Qt::Key_Return);
  EXPECT_EQ(f.bse->Value(), 1);
  EXPECT_EQ(f.bse->Edit()->text(), QString("1"));
  // The write is clamped to 1. The value does not change, so finals stays 1.
  f.bse->Set_Value(30);
  EXPECT_EQ(f.bse->Value(), 1);
  EXPECT_EQ(f.finals, 1);
  // A real range again: the slider takes it whole.
  f.bse->Set_MaxValue(20);
  EXPECT_EQ(s->MinValue(), 1);
  EXPECT_EQ(s->MaxValue(), 20);
  f.bse->Set_Value(15);
  EXPECT_EQ(f.bse->Value(), 15);
}

TEST(OXT_Button_Slider_Edit, Bounds_Written_One_By_One_Leave_No_Stale_Bound) {
  TBSE_Fixture f;
  // The minimum is written before the maximum grows. Both bounds still arrive, and the value is
  // raised to 200.
  f.bse->Set_MinValue(200);  // above the slider's maximum: the slider refuses it for now
  f.bse->Set_MaxValue(300);
  EXPECT_EQ(f.bse->Slider()->MinValue(), 200);
  EXPECT_EQ(f.bse->Slider()->MaxValue(), 300);
  EXPECT_EQ(f.bse->Value(), 200);
  EXPECT_EQ(f.bse->Edit()->toolTip(), QString("range : 200 ... 300"));
}

TEST(OXT_Button_Slider_Edit, Stored_Form_Reports_Once_While_Loading) {
  QWidget window;
  auto* bse = new TOXT_Button_Slider_Edit(&window);
  int finals = 0;
  // Between Begin_Loading and End_Loading the writes are collected, and End_Loading reports once
  // even though the callback was set partway through.
  bse->Begin_Loading();
  bse->Set_Slider_Increment(9);
  bse->Set_Edit_Increment(1);
  bse->Set_MinValue(1);
  bse->Set_MaxValue(100);
  bse->OnFinalChange = [&] { ++finals; };
  bse->Set_Button_Hint("Axial slice");
  bse->Set_Value(100);
  bse->End_Loading();
  EXPECT_EQ(finals, 1);
  EXPECT_EQ(bse->Value(), 100);
  EXPECT_EQ(bse->Edit()->text(), QString("100"));
  EXPECT_EQ(bse->Button_Hint(), "Axial slice");
  EXPECT_EQ(bse->Slider_Increment(), 9);
}

TEST(OXT_Button_Slider_Edit, Slider_Increment_Guard) {
  TBSE_Fixture f;
  try {
    // Zero is outside 1..99 and throws Exception with the message below.
    f.bse->Set_Slider_Increment(0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Wert muß zwischen 1 und 99 liegen");
  }
}

TEST(OXT_Button_Slider_Edit, Button_Toggles_And_Runs_Its_Action) {
  TBSE_Fixture f;
  f.bse->Set_Value(33);
  f.finals = 0;
  QAction action("Axial", &f.window);
  action.setCheckable(true);
  int runs = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
  // Clicking the button toggles it and triggers the checkable action, but it does not touch the
  // value or finals.
  f.bse->Set_Button_Action(&action);
  TOXT_Speed_Button* b = f.bse->Button();
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(f.bse->Button_Down());
  EXPECT_EQ(runs, 1);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(f.bse->Button_Down());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(f.bse->Value(), 33);
  EXPECT_EQ(f.finals, 0);
}

TEST(OXT_Button_Slider_Edit, Enter_Also_Reaches_The_Default_Button) {
  QDialog dialog;
  // Inside a QDialog with a default button, to check how Return and Escape pass beyond the edit.
  auto* bse = new TOXT_Button_Slider_Edit(&dialog);
  bse->setGeometry(0, 0, 280, 29);
  bse->Set_MinValue(1);
  bse->Set_MaxValue(100);
  auto* ok = new QPushButton("OK", &dialog);
  ok->move(0, 40);
  ok->setDefault(true);
  int finals = 0, clicks = 0;
  bse->OnFinalChange = [&] { ++finals; };
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qrn::test::Wait_Limit_Ms));
  bse->Edit()->setFocus();
  bse->Edit()->selectAll();
  QTest::keyClicks(bse->Edit(), "42");
  // Return commits 42 with one report and also clicks the default button once.
  QTest::keyClick(bse->Edit(), Qt::Key_Return);
  EXPECT_EQ(bse->Value(), 42);
  EXPECT_EQ(finals, 1);
  EXPECT_EQ(clicks, 1);
  // Escape goes to the dialog.
  dialog.show();
  bse->Edit()->setFocus();
  // The edit does not consume Escape, so the dialog receives it and is hidden.
  QTest::keyClick(bse->Edit(), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace qrn
