#pragma once
// The study: the voxels of the opened files and everything the viewers need to show them. The one header
// of the study; its code is spread over File_Interface_<Concern>.cpp.
// Toolkit-free: the status window, the message dialog, the picture decoder and the texture builder are
// reached through the small interfaces below.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/Diverse_Unit.h"
#include "base/Bitmap32_Unit.h"
#include "readers/dicom.h"

namespace qrn {

struct TFile_Read;
struct TFrame_Format;
struct TSeries_Order;
struct TSlice_Load;
struct TScale;
class TSlice_Outcomes;
struct TSlice_Read_Outcome;

// Progress display of a load (the status window in the program).
class IStatus_Window {
 public:
  virtual ~IStatus_Window() = default;
  virtual void Set_Title(const std::string& value) = 0;
  virtual void Set_Status_Text(const std::string& value) = 0;
  virtual void Set_Progress(int32_t percent) = 0;
};
// Creates the status window; `visible` is false for a silent load.
using TStatus_Window_Factory = std::function<std::unique_ptr<IStatus_Window>(bool visible)>;

// An ordinary picture as its decoder holds it, handed out one row at a time as 32-bit ARGB, so that a
// load never holds a full-size copy beside the decoded image and the volume.
struct TPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  bool Grey_16 = false;  // the file holds 16-bit grey samples
  // Writes the Width pixels of row y (0 .. Height - 1) into `line`.
  std::function<void(int32_t y, TColor32* line)> Read_Row;
  // Set by a decoder that returns false for a picture of a format it reads but refuses (too large, too
  // much decoding work, damaged): one sentence naming the file, the format and the reason.
  std::string Refusal;
};
// Decodes an ordinary picture; false when the file is no picture it can read.
using TPicture_Decoder = std::function<bool(const std::string& file_name, TPicture& picture)>;

// Texture resolution edges (low, medium, high).
extern const int32_t Texture_Sizes[3];
// Threads of the 3D texture build: 0 for one per core (the result is the same for any number).
extern int32_t Texture_Build_Threads;

extern const char* const Medical_Step_Texts[9];
extern const char* const Picture_Step_Texts[3];

// Linear interpolation of the slice resampler: Base + Delta / Step x Offset.
double Interpolate_Linear(double delta, double step, double offset, double base);

class T_DICOM_Data {
 public:
  T_DICOM_Data();
  ~T_DICOM_Data();
  T_DICOM_Data(const T_DICOM_Data&) = delete;
  T_DICOM_Data& operator=(const T_DICOM_Data&) = delete;

  // Hooks (the program installs the Qt ones; empty hooks fall back to no status window and no pictures).
  TStatus_Window_Factory Status_Window_Factory;
  TPicture_Decoder Picture_Decoder;
  // Builds the 3D textures at the end of a volume load when 3D textures are available.
  std::function<void(T_DICOM_Data&)> Texture_Builder;
  bool Textures_Available = false;
  // Folder of the texture cache files (the program's per-process cache folder; created when written).
  std::string Texture_Folder;

  // --- fields, in declaration order ---
  std::string Header_Text;
  std::vector<std::string> File_List;
  int32_t Display_Dimension_X = 0, Display_Dimension_Y = 0, Display_Dimension_Z = 0;
  int32_t Dimension_X = 0, Dimension_Y = 0, Dimension_Z = 0;
  int32_t Slice_Count_Axial = 0, Slice_Count_Coronal = 0, Slice_Count_Sagittal = 0;
  double Iso_Spacing[3] = {-1.0, -1.0, -1.0};
  double Spacing_X = -1.0, Spacing_Y = -1.0, Spacing_Z = -1.0;
  double Scale_X = 1.0, Scale_Y = 1.0, Scale_Z = 1.0;
  int32_t Bits_Allocated = 0;
  int32_t Bits_Stored = 0;
  int32_t Samples_Per_Pixel = 0;
  int32_t Bits_Per_Pixel = 0;
  bool Signed_Data = false;
  bool Inverted_Data = false;
  int32_t Level_Presets[10];
  int32_t Window_Presets[10];
  int32_t Slice_Bytes = 0;
  int32_t Sample_Bytes = 0;
  int32_t Frame_Bytes = 0;
  uint8_t* Volume_Data = nullptr;  // Frame_Bytes x Dimension_Z + 4 bytes, owned
  // Preview grids: per slice 64 x 64 averages, [slice][column bin][row bin]; empty until a volume loads.
  std::vector<int32_t> Preview_Axial, Preview_Coronal, Preview_Sagittal;
  bool Is_Volume = false;
  bool Same_Series = true;
  int32_t Minimum_Value = 0, Maximum_Value = 0;
  int32_t Preview_Size[3] = {64, 64, 64};
  int32_t Image_Count_Axial = 0, Image_Count_Coronal = 0, Image_Count_Sagittal = 0;
  double Aspect_XY = 1.0, Aspect_XZ = 1.0, Aspect_YZ = 1.0;
  IStatus_Window* Status_Form = nullptr;
  int32_t Status_Step = 0, Status_Steps = 0;
  DICOMdata Header;
  int32_t Gradient_Texture_Dimension_X = 0, Gradient_Texture_Dimension_Y = 0, Gradient_Texture_Dimension_Z = 0;
  int32_t Gradient_Texture_Bytes = 0;
  int32_t Intensity_Texture_Dimension_X = 0, Intensity_Texture_Dimension_Y = 0, Intensity_Texture_Dimension_Z = 0;
  int32_t Intensity_Texture_Bytes = 0;
  uint8_t Texture_Resolution = 0;

