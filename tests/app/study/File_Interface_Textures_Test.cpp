// The study's 3D textures and their cache files.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "app/common/Image_Stretch_Unit.h"
#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "Study_Test_Support.h"
#include "base/Message_Sink_Unit.h"
#include "support/Scratch_Folder.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct Recording_Status : IStatus_Window {
  std::vector<std::string>* log;
  explicit Recording_Status(std::vector<std::string>* l) : log(l) {}
  void Set_Title(const std::string& v) override { log->push_back("title " + v); }
  void Set_Status_Text(const std::string& v) override { log->push_back(v); }
  void Set_Progress(int32_t) override {}
};

// Each test gets its own scratch folder and message sink, and its study writes textures into a
// "cache" subfolder that the build itself has to create.
struct Texture_Fixture : ::testing::Test {
  TScripted_Message_Sink sink;
  TScratch_Folder dir{"qrn_textures"};
  T_DICOM_Data study;
  void SetUp() override {
    // The sink is installed for the whole test so that every message the study shows lands in
    // sink.shown, where the tests count and compare them; TearDown removes it again.
    Set_Message_Sink(&sink);
    study.Texture_Folder = dir / "cache";
    study.Textures_Available = true;
  }
  void TearDown() override { Set_Message_Sink(nullptr); }

