// The study's façade: its tables, lifetime, messages, status display, voxel buffer and the load entry.
// The load steps live beside it in File_Interface_<Concern>.cpp.

#include "app/study/File_Interface_Unit.h"

#include <algorithm>
#include <limits>
#include <new>

#include <sys/mman.h>

#include "app/study/File_Interface_Internal.h"
#include "base/Message_Pump_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "platform/Platform_Unit_Model.h"
#include "readers/regular_file.h"

namespace qrn {

// Index 0 is the edge the constructor gives the gradient texture, and the intensity edge is that
// value capped at 256, so both start at 128 on each side.
const int32_t Texture_Sizes[3] = {128, 256, 512};

const char* const Medical_Step_Texts[9] = {
    "Veryfying dicom data ...",
    "Reading data ...",
    "Calculating miminum and maximum ...",
    "Calculating axial planes...",
    "Calculating coronal planes...",
    "Calculating sagittal planes...",
    "Calculating xy-planes of 3D texture...",
    "Calculating z-planes of 3D texture...",
    "Calculating gradient of 3D texture...",
};

const char* const Picture_Step_Texts[3] = {
    "Reading data ...",
    "Converting image data ...",
    "Calculating miminum and maximum ...",
};

double Interpolate_Linear(double delta, double step, double offset, double base) {
  return base + delta / step * offset;
}

T_DICOM_Data::T_DICOM_Data() {
  // -1 marks an unset preset; the window conversions leave any centre or width pair that holds -1
  // untouched.
  for (int i = 0; i < 10; ++i) Level_Presets[i] = Window_Presets[i] = -1;
  Texture_Resolution = 0;
  const int32_t edge = Texture_Sizes[0];
  Gradient_Texture_Dimension_X = Gradient_Texture_Dimension_Y = Gradient_Texture_Dimension_Z = edge;
  // Gradient texels take four bytes and intensity texels one, so a 128 edge gives 128 x 128 x 128
  // x 4 = 8,388,608 gradient bytes and 2,097,152 intensity bytes.
  Gradient_Texture_Bytes = edge * edge * edge * 4;
  const int32_t iedge = std::min(edge, 256);
  Intensity_Texture_Dimension_X = Intensity_Texture_Dimension_Y = Intensity_Texture_Dimension_Z = iedge;
  Intensity_Texture_Bytes = iedge * iedge * iedge;
  Clear_DICOM_Data(Header);
  Clear_Data();
}

T_DICOM_Data::~T_DICOM_Data() { Free_Volume(); }

void T_DICOM_Data::Free_Volume() {
  // munmap needs the length of the mapping, so volume_size_ must always match the length
  // Allocate_Volume mapped.
  if (Volume_Data) ::munmap(Volume_Data, volume_size_);
  Volume_Data = nullptr;
  volume_size_ = 0;
}

void T_DICOM_Data::Clear_Data() {
  Header_Text.clear();
  Dimension_X = Dimension_Y = Dimension_Z = 0;
  Display_Dimension_X = Display_Dimension_Y = Display_Dimension_Z = 0;
  Slice_Count_Axial = Slice_Count_Coronal = Slice_Count_Sagittal = 0;
  Image_Count_Axial = Image_Count_Coronal = Image_Count_Sagittal = 0;
  Bits_Allocated = Samples_Per_Pixel = Bits_Per_Pixel = 0;
  Slice_Bytes = Sample_Bytes = Frame_Bytes = 0;
  Signed_Data = Inverted_Data = Is_Volume = false;
  Spacing_X = Spacing_Y = Spacing_Z = -1.0;
  Iso_Spacing[0] = Iso_Spacing[1] = Iso_Spacing[2] = -1.0;
  Scale_X = Scale_Y = Scale_Z = 1.0;
  Aspect_XY = Aspect_XZ = Aspect_YZ = 1.0;
  Preview_Size[0] = Preview_Size[1] = Preview_Size[2] = Preview_Edge;
  for (int i = 0; i < 10; ++i) Header.Window_Center[i] = Header.Window_Width[i] = -1;
}

void T_DICOM_Data::Show_Error_Message(const std::string& caption, const std::string& text) {
  Process_Messages();
  TMessage_Request r;
  r.caption = caption;
  r.text = text;
  r.kind = TMsg_Dlg_Type::mtInformation;
  r.buttons = mbOK;
  r.centre_on_main_window = true;
  Message_Sink().Message(r);
}

// ---------------------------------------------------------------------------------------------------
// Status display

void T_DICOM_Data::Next_Status_Step(const char* const* texts, int32_t text_count) {
  ++Status_Step;
  step_texts_ = texts;
  step_text_count_ = text_count;
  if (!Status_Form) return;
  // Status_Step is checked against text_count before it indexes texts, so a step past the table
  // still moves the bar but leaves the text as it was.
  if (Status_Step >= 0 && Status_Step < text_count) Status_Form->Set_Status_Text(texts[Status_Step]);
  // Example: step 3 of 9 gives 3 x 100 / 9 = 33 percent.
  const int32_t value = Status_Steps > 0 ? Status_Step * 100 / Status_Steps : 0;
  last_progress_ = value;
  Status_Form->Set_Progress(value);
}

void T_DICOM_Data::Show_Item_Progress(int32_t item, int32_t count) {
  if (!Status_Form || count <= 0 || Status_Steps <= 0) return;
  // Each term divides as integers. For step 2 of 9 and item 49 of 100: 50 x 100 / 100 / 9 = 5,
  // plus 200 / 9 = 22, which gives 27.
  const int64_t value = int64_t(item + 1) * 100 / count / Status_Steps + int64_t(Status_Step) * 100 / Status_Steps;
  // Reporting only changes keeps the per-item cost of a load at a comparison.
  if (value == last_progress_) return;
  last_progress_ = int32_t(value);
  Status_Form->Set_Progress(int32_t(value));
}

// ---------------------------------------------------------------------------------------------------
// Allocation

bool T_DICOM_Data::Allocate_Volume(bool silent) {
  Free_Volume();
  // The 4 spare bytes past the last frame give room for Set_Voxel's four-byte write on a colour
  // voxel.
  const int64_t bytes = int64_t(Frame_Bytes) * int64_t(Dimension_Z) + 4;
  // Anonymous pages come zeroed (unread slices stay 0); huge pages cut the page faults of filling it.
  void* p = MAP_FAILED;
  // Sizes above half the range of size_t are never passed to mmap. They end as a failed allocation
  // instead.
  if (bytes > 0 && uint64_t(bytes) <= std::numeric_limits<size_t>::max() / 2)
    p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED)
    ::madvise(p, size_t(bytes), MADV_HUGEPAGE);
  else
    p = nullptr;
  if (!p) {
    if (!silent) Show_Error_Message("ERROR", Failure_Text(std::bad_alloc()));
    return false;
  }
  Volume_Data = static_cast<uint8_t*>(p);
  volume_size_ = size_t(bytes);
  return true;
}

