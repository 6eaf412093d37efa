// The level/window slider as a widget: pictures, painting, and real mouse and key events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>
#include <memory>

#include "components/Fake_Slider_Timer.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Slider_Pictures.h"
#include "platform/System_Colors.h"
#include "support/Wait_Limit.h"

namespace qrn {
namespace {

struct TPicture_Case {
  const char* name;
  int width, height;
};

// Each shipped picture has a fixed size, and its bottom-left pixel holds
// Slider_Picture_Background, which marks the colour to treat as transparent. An unknown name gives
// a null image. The increasing-colour ruler is the one checked to be stored at 24 bits per pixel.
TEST(OXT_Level_Window_Slider_Pictures, Sizes_And_Background) {
  const std::vector<TPicture_Case> cases = {
      {"LW_RULER", 10, 6},        {"LW_RULER_BW", 128, 8},
      {"LW_RULER_COLOR", 128, 8}, {"LW_RULER_INCREASING_COLOR", 128, 8},
      {"LW_LEFT_THUMB", 14, 16},  {"LW_MAIN_W_THUMB", 14, 13},
      {"LW_RIGHT_THUMB", 14, 16}, {"LW_H_THUMB", 14, 13},
      {"LW_H_RULER", 10, 6},      {"LW_V_THUMB", 13, 14},
      {"LW_V_RULER", 6, 10},      {"LW_LEFT_LR_THUMB", 14, 16},
      {"LW_MAIN_THUMB", 14, 13},  {"LW_RIGHT_LR_THUMB", 14, 16},
  };
  for (const TPicture_Case& c : cases) {
    const QImage image = Slider_Picture(c.name);
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.width(), c.width) << c.name;
    EXPECT_EQ(image.height(), c.height) << c.name;
    // The transparent colour (bottom-left pixel) is the purple background.
    EXPECT_EQ(image.pixel(0, image.height() - 1), Slider_Picture_Background) << c.name;
    EXPECT_EQ(Slider_Default_Picture_Size(c.name).Width, c.width) << c.name;
  }
  EXPECT_TRUE(Slider_Picture("LW_NOTHING").isNull());
  EXPECT_EQ(Slider_Picture("LW_RULER_INCREASING_COLOR").depth(), 24);
}

// The 128-pixel rulers keep a one-pixel frame, so the ramp runs from column 1 to column 126. The
// grey ramp goes black to white with red equal to green in the middle. The top-right corner keeps
// the background colour.
TEST(OXT_Level_Window_Slider_Pictures, Ramps) {
  const QImage bw = Slider_Picture("LW_RULER_BW");
  EXPECT_EQ(bw.pixel(1, 4), qRgb(0, 0, 0));
  EXPECT_EQ(bw.pixel(126, 4), qRgb(255, 255, 255));
  EXPECT_EQ(qRed(bw.pixel(64, 4)), qGreen(bw.pixel(64, 4)));
  EXPECT_NE(bw.pixel(1, 0), Slider_Picture_Background);  // the frame
  EXPECT_EQ(bw.pixel(127, 0), Slider_Picture_Background);
  const QImage hue = Slider_Picture("LW_RULER_COLOR");
  EXPECT_EQ(hue.pixel(1, 3), qRgb(0, 0, 255));
  EXPECT_EQ(hue.pixel(126, 3), qRgb(255, 0, 255));
  const QImage inc = Slider_Picture("LW_RULER_INCREASING_COLOR");
  EXPECT_EQ(inc.pixel(1, 3), qRgb(0, 0, 139));
  EXPECT_EQ(inc.pixel(126, 3), qRgb(255, 170, 200));
}

// The margin of 50 lets anti-aliased or shaded thumb pixels still count as one hue without
// demanding pure primaries.
bool Is_Red(QRgb c) { return qRed(c) > qGreen(c) + 50 && qRed(c) > qBlue(c) + 50; }
bool Is_Blue(QRgb c) { return qBlue(c) > qRed(c) + 50 && qBlue(c) > qGreen(c) + 50; }

// A mouse move without a button, through the window as the platform delivers it.
void Hover(QWidget* w, QPoint p) { QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), p)); }
bool Is_Grey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }

