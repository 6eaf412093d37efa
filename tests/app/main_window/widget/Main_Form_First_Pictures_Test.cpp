// What a study shows first: the volume viewer's own view of a study other than the stored list (its first
// window in stored values, the middle slices, the whole box), the stored view only with the stored list;
// the edits of both slider groups show their slider at once; the histogram panel stays closed; a cell's
// turn and flips belong to its orientation and the flip buttons show the active cell's.

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "support/Graphics_Notice_Filter.h"
#include "support/Pydicom_Samples.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// The stored view of another study: level/window and opacity ramp of an 8-bit default, slices at 0,
// a small turned clipping box; and two preferences that hold for every study.
const char* const Stored_View =
    "Volume_Viewer_Level_ID=128\nVolume_Viewer_Window_ID=256\n"
    "Volume_Viewer_Transparency_Minimum_ID=0\nVolume_Viewer_Transparency_Maximum_ID=128\n"
    "Volume_Viewer_Axial_Position_ID=2\nVolume_Viewer_Coronal_Position_ID=3\nVolume_Viewer_Sagittal_Position_ID=4\n"
    "Volume_Viewer_Clipping_Plane_X0_ID=20\nVolume_Viewer_Clipping_Plane_X1_ID=5\n"
    "Volume_Viewer_Clipping_Plane_Y0_ID=6\nVolume_Viewer_Clipping_Plane_Y1_ID=21\n"
    "Volume_Viewer_Clipping_Plane_Z0_ID=1\nVolume_Viewer_Clipping_Plane_Z1_ID=10\n"
    "Volume_Viewer_Pitch_Angle_ID=30\n"
    "Volume_Viewer_Gradient_Lighting_Enabled_ID=1\nVolume_Viewer_Volume_Quality_ID=200\n";

struct Main_Form_First_Pictures : ::testing::Test {
  TScratch_Folder scratch{"qrn_first_pictures"};
  TScripted_Message_Sink sink;
  Graphics_Notice_Filter filter;
  std::unique_ptr<TMain_Form> form;
  std::vector<std::string> head;  // a CT head of 32 x 32 x 24 stored with an intercept of -1024

  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    filter.inner = &sink;
    sink.default_result = mrNo;
    Set_Message_Sink(&filter);
    const std::string dir = scratch / "head";
    const std::string cmd =
        std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_ct_head.py '" + dir + "' 32 24";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const auto& e : fs::directory_iterator(dir)) head.push_back(e.path().string());
    std::sort(head.begin(), head.end());
    ASSERT_EQ(head.size(), 24u);
  }
  void TearDown() override {
    form.reset();
    Set_Message_Sink(nullptr);
  }
  void Write_Settings_File(const std::string& text) {
    fs::create_directories(scratch.Path() / "config" / "qrn");
    std::ofstream(scratch / "config/qrn/qrn.ini") << "[TMain_Form]\n" << text;
  }
  std::string Setting(const std::string& key) {
    return TIni_File(scratch / "config/qrn/qrn.ini").Read_String("TMain_Form", key);
  }
  void Start(const std::vector<std::string>& arguments) {
    form = std::make_unique<TMain_Form>(arguments, "/opt/qrn/qrn");
    form->resize(1000, 800);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Started(); }, qrn::test::Wait_Limit_Ms));
    ASSERT_TRUE(form->Data_Loaded);
  }
  const TVolume_Viewer_Settings& State() const { return form->Volume_Viewer_State; }
  // The study's own view in the volume viewer: first window in stored values, middle slices, whole box.
  void Expect_Study_View() {
    const T_DICOM_Data& d = *form->DICOM_Data;
    ASSERT_EQ(d.Minimum_Value, 24);  // air, -1000 HU
    ASSERT_EQ(d.Maximum_Value, 2024);  // skull, 1000 HU
    EXPECT_EQ(State().Level, 1064);  // 40 HU
    EXPECT_EQ(State().Window, 400);
    EXPECT_EQ(State().Transparency_Left, 524);
    EXPECT_EQ(State().Transparency_Right, 1524);
    EXPECT_EQ(State().Slice_Position,
              (std::array<int32_t, 3>{d.Slice_Count_Axial / 2, d.Slice_Count_Coronal / 2, d.Slice_Count_Sagittal / 2}));
    EXPECT_EQ(State().Clipping_Planes, (std::array<int32_t, 6>{d.Display_Dimension_X - 1, 0, 0,
                                                                d.Display_Dimension_Y - 1, 0,
                                                                d.Display_Dimension_Z - 1}));
    EXPECT_EQ(State().Pitch_Angle, 0);
    // The frame draws what the main window holds.
    EXPECT_EQ(form->Volume_Viewer_Frame->Settings().Level, State().Level);
    EXPECT_EQ(form->Volume_Viewer_Frame->Settings().Slice_Position, State().Slice_Position);
  }
  // Each edit of a slider group shows the slider's value.
  static void Expect_Edits_Show(const TOXT_Level_Window_Slider* s, const std::array<TOXT_Spin_Edit*, 4>& e) {
    EXPECT_EQ(e[0]->Value(), s->Level());
    EXPECT_EQ(e[1]->Value(), s->Window());
    EXPECT_EQ(e[2]->Value(), s->Left_Value());
    EXPECT_EQ(e[3]->Value(), s->Right_Value());
  }
  void Expect_Transparency_Edits() {
    Expect_Edits_Show(form->Transparency_S, {form->Transparency_Level_E, form->Transparency_Window_E,
                                             form->Transparency_Left_E, form->Transparency_Right_E});
  }
  void Expect_Level_Window_Edits() {
    Expect_Edits_Show(form->Level_Window_S, {form->Level_Window_Level_E, form->Level_Window_Window_E,
                                             form->Level_Window_Left_E, form->Level_Window_Right_E});
  }
};

