#include "app/main_window/Main_Form_Unit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_DBGrid_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Platform_Unit.h"
#include "platform/Status_Bar_Unit.h"
#include "platform/Xdg_Paths.h"
#include "support/Graphics_Notice_Filter.h"
#include "support/Pydicom_Samples.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Every test gets its own XDG folders and a scripted message sink.
struct Main_Form_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_mainform"};
  const fs::path dir = scratch.Path();
  TScripted_Message_Sink sink;
  Graphics_Notice_Filter filter;
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    filter.inner = &sink;
    Set_Message_Sink(&filter);
    sink.default_result = mrNo;
  }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // A grey picture of width x height with the values 0, 10, 20, ...
  std::string Picture(const std::string& name, int width = 40, int height = 30) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int v = (x + y) * 10 % 256;
        img.setPixel(x, y, qRgb(v, v, v));
      }
    const std::string path = Path(name);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    return path;
  }

  // A DICOM file written by pydicom (the study's fixture script).
  std::string Dicom(const std::string& name, const std::string& args) {
    const std::string path = Path(name);
    const std::string cmd =
        std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_dicom.py '" + path + "' " + args;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }

  void Write_Settings_File(const std::string& text) {
    fs::create_directories(dir / "config" / "qrn");
    std::ofstream(dir / "config" / "qrn" / "qrn.ini") << text;
  }
  TIni_File Settings() const { return TIni_File((dir / "config" / "qrn" / "qrn.ini").string()); }

  static void Start(TMain_Form& form) {
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, 5000));
  }

  static std::vector<std::string> Visible_Groups(TMain_Form& form) {
    std::vector<QWidget*> shown;
    for (QWidget* w : Child_Controls(form.Control_1_P))
      if (w->isVisibleTo(form.Control_1_P)) shown.push_back(w);
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    std::vector<std::string> names;
    for (QWidget* w : shown) names.push_back(w->objectName().toStdString());
    return names;
  }
  static std::vector<std::string> Visible_Buttons(QWidget* row) {
    std::vector<QWidget*> shown;
    for (QWidget* w : Child_Controls(row))
      if (w->isVisibleTo(row)) shown.push_back(w);
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    std::vector<std::string> names;
    for (QWidget* w : shown) names.push_back(w->objectName().toStdString());
    return names;
  }
  static QString Panel(TMain_Form& form, int i) { return form.Status_Bar->Text(i); }
};

}  // namespace

// ---- layout and actions ----

TEST_F(Main_Form_Fixture, MainFormLayoutAndActionList) {
  TMain_Form form({}, "/opt/qrn/qrn");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("QRN - Orvantis"));
  EXPECT_EQ(form.minimumSize(), QSize(300, 300));
  EXPECT_EQ(form.size(), QSize(1000, 800));
  EXPECT_EQ(form.Control_0_P->width(), 224);
  EXPECT_FALSE(form.Display_P->isVisibleTo(&form));
  EXPECT_EQ(form.Status_Bar->Panel_Count(), 7);
  EXPECT_EQ(Panel(form, 0), QStringLiteral("- / - : Pixelposition"));
  EXPECT_EQ(Panel(form, 6), QStringLiteral("- : Current index"));
  for (QWidget* g : Child_Controls(form.Control_1_P)) EXPECT_FALSE(g->isVisibleTo(form.Control_1_P));
  EXPECT_EQ(Child_Controls(form.Control_1_P).size(), 14u);
  EXPECT_EQ(form.Viewer_TC->Tabs().Count(), 3);
  EXPECT_EQ(form.Viewer_TC->TabHints(), QStringList({"Image Viewer", "Volume Viewer", "Information Viewer"}));

  ASSERT_EQ(form.Action_List.size(), 64u);
  std::set<QString> names;
  int with_ctrl_s = 0;
  for (QAction* a : form.Action_List) {
    EXPECT_TRUE(names.insert(a->objectName()).second);
    EXPECT_FALSE(a->property("category").toString().isEmpty()) << a->objectName().toStdString();
    if (a->shortcut() == QKeySequence(QStringLiteral("Ctrl+S"))) ++with_ctrl_s;
  }
  EXPECT_EQ(with_ctrl_s, 1);
  EXPECT_EQ(form.File_Save_A->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  EXPECT_EQ(form.Zoom_1_1_A->text(), QStringLiteral("Zoom_1_1"));
  EXPECT_EQ(form.Camera_Rotate_A->text(), QStringLiteral("Rotate Camera"));
  EXPECT_EQ(form.Clipping_Rotating_Volume_Quality_A->text(), QStringLiteral("Rotating quality"));
  EXPECT_EQ(form.Tools_Grid_Visible_A->text(), QStringLiteral("Tools_Grid_Visible_A"));
  EXPECT_EQ(form.File_Open_A->toolTip(), QStringLiteral("Open medical file"));
  EXPECT_EQ(form.File_Open_A->property("category").toString(), QStringLiteral("File"));
  EXPECT_EQ(form.File_Quit_A->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
  EXPECT_EQ(form.Camera_Turn_Z_Axis_A->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(form.Level_Window_LUT_Kind_CB->count(), 3);
  EXPECT_EQ(form.Level_Window_LUT_Kind_CB->itemText(1), QStringLiteral("Color c.l.       (constant luminance)"));
}

TEST_F(Main_Form_Fixture, MainFormHelpWithoutABrowserIsReported) {
  Set_Url_Opener([](const std::string&) { return false; });
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.File_Help_A->trigger();
  }
  Set_Url_Opener({});
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].caption, "ERROR");
  EXPECT_NE(sink.shown[0].text.find(TMain_Form::Help_Url), std::string::npos);
}

TEST_F(Main_Form_Fixture, MainFormHelpGoesThroughTheOpener) {
  std::vector<std::string> opened;
  Set_Url_Opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.File_Help_A->trigger();
    form.Busy = true;  // a busy window ignores the action
    form.File_Help_A->trigger();
    form.Busy = false;
  }
  Set_Url_Opener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

// ---- start-up ----