// Each thumb picture holds two 7-pixel-wide states side by side in its 14 pixels. Column 3 is the
// centre of the first state and column 10 the centre of the second. The LR and W sets show red in
// their first state, the plain set grey, and the second state is blue.
TEST(OXT_Level_Window_Slider_Pictures, Thumb_Colours_Per_Set) {
  // Centre column of the bar / pointer, normal state left, pressed state right.
  auto normal = [](const char* n) { return Slider_Picture(n).pixel(3, 6); };
  auto pressed = [](const char* n) { return Slider_Picture(n).pixel(7 + 3, 6); };
  for (const char* n : {"LW_LEFT_LR_THUMB", "LW_RIGHT_LR_THUMB", "LW_MAIN_W_THUMB"})
    EXPECT_TRUE(Is_Red(normal(n))) << n;
  for (const char* n : {"LW_LEFT_THUMB", "LW_RIGHT_THUMB", "LW_MAIN_THUMB"}) EXPECT_TRUE(Is_Grey(normal(n))) << n;
  for (const char* n : {"LW_LEFT_THUMB", "LW_RIGHT_THUMB", "LW_MAIN_THUMB", "LW_LEFT_LR_THUMB", "LW_MAIN_W_THUMB"})
    EXPECT_TRUE(Is_Blue(pressed(n))) << n;
  // Slider_Transparent_Copy turns background-coloured pixels fully transparent, here the corner at
  // (0,0), and leaves the thumb body opaque.
  const QImage t = Slider_Transparent_Copy(Slider_Picture("LW_MAIN_THUMB"));
  EXPECT_EQ(qAlpha(t.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(t.pixel(3, 6)), 255);
}

// A shown slider inside a parent window, with a fake repeat timer and event counters.
struct TSlider_Fixture {
  // window owns the slider as a Qt child, so the slider is destroyed with the fixture; slider and
  // timer are non-owning pointers.
  QWidget window;
  TOXT_Level_Window_Slider* slider;
  TFake_Slider_Timer* timer;
  int changes = 0, changeds = 0;

  TSlider_Fixture() {
    window.resize(200, 80);
    slider = new TOXT_Level_Window_Slider(&window);
    slider->move(10, 10);
    // The fake timer is handed over as a unique_ptr, and the raw pointer kept beforehand lets
    // tests advance time by hand instead of waiting on real repeats.
    auto t = std::make_unique<TFake_Slider_Timer>();
    timer = t.get();
    slider->Set_Timer(std::move(t));
    slider->OnChange = [this] { ++changes; };
    slider->OnChanged = [this] { ++changeds; };
    window.show();
    // Painting and grab() need the window on screen, so the constructor waits for exposure within
    // the shared limit.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, qrn::test::Wait_Limit_Ms));
  }
  // Offsets (3,5) fall inside a 14x13 thumb picture near its centre, so a press there hits the
  // thumb and not the ruler.
  QPoint Thumb_Centre(TSlider_Rect r) const { return QPoint(r.Left + 3, r.Top + 5); }
  QPoint On_Ruler(int32_t value) const {
    // Adding 3 to the thumb's left pixel and 2 to the ruler's top lands on the ruler at that
    // value's position, clear of any thumb.
    return QPoint(slider->Value_To_Pixel(value) + 3, slider->Ruler_Origin().Y + 2);
  }
};

// The ruler is 8 pixels narrower than the widget (150 to 142). Value 0 maps to pixel 4 and the
// maximum 100 to pixel 139, a track of 135. Value 50 lands at 4 + 67.5, which shows as 72.
TEST(OXT_Level_Window_Slider_Widget, Defaults) {
  TSlider_Fixture f;
  EXPECT_EQ(f.slider->size(), QSize(150, 40));
  EXPECT_EQ(f.slider->focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(f.slider->hasMouseTracking());
  EXPECT_EQ(f.slider->Ruler_Bitmap().size(), QSize(142, 8));
  EXPECT_EQ(f.slider->Image_Main_Thumb().size(), QSize(14, 13));
  EXPECT_EQ(f.slider->Value_To_Pixel(50), 72);
}

// With the default level 50, a window of 30 gives a left value of 50 - 15 = 35. Each of the two
// setter calls raises OnChange once.
TEST(OXT_Level_Window_Slider_Widget, Setters_And_The_Stored_Form_Of_The_Application) {
  TSlider_Fixture f;
  f.slider->Set_Window(30);
  EXPECT_EQ(f.slider->Left_Value(), 35);
  f.slider->Set_Left_Right_Value(200, 100);
  EXPECT_EQ(f.slider->Left_Value(), 200);
  EXPECT_EQ(f.slider->Right_Value(), 200);
  EXPECT_EQ(f.changes, 2);
  // The main window's slider as its form applies it: Increment, MaxValue, Level, Window, Left, Right.
  auto* app = new TOXT_Level_Window_Slider(&f.window);
  // Begin_Loading / End_Loading bracket the whole set, so intermediate combinations are not
  // clamped against each other. The tooltip then reads level 128, window 256, and range 0..255,
  // and the outer thumbs sit at pixels 4 and 4 + 135.
  app->Begin_Loading();
  app->Set_Increment(1);
  app->Set_MaxValue(255);
  app->Set_Level(128);
  app->Set_Window(256);
  app->Set_Left_Value(0);
  app->Set_Right_Value(255);
  app->Set_Options({soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb});
  app->End_Loading();
  EXPECT_EQ(app->toolTip(), QString("L: 128,  W: 256,  (0 ... [0 ... 255] ... 255)"));
  EXPECT_EQ(app->Left_Thumb_Rect().Left, 4);
  EXPECT_EQ(app->Right_Thumb_Rect().Left, 139);
}

// The 128-pixel source is stretched to the 142-pixel ruler. The outer columns come across
// unchanged (source column 1 to 1, and 126 to 140), only the inside is scaled, and the corners
// keep the key colour.
TEST(OXT_Level_Window_Slider_Widget, Ruler_Is_Built_From_The_Kind) {
  TSlider_Fixture f;
  const QImage& bw = f.slider->Ruler_Bitmap();
  EXPECT_EQ(bw.pixel(0, 7), Slider_Picture_Background);  // the corners stay transparent
  EXPECT_EQ(bw.pixel(141, 0), Slider_Picture_Background);
  EXPECT_EQ(bw.pixel(1, 4), qRgb(0, 0, 0));  // the edge columns are copied unscaled
  EXPECT_EQ(bw.pixel(140, 4), qRgb(255, 255, 255));
  EXPECT_GT(qRed(bw.pixel(100, 4)), qRed(bw.pixel(40, 4)));
  for (size_t i = 0; i < LUT_Ruler_Kinds.size(); ++i) {
    f.slider->Set_Ruler_Kind(LUT_Ruler_Kinds[i]);
    const QImage source = Slider_Picture(Slider_Default_Picture_Name(LUT_Ruler_Kinds[i]));
    // The low 24 bits are compared, so only the colour counts, not the alpha the ruler bitmap may
    // carry.
    EXPECT_EQ(f.slider->Ruler_Bitmap().pixel(140, 4) & 0xFFFFFF, source.pixel(126, 4) & 0xFFFFFF) << i;
    EXPECT_EQ(f.slider->Ruler_Bitmap().pixel(1, 4) & 0xFFFFFF, source.pixel(1, 4) & 0xFFFFFF) << i;
  }
  // si_Ruler switches to the small tiled ruler picture, whose height of 6 becomes the ruler
  // height.
  f.slider->Set_Ruler_Kind(si_Ruler);
  EXPECT_EQ(f.slider->Ruler_Bitmap().size(), QSize(142, 6));
}

// The grabbed image must contain no key-colour pixel at all, so every picture's background has to
// be drawn transparent.
TEST(OXT_Level_Window_Slider_Widget, Paints_Ruler_And_Thumbs_Without_The_Background_Colour) {
  TSlider_Fixture f;
  f.slider->Set_Options({soShowFocus, soSmooth, soShowPoints, soShowRangeLine});
  const QImage shot = f.slider->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(150, 40));
  const TSlider_Point o = f.slider->Ruler_Origin();
  EXPECT_EQ(shot.pixel(o.X + 1, o.Y + 4) & 0xFFFFFF, 0u);           // black end of the grey ramp
  EXPECT_EQ(shot.pixel(o.X + 140, o.Y + 4) & 0xFFFFFF, 0xFFFFFFu);  // white end
  EXPECT_EQ(shot.pixel(o.X, o.Y), shot.pixel(1, 1));                // transparent corner shows the background
  const TSlider_Rect m = f.slider->Main_Thumb_Rect();
  EXPECT_TRUE(Is_Red(shot.pixel(m.Left + 3, m.Top + 6)));  // main thumb of the symmetric set
  const TSlider_Rect l = f.slider->Left_Thumb_Rect();
  EXPECT_TRUE(Is_Grey(shot.pixel(l.Left + 3, l.Top + 6)));
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ASSERT_NE(shot.pixel(x, y), Slider_Picture_Background) << x << "," << y;
  // Tick marks start at the top of the points rectangle under each thumb centre.
  const QColor text = To_QColor(clWindowText);
  // The first tick sits under the left thumb's centre, pixel 4 + 3 = 7, starting at the top row of
  // Points_Rect.
  EXPECT_EQ(shot.pixelColor(7, f.slider->Points_Rect().Top), text);
  // Disabled thumbs show their second state.
  f.slider->setEnabled(false);
  const QImage off = f.slider->grab().toImage();
  EXPECT_TRUE(Is_Blue(off.pixel(m.Left + 3, m.Top + 6)));
}

// With soAdjustMainThumb the left bracket moves alone and the right stays at 59. Two moves give
// two OnChange calls, and OnChanged fires only on release. Dragging left from 40 to 30 makes the
// window 59 - 30 + 1 = 30 and the level 30 + 15 = 45.
TEST(OXT_Level_Window_Slider_Widget, Drag_Left_Thumb_With_The_Mouse) {
  TSlider_Fixture f;
  f.slider->Set_Options({soShowFocus, soSmooth, soAdjustMainThumb});
  const QPoint start = f.Thumb_Centre(f.slider->Left_Thumb_Rect());
  QTest::mousePress(f.slider, Qt::LeftButton, {}, start);
  EXPECT_TRUE(f.slider->Sliding());
  EXPECT_TRUE(f.slider->Left_Thumb_Pressed());
  EXPECT_TRUE(f.slider->hasFocus());
  QTest::mouseMove(f.slider, QPoint(f.slider->Value_To_Pixel(35) + 3, start.y()));
  QTest::mouseMove(f.slider, QPoint(f.slider->Value_To_Pixel(30) + 3, start.y()));
  EXPECT_EQ(f.changes, 2);
  EXPECT_EQ(f.changeds, 0);
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(f.slider->Value_To_Pixel(30) + 3, start.y()));
  EXPECT_EQ(f.slider->Left_Value(), 30);
  EXPECT_EQ(f.slider->Right_Value(), 59);
  EXPECT_EQ(f.slider->Window(), 30);
  EXPECT_EQ(f.slider->Level(), 45);
  EXPECT_EQ(f.changeds, 1);
  EXPECT_FALSE(f.slider->Sliding());
  EXPECT_EQ(f.slider->toolTip(), QString("L: 45,  W: 30,  (0 ... [30 ... 59] ... 100)"));
}

