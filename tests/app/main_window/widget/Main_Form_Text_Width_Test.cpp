// The interface font: the control panel's edits and the status bar's panels hold their numbers.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/main_window/LUT_Kind_Combo_Box.h"
#include "app/main_window/Main_Form_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "platform/Interface_Font.h"
#include "platform/Status_Bar_Unit.h"
#include "support/Graphics_Notice_Filter.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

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
  form.show();
  form.resize(1600, 800);  // wider than the test screen, which a first placement is fitted to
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

namespace {

// The widest value an edit of the main window has to show: the study's sample range for the level/window
// and transparency edits (-32768 .. 65535), zooms up to 99999 %, slice and plane positions up to 9999,
// and the edit's own range for the others.
QString Widest_Value(const TMain_Form& form, const TOXT_Spin_Edit* e) {
  for (const TOXT_Spin_Edit* lw :
       {form.Level_Window_Level_E, form.Level_Window_Window_E, form.Level_Window_Left_E, form.Level_Window_Right_E,
        form.Transparency_Level_E, form.Transparency_Window_E, form.Transparency_Left_E, form.Transparency_Right_E})
    if (e == lw) return QStringLiteral("-32768");
  if (e == form.Zoom_E) return QStringLiteral("99999");
  for (const TOXT_Button_Slider_Edit* positions :
       {form.Image_Selection_BSE, form.Axis_Axial_BSE, form.Axis_Coronal_BSE, form.Axis_Sagittal_BSE,
        form.Clipping_Plane_X_0_BSE, form.Clipping_Plane_X_1_BSE, form.Clipping_Plane_Y_0_BSE,
        form.Clipping_Plane_Y_1_BSE, form.Clipping_Plane_Z_0_BSE, form.Clipping_Plane_Z_1_BSE})
    if (e == positions->Edit()) return QStringLiteral("9999");
  const QString low = QString::number(e->MinValue()), high = QString::number(e->MaxValue());
  const QFontMetrics m(e->font());
  return m.horizontalAdvance(low) > m.horizontalAdvance(high) ? low : high;
}


}  // namespace

// At the default size every numeric edit of the main window holds the widest value of its range, and no
// edit reaches past its row or into its neighbour.
TEST_F(Interface_Font_Fixture, EveryNumericEditHoldsItsWidestValue) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.resize(1000, 800);
  form.show();
  QApplication::processEvents();
  const QList<TOXT_Spin_Edit*> edits = form.findChildren<TOXT_Spin_Edit*>();
  ASSERT_EQ(edits.size(), 11 + 17);  // the eleven edits and those of the seventeen button-slider-edits
  for (TOXT_Spin_Edit* e : edits) {
    const QString widest = Widest_Value(form, e);
    const std::string name = e->objectName().toStdString() + " (" + e->parentWidget()->objectName().toStdString() + ") " +
                             widest.toStdString();
    EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(widest), Text_Room(e)) << name;
    QWidget* row = e->parentWidget();
    EXPECT_TRUE(QRect(QPoint(0, 0), row->size()).contains(e->geometry())) << name << " lies outside its row";
    for (QWidget* other : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (other != e && other->isVisibleTo(row)) {
        EXPECT_FALSE(other->geometry().intersects(e->geometry())) << name << " overlaps " << other->objectName().toStdString();
      }
  }
}

namespace {

// The width a label gives its text.
int Label_Room(const QLabel* l) { return l->contentsRect().width() - 2 * l->margin() - l->indent(); }

// The room the closed box of a combo box gives the text of its item beside the item's picture.
int Combo_Room(const QComboBox* c) {
  QStyleOptionComboBox option;
  option.initFrom(c);
  option.rect = c->rect();
  option.editable = c->isEditable();
  option.frame = c->hasFrame();
  const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
  const int picture = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
  return field.width() - picture;
}

// The files of a series written by the fixture script `script` into `dir`, in name order.
std::vector<std::string> Series(const std::string& dir, const std::string& script, const std::string& args) {
  const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/" + script + " '" +
                          dir + "' " + args + " > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The main window started on `files` at the default size 1000 x 800. A message is recorded, not shown (the
// offscreen platform's notice of no 3D textures is no fault).
struct TDefault_Size_Start {
  TScripted_Message_Sink sink;
  Graphics_Notice_Filter filter;
  std::unique_ptr<TMain_Form> form;
  explicit TDefault_Size_Start(const std::vector<std::string>& files) {
    filter.inner = &sink;
    Set_Message_Sink(&filter);
    form = std::make_unique<TMain_Form>(files, "/opt/qrn/qrn");
    form->show();
    form->showNormal();
    form->resize(1000, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Started(); }, qrn::test::Wait_Limit_Ms));
    QApplication::processEvents();
  }
  ~TDefault_Size_Start() {
    form.reset();
    Set_Message_Sink(nullptr);
  }
};

}  // namespace

