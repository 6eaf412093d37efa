/*
 * Tests for the Diverse unit: building colour lookup tables for grey and colour kinds over several
 * pixel types, bit-length and plane-axis helpers with their name tables, the settings file read
 * and write, and the question and message wrappers that report through a message sink. Every
 * lookup-table test starts from a table filled with a sentinel, so an entry Build_Color_LUT left
 * alone can be told apart from one it wrote. The settings tests point the XDG homes at a scratch
 * folder before any read or write.
 */
#include "app/common/Diverse_Unit.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/Comma_Text_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Unreadable_File.h"
#include <fstream>
#include <iterator>

using namespace qrn;

namespace {

constexpr TColor32 kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
// Its alpha byte is not 0xFF, while kBlack, kWhite, Grey and Rgb are all fully opaque, so it can
// never be mistaken for a colour a build writes.
constexpr TColor32 kSentinel = 0x12345678;

// Each check gets its own table, filled with kSentinel before any build.
std::unique_ptr<TColor_LUT> Fresh_LUT() {
  auto lut = std::make_unique<TColor_LUT>();
  lut->fill(kSentinel);
  return lut;
}
// The table is indexed by pixel value plus LUT_Offset, so negative signed values such as -32768
// are looked up by the value itself.
TColor32 At(const TColor_LUT& lut, int v) { return lut[size_t(v + LUT_Offset)]; }
// Opaque ARGB with equal channels, e.g. Grey(128) is 0xFF808080; Grey(0) equals kBlack.
TColor32 Grey(uint32_t g) { return 0xFF000000u | (g << 16) | (g << 8) | g; }
TColor32 Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

}  // namespace

TEST(ColorLUT, GreyTable) {
  struct Case {
    const char* name;
    uint8_t pixel_type;
    int32_t level, window;
    bool inverted, is_signed;
    int value;
    TColor32 expected;
  };
  // Signed 16 bits, level -1000, window 400: the ramp runs from -1200 (Grey 0) through -1000 (Grey
  // 128) to -800 (Grey 255), and values outside it are black or white. For unsigned 8 bits, level
  // 10, window 100, the window -40..60 is cut at 0, and the cases expect 0 to give Grey(0) and 60
  // to give Grey(153), which is 60/100 of 255.
  const Case cases[] = {
      {"8-bit full, bottom", 0, 128, 256, false, false, 0, kBlack},
      {"8-bit full, top", 0, 128, 256, false, false, 255, kWhite},
      {"8-bit full, middle", 0, 128, 256, false, false, 100, Grey(100)},
      {"window 1 below", 0, 100, 1, false, false, 99, kBlack},
      {"window 1 at level", 0, 100, 1, false, false, 100, kBlack},
      {"window 1 above", 0, 100, 1, false, false, 101, kWhite},
      {"window 0 acts as 1", 0, 100, 0, false, false, 101, kWhite},
      {"negative window acts as 1", 0, 100, -50, false, false, 99, kBlack},
      {"signed 16 low end", 2, -1000, 400, false, true, -32768, kBlack},
      {"signed 16 below window", 2, -1000, 400, false, true, -1201, kBlack},
      {"signed 16 window start", 2, -1000, 400, false, true, -1200, Grey(0)},
      {"signed 16 window middle", 2, -1000, 400, false, true, -1000, Grey(128)},
      {"signed 16 window end", 2, -1000, 400, false, true, -800, Grey(255)},
      {"signed 16 above", 2, -1000, 400, false, true, -799, kWhite},
      {"signed 16 high end", 2, -1000, 400, false, true, 32767, kWhite},
      {"cut window ramp uses whole width", 0, 10, 100, false, false, 60, Grey(153)},
      {"cut window above", 0, 10, 100, false, false, 61, kWhite},
      {"cut window bottom", 0, 10, 100, false, false, 0, Grey(0)},
      {"inverted below", 0, 100, 10, true, false, 0, kWhite},
      {"inverted above", 0, 100, 10, true, false, 255, kBlack},
      {"inverted ramp", 0, 128, 256, true, false, 100, Grey(155)},
      {"12-bit top", 1, 2048, 4096, false, false, 4095, kWhite},
      {"16-bit unsigned top", 2, 32768, 65536, false, false, 65535, kWhite},
      {"pixel type 5 is 8 bits", 5, 128, 256, false, false, 255, kWhite},
      {"extreme level, no overflow", 2, 2147483647, 2147483647, false, true, 32767, Grey(0)},
      {"extreme negative level", 2, -2147483647 - 1, 2147483647, false, false, 65535, kWhite},
  };
  // Each case is built as kind 0 and again as kind 3, and both must give the same grey.
  for (const Case& c : cases) {
    auto lut = Fresh_LUT();
    Build_Color_LUT(*lut, 0, c.pixel_type, c.level, c.window, c.inverted, c.is_signed);
    EXPECT_EQ(At(*lut, c.value), c.expected) << c.name;
    // The second build writes into the same table as the first, without a refill.
    Build_Color_LUT(*lut, 3, c.pixel_type, c.level, c.window, c.inverted, c.is_signed);
    EXPECT_EQ(At(*lut, c.value), c.expected) << c.name << " (kind 3)";
  }
}

