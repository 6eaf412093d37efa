// The interface font: the control panel's edits and the status bar's panels hold their numbers.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "platform/Interface_Font.h"
#include "platform/Status_Bar_Unit.h"
#include "support/Scratch_Folder.h"

using namespace qrn;

namespace {

// The width an edit shows its text in: inside its frame and text margins, less the edit's own margin.
int Text_Room(const QLineEdit* e) {
  QStyleOptionFrame option;
  option.initFrom(e);
  option.rect = e->rect();
  option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
  const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).marginsRemoved(e->textMargins());
  return r.width() - 2 * 2;  // the line edit keeps 2 pixels on either side
}

struct Interface_Font_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_fonts"};
  QFont saved = QApplication::font();
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    QApplication::setFont(Interface_Font());
  }
  void TearDown() override { QApplication::setFont(saved); }
};

}  // namespace

TEST_F(Interface_Font_Fixture, IsCondensedDejaVuAtElevenPixels) {
  const QFontInfo info(Interface_Font());
  EXPECT_EQ(info.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(info.styleName().contains(QStringLiteral("Condensed"))) << info.styleName().toStdString();
  EXPECT_EQ(info.pixelSize(), 11);
}

TEST_F(Interface_Font_Fixture, EditsHoldTheirNumbers) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.show();
  QApplication::processEvents();
  const struct {
    const char* name;
    const QLineEdit* edit;
    const char* longest;
  } cases[] = {
      {"level", form.Level_Window_Level_E, "1064"},        {"window", form.Level_Window_Window_E, "1600"},
      {"left", form.Level_Window_Left_E, "-999"},          {"right", form.Level_Window_Right_E, "3071"},
      {"transparency", form.Transparency_Level_E, "4095"}, {"zoom", form.Zoom_E, "1197"},
      {"image", form.Image_Selection_BSE->Edit(), "1659"}, {"axial", form.Axis_Axial_BSE->Edit(), "1659"},
  };
  for (const auto& c : cases) {
    const int needed = QFontMetrics(c.edit->font()).horizontalAdvance(QString::fromLatin1(c.longest));
    EXPECT_LE(needed, Text_Room(c.edit)) << c.name << " " << c.longest;
  }
}

TEST_F(Interface_Font_Fixture, StatusPanelsHoldTheirTexts) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.resize(1600, 800);
  form.show();
  QApplication::processEvents();
  const struct {
    int panel;
    const char* longest;
  } cases[] = {
      {0, "248 / 248 : Position/Pixel"},
      {1, "358.9 / 358.9 : Position/mm"},
      {2, "512/512/1659 (512/512/512)  : Size (org.)"},
      {3, "0.70/0.70/0.70 (0.70/0.70/2.27)  : Voxelsize/mm (org.)"},
      {4, "16 : Bits/Pixel"},
      {6, "512 : Current index"},
  };
  const QFontMetrics m(form.Status_Bar->font());
  for (const auto& c : cases)
    EXPECT_LE(m.horizontalAdvance(QString::fromLatin1(c.longest)), form.Status_Bar->Text_Rect(c.panel).width())
        << c.longest;
}
