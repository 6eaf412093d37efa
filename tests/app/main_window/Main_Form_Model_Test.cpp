/*
 * Tests the main window's model functions, none of which needs a widget: the table of setting
 * keys, reading stored settings with their fallbacks, writing them out and reading them back, and
 * turning command-line arguments into file names and problem messages. It also covers status bar
 * texts, window and transparency presets, the first and stored volume view, and when a viewer tab
 * may be chosen. Settings are read through a TSetting_Reader, a function from key name to text, so
 * each test feeds its own map through Reader instead of a settings file. The tests share no state
 * and can run in any order.
 */
#include "app/main_window/Main_Form_Model.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace qrn;

namespace {

// Wraps a map as a setting reader. The lambda captures the map by value, so a reader made from a
// temporary such as Reader({}) stays valid. A missing key reads as an empty string, which is what
// a fresh start with no stored value looks like.
TSetting_Reader Reader(const std::map<std::string, std::string>& values) {
  return [values](const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
}

}  // namespace

// A duplicate name makes insert return false in its second member and fails with that name. The
// four step-1 keys come first, then the 47 step-2 keys, so the table lists the keys in step order.
TEST(MainFormSettings, TableHasUniqueKeysInStepOrderOfTheFile) {
  std::set<std::string> names;
  for (const auto& k : Setting_Keys) {
    EXPECT_TRUE(names.insert(k.Name).second) << k.Name;
    EXPECT_EQ(std::string(k.Name).substr(std::string(k.Name).size() - 3), "_ID");
  }
  EXPECT_EQ(names.size(), 51u);
  EXPECT_STREQ(Setting_Keys[0].Name, "Files_ID");
  EXPECT_STREQ(Setting_Keys[50].Name, "Information_Viewer_Splitter_ID");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Setting_Keys[i].Step, 1);
  for (int i = 4; i < 51; ++i) EXPECT_EQ(Setting_Keys[i].Step, 2);
}

// Every key reads as empty here, so each field takes its default.
TEST(MainFormSettings, FreshStartGivesTheDefaults) {
  const auto read = Reader({});
  const TStart_Settings start = Read_Start_Settings_From(read);
  EXPECT_TRUE(start.Files.empty());
  EXPECT_EQ(start.Active_Viewer, 0);
  EXPECT_FALSE(start.Adjust_Main_Thumb);
  EXPECT_EQ(start.Texture_Resolution, 0);

  // These values are distinct and unusual, so the checks below show that the clipping planes and
  // both splitters come from this argument and not from built-in constants.
  TComputed_Defaults d;
  d.Clipping_Planes = {299, 0, 0, 199, 0, 99};
  d.Volume_Splitter_0 = 150;
  d.Information_Splitter = 240;
  const TViewer_Settings s = Read_Viewer_Settings_From(read, d, TVolume_Viewer_Settings{});
  EXPECT_EQ(s.Image.Layout_Kind, 1);
  EXPECT_EQ(s.Image.View.Zoom, -2.0);
  EXPECT_EQ(s.Image.View.Level, 128);
  EXPECT_EQ(s.Image.View.Window, 256);
  EXPECT_EQ(s.Image.View.LUT_Kind, 0);
  EXPECT_EQ(s.Volume.Volume_Quality, 373);
  EXPECT_EQ(s.Volume.Rotating_Volume_Quality, 64);
  EXPECT_EQ(s.Volume.Transparency_Left, 0);
  EXPECT_EQ(s.Volume.Transparency_Right, 128);
  EXPECT_EQ(s.Volume.Lighting_Ambient, 10);
  EXPECT_EQ(s.Volume.Lighting_Diffuse, 90);
  EXPECT_EQ(s.Volume.Stereo_Eye_Distance, 100);
  EXPECT_EQ(s.Volume.Stereo_Kind, 0);
  EXPECT_EQ(s.Volume.Slice_Visible, (std::array<bool, 3>{true, true, true}));
  EXPECT_TRUE(s.Volume.Slice_Transparency_Enabled);
  EXPECT_EQ(s.Volume.Slice_Transparency, 100);
  EXPECT_EQ(s.Volume.Clipping_Planes, d.Clipping_Planes);
  EXPECT_EQ(s.Volume.Splitter_0, 150);
  EXPECT_EQ(s.Information_Splitter, 240);
}

