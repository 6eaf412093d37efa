// Header reads per second of the research formats: each file named on the command line (or each file of
// the benchmark volumes' folder) read silently through the dispatcher, as the study's checking pass does.
//
//   bench_research_headers [--seconds S] FILE...

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "readers/dicom.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  double seconds = 1.0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else
      files.emplace_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: bench_research_headers [--seconds S] FILE...\n");
    return 2;
  }
  for (const std::string& file : files) {
    qrn::DICOMdata header;
    qrn::TReader_Tables tables;
    bool header_ok = false, image_ok = false;
    std::string info, name;
    long reads = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
      name = file;
      qrn::Read_Image_Header(true, false, true, true, true, true, true, header, header_ok, image_ok, info, name, true,
                             tables);
      ++reads;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    std::printf("%-40s %s %10.0f headers/s\n", file.substr(file.rfind('/') + 1).c_str(),
                header_ok && image_ok ? "ok     " : "refused", reads / elapsed);
  }
  return 0;
}
