// The load with its worker threads against a plain single-threaded reference: the voxel buffer, the
// value range, every preview grid and the texture files agree bit for bit, with one thread and with all;
// the status display keeps its order.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/common/Diverse_Unit.h"
#include "app/common/Image_Stretch_Unit.h"
#include "app/study/File_Interface_Internal.h"
#include "app/study/Study_Test_Support.h"
#include "base/Message_Pump_Unit.h"
#include "readers/analyze.h"
#include "readers/dicom.h"

using namespace qrn;
using namespace qrn_study_test;
namespace fs = std::filesystem;

namespace {

// A load done the plain way: the frames read one after another in slice order and post-processed one
// by one (a damaged frame ends its file, except a lossless JPEG frame, a stream of its own), then each
// preview grid by walking the voxels of every bin.
struct TReference {
  TFrame_Format Format;
  int32_t Slices = 0;
  std::vector<uint8_t> Voxels;
  int32_t Minimum = 65536, Maximum = -65536;
  std::vector<int32_t> Grids[3];      // axial, coronal, sagittal
  std::vector<std::string> Messages;  // the reasons the frame sources gave, each once
  bool Damaged = false;               // a frame fell short: the load warns

  int32_t Voxel(int x, int y, int z) const {
    const TFrame_Format& f = Format;
    const uint8_t* p = Voxels.data() + int64_t(z) * f.Frame_Bytes +
                       (int64_t(x) + int64_t(y) * f.Dimension_X) * f.Sample_Bytes * f.Samples_Per_Pixel;
    if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 1) return p[0];
    if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 2) {
      const uint16_t w = uint16_t(p[0] | (p[1] << 8));
      return f.Signed_Data ? int16_t(w) : w;
    }
    if (f.Samples_Per_Pixel >= 3 && f.Sample_Bytes == 1) return p[0] | (p[1] << 8) | (p[2] << 16);
    return 0;
  }
};

std::vector<int> Bins(int n) {
  std::vector<int> b(size_t(n), -1);
  const double step = n / 64.0;
  int bin = 0;
  double boundary = step / 2;
  for (int i = 0; i < n; ++i) {
    if (i >= boundary) {
      ++bin;
      boundary += step;
    }
    if (bin >= 64) break;
    b[size_t(i)] = bin;
  }
  return b;
}

void Reference_Previews(TReference& r) {
  const int X = r.Format.Dimension_X, Y = r.Format.Dimension_Y, Z = r.Slices;
  const auto bx = Bins(X), by = Bins(Y), bz = Bins(Z);
  for (int o = 0; o < 3; ++o) {
    const int slices = o == 0 ? Z : o == 1 ? Y : X;
    const int cols = o == 2 ? Y : X, rows = o == 0 ? Y : Z;
    const auto& cb = o == 2 ? by : bx;
    const auto& rb = o == 0 ? by : bz;
    r.Grids[o].assign(size_t(slices) * 4096, 0);
    for (int s = 0; s < slices; ++s) {
      std::vector<int64_t> sum(4096, 0), count(4096, 0);
      for (int row = 0; row < rows; ++row)
        for (int c = 0; c < cols; ++c) {
          if (cb[size_t(c)] < 0 || rb[size_t(row)] < 0) continue;
          const int v = o == 0 ? r.Voxel(c, row, s) : o == 1 ? r.Voxel(c, s, row) : r.Voxel(s, c, row);
          const size_t cell = size_t(cb[size_t(c)] * 64 + rb[size_t(row)]);
          sum[cell] += v;
          ++count[cell];
        }
      for (size_t i = 0; i < 4096; ++i) r.Grids[o][size_t(s) * 4096 + i] = count[i] ? int32_t(sum[i] / count[i]) : 0;
    }
  }
}