TEST_F(Main_Form_First_Pictures, AnotherStudyOpensWithItsOwnVolumeView) {
  Write_Settings_File("Files_ID=" + (scratch / "other.dcm") + "\n" + Stored_View);
  Start(head);
  Expect_Study_View();
  // The stored preferences hold.
  EXPECT_TRUE(State().Lighting_Enabled);
  EXPECT_EQ(State().Volume_Quality, 200);
  // The axis controls stand at the middle slices, the transparency group shows the ramp.
  const T_DICOM_Data& d = *form->DICOM_Data;
  EXPECT_EQ(form->Axis_Axial_BSE->Value(), d.Slice_Count_Axial / 2 + 1);
  EXPECT_EQ(form->Axis_Coronal_BSE->Value(), d.Slice_Count_Coronal / 2 + 1);
  EXPECT_EQ(form->Axis_Sagittal_BSE->Value(), d.Slice_Count_Sagittal / 2 + 1);
  EXPECT_EQ(form->Transparency_S->Left_Value(), 524);
  EXPECT_EQ(form->Transparency_S->Right_Value(), 1524);
  Expect_Transparency_Edits();

  // The user moves away from it; the next open starts the study's view again, camera included.
  TVolume_Viewer_Properties& p = form->Volume_Viewer_Properties;
  p.Set_Level(300);
  p.Set_Transparency_Left(30);
  p.Set_Slice_Position(0, 1);
  p.Set_Clipping_Plane(0, 10);
  p.Set_Clipping_Pitch(20);
  form->Volume_Viewer_Frame->Volume_Camera->Up = {1, 0, 0};
  form->Volume_Viewer_Frame->Volume_Camera->Scene_Scale = 0.5;
  form->Open_Files(head);
  ASSERT_TRUE(form->Data_Loaded);
  Expect_Study_View();
  EXPECT_EQ(form->Volume_Viewer_Frame->Volume_Camera->Up, (TVec3{0, 0, 1}));
  EXPECT_EQ(form->Volume_Viewer_Frame->Volume_Camera->Scene_Scale, 1);
}

