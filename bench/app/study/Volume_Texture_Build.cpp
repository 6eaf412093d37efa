// Time of the study's 3D texture build for a 512 x 512 x 512 16-bit volume at the three resolutions, whole
// and per step (xy planes, z planes, gradient), on all cores and on one; checks that both give the same
// files, and reports the growth of the peak resident memory.
//
// usage: bench_Volume_Texture_Build [slices]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/study/File_Interface_Unit.h"

using namespace qrn;
using Clock = std::chrono::steady_clock;

namespace {

// Marks the start of each status step.
struct Step_Clock : IStatus_Window {
  std::vector<std::pair<std::string, Clock::time_point>>* marks;
  explicit Step_Clock(std::vector<std::pair<std::string, Clock::time_point>>* m) : marks(m) {}
  void Set_Title(const std::string&) override {}
  void Set_Status_Text(const std::string& v) override { marks->push_back({v, Clock::now()}); }
  void Set_Progress(int32_t) override {}
};

// CPU seconds of the whole process (all threads), user and system.
double Cpu_Seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long Peak_Rss_Kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::vector<char> Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const int slices = argc > 1 ? std::atoi(argv[1]) : 512;
  const std::string folder =
      std::filesystem::temp_directory_path() / ("qrn_bench_textures_" + std::to_string(getpid()));
  T_DICOM_Data d;
  d.Texture_Folder = folder;
  d.Textures_Available = true;
  d.Dimension_X = d.Dimension_Y = 512;
  d.Dimension_Z = slices;
  d.Samples_Per_Pixel = 1;
  d.Bits_Per_Pixel = 16;
  d.Sample_Bytes = 2;
  d.Frame_Bytes = 512 * 512 * 2;
  if (!d.Allocate_Volume(true)) return 1;
  for (int z = 0; z < slices; ++z)
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const int dx = x - 256, dy = y - 256, dz = z - slices / 2;
        d.Set_Voxel(x, y, z, dx * dx + dy * dy + dz * dz < 200 * 200 ? 1000 + (x * 7 + y * 13 + z * 31) % 400 : 24);
      }
  d.Minimum_Value = 24;
  d.Maximum_Value = 1399;
  std::vector<std::pair<std::string, Clock::time_point>> marks;
  d.Status_Window_Factory = [&](bool) { return std::make_unique<Step_Clock>(&marks); };
  const long rss_volume = Peak_Rss_Kib();
  std::printf("volume 512 x 512 x %d, 16 bits; peak RSS with the volume %ld MiB\n", slices, rss_volume / 1024);
  for (int threads : {0, 1}) {
    Texture_Build_Threads = threads;
    for (int r = 0; r < 3; ++r) {
      d.Texture_Resolution = uint8_t(r == 0 ? 1 : 0);  // so that the change runs
      marks.clear();
      const double c0 = Cpu_Seconds();
      const auto t0 = Clock::now();
      if (!d.Change_Texture_Resolution(uint8_t(r))) return 1;
      const auto t1 = Clock::now();
      const double cpu_ms = (Cpu_Seconds() - c0) * 1000;
      auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
      };
      // marks: step 5 text, then steps 6, 7, 8.
      std::printf("%s, resolution %d: %8.1f ms (xy %.1f, z %.1f, gradient %.1f), CPU %.1f ms; peak RSS %ld MiB\n",
                  threads ? "1 thread " : "all cores", r, ms(t0, t1), ms(marks[1].second, marks[2].second),
                  ms(marks[2].second, marks[3].second), ms(marks[3].second, t1), cpu_ms, Peak_Rss_Kib() / 1024);
      if (r == 1) {
        static std::vector<char> g, i;
        if (threads == 0) {
          g = Read(d.Texture_File_Name(0));
          i = Read(d.Texture_File_Name(1));
        } else {
          std::printf(
              "one thread and all cores give %s files\n",
              g == Read(d.Texture_File_Name(0)) && i == Read(d.Texture_File_Name(1)) ? "identical" : "DIFFERENT");
        }
      }
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}