// Each case gives a reader that holds one key. Out-of-range, non-integer and empty texts give the
// key's default; values in range are kept. For example, the layout kind falls back to 1 for "0"
// and "7" but keeps "6". "12.5" is not an integer, so the level becomes 128. A zoom too large for
// int32_t falls back to -2.
TEST(MainFormSettings, InvalidAndOutOfRangeValuesFallBack) {
  struct Case {
    TSetting_Key key;
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {Active_Viewer_ID, "3", 0},
      {Active_Viewer_ID, "-1", 0},
      {Active_Viewer_ID, "2", 2},
      {Active_Viewer_ID, "x", 0},
      {Active_Viewer_ID, "", 0},
      {Volume_Viewer_Texture_Resolution_ID, "5", 0},
      {Image_Viewer_Slice_Kind_ID, "3", 0},
      {Image_Viewer_Layout_Kind_ID, "0", 1},
      {Image_Viewer_Layout_Kind_ID, "7", 1},
      {Image_Viewer_Layout_Kind_ID, "6", 6},
      {Image_Viewer_LUT_Kind_ID, "3", 0},
      {Volume_Viewer_LUT_Kind_ID, "-2", 0},
      {Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID, "4", 0},
      {Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID, "3", 3},
      {Image_Viewer_Level_ID, "12.5", 128},
      {Image_Viewer_Level_ID, "-3000", -3000},  // no range: kept as it is
      {Image_Viewer_Zoom_Factor_ID, "99999999999", -2},
  };
  for (const Case& c : cases) {
    // Setting_Keys is indexed by the TSetting_Key enumerator, so the enumerators and the table
    // rows must stay in the same order.
    const auto read = Reader({{Setting_Keys[c.key].Name, c.text}});
    EXPECT_EQ(Read_Setting(read, c.key), c.expected) << Setting_Keys[c.key].Name << "=" << c.text;
  }
}

