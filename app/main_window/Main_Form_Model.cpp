/*
 * Holds the main window's display-free rules: one table of 51 settings keys with their names,
 * defaults and ranges, the readers and writer built on it, command line parsing, status bar texts,
 * preset and volume view resets, and the viewer tab check. Settings are read in two steps.
 * Read_Start_Settings_From covers the keys marked step 1, and Read_Viewer_Settings_From the rest
 * once data is loaded. Settings_Texts writes all keys back in table order. File system access and
 * settings storage arrive as callbacks, so this code itself touches neither files nor controls.
 */
#include "app/main_window/Main_Form_Model.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstdio>

#include "base/Comma_Text_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

// The table rows and TSetting_Key must match one to one, because rows are indexed by enum value;
// adding a key means adding an enum entry, a row in the same place, and changing this count.
static_assert(Setting_Key_Count == 51, "the settings file has 51 keys");

// clang-format off
const TSetting_Key_Info Setting_Keys[Setting_Key_Count] = {
  {"Files_ID",                                        1,   0, false, false, 0, 0},
  {"Active_Viewer_ID",                                1,   0, false, true,  0, 2},
  {"Image_Viewer_Level_Window_LR_Kind_ID",            1,   0, false, false, 0, 0},
  {"Volume_Viewer_Texture_Resolution_ID",             1,   0, false, true,  0, 2},
  {"Image_Viewer_Slice_Kind_ID",                      2,   0, false, true,  0, 2},
  {"Image_Viewer_Position_ID",                        2,   0, false, false, 0, 0},
  {"Image_Viewer_Layout_Kind_ID",                     2,   1, false, true,  1, 6},
  {"Image_Viewer_Interpolated_Enabled_ID",            2,   0, false, false, 0, 0},
  {"Image_Viewer_Zoom_Factor_ID",                     2,  -2, false, false, 0, 0},
  {"Image_Viewer_Grid_Enabled_ID",                    2,   0, false, false, 0, 0},
  {"Image_Viewer_Level_ID",                           2, 128, false, false, 0, 0},
  {"Image_Viewer_Window_ID",                          2, 256, false, false, 0, 0},
  {"Image_Viewer_LUT_Kind_ID",                        2,   0, false, true,  0, 2},
  {"Image_Viewer_Inverted_Color_ID",                  2,   0, false, false, 0, 0},
  {"Volume_Viewer_Frame_Enabled_ID",                  2,   0, false, false, 0, 0},
  {"Volume_Viewer_FPS_Enabled_ID",                    2,   0, false, false, 0, 0},
  {"Volume_Viewer_MIP_Enabled_ID",                    2,   0, false, false, 0, 0},
  {"Volume_Viewer_Rotating_Volume_Quality_ID",        2,  64, false, false, 0, 0},
  {"Volume_Viewer_Volume_Quality_ID",                 2, 373, false, false, 0, 0},
  {"Volume_Viewer_Clipping_Plane_X0_ID",              2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Clipping_Plane_X1_ID",              2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Clipping_Plane_Y0_ID",              2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Clipping_Plane_Y1_ID",              2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Clipping_Plane_Z0_ID",              2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Clipping_Plane_Z1_ID",              2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Pitch_Angle_ID",                    2,   0, false, false, 0, 0},
  {"Volume_Viewer_Turn_Angle_ID",                     2,   0, false, false, 0, 0},
  {"Volume_Viewer_Roll_Angle_ID",                     2,   0, false, false, 0, 0},
  {"Volume_Viewer_Level_ID",                          2, 128, false, false, 0, 0},
  {"Volume_Viewer_Window_ID",                         2, 256, false, false, 0, 0},
  {"Volume_Viewer_LUT_Kind_ID",                       2,   0, false, true,  0, 2},
  {"Volume_Viewer_Inverted_Color_ID",                 2,   0, false, false, 0, 0},
  {"Volume_Viewer_Transparency_Minimum_ID",           2,   0, false, false, 0, 0},
  {"Volume_Viewer_Transparency_Maximum_ID",           2, 128, false, false, 0, 0},
  {"Volume_Viewer_Gradient_Lighting_Enabled_ID",      2,   0, false, false, 0, 0},
  {"Volume_Viewer_Gradient_Lighting_Ambient_Part_ID", 2,  10, false, false, 0, 0},
  {"Volume_Viewer_Gradient_Lighting_Diffuse_Part_ID", 2,  90, false, false, 0, 0},
  {"Volume_Viewer_Stereoscopic_Enabled_ID",           2,   0, false, false, 0, 0},
  {"Volume_Viewer_Stereoscopic_Eye_Distance_ID",      2, 100, false, false, 0, 0},
  {"Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID",     2,   0, false, true,  0, 3},
  {"Volume_Viewer_Splitter_0_ID",                     2,   0, true,  false, 0, 0},
  {"Volume_Viewer_Grid_Enabled_ID",                   2,   0, false, false, 0, 0},
  {"Volume_Viewer_Axial_Enabled_ID",                  2,   1, false, false, 0, 0},
  {"Volume_Viewer_Axial_Position_ID",                 2,   0, false, false, 0, 0},
  {"Volume_Viewer_Coronal_Enabled_ID",                2,   1, false, false, 0, 0},
  {"Volume_Viewer_Coronal_Position_ID",               2,   0, false, false, 0, 0},
  {"Volume_Viewer_Sagittal_Enabled_ID",               2,   1, false, false, 0, 0},
  {"Volume_Viewer_Sagittal_Position_ID",              2,   0, false, false, 0, 0},
  {"Volume_Viewer_Transparency_Enabled_ID",           2,   1, false, false, 0, 0},
  {"Volume_Viewer_Transparency_ID",                   2, 100, false, false, 0, 0},
  {"Information_Viewer_Splitter_ID",                  2,   0, true,  false, 0, 0},
};
// clang-format on

