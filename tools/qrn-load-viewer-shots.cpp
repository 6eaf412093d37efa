// Opens a series with the study object, shows it in an image viewer frame (offscreen) and drives it the
// way a user does: paging, level/window, zoom, interpolation, grid, measuring, layouts, rotate and flip.
// Saves a screenshot after each step and prints the time per paged slice.
//
// usage: qrn-load-viewer-shots OUT_DIR FILE...

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "platform/Platform_Unit.h"
#include "tests/app/image_viewer/widget/Image_Viewer_Test_Host.h"

using namespace qrn;

namespace {

// Output folder for Save's PNG files; main sets it from the first argument before the first Save.
QString out_dir;
// Counts the shots so far; Save raises it before naming the file, so the third shot is written as
// 03_<name>.png and the files sort in the order they were taken.
int shot = 0;

// Pending events are processed before the grab so that queued repaints and layout changes from the
// last step show in the picture; the path is printed so each step's file can be found.
void Save(QWidget* w, const char* name) {
  QApplication::processEvents();
  const QString file = QStringLiteral("%1/%2_%3.png").arg(out_dir).arg(++shot, 2, 10, QChar('0')).arg(name);
  w->grab().save(file);
  std::printf("%s\n", file.toStdString().c_str());
}

// The event is sent with sendEvent, so the widget's handler has run when this returns; button is
// the one that changed, buttons the set held during the event, and the global position comes from
// mapToGlobal of the widget-local point.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is picked when QApplication is built, so the offscreen default must be set
  // before it; a caller's own QT_QPA_PLATFORM is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qrn::Install_Qt_Message_Pump_And_Beep();
  if (argc < 3) {
    std::fprintf(stderr, "usage: qrn-load-viewer-shots OUT_DIR FILE...\n");
    return 2;
  }
  out_dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out_dir);
  std::vector<std::string> files(argv + 2, argv + argc);
  // Sorting makes the file order passed to Open_Files independent of how the shell listed them.
  std::sort(files.begin(), files.end());

  T_DICOM_Data study;
  if (!study.Open_Files(files, true)) {
    std::fprintf(stderr, "the files could not be opened\n");
    return 1;
  }
  std::printf("study %d x %d x %d, display %d x %d x %d, range %d..%d, spacing %.2f\n", study.Dimension_X,
              study.Dimension_Y, study.Dimension_Z, study.Display_Dimension_X, study.Display_Dimension_Y,
              study.Display_Dimension_Z, study.Minimum_Value, study.Maximum_Value, study.Iso_Spacing[0]);

  test::TTest_Host host;
  host.Study = &study;
  host.Loaded = true;
  // Preset 0 is used unless it is -1; otherwise the level is the middle of the value range and the
  // window its width, e.g. -1024..3071 gives level 1023, window 4095.
  host.Slider_Level =
      study.Level_Presets[0] != -1 ? study.Level_Presets[0] : (study.Minimum_Value + study.Maximum_Value) / 2;
  host.Slider_Window =
      study.Window_Presets[0] != -1 ? study.Window_Presets[0] : study.Maximum_Value - study.Minimum_Value;
  host.Selection_Enabled = true;
  TImage_Viewer_Frame frame;
  host.Attach(frame);
  frame.resize(800, 800);
  frame.show();
  QApplication::processEvents();
  // The cells are set up only after the frame was shown and its events processed.
  frame.Init_Cells();
  host.Selection = frame.Position() + 1;
  Save(&frame, "fit_middle_slice");

  // Paging with the right button: 5 pixels a slice.
  TImage_Canvas* image = frame.Get_Active_Image();
  const QPoint start(100, 400);
  // A move without buttons first places the pointer at the drag's start before the press.
  Mouse(image, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
  Mouse(image, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
  QElapsedTimer t;
  t.start();
  const int pages = 20;
  int x = start.x();
  const int before = frame.Position();
  // 120 one-pixel moves; at the 5 pixels a slice above that is up to 24 slices, and the printed
  // count comes from Position, not from pages.
  for (int i = 0; i < pages * 6; ++i) {
    x += 1;
    Mouse(image, QEvent::MouseMove, QPoint(x, start.y()), Qt::NoButton, Qt::RightButton);
    image->repaint();  // paint now, as the screen would
  }
  // Taken before the release, so the time covers only the moves and their repaints.
  const double ms = t.nsecsElapsed() / 1e6;
  Mouse(image, QEvent::MouseButtonRelease, QPoint(x, start.y()), Qt::RightButton, Qt::NoButton);
  std::printf("paged %d slices (%d -> %d) in %.1f ms: %.2f ms per slice with painting\n", frame.Position() - before,
              before, frame.Position(), ms, ms / std::max(1, frame.Position() - before));
  Save(&frame, "paged");

  // Level/window with the left button: right widens, up lowers the level.
  Mouse(image, QEvent::MouseButtonPress, QPoint(400, 400), Qt::LeftButton, Qt::LeftButton);
  // From (400,400) to (600,300): 200 pixels right, 100 up.
  Mouse(image, QEvent::MouseMove, QPoint(600, 300), Qt::NoButton, Qt::LeftButton);
  Mouse(image, QEvent::MouseButtonRelease, QPoint(600, 300), Qt::LeftButton, Qt::NoButton);
  std::printf("level %d window %d\n", frame.Level(), frame.Window());
  Save(&frame, "level_window_dragged");

  frame.Set_Zoom_Factor(200);
  Save(&frame, "zoom_200_nearest");
  frame.Set_Interpolated_Enabled(true);
  Save(&frame, "zoom_200_lanczos");
  frame.Set_Interpolated_Enabled(false);
  frame.Set_Zoom_Factor(-2);

  frame.Set_Grid_Enabled(true);
  Save(&frame, "grid");

  host.Measuring_Tool = true;
  image = frame.Get_Active_Image();
  // The first click at (250,300) sets the start, the button-free move to (450,420) draws the
  // rubber band, and the click at (550,500) ends the measurement.
  Mouse(image, QEvent::MouseMove, QPoint(250, 300), Qt::NoButton, Qt::NoButton);
  Mouse(image, QEvent::MouseButtonPress, QPoint(250, 300), Qt::LeftButton, Qt::LeftButton);
  Mouse(image, QEvent::MouseButtonRelease, QPoint(250, 300), Qt::LeftButton, Qt::NoButton);
  Mouse(image, QEvent::MouseMove, QPoint(450, 420), Qt::NoButton, Qt::NoButton);
  Save(&frame, "measuring_rubber_band");
  Mouse(image, QEvent::MouseButtonPress, QPoint(550, 500), Qt::LeftButton, Qt::LeftButton);
  Mouse(image, QEvent::MouseButtonRelease, QPoint(550, 500), Qt::LeftButton, Qt::NoButton);
  std::printf("measured %.1f mm\n", frame.Measured_Distance(frame.Measure_Start, frame.Measure_End));
  Save(&frame, "measured");
  host.Measuring_Tool = false;

  // Four cells: axial, coronal, sagittal and a rotated, flipped axial one.
  frame.Set_Layout_Kind(3);
  frame.Set_Active_Cell(1);
  frame.Set_Slice_Kind(1);
  // Integer halving picks the middle slice, e.g. 255 coronal slices give position 127.
  frame.Set_Position(study.Slice_Count_Coronal / 2);
  frame.Set_Active_Cell(4);
  frame.Set_Slice_Kind(2);
  frame.Set_Position(study.Slice_Count_Sagittal / 2);
  frame.Set_Active_Cell(5);
  // Rotate and flip act on cell 5, the active cell, whose slice kind is not changed here.
  frame.Rotate(1);
  frame.Flip(0);
  Save(&frame, "layout_4_orientations_rotated");

  frame.Set_Layout_Kind(6);
  Save(&frame, "layout_16");
  // Reaching this gives exit status 0; Save does not check whether each PNG was written.
  return 0;
}