TEST_F(Main_Form_Fixture, MainFormStartWithoutArgumentsAndEmptySettings) {
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_FALSE(form.Data_Loaded);
    EXPECT_FALSE(form.isMaximized());
    EXPECT_TRUE(form.Display_P->isVisible());
    EXPECT_EQ(form.Active_Viewer, 0);
    EXPECT_TRUE(form.Image_Viewer_Frame->isVisible());
    EXPECT_EQ(Visible_Groups(form), Viewer_Groups[0]);
    // No data: only the file group answers, its save and print buttons disabled.
    EXPECT_TRUE(form.File_GB->isEnabled());
    EXPECT_FALSE(form.Level_Window_GB->isEnabled());
    EXPECT_FALSE(form.File_Save_B->isEnabled());
    EXPECT_EQ(form.Level_Window_S->MinValue(), 0);
    EXPECT_EQ(form.Level_Window_S->MaxValue(), 255);
  }
  // The shut-down wrote every key in table order with its default.
  const TIni_File ini = Settings();
  const std::vector<std::string> all_keys = ini.Section_Keys("TMain_Form");
  // The form storage's keys come first (it saves before the settings are written).
  const std::vector<std::string> placement = {
      "FormVersion", "Flags",   "ShowCmd",           "PixelsPerInch",        "MinMaxPos",
      "NormPos",     "Visible", "Control_0_P_Width", "Open_Dialog_FileName", "Open_Dialog_InitialDir"};
  ASSERT_EQ(all_keys.size(), 51u + placement.size());
  EXPECT_EQ(std::vector<std::string>(all_keys.begin(), all_keys.begin() + 10), placement);
  const std::vector<std::string> keys(all_keys.begin() + 10, all_keys.end());
  for (int i = 0; i < 51; ++i) EXPECT_EQ(keys[size_t(i)], Setting_Keys[i].Name);
  EXPECT_EQ(ini.Read_String("TMain_Form", "Control_0_P_Width"), "224");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Files_ID"), "");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Active_Viewer_ID"), "0");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Image_Viewer_Level_Window_LR_Kind_ID"), "0");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Volume_Quality_ID"), "373");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Rotating_Volume_Quality_ID"), "64");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Transparency_Maximum_ID"), "128");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Gradient_Lighting_Ambient_Part_ID"), "10");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Stereoscopic_Eye_Distance_ID"), "100");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Axial_Enabled_ID"), "1");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Clipping_Plane_X0_ID"), "0");
}

TEST_F(Main_Form_Fixture, MainFormReopenQuestionNoEmptiesTheList) {
  const std::string pic = Picture("last.png");
  Write_Settings_File("[TMain_Form]\nFiles_ID=" + pic + "\nActive_Viewer_ID=1\n");
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    sink.answers = {mrNo};
    Start(form);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].caption, "Open last medical file");
    EXPECT_EQ(sink.shown[0].text, "Do you want to open the last medical file?");
    EXPECT_FALSE(form.Data_Loaded);
    EXPECT_TRUE(form.Open_Dialog.Files.empty());
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), "");
  // The stored volume viewer was not available: the image viewer was shown and 0 is stored.
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Active_Viewer_ID"), "0");
}

TEST_F(Main_Form_Fixture, MainFormReopenQuestionYesOpensTheList) {
  const std::string pic = Picture("last.png");
  Write_Settings_File("[TMain_Form]\nFiles_ID=" + pic + "\n");
  TMain_Form form({}, "/opt/qrn/qrn");
  sink.answers = {mrYes};
  Start(form);
  EXPECT_EQ(sink.shown.size(), 1u);
  EXPECT_TRUE(form.Data_Loaded);
}

TEST_F(Main_Form_Fixture, MainFormFileArgumentWithBlankOpensMaximised) {
  const std::string pic = Picture("my scans/a b,c.png");
  TMain_Form form({pic}, "/opt/qrn/qrn");
  Start(form);
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.Open_Dialog.Files, std::vector<std::string>{pic});
  EXPECT_EQ(form.Open_Dialog.InitialDir, Path("my scans"));
  EXPECT_EQ(Panel(form, 5), QStringLiteral("a b,c.png : Filename"));
}

TEST_F(Main_Form_Fixture, MainFormAssociationSwitchNoWritesNothing) {
  {
    TMain_Form form({"/s"}, "/opt/qrn/qrn");
    sink.answers = {mrNo};
    Start(form);
    ASSERT_GE(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].caption, "Associate DICOM (*.dcm) file extension");
    EXPECT_EQ(sink.shown[0].text, "Do you want to associate *.dcm files with QRN?");
    EXPECT_FALSE(form.Data_Loaded);
    EXPECT_TRUE(form.Open_Dialog.Files.empty());  // the switch is no file
  }
  EXPECT_FALSE(fs::exists(dir / "data" / "applications" / "qrn.desktop"));
  EXPECT_FALSE(fs::exists(dir / "config" / "mimeapps.list"));
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), "");
}

TEST_F(Main_Form_Fixture, MainFormAssociationSwitchYesRegisters) {
  TMain_Form form({"/S"}, "/opt/my qrn/qrn");
  sink.answers = {mrYes};
  Start(form);
  std::ifstream entry(dir / "data" / "applications" / "qrn.desktop");
  ASSERT_TRUE(entry.good());
  const std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("/opt/my qrn/qrn"), std::string::npos);
}

// The shell expands "qrn /data/series/*": every argument is a file of the list.
TEST_F(Main_Form_Fixture, MainFormEveryArgumentIsAFileOfTheList) {
  std::vector<std::string> files;
  fs::create_directories(dir / "series");
  for (int z = 0; z < 3; ++z) {
    files.push_back(Dicom("series/IM" + std::to_string(z),
                          "position=0\\0\\" + std::to_string(z) + " seed=" + std::to_string(10 * z)));
  }
  TMain_Form form(files, "/opt/qrn/qrn");
  Start(form);
  EXPECT_TRUE(sink.shown.empty());
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.Open_Dialog.Files, files);
  EXPECT_EQ(form.DICOM_Data->Dimension_Z, 3);
  EXPECT_EQ(form.Open_Dialog.InitialDir, Path("series"));
}

TEST_F(Main_Form_Fixture, MainFormFolderOrMissingArgumentIsReported) {
  const std::string pic = Picture("series/one.png");
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{Path("series")}, "\"" + Path("series") + "\" is a folder. Open the files of a series."},
      {{Path("series/none.dcm")}, "File \"" + Path("series/none.dcm") + "\" not found."},
      {{pic, Path("series/none.dcm")}, "File \"" + Path("series/none.dcm") + "\" not found."},
  };
  for (const auto& c : cases) {
    sink.shown.clear();
    TMain_Form form(c.arguments, "/opt/qrn/qrn");
    Start(form);
    ASSERT_EQ(sink.shown.size(), 1u) << c.text;
    EXPECT_EQ(sink.shown[0].caption, "ERROR");
    EXPECT_EQ(sink.shown[0].text, c.text);
    EXPECT_FALSE(form.Data_Loaded);
  }
}