int32_t Read_Setting(const TSetting_Reader& read, TSetting_Key key, int32_t fallback) {
  // `key` indexes the table without a bounds check, so it must be below Setting_Key_Count.
  const TSetting_Key_Info& info = Setting_Keys[key];
  int32_t value = 0;
  // A missing key or text that Try_Str_To_Int does not accept gives `fallback`, never an error.
  if (!Try_Str_To_Int(read(info.Name), value)) return fallback;
  // Only ranged keys are checked: Image_Viewer_Layout_Kind_ID reading "7" or "0" lies outside 1..6
  // and yields the fallback, while unranged keys take any integer that converts.
  if (info.Has_Range && (value < info.Minimum || value > info.Maximum)) return fallback;
  return value;
}

// Uses the table's fixed Default. That is 0 for the computed-default keys, so those are read with
// the three-argument form and a caller-supplied default.
int32_t Read_Setting(const TSetting_Reader& read, TSetting_Key key) {
  return Read_Setting(read, key, Setting_Keys[key].Default);
}

// Reads only the step-1 keys. Files stays an empty list when its text is empty; otherwise it is
// split as comma text.
TStart_Settings Read_Start_Settings_From(const TSetting_Reader& read) {
  TStart_Settings s;
  const std::string files = read(Setting_Keys[Files_ID].Name);
  if (!files.empty()) s.Files = Split_Comma_Text(files);
  s.Active_Viewer = Read_Setting(read, Active_Viewer_ID);
  // Any nonzero value counts as true, so "2" enables it just as "1" does.
  s.Adjust_Main_Thumb = Read_Setting(read, Image_Viewer_Level_Window_LR_Kind_ID) != 0;
  s.Texture_Resolution = Read_Setting(read, Volume_Viewer_Texture_Resolution_ID);
  return s;
}

