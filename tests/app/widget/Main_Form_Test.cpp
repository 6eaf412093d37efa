/*
 * Checks the main window's title, minimum and start size, and that close succeeds and hides the
 * shown window.
 */
#include "app/Main_Form_Unit.h"

#include <gtest/gtest.h>

using namespace qrn;

TEST(MainForm, CaptionSizeAndClose) {
  TMain_Form form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("QRN - Orvantis"));
  EXPECT_EQ(form.minimumSize(), QSize(300, 300));
  EXPECT_EQ(form.size(), QSize(1000, 800));
  form.show();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}
