#pragma once
// What the study's tests share: DICOM fixtures written by pydicom, the generator's sample values and a
// fixture with a scripted message sink.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "support/Scratch_Folder.h"

namespace qrn_study_test {

using namespace qrn;

inline const std::string kSource = QRN_SOURCE_DIR;

// Runs a command; the test fails when it does not succeed.
inline void Run_Command(const std::string& command) {
  const int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << command;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Collects DICOM files to write and writes them through pydicom in one interpreter run
// (see tests/app/fixtures/make_dicom.py for the keys; values hold no blanks).
struct Dicom_Batch {
  std::string specs;
  void Add(const std::string& out, const std::string& args) { specs += out + " " + args + "\n"; }
  void Write(const std::string& dir) {
    const std::string list = dir + "/specs.txt";
    std::ofstream(list) << specs;
    specs.clear();
    Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_dicom.py") + " --batch " + Quote(list));
  }
};

// The generator's sample value.
inline int32_t Pattern(int x, int y, int z, int c, int seed = 0, int mod = 251, bool is_signed = false) {
  int32_t v = (x + 3 * y + 7 * z + 11 * c + seed) % mod;
  return is_signed ? v - mod / 2 : v;
}

struct Study_Fixture : ::testing::Test {
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  TScratch_Folder dir{"qrn_study"};
  Dicom_Batch batch;
  void Make_Dicom(const std::string& out, const std::string& args) { batch.Add(out, args); }
  void Write_Files() { batch.Write(dir.Path().string()); }
  void SetUp() override { Set_Message_Sink(&sink); }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : sink.shown) t.push_back(r.text);
    return t;
  }
};

}  // namespace qrn_study_test