// The image viewer as the user meets it after Alt+I: its picture drawn in `window` (against a slice drawn
// here with that window), brain grey and air black in the head, and the level/window edits showing it.
void Expect_Image_Viewer_In(TMain_Form& form, TLevel_Window window, bool head, const std::string& when) {
  QTest::keyClick(form.Viewer_TC, Qt::Key_I, Qt::AltModifier);
  ASSERT_EQ(form.Active_Viewer, vkImage) << when;
  const TImage_Viewer_Frame* f = form.Image_Viewer_Frame;
  EXPECT_EQ(f->Level(), window.Level) << when;
  EXPECT_EQ(f->Window(), window.Window) << when;
  EXPECT_EQ(form.Level_Window_Level_E->Value(), window.Level) << when;
  EXPECT_EQ(form.Level_Window_Window_E->Value(), window.Window) << when;
  EXPECT_EQ(form.Level_Window_Left_E->Value(), window.Level - window.Window / 2) << when;
  EXPECT_EQ(form.Level_Window_Right_E->Value(), window.Level - window.Window / 2 + window.Window - 1) << when;
  const T_DICOM_Data& d = *form.DICOM_Data;
  TColor_LUT lut{};
  Build_Color_LUT(lut, f->LUT_Kind(), d.Get_Pixel_Type(), window.Level, window.Window, false, d.Signed_Data);
  TBitmap32 expected(d.Display_Dimension_X, d.Display_Dimension_Y);
  d.Get_Slice_Bitmap(0, d.Slice_Count_Axial / 2, expected, lut);
  const TBitmap32& shown = f->Get_Active_Image()->Bitmap();
  ASSERT_EQ(f->Position(), d.Slice_Count_Axial / 2) << when;
  ASSERT_EQ(shown.Width(), expected.Width()) << when;
  ASSERT_EQ(shown.Height(), expected.Height()) << when;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x)
      ASSERT_EQ(shown.Pixel(x, y), expected.Pixel(x, y)) << when << ": " << x << "," << y;
  if (head) {
    const int centre = int(shown.Pixel(shown.Width() / 2, shown.Height() / 2) & 0xFF);
    EXPECT_GT(centre, 100) << when;  // brain, 40 HU: the window's middle
    EXPECT_LT(centre, 160) << when;
    EXPECT_EQ(shown.Pixel(0, 0) & 0xFF, 0u) << when;  // air
  }
}

// Whichever viewer is on screen while a study loads (stored as the active one at start, or shown by the
// user with the shared slider moved for it), the image viewer starts from the study's own window (the CT
// head's stored brain window; MR_small.dcm's stored 600 / 1600) and so does the volume viewer.
TEST_F(Main_Form_First_Pictures, EveryViewerStartsFromTheStudysOwnWindow) {
  const std::string mr = Copy_Pydicom_Sample("MR_small.dcm", scratch / "mr_small.dcm");
  ASSERT_FALSE(mr.empty());
  const struct {
    const char* name;
    std::vector<std::string> files;
    TLevel_Window window;
    bool head;
  } studies[] = {{"CT head", head, {1064, 400}, true}, {"MR_small.dcm", {mr}, {600, 1600}, false}};
  for (const uint8_t viewer : {vkVolume, vkInformation})
    for (size_t i = 0; i < 2; ++i) {
      const auto& study = studies[i];
      const auto& next = studies[1 - i];
      const std::string when = std::string(study.name) + ", viewer " + std::to_string(viewer);
      Write_Settings_File("Active_Viewer_ID=" + std::to_string(viewer) + "\n");
      Start(study.files);
      if (form->DICOM_Data->Is_Volume) { ASSERT_EQ(form->Active_Viewer, viewer) << when; }
      EXPECT_EQ(State().Level, study.window.Level) << when;
      EXPECT_EQ(State().Window, study.window.Window) << when;
      Expect_Image_Viewer_In(*form, study.window, study.head, when + " stored");

      // The image viewer's window moved away, another viewer shown and the slider moved for it.
      form->Level_Window_S->Set_Level(300);
      ASSERT_EQ(form->Image_Viewer_Frame->Level(), 300);
      if (viewer == vkVolume)
        form->Show_Volume_Viewer();
      else
        form->Show_Information_Viewer();
      ASSERT_EQ(form->Active_Viewer, viewer);
      form->Level_Window_S->Set_Level_Window(700, 90);
      form->Open_Files(next.files);
      ASSERT_TRUE(form->Data_Loaded);
      EXPECT_EQ(State().Level, next.window.Level) << when;
      EXPECT_EQ(State().Window, next.window.Window) << when;
      Expect_Image_Viewer_In(*form, next.window, next.head, when + " shown, then " + next.name);
      form.reset();
    }
}

TEST_F(Main_Form_First_Pictures, TheStoredListBringsTheStoredViewBack) {
  std::string files;
  for (const std::string& f : head) files += (files.empty() ? "" : ",") + f;
  Write_Settings_File("Files_ID=" + files + "\n" + Stored_View);
  sink.answers = {mrYes};  // open the last medical file
  Start({});
  EXPECT_EQ(State().Level, 128);
  EXPECT_EQ(State().Window, 256);
  EXPECT_EQ(State().Transparency_Left, 0);
  EXPECT_EQ(State().Transparency_Right, 128);
  EXPECT_EQ(State().Slice_Position, (std::array<int32_t, 3>{2, 3, 4}));
  EXPECT_EQ(State().Clipping_Planes, (std::array<int32_t, 6>{20, 5, 6, 21, 1, 10}));
  EXPECT_EQ(State().Pitch_Angle, 30);
  EXPECT_TRUE(State().Lighting_Enabled);
}