// The volume settings start as a copy of `volume_before`, so fields with no key here, such as
// Texture_Resolution, keep the caller's values.
TViewer_Settings Read_Viewer_Settings_From(const TSetting_Reader& read, const TComputed_Defaults& defaults,
                                           const TVolume_Viewer_Settings& volume_before) {
  TViewer_Settings s;
  // `get` uses each key's fixed default; `flag` turns any nonzero integer into true, which matches
  // the "1"/"0" that Settings_Texts writes.
  auto get = [&](TSetting_Key key) { return Read_Setting(read, key); };
  auto flag = [&](TSetting_Key key) { return Read_Setting(read, key) != 0; };
  TImage_View& im = s.Image.View;
  // The key's range check has already reduced out-of-range text to the default 0, so the narrowing
  // cast cannot wrap.
  im.Slice_Kind = uint8_t(get(Image_Viewer_Slice_Kind_ID));  // 0..2
  im.Position = get(Image_Viewer_Position_ID);
  s.Image.Layout_Kind = get(Image_Viewer_Layout_Kind_ID);
  // The zoom is kept as an integer in the file (default -2) and widened to the view's double here.
  im.Zoom = double(get(Image_Viewer_Zoom_Factor_ID));
  im.Interpolated = flag(Image_Viewer_Interpolated_Enabled_ID);
  im.Grid = flag(Image_Viewer_Grid_Enabled_ID);
  im.Level = get(Image_Viewer_Level_ID);
  im.Window = get(Image_Viewer_Window_ID);
  im.LUT_Kind = uint8_t(get(Image_Viewer_LUT_Kind_ID));  // 0..2
  im.Inverted = flag(Image_Viewer_Inverted_Color_ID);

  TVolume_Viewer_Settings& v = s.Volume;
  // This copy must come before the field reads below, or they would be overwritten by
  // `volume_before`.
  v = volume_before;
  // Clipping planes and both splitters have computed defaults, taken from `defaults` rather than
  // the table.
  v.Splitter_0 = Read_Setting(read, Volume_Viewer_Splitter_0_ID, defaults.Volume_Splitter_0);
  v.Grid_Visible = flag(Volume_Viewer_Grid_Enabled_ID);
  v.Slice_Visible[0] = flag(Volume_Viewer_Axial_Enabled_ID);
  v.Slice_Position[0] = get(Volume_Viewer_Axial_Position_ID);
  v.Slice_Visible[1] = flag(Volume_Viewer_Coronal_Enabled_ID);
  v.Slice_Position[1] = get(Volume_Viewer_Coronal_Position_ID);
  v.Slice_Visible[2] = flag(Volume_Viewer_Sagittal_Enabled_ID);
  v.Slice_Position[2] = get(Volume_Viewer_Sagittal_Position_ID);
  v.Slice_Transparency_Enabled = flag(Volume_Viewer_Transparency_Enabled_ID);
  v.Slice_Transparency = get(Volume_Viewer_Transparency_ID);
  v.Frame_Visible = flag(Volume_Viewer_Frame_Enabled_ID);
  v.FPS_Visible = flag(Volume_Viewer_FPS_Enabled_ID);
  v.MIP_Enabled = flag(Volume_Viewer_MIP_Enabled_ID);
  v.Volume_Quality = get(Volume_Viewer_Volume_Quality_ID);
  v.Rotating_Volume_Quality = get(Volume_Viewer_Rotating_Volume_Quality_ID);
  // Relies on the six clipping plane keys being consecutive in X0, X1, Y0, Y1, Z0, Z1 order and on
  // `defaults.Clipping_Planes` using that same order; for example, i = 3 reads
  // Volume_Viewer_Clipping_Plane_Y1_ID.
  for (int i = 0; i < 6; ++i)
    v.Clipping_Planes[size_t(i)] =
        Read_Setting(read, TSetting_Key(Volume_Viewer_Clipping_Plane_X0_ID + i), defaults.Clipping_Planes[size_t(i)]);
  v.Pitch_Angle = get(Volume_Viewer_Pitch_Angle_ID);
  v.Turn_Angle = get(Volume_Viewer_Turn_Angle_ID);
  v.Roll_Angle = get(Volume_Viewer_Roll_Angle_ID);
  v.Level = get(Volume_Viewer_Level_ID);
  v.Window = get(Volume_Viewer_Window_ID);
  v.LUT_Kind = get(Volume_Viewer_LUT_Kind_ID);
  v.Color_Inversion = flag(Volume_Viewer_Inverted_Color_ID);
  v.Transparency_Left = get(Volume_Viewer_Transparency_Minimum_ID);
  v.Transparency_Right = get(Volume_Viewer_Transparency_Maximum_ID);
  v.Lighting_Enabled = flag(Volume_Viewer_Gradient_Lighting_Enabled_ID);
  v.Lighting_Ambient = get(Volume_Viewer_Gradient_Lighting_Ambient_Part_ID);
  v.Lighting_Diffuse = get(Volume_Viewer_Gradient_Lighting_Diffuse_Part_ID);
  v.Stereo_Enabled = flag(Volume_Viewer_Stereoscopic_Enabled_ID);
  v.Stereo_Eye_Distance = get(Volume_Viewer_Stereoscopic_Eye_Distance_ID);
  // The stereo key has range 0..3 and the LUT keys 0..2, so out-of-range stored values come back
  // as 0.
  v.Stereo_Kind = get(Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID);
  s.Information_Splitter = Read_Setting(read, Information_Viewer_Splitter_ID, defaults.Information_Splitter);
  return s;
}

