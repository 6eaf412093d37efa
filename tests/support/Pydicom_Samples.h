#pragma once
// pydicom's CT and MR samples carry a TIFF header in their preamble, which makes them TIFF files without an
// image to the readers. Tests that load them as DICOM files use a copy with the preamble zeroed.

#include <fstream>
#include <iterator>
#include <string>

inline const std::string Pydicom_Sample_Folder = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// Writes `copy`: the sample `name` with its 128-byte preamble zeroed. Returns `copy` ("" when the sample is
// missing).
inline std::string Pydicom_Sample_Without_Preamble(const std::string& name, const std::string& copy) {
  std::ifstream in(Pydicom_Sample_Folder + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 132) return std::string();
  bytes.replace(0, 128, std::string(128, '\0'));
  std::ofstream(copy, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return copy;
}
