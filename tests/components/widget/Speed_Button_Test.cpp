/*
 * Tests the speed button widget inside a control panel: latching within a group by mouse, groups
 * that may all be up, releases outside the button, painting when disabled, latched or shown as an
 * icon, binding to a QAction, accelerators, double clicks, and Down following the action's check
 * state. Button_Row builds three flat buttons between Begin_Loading and End_Loading, counts each
 * button's OnClick in clicks, and Downs turns the latched states into a string such as "D--",
 * which the tests compare after each mouse or key step.
 */
#include "components/OXT_Speed_Button_Unit.h"

#include <QAction>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "components/OXT_Control_Panel_Unit.h"
#include "platform/Action_Images.h"
#include "platform/System_Colors.h"
#include "support/Wait_Limit.h"

using namespace qrn;

namespace {

// Builds an image of a single colour, used as a glyph.
QImage Solid(int w, int h, TColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Color_To_Color32(c));
  return img;
}

QRgb Rgb(TColor c) { return To_QColor(c).rgb(); }

// A panel with three flat group buttons side by side, set up as the application does.
struct Button_Row {
  // The buttons are created with the panel as their parent, so they go away with it.
  std::unique_ptr<TOXT_Control_Panel> panel = std::make_unique<TOXT_Control_Panel>();
  TOXT_Speed_Button* b[3];
  int clicks[3] = {0, 0, 0};
  // The group index is shared by all three buttons; all_up lets the group have no button latched.
  explicit Button_Row(int32_t group, bool all_up = false) {
    panel->resize(100, 30);
    panel->Set_AlignClients(ccaHorizontalFixed);
    for (int i = 0; i < 3; ++i) {
      b[i] = new TOXT_Speed_Button(panel.get());
      b[i]->Begin_Loading();
      b[i]->setGeometry(i * 30, 0, 23, 22);
      b[i]->Set_Flat(true);
      b[i]->Set_Margin_X(1);
      b[i]->Set_Margin_Y(1);
      b[i]->Set_GroupIndex(group);
      b[i]->Set_AllowAllUp(all_up);
      // The handler captures this, so a Button_Row must stay where it was built.
      b[i]->OnClick = [this, i] { ++clicks[i]; };
      b[i]->End_Loading();
    }
    panel->show();
  }
  std::string Downs() const {
    std::string s;
    for (auto* x : b) s += x->Down() ? 'D' : '-';
    return s;
  }
};

}  // namespace