// Fills one text per key by enum index, then emits the pairs in table order, so the order of the
// assignments below does not affect the output. Any key left unassigned would be written as an
// empty text.
std::vector<std::pair<std::string, std::string>> Settings_Texts(const std::vector<std::string>& files,
                                                                int32_t active_viewer, bool adjust_main_thumb,
                                                                const TImage_Viewer_Settings& im,
                                                                const TVolume_Viewer_Settings& v,
                                                                int32_t information_splitter) {
  std::array<std::string, Setting_Key_Count> values;
  auto num = [](int64_t n) { return std::to_string(n); };
  // Booleans are written as "1"/"0", which Read_Setting parses back and `flag` turns into
  // true/false.
  auto b = [](bool f) { return std::string(f ? "1" : "0"); };
  values[Files_ID] = Join_Comma_Text(files);
  values[Active_Viewer_ID] = num(active_viewer);
  values[Image_Viewer_Level_Window_LR_Kind_ID] = b(adjust_main_thumb);
  // Texture_Resolution is a step-1 key but is taken from the volume settings.
  values[Volume_Viewer_Texture_Resolution_ID] = num(v.Texture_Resolution);
  values[Image_Viewer_Slice_Kind_ID] = num(im.View.Slice_Kind);
  values[Image_Viewer_Position_ID] = num(im.View.Position);
  values[Image_Viewer_Layout_Kind_ID] = num(im.Layout_Kind);
  values[Image_Viewer_Interpolated_Enabled_ID] = b(im.View.Interpolated);
  // The view's zoom is a double; it passes through Round_To_Int32 because the key holds an
  // integer, and reading it back yields that integer widened to a double.
  values[Image_Viewer_Zoom_Factor_ID] = num(Round_To_Int32(im.View.Zoom, -2));
  values[Image_Viewer_Grid_Enabled_ID] = b(im.View.Grid);
  values[Image_Viewer_Level_ID] = num(im.View.Level);
  values[Image_Viewer_Window_ID] = num(im.View.Window);
  values[Image_Viewer_LUT_Kind_ID] = num(im.View.LUT_Kind);
  values[Image_Viewer_Inverted_Color_ID] = b(im.View.Inverted);
  values[Volume_Viewer_Frame_Enabled_ID] = b(v.Frame_Visible);
  values[Volume_Viewer_FPS_Enabled_ID] = b(v.FPS_Visible);
  values[Volume_Viewer_MIP_Enabled_ID] = b(v.MIP_Enabled);
  values[Volume_Viewer_Rotating_Volume_Quality_ID] = num(v.Rotating_Volume_Quality);
  values[Volume_Viewer_Volume_Quality_ID] = num(v.Volume_Quality);
  // Uses the same consecutive X0..Z1 key layout as the reading loop.
  for (int i = 0; i < 6; ++i)
    values[size_t(Volume_Viewer_Clipping_Plane_X0_ID + i)] = num(v.Clipping_Planes[size_t(i)]);
  values[Volume_Viewer_Pitch_Angle_ID] = num(v.Pitch_Angle);
  values[Volume_Viewer_Turn_Angle_ID] = num(v.Turn_Angle);
  values[Volume_Viewer_Roll_Angle_ID] = num(v.Roll_Angle);
  values[Volume_Viewer_Level_ID] = num(v.Level);
  values[Volume_Viewer_Window_ID] = num(v.Window);
  values[Volume_Viewer_LUT_Kind_ID] = num(v.LUT_Kind);
  values[Volume_Viewer_Inverted_Color_ID] = b(v.Color_Inversion);
  values[Volume_Viewer_Transparency_Minimum_ID] = num(v.Transparency_Left);
  values[Volume_Viewer_Transparency_Maximum_ID] = num(v.Transparency_Right);
  values[Volume_Viewer_Gradient_Lighting_Enabled_ID] = b(v.Lighting_Enabled);
  values[Volume_Viewer_Gradient_Lighting_Ambient_Part_ID] = num(v.Lighting_Ambient);
  values[Volume_Viewer_Gradient_Lighting_Diffuse_Part_ID] = num(v.Lighting_Diffuse);
  values[Volume_Viewer_Stereoscopic_Enabled_ID] = b(v.Stereo_Enabled);
  values[Volume_Viewer_Stereoscopic_Eye_Distance_ID] = num(v.Stereo_Eye_Distance);
  values[Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID] = num(v.Stereo_Kind);
  values[Volume_Viewer_Splitter_0_ID] = num(v.Splitter_0);
  values[Volume_Viewer_Grid_Enabled_ID] = b(v.Grid_Visible);
  values[Volume_Viewer_Axial_Enabled_ID] = b(v.Slice_Visible[0]);
  values[Volume_Viewer_Axial_Position_ID] = num(v.Slice_Position[0]);
  values[Volume_Viewer_Coronal_Enabled_ID] = b(v.Slice_Visible[1]);
  values[Volume_Viewer_Coronal_Position_ID] = num(v.Slice_Position[1]);
  values[Volume_Viewer_Sagittal_Enabled_ID] = b(v.Slice_Visible[2]);
  values[Volume_Viewer_Sagittal_Position_ID] = num(v.Slice_Position[2]);
  values[Volume_Viewer_Transparency_Enabled_ID] = b(v.Slice_Transparency_Enabled);
  values[Volume_Viewer_Transparency_ID] = num(v.Slice_Transparency);
  values[Information_Viewer_Splitter_ID] = num(information_splitter);

  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(Setting_Key_Count);
  // Names come from the table, so the written keys always carry the names the readers look up.
  for (int i = 0; i < Setting_Key_Count; ++i) out.emplace_back(Setting_Keys[i].Name, values[size_t(i)]);
  return out;
}

