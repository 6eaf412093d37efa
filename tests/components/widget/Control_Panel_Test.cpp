/*
 * Exercises TOXT_Control_Panel, which places its children by their alignment as soon as the panel
 * or a child changes. The tests cover shared sizes for client-aligned children, stacking in show
 * order, centring on a never-shown panel, caption room and margins, and layout values by index.
 * They also cover enable propagation with edit recolouring, alignments held back until loading
 * ends, and bevel painting.
 */
#include "components/OXT_Control_Panel_Unit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "platform/System_Colors.h"

using namespace qrn;

namespace {

// Removes the outer bevel so children are placed from the panel edge, and expected geometries
// start at 0.
std::unique_ptr<TOXT_Control_Panel> Make_Panel(int w, int h) {
  auto p = std::make_unique<TOXT_Control_Panel>();
  p->Set_BevelOuter(bvNone);
  p->resize(w, h);
  p->show();
  return p;
}

// Sets the alignment last, on a shown child, so the panel lays the child out at once.
QWidget* Child(QWidget* parent, TAlign a, QRect r) {
  auto* w = new QWidget(parent);
  w->setGeometry(r);
  w->show();
  Set_Align(w, a);
  return w;
}

}  // namespace

TEST(ControlPanelWidget, SizeSharesWithNestedPanels) {
  auto panel = Make_Panel(300, 40);
  panel->Set_MarginBetweenClients(4);
  const int sizes[3] = {0, 50, -1};
  TOXT_Control_Panel* kids[3];
  for (int i = 0; i < 3; ++i) {
    kids[i] = new TOXT_Control_Panel(panel.get());
    kids[i]->setGeometry(i * 100, 0, 50, 40);
    kids[i]->Set_AlignSize(TCpAlignSize(sizes[i]));
    kids[i]->show();
    kids[i]->Set_Align(alClient);
  }
  // Size 0 keeps a child's own width. The room is 300 less two 4-pixel gaps, 292; kid 0 keeps 50,
  // kid 1 with size 50 takes 121, half of the remaining 242, and kid 2 takes the rest.
  EXPECT_EQ(kids[0]->geometry(), QRect(0, 0, 50, 40));
  EXPECT_EQ(kids[1]->geometry(), QRect(54, 0, 121, 40));
  EXPECT_EQ(kids[2]->geometry(), QRect(179, 0, 121, 40));
  // A resize of the panel re-lays out at once; so does a change of a child's AlignSize.
  panel->resize(400, 40);
  EXPECT_EQ(kids[2]->geometry(), QRect(229, 0, 171, 40));
  kids[0]->Set_AlignSize(-1);
  EXPECT_EQ(kids[0]->width(), 98);  // (392 - 196) / 2
  EXPECT_EQ(kids[1]->geometry(), QRect(102, 0, 196, 40));
}

TEST(ControlPanelWidget, HideAllMoveShowKeepsShowOrder) {
  auto panel = Make_Panel(100, 100);
  QWidget* a = Child(panel.get(), alTop, {0, 0, 10, 10});
  QWidget* b = Child(panel.get(), alTop, {0, 10, 10, 20});
  QWidget* c = Child(panel.get(), alTop, {0, 30, 10, 30});
  EXPECT_EQ(a->y(), 0);
  EXPECT_EQ(b->y(), 10);
  EXPECT_EQ(c->y(), 30);
  for (QWidget* w : {a, b, c}) w->hide();
  // Show in the order c, a, b, each moved below everything before it is shown.
  for (QWidget* w : {c, a, b}) {
    w->move(0, 10000);
    w->show();
  }
  // alTop children stack in the order they were shown: c (30 high) at 0, then a at 30 and b at 40.
  EXPECT_EQ(c->y(), 0);
  EXPECT_EQ(a->y(), 30);
  EXPECT_EQ(b->y(), 40);
  // Hiding one closes the gap at once; children are judged by isHidden(), not isVisible().
  a->hide();
  EXPECT_EQ(b->y(), 30);
  EXPECT_FALSE(b->isHidden());
}

