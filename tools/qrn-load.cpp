// qrn-load [--raw OUT] [--time] [--no-checksum] [--textures DIR] [--export-tiff ORIENTATION POSITION OUT.tif]
//          FILE...
// Opens the file list as one study, with the status window and dialogs replaced by text on standard
// error, and prints one JSON object describing the loaded volume, with checksums of the voxels and of
// the preview grids. --no-checksum leaves the checksums out (they take longer than the load: benchmarks
// of the whole process use it). --textures builds the 3D textures at the end of a volume load, as the
// program does, with their cache files in DIR. --export-tiff writes slice POSITION (0-based) of
// ORIENTATION (axial, coronal or sagittal) as the image viewer's save action does. Exit 0 on a successful
// load (and export), 1 on a refused one or a failed export, 2 on bad usage. Toolkit-free: it has no
// picture decoder, so ordinary pictures are refused.

#include <chrono>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>


#include "app/study/File_Interface_Unit.h"
#include "app/image_selection/Tiff_Export_Unit.h"
#include "base/Message_Sink_Unit.h"

using namespace qrn;

namespace {

class Text_Sink : public IMessage_Sink {
 public:
  int Message(const TMessage_Request& r) override {
    // Never a control character to the terminal, whatever a file's name or header holds.
    std::fprintf(stderr, "[%s] %s\n", Printable_Text(r.caption, Message_Text_Limit).c_str(),
                 Printable_Text(r.text, Message_Text_Limit).c_str());
    shown.push_back(r.text);
    return (r.buttons & mbOK) ? mrOk : mrYes;
  }
  std::vector<std::string> shown;
};

class Text_Status : public IStatus_Window {
 public:
  void Set_Title(const std::string& v) override { std::fprintf(stderr, "status title: %s\n", v.c_str()); }
  void Set_Status_Text(const std::string& v) override { std::fprintf(stderr, "status: %s\n", v.c_str()); }
  void Set_Progress(int32_t) override {}
};

std::string Json_String(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

constexpr uint64_t Fnv1a_Start = 1469598103934665603ull;

// FNV-1a over n bytes, continuing from h.
uint64_t Fnv1a(const uint8_t* p, size_t n, uint64_t h = Fnv1a_Start) {
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// VmHWM of /proc/self/status: the largest resident size since this program image started.
long Own_Peak_Kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string raw_out;
  bool timing = false, checksums = true;
  std::string texture_folder;
  std::vector<std::string> files;
  int export_orientation = -1;
  int32_t export_position = -1;
  std::string export_out;
  bool bad_usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--raw" && i + 1 < argc)
      raw_out = argv[++i];
    else if (a == "--export-tiff" && i + 3 < argc) {
      const std::string o = argv[++i];
      export_orientation = o == "axial" ? 0 : o == "coronal" ? 1 : o == "sagittal" ? 2 : -1;
      const char* p = argv[++i];
      char* end = nullptr;
      const long position = std::strtol(p, &end, 10);
      bad_usage = bad_usage || export_orientation < 0 || !*p || *end || position < 0 || position > INT32_MAX;
      export_position = int32_t(position);
      export_out = argv[++i];
    } else if (a == "--time")
      timing = true;
    else if (a == "--no-checksum")
      checksums = false;
    else if (a == "--textures" && i + 1 < argc)
      texture_folder = argv[++i];
    else if (a.rfind("--", 0) == 0)
      files.clear(), i = argc;
    else
      files.push_back(a);
  }
  if (files.empty() || bad_usage) {
    std::fprintf(stderr,
                 "usage: qrn-load [--raw OUT] [--time] [--no-checksum] [--textures DIR] "
                 "[--export-tiff axial|coronal|sagittal POSITION OUT.tif] FILE...\n");
    return 2;
  }
  Text_Sink sink;
  Set_Message_Sink(&sink);
  T_DICOM_Data study;
  study.Status_Window_Factory = [](bool) { return std::make_unique<Text_Status>(); };
  if (!texture_folder.empty()) {
    study.Textures_Available = true;
    study.Texture_Folder = texture_folder;
    study.Texture_Builder = [](T_DICOM_Data& d) { d.Calculate_3D_Texture(); };
  }

  const auto start = std::chrono::steady_clock::now();
  const bool ok = study.Open_Files(files, false);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const size_t bytes = ok && study.Volume_Data ? size_t(study.Frame_Bytes) * size_t(study.Dimension_Z) : 0;
  std::string out = "{";
  auto field = [&out](const char* name, const std::string& value) {
    if (out.size() > 1) out += ", ";
    out += std::string("\"") + name + "\": " + value;
  };
  // JSON has no infinite or NaN numbers: such a value is null.
  auto num = [](double v) {
    if (!std::isfinite(v)) return std::string("null");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  auto boolean = [](bool v) { return std::string(v ? "true" : "false"); };
  auto list = [](const int32_t* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
  };
  field("ok", boolean(ok));
  const int32_t dims[3] = {study.Dimension_X, study.Dimension_Y, study.Dimension_Z};
  const int32_t ddims[3] = {study.Display_Dimension_X, study.Display_Dimension_Y, study.Display_Dimension_Z};
  field("dimensions", list(dims, 3));
  field("display_dimensions", list(ddims, 3));
  field("spacing", "[" + num(study.Spacing_X) + ", " + num(study.Spacing_Y) + ", " + num(study.Spacing_Z) + "]");
  field("Iso_Spacing",
        "[" + num(study.Iso_Spacing[0]) + ", " + num(study.Iso_Spacing[1]) + ", " + num(study.Iso_Spacing[2]) + "]");
  field("Bits_Allocated", std::to_string(study.Bits_Allocated));
  field("Bits_Stored", std::to_string(study.Bits_Stored));
  field("Samples_Per_Pixel", std::to_string(study.Samples_Per_Pixel));
  field("Signed_Data", boolean(study.Signed_Data));
  field("Inverted_Data", boolean(study.Inverted_Data));
  // The scale of the voxels: value = voxel x slope + intercept.
  field("rescale", "[" + num(study.Header.Rescale_Slope) + ", " + num(study.Header.Rescale_Intercept) + "]");
  field("Minimum_Value", std::to_string(study.Minimum_Value));
  field("Maximum_Value", std::to_string(study.Maximum_Value));
  field("Level_Presets", list(study.Level_Presets, 10));
  field("Window_Presets", list(study.Window_Presets, 10));
  field("Is_Volume", boolean(study.Is_Volume));
  if (checksums) {
    char hash[32];
    std::snprintf(hash, sizeof hash, "\"%016llx\"", (unsigned long long)(bytes ? Fnv1a(study.Volume_Data, bytes) : 0));
    field("volume_fnv1a", hash);
    // The three preview grids, one after another.
    uint64_t previews = Fnv1a_Start;
    for (const std::vector<int32_t>* grid : {&study.Preview_Axial, &study.Preview_Coronal, &study.Preview_Sagittal})
      previews = Fnv1a(reinterpret_cast<const uint8_t*>(grid->data()), grid->size() * sizeof(int32_t), previews);
    std::snprintf(hash, sizeof hash, "\"%016llx\"", (unsigned long long)previews);
    field("previews_fnv1a", hash);
  }
  std::string messages = "[";
  for (size_t i = 0; i < sink.shown.size(); ++i) messages += (i ? ", " : "") + Json_String(sink.shown[i]);
  field("messages", messages + "]");
  bool export_failed = false;
  if (!export_out.empty()) {
    std::string result;
    try {
      export_failed = !(ok && Export_Slice_Tiff(study, uint8_t(export_orientation), export_position, export_out));
      result = export_failed ? "nothing to write" : "written";
    } catch (const ETiff_Write_Error& e) {
      export_failed = true;
      result = e.Message();
    }
    field("export", Json_String(result));
  }
  if (timing) {
    field("seconds", num(seconds));
    // This program's own peak: getrusage's figure also holds the resident size of the process that
    // started it, which the exec took over.
    field("peak_rss_kib", std::to_string(Own_Peak_Kib()));
  }
  std::printf("%s}\n", out.c_str());

  if (!raw_out.empty() && bytes) {
    std::ofstream f(raw_out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(study.Volume_Data), std::streamsize(bytes));
    if (!f) {
      std::fprintf(stderr, "cannot write %s\n", raw_out.c_str());
      return 1;
    }
  }
  Set_Message_Sink(nullptr);
  return ok && !export_failed ? 0 : 1;
}