TEST_F(Main_Form_First_Pictures, SliderEditsShowTheSliderAtOnce) {
  Start(head);
  // The transparency reset moves the ramp to the middle half; its edits follow without another step.
  form->Volume_Viewer_Properties.Set_Transparency_Left(0);
  form->Volume_Viewer_Properties.Set_Transparency_Right(64);
  form->Update_Controls();
  form->Transparency_Reset_A->trigger();
  EXPECT_EQ(form->Transparency_S->Left_Value(), 524);
  Expect_Transparency_Edits();
  // A level/window reset moves both sliders.
  form->Level_Window_Reset_A->trigger();
  EXPECT_EQ(form->Level_Window_S->Level(), 1624);  // the bone window, 600 HU
  Expect_Level_Window_Edits();
  Expect_Transparency_Edits();
  // A slider moved from code (as the volume viewer's Ctrl drags do) while a handler runs.
  {
    const TBusy_Guard busy(form->Busy);
    form->Transparency_S->Set_Left_Right_Value(100, 900);
    form->Level_Window_S->Set_Level_Window(500, 300);
  }
  Expect_Transparency_Edits();
  Expect_Level_Window_Edits();
  // A new study's range.
  form->Open_Files({head[0], head[1]});
  ASSERT_TRUE(form->Data_Loaded);
  Expect_Transparency_Edits();
  Expect_Level_Window_Edits();
}

TEST_F(Main_Form_First_Pictures, HistogramPanelIsClosedAndTheSmallViewsHeightIsKept) {
  Start(head);
  QWidget* histogram = form->Volume_Viewer_Frame->findChild<QWidget*>(QStringLiteral("Histogram_P"));
  ASSERT_TRUE(histogram);
  EXPECT_EQ(histogram->width(), 0);  // also without the key
  form.reset();
  EXPECT_EQ(Setting("Volume_Viewer_Splitter_0_ID"), "137");

  // (The panel's height on screen needs the 3D view beside it: the OpenGL test looks at it.)
  Write_Settings_File("Volume_Viewer_Splitter_0_ID=210\n");
  Start(head);
  EXPECT_EQ(form->Volume_Viewer_Frame->findChild<QWidget*>(QStringLiteral("Histogram_P"))->width(), 0);
  form.reset();
  EXPECT_EQ(Setting("Volume_Viewer_Splitter_0_ID"), "210");
}

TEST_F(Main_Form_First_Pictures, TurnsAndFlipsBelongToTheCellAndItsOrientation) {
  Start(head);
  TImage_Viewer_Frame* f = form->Image_Viewer_Frame;
  form->Layout_2_A->trigger();
  // Cell 1 takes cell 0's unturned view, then cell 0 is flipped both ways and turned.
  form->Select_Image_Cell(1);
  form->Select_Image_Cell(0);
  QTest::mouseClick(form->Orientation_Flip_Horizontal_B, Qt::LeftButton);
  QTest::mouseClick(form->Orientation_Flip_Vertical_B, Qt::LeftButton);
  form->Orientation_Rotate_Right_A->trigger();
  ASSERT_TRUE(f->View().Turn.Flipped[0]);
  ASSERT_TRUE(f->View().Turn.Flipped[1]);
  EXPECT_TRUE(form->Orientation_Flip_Horizontal_B->Down());
  EXPECT_TRUE(form->Orientation_Flip_Vertical_B->Down());
  // The flip buttons show the active cell's flips.
  form->Select_Image_Cell(1);
  EXPECT_FALSE(form->Orientation_Flip_Horizontal_B->Down());
  EXPECT_FALSE(form->Orientation_Flip_Vertical_B->Down());
  QTest::mouseClick(form->Orientation_Flip_Vertical_B, Qt::LeftButton);
  form->Select_Image_Cell(0);
  EXPECT_TRUE(form->Orientation_Flip_Horizontal_B->Down());
  EXPECT_TRUE(form->Orientation_Flip_Vertical_B->Down());
  form->Select_Image_Cell(1);
  EXPECT_FALSE(form->Orientation_Flip_Horizontal_B->Down());
  EXPECT_TRUE(form->Orientation_Flip_Vertical_B->Down());
  form->Select_Image_Cell(0);

  // Paging keeps the turn; another orientation (as the image selection window picks it) starts unturned.
  const TImage_Turn turn = f->View().Turn;
  ASSERT_NE(turn, TImage_Turn{});
  f->Set_Position(f->Position() - 1);
  EXPECT_EQ(f->View().Turn, turn);
  f->Set_Slice_Kind(1);
  form->Update_Controls();
  EXPECT_EQ(f->View().Turn, TImage_Turn{});
  EXPECT_FALSE(form->Orientation_Flip_Horizontal_B->Down());
  EXPECT_FALSE(form->Orientation_Flip_Vertical_B->Down());
  const T_DICOM_Data& d = *form->DICOM_Data;
  const TImage_Viewer_Cell& cell = f->Cells[size_t(f->Get_Active_Cell())];
  TBitmap32 coronal(d.Display_Dimension_X, d.Display_Dimension_Z);
  d.Get_Slice_Bitmap(1, f->Position(), coronal, cell.LUT);
  const TBitmap32& shown = f->Get_Active_Image()->Bitmap();
  ASSERT_EQ(shown.Width(), coronal.Width());
  ASSERT_EQ(shown.Height(), coronal.Height());
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) ASSERT_EQ(shown.Pixel(x, y), coronal.Pixel(x, y)) << x << "," << y;
}

}  // namespace

