// Opening hostile files over a study on screen: a file of infinite voxel sizes is shown whole at 1 mm
// with one warning; a file whose slices are too large to draw is refused and leaves the study, its
// controls, its view and the status bar as they were.

#include <cstring>
#include <limits>

#include "Main_Form_Fixture.h"

namespace {

// An Analyze 7.5 pair of 8-bit samples (x, y, z) with the given voxel sizes; returns the header's name.
std::string Write_Analyze(const fs::path& dir, const std::string& name, int16_t x, int16_t y, int16_t z,
                          const float (&pixdim)[3]) {
  char h[348] = {};
  const int32_t size = 348;
  std::memcpy(h, &size, 4);
  const int16_t dims[8] = {3, x, y, z, 1, 0, 0, 0};
  std::memcpy(h + 40, dims, sizeof dims);
  const int16_t type[2] = {2, 8};  // unsigned char, 8 bits
  std::memcpy(h + 70, type, sizeof type);
  const float p[4] = {0.0f, pixdim[0], pixdim[1], pixdim[2]};
  std::memcpy(h + 76, p, sizeof p);
  const fs::path header = dir / (name + ".hdr");
  std::ofstream(header, std::ios::binary).write(h, sizeof h);
  std::vector<char> data(size_t(x) * size_t(y) * size_t(z));
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 97 + 1);
  std::ofstream(dir / (name + ".img"), std::ios::binary).write(data.data(), std::streamsize(data.size()));
  return header.string();
}

std::vector<std::string> Series(Main_Form_Fixture& f) {
  std::vector<std::string> series;
  for (int z = 0; z < 3; ++z)
    series.push_back(f.Dicom("s" + std::to_string(z) + ".dcm", "rows=6 cols=8 series=1.2.3.4 position=0\\\\0\\\\" +
                                                                   std::to_string(2 * z) + " centers=30 widths=40"));
  return series;
}

}  // namespace

TEST_F(Main_Form_Fixture, MainFormShowsAnInfiniteVoxelSizeAsOneMillimetreWithOneWarning) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::string file = Write_Analyze(dir, "inf", 16, 12, 4, {inf, inf, inf});
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files(Series(*this));
  ASSERT_TRUE(form.Data_Loaded);
  sink.shown.clear();
  form.Open_Files({file});
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Voxel size inf x inf x inf mm is out of proportion; 1 mm is used instead.");
  // Everything shows the new study: data, viewers, controls and the status bar.
  ASSERT_TRUE(form.Data_Loaded);
  const T_DICOM_Data* d = form.DICOM_Data;
  EXPECT_EQ(d->File_List, std::vector<std::string>{file});
  EXPECT_EQ(d->Display_Dimension_X, 16);
  EXPECT_EQ(d->Display_Dimension_Y, 12);
  EXPECT_EQ(d->Display_Dimension_Z, 4);
  EXPECT_EQ(form.Image_Viewer_Frame->Study(), d);
  EXPECT_EQ(form.Information_Viewer_Frame->Study(), d);
  EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 4);
  EXPECT_EQ(form.Level_Window_S->MaxValue(), d->Maximum_Value);
  EXPECT_EQ(Panel(form, 5), QStringLiteral("inf.hdr : Filename"));
  EXPECT_NE(Panel(form, 3).indexOf(QStringLiteral("1.00/1.00/1.00")), -1) << Panel(form, 3).toStdString();
  const TImage_Canvas* image = form.Image_Viewer_Frame->Get_Active_Image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Bitmap().Width(), 16);
  EXPECT_EQ(image->Bitmap().Height(), 12);
}

