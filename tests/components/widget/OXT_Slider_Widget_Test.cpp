// The single-thumb slider as a widget, and a form showing every slider with its pictures.

#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest/QTest>
#include <cstdlib>
#include <memory>
#include <set>

#include "components/Fake_Slider_Timer.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Slider_Pictures.h"
#include "platform/System_Colors.h"
#include "support/Wait_Limit.h"

namespace qrn {
namespace {

// Moves the pointer through the window's handle with no button held, so the slider gets a plain
// move event; `p` is in the slider's coordinates and is mapped into the window's.
void Hover(QWidget* w, QPoint p) { QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), p)); }

// A slider on a shown window with a fake timer, so repeated steps happen only when a test calls
// Advance. OnChange is counted and records each value it reports; OnChanged is only counted.
struct TSingle_Fixture {
  QWidget window;
  TOXT_Slider* slider;
  TFake_Slider_Timer* timer;
  int changes = 0, changeds = 0;
  std::set<int32_t> seen;

  TSingle_Fixture() {
    window.resize(220, 200);
    slider = new TOXT_Slider(&window);
    slider->move(10, 10);
    auto t = std::make_unique<TFake_Slider_Timer>();
    // The slider takes ownership of the timer; this raw pointer stays usable for as long as the
    // slider lives.
    timer = t.get();
    slider->Set_Timer(std::move(t));
    slider->OnChange = [this] {
      ++changes;
      seen.insert(slider->Value());
    };
    slider->OnChanged = [this] { ++changeds; };
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, qrn::test::Wait_Limit_Ms));
  }
};

TEST(OXT_Slider_Widget, Tiled_Ruler) {
  TSingle_Fixture f;
  const QImage& r = f.slider->Ruler_Bitmap();
  // 142 by 6: the ruler bitmap's size for the slider's default width, as built from the LW_H_RULER
  // tile.
  ASSERT_EQ(r.size(), QSize(142, 6));
  const QImage tile = Slider_Picture("LW_H_RULER");
  EXPECT_EQ(r.pixel(0, 0), Slider_Picture_Background);
  EXPECT_EQ(r.pixel(141, 5), Slider_Picture_Background);
  for (int x = 0; x < 142; ++x) {
    // Left edge, tiles of the middle columns, right edge.
    const int source = x < 8 ? x : x >= 140 ? x - 132 : 2 + (x - 2) % 6;
    for (int y = 0; y < 6; ++y) ASSERT_EQ(r.pixel(x, y), tile.pixel(source, y)) << x << "," << y;
  }
}

TEST(OXT_Slider_Widget, Paints_Thumb_Over_The_Ruler) {
  TSingle_Fixture f;
  f.slider->Set_Value(50);
  const QImage shot = f.slider->grab().toImage();
  const TSlider_Rect t = f.slider->Thumb_Rect();
  // Grey 192 at (Left + 3, Top + 6) shows the thumb was drawn over the ruler.
  EXPECT_EQ(shot.pixel(t.Left + 3, t.Top + 6), qRgb(192, 192, 192));
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ASSERT_NE(shot.pixel(x, y), Slider_Picture_Background) << x << "," << y;
  // Tick marks from the top of the points rectangle: every 10 on 135 pixels.
  const QColor text = To_QColor(clWindowText);
  // The tick at 0 still has ink 4 pixels below the top of the points rectangle. The tick at 10 has
  // ink at 2 pixels down but none at 3, so it is shorter.
  EXPECT_EQ(shot.pixelColor(f.slider->Value_To_Pixel(0) + 3, f.slider->Points_Rect().Top + 4), text);
  EXPECT_EQ(shot.pixelColor(f.slider->Value_To_Pixel(10) + 3, f.slider->Points_Rect().Top + 2), text);
  EXPECT_NE(shot.pixelColor(f.slider->Value_To_Pixel(10) + 3, f.slider->Points_Rect().Top + 3), text);
}

