// The reading pass's worker threads under failure: a worker that fails as it starts and a thread that
// cannot start each end the load with a message, never a hang, and the next load reads the same voxels;
// a volume of very many tiny slices is handed to the workers in runs, not slice by slice; the previews
// walk neither slices of data that are not decoded nor the cells of bins without voxels.

#include <algorithm>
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

// RLE frames are not decoded: their slices stay zero, and the previews do not walk them (each 2 KB
// fragment may stand for a 64 KB slice, so walking them would cost 32 times the file's bytes). The
// previews come out as a walk of every voxel makes them: all zero for the RLE file, and in a series
// that mixes RLE and plain files the plain slices' share.
TEST_F(Study_Fixture, UndecodedSlicesAreNotWalkedForThePreviews) {
  const std::string shape = "rows=256 cols=256 bits=8 ";
  Make_Dicom(dir / "rle.dcm", shape + "frames=12 rle=2048");
  Make_Dicom(dir / "plain.dcm", shape + "frames=12 seed=1");
  std::vector<std::string> series;
  for (int z = 0; z < 6; ++z) {
    series.push_back(dir / ("s" + std::to_string(z) + ".dcm"));
    Make_Dicom(series.back(), shape + "position=0\\0\\" + std::to_string(z) + (z % 2 ? " rle=2048" : " seed=2"));
  }
  Write_Files();
  const struct {
    const char* name;
    std::vector<std::string> files;
    int32_t slices;
    uint64_t walked;
    bool zero;
  } cases[] = {
      {"RLE file", {dir / "rle.dcm"}, 12, 0, true},
      {"plain file", {dir / "plain.dcm"}, 12, 12, false},
      {"series of RLE and plain files", series, 6, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.shown.clear();
    const uint64_t before = Preview_Slices_Gathered.load();
    ASSERT_TRUE(study.Open_Files(c.files, false));
    EXPECT_EQ(Preview_Slices_Gathered.load() - before, c.walked);
    ASSERT_EQ(study.Dimension_Z, c.slices);
    ASSERT_TRUE(study.Is_Volume);
    const std::vector<int32_t> loaded[] = {study.Preview_Axial, study.Preview_Coronal, study.Preview_Sagittal};
    study.Calculate_Preview_Planes();  // every voxel walked
    const std::vector<int32_t>* walked[] = {&study.Preview_Axial, &study.Preview_Coronal, &study.Preview_Sagittal};
    for (int o = 0; o < 3; ++o) {
      EXPECT_FALSE(loaded[o].empty());
      EXPECT_EQ(loaded[o], *walked[o]) << "orientation " << o;
      EXPECT_EQ(std::all_of(loaded[o].begin(), loaded[o].end(), [](int32_t v) { return v == 0; }), c.zero);
    }
  }
}

// A preview run and the gathering of its cells walk only the cells of bins that hold voxels: a volume
// 1000 voxels wide, 2 high and 3 deep has 2 of 64 row bins and 3 of 64 z bins in use, so a slice costs
// its voxels and 64 x 2 axial cells, not 4096, and each of the 1000 sagittal grids gets 2 x 3 cells.
// Grids and compact cells start as a marker: the used cells hold the averages of their voxels, all
// others keep the marker, and nothing is written past a bin's compact cells.
TEST(Preview_Run, OnlyTheCellsOfBinsThatHoldVoxelsAreWalked) {
  const int32_t nx = 1000, ny = 2, nz = 3, marker = -7;
  TFrame_Format f;
  f.Dimension_X = nx;
  f.Dimension_Y = ny;
  f.Bits_Allocated = 8;
  f.Samples_Per_Pixel = 1;
  f.Sample_Bytes = 1;
  f.Slice_Bytes = f.Frame_Bytes = nx * ny;
  auto value = [](int32_t x, int32_t y, int32_t z) { return (x + 7 * y + 13 * z) % 251; };
  std::vector<uint8_t> volume(size_t(nx) * ny * nz);
  for (int32_t z = 0; z < nz; ++z)
    for (int32_t y = 0; y < ny; ++y)
      for (int32_t x = 0; x < nx; ++x) volume[(size_t(z) * ny + y) * nx + x] = uint8_t(value(x, y, z));
  const TPreview_Layout l = Preview_Layout_Of(nx, ny, nz);
  ASSERT_EQ(l.Y.Used_Count, 2);
  ASSERT_EQ(l.Z.Used_Count, 3);

  // The plain averages: sums and counts of every cell of each orientation.
  struct TCells {
    std::vector<int64_t> sum, count;
    explicit TCells(size_t grids) : sum(grids * Preview_Cells), count(grids * Preview_Cells) {}
    void Add(size_t grid, int32_t u, int32_t v, int32_t x) {
      if (u < 0 || v < 0) return;
      sum[grid * Preview_Cells + size_t(u) * Preview_Edge + size_t(v)] += x;
      ++count[grid * Preview_Cells + size_t(u) * Preview_Edge + size_t(v)];
    }
    int32_t At(size_t cell) const { return count[cell] ? int32_t(sum[cell] / count[cell]) : marker; }
  } axial(nz), coronal(ny), sagittal(nx);
  for (int32_t z = 0; z < nz; ++z)
    for (int32_t y = 0; y < ny; ++y)
      for (int32_t x = 0; x < nx; ++x) {
        const int32_t xb = l.X.Bin[size_t(x)], yb = l.Y.Bin[size_t(y)], zb = l.Z.Bin[size_t(z)];
        axial.Add(size_t(z), xb, yb, value(x, y, z));
        coronal.Add(size_t(y), xb, zb, value(x, y, z));
        sagittal.Add(size_t(x), yb, zb, value(x, y, z));
      }

  std::vector<int32_t> axial_grids(size_t(nz) * Preview_Cells, marker);
  std::vector<int32_t> coronal_grids(size_t(ny) * Preview_Cells, marker);
  std::vector<int32_t> sagittal_grids(size_t(nx) * Preview_Cells, marker);
  const size_t sagittal_at = size_t(ny) * size_t(l.X.Used_Count);
  const size_t compact = sagittal_at + size_t(nx) * size_t(l.Y.Used_Count), guard = 64;
  std::vector<std::vector<int32_t>> slots(size_t(nz), std::vector<int32_t>(compact + guard, marker));
  const int32_t* coronal_cells[Preview_Edge] = {};
  const int32_t* sagittal_cells[Preview_Edge] = {};
  std::unique_ptr<TPreview_Run> run = Make_Preview_Run(f, l);
  for (int32_t z = 0; z < nz; ++z) {
    const int32_t zb = l.Z.Bin[size_t(z)];
    run->Start(zb);
    run->Add_Slice(volume.data() + size_t(z) * size_t(f.Frame_Bytes), axial_grids.data() + size_t(z) * Preview_Cells);
    int32_t* cells = slots[size_t(z)].data();
    run->Finish(cells, cells + sagittal_at);
    EXPECT_TRUE(std::all_of(cells + compact, cells + compact + guard, [&](int32_t v) { return v == marker; }))
        << "slice " << z;
    coronal_cells[zb] = cells;
    sagittal_cells[zb] = cells + sagittal_at;
  }
  Gather_Plane_Grids(coronal_cells, 0, 16, ny, l.X, coronal_grids.data());
  Gather_Plane_Grids(sagittal_cells, 0, 16, nx, l.Y, sagittal_grids.data());

  const struct {
    const char* name;
    const std::vector<int32_t>& grids;
    const TCells& expected;
    size_t used;
  } orientations[] = {
      {"axial", axial_grids, axial, size_t(nz) * 64 * 2},
      {"coronal", coronal_grids, coronal, size_t(ny) * 64 * 3},
      {"sagittal", sagittal_grids, sagittal, size_t(nx) * 2 * 3},
  };
  for (const auto& o : orientations) {
    SCOPED_TRACE(o.name);
    size_t wrong = 0, written = 0;
    for (size_t cell = 0; cell < o.grids.size(); ++cell) {
      wrong += o.grids[cell] != o.expected.At(cell);
      written += o.grids[cell] != marker;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(written, o.used);
  }
}

}  // namespace
}  // namespace qrn_study_test
