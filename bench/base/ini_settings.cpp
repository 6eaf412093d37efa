// The settings file's cost for one session: the first hold (read and parse), the start's and the close's
// key look-ups and writes, and the one write at the close, for a qrn.ini with a large foreign section.
// Usage: bench_ini_settings [megabytes of junk, default 100]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "base/Ini_File_Unit.h"

using namespace qrn;
using Clock = std::chrono::steady_clock;

static double Seconds_Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
  char folder[] = "/tmp/qrn_bench_ini_XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string file = std::string(folder) + "/qrn.ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "[TMain_Form]\nFiles_ID=a.dcm\n[Junk]\n";
    const std::string line = "k" + std::string(60, 'x') + "=" + std::string(40, 'y') + "\n";
    for (long written = 0; written < megabytes * 1024 * 1024; written += long(line.size())) out << line;
    out << "[TFile_Selection_Form]\nFile_LV_Tag=128\n";
  }
  constexpr int kKeys = 60;
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto t = Clock::now();
  TIni_File parsed;
  parsed.Parse(text);
  const double parse = Seconds_Since(t);
  t = Clock::now();
  TIni_File& ini = Hold_Shared_Ini(file);
  const double read = Seconds_Since(t);
  t = Clock::now();
  size_t found = 0;
  for (int i = 0; i < kKeys; ++i) found += ini.Read_String("TFile_Selection_Form", "File_LV_Tag").size();
  const double lookups = Seconds_Since(t);
  t = Clock::now();
  for (int i = 0; i < kKeys; ++i) ini.Write_String("TMain_Form", "Key_" + std::to_string(i), std::to_string(i));
  const double writes = Seconds_Since(t);
  t = Clock::now();
  Release_Shared_Ini(file);
  const double save = Seconds_Since(t);
  std::printf(
      "qrn.ini of %ld MB: parse alone %.3f s, first hold %.3f s, "
      "%d look-ups %.6f s (%zu), %d writes %.6f s, one save %.3f s\n",
      megabytes, parse, read, kKeys, lookups, found, kKeys, writes, save);
  std::remove(file.c_str());
  ::rmdir(folder);
  return 0;
}