// The zoom of 123.6 is written as "124", so it comes back as 124.0. The file list is written
// comma-separated. A name holding a space or a quote is quoted, with its inner quote doubled,
// while a plain name is written bare.
TEST(MainFormSettings, WrittenTextsRoundTrip) {
  TImage_Viewer_Settings im;
  im.View.Slice_Kind = 2;
  im.View.Position = 17;
  im.Layout_Kind = 4;
  im.View.Zoom = 123.6;
  im.View.Grid = true;
  im.View.Level = -1000;
  im.View.Window = 400;
  im.View.LUT_Kind = 2;
  im.View.Inverted = true;
  TVolume_Viewer_Settings v;
  v.Texture_Resolution = 2;
  v.Clipping_Planes = {9, 1, 2, 8, 3, 7};
  v.Stereo_Kind = 3;
  v.Slice_Visible = {false, true, false};
  v.Splitter_0 = 77;
  const std::vector<std::string> files = {"/tmp/a b/x.dcm", "/tmp/q\"uote.dcm", "/tmp/plain.dcm"};
  // The arguments are the files, active viewer 1, the adjust-thumb flag, both viewers' settings
  // and an information splitter of 321. The result is one name and text pair per key, in table
  // order.
  const auto texts = Settings_Texts(files, 1, true, im, v, 321);
  ASSERT_EQ(texts.size(), 51u);
  std::map<std::string, std::string> file;
  for (int i = 0; i < 51; ++i) {
    EXPECT_EQ(texts[size_t(i)].first, Setting_Keys[i].Name);
    file[texts[size_t(i)].first] = texts[size_t(i)].second;
  }
  EXPECT_EQ(file["Image_Viewer_Zoom_Factor_ID"], "124");
  EXPECT_EQ(file["Files_ID"], "\"/tmp/a b/x.dcm\",\"/tmp/q\"\"uote.dcm\",/tmp/plain.dcm");

  const auto read = Reader(file);
  const TStart_Settings start = Read_Start_Settings_From(read);
  EXPECT_EQ(start.Files, files);
  EXPECT_EQ(start.Active_Viewer, 1);
  EXPECT_TRUE(start.Adjust_Main_Thumb);
  EXPECT_EQ(start.Texture_Resolution, 2);
  const TViewer_Settings s = Read_Viewer_Settings_From(read, TComputed_Defaults{}, TVolume_Viewer_Settings{});
  EXPECT_EQ(s.Image.View.Slice_Kind, 2);
  EXPECT_EQ(s.Image.View.Position, 17);
  EXPECT_EQ(s.Image.Layout_Kind, 4);
  EXPECT_EQ(s.Image.View.Zoom, 124.0);
  EXPECT_TRUE(s.Image.View.Grid);
  EXPECT_EQ(s.Image.View.Level, -1000);
  EXPECT_EQ(s.Image.View.LUT_Kind, 2);
  EXPECT_TRUE(s.Image.View.Inverted);
  EXPECT_EQ(s.Volume.Clipping_Planes, v.Clipping_Planes);
  EXPECT_EQ(s.Volume.Stereo_Kind, 3);
  EXPECT_EQ(s.Volume.Slice_Visible, v.Slice_Visible);
  EXPECT_EQ(s.Volume.Splitter_0, 77);
  EXPECT_EQ(s.Information_Splitter, 321);
  // Every volume viewer field comes back (the texture resolution belongs to step 1), and a whole-number
  // zoom gives the same cell view back.
  TVolume_Viewer_Settings volume = s.Volume;
  // The texture resolution is read with the start settings, not the viewer settings. It is copied
  // over before the whole structure is compared with what was written.
  volume.Texture_Resolution = start.Texture_Resolution;
  EXPECT_TRUE(volume == v);
  // The zoom was rounded when written, so the expected view takes the rounded value before the
  // comparison.
  im.View.Zoom = 124.0;
  EXPECT_TRUE(s.Image.View == im.View);
}

// An argument that exists as a path is one file even when it holds a comma. One that does not
// exist is split at commas, and quoted parts lose their quotes.
TEST(MainFormCommandLine, ExistingPathsAreTakenWhole) {
  const std::set<std::string> existing = {"/data/my scans/a,b.dcm", "/S", "/srv/x"};
  auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
  using TArgs = std::vector<std::string>;
  EXPECT_EQ(Command_Line_Files({"/data/my scans/a,b.dcm"}, exists), TArgs{"/data/my scans/a,b.dcm"});
  EXPECT_EQ(Command_Line_Files({"/a.dcm,\"/b c.dcm\""}, exists), (TArgs{"/a.dcm", "/b c.dcm"}));
  EXPECT_TRUE(Command_Line_Files({""}, exists).empty());
  EXPECT_TRUE(Command_Line_Files({}, exists).empty());

  // "/s" is the association switch. "/S" is not, because a path of that name exists.
  EXPECT_FALSE(Is_Association_Switch("/S", exists));  // a folder of that name exists
  EXPECT_TRUE(Is_Association_Switch("/s", exists));
  EXPECT_FALSE(Is_Association_Switch("S", exists));
  EXPECT_FALSE(Is_Association_Switch("", exists));
  // Only the whole argument is the switch: names that start with "/s" are files, found or not.
  for (const char* name : {"/srv/x", "/srv/data/missing.dcm", "/scratch/a.dcm", "/Setup", "/s,/t", "/S ", "/ss"})
    EXPECT_FALSE(Is_Association_Switch(name, exists)) << name;
}

