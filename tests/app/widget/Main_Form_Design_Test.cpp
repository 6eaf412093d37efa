// The main window's controls as designed: ranges, steps and start values of the sliders and edits, the
// icon-only tab controls with hot tracking, and the application's hint timings.

#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/Main_Form_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct Main_Form_Design : ::testing::Test {
  fs::path dir;
  TScripted_Message_Sink sink;
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/qrn_design_XXXXXX";
    dir = ::mkdtemp(tmpl);
    // With the overwrite flag at 1, any value inherited from the environment is replaced, which
    // keeps the form's files inside dir.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    Set_Message_Sink(&sink);
    sink.default_result = mrNo;
  }
  void TearDown() override {
    // The sink is detached while the member still exists, so no later message reaches a destroyed
    // sink.
    Set_Message_Sink(nullptr);
    std::error_code ec;
    // This uses the error_code overload, so a failed removal cannot throw out of TearDown.
    fs::remove_all(dir, ec);
  }
};

TEST_F(Main_Form_Design, LevelWindowSlidersStartAtTheirDesignValues) {
  TMain_Form form({}, "/opt/qrn/qrn");
  struct Row {
    TOXT_Level_Window_Slider* s;
    int min, max, increment, level, window, left, right;
  };
  // Transparency_S has no designed increment: it keeps the control's default.
  const Row rows[] = {
      {form.Level_Window_S, 0, 255, 1, 128, 256, 0, 255},
      {form.Transparency_S, 0, 255, 10, 89, 79, 50, 128},
  };
  // SCOPED_TRACE names the control whose check failed.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s->objectName().toStdString());
    EXPECT_EQ(r.s->MinValue(), r.min);
    EXPECT_EQ(r.s->MaxValue(), r.max);
    EXPECT_EQ(r.s->Increment(), r.increment);
    EXPECT_EQ(r.s->Level(), r.level);
    EXPECT_EQ(r.s->Window(), r.window);
    EXPECT_EQ(r.s->Left_Value(), r.left);
    EXPECT_EQ(r.s->Right_Value(), r.right);
    // All the options are compared as one set, so an extra option fails the check just as a
    // missing one does.
    EXPECT_EQ(r.s->Options(),
              (T_Slider_Options{soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb}));
  }
  // The hint must agree with the start values listed in the row above.
  EXPECT_EQ(form.Level_Window_S->toolTip(), QStringLiteral("L: 128,  W: 256,  (0 ... [0 ... 255] ... 255)"));
  // One arrow key moves the level by one grey value, not by ten.
  QTest::keyClick(form.Level_Window_S, Qt::Key_Right);
  // The window stays 256, so the key moves only the level.
  EXPECT_EQ(form.Level_Window_S->Level(), 129);
  EXPECT_EQ(form.Level_Window_S->Window(), 256);
}