// The stored view belongs to the stored file list: another study shows its own window, middle slice and
// fit, and the controls show what the picture is drawn with.
TEST_F(Main_Form_Fixture, MainFormStartShowsAnotherStudyWithItsOwnView) {
  const std::string ct = Dicom("ct.dcm", "rows=30 cols=40 frames=5 intercept=-1024 centers=40 widths=400");
  const std::string stored_view =
      "Image_Viewer_Slice_Kind_ID=0\nImage_Viewer_Position_ID=0\nImage_Viewer_Zoom_Factor_ID=1197\n"
      "Image_Viewer_Level_ID=128\nImage_Viewer_Window_ID=256\n";
  auto check_controls = [](TMain_Form& form) {
    TImage_Viewer_Frame* f = form.Image_Viewer_Frame;
    EXPECT_EQ(form.Level_Window_S->Level(), f->Level());
    EXPECT_EQ(form.Level_Window_S->Window(), f->Window());
    EXPECT_EQ(form.Level_Window_Level_E->Value(), f->Level());
    EXPECT_EQ(form.Level_Window_Window_E->Value(), f->Window());
    EXPECT_EQ(form.Image_Selection_BSE->Value(), f->Position() + 1);
    EXPECT_EQ(form.Zoom_E->Value(), Round_To_Int32(f->Zoom_Factor()));
  };
  {
    Write_Settings_File("[TMain_Form]\nFiles_ID=" + Path("other.dcm") + "\n" + stored_view);
    TMain_Form form({ct}, "/opt/qrn/qrn");
    Start(form);
    ASSERT_TRUE(form.Data_Loaded);
    TImage_Viewer_Frame* f = form.Image_Viewer_Frame;
    EXPECT_EQ(f->Level(), 1064);  // 40 in stored values
    EXPECT_EQ(f->Window(), 400);
    EXPECT_EQ(f->Position(), 2);
    EXPECT_NE(f->Zoom_Factor(), 1197);
    EXPECT_TRUE(f->Get_Active_Image()->Fit_Mode());
    check_controls(form);
  }
  {
    // The same list again: its stored view comes back.
    Write_Settings_File("[TMain_Form]\nFiles_ID=" + ct + "\n" + stored_view);
    TMain_Form form({ct}, "/opt/qrn/qrn");
    Start(form);
    TImage_Viewer_Frame* f = form.Image_Viewer_Frame;
    EXPECT_EQ(f->Level(), 128);
    EXPECT_EQ(f->Window(), 256);
    EXPECT_EQ(f->Position(), 0);
    EXPECT_EQ(f->Zoom_Factor(), 1197);
    check_controls(form);
  }
}

// A load that fails while no study is shown leaves the no-data state: the level/window group shows the
// no-data range with its thumbs, not the failed load's leftovers; only the file group answers.
TEST_F(Main_Form_Fixture, MainFormFailedLoadShowsTheNoDataValues) {
  const std::string text = Path("notes.txt");
  std::ofstream(text) << "this is not an image";
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  ASSERT_FALSE(form.Data_Loaded);
  form.Orientation_Flip_Horizontal_B->Set_Down(true);
  for (const std::vector<std::string>& files : {std::vector<std::string>{text}, {Path("missing.dcm")}}) {
    sink.shown.clear();
    form.Open_Files(files);
    ASSERT_FALSE(form.Data_Loaded);
    EXPECT_EQ(sink.shown.size(), files[0] == text ? 1u : 0u);  // a missing first file is not reported
    EXPECT_EQ(form.Level_Window_S->MinValue(), 0);
    EXPECT_EQ(form.Level_Window_S->MaxValue(), 255);
    EXPECT_EQ(form.Level_Window_S->Left_Value(), 0);
    EXPECT_EQ(form.Level_Window_S->Right_Value(), 255);
    EXPECT_EQ(form.Level_Window_Left_E->Value(), 0);
    EXPECT_EQ(form.Level_Window_Right_E->Value(), 255);
    EXPECT_EQ(form.Level_Window_Level_E->Value(), form.Level_Window_S->Level());
    EXPECT_EQ(form.Level_Window_Window_E->Value(), form.Level_Window_S->Window());
    EXPECT_TRUE(form.File_GB->isEnabled());
    EXPECT_FALSE(form.Level_Window_GB->isEnabled());
    EXPECT_FALSE(form.Image_Selection_GB->isEnabled());
    EXPECT_FALSE(form.File_Save_B->isEnabled());
    EXPECT_FALSE(form.Orientation_Flip_Horizontal_B->Down());
    for (int i = 2; i <= 5; ++i) EXPECT_TRUE(Panel(form, i).isEmpty()) << i;
    EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 1);
    EXPECT_EQ(form.Active_Viewer, 0);
  }
}

