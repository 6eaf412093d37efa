// Checking-pass benchmark: headers read per second from a folder of real-sized CT files (512 x 512,
// 16 bits), beside dcmdump on the same files.
//
//   bench_dicom_header [--count N] [--passes P] [FOLDER]
//
// Without FOLDER, N files (default 300) are written with dcmtk (dump2dcm, dcmodify) into a temporary
// folder that is removed afterwards. Every header is read with all option flags on, silently, as the
// study's checking pass does.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "readers/dicom.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A CT header as scanners write it: identification, patient, acquisition, geometry, a private block,
// a short sequence, presentation, then 512 x 512 16-bit pixels.
const char* const Ct_Dump = R"((0002,0001) OB 00\01
(0002,0002) UI =CTImageStorage
(0002,0003) UI [1.2.826.0.1.3680043.9.7433.1.1]
(0002,0010) UI =LittleEndianExplicit
(0002,0012) UI [1.2.276.0.7230010.3.0.3.6.7]
(0008,0005) CS [ISO_IR 100]
(0008,0008) CS [ORIGINAL\PRIMARY\AXIAL]
(0008,0012) DA [20240115]
(0008,0013) TM [101010]
(0008,0016) UI =CTImageStorage
(0008,0018) UI [1.2.826.0.1.3680043.9.7433.1.1]
(0008,0020) DA [20240115]
(0008,0021) DA [20240115]
(0008,0022) DA [20240115]
(0008,0023) DA [20240115]
(0008,0030) TM [100000]
(0008,0031) TM [100500]
(0008,0032) TM [100512.250000]
(0008,0033) TM [100513.125000]
(0008,0050) SH [A123456]
(0008,0060) CS [CT]
(0008,0070) LO [QRN BENCH SCANNERS]
(0008,0080) LO [GENERAL HOSPITAL]
(0008,0090) PN [Referrer^Doctor]
(0008,1010) SH [CT01]
(0008,1030) LO [CT HEAD WITHOUT CONTRAST]
(0008,103e) LO [AXIAL 5MM]
(0008,1090) LO [BENCH 64]
(0008,1140) SQ (Sequence with explicit length #=1)
  (fffe,e000) na (Item with explicit length #=2)
    (0008,1150) UI =CTImageStorage
    (0008,1155) UI [1.2.826.0.1.3680043.9.7433.1.0]
  (fffe,e00d) na (ItemDelimitationItem for re-encoding)
(fffe,e0dd) na (SequenceDelimitationItem for re-encoding)
(0009,0010) LO [BENCH_PRIVATE_01]
(0009,1001) LO [SOME VENDOR VALUE]
(0009,1002) SH [CT01]
(0009,1027) SL 862399669
(0010,0010) PN [Doe^Jane]
(0010,0020) LO [PID000123]
(0010,0030) DA [19600101]
(0010,0040) CS [F]
(0010,1010) AS [064Y]
(0018,0015) CS [HEAD]
(0018,0022) CS [HELICAL MODE]
(0018,0050) DS [5.000000]
(0018,0060) DS [120]
(0018,0088) DS [5.000000]
(0018,0090) DS [250.000000]
(0018,1020) LO [BENCH 1.0]
(0018,1100) DS [250.000000]
(0018,1120) DS [0.000000]
(0018,1130) DS [160.000000]
(0018,1140) CS [CW]
(0018,1150) IS [1000]
(0018,1151) IS [300]
(0018,1152) IS [300]
(0018,1160) SH [BODY FILTER]
(0018,1190) DS [0.7]
(0018,1210) SH [STANDARD]
(0018,5100) CS [HFS]
(0020,000d) UI [1.2.826.0.1.3680043.9.7433.2]
(0020,000e) UI [1.2.826.0.1.3680043.9.7433.3]
(0020,0010) SH [1]
(0020,0011) IS [2]
(0020,0012) IS [1]
(0020,0013) IS [1]
(0020,0032) DS [-125.000000\-125.000000\0.000000]
(0020,0037) DS [1.000000\0.000000\0.000000\0.000000\1.000000\0.000000]
(0020,0052) UI [1.2.826.0.1.3680043.9.7433.4]
(0020,1040) LO [SN]
(0020,1041) DS [0.000000]
(0028,0002) US 1
(0028,0004) CS [MONOCHROME2]
(0028,0010) US 512
(0028,0011) US 512
(0028,0030) DS [0.488281\0.488281]
(0028,0100) US 16
(0028,0101) US 16
(0028,0102) US 15
(0028,0103) US 1
(0028,0120) SS -2000
(0028,1050) DS [40\400]
(0028,1051) DS [80\1500]
(0028,1052) DS [-1024]
(0028,1053) DS [1]
(7fe0,0010) OW =pixels.raw
)";

// Success means the shell reported exit status zero; any other status, including a command that
// could not be started, counts as failure.
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Writes the dump text and a raw pixel file, has dump2dcm build one base file from them, then
// copies it count times and gives each copy its own instance number, image position and instance
// UID with dcmodify. Returns the paths in creation order; a failing tool ends the process with
// status 1.
std::vector<std::string> Generate(const fs::path& folder, int count) {
  fs::create_directories(folder);
  {
    // The dump's pixel element reads =pixels.raw, which dump2dcm loads relative to its working
    // directory, hence the cd in the command below.
    std::ofstream(folder / "ct.dump") << Ct_Dump;
    // 512 x 512 samples of two bytes, matching the dump's rows, columns and 16 bits allocated:
    // 524288 bytes.
    std::vector<char> pixels(512 * 512 * 2);
    // Fills byte i with i * 31 mod 251, so byte 10 holds 310 % 251 = 59; every byte stays below
    // 251.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 31 % 251);
    std::ofstream(folder / "pixels.raw", std::ios::binary).write(pixels.data(), std::streamsize(pixels.size()));
  }
  const fs::path base = folder / "base.dcm";
  // Runs in the folder so that the relative names ct.dump, pixels.raw and base.dcm resolve there;
  // -q silences dump2dcm.
  if (!Run("cd '" + folder.string() + "' && dump2dcm -q ct.dump base.dcm")) {
    std::fprintf(stderr, "dump2dcm failed (is dcmtk installed?)\n");
    std::exit(1);
  }
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Five-digit numbers from CT00001.dcm upward, so sorting by name gives creation order.
    std::snprintf(name, sizeof name, "CT%05d.dcm", i + 1);
    const fs::path f = folder / name;
    // overwrite_existing lets a second run into the same folder replace files left there.
    fs::copy_file(base, f, fs::copy_options::overwrite_existing);
    char mod[512];
    std::snprintf(mod, sizeof mod,
                  "dcmodify -q -nb -i '(0020,0013)=%d' -i '(0020,0032)=-125\\\\-125\\\\%g' "
                  "-i '(0008,0018)=1.2.826.0.1.3680043.9.7433.1.%d' '%s'",
                  i + 1, i * 5.0, i + 1, f.string().c_str());
    if (!Run(mod)) {
      std::fprintf(stderr, "dcmodify failed\n");
      std::exit(1);
    }
    files.push_back(f.string());
  }
  // Only the CT files stay, so dcmdump's folder scan later reads exactly the files the reader
  // timed.
  fs::remove(base);
  fs::remove(folder / "ct.dump");
  fs::remove(folder / "pixels.raw");
  return files;
}