TEST(ControlPanelWidget, LayoutOnHiddenPanelUsesExplicitFlags) {
  TOXT_Control_Panel panel;  // never shown
  panel.Set_BevelOuter(bvNone);
  panel.resize(120, 30);
  panel.Set_AlignClients(ccaHorizontalFixed);
  auto* w = new QLabel(&panel);
  w->setGeometry(0, 0, 20, 10);
  panel.Realign();
  EXPECT_FALSE(w->isVisible());
  // ccaHorizontalFixed centres the label at (120 - 20) / 2 = 50 across and (30 - 10) / 2 = 10
  // down, although the label is not visible.
  EXPECT_EQ(w->geometry(), QRect(50, 10, 20, 10));
}

TEST(ControlPanelWidget, CaptionRoomAndLayoutValues) {
  auto panel = Make_Panel(200, 40);
  panel->Set_Caption("Zoom");
  panel->Set_Separator(":");
  panel->Set_CaptionAlignment(taLeftJustify);
  panel->Set_MarginBetweenClients(2);
  QWidget* c = Child(panel.get(), alClient, {0, 0, 5, 5});
  const int text_w = QFontMetrics(panel->font()).horizontalAdvance(QStringLiteral("Zoom:"));
  // The left-justified caption and separator take their text width, then comes the 2-pixel client
  // margin.
  EXPECT_EQ(c->x(), text_w + 2);
  panel->Set_CaptionSize(32);
  // A caption size of 32 replaces the text width: 32 + 2.
  EXPECT_EQ(c->x(), 34);
  panel->Set_MarginLeft(3);
  panel->Set_MarginInside(1);
  // Left margin 3 and inside margin 1 move the child to 3 + 1 + 34 and take 1 off its top and
  // bottom.
  EXPECT_EQ(c->geometry(), QRect(3 + 1 + 34, 1, 200 - 3 - 1 - 1 - 34, 38));
  // Index 0 reads what Set_MarginLeft set, and index 4 what Set_MarginInside set.
  EXPECT_EQ(panel->Get_Layout_Value(0), 3);
  EXPECT_EQ(panel->Get_Layout_Value(4), 1);
}

