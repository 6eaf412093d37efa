// What both sliders show around their pictures: the background in the parent's colour (ParentColor) or
// their own, and the dotted focus rectangle whenever they have the focus.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "platform/System_Colors.h"
#include "support/Wait_Limit.h"

namespace qrn {
namespace {

struct TLook_Fixture {
  QWidget window;
  TOXT_Control_Panel* panel;
  TOXT_Level_Window_Slider* lw;
  TOXT_Slider* single;
  QPushButton* other;

  TLook_Fixture() {
    window.resize(400, 200);
    panel = new TOXT_Control_Panel(&window);
    panel->setGeometry(0, 0, 400, 200);
    lw = new TOXT_Level_Window_Slider(panel);
    lw->move(10, 10);
    single = new TOXT_Slider(panel);
    single->move(10, 70);
    other = new QPushButton(QStringLiteral("x"), panel);
    other->move(10, 150);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, qrn::test::Wait_Limit_Ms));
    QApplication::setActiveWindow(&window);
    other->setFocus(Qt::TabFocusReason);
  }
};

// Both sliders' (1, 1) lies outside the ruler, the thumbs and the focus rectangle.
QColor Background(QWidget* w) { return w->grab().toImage().pixelColor(1, 1); }

TEST(OXT_Slider_Look, BackgroundIsTheParentsColourUnlessTheSliderHasItsOwn) {
  TLook_Fixture f;
  for (QWidget* s : std::initializer_list<QWidget*>{f.lw, f.single}) {
    SCOPED_TRACE(s == f.lw ? "level/window" : "single");
    EXPECT_EQ(Background(s), To_QColor(clBtnFace));
  }
  f.panel->Set_Color(Make_Color(10, 120, 30));
  EXPECT_EQ(Background(f.lw), QColor(10, 120, 30));
  EXPECT_EQ(Background(f.single), QColor(10, 120, 30));
  // An own colour ends ParentColor; setting ParentColor again shows the parent's.
  EXPECT_TRUE(f.lw->ParentColor());
  f.lw->Set_Color(Make_Color(200, 40, 40));
  f.single->Set_Color(Make_Color(200, 40, 40));
  EXPECT_FALSE(f.lw->ParentColor());
  EXPECT_FALSE(f.single->ParentColor());
  EXPECT_EQ(Background(f.lw), QColor(200, 40, 40));
  EXPECT_EQ(Background(f.single), QColor(200, 40, 40));
  f.panel->Set_Color(clBtnFace);
  EXPECT_EQ(Background(f.lw), QColor(200, 40, 40));
  f.lw->Set_ParentColor(true);
  EXPECT_EQ(Background(f.lw), To_QColor(clBtnFace));
}

// The pixels in which two shots differ, and whether each lies on the outline of `r`.
struct TDiff {
  int on_outline = 0, elsewhere = 0;
};
TDiff Difference(const QImage& a, const QImage& b, const QRect& r) {
  TDiff d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      const bool outline = r.contains(x, y) && (x == r.left() || x == r.right() || y == r.top() || y == r.bottom());
      ++(outline ? d.on_outline : d.elsewhere);
    }
  return d;
}

TEST(OXT_Slider_Look, FocusRectangleAfterAMouseClickToo) {
  TLook_Fixture f;
  struct Case {
    QWidget* slider;
    QRect outline;  // bounds less 2 pixels left and right (level/window) or on every side (single)
    QPoint click;   // beside the ruler and the thumbs
  };
  const Case cases[] = {
      {f.lw, QRect(2, 0, 146, 40), QPoint(2, 38)},
      {f.single, QRect(2, 2, 146, 36), QPoint(146, 38)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider == f.lw ? "level/window" : "single");
    f.other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = c.slider->grab().toImage();
    QTest::mouseClick(c.slider, Qt::LeftButton, {}, c.click);
    ASSERT_TRUE(c.slider->hasFocus());
    const QImage with = c.slider->grab().toImage();
    const TDiff d = Difference(without, with, c.outline);
    // A dotted line: every other pixel of the outline, inverted where it lies on the background.
    EXPECT_GT(d.on_outline, c.outline.width());
    EXPECT_EQ(d.elsewhere, 0);
    const QColor face = To_QColor(clBtnFace);
    EXPECT_EQ(with.pixelColor(c.outline.left(), 20), QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));
    EXPECT_EQ(with.pixelColor(c.outline.left(), 21), face);
  }
}

}  // namespace
}  // namespace qrn