// A relative name is joined to the folder, and leading "./" parts are dropped, as in ".//.//x.dcm"
// giving "/w/x.dcm". A folder's trailing slash is not doubled. ".." is kept unresolved, "." gives
// the folder itself, and absolute or empty names are unchanged.
TEST(MainFormCommandLine, NamesAreMadeAbsoluteAgainstTheCurrentFolder) {
  const struct {
    const char* name;
    const char* folder;
    const char* absolute;
  } cases[] = {
      {"data/head/head_001.dcm", "/home/u", "/home/u/data/head/head_001.dcm"},
      {"./a b.dcm", "/home/u/", "/home/u/a b.dcm"},
      {".//.//x.dcm", "/w", "/w/x.dcm"},
      {"../x.dcm", "/w/v", "/w/v/../x.dcm"},
      {".hidden/x.dcm", "/w", "/w/.hidden/x.dcm"},
      {"x.dcm", "/", "/x.dcm"},
      {".", "/w/v", "/w/v"},
      {"/abs/x.dcm", "/w", "/abs/x.dcm"},
      {"", "/w", ""},
      {"rel/x.dcm", "", "rel/x.dcm"},  // the current folder is unknown
  };
  for (const auto& c : cases)
    EXPECT_EQ(Absolute_File_Names({c.name}, c.folder), std::vector<std::string>{c.absolute}) << c.name;
  EXPECT_EQ(Absolute_File_Names({"a.dcm", "/b.dcm", "c/d.dcm"}, "/w"),
            (std::vector<std::string>{"/w/a.dcm", "/b.dcm", "/w/c/d.dcm"}));
}

// The shell expands "qrn /data/series/*" into one argument a file: every argument is an item.
TEST(MainFormCommandLine, EveryArgumentIsAnItem) {
  // "/d/IM,2" exists, so it is not split. "/e/a.dcm,/e/b.dcm" does not exist, so it gives two
  // items.
  const std::set<std::string> existing = {"/d/IM 1", "/d/IM,2", "/d/IM3", "/S"};
  auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
  using TArgs = std::vector<std::string>;
  EXPECT_EQ(Command_Line_Files({"/d/IM 1", "/d/IM,2", "/d/IM3"}, exists), (TArgs{"/d/IM 1", "/d/IM,2", "/d/IM3"}));
  EXPECT_EQ(Command_Line_Files({"/d/IM3", "/e/a.dcm,/e/b.dcm"}, exists), (TArgs{"/d/IM3", "/e/a.dcm", "/e/b.dcm"}));
  // The association switch is never an item; a later "/s" is.
  EXPECT_TRUE(Command_Line_Files({"/s"}, exists).empty());
  // Only a leading "/s" is taken as the switch and dropped. Missing names such as
  // "/srv/data/missing.dcm" stay items; Command_Line_Problem reports them.
  EXPECT_EQ(Command_Line_Files({"/s", "/d/IM3", "/s"}, exists), (TArgs{"/d/IM3", "/s"}));
  EXPECT_EQ(Command_Line_Files({"/setup", "/d/IM3"}, exists), (TArgs{"/setup", "/d/IM3"}));
  EXPECT_EQ(Command_Line_Files({"/srv/data/missing.dcm"}, exists), TArgs{"/srv/data/missing.dcm"});
  EXPECT_EQ(Command_Line_Files({"/S", "/d/IM3"}, exists), (TArgs{"/S", "/d/IM3"}));  // a folder "/S" exists
}

// The kind lambda calls "/d" a folder, anything under "/d/" a file, and all else missing.
TEST(MainFormCommandLine, FoldersAndMissingItemsAreNamed) {
  auto kind = [](const std::string& p) { return p == "/d" ? pkFolder : p.rfind("/d/", 0) == 0 ? pkFile : pkMissing; };
  EXPECT_EQ(Command_Line_Problem({"/d/a", "/d/b"}, kind), "");
  EXPECT_EQ(Command_Line_Problem({}, kind), "");
  EXPECT_EQ(Command_Line_Problem({"/d"}, kind), "\"/d\" is a folder. Open the files of a series.");
  // The first item that is a problem, in argument order, names the message: "/x/b" comes before
  // the folder "/d".
  EXPECT_EQ(Command_Line_Problem({"/d/a", "/x/b", "/d"}, kind), "File \"/x/b\" not found.");
}

