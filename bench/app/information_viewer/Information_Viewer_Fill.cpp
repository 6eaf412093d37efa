// CPU time to fill the information viewer from a header of 10,000 elements (a large private sequence
// after the usual elements) and to sort its table by each column: the toolkit-free content alone, and
// the frame with its grid and text box (offscreen). Goal: fill <= 50 ms, a sort <= 20 ms on one core.
//
// With --file, the header text of FILE as the study reads it instead (e.g. an Interfile header of 800,000
// comment lines): the wall-clock seconds of the content fill, of the frame's Show_Data and of its first
// paint, and the process's own peak resident size, once.
//
// usage: bench_Information_Viewer_Fill [repetitions]   (run under taskset -c 0 for one core)
//        bench_Information_Viewer_Fill --file FILE

#include <QApplication>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ctime>
#include <string>
#include <vector>

#include "app/study/File_Interface_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Model.h"
#include "components/OXT_DBGrid_Unit.h"

using namespace qrn;

namespace {

double Cpu_Ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <typename F>
double Median_Ms(int reps, F&& run) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    const double t0 = Cpu_Ms();
    run();
    t.push_back(Cpu_Ms() - t0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

std::string Header_Of_10000_Elements() {
  std::string text;
  const char* standard[] = {"0008,0060,Modality=MR",
                            "0008,0070,Manufacturer=SIEMENS",
                            "0008,0020,Study Date=20031224",
                            "0008,0030,Study Time=072730.000",
                            "0010,0010,Patient's Name=Doe^John",
                            "0028,0010,Rows=512",
                            "0028,0011,Columns=512"};
  for (const char* s : standard) text += std::string(s) + "\r";
  char line[160];
  unsigned seed = 12345;
  for (int i = 0; text.size() < 10'000'000 && i < 10000 - 7; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int group = 0x0029 + 2 * (i / 4096);
    std::snprintf(line, sizeof line, "%04X,%04X,Private=%s %08X value %d of the series header\r", group,
                  0x1000 + (i % 4096), (seed >> 16) % 2 ? "CSA" : "csa", seed, i);
    text += line;
  }
  return text;
}

double Seconds_Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long Own_Peak_Kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int Show_File(const char* file) {
  T_DICOM_Data study;
  if (!study.Open_Files({file}, true)) {
    std::fprintf(stderr, "%s does not load\n", file);
    return 1;
  }
  std::printf("header text: %zu bytes\n", study.Header_Text.size());
  TMem_Table table;
  Define_Information_Fields(table);
  std::vector<TInformation_Line> text;
  auto start = std::chrono::steady_clock::now();
  Fill_Information(true, study.Header_Text, table, text);
  std::printf("content fill        %8.3f s (%zu text lines, %zu elements)\n", Seconds_Since(start), text.size(),
              table.Record_Count());
  TInformation_Viewer_Frame frame;
  frame.Set_Study(&study);
  frame.resize(1200, 800);
  frame.show();
  QApplication::processEvents();
  start = std::chrono::steady_clock::now();
  frame.Show_Data();
  std::printf("frame Show_Data     %8.3f s\n", Seconds_Since(start));
  start = std::chrono::steady_clock::now();
  frame.Text_RE->viewport()->repaint();
  frame.Mem_Grid->viewport()->repaint();
  QApplication::processEvents();
  std::printf("first paint         %8.3f s\n", Seconds_Since(start));
  std::printf("peak_kib %ld\n", Own_Peak_Kib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--file") == 0) return Show_File(argv[2]);
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const std::string header = Header_Of_10000_Elements();
  const char* columns[] = {"GROUP", "ELEMENT", "NAME", "VALUE", "ID"};

  TMem_Table table;
  Define_Information_Fields(table);
  std::vector<TInformation_Line> text;
  const double fill = Median_Ms(reps, [&] { Fill_Information(true, header, table, text); });
  std::printf("header: %zu bytes, %zu elements in the table\n", header.size(), table.Record_Count());
  std::printf("content fill                 %8.2f ms\n", fill);
  for (const char* c : columns) {
    bool descending = false;
    const double sort = Median_Ms(reps, [&] { table.Sort_On_Fields(c, true, descending = !descending); });
    std::printf("content sort on %-8s     %8.2f ms\n", c, sort);
  }

  T_DICOM_Data study;
  study.Header_Text = header;
  TInformation_Viewer_Frame frame;
  frame.Set_Study(&study);
  frame.resize(1200, 800);
  frame.show();
  QApplication::processEvents();
  const double show = Median_Ms(reps, [&] {
    frame.Show_Data();
    frame.Mem_Grid->viewport()->repaint();
  });
  std::printf("frame Show_Data and paint    %8.2f ms\n", show);
  for (const char* c : columns) {
    bool descending = false;
    const double sort = Median_Ms(reps, [&] {
      frame.Mem_T.Sort_On_Fields(c, true, descending = !descending);
      frame.Mem_Grid->viewport()->repaint();
    });
    std::printf("frame sort on %-8s and paint %7.2f ms\n", c, sort);
  }
  return 0;
}