// ---------------------------------------------------------------------------------------------------

bool Is_Association_Switch(const std::string& argument, const std::function<bool(const std::string&)>& exists) {
  // Only an exact whole-argument match counts; "/Setup" or "/srv/data" are not switches.
  if (argument != "/S" && argument != "/s") return false;
  // An existing file or folder named "/S" takes priority and is treated as a name.
  return !exists(argument);
}

// Each argument is kept whole when it exists, otherwise split as comma text. For example, a
// non-existing "a.dcm,b.dcm" gives two items, while an existing file whose name contains a comma
// stays one item.
std::vector<std::string> Command_Line_Files(const std::vector<std::string>& arguments,
                                            const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> files;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Empty arguments are dropped. The association switch is skipped only in first position, so
    // "/S" later on is handled like any other argument.
    if (argument.empty() || (i == 0 && Is_Association_Switch(argument, exists))) continue;
    if (exists(argument)) {
      files.push_back(argument);
    } else {
      const std::vector<std::string> items = Split_Comma_Text(argument);
      files.insert(files.end(), items.begin(), items.end());
    }
  }
  return files;
}

// Returns the list unchanged when the folder is unknown. The base gets exactly one trailing slash
// so that names can be appended directly.
std::vector<std::string> Absolute_File_Names(const std::vector<std::string>& files, const std::string& current_folder) {
  if (current_folder.empty()) return files;
  std::string base = current_folder;
  if (base.empty() || base.back() != '/') base += '/';
  std::vector<std::string> out;
  out.reserve(files.size());
  for (const std::string& f : files) {
    if (f.empty() || f.front() == '/') {
      out.push_back(f);
      continue;
    }
    std::string_view rest = f;
    // Strips repeated "./" parts together with any slashes after them: with folder "/home/u", the
    // name "././/a" becomes "/home/u/a". ".." is not resolved, so "../x" becomes "/home/u/../x".
    while (rest.substr(0, 2) == "./") {
      rest.remove_prefix(2);
      while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    }
    // When only "." or nothing remains, the result is the folder without its added slash:
    // "/home/u/" gives "/home/u", while the root "/" stays "/".
    if (rest.empty() || rest == ".")  // the folder itself
      out.push_back(base.size() > 1 ? base.substr(0, base.size() - 1) : base);
    else
      out.push_back(base + std::string(rest));
  }
  return out;
}

