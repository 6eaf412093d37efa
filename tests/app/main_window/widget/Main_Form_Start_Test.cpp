// The main window's start: arguments, the reopen question, the association switch, first views, refused opens.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/Comma_Text_Unit.h"
#include "tests/app/main_window/widget/Main_Form_Fixture.h"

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

// A reopened list whose first file is gone names it and opens nothing; the list, 2,000 names long, is
// stored back whole.
TEST_F(Main_Form_Fixture, MainFormReopenedListWithAMissingFirstFileSaysSo) {
  std::vector<std::string> names{Path("gone/head_0001.dcm")};
  for (int i = 2; i <= 2000; ++i) names.push_back(Path("series/head_" + std::to_string(10000 + i) + ".dcm"));
  const std::string list = Join_Comma_Text(names);
  ASSERT_GT(list.size(), 75000u);
  Write_Settings_File("[TMain_Form]\nFiles_ID=" + list + "\n");
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    sink.answers = {mrYes};
    Start(form);
    ASSERT_EQ(sink.shown.size(), 2u);
    EXPECT_EQ(sink.shown[0].caption, "Open last medical file");
    EXPECT_EQ(sink.shown[1].caption, "ERROR");
    EXPECT_EQ(sink.shown[1].text, "File \"" + names.front() + "\" not found.");
    EXPECT_FALSE(form.Data_Loaded);
    EXPECT_EQ(form.Open_Dialog.Files, names);
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), list);
}