// An absolute argument gives its parent folder, "/" for a top-level name. A relative one gives the
// fallback folder passed in.
TEST(MainFormCommandLine, FolderOfTheArgument) {
  EXPECT_EQ(Command_Line_Folder("/data/my scans/a.dcm", "/opt/qrn"), "/data/my scans");
  EXPECT_EQ(Command_Line_Folder("/a.dcm", "/opt/qrn"), "/");
  EXPECT_EQ(Command_Line_Folder("a.dcm", "/opt/qrn"), "/opt/qrn");
  EXPECT_EQ(Command_Line_Folder("/s", "/opt/qrn"), "/");
}

// Non-positive spacings show as " - ", and a negative pixel or millimetre coordinate blanks both
// parts. With no separators given, numbers are grouped with commas and use a decimal point; {".",
// ","} makes the decimal mark a comma. The current index is shown one-based. A negative frame rate
// gives no text.
TEST(MainFormStatus, PanelTexts) {
  const int32_t display[3] = {512, 512, 257}, dims[3] = {512, 512, 60};
  EXPECT_EQ(Size_Panel_Text(display, dims), "512/512/257 (512/512/60)  : Size (org.)");
  const double iso[3] = {0.7, 0.7, 0.7}, sp[3] = {0.7, 0.7, 3.0};
  EXPECT_EQ(Spacing_Panel_Text(iso, sp, {}), "0.70/0.70/0.70 (0.70/0.70/3.00)  : Voxelsize/mm (org.)");
  const double iso0[3] = {0.0, 0.0, -1.0}, sp0[3] = {0.0, 1.0, 0.0};
  EXPECT_EQ(Spacing_Panel_Text(iso0, sp0, {}), " - / - / -  ( - /1.00/ - )  : Voxelsize/mm (org.)");
  EXPECT_EQ(Bits_Panel_Text(16), "16 : Bits/Pixel");
  EXPECT_EQ(File_Name_Panel_Text("/x/y/IM 0001.dcm"), "IM 0001.dcm : Filename");
  EXPECT_EQ(Pixel_Position_Text(-1, 5), "- / - : Position/Pixel");
  EXPECT_EQ(Pixel_Position_Text(12, 0), "12 / 0 : Position/Pixel");
  EXPECT_EQ(MM_Position_Text(12, 1234.56, 0.04, {}), "1,234.6 / 0.0 : Position/mm");
  EXPECT_EQ(MM_Position_Text(12, -1.0, 3.0, {}), "- / - : Position/mm");
  EXPECT_EQ(MM_Position_Text(12, 2.0, 3.0, {".", ","}), "2,0 / 3,0 : Position/mm");
  EXPECT_EQ(Current_Index_Text(0), "1 : Current index");
  EXPECT_EQ(Frames_Per_Second_Text(59.999, {}), "60.00 : Frames/Seconds ");
  EXPECT_EQ(Frames_Per_Second_Text(-1, {}), "");
  EXPECT_EQ(Format_Number(-1234567.891, 2), "-1,234,567.89");
}

// There are ten preset slots, and -1 marks an empty one. Normalize_Preset_Index returns the index
// when its slot holds both a level and a window, and -1 (the whole range) otherwise. Adding one to
// -1 gives 0 again, so the presets cycle W1, W2, whole range, W1.
TEST(MainFormPresets, SteppingThroughStoredWindows) {
  int32_t levels[10], windows[10];
  std::fill(levels, levels + 10, -1);
  std::fill(windows, windows + 10, -1);
  levels[0] = 40, windows[0] = 400;
  levels[1] = 300, windows[1] = 1500;
  // W1 -> W2 -> whole range -> W1
  int32_t i = Normalize_Preset_Index(0, levels, windows);
  EXPECT_EQ(i, 0);
  i = Normalize_Preset_Index(i + 1, levels, windows);
  EXPECT_EQ(i, 1);
  i = Normalize_Preset_Index(i + 1, levels, windows);
  EXPECT_EQ(i, -1);
  i = Normalize_Preset_Index(i + 1, levels, windows);
  EXPECT_EQ(i, 0);
  // A window without level counts as absent; the tenth is followed by the whole range.
  levels[1] = -1;
  EXPECT_EQ(Normalize_Preset_Index(1, levels, windows), -1);
  std::fill(levels, levels + 10, 1);
  std::fill(windows, windows + 10, 1);
  EXPECT_EQ(Normalize_Preset_Index(9, levels, windows), 9);
  EXPECT_EQ(Normalize_Preset_Index(10, levels, windows), -1);
}