// Only the value range of the pixel type is written: 0..255 for unsigned 8 bits and -128..127 for
// signed 8 bits. Every other entry keeps the sentinel.
TEST(ColorLUT, WritesOnlyTheRangeOfThePixelType) {
  auto lut = Fresh_LUT();
  Build_Color_LUT(*lut, 0, 0, 128, 256, false, false);
  EXPECT_EQ(At(*lut, -1), kSentinel);
  EXPECT_EQ(At(*lut, 256), kSentinel);
  EXPECT_EQ(At(*lut, -32768), kSentinel);
  EXPECT_EQ(At(*lut, 65535), kSentinel);

  auto signed8 = Fresh_LUT();
  Build_Color_LUT(*signed8, 0, 0, 0, 256, false, true);
  EXPECT_EQ(At(*signed8, -128), kBlack);
  EXPECT_EQ(At(*signed8, 127), Grey(255));
  EXPECT_EQ(At(*signed8, -129), kSentinel);
  EXPECT_EQ(At(*signed8, 128), kSentinel);
}

// Pixel types 3, 4, 6 and 255 and LUT kinds 4 and 9 write no entry at all, unlike pixel type 5,
// which builds as 8 bits.
TEST(ColorLUT, RefusedKindsAndPixelTypes) {
  for (uint8_t pixel_type : {uint8_t(3), uint8_t(4), uint8_t(6), uint8_t(255)}) {
    auto lut = Fresh_LUT();
    Build_Color_LUT(*lut, 0, pixel_type, 128, 256, false, false);
    for (int v : {-32768, 0, 255, 65535}) EXPECT_EQ(At(*lut, v), kSentinel) << int(pixel_type);
  }
  for (uint8_t kind : {uint8_t(4), uint8_t(9)}) {
    auto lut = Fresh_LUT();
    Build_Color_LUT(*lut, kind, 0, 128, 256, false, false);
    EXPECT_EQ(At(*lut, 100), kSentinel);
  }
}

