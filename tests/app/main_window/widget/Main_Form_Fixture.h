/*
 * Gives each main window test a scratch folder that serves as its XDG homes, and routes messages
 * through a graphics notice filter whose inner sink is the scripted sink. Helpers write pictures,
 * pydicom DICOM files and the settings file into that folder. SetUp must run before a test builds
 * a form, so the form's settings live under the scratch folder. TearDown clears the message sink
 * so later tests never reach this fixture's filter. Start shows a form and waits until it reports
 * started, and the readers give visible child names in screen order and status panel text.
 */
#pragma once
// The main window tests' fixture: its own XDG folders, a scripted message sink, DICOM files written by
// pydicom and pictures, and readers of the visible groups, buttons and status panels.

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

#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/study/File_Interface_Unit.h"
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
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

// Every test gets its own XDG folders and a scripted message sink.
struct Main_Form_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_mainform"};
  const fs::path dir = scratch.Path();
  TScripted_Message_Sink sink;
  Graphics_Notice_Filter filter;
  // Homes are redirected and the filter is chained to the sink before it becomes the message sink,
  // all before any form exists.
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    filter.inner = &sink;
    Set_Message_Sink(&filter);
    // Questions with no scripted answer get mrNo, so a prompt such as the reopen question is
    // declined unless a test sets answers.
    sink.default_result = mrNo;
  }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // A grey picture of width x height with the values 0, 10, 20, ...
  std::string Picture(const std::string& name, int width = 40, int height = 30) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Values wrap at 256: x + y = 30 gives 300 % 256 = 44, so larger pictures repeat the ramp.
        const int v = (x + y) * 10 % 256;
        img.setPixel(x, y, qRgb(v, v, v));
      }
    const std::string path = Path(name);
    // Names may hold subfolders, such as "dir with blank/...", which must exist before the save.
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    return path;
  }

  // A DICOM file written by pydicom (the study's fixture script).
  std::string Dicom(const std::string& name, const std::string& args) {
    const std::string path = Path(name);
    // Only the path is single-quoted, so names with blanks reach the script as one argument, while
    // args are split into words by the shell.
    const std::string cmd =
        std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_dicom.py '" + path + "' " + args;
    // A nonzero exit records a failure naming the command, but the path is still returned.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }

  void Write_Settings_File(const std::string& text) {
    // This is the same config/qrn/qrn.ini under the scratch homes that Settings reads.
    fs::create_directories(dir / "config" / "qrn");
    std::ofstream(dir / "config" / "qrn" / "qrn.ini") << text;
  }
  TIni_File Settings() const { return TIni_File((dir / "config" / "qrn" / "qrn.ini").string()); }

  static void Start(TMain_Form& form) {
    form.show();
    // A failed ASSERT in this void helper returns only from Start, and the calling test keeps
    // running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
  }

  static std::vector<std::string> Visible_Groups(TMain_Form& form) {
    std::vector<QWidget*> shown;
    // Visibility is judged relative to the panel, so hidden groups are left out whether or not the
    // window itself is shown.
    for (QWidget* w : Child_Controls(form.Control_1_P))
      if (w->isVisibleTo(form.Control_1_P)) shown.push_back(w);
    // Sorting by y gives top-to-bottom order, the form in which lists such as Viewer_Groups are
    // compared.
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    std::vector<std::string> names;
    for (QWidget* w : shown) names.push_back(w->objectName().toStdString());
    return names;
  }
  static std::vector<std::string> Visible_Buttons(QWidget* row) {
    std::vector<QWidget*> shown;
    for (QWidget* w : Child_Controls(row))
      if (w->isVisibleTo(row)) shown.push_back(w);
    // Sorting by x gives the row's buttons from left to right.
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    std::vector<std::string> names;
    for (QWidget* w : shown) names.push_back(w->objectName().toStdString());
    return names;
  }
  // As the tests use it, panel 2 shows the size, 3 the voxel size, 4 the bits per pixel and 5 the
  // file name.
  static QString Panel(TMain_Form& form, int i) { return form.Status_Bar->Text(i); }
};

