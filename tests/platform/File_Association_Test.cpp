/*
 * Tests how a file extension is registered with an XDG desktop: a desktop entry under
 * data/applications, a MIME package under data/mime/packages, and a default binding added to
 * config/mimeapps.list. It also covers the quoting of the Exec line and the XDG path helpers. Each
 * test first builds a Scoped_Xdg, so every file lands under one scratch root. The list tests check
 * that registration adds only its own key and leaves the rest of an existing list byte for byte.
 */
#include "platform/File_Association.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/Ini_File_Unit.h"
#include "platform/Xdg_Paths.h"
#include "support/Scratch_Folder.h"
#include "support/Unreadable_File.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Members initialise in declaration order, so folder exists before root reads its path; the
// constructor body then points the XDG homes into it.
struct Scoped_Xdg {
  TScratch_Folder folder{"qrn_xdg"};
  const std::string root = folder.Path().string();
  Scoped_Xdg() { folder.Use_As_Xdg_Homes(); }
};

// Binary mode keeps the bytes as written, so a byte order mark or line ends compare exactly.
std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(FileAssociation, ExecArgumentQuoting) {
  // A path without blanks or special characters comes back unquoted.
  EXPECT_EQ(Quote_Exec_Argument("/usr/bin/qrn"), "/usr/bin/qrn");
  // Blank: double quotes. Inside them a backslash is escaped for Exec, then doubled again for the string.
  EXPECT_EQ(Quote_Exec_Argument("/opt/my apps/qrn"), "\"/opt/my apps/qrn\"");
  EXPECT_EQ(Quote_Exec_Argument("/opt/a\"b/qrn"), "\"/opt/a\\\\\"b/qrn\"");
  // A dollar sign forces quoting even without a blank, and takes the same doubled backslash as a
  // quote.
  EXPECT_EQ(Quote_Exec_Argument("/opt/$HOME/qrn"), "\"/opt/\\\\$HOME/qrn\"");
  // A percent sign is doubled instead of quoted, so it is not read as a field code such as %f.
  EXPECT_EQ(Quote_Exec_Argument("/opt/100%/qrn"), "/opt/100%%/qrn");
}

TEST(FileAssociation, WritesDesktopEntryAndMimeBinding) {
  Scoped_Xdg xdg;
  // A foreign binding that must survive.
  fs::create_directories(xdg.root + "/config");
  {
    std::ofstream out(xdg.root + "/config/mimeapps.list");
    out << "[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\nimage/png=viewer.desktop;\n";
  }
  std::string error;
  // ".dcm" is bound to application/dicom, as the MimeType line and the list key show.
  ASSERT_TRUE(Register_File_Type_Xdg(".dcm", "/opt/my apps/qrn", error)) << error;
  const std::string entry = Slurp(xdg.root + "/data/applications/qrn.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/qrn\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/dicom;\n"), std::string::npos);
  TIni_File list(xdg.root + "/config/mimeapps.list");
  EXPECT_EQ(list.Read_String("Default Applications", "application/dicom"), "qrn.desktop");
  EXPECT_EQ(list.Read_String("Default Applications", "text/plain"), "editor.desktop");
  EXPECT_EQ(list.Read_String("Added Associations", "image/png"), "viewer.desktop;");
}

// An extension without a known type gets application/x-qrn-<extension in lower case>, and its glob
// is lowercased too.
TEST(FileAssociation, OtherExtensionGetsItsOwnMimePackage) {
  Scoped_Xdg xdg;
  std::string error;
  ASSERT_TRUE(Register_File_Type_Xdg(".IMA", "/usr/bin/qrn", error)) << error;
  EXPECT_EQ(Mime_Type_For_Extension(".IMA"), "application/x-qrn-ima");
  const std::string xml = Slurp(xdg.root + "/data/mime/packages/qrn-ima.xml");
  EXPECT_NE(xml.find("<glob pattern=\"*.ima\"/>"), std::string::npos);
  // An extension holding a double quote is refused.
  EXPECT_FALSE(Register_File_Type_Xdg(".d\"cm", "/usr/bin/qrn", error));
}