  // An in-memory volume of `sample_bytes` grey samples, or 3-byte colour voxels when `colour`.
  void Make_Volume(int32_t x, int32_t y, int32_t z, int32_t sample_bytes, bool colour = false) {
    study.Dimension_X = x;
    study.Dimension_Y = y;
    study.Dimension_Z = z;
    study.Samples_Per_Pixel = colour ? 3 : 1;
    study.Sample_Bytes = sample_bytes;
    study.Bits_Per_Pixel = colour ? 24 : sample_bytes * 8;
    // Bytes in one slice, for example 256 x 256 x 2 x 1 = 131072 for a grey 16-bit study, or 16 x
    // 16 x 1 x 3 = 768 for a colour one.
    study.Frame_Bytes = x * y * sample_bytes * study.Samples_Per_Pixel;
    ASSERT_TRUE(study.Allocate_Volume(true));
  }
  void Fill(int32_t value) {
    for (int32_t z = 0; z < study.Dimension_Z; ++z)
      for (int32_t y = 0; y < study.Dimension_Y; ++y)
        for (int32_t x = 0; x < study.Dimension_X; ++x) study.Set_Voxel(x, y, z, value);
  }
  // Reads the whole texture file of the given kind (0 gradient, 1 intensity); a missing file gives
  // an empty vector.
  std::vector<uint8_t> Read(int kind) {
    std::ifstream in(study.Texture_File_Name(kind), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(Texture_Fixture, FileSizesFollowTheResolution) {
  Make_Volume(256, 256, 40, 2);
  study.Minimum_Value = 0;
  study.Maximum_Value = 1000;
  struct Case {
    uint8_t resolution;
    uintmax_t intensity, gradient;
  };
  // The intensity texture holds one byte per texel and the gradient texture four: 128^3 = 2097152
  // and 128^3 x 4 = 8388608 at resolution 0, and 256^3 and 256^3 x 4 at resolution 1; at
  // resolution 2 the intensity grows to 512^3 while the gradient stays at 256^3 x 4 = 67108864.
  for (const Case c : {Case{0, 2097152, 8388608}, Case{1, 16777216, 67108864}, Case{2, 134217728, 67108864}}) {
    SCOPED_TRACE(int(c.resolution));
    study.Texture_Resolution = c.resolution;
    ASSERT_TRUE(study.Calculate_3D_Texture());
    EXPECT_EQ(fs::file_size(study.Texture_File_Name(1)), c.intensity);
    EXPECT_EQ(fs::file_size(study.Texture_File_Name(0)), c.gradient);
    EXPECT_EQ(uintmax_t(study.Get_Intensity_Texture_Size()), c.intensity);
    EXPECT_EQ(uintmax_t(study.Get_Gradient_Texture_Size()), c.gradient);
    EXPECT_EQ(uintmax_t(study.Intensity_Texture_Bytes), c.intensity);
  }
  // Checked after the loop, so these dimensions are the ones left by the resolution 2 build.
  EXPECT_EQ(study.Gradient_Texture_Dimension_X, 256);
  EXPECT_EQ(study.Intensity_Texture_Dimension_Z, 512);
}

TEST_F(Texture_Fixture, ConstantVolumeGivesFlatGradientInsideAndZeroBorder) {
  Make_Volume(40, 30, 20, 2);
  Fill(700);
  study.Minimum_Value = study.Maximum_Value = 700;
  ASSERT_TRUE(study.Calculate_3D_Texture());
  const std::vector<uint8_t> g = Read(0), in = Read(1);
  ASSERT_EQ(g.size(), size_t(128 * 128 * 128 * 4));
  // With a constant volume every intensity texel should match the centre one, so the centre serves
  // as the reference value.
  const uint8_t intensity = in[(64 * 128 + 64) * 128 + 64];
  EXPECT_TRUE(std::all_of(in.begin(), in.end(), [&](uint8_t v) { return v == intensity; }));
  int bad = 0;
  for (int k = 0; k < 128; ++k)
    for (int j = 0; j < 128; ++j)
      for (int i = 0; i < 128; ++i) {
        const uint8_t* t = &g[((size_t(k) * 128 + j) * 128 + i) * 4];
        const bool border = i == 0 || j == 0 || k == 0 || i == 127 || j == 127 || k == 127;
        // A flat volume has no gradient, which is stored as 128 in each of the three direction
        // bytes, and the fourth byte carries the intensity; the outermost layer of texels is all
        // zeros.
        const bool ok = border ? (t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0)
                               : (t[0] == 128 && t[1] == 128 && t[2] == 128 && t[3] == intensity);
        bad += !ok;
      }
  EXPECT_EQ(bad, 0);
}

TEST_F(Texture_Fixture, ColourStudyUsesTheBlueChannel) {
  Make_Volume(16, 16, 4, 1, true);
  Fill(0x123456);
  study.Minimum_Value = 0;
  study.Maximum_Value = 255;
  ASSERT_TRUE(study.Calculate_3D_Texture());
  const std::vector<uint8_t> in = Read(1), g = Read(0);
  ASSERT_EQ(in.size(), size_t(128 * 128 * 128));
  // The filled value's low byte, 0x56, becomes every intensity texel and also the fourth byte of
  // an inner gradient texel.
  EXPECT_TRUE(std::all_of(in.begin(), in.end(), [](uint8_t v) { return v == 0x56; }));
  EXPECT_EQ(g[((size_t(60) * 128 + 60) * 128 + 60) * 4 + 3], 0x56);
}

// A single bright voxel at study (x, y, z) lands at texel (w-1-x, h-1-y, z): both in-plane axes mirrored.
TEST_F(Texture_Fixture, InPlaneAxesAreMirrored) {
  Make_Volume(128, 128, 128, 1);
  study.Minimum_Value = 0;
  study.Maximum_Value = 255;
  study.Set_Voxel(10, 20, 30, 255);
  ASSERT_TRUE(study.Calculate_3D_Texture());
  const std::vector<uint8_t> in = Read(1), g = Read(0);
  const size_t at = size_t(std::max_element(in.begin(), in.end()) - in.begin());
  // With x = 10 and y = 20 in a 128-wide plane, the brightest texel lies at column 127 - 10 = 117
  // and row 127 - 20 = 107, in slice 30.
  EXPECT_EQ(at % 128, 117u);
  EXPECT_EQ(at / 128 % 128, 107u);
  EXPECT_EQ(at / (128 * 128), 30u);
  EXPECT_GE(in[at], 250);
  // The gradient texel beside it points from the bright voxel's lower neighbour towards it (+x storage axis).
  const uint8_t* left = &g[(size_t(30) * 128 * 128 + 107 * 128 + 116) * 4];
  // Texel 116 lies just below the bright one on the storage x axis, so its x byte rises well above
  // 128 while its y byte stays at 128, meaning no slope.
  EXPECT_GT(left[0], 200);
  EXPECT_EQ(left[1], 128);
}

TEST_F(Texture_Fixture, OneThreadAndManyBuildTheSameFiles) {
  Make_Volume(70, 50, 30, 2);
  for (int z = 0; z < 30; ++z)
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 70; ++x) study.Set_Voxel(x, y, z, (x * 37 + y * 11 + z * 101) % 3000);
  study.Maximum_Value = 2999;
  Texture_Build_Threads = 1;
  ASSERT_TRUE(study.Calculate_3D_Texture());
  const std::vector<uint8_t> g1 = Read(0), i1 = Read(1);
  Texture_Build_Threads = 7;
  ASSERT_TRUE(study.Calculate_3D_Texture());
  // Reset before the comparisons, so that a failed expectation never leaves the global at 7 for
  // later tests.
  Texture_Build_Threads = 0;
  EXPECT_TRUE(Read(0) == g1);
  EXPECT_TRUE(Read(1) == i1);
}

TEST_F(Texture_Fixture, SameResolutionDoesNothingOtherRebuildsBehindAStatusWindow) {
  Make_Volume(8, 8, 8, 1);
  study.Maximum_Value = 255;
  std::vector<std::string> log;
  int windows = 0;
  study.Status_Window_Factory = [&](bool visible) -> std::unique_ptr<IStatus_Window> {
    ++windows;
    EXPECT_TRUE(visible);
    return std::make_unique<Recording_Status>(&log);
  };
  // Asking for the resolution already in use returns false at once, with no status window and no
  // files.
  EXPECT_FALSE(study.Change_Texture_Resolution(0));
  EXPECT_EQ(windows, 0);
  EXPECT_FALSE(fs::exists(study.Texture_File_Name(0)));

  EXPECT_TRUE(study.Change_Texture_Resolution(1));
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(study.Texture_Resolution, 1);
  // The window's title is logged with the "title " prefix, followed by step texts 5 to 8 in the
  // order the rebuild reports them.
  const std::vector<std::string> expected = {"title Changing texture resolution", Medical_Step_Texts[5],
                                             Medical_Step_Texts[6], Medical_Step_Texts[7], Medical_Step_Texts[8]};
  EXPECT_EQ(log, expected);
  // Resolution 1 gives a 256^3 intensity file, even for an 8^3 volume.
  EXPECT_EQ(fs::file_size(study.Texture_File_Name(1)), 256u * 256 * 256);
  // The status window is released once the rebuild ends.
  EXPECT_EQ(study.Status_Form, nullptr);
}

TEST_F(Texture_Fixture, NothingIsBuiltWithoutTexturesOrVoxels) {
  Make_Volume(8, 8, 8, 1);
  // Each precondition is checked alone: textures turned off, then an empty volume with no slices.
  study.Textures_Available = false;
  EXPECT_FALSE(study.Calculate_3D_Texture());
  study.Textures_Available = true;
  study.Dimension_Z = 0;
  EXPECT_FALSE(study.Calculate_3D_Texture());
  EXPECT_FALSE(fs::exists(study.Texture_File_Name(1)));
}

// A pass that fails (a helper thread that cannot start while every thread of the pool is busy, for
// memory or another reason) is reported with its text; the voxels stay, and the next build works.
TEST_F(Texture_Fixture, AFailingPassIsReportedAndTheVoxelsStay) {
  Make_Volume(40, 30, 20, 2);
  Fill(700);
  study.Minimum_Value = study.Maximum_Value = 700;
  Texture_Build_Threads = 4;
  const struct {
    const char* name;
    std::function<void()> fail;
    const char* text;
  } cases[] = {
      {"no thread", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
       "Unable to start a worker thread: Resource temporarily unavailable"},
      {"no memory", [] { throw std::bad_alloc(); }, "Not enough memory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int starts = 0;
    // The sink is cleared per case, so the single message counted below belongs to this case only.
    sink.shown.clear();
    {
      // The busy pool lives only inside this block, so it is released and the hook is cleared
      // before the checks run.
      qrn_study_test::TBusy_Pool busy;
      Worker_Start_Hook = [&](size_t) {
        ++starts;
        // The hook throws on the first worker start; the starts count of 1 below shows that no
        // further worker is attempted after the failure.
        c.fail();
      };
      EXPECT_FALSE(study.Calculate_3D_Texture());
      Worker_Start_Hook = nullptr;
    }
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, c.text);
    // The last voxel still reads 700, so the failed pass has left the volume data in place.
    EXPECT_EQ(study.Get_Voxel(39, 29, 19), 700);
  }
  Texture_Build_Threads = 0;
  sink.shown.clear();
  // With the hook cleared and the thread count reset to 0, the same study builds normally and
  // shows no message.
  EXPECT_TRUE(study.Calculate_3D_Texture());
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(fs::file_size(study.Texture_File_Name(0)), uintmax_t(128 * 128 * 128 * 4));
}

TEST_F(Texture_Fixture, AnUnwritableFolderIsReported) {
  Make_Volume(8, 8, 8, 1);
  // "plain" is an ordinary file, so "plain/cache" cannot be created under it; the message only
  // needs to contain the text Texture_Intensity_Data.
  std::ofstream(dir / "plain") << "x";
  study.Texture_Folder = dir / "plain/cache";
  EXPECT_FALSE(study.Calculate_3D_Texture());
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find("Texture_Intensity_Data"), std::string::npos);
}

// A file left by an earlier build is written over: longer ones are cut, nothing of the old bytes stays.
TEST_F(Texture_Fixture, SavingOverAnOlderFileLeavesExactlyTheNewBytes) {
  fs::create_directories(study.Texture_Folder);
  const size_t bytes = size_t(study.Get_Intensity_Texture_Size());
  // Old files longer by 4097 bytes, shorter by 5 bytes, and empty; the new bytes must replace each
  // one exactly.
  for (const size_t old_size : {bytes + 4097, bytes - 5, size_t(0)}) {
    SCOPED_TRACE(old_size);
    std::ofstream(study.Texture_File_Name(1), std::ios::binary) << std::string(old_size, '\x7F');
    std::vector<uint8_t> buffer(bytes);
    // The pattern depends on old_size, so each pass writes different bytes from the pass before
    // it.
    for (size_t i = 0; i < bytes; ++i) buffer[i] = uint8_t(i * 31 + old_size);
    ASSERT_TRUE(study.Save_Texture_Data(1, buffer.data()));
    EXPECT_TRUE(Read(1) == buffer);
  }
}

TEST_F(Texture_Fixture, LoadLeavesTheBufferAloneWithoutAFileAndFailsOnAShortOne) {
  std::vector<uint8_t> buffer(size_t(study.Get_Intensity_Texture_Size()), 7);
  // With no cache file, loading succeeds and leaves the buffer's 7s untouched.
  EXPECT_TRUE(study.Load_Texture_Data(1, buffer.data()));
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t v) { return v == 7; }));
  fs::create_directories(study.Texture_Folder);
  std::ofstream(study.Texture_File_Name(1), std::ios::binary) << "short";
  // A file shorter than the texture size makes the load fail.
  EXPECT_FALSE(study.Load_Texture_Data(1, buffer.data()));
  std::vector<uint8_t> full(buffer.size(), 9);
  ASSERT_TRUE(study.Save_Texture_Data(1, full.data()));
  EXPECT_TRUE(study.Load_Texture_Data(1, buffer.data()));
  EXPECT_EQ(buffer, full);
}

