// A small form laid out with a panel of each control, built in declaration order as the program's
// forms are. Set QRN_DEMO_SCREENSHOT to a file name to save a picture of it.

#include <QPainter>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Progress_Bar_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "platform/System_Colors.h"

using namespace qrn;

namespace {

// 16 x 16 glyphs on an olive background (the transparent colour): a few simple shapes.
QImage Glyph(int kind) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Color_To_Color32(clOlive));
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0));
  switch (kind) {
    case 0: p.drawRect(2, 2, 12, 12); break;
    case 1: p.drawEllipse(2, 2, 12, 12); break;
    case 2: p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 14), QPoint(1, 14)})); break;
    default:
      p.drawRect(7, 2, 2, 12);
      p.drawRect(2, 7, 12, 2);
      break;
  }
  return img;
}

struct Demo_Form {
  std::unique_ptr<TOXT_Control_Panel> form = std::make_unique<TOXT_Control_Panel>();
  TOXT_Control_Panel* tools;
  TOXT_Speed_Button* buttons[4];
  TOXT_GroupBoxEx* level_box;
  TOXT_Spin_Edit* level;
  TOXT_Spin_Edit* window;
  TOXT_GroupBoxEx* off_box;
  TOXT_Control_Panel* status;
  TOXT_Progress_Bar* bar;

  Demo_Form() {
    form->Begin_Loading();
    form->resize(360, 220);
    form->Set_AlignClients(ccaVertical);
    form->Set_MarginInside(4);
    form->Set_MarginBetweenClients(4);

    tools = new TOXT_Control_Panel(form.get());
    tools->Begin_Loading();
    tools->setGeometry(0, 0, 300, 30);
    tools->Set_AlignClients(ccaHorizontalFixed);
    tools->Set_BevelOuter(bvLowered);
    for (int i = 0; i < 4; ++i) {
      auto* b = new TOXT_Speed_Button(tools);
      b->Begin_Loading();
      b->setGeometry(i * 30, 4, 23, 22);
      b->Set_Flat(true);
      b->Set_Margin_X(1);
      b->Set_Margin_Y(1);
      b->Set_GroupIndex(i < 3 ? 1 : 0);
      b->Set_Glyph(Glyph(i));
      b->End_Loading();
      buttons[i] = b;
    }
    buttons[1]->Set_Down(true);
    buttons[3]->Set_Enabled(false);
    tools->Set_AlignCtrls({alNone, alNone, alNone, alNone});
    tools->End_Loading();

    level_box = new TOXT_GroupBoxEx(form.get());
    level_box->setGeometry(0, 40, 300, 60);
    level_box->Set_Caption("Level/Window");
    level_box->Advanced().Set_CaptionPos(gbTopMiddle);
    level = new TOXT_Spin_Edit(level_box);
    level->Begin_Loading();
    level->setGeometry(0, 0, 120, 21);
    level->Set_MinValue(-1000);
    level->Set_MaxValue(3000);
    level->Set_Value(40);
    level->End_Loading();
    Set_Align(level, alLeft);
    window = new TOXT_Spin_Edit(level_box);
    window->Begin_Loading();
    window->setGeometry(200, 0, 120, 21);
    window->Set_MinValue(1);
    window->Set_MaxValue(4000);
    window->Set_Value(400);
    window->End_Loading();
    Set_Align(window, alRight);

    off_box = new TOXT_GroupBoxEx(form.get());
    off_box->setGeometry(0, 110, 300, 50);
    off_box->Set_Caption("Clipping");
    auto* off_spin = new TOXT_Spin_Edit(off_box);
    Set_Align(off_spin, alLeft);
    off_box->Set_Enabled(false);

    status = new TOXT_Control_Panel(form.get());
    status->setGeometry(0, 170, 300, 28);
    status->Set_AlignSize(0);
    status->Set_Caption("Loading");
    status->Set_Separator(":");
    status->Set_CaptionAlignment(taLeftJustify);
    status->Set_MarginInside(3);
    status->Set_MarginBetweenClients(6);
    bar = new TOXT_Progress_Bar(status);
    Set_Align(bar, alClient);
    bar->Set_Progress(60);

    form->Set_AlignCtrls({alTop, alClient, alClient, alBottom});
    form->End_Loading();
    form->show();
  }
};

}  // namespace

TEST(DemoForm, LaysOutOnePanelOfEachControl) {
  Demo_Form f;
  // Edges first, then the two group boxes share what is left; the status panel keeps the bottom.
  const QRect inner = f.form->rect().adjusted(5, 5, -5, -5);  // bevel 1 + MarginInside 4
  EXPECT_EQ(f.tools->geometry(), QRect(inner.left(), inner.top(), inner.width(), 30));
  EXPECT_EQ(f.status->geometry(), QRect(inner.left(), inner.bottom() + 1 - 28, inner.width(), 28));
  const int free = inner.height() - 30 - 28 - 2 * 4 - 4;
  EXPECT_EQ(f.level_box->geometry(), QRect(inner.left(), inner.top() + 34, inner.width(), free / 2));
  EXPECT_EQ(f.off_box->y(), f.level_box->geometry().bottom() + 1 + 4);
  // Buttons spread evenly over the tool panel (inner width 348, four of 23: gaps 51.2 rounded).
  const int gaps[] = {51, 51, 52, 51};
  int x = 1;
  for (int i = 0; i < 4; ++i) {
    x += gaps[i];
    EXPECT_EQ(f.buttons[i]->x(), x) << i;
    x += 23;
  }
  EXPECT_EQ(f.buttons[0]->y(), 4);  // centred in the 28-pixel inner height
  // The spin edits sit at the box's sides; the progress bar fills the room right of the caption.
  EXPECT_EQ(f.level->x(), 2);
  EXPECT_EQ(f.window->geometry().right(), f.level_box->width() - 3);
  EXPECT_GT(f.bar->x(), 10);
  EXPECT_EQ(f.bar->geometry().right(), f.status->width() - 1 - 1 - 3);
  EXPECT_FALSE(f.off_box->findChild<TOXT_Spin_Edit*>()->isEnabled());
  EXPECT_TRUE(f.buttons[1]->Down());

  if (const char* shot = std::getenv("QRN_DEMO_SCREENSHOT"))
    EXPECT_TRUE(f.form->grab().save(QString::fromLocal8Bit(shot)));
}