// Names typed relative to the folder QRN was started in are stored absolute, and reopen from elsewhere.
TEST_F(Main_Form_Fixture, MainFormRelativeArgumentsAreStoredAbsolute) {
  fs::create_directories(dir / "series");
  // The shell takes one backslash of each pair.
  Dicom("series/IM0", "position=0\\\\0\\\\0 seed=1");
  Dicom("series/IM1", "position=0\\\\0\\\\1 seed=2");
  struct TBack {
    fs::path folder;
    ~TBack() { fs::current_path(folder); }
  } back{fs::current_path()};
  fs::current_path(dir);
  const std::string here = fs::current_path().string();  // as the system names it
  const std::string a = here + "/series/IM0", b = here + "/series/IM1";
  {
    TMain_Form form({"series/IM0", "./series/IM1"}, "/opt/qrn/qrn");
    Start(form);
    EXPECT_TRUE(sink.shown.empty());
    ASSERT_TRUE(form.Data_Loaded);
    EXPECT_EQ(form.Open_Dialog.Files, (std::vector<std::string>{a, b}));
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), Join_Comma_Text({a, b}));
  fs::current_path("/");
  TMain_Form form({}, "/opt/qrn/qrn");
  sink.answers = {mrYes};
  Start(form);
  EXPECT_EQ(sink.shown.size(), 1u);
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.DICOM_Data->Dimension_Z, 2);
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
    // The shell takes one backslash of each pair.
    files.push_back(Dicom("series/IM" + std::to_string(z),
                          "position=0\\\\0\\\\" + std::to_string(z) + " seed=" + std::to_string(10 * z)));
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
  // Names that exist but are no files to read: each is reported as what it is.
  const std::string fifo = Path("series/fifo.dcm"), loop = Path("series/loop.dcm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("loop2.dcm", loop);
  std::filesystem::create_symlink("loop.dcm", Path("series/loop2.dcm"));
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{Path("series")}, "\"" + Path("series") + "\" is a folder. Open the files of a series."},
      {{Path("series/none.dcm")}, "File \"" + Path("series/none.dcm") + "\" not found."},
      {{pic, Path("series/none.dcm")}, "File \"" + Path("series/none.dcm") + "\" not found."},
      {{fifo}, "File \"" + fifo + "\" is not a regular file: it is a FIFO."},
      {{loop}, "File \"" + loop + "\" cannot be opened: too many levels of symbolic links."},
      {{"/dev/null"}, "File \"/dev/null\" is not a regular file: it is a device."},
      // Names that start with "/s" are files like any other: no association question.
      {{"/srv/data/missing.dcm"}, "File \"/srv/data/missing.dcm\" not found."},
      {{"/Scratch/a.dcm,/scratch/b.dcm"}, "File \"/Scratch/a.dcm\" not found."},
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
    series.push_back(
        Dicom("s" + std::to_string(z) + ".dcm", "rows=6 cols=8 series=1.2.3.4 position=0\\0\\" + std::to_string(2 * z) +
                                                    " seed=" + std::to_string(10 * z) + " centers=30 widths=40"));
  const std::string other = Dicom("other.dcm", "rows=6 cols=8 series=9.9.9 position=0\\0\\6");
  const std::string tilted = Dicom("tilted.dcm",
                                   "rows=6 cols=8 series=1.2.3.4 position=0\\0\\6 "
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

  const std::string set = "File integrity failed. Files do not belong to one volume.\nFile \"",
                    another_series = set + other + "\" belongs to another series than \"" + series[0] + "\".",
                    another_orientation = set + tilted + "\" has another slice orientation than \"" + series[0] + "\".",
                    not_an_image = "File \"" + text + "\": File has wrong DICOM format.";
  const struct {
    const char* what;
    std::vector<std::string> files;
    const char* message;  // nullptr: none
  } cases[] = {
      {"another series", {series[0], series[1], other}, another_series.c_str()},
      {"another orientation", {series[0], tilted}, another_orientation.c_str()},
      {"not an image", {text}, not_an_image.c_str()},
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
    } else {
      EXPECT_TRUE(sink.shown.empty()) << c.what << ": " << (sink.shown.empty() ? std::string() : sink.shown[0].text);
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

// ---- the remembered file list ----

namespace {

// A CT series of `slices` files written by pydicom into `folder`, sorted by name.
std::vector<std::string> Ct_Series(const std::string& folder, int slices, int size) {
  const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_ct_phantom.py '" +
                          folder + "' " + std::to_string(slices) + " " + std::to_string(size) + " > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// The list written at shut-down is the list of the last study shown: an open refused from the file window
// or from the command line leaves it, and the next start reopens that study.
TEST_F(Main_Form_Fixture, MainFormRefusedOpenKeepsTheRememberedList) {
  const std::vector<std::string> ct = Ct_Series(Path("ct"), 3, 32);
  const std::string text = Path("notes.txt");
  std::ofstream(text) << "this is not an image";
  const std::string refusal = "File \"" + text + "\": File has wrong DICOM format.";
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    std::vector<std::string> chosen;
    form.Choose_Files = [&](std::vector<std::string>& files, std::string&) {
      files = chosen;
      return true;
    };
    chosen = ct;
    form.File_Open_A->trigger();
    ASSERT_TRUE(form.Data_Loaded);
    chosen = {text};
    form.File_Open_A->trigger();
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, refusal);
    ASSERT_TRUE(form.Data_Loaded);
    EXPECT_EQ(form.DICOM_Data->File_List, ct);
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), Join_Comma_Text(ct));
  {
    sink.shown.clear();
    TMain_Form form({text}, "/opt/qrn/qrn");
    Start(form);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, refusal);
    EXPECT_FALSE(form.Data_Loaded);
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Files_ID"), Join_Comma_Text(ct));
  sink.shown.clear();
  sink.answers = {mrYes};
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].caption, "Open last medical file");
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.DICOM_Data->File_List, ct);
}

