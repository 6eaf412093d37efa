// bench_File_Selection_Open DIR: opens the file selection window on DIR (e.g. 500 CT files of 512 x 512
// written by tests/app/fixtures/make_ct_phantom.py DIR 500 512, or the folders of big_folder.sh) and times
// the list, the first thumbnail and the thumbnails of the files shown (with their look-ahead), cold (empty
// thumbnail cache) and from the cache, and the longest stall of the GUI thread; then the thumbnails made,
// the cache entries written and the peak resident memory. The per-user folders point at a temporary folder.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/file_selection/DICOM_Loader_Unit.h"
#include "app/file_selection/File_Selection_Form_Unit.h"
#include "app/file_selection/File_Selection_Thumbnails.h"
#include "components/OXT_Edit_Unit.h"
#include "platform/Xdg_Paths.h"

using namespace qrn;

namespace {

struct TRun {
  double list_ms = -1, first_ms = -1, shown_ms = -1, longest_stall_ms = 0, stall_end_ms = 0;
  int delivered = 0;
};

// A field of /proc/self/status in kB.
long Status_Kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

int Cache_Entries() {
  return int(QDir(QString::fromStdString(Thumbnail_Cache_Dir())).entryList(QDir::Files).size());
}

TRun Run(const std::string& dir, int files) {
  TRun run;
  std::vector<std::string> chosen;
  std::string folder = dir;
  QElapsedTimer clock;
  clock.start();
  TFile_Selection_Form form({chosen, folder});
  form.show();
  // A 1 ms timer: the longest gap between its ticks is the longest time the GUI thread was busy.
  qint64 last = clock.nsecsElapsed();
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if ((now - last) / 1e6 > run.longest_stall_ms) {
      run.longest_stall_ms = (now - last) / 1e6;
      run.stall_end_ms = now / 1e6;
    }
    last = now;
  });
  ticker.start(1);
  const QString listed = QStringLiteral("0/%1").arg(files);
  while (clock.elapsed() < 600000) {  // 100,000 files take minutes to list on a loaded machine
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double t = clock.nsecsElapsed() / 1e6;
    if (run.list_ms < 0 && form.File_N_E->text() == listed) run.list_ms = t;
    if (run.first_ms < 0 && form.Thumbnails()->Made() > 0) run.first_ms = t;
    // Listed, something made, and nothing more asked for: the files shown and their look-ahead are done.
    if (run.list_ms >= 0 && run.first_ms >= 0 && form.Thumbnails()->Idle()) {
      run.shown_ms = t;
      break;
    }
  }
  run.delivered = form.Thumbnails()->Delivered();
  ticker.stop();
  form.reject();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_File_Selection_Open DIR\n");
    return 2;
  }
  QTemporaryDir homes;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
    setenv(var, (homes.path() + "/" + var).toLocal8Bit().constData(), 1);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string dir = argv[1];
  int files = 0;
  for (const QString& name : QDir(QString::fromStdString(dir)).entryList(QDir::Files))
    files += Thumbnail_Kind_Of(name.toStdString()) != TThumbnail_Kind::None;
  std::printf("%d thumbnail files in %s, %d threads\n", files, dir.c_str(), QThread::idealThreadCount());
  for (const char* kind : {"cold", "cached"}) {
    const TRun r = Run(dir, files);
    std::printf(
        "%-6s list shown %8.1f ms   first thumbnail %8.1f ms   shown thumbnails %8.1f ms   longest GUI stall %6.1f "
        "ms (ending at %.0f ms)   thumbnails %d   cache entries %d   peak %.1f MB\n",
        kind, r.list_ms, r.first_ms, r.shown_ms, r.longest_stall_ms, r.stall_end_ms, r.delivered, Cache_Entries(),
        Status_Kb("VmHWM:") / 1024.0);
  }
  return 0;
}