TEST(SpeedButtonWidget, GroupLatchingByMouse) {
  Button_Row row(5);
  const struct {
    int click;
    const char* downs;
  } steps[] = {{0, "D--"}, {2, "--D"}, {2, "--D"}, {1, "-D-"}};
  for (const auto& s : steps) {
    QTest::mouseClick(row.b[s.click], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(row.Downs(), s.downs) << "after clicking " << s.click;
  }
  // The repeated click on the latched third button still fires OnClick, giving two clicks.
  EXPECT_EQ(row.clicks[2], 2);
  // A strict group keeps its only latched button down even when it is released in code.
  row.b[1]->Set_Down(false);
  EXPECT_EQ(row.Downs(), "-D-");
  // The right button clicks nothing.
  QTest::mouseClick(row.b[0], Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(row.clicks[0], 1);
  // Loading overwrote the stored spacing.
  EXPECT_EQ(row.b[0]->Spacing(), 256);
}

// With AllowAllUp a second click raises the button; with group index 0 a click raises a button
// that was set down and does not latch it.
TEST(SpeedButtonWidget, AllUpGroupAndGroupIndexZero) {
  Button_Row row(3, true);
  QTest::mouseClick(row.b[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(row.Downs(), "-D-");
  QTest::mouseClick(row.b[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(row.Downs(), "---");
  Button_Row plain(0);
  plain.b[0]->Set_Down(true);
  QTest::mouseClick(plain.b[0], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(plain.Downs(), "---");
  EXPECT_EQ(plain.clicks[0], 1);
}

TEST(SpeedButtonWidget, ReleaseOutsideGivesNoClick) {
  Button_Row row(1);
  // A press alone puts the button in State_Down before any release.
  QTest::mousePress(row.b[0], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(row.b[0]->State(), State_Down);
  // Column 60 is outside the 23-pixel-wide button, so the release cancels the click and leaves it
  // unlatched.
  QTest::mouseRelease(row.b[0], Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_EQ(row.clicks[0], 0);
  EXPECT_EQ(row.Downs(), "---");
  EXPECT_FALSE(row.b[0]->Dragging());
}

TEST(SpeedButtonWidget, DisabledButtonPaintsEmbossedGlyph) {
  TOXT_Control_Panel panel;
  panel.resize(40, 40);
  auto* b = new TOXT_Speed_Button(&panel);
  b->Set_Flat(true);
  // Not transparent, so the button face is painted and can be checked pixel by pixel.
  b->Set_Transparent(false);
  b->Set_Margin_X(1);
  b->Set_Margin_Y(1);
  b->Set_Caption("");
  QImage glyph = Solid(16, 16, clSilver);
  glyph.setPixel(1, 1, Rgb(clBlack));
  b->Set_Glyph(glyph);
  QImage img = b->grab().toImage();
  // The pixel next to the black one shows the button face.
  EXPECT_EQ(img.pixel(3, 3), Rgb(clBlack));  // glyph at (1 + 1, 1 + 1)
  EXPECT_EQ(img.pixel(4, 4), Rgb(clBtnFace));
  b->Set_Enabled(false);
  img = b->grab().toImage();
  // When disabled the black pixel is drawn as shadow, with highlight one pixel down and right, and
  // the rest stays the face colour.
  EXPECT_EQ(img.pixel(3, 3), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(4, 4), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(6, 6), Rgb(clBtnFace));
  // As an icon it paints its up picture and still ignores the mouse.
  int clicks = 0;
  b->OnClick = [&] { ++clicks; };
  // An icon paints its up picture even while disabled, and the mouse click still gives no OnClick.
  b->Set_As_Icon(true);
  img = b->grab().toImage();
  EXPECT_EQ(img.pixel(3, 3), Rgb(clBlack));
  panel.show();
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 0);
}

TEST(SpeedButtonWidget, LatchedButtonShowsCheckerAndOffsetGlyph) {
  Button_Row row(1);
  // This first glyph is replaced by the next Set_Glyph, so only the second one shows.
  row.b[0]->Set_Glyph(Solid(16, 16, clRed));  // bottom-left red: all masked
  QImage g = Solid(16, 16, clSilver);
  g.setPixel(0, 0, Rgb(clBlue));
  row.b[0]->Set_Glyph(g);
  row.b[0]->Set_Down(true);
  const QImage img = row.b[0]->grab().toImage();
  EXPECT_EQ(img.pixel(3, 3), Rgb(clBlue));       // moved by (1, 1) when latched
  EXPECT_EQ(img.pixel(0, 0), Rgb(clBtnShadow));  // sunken edge
  // Checker pattern of button face and highlight where the glyph is transparent.
  const QRgb a = img.pixel(10, 10), c = img.pixel(11, 10);
  EXPECT_NE(a, c);
  EXPECT_TRUE((a == Rgb(clBtnFace) && c == Rgb(clBtnHighlight)) || (a == Rgb(clBtnHighlight) && c == Rgb(clBtnFace)));
}

TEST(SpeedButtonWidget, ActionImageReplacesGlyph) {
  QObject action_list;
  TImage_List images(16, 16);
  images.Add(Solid(16, 16, clLime));
  // The image list is tied to the action's parent object, and the image index is set on each
  // action.
  Set_Action_List_Images(&action_list, &images);
  auto* action = new QAction(QStringLiteral("&Open"), &action_list);
  action->setToolTip(QStringLiteral("Open a study"));

  TOXT_Speed_Button b;
  b.Set_Glyph(Solid(20, 20, clRed));
  // Index -1 means no image, so the button keeps its 20-pixel glyph.
  Set_Action_Image_Index(action, -1);
  b.Set_Action(action);
  EXPECT_EQ(b.Glyph().width(), 20);  // no image: stored glyph kept
  EXPECT_EQ(b.Caption(), "&Open");
  EXPECT_EQ(b.toolTip(), QStringLiteral("Open a study"));
  // The button follows later index changes of its action; an index past the list end is ignored.
  Set_Action_Image_Index(action, 3);  // beyond the list
  EXPECT_EQ(b.Glyph().width(), 20);
  Set_Action_Image_Index(action, 0);
  ASSERT_EQ(b.Glyph().width(), 16);
  EXPECT_EQ(b.Glyph().pixel(4, 4), Rgb(clLime));
  action->setEnabled(false);
  // The button's enabled state follows the action.
  EXPECT_FALSE(b.isEnabled());
  action->setEnabled(true);
  int triggered = 0;
  QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
  // Click on the button triggers the bound action.
  b.Click();
  EXPECT_EQ(triggered, 1);
}

TEST(SpeedButtonWidget, AcceleratorAndDoubleClick) {
  Button_Row row(1);
  row.panel->activateWindow();
  // Alt accelerators only reach the buttons once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(row.panel.get(), qrn::test::Wait_Limit_Ms));
  row.b[2]->Set_Caption("&Axial");
  QTest::keyClick(row.panel.get(), Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(row.clicks[2], 1);
  EXPECT_EQ(row.Downs(), "---");  // the accelerator clicks; it does not latch
  row.b[2]->Set_Enabled(false);
  // A disabled button ignores its accelerator.
  QTest::keyClick(row.panel.get(), Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(row.clicks[2], 1);
}

TEST(SpeedButtonWidget, DoubleClickOnLatchedButton) {
  Button_Row row(1);
  int dbl = 0;
  row.b[0]->OnDblClick = [&] { ++dbl; };
  // As the window system delivers it: press, release, double click, release.
  QTest::mouseClick(row.b[0], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(row.b[0], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(row.b[0], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(row.Downs(), "D--");  // the second release cannot raise a strict group's button
  EXPECT_EQ(dbl, 1);
  // The double click counts as a second click as well as a double click.
  EXPECT_EQ(row.clicks[0], 2);
  // On a button that is up, the double click only presses it again.
  QTest::mouseClick(row.b[1], Qt::LeftButton, {}, QPoint(5, 5));
  row.b[1]->Set_AllowAllUp(true);
  // The second click raises the button, since the group may now be all up.
  QTest::mouseClick(row.b[1], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(row.b[1], Qt::LeftButton, {}, QPoint(5, 5));
  // On a button that is up the double click presses it again without firing OnDblClick, and the
  // release then latches it.
  EXPECT_EQ(dbl, 1);
  QTest::mouseRelease(row.b[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(row.Downs(), "-D-");
}

// A change of the action's check state reaches Down; its other changes leave a latched button alone.
TEST(SpeedButtonWidget, DownFollowsTheActionsCheckStateNotItsOtherChanges) {
  TOXT_Control_Panel panel;
  auto* b = new TOXT_Speed_Button(&panel);
  b->Set_GroupIndex(1);
  b->Set_AllowAllUp(true);
  QAction action(QStringLiteral("Grid"), nullptr);
  b->Set_Action(&action);
  b->Set_Down(true);  // latched by the user; the action is not checked
  action.setToolTip(QStringLiteral("Display grid"));
  action.setEnabled(false);
  // Tooltip, enabled and text changes reach the button but do not clear the user's latch.
  action.setEnabled(true);
  action.setText(QStringLiteral("Grid_A"));
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->toolTip(), QStringLiteral("Display grid"));
  EXPECT_EQ(b->Caption(), "Grid_A");
  action.setCheckable(true);
  b->Set_Down(false);
  // Checking the action latches the button; unchecking releases it even in a group that may be all
  // up.
  action.setChecked(true);
  EXPECT_TRUE(b->Down());
  action.setToolTip(QStringLiteral("Grid"));
  EXPECT_TRUE(b->Down());
  action.setChecked(false);
  EXPECT_FALSE(b->Down());
}