// A stored list that fails to reopen (its last name a FIFO) changes nothing stored: the list and the view
// it was stored with stay as they were.
TEST_F(Main_Form_Fixture, MainFormFailedReopenKeepsTheStoredView) {
  std::vector<std::string> list = Ct_Series(Path("ct"), 4, 32);
  const std::string fifo = Path("ct/fifo.dcm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  list.push_back(fifo);
  const std::string stored_view =
      "Active_Viewer_ID=2\nImage_Viewer_Slice_Kind_ID=0\nImage_Viewer_Position_ID=1\nImage_Viewer_Zoom_Factor_ID=1197\n"
      "Image_Viewer_Level_ID=1064\nImage_Viewer_Window_ID=400\nImage_Viewer_Layout_Kind_ID=2\n";
  Write_Settings_File("[TMain_Form]\nFiles_ID=" + Join_Comma_Text(list) + "\n" + stored_view);
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    sink.answers = {mrYes};
    Start(form);
    ASSERT_EQ(sink.shown.size(), 2u);
    EXPECT_EQ(sink.shown[0].caption, "Open last medical file");
    EXPECT_NE(sink.shown[1].text.find(fifo), std::string::npos) << sink.shown[1].text;
    EXPECT_FALSE(form.Data_Loaded);
  }
  const TIni_File ini = Settings();
  EXPECT_EQ(ini.Read_String("TMain_Form", "Files_ID"), Join_Comma_Text(list));
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"Active_Viewer_ID", "2"},
                                                                                    {"Image_Viewer_Position_ID", "1"},
                                                                                    {"Image_Viewer_Zoom_Factor_ID", "1197"},
                                                                                    {"Image_Viewer_Level_ID", "1064"},
                                                                                    {"Image_Viewer_Window_ID", "400"},
                                                                                    {"Image_Viewer_Layout_Kind_ID", "2"}})
    EXPECT_EQ(ini.Read_String("TMain_Form", key), value) << key;
}

// A first start with an empty configuration on a screen smaller than the window's first size: the window
// is cut to the screen's available area and inside it, and so is the place stored at its close.
TEST_F(Main_Form_Fixture, MainFormFirstStartFitsASmallScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_TRUE(area.width() < 1000 || area.height() < 800) << "the widget tests' screen is no small one";
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    EXPECT_TRUE(area.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " " << form.frameGeometry().width() << "x"
        << form.frameGeometry().height();
    EXPECT_TRUE(form.Status_Bar->isVisible());
    form.close();
  }
  const QStringList corners = QString::fromStdString(Settings().Read_String("TMain_Form", "NormPos")).split(',');
  ASSERT_EQ(corners.size(), 4);
  const QRect stored(QPoint(corners[0].toInt(), corners[1].toInt()), QPoint(corners[2].toInt() - 1, corners[3].toInt() - 1));
  EXPECT_TRUE(area.contains(stored)) << Settings().Read_String("TMain_Form", "NormPos");
}

// A study opened while the image viewer is hidden (the information viewer was the stored one) keeps a fit
// as a fit: the percentage of a cell that was never shown is not stored, and the next start in the image
// viewer fits the slice to its cell.
TEST_F(Main_Form_Fixture, MainFormFitOfAHiddenCellIsStoredAsAFit) {
  const std::vector<std::string> ct = Ct_Series(Path("ct"), 3, 128);
  Write_Settings_File("[TMain_Form]\nActive_Viewer_ID=2\n");
  {
    TMain_Form form(ct, "/opt/qrn/qrn");
    Start(form);
    ASSERT_TRUE(form.Data_Loaded);
    ASSERT_EQ(form.Active_Viewer, 2);
    ASSERT_FALSE(form.Image_Viewer_Frame->isVisible());
  }
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Image_Viewer_Zoom_Factor_ID"), "-2");
  {
    TIni_File ini = Settings();
    ini.Write_String("TMain_Form", "Active_Viewer_ID", "0");
    ini.Save();
  }
  TMain_Form again({}, "/opt/qrn/qrn");
  sink.answers = {mrYes};
  Start(again);
  ASSERT_TRUE(again.Data_Loaded);
  ASSERT_TRUE(again.Image_Viewer_Frame->isVisible());
  QApplication::processEvents();
  const TImage_Canvas* image = again.Image_Viewer_Frame->Get_Active_Image();
  ASSERT_NE(image, nullptr);
  // The 128 x 128 slice fills the shorter side of its cell.
  const int side = std::min(image->width(), image->height());
  ASSERT_GT(side, 128);
  EXPECT_NEAR(again.Image_Viewer_Frame->Zoom_Factor(), 100.0 * side / 128.0, 0.01);
  EXPECT_NEAR(again.Zoom_E->Value(), 100.0 * side / 128.0, 1.0);
}