  // --- operations ---
  void Clear_Data();
  bool Open_Files(const std::vector<std::string>& files, bool silent);
  void Show_Error_Message(const std::string& caption, const std::string& text);
  void Calculate_Display_Size();

  // True while Open_Files runs (it lets pending events run, so callers can be re-entered).
  bool Loading() const { return loading_; }
  // Bytes of the voxel buffer (Frame_Bytes x Dimension_Z + 4), 0 when there is none.
  size_t Volume_Data_Size() const { return volume_size_; }
  // Bytes the three preview grids hold.
  size_t Preview_Data_Size() const {
    return (Preview_Axial.capacity() + Preview_Coronal.capacity() + Preview_Sagittal.capacity()) * sizeof(int32_t);
  }

  TPixel_Type Get_Pixel_Type() const;
  int32_t Get_Voxel(int32_t x, int32_t y, int32_t z) const;
  void Set_Voxel(int32_t x, int32_t y, int32_t z, int32_t value);
  TColor32 Get_LUT_Color(const TColor_LUT& lut, int32_t value) const;
  void Get_Slice_Bitmap(uint8_t orientation, int32_t index, TBitmap32& bitmap, const TColor_LUT& lut) const;
  void Get_Preview_Bitmap(uint8_t orientation, int32_t index, TBitmap32& bitmap, const TColor_LUT& lut) const;
  // Slices along an orientation (0 axial, 1 coronal, 2 sagittal; 0 for any other).
  int32_t Slice_Count(int orientation) const;
  double Get_Plane_Scale_X(uint8_t orientation) const;
  double Get_Plane_Scale_Y(uint8_t orientation) const;
  int32_t Get_Scaled_Position(uint8_t orientation, int32_t index) const;

  // Replaces the voxel buffer with Frame_Bytes x Dimension_Z + 4 zeroed bytes; false (reported unless
  // silent) when there is not enough memory.
  bool Allocate_Volume(bool silent);

  // Load steps (public for tests).
  bool Load_Medical_Files(bool silent);
  // Loads an ordinary picture; false when the file is none. A picture the decoder refuses also sets
  // `refusal` to the decoder's sentence.
  bool Load_Standard_Image(const std::string& file_name, std::string& refusal);
  // The axial, coronal and sagittal preview grids of the voxels as they stand. A load gathers them
  // while it reads the slices.
  void Calculate_Preview_Planes();
  void Calculate_Minimum_Maximum();

  // 3D textures and their cache files (File_Interface_Textures.cpp). Kind 0 gradient, 1 intensity.
  // Builds both textures for Texture_Resolution and writes both files; false when nothing was built or a
  // file could not be written (reported).
  bool Calculate_3D_Texture();
  // Rebuilds the textures at another resolution (0..2) behind a status window; false when unchanged or
  // the build failed.
  bool Change_Texture_Resolution(uint8_t resolution);
  // Writes the kind's cache file from buffer; on failure the file is removed and `reason` (when given)
  // says why, as strerror does.
  bool Save_Texture_Data(int kind, const uint8_t* buffer, std::string* reason = nullptr) const;
  // Reads the kind's byte count into buffer; a missing file leaves it untouched (true), a short or
  // unreadable file gives false.
  bool Load_Texture_Data(int kind, uint8_t* buffer) const;
  std::string Texture_File_Name(int kind) const;
  int64_t Get_Gradient_Texture_Size() const;
  int64_t Get_Intensity_Texture_Size() const;

