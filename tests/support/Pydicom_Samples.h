#pragma once
// pydicom's sample files, and copies of them for tests that need a file under a name of their own.

#include <filesystem>
#include <string>
#include <system_error>

inline const std::string Pydicom_Sample_Folder = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// Copies the sample `name` to `copy` as it ships (its TIFF preamble included). Returns `copy` ("" when the
// sample is missing).
inline std::string Copy_Pydicom_Sample(const std::string& name, const std::string& copy) {
  std::error_code e;
  std::filesystem::copy_file(Pydicom_Sample_Folder + name, copy, std::filesystem::copy_options::overwrite_existing, e);
  return e ? std::string() : copy;
}