TReference Reference_Load(const std::vector<std::string>& files, bool silent) {
  TReference r;
  TScripted_Message_Sink messages;
  Set_Message_Sink(&messages);
  std::vector<TFile_Read> reads(files.size());
  std::vector<const DICOMdata*> headers;
  for (size_t i = 0; i < files.size(); ++i) {
    TFile_Read& h = reads[i];
    h.file_name = files[i];
    if (Is_Analyze_Header_File(files[i])) {
      Clear_DICOM_Data(h.header, h.tables);
      Read_Analyze_Header(h.header_ok, h.image_ok, h.text, h.file_name, h.header, true);
    } else {
      Read_Image_Header(true, false, true, true, true, true, true, h.header, h.header_ok, h.image_ok, h.text,
                        h.file_name, true, h.tables);
    }
    headers.push_back(&h.header);
  }
  const TSeries_Order order = Order_Series(headers);
  const DICOMdata& first = reads[order.Order[0]].header;
  TFrame_Format& f = r.Format;
  f.Dimension_X = first.Dimension_X;
  f.Dimension_Y = first.Dimension_Y;
  f.Bits_Allocated = first.Bits_Allocated;
  f.Samples_Per_Pixel = first.Samples_Per_Pixel;
  f.Sample_Bytes = (f.Bits_Allocated + 7) / 8;
  f.Frame_Bytes = f.Dimension_X * f.Dimension_Y * f.Sample_Bytes * f.Samples_Per_Pixel;
  f.Slice_Bytes = f.Frame_Bytes;
  f.Signed_Data = first.Signed_Pixels == 1;
  r.Slices = files.size() == 1 ? first.Dimension_Z : int32_t(files.size());
  r.Voxels.assign(size_t(f.Frame_Bytes) * size_t(r.Slices), 0);
  TFrame_Scratch scratch;
  for (size_t i = 0; i < order.Order.size(); ++i) {
    const TFile_Read& h = reads[order.Order[i]];
    const int32_t z = files.size() > 1 ? order.Slices[i] : 0, count = files.size() > 1 || silent ? 1 : r.Slices;
    const TFrame_Source source(h.file_name, h.header, h.tables, f, silent);
    for (int32_t k = 0; k < count; ++k) {
      uint8_t* slice = r.Voxels.data() + size_t(z + k) * size_t(f.Frame_Bytes);
      const bool ok = source.Read_Frame(k, slice, scratch);
      if (source.Encoding() == TFrame_Encoding::Not_Decoded) {
        r.Minimum = std::min(r.Minimum, 0);
        r.Maximum = std::max(r.Maximum, 0);
      } else {
        Post_Process_Frame(slice, h.header, f, r.Minimum, r.Maximum, scratch.filled);
      }
      if (!ok) {
        r.Damaged = true;
        if (source.Encoding() != TFrame_Encoding::Lossless_JPEG) break;
      }
    }
  }
  if (!silent && r.Slices > 1) Reference_Previews(r);
  for (const TMessage_Request& m : messages.shown)
    if (std::find(r.Messages.begin(), r.Messages.end(), m.text) == r.Messages.end()) r.Messages.push_back(m.text);
  Set_Message_Sink(nullptr);
  return r;
}

// The two texture files built the plain way from the reference voxels at resolution 0 (128 per edge):
// each slice mapped voxel by voxel through the grey table and stretched by the bitmap library's channel
// resampler, rows stored from the last; each stored row stretched along z with x mirrored; then the
// gradients by central differences.
struct TTexture_Reference {
  std::vector<uint8_t> Intensity, Gradient;
};