  // Status display of the current load step.
  void Next_Status_Step(const char* const* texts, int32_t text_count);
  void Show_Item_Progress(int32_t item, int32_t count);

 private:
  void Free_Volume();
  void Convert_Bitmap_Data(const TPicture& picture);
  // Parts of Load_Medical_Files (File_Interface_Medical.cpp): the header check and slice order of a
  // series, and the volume's geometry from the first file.
  bool Check_Series(bool silent, std::vector<TFile_Read>& reads, TSeries_Order& series);
  // The geometry and sizes of the volume from its first file (checked); false (reported) when refused.
  bool Set_Up_Volume(const TFile_Read& first, size_t file_count, bool silent);
  // Over the first `count` files of the series order: cuts each file's frames to those its bytes can fill
  // (`frames`, one entry a file in series order; Dimension_Z of a single file); refuses (reported) a file
  // of the series that cannot fill half of its first frame. Files not wholly present are noted damaged.
  bool Bound_Slices(const std::vector<TFile_Read>& reads, const TSeries_Order& series, size_t count, bool silent,
                    std::vector<int32_t>& frames);
  // The slice of each file's first frame (`first_slice`, in series order); for a series whose files hold
  // several frames also Dimension_Z the frames of all and Spacing_Z the frames' spacing; false (reported)
  // when they are too many for one volume.
  bool Stack_Series_Frames(const std::vector<TFile_Read>& reads, const TSeries_Order& series,
                           const std::vector<int32_t>& frames, std::vector<int32_t>& first_slice, bool silent);
  // Negative and NaN spacings become 1.0; positive spacings of the display axes out of proportion, or one
  // of them infinite, become 1.0 with a warning.
  void Bound_Spacings(bool silent);
  void Note_Damaged(const std::string& file_name);
  // Where the slices of `load` were stored in rescales that differ (a file's, or a frame's own), or in one
  // of negative slope: brings every slice's voxels to one scale of positive slope (`scale` receives it, as
  // slope and intercept): without loss where it can; files of other scales are otherwise shown as stored,
  // and the frames of one file brought to one scale with rounding. `text` receives what the user is told:
  // which file differs from the first, or which file's frames were rounded; empty when nothing is to be
  // said. True when voxels were changed.
  bool Bring_To_One_Scale(const TSlice_Load& load, std::string& text, DICOMdata& scale);
  // Brings slice z's voxels from scales[z] (or every slice's from scales[0], when it holds one) to one
  // scale of positive slope (`common`) to which every slice
  // maps by whole factors and whose values fit the samples; where there is none and `round` is set, to the
  // scale whose steps span the volume's values from the lowest to the highest sample, each value rounded to
  // the nearest step (`rounded` set). False (voxels unchanged) when nothing was brought.
  bool Rescale_Voxels(const std::vector<TScale>& scales, bool round, TScale& common, bool& rounded);
  // Says once, naming the first such file of the first `count` in series order, that a file holds more than
  // is shown (further time points, channels or volumes) and which part is shown.
  void Say_Shown_Part(const std::vector<TFile_Read>& reads, const TSeries_Order& series, size_t count,
                      size_t file_count);
  // The reading pass of a medical load: the reads of `load` done, shown in order and added to the
  // value range; false when the load ends. Frames after a damaged one of the same file are emptied.
  bool Read_Slices(TSlice_Load& load, bool& frames_emptied);
  // Load_Slices with the bitmaps held back while the worker threads run (File_Interface_Slices.cpp).
  bool Run_Slice_Load(const TSlice_Load& load, TSlice_Outcomes& outcomes,
                      const std::function<bool(size_t read, const TSlice_Read_Outcome& outcome)>& consume);
  TFrame_Format Frame_Format() const;

  bool loading_ = false;
  bool slices_in_flight_ = false;           // worker threads are writing the voxels and the preview grids
  std::vector<std::string> damaged_files_;  // files of the running load whose pixel data fell short
  size_t volume_size_ = 0;
  int32_t last_progress_ = -1;
  const char* const* step_texts_ = nullptr;
  int32_t step_text_count_ = 0;
};

}  // namespace qrn