// Kinds 1 and 2 are the two colour tables, checked at fixed points of the ramp.
TEST(ColorLUT, ReferenceColours) {
  // 8-bit, window 0..255 (level 128, window 256): x = v / 256.
  auto c1 = Fresh_LUT();
  Build_Color_LUT(*c1, 1, 0, 128, 256, false, false);
  EXPECT_EQ(At(*c1, 0), Rgb(61, 61, 245));     // x = 0
  EXPECT_EQ(At(*c1, 128), Rgb(162, 245, 61));  // x = 0.5
  auto c2 = Fresh_LUT();
  Build_Color_LUT(*c2, 2, 0, 128, 256, false, false);
  EXPECT_EQ(At(*c2, 64), Rgb(6, 121, 90));                                    // x = 0.25
  EXPECT_EQ(At(*c2, 128), Rgb(139, 242, 13));                                 // x = 0.5
  EXPECT_EQ(At(*c2, 192), Rgb(249, 154, 134));                                // x = 0.75
  // With x = v / 256 no 8-bit value reaches x = 1, so the top colour is checked through HSL_To_RGB
  // directly.
  EXPECT_EQ(HSL_To_RGB(2.0f / 3.0f - 0.85f, 0.9f, 0.6f), Rgb(226, 61, 245));  // x = 1

  // Below and above the window.
  auto k1 = Fresh_LUT();
  // Outside the window, kind 1 keeps its end colours (the x = 0 and x = 1 colours), while kind 2
  // goes to black and white.
  Build_Color_LUT(*k1, 1, 0, 100, 10, false, false);
  EXPECT_EQ(At(*k1, 0), Rgb(61, 61, 245));
  EXPECT_EQ(At(*k1, 255), Rgb(226, 61, 245));
  auto k2 = Fresh_LUT();
  Build_Color_LUT(*k2, 2, 0, 100, 10, false, false);
  EXPECT_EQ(At(*k2, 0), kBlack);
  EXPECT_EQ(At(*k2, 255), kWhite);
  // Inversion flips red, green and blue and keeps alpha.
  auto inv = Fresh_LUT();
  Build_Color_LUT(*inv, 1, 0, 100, 10, true, false);
  EXPECT_EQ(At(*inv, 0), Rgb(255 - 61, 255 - 61, 255 - 245));
}

TEST(Diverse, TablesAndSmallRoutines) {
  // The count of bits up to the highest set bit; zero and negative input both give 0.
  EXPECT_EQ(Get_Significant_Bits(0), 0);
  EXPECT_EQ(Get_Significant_Bits(1), 1);
  EXPECT_EQ(Get_Significant_Bits(128), 8);
  EXPECT_EQ(Get_Significant_Bits(255), 8);
  EXPECT_EQ(Get_Significant_Bits(256), 9);
  EXPECT_EQ(Get_Significant_Bits(-5), 0);
  EXPECT_EQ(Get_Significant_Bits(2147483647), 31);
  // Planes 0, 1 and 2 give the axis pairs X-Y, X-Z and Y-Z, and any other index falls back to X-Y.
  EXPECT_EQ(Get_Plane_Axes(0), std::make_pair(uint8_t(0), uint8_t(1)));
  EXPECT_EQ(Get_Plane_Axes(1), std::make_pair(uint8_t(0), uint8_t(2)));
  EXPECT_EQ(Get_Plane_Axes(2), std::make_pair(uint8_t(1), uint8_t(2)));
  EXPECT_EQ(Get_Plane_Axes(7), std::make_pair(uint8_t(0), uint8_t(1)));
  // The names are compared exactly, with their padding spaces.
  EXPECT_STREQ(LUT_Kind_Names[0], "B/W             (gray)");
  EXPECT_STREQ(LUT_Kind_Names[1], "Color c.l.       (constant luminance)");
  EXPECT_STREQ(LUT_Kind_Names[2], "Color i.l.        (increasing luminance)");
  EXPECT_STREQ(LUT_Kind_Names[3], "");
  EXPECT_STREQ(Slice_Kind_Names[2], "Sagittal");
  EXPECT_EQ(Slice_Kind_Colors[1], 0xFF0000FFu);
  EXPECT_EQ(Pixel_Type_Levels[2], 32768);
  EXPECT_EQ(Pixel_Type_Windows[1], 4096);
}