TTexture_Reference Reference_Textures(const T_DICOM_Data& study, const TReference& r) {
  const int32_t X = r.Format.Dimension_X, Y = r.Format.Dimension_Y, Z = r.Slices, w = 128;
  auto stretch = [](const std::vector<uint8_t>& src, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    std::vector<uint8_t> out(size_t(dw) * size_t(dh));
    Lanczos_Channel(src.data(), 1, sw, Lanczos_Taps(sw, dw, 0, dw), Lanczos_Taps(sh, dh, 0, dh), out.data(), 1, dw);
    return out;
  };
  TColor_LUT lut;
  lut.fill(0);
  Build_Color_LUT(lut, 0, study.Get_Pixel_Type(), (r.Minimum + r.Maximum) / 2, r.Maximum - r.Minimum,
                  false, study.Signed_Data);
  std::vector<uint8_t> planes(size_t(w) * w * Z);
  for (int32_t z = 0; z < Z; ++z) {
    std::vector<uint8_t> s(size_t(X) * Y);
    for (int32_t y = 0; y < Y; ++y)
      for (int32_t x = 0; x < X; ++x) s[size_t(y) * X + x] = uint8_t(study.Get_LUT_Color(lut, r.Voxel(x, y, z)) & 0xFF);
    const std::vector<uint8_t> plane = stretch(s, X, Y, w, w);
    for (int32_t row = 0; row < w; ++row)
      std::copy_n(&plane[size_t(w - 1 - row) * w], w, &planes[(size_t(z) * w + row) * w]);
  }
  TTexture_Reference t;
  t.Intensity.assign(size_t(w) * w * w, 0);
  for (int32_t row = 0; row < w; ++row) {
    std::vector<uint8_t> s(size_t(Z) * w);
    for (int32_t z = 0; z < Z; ++z)
      for (int32_t x = 0; x < w; ++x) s[size_t(x) * Z + z] = planes[(size_t(z) * w + row) * w + x];
    const std::vector<uint8_t> along_z = stretch(s, Z, w, w, w);
    for (int32_t k = 0; k < w; ++k)
      for (int32_t x = 0; x < w; ++x) t.Intensity[(size_t(k) * w + row) * w + (w - 1 - x)] = along_z[size_t(x) * w + k];
  }
  t.Gradient.assign(t.Intensity.size() * 4, 0);
  auto I = [&](int32_t i, int32_t j, int32_t k) { return float(t.Intensity[(size_t(k) * w + j) * w + i]); };
  for (int32_t k = 1; k + 1 < w; ++k)
    for (int32_t j = 1; j + 1 < w; ++j)
      for (int32_t i = 1; i + 1 < w; ++i) {
        float d[3] = {I(i + 1, j, k) - I(i - 1, j, k), I(i, j + 1, k) - I(i, j - 1, k),
                      I(i, j, k + 1) - I(i, j, k - 1)};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        uint8_t* texel = &t.Gradient[((size_t(k) * w + j) * w + i) * 4];
        for (int c = 0; c < 3; ++c)
          texel[c] = uint8_t((int32_t(std::trunc(127.0f * (length > 0 ? d[c] / length : d[c]))) + 128) & 0xFF);
        texel[3] = uint8_t(I(i, j, k));
      }
  return t;
}