// A refused open leaves the study on screen as it was: its data, its viewers, its controls and its view.
TEST_F(Main_Form_Fixture, MainFormRefusedOpenKeepsTheStudyOnScreen) {
  std::vector<std::string> series;
  for (int z = 0; z < 3; ++z)
    series.push_back(Dicom("s" + std::to_string(z) + ".dcm",
                           "rows=6 cols=8 series=1.2.3.4 position=0\\0\\" + std::to_string(2 * z) +
                               " seed=" + std::to_string(10 * z) + " centers=30 widths=40"));
  const std::string other = Dicom("other.dcm", "rows=6 cols=8 series=9.9.9 position=0\\0\\6");
  const std::string tilted = Dicom("tilted.dcm", "rows=6 cols=8 series=1.2.3.4 position=0\\0\\6 "
                                                 "orientation=1\\0\\0\\0\\0\\1");
  const std::string text = Path("notes.txt");
  std::ofstream(text) << "this is not an image";
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files(series);
  ASSERT_TRUE(form.Data_Loaded);
  QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(2).center());
  ASSERT_EQ(form.Active_Viewer, 2);
  QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(0).center());
  ASSERT_EQ(form.Active_Viewer, 0);
  // A view of the user's own.
  form.Image_Viewer_Frame->Set_Position(2);
  form.Level_Window_S->Set_Level_Window(50, 20);
  QTest::mouseClick(form.Orientation_Flip_Horizontal_B, Qt::LeftButton);  // the cell flipped
  ASSERT_TRUE(form.Orientation_Flip_Horizontal_B->Down());
  form.Update_Controls();
  const T_DICOM_Data* study = form.DICOM_Data;
  const int32_t level = form.Image_Viewer_Frame->Level(), window = form.Image_Viewer_Frame->Window();
  const QString size_panel = Panel(form, 2), name_panel = Panel(form, 5);
  const int rows = form.Information_Viewer_Frame->Mem_Grid->model()->rowCount();
  ASSERT_GT(rows, 10);

  const struct {
    const char* what;
    std::vector<std::string> files;
    const char* message;  // nullptr: none
  } cases[] = {
      {"another series", {series[0], series[1], other}, "File integrity failed. Files do not belong to one volume."},
      {"another orientation", {series[0], tilted}, "File integrity failed. Files do not belong to one volume."},
      {"not an image", {text}, nullptr},
      {"a missing file", {Path("missing.dcm")}, nullptr},
      {"nothing", {}, nullptr},
  };
  for (const auto& c : cases) {
    sink.shown.clear();
    form.Open_Files(c.files);
    ASSERT_TRUE(form.Data_Loaded) << c.what;
    if (c.message) {
      ASSERT_EQ(sink.shown.size(), 1u) << c.what;
      EXPECT_EQ(sink.shown[0].text, c.message) << c.what;
    }
    EXPECT_EQ(form.DICOM_Data, study) << c.what;
    EXPECT_EQ(study->Dimension_Z, 3) << c.what;
    EXPECT_EQ(study->File_List, series) << c.what;
    EXPECT_EQ(form.Image_Viewer_Frame->Study(), study) << c.what;
    EXPECT_EQ(form.Information_Viewer_Frame->Study(), study) << c.what;
    EXPECT_EQ(form.Image_Viewer_Frame->Position(), 2) << c.what;
    EXPECT_EQ(form.Image_Viewer_Frame->Level(), level) << c.what;
    EXPECT_EQ(form.Image_Viewer_Frame->Window(), window) << c.what;
    EXPECT_EQ(form.Level_Window_S->Level(), level) << c.what;
    EXPECT_EQ(form.Image_Selection_BSE->Value(), 3) << c.what;
    EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 3) << c.what;
    EXPECT_TRUE(form.Level_Window_GB->isEnabled()) << c.what;
    EXPECT_TRUE(form.File_Save_B->isEnabled()) << c.what;
    EXPECT_TRUE(form.Orientation_Flip_Horizontal_B->Down()) << c.what;
    EXPECT_EQ(Panel(form, 2), size_panel) << c.what;
    EXPECT_EQ(Panel(form, 5), name_panel) << c.what;
    EXPECT_EQ(form.Information_Viewer_Frame->Mem_Grid->model()->rowCount(), rows) << c.what;
    EXPECT_EQ(form.Active_Viewer, 0) << c.what;
  }
  // The next good open replaces the study and shows it with its own first view.
  form.Open_Files({other});
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.DICOM_Data->File_List, std::vector<std::string>{other});
  EXPECT_EQ(form.Image_Viewer_Frame->Study(), form.DICOM_Data);
  EXPECT_FALSE(form.Orientation_Flip_Horizontal_B->Down());
  EXPECT_EQ(Panel(form, 5), QStringLiteral("other.dcm : Filename"));
}

// A picture or a single slice is no volume: a stored coronal or sagittal view shows it axial.
TEST_F(Main_Form_Fixture, MainFormOneSliceIsShownAxialWhateverWasStored) {
  const std::string pic = Picture("flat.png", 40, 30);
  Write_Settings_File("[TMain_Form]\nFiles_ID=" + pic + "\nImage_Viewer_Slice_Kind_ID=1\n");
  TMain_Form form({pic}, "/opt/qrn/qrn");
  Start(form);
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.Image_Viewer_Frame->Slice_Kind(), 0);
  EXPECT_EQ(form.Image_Viewer_Frame->Get_Active_Image()->Bitmap().Height(), 30);
  EXPECT_EQ(form.Image_Selection_TC->TabIndex(), 0);
}

// ---- settings ----

TEST_F(Main_Form_Fixture, MainFormSettingsKeepForeignKeysAndFallBack) {
  Write_Settings_File(
      "[TMain_Form]\nControl_0_P.Width=250\nActive_Viewer_ID=7\nImage_Viewer_Layout_Kind_ID=9\n"
      "Image_Viewer_Level_Window_LR_Kind_ID=1\n[TFile_Selection_Form]\nLeft=12\n");
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    EXPECT_EQ(form.Active_Viewer, 0);
    EXPECT_TRUE(form.Level_Window_S->Options().Contains(soAdjustMainThumb));
    EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 1);
  }
  const TIni_File ini = Settings();
  EXPECT_EQ(ini.Read_String("TMain_Form", "Control_0_P.Width"), "250");
  EXPECT_EQ(ini.Read_String("TFile_Selection_Form", "Left"), "12");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Active_Viewer_ID"), "0");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Image_Viewer_Layout_Kind_ID"), "1");
  EXPECT_EQ(ini.Read_String("TMain_Form", "Image_Viewer_Level_Window_LR_Kind_ID"), "1");
}

TEST_F(Main_Form_Fixture, MainFormSettingsRoundTripFileListAndImageViewer) {
  const std::string a = Picture("dir with blank/one.png");
  {
    TMain_Form form({a}, "/opt/qrn/qrn");
    Start(form);
    ASSERT_TRUE(form.Data_Loaded);
    form.Open_Dialog.Files = {a, Path("q\"uote.png")};
    form.Layout_4_A->trigger();
    form.Image_Viewer_Frame->Set_Grid_Enabled(true);
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), "\"" + a + "\",\"" + Path("q\"\"uote.png") + "\"");
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Image_Viewer_Layout_Kind_ID"), "3");
  TMain_Form again({}, "/opt/qrn/qrn");
  sink.answers = {mrNo};
  Start(again);
  ASSERT_EQ(sink.shown.size(), 1u);  // the reopen question
  {
    TMain_Form third({}, "/opt/qrn/qrn");
    sink.answers = {mrYes};
    // The list read back is the list written.
    third.Read_Start_Settings();
    EXPECT_EQ(third.Open_Dialog.Files, (std::vector<std::string>{a, Path("q\"uote.png")}));
  }
}

TEST_F(Main_Form_Fixture, MainFormPlacementAndPanelWidthSurviveARestart) {
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    form.setGeometry(30, 40, 900, 700);
    form.Control_0_P->resize(260, form.Control_0_P->height());
    form.Open_Dialog.InitialDir = "/data/ct";
    form.close();
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "NormPos"), "30,40,930,740");
  {
    TMain_Form again({}, "/opt/qrn/qrn");
    Start(again);
    EXPECT_EQ(again.geometry(), QRect(30, 40, 900, 700));
    EXPECT_EQ(again.Control_0_P->width(), 260);
    EXPECT_EQ(again.Viewer_TC->width(), 260 - 2 * (again.Viewer_TC->x()));  // the panel's content follows
    EXPECT_EQ(again.Open_Dialog.InitialDir, "/data/ct");
  }
  // Stored on a screen that is gone: back on the primary screen, the panel width kept.
  TIni_File ini = Settings();
  ini.Write_String("TMain_Form", "NormPos", "4000,3000,4900,3700");
  ini.Save();
  TMain_Form moved({}, "/opt/qrn/qrn");
  Start(moved);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(moved.geometry()));
  EXPECT_EQ(moved.Control_0_P->width(), 260);
}