// The plane resampler against the bitmap library's channel resampler: the same bytes when shrinking,
// enlarging or keeping the size, for planes narrower than the kernel and row counts that do not fill
// the last block of rows; one scratch serves planes of every size.
TEST(Lanczos_Plane_Test, GivesTheBytesOfTheChannelResampler) {
  struct Case {
    int32_t sw, sh, dw, dh;
  };
  const Case cases[] = {{512, 512, 128, 128}, {512, 300, 256, 256}, {100, 70, 128, 128},
                        {70, 50, 512, 512},   {5, 3, 128, 128},     {1, 1, 4, 4},
                        {128, 128, 128, 128}, {17, 33, 9, 40},      {30, 128, 128, 128}};
  uint32_t seed = 12345;
  TLanczos_Plane::TScratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    // Noise with runs of black and white, so that the filter overshoots and is clamped.
    std::vector<uint8_t> src(size_t(c.sw) * size_t(c.sh));
    for (size_t i = 0; i < src.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t r = seed >> 16;
      // Bytes come in groups of five that cycle through 255, 0, random, random, so each plane has
      // both hard edges and noise.
      src[i] = (i / 5) % 4 == 0 ? 255 : (i / 5) % 4 == 1 ? 0 : uint8_t(r);
    }
    // The output starts as 0x5A, so any byte the resampler fails to write shows up in the
    // comparison.
    std::vector<uint8_t> expected(size_t(c.dw) * size_t(c.dh)), got(expected.size(), 0x5A);
    Lanczos_Channel(src.data(), 1, c.sw, Lanczos_Taps(c.sw, c.dw, 0, c.dw), Lanczos_Taps(c.sh, c.dh, 0, c.dh),
                    expected.data(), 1, c.dw);
    // The same scratch object is reused across every case, from 1 x 1 up to 512 x 512.
    TLanczos_Plane(c.sw, c.sh, c.dw, c.dh).Run(src.data(), got.data(), scratch);
    EXPECT_TRUE(got == expected);
  }
}

}  // namespace