TEST_F(Main_Form_Design, ButtonSliderEditsAndSpinEditsStartAtTheirDesignValues) {
  TMain_Form form({}, "/opt/qrn/qrn");
  struct Row {
    TOXT_Button_Slider_Edit* c;
    int min, max, value, step;
    int toggle;  // 1 toggle, 0 plain, -1 not designed (the control's default)
    bool down;
  };
  // The true and false in the toggle column convert to 1 and 0 in the int field; -1 stays free to
  // mean not designed.
  const Row rows[] = {
      {form.Image_Selection_BSE, 1, 1, 1, 9, -1, false},
      {form.Axis_Axial_BSE, 1, 1, 1, 9, true, true},
      {form.Axis_Coronal_BSE, 1, 1, 1, 9, true, true},
      {form.Axis_Sagittal_BSE, 1, 1, 1, 9, true, true},
      {form.Axis_Transparency_BSE, 0, 100, 100, 9, true, true},
      {form.Clipping_Volume_Quality_BSE, 1, 1000, 20, 1, false, false},
      {form.Clipping_Rotating_Volume_Quality_BSE, 1, 1000, 20, 1, false, false},
      {form.Clipping_Plane_X_0_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_X_1_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Y_0_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Y_1_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Z_0_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Z_1_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Pitch_BSE, -90, 90, 0, 1, false, false},
      {form.Clipping_Turn_BSE, -90, 90, 0, 1, false, false},
      {form.Clipping_Roll_BSE, -90, 90, 0, 1, false, false},
      {form.Stereo_Eye_Distance_BSE, 1, 200, 100, 1, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.c->objectName().toStdString());
    EXPECT_EQ(r.c->MinValue(), r.min);
    EXPECT_EQ(r.c->MaxValue(), r.max);
    EXPECT_EQ(r.c->Value(), r.value);
    EXPECT_EQ(r.c->Slider_Increment(), r.step);
    // A nonzero group index counts as a toggle button, and -1 skips the check.
    if (r.toggle >= 0) {
      EXPECT_EQ(r.c->Button_Group_Index() != 0, r.toggle == 1);
    }
    EXPECT_EQ(r.c->Button_Down(), r.down);
  }
  struct Edit_Row {
    TOXT_Spin_Edit* e;
    int min, max, increment, value;
  };
  // MinValue = MaxValue: no range limit.
  const Edit_Row edits[] = {
      {form.Zoom_E, 0, 0, 1, 0},
      {form.Lighting_Ambient_E, 0, 100, 1, 25},
      {form.Lighting_Diffuse_E, 0, 100, 1, 80},
      {form.Level_Window_Level_E, 0, 0, 1, 0},
      {form.Level_Window_Window_E, 0, 0, 1, 0},
      {form.Level_Window_Left_E, 0, 0, 1, 0},
      {form.Level_Window_Right_E, 0, 0, 1, 0},
      {form.Transparency_Level_E, 0, 0, 1, 0},
      {form.Transparency_Window_E, 0, 0, 1, 0},
      {form.Transparency_Left_E, 0, 0, 1, 0},
      {form.Transparency_Right_E, 0, 0, 1, 0},
  };
  for (const Edit_Row& r : edits) {
    SCOPED_TRACE(r.e->objectName().toStdString());
    EXPECT_EQ(r.e->MinValue(), r.min);
    EXPECT_EQ(r.e->MaxValue(), r.max);
    EXPECT_EQ(r.e->Increment(), r.increment);
    EXPECT_EQ(r.e->Value(), r.value);
  }
}

TEST_F(Main_Form_Design, BothTabControlsShowIconsOnlyWithHotTracking) {
  TMain_Form form({}, "/opt/qrn/qrn");
  for (TOXT_Tab_Control* tc : {form.Viewer_TC, form.Image_Selection_TC}) {
    SCOPED_TRACE(tc->objectName().toStdString());
    EXPECT_FALSE(tc->Show_Tab_Text());
    EXPECT_TRUE(tc->HotTrack());
    // The ASSERT stops the test before tabs 0..2 are indexed if the count differs.
    ASSERT_EQ(tc->Tabs().Count(), 3);
    // The pointer is compared, so both controls must share the form's own image list.
    EXPECT_EQ(tc->Images(), &form.Image_List);
    // Streaming i names the tab whose image is missing.
    for (int i = 0; i < 3; ++i) EXPECT_GE(tc->Tab_Image_Index(i), 0) << i;
  }
  // The tab text is still held even though Show_Tab_Text is false.
  EXPECT_EQ(form.Image_Selection_TC->Tabs().Strings(), (QStringList{"Axial", "Coronal", "Sagittal"}));
  EXPECT_EQ(form.Image_Selection_TC->TabHints(), (QStringList{"Axial slice", "Coronal slice", "Sagittal slice"}));
}

TEST_F(Main_Form_Design, HintTimingsOfTheApplication) {
  TMain_Form form({}, "/opt/qrn/qrn");
  // Both widgets are polished first, so whatever setting comes into effect at polish time is in
  // place before it is read.
  form.ensurePolished();
  form.Level_Window_S->ensurePolished();
  const QStyle* style = QApplication::style();
  QToolTip::hideText();
  // The wake-up delay is read with no hint showing; if hiding takes longer than 3 s, the test
  // stops.
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  // 500 ms before a hint shows, 20 s shown.
  EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, form.Level_Window_S), 500);
  EXPECT_EQ(form.Level_Window_S->toolTipDuration(), 20000);
  EXPECT_EQ(form.File_Open_B->toolTipDuration(), 20000);
  // A control made later gets the same time.
  QWidget later(&form);
  // The later widget is polished too, so it is checked under the same conditions as the designed
  // controls.
  later.ensurePolished();
  EXPECT_EQ(later.toolTipDuration(), 20000);
  // While a hint is showing, the next one follows after 10 ms.
  form.show();
  QToolTip::showText(form.mapToGlobal(QPoint(20, 20)), QStringLiteral("Hint"), &form);
  ASSERT_TRUE(QToolTip::isVisible());
  // The same query now gives 10 ms, because a hint is visible.
  EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, form.Level_Window_S), 10);
  // The hint is hidden so that the next test starts with none showing.
  QToolTip::hideText();
}

}  // namespace