TEST(OXT_Slider_Widget, Mouse_Drag_Snaps_To_The_Increment) {
  TSingle_Fixture f;
  f.slider->Set_Range(1, 100);
  f.slider->Set_Increment(9);
  // Without soSmooth the dragged value snaps to steps of the increment.
  f.slider->Set_Options(f.slider->Options() - soSmooth);
  f.seen.clear();
  f.changes = 0;
  const TSlider_Rect t = f.slider->Thumb_Rect();
  const int y = t.Top + 6;
  QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(t.Left + 3, y));
  for (int x = 0; x < 150; ++x) QTest::mouseMove(f.slider, QPoint(x, y));
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(149, y));
  // Snapped values are the minimum plus multiples of 9: 1 + 9k for k = 1 to 11, ending at 1 + 99 =
  // 100. Moving left of the start leaves the value at 1, so it never reaches `seen`.
  std::set<int32_t> expected = {10, 19, 28, 37, 46, 55, 64, 73, 82, 91, 100};
  EXPECT_EQ(f.seen, expected);
  EXPECT_EQ(f.changes, 11);
  // The drag fires OnChange once per distinct value, but OnChanged only once, on release.
  EXPECT_EQ(f.changeds, 1);
  EXPECT_EQ(f.slider->Value(), 100);
}

TEST(OXT_Slider_Widget, Orientation_Swaps_Width_And_Height) {
  TSingle_Fixture f;
  f.slider->resize(150, 21);
  f.slider->Set_Orientation(soVertical);
  // Switching to vertical swaps the size: 150 by 21 becomes 21 by 150.
  EXPECT_EQ(f.slider->size(), QSize(21, 150));
  EXPECT_EQ(f.slider->Ruler_Bitmap().size(), QSize(6, 142));
  f.slider->setFocus();
  QTest::keyClick(f.slider, Qt::Key_Up);
  // Key_Up moves the value one step of 10.
  EXPECT_EQ(f.slider->Value(), 10);
  QTest::keyClick(f.slider, Qt::Key_Left);  // not a key of a vertical slider
  EXPECT_EQ(f.slider->Value(), 10);
  const QImage shot = f.slider->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(21, 150));
}

TEST(OXT_Slider_Widget, Buttonless_Move_Ends_A_Ruler_Press) {
  TSingle_Fixture f;
  f.slider->Set_Options(f.slider->Options() + soJump);
  // One pixel below the ruler's origin, at the pixel for value 80, which is away from the thumb.
  const QPoint at(f.slider->Value_To_Pixel(80), f.slider->Ruler_Origin().Y + 1);
  QTest::mousePress(f.slider, Qt::LeftButton, {}, at);
  // With soJump, a press on the ruler moves one step toward the point, 0 to 10, instead of jumping
  // there.
  EXPECT_EQ(f.slider->Value(), 10);
  f.timer->Advance(400);
  // Each 400 ms of the fake timer repeats one more step.
  EXPECT_EQ(f.slider->Value(), 20);
  // The release went elsewhere; the next move arrives without the button.
  QTest::mouseRelease(f.slider->window(), Qt::LeftButton, {}, QPoint(215, 195));
  f.changeds = 0;
  Hover(f.slider, QPoint(100, 30));
  EXPECT_FALSE(f.slider->Tracking());
  // A move without the button ends tracking and reports OnChanged once, so the timer makes no
  // further steps.
  EXPECT_EQ(f.changeds, 1);
  f.timer->Advance(1000);
  EXPECT_EQ(f.slider->Value(), 20);
}

TEST(OXT_Slider_Widget, Keys_And_Escape_Go_On) {
  TSingle_Fixture f;
  f.slider->setFocus();
  QTest::keyClick(f.slider, Qt::Key_End);
  EXPECT_EQ(f.slider->Value(), 100);
  QTest::keyClick(f.slider, Qt::Key_Left);
  // End goes to the maximum, and Left goes back one step of 10.
  EXPECT_EQ(f.slider->Value(), 90);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(f.slider, &escape);
  // Escape is left unaccepted, so it can reach the parent; each of the two keys reported one
  // OnChanged.
  EXPECT_FALSE(escape.isAccepted());
  EXPECT_EQ(f.changeds, 2);
}