// At the default size, with a CT series loaded, every text of the main window is whole: the labels, the
// status panels (in two rows where one cannot hold them), the closed combo boxes and the names of the
// information viewer's summary.
TEST_F(Interface_Font_Fixture, EveryTextIsWholeAtTheDefaultSize) {
  TDefault_Size_Start start(Series(scratch / "ct", "make_ct_phantom.py", "60 512"));
  TMain_Form& form = *start.form;
  ASSERT_TRUE(form.Data_Loaded);
  for (const auto& shown : start.sink.shown) ADD_FAILURE() << shown.caption << ": " << shown.text;
  ASSERT_EQ(form.width(), 1000);

  for (const QLabel* l : form.findChildren<QLabel*>()) {
    if (l->text().isEmpty() || !l->isVisibleTo(&form)) continue;
    EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), Label_Room(l)) << l->objectName().toStdString();
  }

  // Status panels, with the longest texts of this study: the mouse over its last pixel, slice 512. The bar
  // took its rows with the study, not once the mouse came over the picture.
  TStatus_Bar& bar = *form.Status_Bar;
  const QRect bar_at_load = bar.geometry();
  form.Show_Position(511, 511, 357.7, 357.7);
  bar.Set_Text(6, QStringLiteral("512 : Current index"));
  QApplication::processEvents();
  EXPECT_EQ(bar.geometry(), bar_at_load);
  const QFontMetrics m(bar.font());
  QRegion panels;
  for (int i = 0; i < bar.Panel_Count(); ++i) {
    const QString text = bar.Text(i);
    EXPECT_LE(m.horizontalAdvance(text), bar.Text_Rect(i).width()) << text.toStdString();
    EXPECT_TRUE(bar.rect().contains(bar.Panel_Rect(i))) << text.toStdString();
    EXPECT_FALSE(panels.intersects(bar.Panel_Rect(i))) << text.toStdString();
    panels += bar.Panel_Rect(i);
  }
  EXPECT_EQ(panels, QRegion(bar.rect()));  // the panels fill the bar
  // The bar stands at the window's bottom, below the viewer.
  EXPECT_EQ(bar.geometry().bottom(), form.height() - 1);
  EXPECT_EQ(bar.width(), form.width());
  const QWidget* viewer = form.Image_Viewer_Frame;
  EXPECT_LE(viewer->mapTo(&form, QPoint(0, viewer->height())).y(), bar.y());

  // The closed colour table box shows each kind's name whole; its list shows the whole names.
  for (QComboBox* c : form.findChildren<QComboBox*>()) {
    for (int i = 0; i < c->count(); ++i) {
      c->setCurrentIndex(i);
      const auto* kinds = dynamic_cast<TLUT_Kind_Combo_Box*>(c);
      const QString shown = kinds ? kinds->Shown_Text() : c->currentText();
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_LE(QFontMetrics(c->font()).horizontalAdvance(shown), Combo_Room(c))
          << c->objectName().toStdString() << ": " << shown.toStdString();
    }
  }

  // The summary's names end before the tab stop at which the values line up.
  form.Information_Viewer_Frame->Show_Data();
  const QTextDocument* doc = form.Information_Viewer_Frame->Text_RE->document();
  int names = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    ++names;
    const QList<QTextOption::Tab> stops = b.blockFormat().tabPositions();
    ASSERT_FALSE(stops.isEmpty());
    const QFont font = b.begin().fragment().charFormat().font();
    EXPECT_LT(QFontMetricsF(font).horizontalAdvance(text.left(tab)), stops.front().position) << text.toStdString();
  }
  EXPECT_GE(names, 10);
}

// At the default size with a CT head series open and the mouse over its picture, every panel shows its text
// whole, the file name's too, while the index panel stands empty.
TEST_F(Interface_Font_Fixture, FileNameWholeAtTheDefaultSize) {
  TDefault_Size_Start start(Series(scratch / "head", "make_ct_head.py", "32 24"));
  TMain_Form& form = *start.form;
  ASSERT_TRUE(form.Data_Loaded);
  ASSERT_EQ(form.Status_Bar->width(), 1000);
  // The mouse over the picture: both position panels show their numbers; the index panel stands empty.
  form.Show_Position(77, 178, 69.3, 160.2);
  ASSERT_TRUE(form.Status_Bar->Text(6).isEmpty());
  const QFontMetrics m(form.Status_Bar->font());
  ASSERT_EQ(form.Status_Bar->Text(5), QStringLiteral("head_001.dcm : Filename"));
  for (int i = 0; i < form.Status_Bar->Panel_Count(); ++i)
    EXPECT_LE(m.horizontalAdvance(form.Status_Bar->Text(i)), form.Status_Bar->Text_Rect(i).width())
        << form.Status_Bar->Text(i).toStdString();
}