TEST(FileAssociation, FailureIsReported) {
  Scoped_Xdg xdg;
  // A file where the applications folder should be: the folder cannot be made.
  fs::create_directories(xdg.root + "/data");
  std::ofstream(xdg.root + "/data/applications") << "x";
  std::string error;
  EXPECT_FALSE(Register_File_Type_Xdg(".dcm", "/usr/bin/qrn", error));
  // The error names the folder that could not be made.
  EXPECT_NE(error.find("applications"), std::string::npos);
}

TEST(FileAssociation, OtherLinesOfTheListStayAsTheyWere) {
  Scoped_Xdg xdg;
  fs::create_directories(xdg.root + "/config");
  const std::string list = xdg.root + "/config/mimeapps.list";
  std::ofstream(list) << "# mine\n[ Default Applications ]\ntext/plain = editor.desktop\n\n[Added Associations]\n";
  std::string error;
  ASSERT_TRUE(Register_File_Type_Xdg(".dcm", "/usr/bin/qrn", error)) << error;
  // The key is appended at the end of its group, before the blank line. The header with spaces
  // still counts as that group, and the comment and spacing are kept.
  EXPECT_EQ(Slurp(list),
            "# mine\n[ Default Applications ]\ntext/plain = editor.desktop\napplication/dicom=qrn.desktop\n\n"
            "[Added Associations]\n");
}

// A list saved with a UTF-8 byte order mark: the binding goes into its group, not into a second one.
TEST(FileAssociation, AListWithAByteOrderMarkGetsNoSecondGroup) {
  Scoped_Xdg xdg;
  fs::create_directories(xdg.root + "/config");
  const std::string list = xdg.root + "/config/mimeapps.list";
  std::ofstream(list) << "\xEF\xBB\xBF[Default Applications]\ntext/plain=editor.desktop\n";
  std::string error;
  ASSERT_TRUE(Register_File_Type_Xdg(".dcm", "/usr/bin/qrn", error)) << error;
  EXPECT_EQ(Slurp(list),
            "\xEF\xBB\xBF[Default Applications]\ntext/plain=editor.desktop\napplication/dicom=qrn.desktop\n");
}

TEST(FileAssociation, AListThatCannotBeReadIsLeftAloneAndReported) {
  Scoped_Xdg xdg;
  fs::create_directories(xdg.root + "/config");
  const std::string list = xdg.root + "/config/mimeapps.list";
  const std::string text = "[Default Applications]\ntext/plain=editor.desktop\nimage/png=viewer.desktop\n";
  std::ofstream(list) << text;
  std::string error;
  {
    // The scope restores read access before the file is slurped below.
    TUnreadable_File unreadable(list);
    EXPECT_FALSE(Register_File_Type_Xdg(".dcm", "/usr/bin/qrn", error));
  }
  // rfind from position 0 returning 0 checks that the error starts with this text.
  EXPECT_EQ(error.rfind("Unable to read " + list + ": ", 0), 0u) << error;
  EXPECT_EQ(Slurp(list), text);
  EXPECT_FALSE(fs::exists(xdg.root + "/data/applications/qrn.desktop"));  // nothing half done
}

TEST(XdgPaths, FollowTheEnvironment) {
  Scoped_Xdg xdg;
  EXPECT_EQ(Settings_File_Name(), xdg.root + "/config/qrn/qrn.ini");
  EXPECT_EQ(Thumbnail_Cache_Dir(), xdg.root + "/cache/qrn/CACHE");
  // The process id in the name gives each session its own texture folder.
  EXPECT_EQ(Texture_Cache_Dir(), xdg.root + "/cache/qrn/textures-" + std::to_string(::getpid()));
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // ignored: not absolute
  // The settings fall back to .config under the home folder.
  EXPECT_NE(Settings_File_Name().find("/.config/qrn/qrn.ini"), std::string::npos);
}
