// The image selection window on a series of many slices and the slice export:
//   - time from creating the window to its first painted page, and the longest frame while scrolling
//     from top to bottom by wheel steps, for 200 and 2000 slices; the memory the window takes beyond the
//     study (the preview grids are the study's);
//   - export of one 512 x 512 16-bit slice: the picture from the voxels, and picture plus TIFF file.
// Wall-clock and CPU time of this thread are both shown (the machine is shared).
//
// usage: bench_Image_Selection_Export [SLICES] [EXPORT_REPETITIONS]

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/study/File_Interface_Unit.h"
#include "app/image_selection/Image_Export_Model.h"
#include "app/image_selection/Image_Selection_Form_Unit.h"
#include "app/image_selection/Tiff_Export_Unit.h"

using namespace qrn;

namespace {

double Cpu_Ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Resident memory of the process in KiB.
long Rss_Kib() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A 16-bit study of x x y x z voxels with its preview grids.
void Make_Study(T_DICOM_Data& d, int32_t x, int32_t y, int32_t z) {
  d.Dimension_X = x;
  d.Dimension_Y = y;
  d.Dimension_Z = z;
  d.Samples_Per_Pixel = 1;
  d.Sample_Bytes = 2;
  d.Bits_Allocated = d.Bits_Stored = d.Bits_Per_Pixel = 16;
  d.Slice_Bytes = d.Frame_Bytes = x * y * 2;
  d.Spacing_X = d.Spacing_Y = d.Spacing_Z = 1.0;
  for (double& s : d.Iso_Spacing) s = 1.0;
  d.Is_Volume = z > 1;
  d.Calculate_Display_Size();
  if (!d.Allocate_Volume(true)) std::exit(1);
  for (int k = 0; k < z; ++k)
    for (int j = 0; j < y; ++j)
      for (int i = 0; i < x; ++i) d.Set_Voxel(i, j, k, (i * 37 + j * 11 + k * 5) % 4000);
  d.Calculate_Minimum_Maximum();
  d.Calculate_Preview_Planes();
}

void Selection_Window(int32_t slices, bool report = true) {
  T_DICOM_Data d;
  Make_Study(d, 64, 64, slices);
  const long rss_study = Rss_Kib();

  QElapsedTimer wall;
  wall.start();
  const double cpu0 = Cpu_Ms();
  auto* form = new TImage_Selection_Form(nullptr, &d, nullptr, nullptr, nullptr);
  form->resize(800, 600);
  form->show();
  TThumbnail_Box* box = form->Current_Box();
  // Shown: the window exposed and its first page painted.
  while (!form->windowHandle() || !form->windowHandle()->isExposed()) QApplication::processEvents();
  box->viewport()->repaint();
  const size_t first_page = box->Cached();
  const double show_wall = double(wall.nsecsElapsed()) / 1e6, show_cpu = Cpu_Ms() - cpu0;

  QScrollBar* bar = box->verticalScrollBar();
  const int step = 3 * bar->singleStep();  // one wheel notch
  double worst_wall = 0, worst_cpu = 0, sum_wall = 0;
  int frames = 0;
  for (int v = 0; v <= bar->maximum(); v += step) {
    wall.restart();
    const double c = Cpu_Ms();
    bar->setValue(v);
    box->viewport()->repaint();
    const double fw = double(wall.nsecsElapsed()) / 1e6, fc = Cpu_Ms() - c;
    worst_wall = std::max(worst_wall, fw);
    worst_cpu = std::max(worst_cpu, fc);
    sum_wall += fw;
    ++frames;
  }
  const long rss_after = Rss_Kib();
  if (report)
    std::printf(
        "selection window, %d slices (64 x 64 x %d, previews %.1f MiB): shown in %.1f ms (cpu %.1f ms); "
        "%zu thumbnails painted first, %d scroll frames, longest %.2f ms (cpu %.2f ms), mean %.2f ms; %zu thumbnails "
        "kept; window memory %ld KiB\n",
        slices, slices,
        double(d.Preview_Axial.size() + d.Preview_Coronal.size() + d.Preview_Sagittal.size()) * 4 / 1048576.0,
        show_wall, show_cpu, first_page, frames, worst_wall, worst_cpu, sum_wall / std::max(frames, 1), box->Cached(),
        rss_after - rss_study);
  delete form;
}

void Export(int repetitions) {
  T_DICOM_Data d;
  Make_Study(d, 512, 512, 4);
  char folder[] = "/tmp/qrn_bench_export_XXXXXX";
  if (!mkdtemp(folder)) return;
  const std::string file = std::string(folder) + "/slice.tif";
  std::vector<double> build, write;
  for (int i = 0; i < repetitions; ++i) {
    QElapsedTimer t;
    t.start();
    TExport_Picture p;
    Build_Export_Picture(d, 0, 1, p);
    build.push_back(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    Export_Slice_Tiff(d, 0, 1, file);
    write.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(build.begin(), build.end());
  std::sort(write.begin(), write.end());
  std::printf(
      "export of a 512 x 512 16-bit axial slice, %d runs: picture median %.2f ms, "
      "max %.2f ms; picture + TIFF file (fsync) median %.2f ms, max %.2f ms\n",
      repetitions, build[build.size() / 2], build.back(), write[write.size() / 2], write.back());
  ::unlink(file.c_str());
  ::rmdir(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int slices = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 30;
  Selection_Window(16, false);  // the toolkit's first window, fonts and styles
  Selection_Window(200);
  Selection_Window(slices);
  Export(repetitions);
  return 0;
}