TEST(ControlPanelWidget, BadLayoutIndexRaisesWithClassNameAndChangesNothing) {
  TOXT_Control_Panel panel;
  const struct {
    int index;
    const char* text;
  } cases[] = {{7, "TOXT_Control_Panel: Unkown property index (7)!"},
               {-1, "TOXT_Control_Panel: Unkown property index (-1)!"}};
  for (const auto& c : cases) {
    try {
      panel.Get_Layout_Value(c.index);
      FAIL() << "no exception for " << c.index;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
    EXPECT_THROW(panel.Set_Layout_Value(c.index, 5), Exception);
  }
  // The failed sets left all seven values, indexes 0 to 6, at 0.
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(panel.Get_Layout_Value(i), 0);
  TOXT_Custom_Control_Panel custom;
  try {
    custom.Get_Layout_Value(9);
    FAIL() << "no exception for 9";
  } catch (const std::exception& e) {
    // The derived class names itself in the message, and the error is caught through
    // std::exception.
    EXPECT_STREQ(e.what(), "TOXT_Custom_Control_Panel: Unkown property index (9)!");
  }
}

TEST(ControlPanelWidget, EnablePropagationOverwritesChildrenAndRecoloursEdits) {
  auto panel = Make_Panel(200, 60);
  auto* edit = new QLineEdit(panel.get());
  auto* label = new QLabel(panel.get());
  auto* inner = new TOXT_Control_Panel(panel.get());
  auto* inner_edit = new QLineEdit(inner);
  auto* loner = new QLabel(inner);
  loner->setEnabled(false);  // disabled on its own
  EXPECT_EQ(Control_Color(edit), clWindow);

  panel->Set_Enabled(false);
  // Disabling writes each descendant's own flag, down into the nested panel.
  for (QWidget* w : std::initializer_list<QWidget*>{edit, label, inner, inner_edit, loner})
    EXPECT_FALSE(Own_Enabled(w)) << w->metaObject()->className();
  EXPECT_EQ(Control_Color(edit), clBtnFace);
  EXPECT_EQ(Control_Color(inner_edit), clBtnFace);
  EXPECT_EQ(Control_Color(label), clBtnFace);  // not an edit: never recoloured
  EXPECT_EQ(edit->palette().color(QPalette::Base), To_QColor(clBtnFace));

  panel->Set_Enabled(true);
  // Enabling re-enables every child, even the label that was disabled on its own before.
  for (QWidget* w : std::initializer_list<QWidget*>{edit, label, inner, inner_edit, loner})
    EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
  EXPECT_EQ(Control_Color(edit), clWindow);
  EXPECT_EQ(Control_Color(inner_edit), clWindow);

  // Qt's own setEnabled on the panel follows the same rule.
  panel->setEnabled(false);
  EXPECT_FALSE(Own_Enabled(edit));
  panel->setEnabled(true);
  EXPECT_TRUE(edit->isEnabled());
}

TEST(ControlPanelWidget, AlignCtrlsAppliedWhenLoadingEnds) {
  auto panel = Make_Panel(100, 50);
  panel->Begin_Loading();
  panel->Set_AlignClients(ccaVertical);
  auto* a = new QWidget(panel.get());
  auto* b = new QWidget(panel.get());
  a->setGeometry(0, 0, 10, 10);
  b->setGeometry(0, 20, 10, 10);
  a->show();
  b->show();
  panel->Set_AlignCtrls({alTop, alClient, alLeft});  // one more entry than children: ignored
  QApplication::processEvents();
  // Begin_Loading holds the AlignCtrls entries back, even through a round of events.
  EXPECT_EQ(Align_Of(a), alNone);  // not yet applied
  EXPECT_EQ(a->geometry(), QRect(0, 0, 10, 10));
  panel->End_Loading();
  EXPECT_EQ(Align_Of(a), alTop);
  EXPECT_EQ(Align_Of(b), alClient);
  // At End_Loading the entries go to the children in order: a goes on top, 10 high and full width,
  // and b takes the remaining 40.
  EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 10));
  EXPECT_EQ(b->geometry(), QRect(0, 10, 100, 40));
  // The surplus entry is dropped from the stored list.
  EXPECT_EQ(panel->AlignCtrls(), (std::vector<int>{alTop, alClient}));
}

TEST(ControlPanelWidget, PaintsBevelsAndBackground) {
  TOXT_Control_Panel panel;
  panel.resize(40, 20);
  panel.Set_Caption("");
  panel.Set_BevelWidth(2);
  panel.Set_BevelInner(bvLowered);
  panel.Set_BevelHighlight(clRed);
  panel.Set_BevelShadow(clBlue);
  panel.Set_Color(clYellow);
  const QImage img = panel.grab().toImage();
  // The outer bevel, left at its default, paints highlight top-left and shadow bottom-right; the
  // inner bevel starts 2 in, one bevel width.
  EXPECT_EQ(img.pixel(0, 0), To_QColor(clRed).rgb());
  EXPECT_EQ(img.pixel(39, 19), To_QColor(clBlue).rgb());
  // Inner lowered bevel: shadow colour at its top-left.
  EXPECT_EQ(img.pixel(2, 2), To_QColor(clBlue).rgb());
  EXPECT_EQ(img.pixel(37, 17), To_QColor(clRed).rgb());
  EXPECT_EQ(img.pixel(20, 10), To_QColor(clYellow).rgb());
}