// In symmetric mode the main thumb carries the window of 20 with it. Level 80 gives left 80 - 10 =
// 70 and right 70 + 20 - 1 = 89.
TEST(OXT_Level_Window_Slider_Widget, Drag_Main_Thumb_Symmetric_Mode) {
  TSlider_Fixture f;
  const QPoint start = f.Thumb_Centre(f.slider->Main_Thumb_Rect());
  QTest::mousePress(f.slider, Qt::LeftButton, {}, start);
  QTest::mouseMove(f.slider, QPoint(f.slider->Value_To_Pixel(80) + 3, start.y()));
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(f.slider->Value_To_Pixel(80) + 3, start.y()));
  EXPECT_EQ(f.slider->Level(), 80);
  EXPECT_EQ(f.slider->Left_Value(), 70);
  EXPECT_EQ(f.slider->Right_Value(), 89);
  EXPECT_EQ(f.slider->Window(), 20);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.changeds, 1);
}

// Right steps the level by 10 (50 to 60), End and Home jump to the range ends, and the window
// stays 20. Up and Shift+Right at level 0 change nothing, so the three level changes give three
// OnChange and three OnChanged.
TEST(OXT_Level_Window_Slider_Widget, Keys) {
  TSlider_Fixture f;
  f.slider->setFocus();
  QTest::keyClick(f.slider, Qt::Key_Right);
  EXPECT_EQ(f.slider->Level(), 60);
  QTest::keyClick(f.slider, Qt::Key_End);
  EXPECT_EQ(f.slider->Level(), 100);
  EXPECT_EQ(f.slider->Window(), 20);
  QTest::keyClick(f.slider, Qt::Key_Home);
  EXPECT_EQ(f.slider->Level(), 0);
  QTest::keyClick(f.slider, Qt::Key_Up);
  QTest::keyClick(f.slider, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(f.slider->Level(), 0);
  EXPECT_EQ(f.changes, 3);
  EXPECT_EQ(f.changeds, 3);
}

// The slider must not consume Return or Escape. Return reaches the default button, which clicks
// once and accepts the dialog. Escape rejects and hides it.
TEST(OXT_Level_Window_Slider_Widget, Enter_And_Escape_Reach_The_Dialog) {
  QDialog dialog;
  auto* slider = new TOXT_Level_Window_Slider(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->move(0, 50);
  ok->setDefault(true);
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qrn::test::Wait_Limit_Ms));
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qrn::test::Wait_Limit_Ms));
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// With soToggleThumb a double-click swaps between the symmetric and adjusting thumb sets without
// raising OnChange. The second half of the double-click does not start a drag.
TEST(OXT_Level_Window_Slider_Widget, Double_Click_Toggles_Mode_Without_Events) {
  TSlider_Fixture f;
  f.slider->Set_Options({soShowFocus, soSmooth, soToggleThumb});
  QWindow* handle = f.window.windowHandle();
  ASSERT_NE(handle, nullptr);
  // The platform's full sequence: press, release, double-click, release.
  const QPoint at = f.slider->mapTo(&f.window, f.Thumb_Centre(f.slider->Main_Thumb_Rect()));
  QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
  EXPECT_TRUE(f.slider->Options().Contains(soAdjustMainThumb));
  EXPECT_FALSE(f.slider->Sliding());
  // The first press and release of the pair counts as a click on the thumb: OnChanged, no OnChange.
  EXPECT_EQ(f.changes, 0);
  const int changeds_after_first = f.changeds;
  EXPECT_EQ(changeds_after_first, 1);
  EXPECT_TRUE(Is_Red(f.slider->Image_Left_Thumb().pixel(3, 6)));
  EXPECT_TRUE(Is_Grey(f.slider->Image_Main_Thumb().pixel(3, 6)));
  // A double-click on the widget alone: the second press never starts a drag.
  const QPoint centre = f.Thumb_Centre(f.slider->Main_Thumb_Rect());
  // A double-click sent only to the widget toggles the mode back. The release that follows fires
  // no further OnChanged.
  QTest::mouseDClick(f.slider, Qt::LeftButton, {}, centre);
  EXPECT_FALSE(f.slider->Options().Contains(soAdjustMainThumb));
  EXPECT_FALSE(f.slider->Sliding());
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, centre);
  EXPECT_EQ(f.changes, 0);
  EXPECT_EQ(f.changeds, changeds_after_first);
}