TEST_F(Main_Form_Fixture, MainFormSettingsWriteErrorIsReportedAndShutDownGoesOn) {
  if (::geteuid() == 0) {
    // Root writes into read-only folders; make the settings folder a file instead.
  }
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "qrn") << "not a folder";
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    sink.shown.clear();
  }
  // The form storage, the settings and the information viewer's column layout each report that they
  // could not write.
  ASSERT_EQ(sink.shown.size(), 3u);
  EXPECT_EQ(sink.shown[1].caption, "ERROR");
  for (const auto& shown : sink.shown) EXPECT_NE(shown.text.find("qrn.ini"), std::string::npos);
}

// ---- opening ----

TEST_F(Main_Form_Fixture, MainFormOpeningAPictureRefusesTheVolumeViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png", 40, 30)});
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.Active_Viewer, 0);
  EXPECT_FALSE(form.Image_Selection_GB->isEnabled());
  EXPECT_TRUE(form.Level_Window_GB->isEnabled());
  EXPECT_TRUE(form.File_Save_B->isEnabled());
  EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 1);
  EXPECT_EQ(form.Axis_Coronal_BSE->MaxValue(), 30);
  EXPECT_EQ(form.Axis_Sagittal_BSE->MaxValue(), 40);
  EXPECT_EQ(form.Level_Window_S->MinValue(), form.DICOM_Data->Minimum_Value);
  EXPECT_EQ(form.Level_Window_S->MaxValue(), form.DICOM_Data->Maximum_Value);
  EXPECT_EQ(Panel(form, 2), QStringLiteral("40/30/1 (40/30/1)  : Size (org.)"));
  EXPECT_EQ(Panel(form, 4), QStringLiteral("8 : Bits/Pixel"));
  EXPECT_EQ(Panel(form, 5), QStringLiteral("p.png : Filename"));
  // The volume tab is refused by click and by key.
  const QRect tab = form.Viewer_TC->Tab_Rect(1);
  QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, tab.center());
  EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);
  // The keys ask about the tab they move to, and that tab is refused as well.
  std::vector<int> asked;
  auto original = form.Viewer_TC->OnChanging;
  form.Viewer_TC->OnChanging = [&](TOXT_Custom_Tab_Control* tc, bool& allow) {
    asked.push_back(tc->Changing_Tab());
    original(tc, allow);
  };
  QTest::keyClick(form.Viewer_TC, Qt::Key_Right);
  EXPECT_NE(std::find(asked.begin(), asked.end(), 1), asked.end());
  EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);
  EXPECT_EQ(form.Active_Viewer, 0);
  EXPECT_TRUE(form.Image_Viewer_Frame->isVisible());
  // The information tab is allowed with data.
  asked.clear();
  QTest::keyClick(form.Viewer_TC, Qt::Key_F, Qt::AltModifier);  // "In&formation"
  EXPECT_NE(std::find(asked.begin(), asked.end(), 2), asked.end());
  EXPECT_EQ(form.Viewer_TC->TabIndex(), 2);
  EXPECT_EQ(form.Active_Viewer, 2);
  EXPECT_FALSE(form.Image_Viewer_Frame->isVisible());
  EXPECT_TRUE(form.Information_Viewer_Frame->isVisible());
  EXPECT_EQ(Visible_Groups(form), Viewer_Groups[2]);
}

TEST_F(Main_Form_Fixture, MainFormInformationTabShowsEveryLoadAndKeepsItsSplitter) {
  const std::string file = Copy_Pydicom_Sample("CT_small.dcm", Path("CT_small.dcm"));
  ASSERT_FALSE(file.empty()) << "python3-pydicom is needed";
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    // Without data the viewer says so.
    EXPECT_TRUE(form.Information_Viewer_Frame->Text_RE->toPlainText().endsWith(QStringLiteral("No data available")));
    form.Open_Files({file});
    ASSERT_TRUE(form.Data_Loaded);
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(2).center());
    EXPECT_EQ(form.Active_Viewer, 2);
    EXPECT_TRUE(form.Information_Viewer_Frame->isVisible());
    QAbstractItemModel* m = form.Information_Viewer_Frame->Mem_Grid->model();
    ASSERT_GT(m->rowCount(), 100);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("0002"));
    EXPECT_TRUE(form.Information_Viewer_Frame->Text_RE->toPlainText().contains(QStringLiteral("Modality\t : CT")));
    form.Information_Viewer_Frame->Set_Text_Width(333);
    // A failed load leaves the shown header as it was.
    const int rows = m->rowCount();
    form.Open_Files({Path("missing.dcm")});
    EXPECT_EQ(m->rowCount(), rows);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("0002"));
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Information_Viewer_Splitter_ID"), "333");
  TMain_Form again({}, "/opt/qrn/qrn");
  Start(again);
  EXPECT_EQ(again.Information_Viewer_Frame->Text_Width(), 333);
}

