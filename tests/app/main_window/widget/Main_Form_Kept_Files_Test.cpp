// The files the main window keeps as other programs and crashes leave them: a settings file with a byte
// order mark, texture folders of sessions that were killed.

#include "tests/app/main_window/widget/Main_Form_Fixture.h"

#include "support/Kept_File_Witness.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// The settings of a file an editor saved with a byte order mark are read, and written back into the same
// section.
TEST_F(Main_Form_Fixture, MainFormSettingsWithAByteOrderMarkAreKept) {
  Write_Settings_File("\xEF\xBB\xBF[TMain_Form]\nImage_Viewer_Layout_Kind_ID=3\n");
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 3);
  }
  const std::string text = test::File_Bytes(dir / "config" / "qrn" / "qrn.ini");
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF[TMain_Form]\n", 0), 0u) << text;
  EXPECT_EQ(Count(text, "[TMain_Form]"), 1u) << text;
  EXPECT_EQ(Settings().Read_String("TMain_Form", "Image_Viewer_Layout_Kind_ID"), "3");
}

// The start removes the texture folder a killed session left; the session's own folder goes at its close.
TEST_F(Main_Form_Fixture, MainFormStartRemovesTheTextureFolderOfAKilledSession) {
  const pid_t dead = test::Dead_Pid();
  const fs::path stale = dir / "cache" / "qrn" / ("textures-" + std::to_string(dead));
  fs::create_directories(stale);
  std::ofstream(stale / "Texture_Intensity_Data") << "volume";
  std::ofstream(stale / "lock");
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fs::path(Texture_Cache_Dir()) / "lock"));
  }
  EXPECT_FALSE(fs::exists(Texture_Cache_Dir()));
}
