// The main window's settings and window placement, and opening pictures and small volumes.

#include "tests/app/main_window/widget/Main_Form_Fixture.h"

#include <sys/stat.h>

#include <cstdio>

#include "support/Unreadable_File.h"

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
  // The stored list is that of the study shown: names with a blank, a quote and a comma come back whole.
  const std::string a = Picture("dir with blank/q\"uote,one.png");
  {
    TMain_Form form({a}, "/opt/qrn/qrn");
    Start(form);
    ASSERT_TRUE(form.Data_Loaded);
    form.Layout_4_A->trigger();
    form.Image_Viewer_Frame->Set_Grid_Enabled(true);
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), "\"" + Path("dir with blank/q\"\"uote,one.png") + "\"");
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
    EXPECT_EQ(third.Open_Dialog.Files, (std::vector<std::string>{a}));
  }
}

TEST_F(Main_Form_Fixture, MainFormPlacementAndPanelWidthSurviveARestart) {
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    form.setGeometry(30, 40, 700, 600);  // inside the offscreen platform's 800 x 800 screen
    form.Control_0_P->resize(260, form.Control_0_P->height());
    form.Open_Dialog.InitialDir = "/data/ct";
    form.close();
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "NormPos"), "30,40,730,640");
  {
    TMain_Form again({}, "/opt/qrn/qrn");
    Start(again);
    EXPECT_EQ(again.geometry(), QRect(30, 40, 700, 600));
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
  // The settings are written once, whole: one message names the file.
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].caption, "ERROR");
  EXPECT_EQ(sink.shown[0].text, Write_Error_Text((dir / "config" / "qrn" / "qrn.ini").string(), "Not a directory"));
}

namespace {
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// A settings file that cannot be read: the session runs on defaults, the file keeps every key, and the
// close says once that the file could not be read and is kept.
TEST_F(Main_Form_Fixture, MainFormUnreadableSettingsAreNeverReplaced) {
  const std::string text =
      "[TMain_Form]\nFiles_ID=\nImage_Viewer_Layout_Kind_ID=3\n[TFile_Selection_Form]\nDir_P_Width=300\n"
      "[TImage_Selection_Form]\nNormPos=1,2,3,4\n[Mem_Grid]\nNAME=177\n";
  Write_Settings_File(text);
  const std::string ini = (dir / "config" / "qrn" / "qrn.ini").string();
  {
    TUnreadable_File unreadable(ini);
    {
      TMain_Form form({}, "/opt/qrn/qrn");
      Start(form);
      EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 1);
      EXPECT_TRUE(sink.shown.empty());
      form.Layout_4_A->trigger();
      form.close();
    }
  }
  EXPECT_EQ(Slurp(ini), text);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, Unread_Error_Text(ini, "Permission denied"));
}

// A named pipe in the settings file's place neither blocks the start nor is replaced.
TEST_F(Main_Form_Fixture, MainFormSettingsPipeDoesNotBlockTheStart) {
  fs::create_directories(dir / "config" / "qrn");
  const std::string ini = (dir / "config" / "qrn" / "qrn.ini").string();
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
  }
  EXPECT_TRUE(fs::is_fifo(ini));
  EXPECT_EQ(sink.shown.size(), 1u);
}

// The settings are read once at the start and written once at the close, whole: a file changed by another
// process meanwhile is replaced by this session's keys, with none of the other's mixed in.
TEST_F(Main_Form_Fixture, MainFormSettingsAreReadOnceAndTheLastCloseWinsWhole) {
  Write_Settings_File("[TMain_Form]\nImage_Viewer_Layout_Kind_ID=3\n[Junk]\nkeep=1\n");
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    Write_Settings_File(
        "[TMain_Form]\nFiles_ID=other.dcm\nImage_Viewer_Position_ID=77\n[TFile_Selection_Form]\nFile_LV_Tag=64\n");
    // Nothing written before the close, whatever the session opened or closed meanwhile.
    EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), "other.dcm");
    form.close();
    EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), "other.dcm");
  }
  const TIni_File ini = Settings();
  EXPECT_EQ(ini.Read_String("TMain_Form", "Files_ID"), "");
  EXPECT_NE(ini.Read_String("TMain_Form", "Image_Viewer_Position_ID"), "77");
  EXPECT_FALSE(ini.Section_Exists("TFile_Selection_Form"));
  EXPECT_EQ(ini.Read_String("Junk", "keep"), "1");
  EXPECT_TRUE(ini.Value_Exists("TMain_Form", "NormPos"));
  EXPECT_TRUE(ini.Value_Exists("Mem_Grid", "NAME"));
}

// Stored sizes that leave no room: the window fits its screen and the control panel its window.
TEST_F(Main_Form_Fixture, MainFormStoredSizesAreFittedToTheScreenAndTheWindow) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* width : {"2000", "100000"}) {
    Write_Settings_File(std::string("[TMain_Form]\nNormPos=0,0,16000,16000\nControl_0_P_Width=") + width +
                        "\nInformation_Viewer_Splitter_ID=" + width + "\nVolume_Viewer_Splitter_0_ID=" + width + "\n");
    {
      TMain_Form form({}, "/opt/qrn/qrn");
      Start(form);
      EXPECT_TRUE(screen.contains(form.geometry())) << width;
      EXPECT_EQ(form.Control_0_P->width(), 224) << width;
      EXPECT_LT(form.Control_0_P->width(), form.width() / 2) << width;
    }
    const TIni_File ini = Settings();
    EXPECT_EQ(ini.Read_String("TMain_Form", "Control_0_P_Width"), "224");
    EXPECT_NE(ini.Read_String("TMain_Form", "Information_Viewer_Splitter_ID"), width);
    EXPECT_NE(ini.Read_String("TMain_Form", "Volume_Viewer_Splitter_0_ID"), width);
    int v[4] = {};
    ASSERT_EQ(std::sscanf(ini.Read_String("TMain_Form", "NormPos").c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]),
              4);
    EXPECT_LE(v[2] - v[0], screen.width());
  }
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