TEST_F(Main_Form_Fixture, MainFormOpeningATinyVolume) {
  const std::string file = Dicom("vol.dcm",
                                 "rows=4 cols=5 frames=3 spacing=0.5\\\\0.5 spacing_between=2 "
                                 "centers=40\\\\100 widths=80\\\\50");
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({file});
  ASSERT_TRUE(form.Data_Loaded);
  const T_DICOM_Data& d = *form.DICOM_Data;
  EXPECT_TRUE(d.Is_Volume);
  EXPECT_TRUE(form.Image_Selection_GB->isEnabled());
  EXPECT_EQ(Panel(form, 2), QStringLiteral("5/4/12 (5/4/3)  : Size (org.)"));
  EXPECT_EQ(Panel(form, 3), QStringLiteral("0.50/0.50/0.50 (0.50/0.50/2.00)  : Voxelsize/mm (org.)"));
  EXPECT_EQ(Panel(form, 4), QStringLiteral("16 : Bits/Pixel"));
  EXPECT_EQ(Panel(form, 5), QStringLiteral("vol.dcm : Filename"));
  EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 3);
  EXPECT_EQ(form.Axis_Coronal_BSE->MaxValue(), 4);
  EXPECT_EQ(form.Axis_Sagittal_BSE->MaxValue(), 5);
  EXPECT_EQ(form.Clipping_Plane_Z_1_BSE->MaxValue(), 12);
  EXPECT_EQ(form.Image_Selection_BSE->MaxValue(), 3);
  // The first stored window is applied; reset steps W1 -> W2 -> whole range -> W1.
  EXPECT_EQ(form.Preset_Index, 0);
  EXPECT_EQ(form.Level_Window_S->Level(), 40);
  EXPECT_EQ(form.Level_Window_S->Window(), 80);
  EXPECT_EQ(form.Image_Viewer_Frame->Level(), 40);
  form.Level_Window_Reset_A->trigger();
  EXPECT_EQ(form.Level_Window_S->Level(), 100);
  EXPECT_EQ(form.Level_Window_S->Window(), 50);
  EXPECT_EQ(form.Level_Window_Level_E->Value(), 100);
  EXPECT_EQ(form.Image_Viewer_Frame->Window(), 50);
  form.Level_Window_Reset_A->trigger();
  EXPECT_EQ(form.Preset_Index, -1);
  EXPECT_EQ(form.Level_Window_S->Left_Value(), d.Minimum_Value);
  EXPECT_EQ(form.Level_Window_S->Right_Value(), d.Maximum_Value);
  form.Level_Window_Reset_A->trigger();
  EXPECT_EQ(form.Level_Window_S->Level(), 40);

  // Without OpenGL the volume viewer was announced as disabled, once, and its tab stays refused; the 2D
  // viewer works.
  ASSERT_EQ(filter.notices.size(), 1u);
  EXPECT_EQ(filter.notices[0].text, "The graphics card does not support 3D textures - Volume Rendering disabled.");
  EXPECT_FALSE(form.Volume_Viewer_Frame->Textures_3D_Supported);
  EXPECT_EQ(form.Volume_Viewer_Frame->Volume_GL_Scene_Viewer, nullptr);
  QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
  EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);
  EXPECT_EQ(form.Active_Viewer, 0);
  EXPECT_FALSE(form.DICOM_Data->Textures_Available);
  EXPECT_FALSE(fs::exists(form.DICOM_Data->Texture_File_Name(1)));

  // Orientation tabs: the image position control follows the orientation.
  form.Image_Selection_TC->Set_TabIndex(2);
  form.Image_Selection_TCChange();
  EXPECT_EQ(form.Image_Viewer_Frame->Slice_Kind(), 2);
  EXPECT_EQ(form.Image_Selection_BSE->MaxValue(), 5);

  // A failed load after a good one keeps the study, its controls and its flips.
  form.Orientation_Flip_Horizontal_B->Set_Down(true);
  form.Open_Files({Path("missing.dcm")});
  EXPECT_TRUE(form.Data_Loaded);
  EXPECT_EQ(&d, form.DICOM_Data);
  EXPECT_TRUE(form.Level_Window_GB->isEnabled());
  EXPECT_TRUE(form.Image_Selection_GB->isEnabled());
  EXPECT_TRUE(form.File_Save_B->isEnabled());
  EXPECT_TRUE(form.Orientation_Flip_Horizontal_B->Down());
  EXPECT_EQ(Panel(form, 5), QStringLiteral("vol.dcm : Filename"));
  EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 3);
  EXPECT_EQ(form.Image_Viewer_Frame->Slice_Kind(), 2);
  EXPECT_TRUE(sink.shown.empty());  // a missing first file is not reported
}

// ---- switching, level/window, transparency ----

TEST_F(Main_Form_Fixture, MainFormRefusesEveryTabWithoutData) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  for (int t : {1, 2}) {
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(t).center());
    EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);
  }
  bool allow = true;
  form.Viewer_TCChanging(0, allow);
  EXPECT_FALSE(allow);
}

TEST_F(Main_Form_Fixture, MainFormGroupAndButtonOrderPerViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  EXPECT_EQ(Visible_Groups(form), Viewer_Groups[0]);
  EXPECT_EQ(Visible_Buttons(form.File_Open_B->parentWidget()), Viewer_File_Buttons[0]);
  EXPECT_EQ(Visible_Buttons(form.Tools_Grid_Visible_B->parentWidget()), Viewer_Tool_Buttons[0]);
  // The groups stand below each other and the panel ends with the last one.
  const std::vector<QWidget*> kids = Child_Controls(form.Control_1_P);
  QWidget* last = form.Level_Window_GB;
  EXPECT_EQ(form.Control_1_P->height(), last->y() + last->height() + 2);
  EXPECT_GT(form.Level_Window_GB->y(), form.Tools_GB->y());
}

TEST_F(Main_Form_Fixture, MainFormControlsAreRewrittenFromTheViewers) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  form.Level_Window_S->Set_Level_Window(100, 60);  // through the slider's change event
  EXPECT_EQ(form.Image_Viewer_Frame->Level(), 100);
  EXPECT_EQ(form.Level_Window_Window_E->Value(), 60);
  EXPECT_EQ(form.Level_Window_Left_E->Value(), form.Level_Window_S->Left_Value());
  // Writing the other viewer's controls and coming back shows the same values.
  form.Active_Viewer = 1;
  form.Update_Controls();
  EXPECT_EQ(form.Level_Window_S->Level(), form.Volume_Viewer_State.Level);
  EXPECT_NE(form.Level_Window_S->Level(), 100);
  form.Active_Viewer = 0;
  form.Update_Controls();
  EXPECT_EQ(form.Level_Window_S->Level(), 100);
  EXPECT_EQ(form.Level_Window_S->Window(), 60);
  EXPECT_EQ(form.Level_Window_Level_E->Value(), 100);
  // The lookup-table kind set from code runs no handler; the user's choice does.
  form.Image_Viewer_Frame->Set_LUT_Kind(2);
  form.Update_Controls();
  EXPECT_EQ(form.Level_Window_LUT_Kind_CB->currentIndex(), 2);
  EXPECT_EQ(form.Level_Window_S->Ruler_Kind(), si_Ruler_Increasing_Color);
  // Inversion follows the button.
  form.Level_Window_Inversion_B->Set_Down(true);
  form.Level_Window_Invert_Color_A->trigger();
  EXPECT_TRUE(form.Image_Viewer_Frame->Inverted_Color());
  // A typed left value equal to the slider's changes nothing.
  const int level = form.Level_Window_S->Level();
  form.Level_Window_Left_E->Set_Value(form.Level_Window_S->Left_Value());
  EXPECT_EQ(form.Level_Window_S->Level(), level);
  form.Level_Window_Left_E->Set_Value(form.Level_Window_S->Left_Value() - 10);
  EXPECT_EQ(form.Level_Window_Level_E->Value(), form.Level_Window_S->Level());
  EXPECT_EQ(form.Image_Viewer_Frame->Window(), form.Level_Window_S->Window());
}

