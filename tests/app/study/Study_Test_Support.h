#pragma once
// What the study's tests share: DICOM fixtures written by pydicom, the generator's sample values and a
// fixture with a scripted message sink.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Internal.h"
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

// The path of tool `name` of the build tree that holds the running test program.
inline std::string Tool(const char* name) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  return (std::filesystem::path(std::string(self, size_t(std::max<ssize_t>(n, 0)))).parent_path().parent_path() /
          "tools" / name)
      .string();
}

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

// Runs `work` on a thread of its own and waits for it to end, up to `bound`. Work that does not end
// fails the test and ends the test program, since it may still use the caller's objects.
inline void Run_Within(std::chrono::seconds bound, const std::function<void()>& work) {
  struct TState {
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
  };
  auto state = std::make_shared<TState>();
  std::thread runner([state, work] {
    work();
    std::lock_guard<std::mutex> lock(state->m);
    state->done = true;
    state->ended.notify_all();
  });
  std::unique_lock<std::mutex> lock(state->m);
  if (!state->ended.wait_for(lock, bound, [&] { return state->done; })) {
    ADD_FAILURE() << "the work did not end within " << bound.count() << " s";
    std::fflush(stdout);
    std::_Exit(1);
  }
  lock.unlock();
  runner.join();
}

// Keeps every thread of the study's worker pool busy while it lives, so that the next group of tasks
// starts threads of its own.
class TBusy_Pool {
 public:
  TBusy_Pool() {
    group_ = std::make_unique<TWorker_Group>(Worker_Threads(), [this](size_t) {
      std::unique_lock<std::mutex> lock(m_);
      release_.wait(lock, [&] { return released_; });
    });
  }
  ~TBusy_Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      released_ = true;
    }
    release_.notify_all();
    group_.reset();
  }

 private:
  std::mutex m_;
  std::condition_variable release_;
  bool released_ = false;
  std::unique_ptr<TWorker_Group> group_;
};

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