TEST_F(Main_Form_Fixture, MainFormRefusesAStudyTooLargeToDrawAndKeepsTheOneOnScreen) {
  // 2400 x 2400 voxels of 1 x 100 mm: an axial slice of 2400 x 240,000 display pixels (over 2 GB).
  const std::string tall = Write_Analyze(dir, "tall", 2400, 2400, 1, {1.0f, 100.0f, 1.0f});
  const std::vector<std::string> series = Series(*this);
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files(series);
  ASSERT_TRUE(form.Data_Loaded);
  form.Image_Viewer_Frame->Set_Position(2);
  form.Level_Window_S->Set_Level_Window(50, 20);
  QTest::mouseClick(form.Orientation_Flip_Horizontal_B, Qt::LeftButton);
  ASSERT_TRUE(form.Orientation_Flip_Horizontal_B->Down());
  form.Update_Controls();
  const T_DICOM_Data* study = form.DICOM_Data;
  const int32_t level = form.Image_Viewer_Frame->Level(), window = form.Image_Viewer_Frame->Window();
  const int32_t range = form.Level_Window_S->MaxValue();
  const QString size_panel = Panel(form, 2), spacing_panel = Panel(form, 3), name_panel = Panel(form, 5);
  const int rows = form.Information_Viewer_Frame->Mem_Grid->model()->rowCount();

  sink.shown.clear();
  form.Open_Files({tall});
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Image of file \"" + tall + "\" is too large to show: 2400 x 240000 display pixels.");
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.DICOM_Data, study);
  EXPECT_EQ(study->File_List, series);
  EXPECT_EQ(form.Image_Viewer_Frame->Study(), study);
  EXPECT_EQ(form.Information_Viewer_Frame->Study(), study);
  EXPECT_EQ(form.Image_Viewer_Frame->Position(), 2);
  EXPECT_EQ(form.Image_Viewer_Frame->Level(), level);
  EXPECT_EQ(form.Image_Viewer_Frame->Window(), window);
  EXPECT_EQ(form.Level_Window_S->MaxValue(), range);
  EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 3);
  EXPECT_TRUE(form.Orientation_Flip_Horizontal_B->Down());
  EXPECT_EQ(Panel(form, 2), size_panel);
  EXPECT_EQ(Panel(form, 3), spacing_panel);
  EXPECT_EQ(Panel(form, 5), name_panel);
  EXPECT_EQ(form.Information_Viewer_Frame->Mem_Grid->model()->rowCount(), rows);
  const TImage_Canvas* image = form.Image_Viewer_Frame->Get_Active_Image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Bitmap().Width(), 8);
  EXPECT_EQ(image->Bitmap().Height(), 6);
}

// Showing a new study fails after it has taken the viewers: the study before comes back (with its own
// window and controls), or, when there was none, the empty state with Save and Print off; the failure is
// reported once.
TEST_F(Main_Form_Fixture, MainFormPutsTheStudyBeforeBackWhenShowingANewOneFails) {
  const std::vector<std::string> series = Series(*this);
  const std::string other = Write_Analyze(dir, "other", 16, 12, 4, {1.0f, 1.0f, 1.0f});
  for (const bool study_before : {true, false}) {
    SCOPED_TRACE(study_before ? "a study before" : "the first open");
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    if (study_before) {
      form.Open_Files(series);
      ASSERT_TRUE(form.Data_Loaded);
    }
    int failures = 0;
    form.Showing_Study = [&](const T_DICOM_Data& d) {
      if (d.File_List == std::vector<std::string>{other} && failures++ == 0)
        throw std::runtime_error("Showing failed.");
    };
    sink.shown.clear();
    form.Open_Files({other});
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, "Showing failed.");
    EXPECT_EQ(form.Data_Loaded, study_before);
    EXPECT_EQ(form.File_Save_B->isEnabled(), study_before);
    EXPECT_EQ(form.File_Print_B->isEnabled(), study_before);
    const T_DICOM_Data* d = form.DICOM_Data;
    if (study_before) {
      EXPECT_EQ(d->File_List, series);
      EXPECT_EQ(form.Image_Viewer_Frame->Study(), d);
      EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 3);
      EXPECT_EQ(form.Level_Window_S->Level(), 30);
      EXPECT_EQ(form.Level_Window_S->Window(), 40);
      EXPECT_EQ(Panel(form, 5), QStringLiteral("s0.dcm : Filename"));
    } else {
      EXPECT_TRUE(d->File_List.empty());
      EXPECT_EQ(form.Image_Viewer_Frame->Study(), nullptr);
      EXPECT_EQ(form.Axis_Axial_BSE->MaxValue(), 1);
      EXPECT_EQ(Panel(form, 5), QString());
    }
  }
}