// Each of the eight edits moves its slider by the value typed, the slider's other edits follow, and the
// values reach the active viewer (the image viewer's cell; the volume viewer's settings); not while busy.
TEST_F(Main_Form_Fixture, MainFormEachSliderEditMovesItsSlider) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  TOXT_Level_Window_Slider* sliders[2] = {form.Level_Window_S, form.Transparency_S};
  TOXT_Spin_Edit* edits[2][4] = {
      {form.Level_Window_Level_E, form.Level_Window_Window_E, form.Level_Window_Left_E, form.Level_Window_Right_E},
      {form.Transparency_Level_E, form.Transparency_Window_E, form.Transparency_Left_E, form.Transparency_Right_E}};
  const int typed[4] = {130, 80, 80, 170};
  for (int g = 0; g < 2; ++g)
    for (int which = 0; which < 4; ++which) {
      form.Active_Viewer = uint8_t(g);
      sliders[g]->Set_Level_Window(120, 60);  // the edits follow through the slider's change event
      edits[g][which]->Set_Value(typed[which]);
      const TOXT_Level_Window_Slider& s = *sliders[g];
      const int now[4] = {s.Level(), s.Window(), s.Left_Value(), s.Right_Value()};
      EXPECT_EQ(now[which], typed[which]) << g << " " << which;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(edits[g][k]->Value(), now[k]) << g << " " << which << " " << k;
      const TVolume_Viewer_Settings& v = form.Volume_Viewer_State;
      EXPECT_EQ(g == 0 ? form.Image_Viewer_Frame->Window() : v.Transparency_Left, now[g == 0 ? 1 : 2]);
      EXPECT_EQ(g == 0 ? form.Image_Viewer_Frame->Level() : v.Transparency_Right, now[g == 0 ? 0 : 3]);
    }
  form.Busy = true;
  form.Transparency_Level_E->Set_Value(140);
  EXPECT_NE(form.Transparency_S->Level(), 140);
  form.Busy = false;
}

TEST_F(Main_Form_Fixture, MainFormPresetsWithoutStoredWindowsKeepTheWholeRange) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  const T_DICOM_Data& d = *form.DICOM_Data;
  for (int i = 0; i < 3; ++i) {
    form.Level_Window_Reset_A->trigger();
    EXPECT_EQ(form.Preset_Index, -1);
    EXPECT_EQ(form.Level_Window_S->Left_Value(), d.Minimum_Value);
    EXPECT_EQ(form.Level_Window_S->Right_Value(), d.Maximum_Value);
  }
}

TEST_F(Main_Form_Fixture, MainFormTransparencyResetIsTheMiddleHalf) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  form.DICOM_Data->Minimum_Value = 0;
  form.DICOM_Data->Maximum_Value = 1000;
  form.Transparency_S->Set_Range(0, 1000);
  form.Transparency_Reset_A->trigger();
  EXPECT_EQ(form.Transparency_S->Left_Value(), 250);
  EXPECT_EQ(form.Transparency_S->Right_Value(), 750);
  EXPECT_EQ(form.Volume_Viewer_State.Transparency_Left, 250);
  EXPECT_EQ(form.Volume_Viewer_State.Transparency_Right, 750);
}

TEST_F(Main_Form_Fixture, MainFormStatusReadOuts) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.Show_Position(12, 7, 6.0, 3.5);
  EXPECT_EQ(Panel(form, 0), QStringLiteral("12 / 7 : Position/Pixel"));
  EXPECT_EQ(Panel(form, 1).right(14), QStringLiteral(" : Position/mm"));
  form.Show_Position(-1, 0, 0, 0);
  EXPECT_EQ(Panel(form, 0), QStringLiteral("- / - : Position/Pixel"));
  EXPECT_EQ(Panel(form, 1), QStringLiteral("- / - : Position/mm"));
  form.Show_Frames_Per_Second(-1);
  EXPECT_TRUE(Panel(form, 6).isEmpty());
}

TEST_F(Main_Form_Fixture, MainFormCloseDuringALoadWaitsForItsEnd) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  const std::string pic = Picture("p.png");
  // A status window whose progress step tries to close the main window, as a click would.
  struct TClosing_Status : IStatus_Window {
    TMain_Form* form;
    bool* closed_inside;
    void Set_Title(const std::string&) override {}
    void Set_Status_Text(const std::string&) override {}
    void Set_Progress(int32_t) override {
      form->close();
      *closed_inside = !form->isVisible();
    }
  };
  bool closed_inside = true;
  form.DICOM_Data->Status_Window_Factory = [&](bool) {
    auto s = std::make_unique<TClosing_Status>();
    s->form = &form;
    s->closed_inside = &closed_inside;
    return std::unique_ptr<IStatus_Window>(std::move(s));
  };
  form.Open_Files({pic});
  EXPECT_TRUE(form.Data_Loaded);
  EXPECT_FALSE(closed_inside);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
}

TEST_F(Main_Form_Fixture, MainFormWheelOverAnyControlGoesToTheImageViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  form.Zoom_1_1_A->trigger();
  ASSERT_EQ(form.Zoom_E->Value(), 100);
  const int left = form.Level_Window_Left_E->Value();
  QWheelEvent wheel(QPointF(5, 5), form.Level_Window_Left_E->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form.Level_Window_Left_E, &wheel);
  EXPECT_EQ(form.Level_Window_Left_E->Value(), left);
  EXPECT_EQ(form.Zoom_E->Value(), 97);  // one notch away from the user zooms out by about 3 %
  EXPECT_NEAR(form.Image_Viewer_Frame->Zoom_Factor(), 97.0, 1e-9);
}

TEST_F(Main_Form_Fixture, MainFormZoomStepsAndLayoutButtons) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  form.Zoom_1_1_A->trigger();
  EXPECT_TRUE(form.Zoom_1_1_B->Down());
  form.Zoom_Larger_A->trigger();
  EXPECT_EQ(form.Zoom_E->Value(), 110);
  form.Zoom_Smaller_A->trigger();
  EXPECT_EQ(form.Zoom_E->Value(), 99);
  EXPECT_FALSE(form.Zoom_1_1_B->Down());
  form.Layout_9_A->trigger();
  EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 5);
  EXPECT_TRUE(form.Layout_9_B->Down());
  EXPECT_FALSE(form.Layout_1_B->Down());
}

TEST_F(Main_Form_Fixture, MainFormZeroSpacingSwitchesGridAndMeasuringOff) {
  const std::string file = Dicom("flat.dcm", "rows=6 cols=8 spacing=0\\\\0");
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({file});
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_NE(Panel(form, 3).indexOf(QStringLiteral("( - / - /")), -1) << Panel(form, 3).toStdString();
  EXPECT_FALSE(form.Tools_Grid_Visible_B->isEnabled());
  EXPECT_FALSE(form.Tools_Measure_Distance_B->isEnabled());
  // With a spacing both buttons answer again.
  form.Open_Files({Dicom("mm.dcm", "rows=6 cols=8 spacing=0.5\\\\0.5")});
  EXPECT_TRUE(form.Tools_Grid_Visible_B->isEnabled());
  EXPECT_TRUE(form.Tools_Measure_Distance_B->isEnabled());
}

