#pragma once
// The main window's rules that need no display: the settings key table with its defaults and ranges,
// the command line, the status bar texts, preset stepping, the transparency reset and the viewer tab
// refusals.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/image_viewer/Image_Viewer_Model.h"
#include "app/volume_viewer/Volume_Viewer_Model.h"

namespace qrn {

// ---------------------------------------------------------------------------------------------------
// Settings

constexpr const char* Settings_Section = "TMain_Form";

// The keys in the order they are written.
enum TSetting_Key : int {
  Files_ID,
  Active_Viewer_ID,
  Image_Viewer_Level_Window_LR_Kind_ID,
  Volume_Viewer_Texture_Resolution_ID,
  Image_Viewer_Slice_Kind_ID,
  Image_Viewer_Position_ID,
  Image_Viewer_Layout_Kind_ID,
  Image_Viewer_Interpolated_Enabled_ID,
  Image_Viewer_Zoom_Factor_ID,
  Image_Viewer_Grid_Enabled_ID,
  Image_Viewer_Level_ID,
  Image_Viewer_Window_ID,
  Image_Viewer_LUT_Kind_ID,
  Image_Viewer_Inverted_Color_ID,
  Volume_Viewer_Frame_Enabled_ID,
  Volume_Viewer_FPS_Enabled_ID,
  Volume_Viewer_MIP_Enabled_ID,
  Volume_Viewer_Rotating_Volume_Quality_ID,
  Volume_Viewer_Volume_Quality_ID,
  Volume_Viewer_Clipping_Plane_X0_ID,
  Volume_Viewer_Clipping_Plane_X1_ID,
  Volume_Viewer_Clipping_Plane_Y0_ID,
  Volume_Viewer_Clipping_Plane_Y1_ID,
  Volume_Viewer_Clipping_Plane_Z0_ID,
  Volume_Viewer_Clipping_Plane_Z1_ID,
  Volume_Viewer_Pitch_Angle_ID,
  Volume_Viewer_Turn_Angle_ID,
  Volume_Viewer_Roll_Angle_ID,
  Volume_Viewer_Level_ID,
  Volume_Viewer_Window_ID,
  Volume_Viewer_LUT_Kind_ID,
  Volume_Viewer_Inverted_Color_ID,
  Volume_Viewer_Transparency_Minimum_ID,
  Volume_Viewer_Transparency_Maximum_ID,
  Volume_Viewer_Gradient_Lighting_Enabled_ID,
  Volume_Viewer_Gradient_Lighting_Ambient_Part_ID,
  Volume_Viewer_Gradient_Lighting_Diffuse_Part_ID,
  Volume_Viewer_Stereoscopic_Enabled_ID,
  Volume_Viewer_Stereoscopic_Eye_Distance_ID,
  Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID,
  Volume_Viewer_Splitter_0_ID,
  Volume_Viewer_Grid_Enabled_ID,
  Volume_Viewer_Axial_Enabled_ID,
  Volume_Viewer_Axial_Position_ID,
  Volume_Viewer_Coronal_Enabled_ID,
  Volume_Viewer_Coronal_Position_ID,
  Volume_Viewer_Sagittal_Enabled_ID,
  Volume_Viewer_Sagittal_Position_ID,
  Volume_Viewer_Transparency_Enabled_ID,
  Volume_Viewer_Transparency_ID,
  Information_Viewer_Splitter_ID,
  Setting_Key_Count
};

struct TSetting_Key_Info {
  const char* Name;
  int Step;               // 1 before the first load, 2 after it
  int32_t Default;        // fixed default (keys with a computed default take it from the caller)
  bool Computed_Default;  // the default comes from the current controls
  bool Has_Range;
  int32_t Minimum, Maximum;
};

extern const TSetting_Key_Info Setting_Keys[Setting_Key_Count];

// Reads one key as an integer: missing, not an integer or outside the key's range gives `fallback`
// (the key's fixed default unless the key has a computed one).
using TSetting_Reader = std::function<std::string(const std::string& key)>;
int32_t Read_Setting(const TSetting_Reader& read, TSetting_Key key, int32_t fallback);
int32_t Read_Setting(const TSetting_Reader& read, TSetting_Key key);

// Step 1.
struct TStart_Settings {
  std::vector<std::string> Files;
  int32_t Active_Viewer = 0;
  bool Adjust_Main_Thumb = false;  // Image_Viewer_Level_Window_LR_Kind_ID
  int32_t Texture_Resolution = 0;
};
TStart_Settings Read_Start_Settings_From(const TSetting_Reader& read);

// The image viewer's active cell and layout as the settings file keeps them (defaults of a missing file).
struct TImage_Viewer_Settings {
  TImage_View View{.Position = 0, .Level = 128, .Window = 256, .Turn = {}};
  int32_t Layout_Kind = 1;
};

// Defaults of step 2 that the current controls give.
struct TComputed_Defaults {
  std::array<int32_t, 6> Clipping_Planes{};  // X0 .. Z1, already 0-based
  int32_t Volume_Splitter_0 = 0;
  int32_t Information_Splitter = 0;
};

// Step 2, in the order the keys are read.
struct TViewer_Settings {
  TImage_Viewer_Settings Image;
  TVolume_Viewer_Settings Volume;  // Texture_Resolution is not part of step 2 and stays as given
  int32_t Information_Splitter = 0;
};
TViewer_Settings Read_Viewer_Settings_From(const TSetting_Reader& read, const TComputed_Defaults& defaults,
                                           const TVolume_Viewer_Settings& volume_before);

// All 51 keys with their texts, in table order.
std::vector<std::pair<std::string, std::string>> Settings_Texts(const std::vector<std::string>& files,
                                                                int32_t active_viewer, bool adjust_main_thumb,
                                                                const TImage_Viewer_Settings& image,
                                                                const TVolume_Viewer_Settings& volume,
                                                                int32_t information_splitter);

// ---------------------------------------------------------------------------------------------------
// Command line

// The whole argument "/S" in any case asks the association question, unless a file or folder of that name
// exists; "/srv/...", "/scratch/..." and "/Setup" are names like any other.
bool Is_Association_Switch(const std::string& argument, const std::function<bool(const std::string&)>& exists);
// The file list of the arguments (the shell expands "dir/*" into one argument a file): each argument
// that names an existing file or folder whole, any other read as comma text; an association switch as
// the first argument is no item.
std::vector<std::string> Command_Line_Files(const std::vector<std::string>& arguments,
                                            const std::function<bool(const std::string&)>& exists);
// The names made absolute against `current_folder` (itself absolute): a relative name is appended to it,
// its leading "./" parts dropped; absolute and empty names stay as they are, and so does every name when
// the current folder is unknown (empty).
std::vector<std::string> Absolute_File_Names(const std::vector<std::string>& files, const std::string& current_folder);
// Why the command line's file list cannot be opened: the message for its first item that is a folder or
// names nothing, or "" when every item is a file.
enum TPath_Kind { pkMissing, pkFile, pkFolder };
std::string Command_Line_Problem(const std::vector<std::string>& files,
                                 const std::function<TPath_Kind(const std::string&)>& kind);
// The folder part of the argument (up to its last slash; the slash itself is kept only for the root),
// or `fallback` when that is empty.
std::string Command_Line_Folder(const std::string& argument, const std::string& fallback);

// ---------------------------------------------------------------------------------------------------
// Status bar texts

// Number with `decimals` decimals and grouped thousands.
std::string Format_Number(double value, int decimals, const std::string& group_separator = ",",
                          const std::string& decimal_point = ".");

struct TNumber_Format {
  std::string Group = ",";
  std::string Point = ".";
};

std::string Size_Panel_Text(const int32_t display[3], const int32_t dimension[3]);
std::string Spacing_Panel_Text(const double iso[3], const double spacing[3], const TNumber_Format& format);
std::string Bits_Panel_Text(int32_t bits_per_pixel);
std::string File_Name_Panel_Text(const std::string& first_file);
std::string Pixel_Position_Text(int32_t x, int32_t y);
std::string MM_Position_Text(int32_t x, double x_mm, double y_mm, const TNumber_Format& format);
std::string Current_Index_Text(int32_t position);
std::string Frames_Per_Second_Text(double rate, const TNumber_Format& format);

// Design texts of the seven panels.
extern const char* const Status_Design_Texts[7];
extern const int Status_Panel_Widths[7];  // percent of the bar

// ---------------------------------------------------------------------------------------------------
// Level/window presets and transparency

// The preset index after normalising: 10, or a preset whose level or window is -1, becomes -1.
int32_t Normalize_Preset_Index(int32_t index, const int32_t levels[10], const int32_t windows[10]);
// The opacity ramp of the transparency reset: the middle half of minimum..maximum.
std::pair<int32_t, int32_t> Transparency_Reset_Range(int32_t minimum, int32_t maximum);

// What a study shows in the volume viewer when it opens: its own first window (Study_Level_Window), the
// opacity ramp of the transparency reset, the middle slices, the whole clipping box unturned.
struct TFirst_Volume_View {
  int32_t Level = 0, Window = 0;
  int32_t Minimum = 0, Maximum = 0;
  std::array<int32_t, 3> Slice_Counts{};   // axial, coronal, sagittal
  std::array<int32_t, 3> Display_Edges{};  // x, y, z
};
// `s` with the view of a freshly opened study; every other setting stays.
TVolume_Viewer_Settings First_Volume_View(TVolume_Viewer_Settings s, const TFirst_Volume_View& study);
// The stored settings as the study on screen takes them: with the stored file list all of them; with any
// other list the stored preferences over the study's own view in `current` (window, opacity ramp, slice
// positions, clipping box and its angles).
TVolume_Viewer_Settings Stored_Volume_Settings(const TVolume_Viewer_Settings& stored,
                                               const TVolume_Viewer_Settings& current, bool stored_list);

// ---------------------------------------------------------------------------------------------------
// Viewers

enum TViewer_Kind : uint8_t { vkImage = 0, vkVolume = 1, vkInformation = 2 };

struct TViewer_Change_State {
  bool Data_Loaded = false;
  bool Is_Volume = false;
  bool Textures_3D = false;           // the driver offers 3D textures
  bool Volume_Viewer_Exists = false;  // the viewer is built into this program
  bool Information_Viewer_Exists = false;
};
// Whether the viewer tab may move to `candidate` (decided by the candidate tab, so the keyboard is
// refused like a click).
bool Viewer_Change_Allowed(const TViewer_Change_State& state, int candidate);

// The control groups and the file and tool buttons of each viewer, top to bottom and left to right.
extern const std::vector<std::string> Viewer_Groups[3];
extern const std::vector<std::string> Viewer_File_Buttons[3];
extern const std::vector<std::string> Viewer_Tool_Buttons[3];

}  // namespace qrn