std::vector<uint8_t> File_Bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Files_In(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".dcm") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST_F(Study_Fixture, LoadEqualsThePlainSingleThreadedReference) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
    bool silent;
  };
  std::vector<Case> cases;
  auto one = [&](const std::string& name, const std::string& args, bool silent = false) {
    const std::string file = dir / ("case" + std::to_string(cases.size()) + ".dcm");  // no blanks in batch lines
    Make_Dicom(file, args);
    cases.push_back({name, {file}, silent});
  };
  // 70 CT slices, given in reverse order: bins of one and two slices, the last slice in none.
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/fixtures/make_ct_phantom.py") + " " +
              Quote(dir / "ct") + " 70 100 >/dev/null");
  std::vector<std::string> ct = Files_In(dir / "ct");
  std::reverse(ct.begin(), ct.end());
  cases.push_back({"ct", ct, false});
  cases.push_back({"ct silent", ct, true});
  // A gap and two files at one position: an irregular series, each file in a slice of its own.
  std::vector<std::string> gaps;
  int seed = 0;
  for (const char* z : {"0", "1", "1", "2", "4"}) {
    gaps.push_back(dir / ("gap" + std::to_string(seed) + ".dcm"));
    Make_Dicom(gaps.back(),
               "rows=30 cols=40 mod=5000 position=0\\0\\" + std::string(z) + " seed=" + std::to_string(1000 * ++seed));
  }
  cases.push_back({"gap and double", gaps, false});
  one("signed", "rows=70 cols=130 frames=9 bits=16 signed=1 mod=4001 seed=17");
  one("8-bit", "rows=64 cols=64 frames=130 bits=8");
  one("big-endian", "rows=20 cols=90 frames=5 bits=16 big_endian=1 mod=60000 seed=3");
  one("MONOCHROME1", "rows=33 cols=65 frames=66 bits=16 stored=12 photometric=MONOCHROME1 mod=4096");
  one("RGB planes", "rows=20 cols=30 frames=70 bits=8 samples=3 planar=1 seed=10");
  one("RGB 64-bit sums", "rows=800 cols=800 frames=2 bits=8 samples=3 mod=256");  // 12.5 x 12.5 voxels a bin
  one("multi-frame silent", "rows=10 cols=12 frames=6 bits=16", true);
  Write_Files();

  // Single files of other formats, written by nibabel, tifffile and plain Python: an Analyze pair, a TIFF
  // stack whose pages lie between their directories, a big-endian VFF volume.
  Run_Command(
      "/usr/bin/python3 -c \"import sys, numpy as np, nibabel as nib, tifffile; d = sys.argv[1]; "
      "g = np.random.default_rng(5); "
      "nib.save(nib.AnalyzeImage(g.integers(-1500, 2500, (40, 30, 25)).astype(np.int16), "
      "np.diag([0.8, 0.9, 1.5, 1])), d + '/vol.img'); "
      "w = tifffile.TiffWriter(d + '/stack.tif'); "
      "[w.write(g.integers(0, 4096, (28, 35), dtype=np.uint16), contiguous=False) for _ in range(21)]; "
      "w.close(); "
      "v = g.integers(-3000, 3000, (19, 26, 33)).astype('>i2'); "
      "open(d + '/vol.vff', 'wb').write(b'ncaa\\nrank=3;\\ntype=raster;\\nbits=16;\\nsize=33 26 19;\\n"
      "aspect=1 1 1;\\n\\f\\n' + v.tobytes())\" " +
      Quote(dir.Path().string()));
  cases.push_back({"Analyze", {dir / "vol.hdr"}, false});
  cases.push_back({"TIFF stack", {dir / "stack.tif"}, false});
  cases.push_back({"VFF", {dir / "vol.vff"}, false});

  // Lossless JPEG, and the same with frame 5 damaged: its file's later frames stay empty.
  for (const char* name : {"jpeg", "jpeg_damaged"}) {
    const std::string raw = dir / (std::string(name) + "_raw.dcm"), file = dir / (std::string(name) + ".dcm");
    Make_Dicom(raw, "rows=100 cols=120 frames=12 bits=16 mod=3000 seed=500");  // frames above 1024 bytes
    Write_Files();
    Run_Command("dcmcjpeg +e1 " + Quote(raw) + " " + Quote(file));
    cases.push_back({name, {file}, false});
  }
  Run_Command(
      "/usr/bin/python3 -c \"import sys,re; p=sys.argv[1]; d=bytearray(open(p,'rb').read()); "
      "s=[m.start() for m in re.finditer(b'\\xff\\xd8\\xff', d)][5]; c=d.index(b'\\xff\\xc3', s); "
      "d[c+1]=0xc0; open(p,'wb').write(d)\" " +
      Quote(dir / "jpeg_damaged.dcm"));

  study.Textures_Available = true;
  study.Texture_Folder = dir / "textures";
  study.Texture_Builder = [](T_DICOM_Data& d) { d.Calculate_3D_Texture(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TReference ref = Reference_Load(c.files, c.silent);
    TTexture_Reference textures;
    for (const int32_t threads : {0, 1}) {
      SCOPED_TRACE(threads == 1 ? "one thread" : "all threads");
      Slice_Load_Threads = Texture_Build_Threads = threads;
      fs::remove_all(study.Texture_Folder);
      Set_Message_Sink(&sink);
      sink.shown.clear();
      const bool loaded = study.Open_Files(c.files, c.silent);
      Slice_Load_Threads = Texture_Build_Threads = 0;
      ASSERT_TRUE(loaded) << ::testing::PrintToString(Texts());
      ASSERT_EQ(study.Dimension_X, ref.Format.Dimension_X);
      ASSERT_EQ(study.Dimension_Y, ref.Format.Dimension_Y);
      ASSERT_EQ(study.Dimension_Z, ref.Slices);
      ASSERT_EQ(study.Frame_Bytes, ref.Format.Frame_Bytes);
      EXPECT_EQ(0, std::memcmp(study.Volume_Data, ref.Voxels.data(), ref.Voxels.size()));
      EXPECT_EQ(study.Minimum_Value, ref.Minimum);
      EXPECT_EQ(study.Maximum_Value, ref.Maximum);
      EXPECT_EQ(study.Is_Volume, !ref.Grids[0].empty());
      if (study.Is_Volume) {
        EXPECT_EQ(study.Preview_Axial, ref.Grids[0]);
        EXPECT_EQ(study.Preview_Coronal, ref.Grids[1]);
        EXPECT_EQ(study.Preview_Sagittal, ref.Grids[2]);
        if (textures.Intensity.empty()) textures = Reference_Textures(study, ref);
        EXPECT_TRUE(File_Bytes(study.Texture_File_Name(1)) == textures.Intensity);
        EXPECT_TRUE(File_Bytes(study.Texture_File_Name(0)) == textures.Gradient);
      } else {
        EXPECT_FALSE(fs::exists(study.Texture_File_Name(1)));
      }
      // One warning for each reason the frames gave, in the same order, naming it (the series check
      // adds its own before them); a short frame without a reason gets the warning about incomplete files.
      std::vector<std::string> shown = Texts();
      shown.erase(std::remove_if(shown.begin(), shown.end(),
                                 [](const std::string& t) {
                                   return t == "Volume interrupted. Slices are missing." ||
                                          t.find("lie at one slice position") != std::string::npos;
                                 }),
                  shown.end());
      const size_t reasons = c.silent ? 0 : ref.Messages.size();
      ASSERT_EQ(shown.size(), reasons + (ref.Damaged && !c.silent && ref.Messages.empty() ? 1 : 0));
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NE(shown[i].find("data of file"), std::string::npos) << shown[i];
        if (i < reasons) { EXPECT_NE(shown[i].find(ref.Messages[i]), std::string::npos) << shown[i]; }
      }
    }
  }
  EXPECT_EQ(Reference_Load({dir / "jpeg_damaged.dcm"}, false).Messages.size(), 1u);  // the damage is seen
}