TEST_F(Main_Form_Fixture, MainFormUniformPictureKeepsTheControlsUsable) {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(qRgb(77, 77, 77));
  ASSERT_TRUE(img.save(QString::fromStdString(Path("flat.png"))));
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Path("flat.png")});
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.DICOM_Data->Minimum_Value, 77);
  EXPECT_EQ(form.DICOM_Data->Maximum_Value, 77);
  form.Level_Window_Reset_A->trigger();
  EXPECT_EQ(form.Level_Window_S->Left_Value(), 77);
  EXPECT_GE(form.Level_Window_S->Window(), 1);
  form.Transparency_Reset_A->trigger();
  EXPECT_EQ(form.Transparency_S->Left_Value(), 77);
  EXPECT_EQ(form.Transparency_S->Right_Value(), 77);
}

TEST_F(Main_Form_Fixture, MainFormHandlersWaitWhileTheStartIsRunning) {
  const std::string pic = Picture("p.png");
  TMain_Form form({pic}, "/opt/qrn/qrn");
  int opened_inside = 0;
  form.Choose_Files = [&](std::vector<std::string>&, std::string&) {
    ++opened_inside;
    return false;
  };
  // A status window whose progress step presses Ctrl+O, as a user could while the first load runs.
  struct TPressing_Status : IStatus_Window {
    TMain_Form* form;
    void Set_Title(const std::string&) override {}
    void Set_Status_Text(const std::string&) override {}
    void Set_Progress(int32_t) override { form->File_Open_A->trigger(); }
  };
  form.DICOM_Data->Status_Window_Factory = [&](bool) {
    auto s = std::make_unique<TPressing_Status>();
    s->form = &form;
    return std::unique_ptr<IStatus_Window>(std::move(s));
  };
  Start(form);
  EXPECT_TRUE(form.Data_Loaded);
  EXPECT_EQ(opened_inside, 0);
  form.File_Open_A->trigger();  // afterwards the action runs
  EXPECT_EQ(opened_inside, 1);
}

TEST_F(Main_Form_Fixture, MainFormWritesFromCodeRunNoUserHandlers) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  form.Zoom_Interpolate_B->Set_Down(true);
  form.Layout_4_B->Set_Down(true);
  form.Tools_Grid_Visible_B->Set_Down(true);
  EXPECT_FALSE(form.Image_Viewer_Frame->Interpolated_Enabled());
  EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 1);
  EXPECT_FALSE(form.Image_Viewer_Frame->Grid_Enabled());
  form.Viewer_TC->Set_TabIndex(2);
  EXPECT_EQ(form.Active_Viewer, 0);
  form.Viewer_TC->Set_TabIndex(0);
  form.Image_Selection_TC->Set_TabIndex(1);
  EXPECT_EQ(form.Image_Viewer_Frame->Slice_Kind(), 0);
  // A click on the same buttons does reach the viewer.
  QTest::mouseClick(form.Zoom_Interpolate_B, Qt::LeftButton);
  EXPECT_EQ(form.Image_Viewer_Frame->Interpolated_Enabled(), form.Zoom_Interpolate_B->Down());
  QTest::mouseClick(form.Layout_6_B, Qt::LeftButton);
  EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 4);
}

// ---- design values of the controls, tab controls, hint timings ----

TEST_F(Main_Form_Fixture, MainFormLevelWindowSlidersStartAtTheirDesignValues) {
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
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s->objectName().toStdString());
    EXPECT_EQ(r.s->MinValue(), r.min);
    EXPECT_EQ(r.s->MaxValue(), r.max);
    EXPECT_EQ(r.s->Increment(), r.increment);
    EXPECT_EQ(r.s->Level(), r.level);
    EXPECT_EQ(r.s->Window(), r.window);
    EXPECT_EQ(r.s->Left_Value(), r.left);
    EXPECT_EQ(r.s->Right_Value(), r.right);
    EXPECT_EQ(r.s->Options(),
              (T_Slider_Options{soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb}));
  }
  EXPECT_EQ(form.Level_Window_S->toolTip(), QStringLiteral("L: 128,  W: 256,  (0 ... [0 ... 255] ... 255)"));
  // One arrow key moves the level by one grey value, not by ten.
  QTest::keyClick(form.Level_Window_S, Qt::Key_Right);
  EXPECT_EQ(form.Level_Window_S->Level(), 129);
  EXPECT_EQ(form.Level_Window_S->Window(), 256);
}

TEST_F(Main_Form_Fixture, MainFormButtonSliderEditsAndSpinEditsStartAtTheirDesignValues) {
  TMain_Form form({}, "/opt/qrn/qrn");
  struct Row {
    TOXT_Button_Slider_Edit* c;
    int min, max, value, step;
    int toggle;  // 1 toggle, 0 plain, -1 not designed (the control's default)
    bool down;
  };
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

TEST_F(Main_Form_Fixture, MainFormBothTabControlsShowIconsOnlyWithHotTracking) {
  TMain_Form form({}, "/opt/qrn/qrn");
  for (TOXT_Tab_Control* tc : {form.Viewer_TC, form.Image_Selection_TC}) {
    SCOPED_TRACE(tc->objectName().toStdString());
    EXPECT_FALSE(tc->Show_Tab_Text());
    EXPECT_TRUE(tc->HotTrack());
    ASSERT_EQ(tc->Tabs().Count(), 3);
    EXPECT_EQ(tc->Images(), &form.Image_List);
    for (int i = 0; i < 3; ++i) EXPECT_GE(tc->Tab_Image_Index(i), 0) << i;
  }
  EXPECT_EQ(form.Image_Selection_TC->Tabs().Strings(), (QStringList{"Axial", "Coronal", "Sagittal"}));
  EXPECT_EQ(form.Image_Selection_TC->TabHints(), (QStringList{"Axial slice", "Coronal slice", "Sagittal slice"}));
}

TEST_F(Main_Form_Fixture, MainFormHintTimingsOfTheApplication) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.ensurePolished();
  form.Level_Window_S->ensurePolished();
  const QStyle* style = QApplication::style();
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  // 500 ms before a hint shows, 20 s shown.
  EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, form.Level_Window_S), 500);
  EXPECT_EQ(form.Level_Window_S->toolTipDuration(), 20000);
  EXPECT_EQ(form.File_Open_B->toolTipDuration(), 20000);
  // A control made later gets the same time.
  QWidget later(&form);
  later.ensurePolished();
  EXPECT_EQ(later.toolTipDuration(), 20000);
  // While a hint is showing, the next one follows after 10 ms.
  form.show();
  QToolTip::showText(form.mapToGlobal(QPoint(20, 20)), QStringLiteral("Hint"), &form);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, form.Level_Window_S), 10);
  QToolTip::hideText();
}