// Pressing the ruler with soJump moves one step of 10 at once (50 to 60). The first repeat comes
// after 400 ms, then one every 100 ms, stopping at the pressed value 90. That is four OnChange
// calls and one OnChanged on release, which also frees the mouse grab and stops the timer.
TEST(OXT_Level_Window_Slider_Widget, Ruler_Press_Repeats_On_The_Timer) {
  TSlider_Fixture f;
  f.slider->Set_Options(f.slider->Options() + soJump);
  const QPoint at = f.On_Ruler(90);
  QTest::mousePress(f.slider, Qt::LeftButton, {}, at);
  EXPECT_TRUE(f.slider->Tracking());
  EXPECT_EQ(QWidget::mouseGrabber(), f.slider);
  EXPECT_EQ(f.slider->Level(), 60);
  f.timer->Advance(399);
  EXPECT_EQ(f.slider->Level(), 60);
  f.timer->Advance(1);
  EXPECT_EQ(f.slider->Level(), 70);
  f.timer->Advance(100);
  EXPECT_EQ(f.slider->Level(), 80);
  f.timer->Advance(100);
  EXPECT_EQ(f.slider->Level(), 90);
  f.timer->Advance(300);
  EXPECT_EQ(f.slider->Level(), 90);
  EXPECT_EQ(f.changes, 4);
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, at);
  EXPECT_EQ(f.changeds, 1);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(f.timer->Running());
}