namespace {

// Records what the load shows; like the program's window, each progress call lets messages run.
class TRecording_Status : public IStatus_Window {
 public:
  explicit TRecording_Status(std::vector<std::string>& events) : events_(events) {}
  void Set_Title(const std::string& v) override { events_.push_back("title " + v); }
  void Set_Status_Text(const std::string& v) override { events_.push_back("text " + v); }
  void Set_Progress(int32_t percent) override {
    Process_Messages();
    events_.push_back("progress " + std::to_string(percent));
  }

 private:
  std::vector<std::string>& events_;
};

}  // namespace

TEST_F(Study_Fixture, StatusTextsAndProgressKeepTheirOrderWhileWorkersRead) {
  const int n = 20;
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) {
    const int z = (i * 7) % n;  // given out of order
    files.push_back(dir / ("s" + std::to_string(i) + ".dcm"));
    Make_Dicom(files.back(), "rows=8 cols=9 position=0\\0\\" + std::to_string(z) + " seed=" + std::to_string(z));
  }
  Write_Files();

  // What the window must show: each step's text and start value; within the check pass and the
  // reading pass (slices 0 .. n - 1 in order) every change of (k + 1) x 100 div n div 9 + step start.
  std::vector<std::string> expected = {"title Opening medical file", "text " + std::string(Medical_Step_Texts[0]),
                                       "progress 0"};
  int32_t last = 0;
  for (int step = 0; step <= 5; ++step) {
    if (step > 0) {
      expected.push_back("text " + std::string(Medical_Step_Texts[step]));
      expected.push_back("progress " + std::to_string(last = step * 100 / 9));
    }
    if (step > 1) continue;
    for (int k = 0; k < n; ++k) {
      const int32_t value = (k + 1) * 100 / n / 9 + step * 100 / 9;
      if (value != last) expected.push_back("progress " + std::to_string(last = value));
    }
  }

  std::vector<std::string> events;
  study.Status_Window_Factory = [&events](bool) { return std::make_unique<TRecording_Status>(events); };
  // Pending messages run during the load; one asks for a slice bitmap, which stays untouched while the
  // workers fill the voxels.
  int pumped_while_reading = 0, drawn_while_reading = 0;
  Set_Message_Pump([&] {
    if (study.Status_Step != 1) return;
    ++pumped_while_reading;
    TBitmap32 bitmap(1, 1);
    TColor_LUT lut{};
    study.Get_Slice_Bitmap(0, 0, bitmap, lut);
    if (bitmap.Width() != 1) ++drawn_while_reading;
  });
  const bool loaded = study.Open_Files(files, false);
  Set_Message_Pump(nullptr);
  ASSERT_TRUE(loaded) << ::testing::PrintToString(Texts());
  EXPECT_EQ(events, expected);
  EXPECT_GT(pumped_while_reading, 0);
  EXPECT_EQ(drawn_while_reading, 0);
  for (int z = 0; z < n; ++z) ASSERT_EQ(study.Get_Voxel(3, 2, z), Pattern(3, 2, 0, 0, z)) << z;
  TBitmap32 after(1, 1);
  TColor_LUT lut{};
  study.Get_Slice_Bitmap(0, 0, after, lut);
  EXPECT_EQ(after.Width(), 9);  // drawn once the load is over
}