TEST(Diverse, SettingsFileAccess) {
  TScratch_Folder home{"qrn_cfg"};
  home.Use_As_Xdg_Homes();
  // With no settings file yet, a read gives an empty string and does not fail.
  EXPECT_EQ(Read_Ini_String("TMain_Form", "Files_ID"), "");  // no file yet
  Write_Ini_String("TMain_Form", "Files_ID", "\"/a b/c.dcm\"");
  Write_Ini_String("TMain_Form", "Active_Viewer_ID", "1");
  // Section and key are found regardless of case, and a value holding quotes and a space comes
  // back unchanged.
  EXPECT_EQ(Read_Ini_String("tmain_form", "files_id"), "\"/a b/c.dcm\"");
  EXPECT_EQ(Read_Ini_String("TMain_Form", "Active_Viewer_ID"), "1");
  EXPECT_EQ(Read_Ini_String("Other", "Active_Viewer_ID"), "");
  EXPECT_TRUE(std::filesystem::exists(home / "config/qrn/qrn.ini"));
  // A long value is read whole: a list of 2,000 file names and one of 100,000 characters.
  std::vector<std::string> names;
  for (int i = 1; i <= 2000; ++i) names.push_back("/data/ct/phantom/ct_" + std::to_string(10000 + i) + ".dcm");
  const std::string list = Join_Comma_Text(names);
  ASSERT_GT(list.size(), 55295u);
  Write_Ini_String("S", "list", list);
  Write_Ini_String("S", "long", std::string(99999, 'x') + "y");
  EXPECT_EQ(Read_Ini_String("S", "list"), list);
  // The stored list splits back into the very same 2,000 names.
  EXPECT_EQ(Split_Comma_Text(Read_Ini_String("S", "list")), names);
  EXPECT_EQ(Read_Ini_String("S", "long"), std::string(99999, 'x') + "y");
}

// A settings file that cannot be read is not replaced by one written key.
TEST(Diverse, SettingsWriteNeverReplacesAnUnreadableFile) {
  TScratch_Folder home{"qrn_cfg"};
  home.Use_As_Xdg_Homes();
  // The folder and file are written first, so that a write can only replace an existing file.
  std::filesystem::create_directories(home / "config/qrn");
  const std::string file = home / "config/qrn/qrn.ini";
  const std::string text = "[TFile_Selection_Form]\nDir_P_Width=300\n[TImage_Selection_Form]\nNormPos=1,2,3,4\n";
  std::ofstream(file) << text;
  {
    // While the file cannot be read, a read gives an empty string and a write throws, so no new
    // file holding just the one key is written over the old one.
    TUnreadable_File unreadable(file);
    EXPECT_EQ(Read_Ini_String("TFile_Selection_Form", "Dir_P_Width"), "");
    EXPECT_THROW(Write_Ini_String("TMain_Form", "Files_ID", "a.dcm"), qrn::EIniFileException);
  }
  // After the file is readable again, its bytes must equal the original text.
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST(Diverse, QuestionsGoThroughTheMessageSink) {
  TScripted_Message_Sink sink;
  // The scripted sink answers in order: the first question gets mrYes, the second mrNo.
  sink.answers = {mrYes, mrNo};
  Set_Message_Sink(&sink);
  EXPECT_TRUE(Ask_Yes_No("Cap", "Question?"));
  EXPECT_FALSE(Ask_Yes_No("Cap", "Question?"));
  Show_Message("Note", "Text");
  // The sink is reset before it goes out of scope, so later calls never reach it.
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.shown.size(), 3u);
  // Questions carry the Yes and No buttons, confirmation type and centring on the main window; the
  // message carries one Yes button and no centring.
  EXPECT_EQ(sink.shown[0].buttons, unsigned(mbYes | mbNo));
  EXPECT_TRUE(sink.shown[0].centre_on_main_window);
  EXPECT_EQ(sink.shown[0].kind, TMsg_Dlg_Type::mtConfirmation);
  EXPECT_EQ(sink.shown[2].buttons, unsigned(mbYes));
  EXPECT_FALSE(sink.shown[2].centre_on_main_window);
}