// Checks items in list order and reports only the first folder or missing item. An empty list, or
// one with only files, gives "".
std::string Command_Line_Problem(const std::vector<std::string>& files,
                                 const std::function<TPath_Kind(const std::string&)>& kind) {
  for (const std::string& f : files) {
    switch (kind(f)) {
      case pkFile: break;
      case pkFolder: return "\"" + f + "\" is a folder. Open the files of a series.";
      case pkMissing: return "File \"" + f + "\" not found.";
    }
  }
  return {};
}

// Splits at the last slash. "dir/sub/f" gives "dir/sub", "/f" gives "/", and an argument with no
// slash at all gives `fallback`.
std::string Command_Line_Folder(const std::string& argument, const std::string& fallback) {
  const size_t slash = argument.rfind('/');
  if (slash == std::string::npos) return fallback;
  std::string folder = argument.substr(0, slash);
  // Keep the slash for the root and after another slash ("//x" stays "/").
  if (folder.empty() || folder.back() == '/') folder += '/';
  return folder;
}

// ---------------------------------------------------------------------------------------------------

std::string Format_Number(double value, int decimals, const std::string& group_separator,
                          const std::string& decimal_point) {
  // NaN and infinities are formatted as zero, so the status bar never shows their text.
  if (!std::isfinite(value)) value = 0.0;
  std::string text = Format_Fixed(value, decimals);  // "." whatever the C locale says
  // The sign is removed before grouping so that only digits are counted, then added back in front.
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  std::string grouped;
  const size_t n = whole.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes before digit i when the n - i digits remaining are a multiple of three.
    // With n = 7 ("1234567") that happens at i = 1 and i = 4, giving "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) grouped += group_separator;
    grouped += whole[i];
  }
  std::string out = sign + grouped;
  // When the fixed text contains no '.', no decimal point is appended.
  if (!fraction.empty()) out += decimal_point + fraction;
  return out;
}

// The display sizes come first, followed by the original dimensions in parentheses, each as three
// slash-separated values.
std::string Size_Panel_Text(const int32_t display[3], const int32_t dimension[3]) {
  return std::to_string(display[0]) + "/" + std::to_string(display[1]) + "/" + std::to_string(display[2]) + " (" +
         std::to_string(dimension[0]) + "/" + std::to_string(dimension[1]) + "/" + std::to_string(dimension[2]) + ") " +
         " : Size (org.)";
}

// A spacing of zero or less is shown as " - " instead of a number.
static std::string Spacing_Number(double v, const TNumber_Format& f) {
  return v > 0 ? Format_Number(v, 2, f.Group, f.Point) : std::string(" - ");
}