TEST_F(Study_Fixture, AFileThatCannotBeOpenedEndsTheLoadWhereItsSliceComes) {
  std::vector<std::string> files;
  for (int z = 0; z < 6; ++z) {
    files.push_back(dir / ("f" + std::to_string(z) + ".dcm"));
    Make_Dicom(files.back(), "position=0\\0\\" + std::to_string(z));
  }
  Write_Files();
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "shown");
    // The check pass reads every header; the file of slice 3 is gone before its slice is read.
    const std::string copy = dir / "f3.copy";
    fs::copy_file(files[3], copy, fs::copy_options::overwrite_existing);
    std::vector<std::string> events;
    study.Status_Window_Factory = [&events](bool) { return std::make_unique<TRecording_Status>(events); };
    Set_Message_Pump([&] {
      if (study.Status_Step == 1) fs::remove(files[3]);
    });
    sink.shown.clear();
    const bool loaded = study.Open_Files(files, silent);
    Set_Message_Pump(nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(fs::exists(files[3]));
    fs::rename(copy, files[3]);
    if (silent) {
      EXPECT_TRUE(sink.shown.empty()) << ::testing::PrintToString(Texts());
      continue;
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + files[3] + "\" not found."});
    // Slices 0 to 2 were read and shown; the load stopped at slice 3.
    EXPECT_EQ(events.back(), "progress " + std::to_string(3 * 100 / 6 / 9 + 100 / 9));
  }
}
