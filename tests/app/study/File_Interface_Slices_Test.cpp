// The reading pass's worker threads under failure: a worker that fails as it starts and a thread that
// cannot start each end the load with a message, never a hang, and the next load reads the same voxels;
// a volume of very many tiny slices is handed to the workers in runs, not slice by slice.

#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "Study_Test_Support.h"

namespace qrn_study_test {
namespace {

// A VoxBo cube of 8 x 8 x 47 16-bit voxels of distinct values: a volume with previews and a z bin a slice.
std::string Write_Cube(const TScratch_Folder& dir) {
  std::string bytes = "VB98\nCUB1\nDataType: Integer\nVoxDims(XYZ): 8 8 47\nVoxSizes(XYZ): 1 1 2\n\f\n";
  for (int i = 0; i < 8 * 8 * 47; ++i) {
    const int v = (i * 37) % 4000;
    bytes += char(v >> 8);  // VoxBo data are big-endian
    bytes += char(v & 0xFF);
  }
  const std::string path = dir / "cube.cub";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<uint8_t> Voxels(const T_DICOM_Data& d) {
  return std::vector<uint8_t>(d.Volume_Data, d.Volume_Data + size_t(d.Frame_Bytes) * size_t(d.Dimension_Z));
}

struct Slice_Threads : Study_Fixture {
  void SetUp() override {
    Study_Fixture::SetUp();
    Slice_Load_Threads = 6;
  }
  void TearDown() override {
    Slice_Load_Threads = 0;
    Slice_Worker_Start_Hook = nullptr;
    Worker_Start_Hook = nullptr;
    Study_Fixture::TearDown();
  }
};

TEST_F(Slice_Threads, AWorkerThatFailsAsItStartsEndsTheLoadWithItsMessage) {
  const std::string cube = Write_Cube(dir);
  ASSERT_TRUE(study.Open_Files({cube}, false));
  ASSERT_TRUE(study.Is_Volume);
  const std::vector<uint8_t> reference = Voxels(study);
  const struct {
    const char* name;
    std::function<void(size_t)> hook;
    const char* text;
  } cases[] = {
      {"the first worker", [](size_t w) { if (w == 0) throw std::runtime_error("worker 0 failed"); }, "worker 0 failed"},
      {"every worker", [](size_t) { throw std::bad_alloc(); }, "Not enough memory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Slice_Worker_Start_Hook = c.hook;
    sink.shown.clear();
    bool loaded = true;
    Run_Within(std::chrono::seconds(120), [&] { loaded = study.Open_Files({cube}, false); });
    Slice_Worker_Start_Hook = nullptr;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    sink.shown.clear();
    ASSERT_TRUE(study.Open_Files({cube}, false));
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(Voxels(study), reference);
  }
}

// Every thread of the pool busy, the load starts its own (six workers and the grid task); the first or
// the fifth of them fails to start.
TEST_F(Slice_Threads, AThreadThatCannotStartIsALoadFailureAndTheNextLoadWorks) {
  const std::string cube = Write_Cube(dir);
  ASSERT_TRUE(study.Open_Files({cube}, false));
  const std::vector<uint8_t> reference = Voxels(study);
  for (size_t failing : {size_t(1), size_t(5)}) {
    SCOPED_TRACE("start " + std::to_string(failing) + " fails");
    size_t starts = 0;
    bool loaded = true;
    {
      TBusy_Pool busy;
      Worker_Start_Hook = [&](size_t) {
        if (++starts == failing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      };
      sink.shown.clear();
      Run_Within(std::chrono::seconds(120), [&] { loaded = study.Open_Files({cube}, false); });
      Worker_Start_Hook = nullptr;
    }
    EXPECT_EQ(starts, failing);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to start a worker thread: Resource temporarily unavailable"});
    // The same again with the pool as the failure left it: all its threads busy, so the load needs
    // every thread it counts.
    for (bool busy_pool : {false, true}) {
      SCOPED_TRACE(busy_pool ? "busy pool" : "free pool");
      std::unique_ptr<TBusy_Pool> busy;
      if (busy_pool) busy = std::make_unique<TBusy_Pool>();
      sink.shown.clear();
      Run_Within(std::chrono::seconds(120), [&] { loaded = study.Open_Files({cube}, false); });
      busy.reset();
      EXPECT_TRUE(loaded);
      EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
      EXPECT_EQ(Voxels(study), reference);
    }
  }
}

// 20,000 slices of one voxel (no previews): the slices are handed over in a few runs, and each slice
// holds its own value, across the runs' borders too.
TEST_F(Study_Fixture, AVolumeOfManyTinySlicesIsHandedOverInRuns) {
  const int32_t slices = 20000;
  std::ofstream(dir / "thin.h33", std::ios::binary)
      << "!INTERFILE :=\r\n!name of data file := thin.i33\r\n!matrix size [1] := 1\r\n!matrix size [2] := 1\r\n"
         "!number of slices := 20000\r\n!number format := signed integer\r\n!number of bytes per pixel := 2\r\n"
         "data starting block := 0\r\nimagedata byte order := LITTLEENDIAN\r\n!END OF INTERFILE :=\r\n";
  auto value = [](int32_t z) { return int32_t(int16_t(uint16_t(z * 7919))); };
  std::string data;
  for (int32_t z = 0; z < slices; ++z) {
    const uint16_t v = uint16_t(value(z));
    data += char(v & 0xFF);
    data += char(v >> 8);
  }
  std::ofstream(dir / "thin.i33", std::ios::binary) << data;

  const uint64_t before = Slice_Hand_Overs.load();
  ASSERT_TRUE(study.Open_Files({dir / "thin.h33"}, false));
  const uint64_t hand_overs = Slice_Hand_Overs.load() - before;
  EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
  ASSERT_EQ(study.Dimension_Z, slices);
  EXPECT_FALSE(study.Is_Volume);
  EXPECT_GE(hand_overs, 1u);
  EXPECT_LE(hand_overs, uint64_t(slices / 100));
  int wrong = 0;
  for (int32_t z = 0; z < slices; ++z) wrong += study.Get_Voxel(0, 0, z) != value(z);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qrn_study_test