// A quarter of the span is cut from each end, using integer division. For -1024..3071 the span is
// 4095 and the quarter is 1023, giving -1..2048. For INT32_MIN..INT32_MAX the span does not fit in
// int32_t, yet the quarter must come out as 1073741823.
TEST(MainFormPresets, TransparencyResetIsTheMiddleHalf) {
  EXPECT_EQ(Transparency_Reset_Range(0, 1000), std::make_pair(250, 750));
  EXPECT_EQ(Transparency_Reset_Range(-1024, 3071), std::make_pair(-1024 + 1023, 3071 - 1023));
  EXPECT_EQ(Transparency_Reset_Range(5, 5), std::make_pair(5, 5));
  EXPECT_EQ(Transparency_Reset_Range(INT32_MIN, INT32_MAX).first, INT32_MIN + 1073741823);
}

// The level and window come from the study. The transparency is the middle half of 24..2024: a
// quarter of 2000 is 500, giving 524..1524. Each slice position is half its slice count, so 128
// gives 64 and 256 gives 128.
TEST(MainFormPresets, FirstVolumeViewIsTheStudysOwn) {
  // A CT of 256 x 256 x 128 stored with an intercept of -1024 (values 24..2024), first window 40/400 HU.
  TVolume_Viewer_Settings before;
  before.Level = 128;
  before.Window = 256;
  before.Transparency_Left = 0;
  before.Transparency_Right = 128;
  before.Slice_Position = {0, 0, 0};
  before.Clipping_Planes = {100, 20, 30, 90, 5, 60};
  before.Pitch_Angle = 30;
  before.Turn_Angle = -20;
  before.Roll_Angle = 10;
  before.Lighting_Enabled = true;
  before.Volume_Quality = 200;
  before.LUT_Kind = 2;
  TFirst_Volume_View study;
  study.Level = 1064;
  study.Window = 400;
  study.Minimum = 24;
  study.Maximum = 2024;
  study.Slice_Counts = {128, 256, 256};
  study.Display_Edges = {256, 256, 192};
  const TVolume_Viewer_Settings v = First_Volume_View(before, study);
  EXPECT_EQ(v.Level, 1064);
  EXPECT_EQ(v.Window, 400);
  EXPECT_EQ(v.Transparency_Left, 524);
  EXPECT_EQ(v.Transparency_Right, 1524);
  EXPECT_EQ(v.Slice_Position, (std::array<int32_t, 3>{64, 128, 128}));
  // The whole box, X mirrored: X0 the high edge.
  EXPECT_EQ(v.Clipping_Planes, (std::array<int32_t, 6>{255, 0, 0, 255, 0, 191}));
  EXPECT_EQ(v.Pitch_Angle, 0);
  EXPECT_EQ(v.Turn_Angle, 0);
  EXPECT_EQ(v.Roll_Angle, 0);
  // What is not the study's view stays.
  TVolume_Viewer_Settings rest = v;
  rest.Level = before.Level;
  rest.Window = before.Window;
  rest.Transparency_Left = before.Transparency_Left;
  rest.Transparency_Right = before.Transparency_Right;
  rest.Slice_Position = before.Slice_Position;
  rest.Clipping_Planes = before.Clipping_Planes;
  rest.Pitch_Angle = before.Pitch_Angle;
  rest.Turn_Angle = before.Turn_Angle;
  rest.Roll_Angle = before.Roll_Angle;
  EXPECT_EQ(rest, before);

  // A single slice and an empty study keep every bound and position at 0.
  TFirst_Volume_View flat;
  flat.Minimum = flat.Maximum = 7;
  flat.Slice_Counts = {1, 0, 0};
  flat.Display_Edges = {0, 0, 0};
  const TVolume_Viewer_Settings f = First_Volume_View(before, flat);
  EXPECT_EQ(f.Slice_Position, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(f.Clipping_Planes, (std::array<int32_t, 6>{}));
  EXPECT_EQ(f.Transparency_Left, 7);
  EXPECT_EQ(f.Transparency_Right, 7);
}

// When the stored list is the one loaded (true), the stored settings come back whole. Otherwise
// (false) the study-view fields come from the current settings, the angles reset to 0, and the
// preferences come from the stored settings.
TEST(MainFormPresets, StoredVolumeViewOnlyForTheStoredList) {
  TVolume_Viewer_Settings stored;
  stored.Level = 300;
  stored.Window = 50;
  stored.Transparency_Left = 10;
  stored.Transparency_Right = 20;
  stored.Slice_Position = {3, 4, 5};
  stored.Clipping_Planes = {9, 1, 2, 8, 3, 7};
  stored.Pitch_Angle = 45;
  stored.Lighting_Enabled = true;
  stored.Lighting_Ambient = 30;
  stored.MIP_Enabled = true;
  stored.Slice_Visible = {false, true, false};
  stored.Stereo_Kind = 2;
  stored.Splitter_0 = 250;
  TVolume_Viewer_Settings current;
  current.Level = 1064;
  current.Window = 400;
  current.Transparency_Left = 524;
  current.Transparency_Right = 1524;
  current.Slice_Position = {64, 128, 128};
  current.Clipping_Planes = {255, 0, 0, 255, 0, 191};
  EXPECT_EQ(Stored_Volume_Settings(stored, current, true), stored);
  const TVolume_Viewer_Settings other = Stored_Volume_Settings(stored, current, false);
  EXPECT_EQ(other.Level, 1064);
  EXPECT_EQ(other.Window, 400);
  EXPECT_EQ(other.Transparency_Left, 524);
  EXPECT_EQ(other.Transparency_Right, 1524);
  EXPECT_EQ(other.Slice_Position, current.Slice_Position);
  EXPECT_EQ(other.Clipping_Planes, current.Clipping_Planes);
  EXPECT_EQ(other.Pitch_Angle, 0);
  // The stored preferences hold for any study.
  EXPECT_TRUE(other.Lighting_Enabled);
  EXPECT_EQ(other.Lighting_Ambient, 30);
  EXPECT_TRUE(other.MIP_Enabled);
  EXPECT_EQ(other.Slice_Visible, stored.Slice_Visible);
  EXPECT_EQ(other.Stereo_Kind, 2);
  EXPECT_EQ(other.Splitter_0, 250);
}

// Without loaded data no tab can be chosen. Tab 0 then needs only the data. Tab 2 also needs an
// information viewer. Tab 1 needs a volume, a volume viewer and 3D textures, all three together.
TEST(MainFormViewers, ChangeRefusedByCandidateTab) {
  TViewer_Change_State s;
  for (int t = 0; t < 3; ++t) EXPECT_FALSE(Viewer_Change_Allowed(s, t)) << "no data, tab " << t;
  s.Data_Loaded = true;
  EXPECT_TRUE(Viewer_Change_Allowed(s, 0));
  EXPECT_FALSE(Viewer_Change_Allowed(s, 1));
  EXPECT_FALSE(Viewer_Change_Allowed(s, 2));  // no information viewer yet
  s.Information_Viewer_Exists = true;
  EXPECT_TRUE(Viewer_Change_Allowed(s, 2));
  s.Is_Volume = true;
  s.Volume_Viewer_Exists = true;
  EXPECT_FALSE(Viewer_Change_Allowed(s, 1));  // no 3D textures
  s.Textures_3D = true;
  EXPECT_TRUE(Viewer_Change_Allowed(s, 1));
  s.Is_Volume = false;
  EXPECT_FALSE(Viewer_Change_Allowed(s, 1));
}