namespace {

// A disk with room for `g_room` more bytes: a write takes what fits, then fails as a full disk does.
size_t g_room = 0;
// Stands in for pwrite: it writes at most g_room bytes, reduces g_room by what was written, and
// once nothing is left fails with ENOSPC.
ssize_t Small_Disk_Write(int fd, const void* data, size_t size, off_t offset) {
  if (g_room == 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t n = ::pwrite(fd, data, std::min(size, g_room), offset);
  if (n > 0) g_room -= size_t(n);
  return n;
}

// Reports zero bytes written and no error, which the save reports as "Input/output error".
ssize_t Nothing_Written(int, const void*, size_t, off_t) { return 0; }

}  // namespace

// A texture file that could not be written whole is removed (a partial file would keep the disk full)
// and the message names the reason; a file written whole before it stays.
TEST_F(Texture_Fixture, AFailedTextureWriteRemovesItsFileAndSaysWhy) {
  Make_Volume(8, 8, 8, 1);
  // At resolution 0 this makes the intensity file 128^3 = 2097152 bytes, so a 1 MiB allowance runs
  // out halfway through it.
  ASSERT_TRUE(study.Calculate_3D_Texture());  // sets the texture sizes
  const int64_t intensity = study.Get_Intensity_Texture_Size();
  struct Case {
    const char* name;
    decltype(Texture_File_Write) write;
    size_t room;
    const char* folder;
    int failed_kind;
    const char* reason;
  };
  const Case cases[] = {
      {"full at once", Small_Disk_Write, 0, "cache", 1, "No space left on device"},
      {"full part way through the intensity", Small_Disk_Write, 1 << 20, "cache", 1, "No space left on device"},
      {"full part way through the gradient", Small_Disk_Write, size_t(intensity) + (1 << 20), "cache", 0,
       "No space left on device"},
      {"nothing written", Nothing_Written, 0, "cache", 1, "Input/output error"},
      {"a file in the folder's way", ::pwrite, 0, "plain/cache", 1, "Not a directory"},
  };
  std::ofstream(dir / "plain") << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a cache folder, so files from the previous case cannot hide a
    // failure to remove them.
    fs::remove_all(dir / "cache");
    study.Texture_Folder = dir / c.folder;
    sink.shown.clear();
    g_room = c.room;
    Texture_File_Write = c.write;
    EXPECT_FALSE(study.Calculate_3D_Texture());
    // The real pwrite is restored before the ASSERT below, so an aborted case never leaves the
    // stub installed for later code.
    Texture_File_Write = ::pwrite;
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, "The texture file \"" + study.Texture_File_Name(c.failed_kind) +
                                      "\" could not be written (" + c.reason + ").");
    EXPECT_FALSE(fs::exists(study.Texture_File_Name(c.failed_kind)));
    if (c.failed_kind == 0) {
      // When only the gradient fails, the intensity file written before it stays at its full size.
      EXPECT_EQ(fs::file_size(study.Texture_File_Name(1)), uintmax_t(intensity));
    }
  }
}