bool T_DICOM_Data::Open_Files(const std::vector<std::string>& files, bool silent) {
  if (loading_) return false;
  // The guard's destructor runs on every return and on a throw. Its body clears Status_Form and
  // loading_ before the window member it owns is destroyed.
  struct Guard {
    T_DICOM_Data& d;
    std::unique_ptr<IStatus_Window> window;
    ~Guard() {
      d.Status_Form = nullptr;
      d.loading_ = false;
    }
  } guard{*this, nullptr};
  loading_ = true;

  File_List = files;
  Clear_Data();
  // An empty file list asks File_Problem about an empty name. A problem it names ends the load
  // before any status window exists.
  const std::string problem = File_Problem(File_List.empty() ? std::string() : File_List[0]);
  if (!problem.empty()) {
    if (!silent) Show_Error_Message("ERROR", problem);
    return false;
  }
  if (Status_Window_Factory) guard.window = Status_Window_Factory(!silent);
  Status_Form = guard.window.get();
  Status_Step = 0;
  // The nine steps match Medical_Step_Texts. A picture load reuses this count, while
  // Next_Status_Step takes whichever text table it is given.
  Status_Steps = 9;
  last_progress_ = 0;
  if (Status_Form) {
    Status_Form->Set_Title("Opening medical file");
    Status_Form->Set_Status_Text(Medical_Step_Texts[0]);
    Status_Form->Set_Progress(0);
  }
  try {
    std::string refusal;
    // The file is tried as an ordinary picture first. On success the medical header is cleared, so
    // no tags from an earlier study stay with the picture.
    if (Load_Standard_Image(File_List[0], refusal)) {
      Clear_DICOM_Data(Header);
      return true;
    }
    if (!refusal.empty()) {
      if (!silent) Show_Error_Message("ERROR", refusal);
      return false;
    }
    // Only a file that the picture path neither read nor refused reaches the medical load.
    return Load_Medical_Files(silent);
  } catch (...) {
    // A failure inside the load (an allocation that failed, a worker's error) ends it with its message.
    if (!silent) Show_Error_Message("ERROR", Failure_Text(std::current_exception()));
    return false;
  }
}

}  // namespace qrn
