#pragma once
// Per-user file association the freedesktop way: a desktop entry "qrn.desktop" in
// $XDG_DATA_HOME/applications that opens one file with the program, and the extension's MIME type bound
// to it under [Default Applications] in $XDG_CONFIG_HOME/mimeapps.list.

#include <string>

namespace qrn {

// The MIME type QRN binds to an extension (with its leading dot): ".dcm" is application/dicom; any other
// extension gets application/x-qrn-<ext> and a MIME package that maps its glob.
std::string Mime_Type_For_Extension(const std::string& extension);

// Quotes one argument of a desktop entry's Exec key and escapes it as a desktop-entry string value.
std::string Quote_Exec_Argument(const std::string& argument);

// Writes the desktop entry, the MIME binding (keeping every other line of mimeapps.list) and, when the
// tools exist, refreshes the desktop and MIME databases. Returns false and sets `error` on failure.
bool Register_File_Type_Xdg(const std::string& extension, const std::string& program, std::string& error);

}  // namespace qrn