// The time from a to b in seconds as a double.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Processor time of this process (user and system): the per-core figure on a busy machine.
double Cpu_Seconds() {
  // Counts processor time of every thread of this process, user and system together.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // Seconds plus nanoseconds as one figure: 2 s and 500000000 ns give 2.5.
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

// Gathers the files (generated or from FOLDER), times the reader over all of them for passes
// passes with Verbose on and then off, then times dcmdump on the same folder once as one process
// and for up to 100 files as one process each.
int main(int argc, char** argv) {
  int count = 300, passes = 20;
  std::string folder_arg;
  // An argument that is not a recognised option with a value after it becomes the folder, and the
  // last one wins; std::atoi gives 0 for text that is not a number.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--count" && i + 1 < argc)
      count = std::atoi(argv[++i]);
    else if (a == "--passes" && i + 1 < argc)
      passes = std::atoi(argv[++i]);
    else
      folder_arg = a;
  }
  fs::path folder;
  std::vector<std::string> files;
  bool temporary = false;
  if (folder_arg.empty()) {
    // The process id in the name keeps simultaneous runs from sharing a folder.
    folder = fs::temp_directory_path() / ("qrn_bench_ct_" + std::to_string(getpid()));
    temporary = true;
    std::printf("writing %d CT files with dcmtk into %s ...\n", count, folder.string().c_str());
    files = Generate(folder, count);
  } else {
    folder = folder_arg;
    // Only regular files directly in the folder are taken; sorting by path fixes the reading order
    // from run to run.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
  }
  // Also reached when count is 0 or negative, since Generate then makes no copies.
  if (files.empty()) {
    std::fprintf(stderr, "no files\n");
    return 1;
  }
  // Total size for the report; MB here means 10^6 bytes, so 2500000 bytes print as 2.5 MB.
  uintmax_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  std::printf("%zu files, %.1f MB\n", files.size(), bytes / 1e6);

  // QRN: the checking pass (all options on, silent); the first pass warms the page cache.
  auto qrn_pass = [&](bool verbose) {
    // Counts files that read both as header and as image; header, tables and info are fresh for
    // each pass but shared by all files within it.
    int ok = 0;
    qrn::DICOMdata header;
    qrn::TReader_Tables tables;
    std::string info;
    for (const std::string& f : files) {
      bool header_ok = false, image_ok = false;
      // A copy is passed, so whatever the reader does with its name argument, the listed path f
      // stays as it was.
      std::string name = f;
      // Every option flag is true; verbose, the second argument, is the only one that differs
      // between the timed runs.
      qrn::Read_Image_Header(true, verbose, true, true, true, true, true, header, header_ok, image_ok, info, name, true,
                             tables);
      ok += header_ok && image_ok;
    }
    return ok;
  };
  // This untimed pass warms the page cache and is the only one whose result is checked.
  const int ok = qrn_pass(true);
  if (ok != static_cast<int>(files.size())) std::printf("warning: %d of %zu files read as images\n", ok, files.size());
  // Each setting runs passes full passes: with 300 files and 20 passes n = 6000 headers, and c *
  // 1e6 / n is the processor time of one header in microseconds.
  for (bool verbose : {true, false}) {
    const auto t0 = Clock::now();
    const double c0 = Cpu_Seconds();
    for (int p = 0; p < passes; ++p) qrn_pass(verbose);
    const double s = Seconds(t0, Clock::now());
    const double c = Cpu_Seconds() - c0;
    const double n = static_cast<double>(passes) * files.size();
    std::printf(
        "QRN Read_Image_Header (Verbose %s): %10.0f headers/s wall, %10.0f headers per CPU second"
        " (%.2f us CPU each, one thread)\n",
        verbose ? "on " : "off", n / s, n / c, c * 1e6 / n);
  }

  // dcmdump: one process for all files (long values are not loaded), and one process per file.
  {
    // Wall time, and the child's processor time as the shell's `times` reports it.
    const std::string times_file =
        (fs::temp_directory_path() / ("qrn_bench_times_" + std::to_string(getpid()))).string();
    // The wall time includes starting bash.
    const auto t0 = Clock::now();
    // Runs dcmdump inside bash so that the same shell's times builtin can then write the processor
    // time of its finished child to times_file; +sd scans the folder, and the output is discarded.
    const std::string cmd =
        "bash -c \"dcmdump -q +sd '" + folder.string() + "' > /dev/null; times > '" + times_file + "'\"";
    if (!Run(cmd)) std::fprintf(stderr, "dcmdump failed\n");
    const double s = Seconds(t0, Clock::now());
    // `times` prints the shell's and then the children's user and system time as XmY.YYYs.
    std::ifstream in(times_file);
    std::string shell_line, child_line;
    // The first line is bash's own time, the second its children's, which is the one used.
    std::getline(in, shell_line);
    std::getline(in, child_line);
    fs::remove(times_file);
    double cpu = 0;
    // Each 'm' ends a minutes value: the number back to the preceding space counts 60 seconds
    // each, and atof after the 'm' reads the seconds, stopping at 's'. For "0m1.250s 0m0.100s" the
    // loop adds 1.25 and 0.1, giving 1.35 s of user plus system time; an empty line leaves cpu at
    // 0.
    for (size_t at = 0; (at = child_line.find('m', at)) != std::string::npos; ++at) {
      const size_t start = child_line.rfind(' ', at) == std::string::npos ? 0 : child_line.rfind(' ', at) + 1;
      cpu += std::atof(child_line.substr(start, at - start).c_str()) * 60 + std::atof(child_line.c_str() + at + 1);
    }
    std::printf("dcmdump, one process for all files:     %10.0f headers/s wall, %10.0f headers per CPU second\n",
                files.size() / s, cpu > 0 ? files.size() / cpu : 0.0);
  }
  {
    // At most 100 files here, each read by its own dcmdump process, so the figure includes
    // starting a process for every file.
    const size_t n = std::min<size_t>(files.size(), 100);
    const auto t0 = Clock::now();
    // The exit status of each dcmdump is ignored here.
    for (size_t i = 0; i < n; ++i) Run("dcmdump -q '" + files[i] + "' > /dev/null");
    const double s = Seconds(t0, Clock::now());
    std::printf("dcmdump, one process per file:          %10.0f headers/s\n", n / s);
  }
  // Only a folder this run created is removed; a FOLDER given on the command line is left as it
  // was.
  if (temporary) fs::remove_all(folder);
  return 0;
}