std::string Spacing_Panel_Text(const double iso[3], const double spacing[3], const TNumber_Format& f) {
  return Spacing_Number(iso[0], f) + "/" + Spacing_Number(iso[1], f) + "/" + Spacing_Number(iso[2], f) + " (" +
         Spacing_Number(spacing[0], f) + "/" + Spacing_Number(spacing[1], f) + "/" + Spacing_Number(spacing[2], f) +
         ") " + " : Voxelsize/mm (org.)";
}

std::string Bits_Panel_Text(int32_t bits_per_pixel) { return std::to_string(bits_per_pixel) + " : Bits/Pixel"; }

std::string File_Name_Panel_Text(const std::string& first_file) {
  const size_t slash = first_file.rfind('/');
  return (slash == std::string::npos ? first_file : first_file.substr(slash + 1)) + " : Filename";
}

std::string Pixel_Position_Text(int32_t x, int32_t y) {
  // An x of -1 means there is no pixel position to show; y is not checked.
  if (x == -1) return "- / - : Position/Pixel";
  return std::to_string(x) + " / " + std::to_string(y) + " : Position/Pixel";
}

std::string MM_Position_Text(int32_t x, double x_mm, double y_mm, const TNumber_Format& f) {
  // The negated comparisons also catch NaN, so any mm value that is not above -1, or NaN, shows
  // the dash text.
  if (x == -1 || !(x_mm > -1) || !(y_mm > -1)) return "- / - : Position/mm";
  return Format_Number(x_mm, 1, f.Group, f.Point) + " / " + Format_Number(y_mm, 1, f.Group, f.Point) + " : Position/mm";
}

// Turns the 0-based position into a 1-based index. Widening first keeps INT32_MAX + 1 from
// overflowing.
std::string Current_Index_Text(int32_t position) { return std::to_string(int64_t(position) + 1) + " : Current index"; }

std::string Frames_Per_Second_Text(double rate, const TNumber_Format& f) {
  // A negative or NaN rate gives an empty text.
  if (!(rate >= 0)) return std::string();
  return Format_Number(rate, 2, f.Group, f.Point) + " : Frames/Seconds ";
}

// One text per panel, left to right; the formatting functions above fill the same panels.
const char* const Status_Design_Texts[7] = {
    "- / - : Pixelposition", "- / - : mm-Position", "- / - / - : Size (org.)", "- / - / - : Voxelsize/mm (org.)",
    "- : Bits/Pixel",        "- : Filename",        "- : Current index"};
// Panel widths as percentages of the bar: 10 + 15 + 15 + 20 + 10 + 20 + 10 = 100.
const int Status_Panel_Widths[7] = {10, 15, 15, 20, 10, 20, 10};

// ---------------------------------------------------------------------------------------------------

int32_t Normalize_Preset_Index(int32_t index, const int32_t levels[10], const int32_t windows[10]) {
  // Any index outside 0..9, such as 10, becomes -1.
  if (index < 0 || index > 9) return -1;
  // A preset whose level or window holds -1 counts as unset and also becomes -1.
  if (levels[index] == -1 || windows[index] == -1) return -1;
  return index;
}

std::pair<int32_t, int32_t> Transparency_Reset_Range(int32_t minimum, int32_t maximum) {
  // Computes in 64 bits so that minimum INT32_MIN and maximum INT32_MAX cannot overflow. For
  // 0..256, q = 64 gives the range (64, 192). If maximum is below minimum, q is negative and the
  // pair comes out reversed.
  const int64_t q = (int64_t(maximum) - int64_t(minimum)) / 4;
  return {Clamp_To_Int32(int64_t(minimum) + q), Clamp_To_Int32(int64_t(maximum) - q)};
}

