#include "platform/Align_Unit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

#include "platform/System_Colors.h"

using namespace qrn;

TEST(AlignWidget, StandardAlignRelaysOutAtOnce) {
  auto form = std::make_unique<QWidget>();
  form->resize(200, 100);
  Attach_Standard_Align(form.get(), [](const QRect& r) { return r.adjusted(2, 2, -2, -2); });
  auto* top = new QWidget(form.get());
  auto* client = new QWidget(form.get());
  auto* loose = new QWidget(form.get());
  loose->setGeometry(50, 50, 10, 10);
  top->resize(10, 20);
  Set_Align(top, alTop);
  Set_Align(client, alClient);
  form->show();
  EXPECT_EQ(top->geometry(), QRect(2, 2, 196, 20));
  EXPECT_EQ(client->geometry(), QRect(2, 22, 196, 76));
  EXPECT_EQ(loose->geometry(), QRect(50, 50, 10, 10));
  top->resize(196, 30);  // a child's resize
  EXPECT_EQ(client->geometry(), QRect(2, 32, 196, 66));
  top->hide();
  EXPECT_EQ(client->geometry(), QRect(2, 2, 196, 96));
  top->show();
  form->resize(100, 100);  // the container's resize
  EXPECT_EQ(client->geometry(), QRect(2, 32, 96, 66));
  Set_Align(top, alLeft);
  EXPECT_EQ(top->geometry(), QRect(2, 2, 96, 96));
  EXPECT_EQ(client->geometry(), QRect(98, 2, 0, 96));

  // Suspended alignment re-lays out when the last suspension ends.
  TAligner* a = TAligner::Of(form.get());
  ASSERT_NE(a, nullptr);
  a->Disable_Align();
  a->Disable_Align();
  Set_Align(top, alNone);
  top->setGeometry(0, 0, 10, 10);
  EXPECT_EQ(client->geometry(), QRect(98, 2, 0, 96));
  a->Enable_Align();
  EXPECT_TRUE(a->Align_Disabled());
  a->Enable_Align();
  EXPECT_EQ(client->geometry(), QRect(2, 2, 96, 96));

  // A child created later is laid out once the event loop runs; a deleted one frees its room.
  auto* bottom = new QWidget(form.get());
  bottom->resize(10, 16);
  bottom->show();
  Set_Align(bottom, alBottom);
  EXPECT_EQ(client->geometry(), QRect(2, 2, 96, 80));
  delete bottom;
  EXPECT_EQ(client->geometry(), QRect(2, 2, 96, 96));
}

TEST(AlignWidget, EnabledRuleSetsEachChildsOwnFlag) {
  QWidget outer;
  QWidget box;
  new TEnabled_Rule(&box, [&box](bool e) { Propagate_Enabled(&box, e); });
  auto* edit = new QLineEdit(&box);
  auto* label = new QLabel(&box);
  label->setEnabled(false);
  box.setEnabled(false);
  EXPECT_FALSE(Own_Enabled(edit));
  EXPECT_EQ(Control_Color(edit), clBtnFace);
  box.setEnabled(true);
  EXPECT_TRUE(label->isEnabled());  // enabled although it had been disabled on its own
  EXPECT_EQ(Control_Color(edit), clWindow);
  // Qt's own propagation from an ancestor does not run the rule.
  box.setParent(&outer);
  label->setEnabled(false);
  outer.setEnabled(false);
  outer.setEnabled(true);
  EXPECT_FALSE(Own_Enabled(label));
  box.setParent(nullptr);
}
