#include "app/study/Status_Unit.h"

#include <QTest>

#include <gtest/gtest.h>

#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Progress_Bar_Unit.h"

using namespace qrn;

TEST(StatusForm, LayoutAndOperations) {
  TStatus_Form form;
  EXPECT_EQ(form.size(), QSize(392, 113));
  EXPECT_EQ(form.Status_G->Progress(), 0);
  EXPECT_EQ(form.Status_L->text(), QStringLiteral("Status"));
  form.Show_Status();
  EXPECT_TRUE(form.isVisible());
  form.Set_Title("Opening medical file");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Opening medical file"));
  form.Set_Status_Text("Reading data ...");
  EXPECT_EQ(form.Status_Text_P->Caption(), "Reading data ...");
  // The panels stand as designed: the text panel above the 54-pixel status panel.
  EXPECT_EQ(form.Status_0_P->height(), 54);
  EXPECT_LT(form.Status_Text_P->y(), form.Status_0_P->y());
  EXPECT_EQ(form.Status_1_P->height(), 25);
  // Inside the status panel the label is at the top and the progress bar's panel at the bottom.
  EXPECT_EQ(form.Status_L->height(), 16);
  EXPECT_LT(form.Status_L->geometry().bottom(), form.Status_1_P->y());
}

TEST(StatusForm, ProgressRepaintsOnlyOnChangeButAlwaysRunsEvents) {
  TStatus_Form form;
  form.Show_Status();
  bool ran = false;
  QMetaObject::invokeMethod(
      &form, [&] { ran = true; }, Qt::QueuedConnection);
  form.Set_Progress(0);  // the value shown: events run, no repaint
  EXPECT_TRUE(ran);
  EXPECT_EQ(form.Bar_Repaints(), 0);
  form.Set_Progress(40);
  EXPECT_EQ(form.Status_G->Progress(), 40);
  EXPECT_EQ(form.Bar_Repaints(), 1);
  form.Set_Progress(40);
  EXPECT_EQ(form.Bar_Repaints(), 1);
}

TEST(StatusForm, StaysOnTopWithoutCloseButton) {
  TStatus_Form form;
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(form.isWindow());
}