namespace {

// The picture of the active cell is drawn at the zoom its edit shows (to the pixel the drawn rectangle
// rounds to); outside fit the canvas is the zoomed bitmap's size.
void Expect_Drawn_At_The_Edits_Zoom(TMain_Form& form, const std::string& when) {
  TImage_Canvas* image = form.Image_Viewer_Frame->Get_Active_Image();
  const TBitmap32& bmp = image->Bitmap();
  const int zoom = form.Zoom_E->Value();
  if (!image->Fit_Mode()) {
    EXPECT_EQ(image->width(), Zoomed_Extent(bmp.Width(), zoom)) << when;
    EXPECT_EQ(image->height(), Zoomed_Extent(bmp.Height(), zoom)) << when;
  }
  const TDrawn_Rect d = image->Drawn();
  const double pixel = 150.0 / std::max(1, std::min(bmp.Width(), bmp.Height()));
  EXPECT_NEAR(100.0 * d.Width / bmp.Width(), zoom, pixel) << when;
  EXPECT_NEAR(100.0 * d.Height / bmp.Height(), zoom, pixel) << when;
}

// A cell of the 2 x 2 layout at 222 % (larger than the cell) or fitted, turned or not, then shown coronal
// (a picture of another aspect: 128 x 267, which fits its cell at another percentage): the picture's zoom
// is the edit's.
TEST_F(Main_Form_First_Pictures, ZoomStaysTheEditsAfterATurnAndAnotherOrientation) {
  const std::string dir = scratch / "big";
  const std::string cmd =
      std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_ct_head.py '" + dir + "' 128 160";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> big;
  for (const auto& e : fs::directory_iterator(dir)) big.push_back(e.path().string());
  for (const bool fit : {false, true})
    for (const bool turn : {false, true}) {
      const std::string how = std::string(fit ? "fit" : "222 %") + (turn ? ", turned" : "");
      fs::remove(scratch / "config/qrn/qrn.ini");  // each run starts with the study's own view
      Start(big);
      ASSERT_EQ(form->Image_Viewer_Frame->Slice_Kind(), 0);
      form->Layout_4_A->trigger();
      if (fit)
        form->Zoom_Fit_A->trigger();
      else
        form->Zoom_E->Set_Value(222);
      Expect_Drawn_At_The_Edits_Zoom(*form, how + ": axial");
      if (turn) {
        form->Orientation_Rotate_Right_A->trigger();
        Expect_Drawn_At_The_Edits_Zoom(*form, how + ": turned");
      }
      const int zoom = form->Zoom_E->Value();
      form->Image_Selection_TC->Set_TabIndex(1);
      form->Image_Selection_TCChange();
      ASSERT_EQ(form->Image_Viewer_Frame->Slice_Kind(), 1);
      if (!fit) { EXPECT_EQ(form->Zoom_E->Value(), zoom) << how; }
      Expect_Drawn_At_The_Edits_Zoom(*form, how + ": coronal");
      form.reset();
    }
}

}  // namespace