// The press at 100 has reached 70 after 400 ms. Once a popup menu becomes active, advancing the
// timer by 1000 ms moves nothing and the timer is stopped, while Focused() still reports true.
TEST(OXT_Level_Window_Slider_Widget, Popup_Takes_The_Mouse_And_Stops_The_Repeat) {
  TSlider_Fixture f;
  f.slider->Set_Options(f.slider->Options() + soJump);
  f.slider->setFocus();
  ASSERT_TRUE(f.slider->Focused());
  const QPoint at = f.On_Ruler(100);
  QTest::mousePress(f.slider, Qt::LeftButton, {}, at);
  f.timer->Advance(400);
  EXPECT_EQ(f.slider->Level(), 70);
  QMenu menu;
  menu.addAction("Item");
  menu.popup(f.slider->mapToGlobal(QPoint(0, 0)));
  QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == &menu, qrn::test::Wait_Limit_Ms);
  f.timer->Advance(1000);
  EXPECT_EQ(f.slider->Level(), 70);
  EXPECT_FALSE(f.timer->Running());
  // Focus that went to the popup still belongs to the slider.
  EXPECT_TRUE(f.slider->Focused());
  menu.close();
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, at);
  EXPECT_FALSE(f.slider->Tracking());
}

// Losing focus because the window was deactivated keeps Focused() true; only focus passing to
// another control clears it. A click away from the thumbs takes focus back without OnChanged.
TEST(OXT_Level_Window_Slider_Widget, Focus_Leaves_For_Another_Control_Only) {
  TSlider_Fixture f;
  auto* other = new QPushButton("x", &f.window);
  other->move(10, 55);
  other->show();
  f.slider->setFocus();
  EXPECT_TRUE(f.slider->Focused());
  QFocusEvent deactivate(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(f.slider, &deactivate);
  EXPECT_TRUE(f.slider->Focused());
  other->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(f.slider->Focused());
  QTest::mouseClick(f.slider, Qt::LeftButton, {}, QPoint(2, 38));  // a click anywhere takes the focus
  EXPECT_TRUE(f.slider->Focused());
  EXPECT_EQ(f.changeds, 0);
}

TEST(OXT_Level_Window_Slider_Widget, Hand_Cursor_Over_Thumbs_Only) {
  TSlider_Fixture f;
  // The first hover sets a known position, so that the move onto the thumb is delivered as a
  // change.
  Hover(f.slider, QPoint(1, 1));  // the platform drops a move to the position it already knows
  Hover(f.slider, f.Thumb_Centre(f.slider->Main_Thumb_Rect()));
  EXPECT_EQ(f.slider->cursor().shape(), Qt::PointingHandCursor);
  Hover(f.slider, QPoint(2, 2));
  EXPECT_EQ(f.slider->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(f.changes, 0);
}

// A user ruler picture sets the si_Ruler bit in UserImages and is stretched to the ruler width at
// its own height of 12. An empty image clears the bit, restores the height-6 default and drops
// soRulerOpaque.
TEST(OXT_Level_Window_Slider_Widget, User_Picture_And_Default_Again) {
  TSlider_Fixture f;
  QImage ruler(40, 12, QImage::Format_RGB32);
  ruler.fill(qRgb(10, 200, 10));
  f.slider->Set_Ruler_Kind(si_Ruler);
  f.slider->Set_Options(f.slider->Options() + soRulerOpaque);
  f.slider->Set_Image_Ruler(ruler);
  EXPECT_EQ(f.slider->UserImages(), 1u << si_Ruler);
  EXPECT_EQ(f.slider->Ruler_Bitmap().size(), QSize(142, 12));
  EXPECT_TRUE(f.slider->Options().Contains(soRulerOpaque));
  f.slider->Set_Image_Ruler(QImage());
  EXPECT_EQ(f.slider->UserImages(), 0u);
  EXPECT_EQ(f.slider->Ruler_Bitmap().size(), QSize(142, 6));
  EXPECT_FALSE(f.slider->Options().Contains(soRulerOpaque));  // the default picture is transparent again
}

// At width 290 the ruler is 290 - 8 = 282 and the track 282 - 7 = 275, and the main thumb is laid
// out again at value 50's pixel.
TEST(OXT_Level_Window_Slider_Widget, Resize_Relayouts) {
  TSlider_Fixture f;
  f.slider->resize(290, 40);
  EXPECT_EQ(f.slider->Ruler_Bitmap().width(), 282);
  EXPECT_EQ(f.slider->Track_Length(), 275);
  EXPECT_EQ(f.slider->Main_Thumb_Rect().Left, f.slider->Value_To_Pixel(50));
}

}  // namespace
}  // namespace qrn