// Every slider with its pictures on one form; the picture is written to $QRN_SLIDER_FORM_PNG when set.
TEST(OXT_Slider_Widget, Test_Form) {
  QWidget form;
  form.resize(420, 370);
  int y = 8;
  auto label = [&](const char* text) {
    auto* l = new QLabel(text, &form);
    l->setGeometry(8, y, 150, 20);
  };
  std::vector<TOXT_Level_Window_Slider*> lw;
  const char* names[] = {"Grey ramp", "Hue ramp", "Increasing colour"};
  // Makes one level/window slider per ruler kind; `names` holds three captions.
  for (size_t i = 0; i < LUT_Ruler_Kinds.size(); ++i) {
    label(names[i]);
    auto* s = new TOXT_Level_Window_Slider(&form);
    s->setGeometry(160, y - 8, 200, 40);
    s->Set_Options(
        {soShowFocus, soSmooth, soJump, soShowRangeLine, soToggleThumb, i == 1 ? soShowPoints : soShowFocus});
    if (i == 2) s->Set_Options(s->Options() + soAdjustMainThumb);
    s->Set_Ruler_Kind(LUT_Ruler_Kinds[i]);
    s->Set_Increment(1);
    s->Set_MaxValue(255);
    // Levels 100, 130 and 160, each with a window of 80.
    s->Set_Level_Window(100 + 30 * int(i), 80);
    lw.push_back(s);
    y += 44;
  }
  label("Plain ruler, bevel");
  auto* plain = new TOXT_Level_Window_Slider(&form);
  plain->setGeometry(160, y - 8, 200, 40);
  plain->Set_Ruler_Kind(si_Ruler);
  plain->Set_BevelStyle(bvLowered);
  plain->Set_Options(plain->Options() + soShowPoints);
  y += 44;
  label("Disabled");
  auto* off = new TOXT_Level_Window_Slider(&form);
  off->setGeometry(160, y - 8, 200, 40);
  off->Set_Options(off->Options() + soShowRangeLine);
  off->setEnabled(false);
  y += 44;
  label("Single slider");
  auto* single = new TOXT_Slider(&form);
  single->setGeometry(160, y - 8, 200, 40);
  single->Set_Value(35);
  y += 44;
  label("Button slider row");
  auto* row = new TOXT_Slider(&form);
  row->setGeometry(160, y - 4, 200, 21);
  row->Set_Value(70);
  y += 40;
  label("Button-slider-edit");
  auto* bse = new TOXT_Button_Slider_Edit(&form);
  bse->setGeometry(160, y - 6, 250, 29);
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(QColor(128, 128, 0));
  // A 16 by 16 olive glyph with a black diagonal from (3, 3) to (12, 12).
  for (int i = 3; i < 13; ++i) glyph.setPixel(i, i, qRgb(0, 0, 0));
  bse->Set_Button_Glyph(glyph);
  bse->Set_MinValue(1);
  bse->Set_MaxValue(100);
  bse->Set_Value(42);
  bse->Set_Button_Down(true);
  auto* vertical = new TOXT_Slider(&form);
  vertical->setGeometry(370, 8, 150, 40);
  vertical->Set_Orientation(soVertical);
  vertical->Set_Value(60);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qrn::test::Wait_Limit_Ms));
  lw[0]->setFocus();
  // The vertical slider's 150 by 40 geometry becomes 40 by 150.
  EXPECT_EQ(vertical->size(), QSize(40, 150));
  const QImage shot = form.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(420, 370));
  EXPECT_EQ(bse->Edit()->text(), QString("42"));
  // Any pixel left in the picture background colour would mean a picture was drawn without having
  // that colour replaced.
  for (int yy = 0; yy < shot.height(); ++yy)
    for (int xx = 0; xx < shot.width(); ++xx) ASSERT_NE(shot.pixel(xx, yy), Slider_Picture_Background);
  // The three ramps end in their own colours.
  auto ruler_end = [&](TOXT_Level_Window_Slider* s) {
    // Samples the ruler 2 pixels before its right end and 4 rows down, in form coordinates.
    return shot.pixel(s->x() + s->Ruler_Origin().X + s->Ruler_Size().Width - 2, s->y() + s->Ruler_Origin().Y + 4);
  };
  // The mask drops the alpha byte before comparing RGB.
  EXPECT_EQ(ruler_end(lw[0]) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(ruler_end(lw[1]) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(ruler_end(lw[2]) & 0xFFFFFF, 0xFFAAC8u);
  // The form picture is saved only when the variable is set, and saving must then succeed.
  if (const char* path = std::getenv("QRN_SLIDER_FORM_PNG")) {
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path)));
  }
}

}  // namespace
}  // namespace qrn
