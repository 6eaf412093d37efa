// CPU time to show one 512 x 512 16-bit slice in an image viewer cell at 200 %: colour table, slice bitmap
// from the study, and painting the visible part (1024 x 1024), with and without interpolation.
//
// usage: bench_Image_Viewer_Render [repetitions]

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/common/Image_Stretch_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "tests/app/image_viewer/widget/Image_Viewer_Test_Host.h"

using namespace qrn;

namespace {

// CPU time of this thread: other processes on a busy machine do not count.
class TCpu_Timer {
 public:
  // Same names as QElapsedTimer's, counting CPU time of the calling thread in nanoseconds; the
  // loops divide by 1e6 for milliseconds.
  void start() { t0_ = Now(); }
  double nsecsElapsed() const { return Now() - t0_; }

 private:
  static double Now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
  }
  double t0_ = 0;
};

// 512 x 512 x slices of 16-bit CT-like values.
void Fill_Study(T_DICOM_Data& d, int slices) {
  d.Dimension_X = d.Dimension_Y = 512;
  d.Dimension_Z = slices;
  d.Spacing_X = d.Spacing_Y = 0.7;
  d.Spacing_Z = 0.7;
  d.Samples_Per_Pixel = 1;
  d.Bits_Allocated = d.Bits_Stored = 16;
  d.Bits_Per_Pixel = 16;
  d.Sample_Bytes = 2;
  d.Slice_Bytes = d.Frame_Bytes = 512 * 512 * 2;
  d.Calculate_Display_Size();
  if (!d.Allocate_Volume(true)) std::abort();
  for (int z = 0; z < slices; ++z)
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const int dx = x - 256, dy = y - 256;
        // Inside a disc of radius 200 around the centre (256, 256), values run from 1000 to 1399
        // in a pattern that varies with x, y and z; outside they are 24.
        d.Set_Voxel(x, y, z, (dx * dx + dy * dy < 200 * 200) ? 1000 + ((x * 7 + y * 13 + z * 31) % 400) : 24);
      }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Repetitions are at least 1, so the means below never divide by zero; the default is 200.
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int slices = 16;

  T_DICOM_Data study;
  Fill_Study(study, slices);
  test::TTest_Host host;
  host.Study = &study;
  host.Loaded = true;
  host.Slider_Level = 1024;
  host.Slider_Window = 2048;
  TImage_Viewer_Frame frame;
  frame.Set_Port(&host);
  frame.Set_Study(&study);
  frame.resize(1100, 1100);
  frame.show();
  // Pending events run here so the shown frame's show and resize events are handled before its
  // cells are made and zoomed.
  QApplication::processEvents();
  frame.Init_Cells();
  frame.Set_Zoom_Factor(200);
  QApplication::processEvents();
  QScrollArea* box = frame.Cells[0].Scroll_Box;
  QWidget* view = box->viewport();
  TImage_Canvas* image = frame.Get_Active_Image();
  // Offscreen target of the viewport's size; the painting measured below goes into it instead of
  // the screen.
  QImage target(view->size(), QImage::Format_RGB32);
  std::printf("cell image %d x %d, visible %d x %d\n", image->width(), image->height(), view->width(), view->height());

  // Nearest neighbour first, then interpolated; the output labels call the interpolated mode
  // Lanczos-3.
  for (bool smooth : {false, true}) {
    frame.Set_Interpolated_Enabled(smooth);
    double render_ms = 0, paint_ms = 0, lut_ms = 0, slice_ms = 0;
    TCpu_Timer t;
    TColor_LUT lut{};
    TBitmap32 bmp;
    for (int i = 0; i < reps; ++i) {
      t.start();
      // The level steps through 1024 to 1030 with i, so consecutive repetitions build tables from
      // different values.
      Build_Color_LUT(lut, 0, 2, 1024 + i % 7, 2048, false, false);
      lut_ms += t.nsecsElapsed() / 1e6;
      t.start();
      study.Get_Slice_Bitmap(0, i % slices, bmp, lut);
      slice_ms += t.nsecsElapsed() / 1e6;

      t.start();
      // Picks a slice other than the current one, so every call changes the position: at position
      // 3 with i = 3 it goes to 4.
      frame.Set_Position(i % slices == frame.Position() ? (i + 1) % slices : i % slices);
      render_ms += t.nsecsElapsed() / 1e6;
      t.start();
      {
        QPainter p(&target);
        view->render(&p);
      }
      paint_ms += t.nsecsElapsed() / 1e6;
    }
    std::printf(
        "%s: render (table + slice bitmap + zoom) %.3f ms, paint of the visible part %.3f ms, "
        "total %.3f ms per slice  [table alone %.3f ms, slice bitmap alone %.3f ms]\n",
        smooth ? "Lanczos-3" : "nearest  ", render_ms / reps, paint_ms / reps, (render_ms + paint_ms) / reps,
        lut_ms / reps, slice_ms / reps);
    std::printf("  painted pixels %lld\n", static_cast<long long>(image->Last_Painted_Pixels()));
  }
  // The stretch alone, into a buffer of the visible size.
  {
    const TBitmap32& bmp = image->Bitmap();
    std::vector<uint32_t> out(size_t(1024) * 1024);
    const TStretch_Region all{1024, 1024, 0, 0, 1024, 1024};
    for (bool smooth : {false, true}) {
      TCpu_Timer t;
      t.start();
      // Lanczos runs a tenth as many times, at least once, and the mean divides by that same n.
      const int n = smooth ? std::max(1, reps / 10) : reps;
      for (int i = 0; i < n; ++i) {
        if (smooth)
          Stretch_Lanczos(bmp, all, out.data(), 1024);
        else
          Stretch_Nearest(bmp, all, out.data(), 1024);
      }
      // %% prints a literal percent sign.
      std::printf("%s stretch alone (1024 x 1024 at 200 %%): %.3f ms\n", smooth ? "Lanczos-3" : "nearest  ",
                  t.nsecsElapsed() / 1e6 / n);
    }
  }
  return 0;
}