// Takes `s` by value and changes only the view fields, so quality, lighting, stereo and the rest
// carry over.
TVolume_Viewer_Settings First_Volume_View(TVolume_Viewer_Settings s, const TFirst_Volume_View& study) {
  s.Level = study.Level;
  s.Window = study.Window;
  std::tie(s.Transparency_Left, s.Transparency_Right) = Transparency_Reset_Range(study.Minimum, study.Maximum);
  // Each slice goes to the middle: 5 slices give 2, and a count of zero or less gives 0.
  for (size_t k = 0; k < 3; ++k) s.Slice_Position[k] = std::max(0, study.Slice_Counts[k]) / 2;
  // The last index on an axis, never negative: edges of 0 or 1 both give 0.
  const auto last = [&](size_t axis) { return std::max(study.Display_Edges[axis], 1) - 1; };
  // Fills the planes in X0, X1, Y0, Y1, Z0, Z1 order. For edges {256, 256, 100} the result is
  // {255, 0, 0, 255, 0, 99}.
  s.Clipping_Planes = {last(0), 0, 0, last(1), 0, last(2)};
  s.Pitch_Angle = s.Turn_Angle = s.Roll_Angle = 0;
  return s;
}

TVolume_Viewer_Settings Stored_Volume_Settings(const TVolume_Viewer_Settings& stored,
                                               const TVolume_Viewer_Settings& current, bool stored_list) {
  // When the study on screen uses the stored file list, the stored view is restored unchanged.
  if (stored_list) return stored;
  // Fields not overwritten below, such as quality, lighting and stereo, come from `stored`; the
  // study's own view fields come from `current`.
  TVolume_Viewer_Settings s = stored;
  s.Level = current.Level;
  s.Window = current.Window;
  s.Transparency_Left = current.Transparency_Left;
  s.Transparency_Right = current.Transparency_Right;
  s.Slice_Position = current.Slice_Position;
  s.Clipping_Planes = current.Clipping_Planes;
  s.Pitch_Angle = current.Pitch_Angle;
  s.Turn_Angle = current.Turn_Angle;
  s.Roll_Angle = current.Roll_Angle;
  return s;
}

// ---------------------------------------------------------------------------------------------------

bool Viewer_Change_Allowed(const TViewer_Change_State& s, int candidate) {
  // While nothing is loaded, every tab is refused.
  if (!s.Data_Loaded) return false;
  // The volume tab needs volume data, 3D texture support and a built volume viewer, all three
  // together.
  if (candidate == vkVolume && (!s.Is_Volume || !s.Textures_3D || !s.Volume_Viewer_Exists)) return false;
  if (candidate == vkInformation && !s.Information_Viewer_Exists) return false;
  // The range check comes last, so a value such as 3 or -1 that passed the earlier tests is still
  // refused. The image tab needs nothing beyond loaded data.
  return candidate >= 0 && candidate <= 2;
}

// Indexed by TViewer_Kind: image, volume, information. The information viewer shows only the file
// group.
const std::vector<std::string> Viewer_Groups[3] = {
    {"File_GB", "Image_Selection_GB", "Layout_GB", "Zoom_GB", "Orientation_GB", "Tools_GB", "Level_Window_GB"},
    {"File_GB", "Tools_GB", "Resolution_GB", "Clipping_GB", "Axis_GB", "Level_Window_GB", "Transparency_GB",
     "Lighting_GB", "Camera_GB", "Stereo_GB"},
    {"File_GB"}};
const std::vector<std::string> Viewer_File_Buttons[3] = {
    {"File_Open_B", "File_Save_B", "File_Print_B", "File_Program_Information_B", "File_Help_B"},
    {"File_Open_B", "File_Program_Information_B", "File_Help_B"},
    {"File_Open_B", "File_Program_Information_B", "File_Help_B"}};
// The information viewer has no tool buttons, so its list is empty.
const std::vector<std::string> Viewer_Tool_Buttons[3] = {
    {"Tools_Grid_Visible_B", "Tools_Measure_Distance_B"},
    {"Tools_Grid_Visible_B", "Tools_Frame_Visible_B", "Tools_FPS_Visible_B", "Tools_Volume_MIP_B"},
    {}};

}  // namespace qrn