namespace qrn {
namespace {

// Real mouse events on the application's slider over a CT range (several values a pixel): dragging one
// thumb and back changes nothing else and gives every value back.
TEST(OXT_Level_Window_Slider_Widget, Drag_And_Back_With_The_Mouse_Restores_The_Values) {
  // Over 0..4095 on a track under 200 pixels, one pixel spans many values. Moving out and back to
  // dx 0 must give the exact starting values, with the untouched side fixed during the drag and a
  // single OnChanged on release.
  struct TCase {
    const char* name;
    int thumb;  // 4 left, 5 main, 6 right
  } cases[] = {{"main thumb", 5}, {"left bracket", 4}, {"right bracket", 6}};
  for (const TCase& c : cases) {
    TSlider_Fixture f;
    f.slider->resize(200, 34);
    f.slider->Set_Options({soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb});
    f.slider->Set_Range(0, 4095);
    f.slider->Set_Increment(1);
    f.slider->Set_Level_Window(1064, 400);
    const int32_t level = f.slider->Level(), window = f.slider->Window(), left = f.slider->Left_Value(),
                  right = f.slider->Right_Value();
    ASSERT_EQ(window, 400);
    const TSlider_Rect r = c.thumb == 4   ? f.slider->Left_Thumb_Rect()
                           : c.thumb == 5 ? f.slider->Main_Thumb_Rect()
                                          : f.slider->Right_Thumb_Rect();
    const QPoint press(r.Left + 3, r.Top + 5);
    QTest::mousePress(f.slider, Qt::LeftButton, {}, press);
    for (int dx : {12, 25, -9, 4, 0}) {
      QTest::mouseMove(f.slider, press + QPoint(dx, 0));
      if (c.thumb == 5) EXPECT_EQ(f.slider->Window(), window) << c.name << " at " << dx;
      if (c.thumb == 6) EXPECT_EQ(f.slider->Left_Value(), left) << c.name << " at " << dx;
      if (c.thumb == 4) EXPECT_EQ(f.slider->Right_Value(), right) << c.name << " at " << dx;
    }
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, press);
    EXPECT_EQ(f.slider->Level(), level) << c.name;
    EXPECT_EQ(f.slider->Window(), window) << c.name;
    EXPECT_EQ(f.slider->Left_Value(), left) << c.name;
    EXPECT_EQ(f.slider->Right_Value(), right) << c.name;
    EXPECT_EQ(f.changeds, 1) << c.name;
  }
}

}  // namespace
}  // namespace qrn
