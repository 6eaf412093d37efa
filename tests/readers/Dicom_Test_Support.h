#pragma once
// Helpers for the reader tests: a scratch folder, a small DICOM writer for synthetic files, running
// the oracle tools, and reading the header with every option on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Message_Sink_Unit.h"
#include "readers/dicom.h"
#include "support/Scratch_Folder.h"

namespace qrn::test {

namespace fs = std::filesystem;

inline const std::string Pydicom_Files = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
inline const std::string Nibabel_Files = "/usr/lib/python3/dist-packages/nibabel/tests/data";

// A scratch folder, removed with the object.
class TScratch {
 public:
  std::string Path(const std::string& name) const { return folder_ / name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  TScratch_Folder folder_{"qrn_readers"};
};

inline std::string Read_File(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command; returns its standard output; the exit status goes to *status.
inline std::string Run_Command(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// True when a tool the test needs is installed; the test fails (not skips) without it.
inline ::testing::AssertionResult Tool_Present(const std::string& tool) {
  int status = 0;
  Run_Command("command -v " + tool + " >/dev/null 2>&1", &status);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "missing tool: " << tool << " (run scripts/setup.sh)";
}

// The result of one read.
struct TRead_Result {
  DICOMdata header;
  bool header_ok = false;
  bool image_ok = false;
  std::string info;
  std::string file_name;
  TReader_Tables tables;
};

struct TRead_Options {
  bool allow_jpeg = true, verbose = true, allow_ecat = true, allow_tiff_pages = true, detect_tiff = true,
       detect_probes = true, read_palettes = true, silent = true;
};

inline TRead_Result Read_Header(const std::string& file, const TRead_Options& o = {}) {
  TRead_Result r;
  r.file_name = file;
  Read_Image_Header(o.allow_jpeg, o.verbose, o.allow_ecat, o.allow_tiff_pages, o.detect_tiff, o.detect_probes,
                    o.read_palettes, r.header, r.header_ok, r.image_ok, r.info, r.file_name, o.silent, r.tables);
  return r;
}

// Splits the information text into its lines (text after the last CR is not a line).
inline std::vector<std::string> Info_Lines(const std::string& info) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < info.size(); ++i)
    if (info[i] == '\r') {
      lines.push_back(info.substr(start, i - start));
      start = i + 1;
    }
  return lines;
}

// Installs a scripted message sink for the life of the object.
struct TSink_Guard {
  TScripted_Message_Sink sink;
  TSink_Guard() { Set_Message_Sink(&sink); }
  ~TSink_Guard() { Set_Message_Sink(nullptr); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : sink.shown) t.push_back(r.text);
    return t;
  }
};

// What a caller does with a reader's refusal: shows it, once. Tests that call a reader directly use it so
// that the messages they see are what the user is told.
inline void Show_Refusal(const TReader_Tables& tables, bool silent = false) {
  if (!tables.Refusal.empty()) Show_Reader_Message(tables.Refusal, silent);
}

// The messages shown were `message` alone, or none when it is empty.
inline std::vector<std::string> Expected_Messages(const std::string& message) {
  return message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message};
}

// Writes DICOM data elements in a chosen syntax.
class TDicom_Writer {
 public:
  bool little = true;
  bool explicit_vr = true;
  std::string bytes;

  void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    if (little) {
      U8(v & 0xFF);
      U8(v >> 8);
    } else {
      U8(v >> 8);
      U8(v & 0xFF);
    }
  }
  void U32(uint32_t v) {
    if (little) {
      U16(v & 0xFFFF);
      U16(v >> 16);
    } else {
      U16(v >> 16);
      U16(v & 0xFFFF);
    }
  }
  void Raw(const std::string& s) { bytes += s; }

  static bool Long_VR(const std::string& vr) {
    return vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT";
  }

  // One element; value padded to even length with pad (blank for texts, NUL for UIDs and binary).
  void Element(uint16_t g, uint16_t e, const std::string& vr, std::string value, bool pad = true) {
    if (pad && value.size() % 2) value.push_back(vr == "UI" || vr == "OB" ? '\0' : ' ');
    Header(g, e, vr, static_cast<uint32_t>(value.size()));
    bytes += value;
  }
  void Header(uint16_t g, uint16_t e, const std::string& vr, uint32_t length) {
    U16(g);
    U16(e);
    if (explicit_vr && g != 0xFFFE) {
      Raw(vr);
      if (Long_VR(vr)) {
        U16(0);
        U32(length);
      } else {
        U16(static_cast<uint16_t>(length));
      }
    } else {
      U32(length);
    }
  }
  void US(uint16_t g, uint16_t e, uint16_t v) {
    std::string s;
    TDicom_Writer w;
    w.little = little;
    w.U16(v);
    Element(g, e, "US", w.bytes);
  }
  void UL(uint16_t g, uint16_t e, uint32_t v) {
    TDicom_Writer w;
    w.little = little;
    w.U32(v);
    Element(g, e, "UL", w.bytes);
  }
  void Item(uint32_t length) { Header(0xFFFE, 0xE000, "", length); }
  void Sequence_Delimiter() { Header(0xFFFE, 0xE0DD, "", 0); }
  void Item_Delimiter() { Header(0xFFFE, 0xE00D, "", 0); }

  // A Part 10 file: preamble, "DICM", meta group with the transfer syntax, then `data_set`.
  static std::string Part10(const std::string& transfer_syntax, const std::string& data_set) {
    TDicom_Writer meta;
    std::string ts = transfer_syntax;
    if (ts.size() % 2) ts.push_back('\0');
    TDicom_Writer body;
    body.Element(0x0002, 0x0010, "UI", ts);
    meta.UL(0x0002, 0x0000, static_cast<uint32_t>(body.bytes.size()));
    return std::string(128, '\0') + "DICM" + meta.bytes + body.bytes + data_set;
  }
};

// A minimal image data set: rows, columns, bits, then 16-bit pixel data of the given length.
inline void Basic_Image(TDicom_Writer& w, uint16_t rows, uint16_t cols, uint16_t bits = 16) {
  w.US(0x0028, 0x0002, 1);
  w.Element(0x0028, 0x0004, "CS", "MONOCHROME2");
  w.US(0x0028, 0x0010, rows);
  w.US(0x0028, 0x0011, cols);
  w.US(0x0028, 0x0100, bits);
  w.US(0x0028, 0x0101, bits);
}

inline void Pixel_Data(TDicom_Writer& w, uint32_t length) {
  w.Header(0x7FE0, 0x0010, "OW", length);
  w.bytes.append(length, '\x11');
}

}  // namespace qrn::test
