// The study of medical files: the headers are checked and ordered into one volume, then each file's
// frames are read through its frame source.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Numeric_Unit.h"
#include "readers/analyze.h"
#include "readers/dicom.h"
#include "readers/reader_support.h"
#include "readers/regular_file.h"

namespace qrn {

namespace {

void Read_Header(const std::string& file_name, bool verbose, bool silent, TFile_Read& r) {
  r.file_name = file_name;
  r.text.clear();
  r.tables.Release_Frames();
  // A name that cannot be read as a file is refused as what it is (missing, a folder or FIFO, unreadable).
  r.tables.Refusal = File_Problem(file_name);
  if (!r.tables.Refusal.empty()) {
    r.header_ok = r.image_ok = false;
    return;
  }
  if (Is_Analyze_Header_File(file_name)) {
    // The Analyze reader resets only the fields its format carries: start from a clean record so a file
    // reads the same whatever was opened before.
    Clear_DICOM_Data(r.header, r.tables);
    Read_Analyze_Header(r.header_ok, r.image_ok, r.text, r.file_name, r.header, silent, r.tables);
    return;
  }
  Read_Image_Header(true, verbose, true, true, true, true, true, r.header, r.header_ok, r.image_ok, r.text, r.file_name,
                    silent, r.tables);
}

// The refusal text for a header, or nullptr when the file may be loaded. A reader that recognised its
// format and refused the file names the format and the reason; the DICOM text is for files taken as DICOM.
const char* Refusal(const TFile_Read& r) {
  if (!r.tables.Refusal.empty() && !(r.image_ok && r.header_ok)) return r.tables.Refusal.c_str();
  if (!r.image_ok) return "File has wrong DICOM format.";
  if (r.header.Elscint_Compressed) return "Elscint compressed files are not supported.";
  if (!r.header_ok) return "DICOM header segment has wrong format.";
  if (r.header.GE_Compressed || r.header.Packed_Map_Offset != 0)
    return "GE Genesis image with compressed or packed data: this software reads uncompressed GE Genesis images "
           "only.";
  return nullptr;
}

const char* const Integrity_Text = "File integrity failed. Files do not belong to one volume.";

bool Names(const std::string& text, const std::string& name) {
  return text.find("\"" + name + "\"") != std::string::npos;
}

// The refusal of a set of files, with the first file that breaks it and why on a line of its own.
std::string Set_Refusal(const std::string& why) { return std::string(Integrity_Text) + "\n" + why; }

std::string Pixels_Text(const DICOMdata& h) {
  return std::to_string(h.Samples_Per_Pixel) + (h.Signed_Pixels == 1 ? " signed" : "") +
         (h.Samples_Per_Pixel == 1 ? " sample" : " samples") + " of " + std::to_string(h.Bits_Allocated) + " bits";
}

// The photometric interpretation a header's Photometric stands for (3: RGB, and the colour
// interpretations the readers keep with it).
const char* Photometric_Name(int32_t photometric) {
  switch (photometric) {
    case 1: return "MONOCHROME1";
    case 2: return "MONOCHROME2";
    case 4: return "YBR_FULL";
    case Photometric_Palette: return "PALETTE COLOR";
    default: return "RGB";
  }
}

// Why file `broken` of `names` does not belong to the volume of the first file.
std::string Break_Text(const TSeries_Order& s, const std::vector<std::string>& names, const DICOMdata& first,
                       const DICOMdata& broken) {
  const std::string file = "File \"" + names[s.Breaking] + "\"", other = " than \"" + names[0] + "\"";
  switch (s.Break) {
    case TSeries_Break::Series: return file + " belongs to another series" + other + ".";
    case TSeries_Break::Image_Size:
      return file + " has another image size" + other + ": " + std::to_string(broken.Dimension_X) + " x " +
             std::to_string(broken.Dimension_Y) + " pixels, not " + std::to_string(first.Dimension_X) + " x " +
             std::to_string(first.Dimension_Y) + ".";
    case TSeries_Break::Sample_Layout:
      return file + " has another sample layout" + other + ": " + Pixels_Text(broken) + " per pixel, not " +
             Pixels_Text(first) + ".";
    case TSeries_Break::Photometric:
      return file + " has another photometric interpretation" + other + ": " + Photometric_Name(broken.Photometric) +
             ", not " + Photometric_Name(first.Photometric) + ".";
    case TSeries_Break::Orientation:
      if (!s.Oriented) return file + " has a slice orientation and \"" + names[0] + "\" has none.";
      if (Gives_Slice_Normal(broken)) return file + " has another slice orientation" + other + ".";
      // Of a series whose first file has one: a file that gives none has no place among its slices.
      return file + (broken.Position_Given ? " has no slice orientation." : " has no slice position or orientation.");
    case TSeries_Break::Position: return file + " has a slice position that is no finite number.";
    case TSeries_Break::None: break;
  }
  return file + ".";
}

// The message of a refused file `name`. A name that is no readable file is reported as such (the text names
// it); any other refusal is named after the file, and that of a file of a set is shown under the set's.
std::string Refusal_Message(const std::string& name, const std::string& refusal, bool of_set) {
  if (Names(refusal, name)) return refusal;
  const std::string named = "File \"" + name + "\": " + refusal;
  return of_set ? Set_Refusal(named) : named;
}

// True (after the message, unless silent) when file `name` is refused.
bool Refuse(T_DICOM_Data& d, const TFile_Read& r, const std::string& name, bool of_set, bool silent) {
  const char* text = Refusal(r);
  if (text && !silent) d.Show_Error_Message("ERROR", Refusal_Message(name, text, of_set));
  return text != nullptr;
}

// The one message of a load whose files hold pixel data that are not decoded, naming the compressions
// their transfer syntaxes give.
std::string Not_Decoded_Text(const std::vector<const TFile_Read*>& files) {
  constexpr size_t Named = 3;
  std::string names, compressions;
  for (size_t i = 0; i < files.size() && i < Named; ++i) names += (i ? ", \"" : "\"") + files[i]->file_name + "\"";
  if (files.size() > Named) names += " and " + std::to_string(files.size() - Named) + " more";
  std::vector<std::string> seen;
  for (const TFile_Read* f : files) {
    const std::string& c = f->header.Compression_Name;
    if (c.empty() || std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    compressions += (compressions.empty() ? " (" : ", ") + c;
  }
  if (!compressions.empty()) compressions += ")";
  return (files.size() == 1 ? "Image data of file " + names + " are" : "Image data of files " + names + " are") +
         " compressed in a form this program does not decode" + compressions + "; " +
         (files.size() == 1 ? "its" : "their") + " slices stay black.";
}

// Why a file that failed to open cannot be read; "not found" when it can be opened again by now.
std::string Open_Problem(const std::string& file_name) {
  const std::string problem = File_Problem(file_name);
  return problem.empty() ? "File \"" + file_name + "\" not found." : problem;
}

// Frames of a load that could not be read, one entry per reason the frame source gave.
struct TFrame_Failure {
  std::string reason;
  std::vector<const TFile_Read*> files;  // in the order their frames were met
  int64_t frames = 0;
};

void Note_Frame_Failure(std::vector<TFrame_Failure>& failures, const std::string& reason, const TFile_Read* file) {
  auto it = std::find_if(failures.begin(), failures.end(), [&](const TFrame_Failure& f) { return f.reason == reason; });
  if (it == failures.end()) it = failures.insert(failures.end(), TFrame_Failure{reason, {}, 0});
  if (std::find(it->files.begin(), it->files.end(), file) == it->files.end()) it->files.push_back(file);
  ++it->frames;
}

// The one message of a reason: the format, the first file, how many more share it and how many frames.
std::string Frame_Failure_Text(const TFrame_Failure& f, const TFrame_Format& format) {
  const size_t more = f.files.size() - 1;
  const TFile_Read& first = *f.files.front();
  const bool jpeg = Frame_Encoding_Of(first.header, format) == TFrame_Encoding::Lossless_JPEG;
  std::string text = (jpeg ? "Lossless JPEG data of file \"" : "Image data of file \"") + first.file_name + "\"";
  if (more > 0) text += " and " + std::to_string(more) + (more == 1 ? " more file" : " more files");
  text += " are incomplete: " + std::to_string(f.frames) + (f.frames == 1 ? " frame" : " frames") +
          " could not be read. " + f.reason;
  return text + (more > 0 ? " The missing parts stay empty." : " The missing part stays empty.");
}

// The message of files at one slice position: the first pair, and how many more slices repeat a position.
std::string Tie_Text(const TSeries_Order& s, const std::vector<std::string>& names) {
  std::string text = "Files \"" + names[s.Tie.first] + "\" and \"" + names[s.Tie.second] + "\" lie at one slice position";
  if (s.Ties > 1) {
    const int32_t more = s.Ties - 1;
    text += "; " + std::to_string(more) + (more == 1 ? " more slice repeats" : " more slices repeat") + " a position";
  }
  return text + ". Each file is shown as a slice of its own.";
}

// How far file `step.After` lies from `step.Before` against the frames between them, as "\"B\" lies ..."
std::string Step_Text(const TFile_Spacing& files, const TFile_Step& step, const std::vector<std::string>& names) {
  return "\"" + names[step.After] + "\" lies " + Format_General(step.Distance, 6) + " mm past \"" +
         names[step.Before] + "\", not " + Format_General(step.Frames * files.Spacing, 6) + " mm (" +
         std::to_string(step.Frames) + (step.Frames == 1 ? " frame" : " frames") + " of " +
         Format_General(files.Spacing, 6) + " mm).";
}

// Later names of a file given more than once are left out of `names`; returns the first such name
// and how many were left out.
std::pair<std::string, size_t> Drop_Repeated_Names(std::vector<std::string>& names) {
  std::vector<std::string> kept;
  std::pair<std::string, size_t> dropped{"", 0};
  std::unordered_set<std::string> seen;
  for (std::string& name : names) {
    if (!seen.insert(name).second) {
      if (dropped.second++ == 0) dropped.first = name;
      continue;
    }
    kept.push_back(std::move(name));
  }
  names.swap(kept);
  return dropped;
}

std::vector<const DICOMdata*> Headers_Of(const std::vector<TFile_Read>& reads, size_t count) {
  std::vector<const DICOMdata*> headers;
  for (size_t i = 0; i < count; ++i) headers.push_back(&reads[i].header);
  return headers;
}

std::string Scale_Text(const TScale& s) {
  return "slope " + Format_General(s.slope, 6) + ", intercept " + Format_General(s.intercept, 6);
}

// The scale frame `frame` of file `r` was stored in: its own, else the file's.
TScale Frame_Scale_Of(const TFile_Read& r, int32_t frame) {
  TScale s;
  r.tables.Frame_Scale(frame, r.header, s.slope, s.intercept);
  return s;
}

// What the user is told of files of other pixel spacings than the first (in the order given): the first
// such file; empty when they all agree.
std::string Spacing_Text(const std::vector<TFile_Read>& reads, size_t count) {
  const DICOMdata& first = reads[0].header;
  for (size_t i = 1; i < count && i < reads.size(); ++i) {
    const DICOMdata& h = reads[i].header;
    if (h.Voxel_Size_X == first.Voxel_Size_X && h.Voxel_Size_Y == first.Voxel_Size_Y) continue;
    return "File \"" + reads[i].file_name + "\" has another pixel spacing than \"" + reads[0].file_name + "\" (" +
           Format_General(h.Voxel_Size_Y, 6) + " x " + Format_General(h.Voxel_Size_X, 6) + " mm, not " +
           Format_General(first.Voxel_Size_Y, 6) + " x " + Format_General(first.Voxel_Size_X, 6) +
           " mm); the first file's is used.";
  }
  return std::string();
}

}  // namespace

bool T_DICOM_Data::Bring_To_One_Scale(const TSlice_Load& load, std::string& text, DICOMdata& scale) {
  text.clear();
  if (load.Reads.empty() || Dimension_Z < 1) return false;
  const TSlice_Read first = load.Reads[0];
  const TScale first_scale = Frame_Scale_Of(*first.File, first.Frame);
  const TFile_Read* other_file = nullptr;  // the first file (in the order read) whose scale is not the first's
  TSlice_Read other_frame{};               // the first frame whose scale is not its file's first frame's
  bool negative = false;
  for (size_t k = 0; k < load.Reads.size(); ++k) {
    const TSlice_Read r = load.Reads[k];
    const TScale s = Frame_Scale_Of(*r.File, r.Frame);
    negative = negative || s.slope < 0.0;
    if (!other_file && Frame_Scale_Of(*r.File, 0) != Frame_Scale_Of(*first.File, 0)) other_file = r.File;
    if (!other_frame.File && s != Frame_Scale_Of(*r.File, 0)) other_frame = r;
  }
  if (!other_file && !other_frame.File && !negative) return false;
  // One scale for all, or each slice's (a slice no read fills keeps the first read's): a list of slices
  // costs no more than the frame tables or files that give them their scales.
  std::vector<TScale> scales(1, first_scale);
  if (other_file || other_frame.File) {
    scales.assign(size_t(Dimension_Z), first_scale);
    for (size_t k = 0; k < load.Reads.size(); ++k) {
      const TSlice_Read r = load.Reads[k];
      if (r.Slice >= 0 && r.Slice < Dimension_Z) scales[size_t(r.Slice)] = Frame_Scale_Of(*r.File, r.Frame);
    }
  }
  TScale common;
  bool rounded = false;
  const bool brought = Rescale_Voxels(scales, !other_file, common, rounded);
  if (brought) {
    scale.Rescale_Slope = float(common.slope);
    scale.Rescale_Intercept = float(common.intercept);
  }
  if (other_file) {
    text = "File \"" + other_file->file_name + "\" has another rescale than \"" + first.File->file_name + "\" (" +
           Scale_Text(Frame_Scale_Of(*other_file, 0)) + ", not " + Scale_Text(Frame_Scale_Of(*first.File, 0)) +
           "); " +
           (brought ? "every slice's values are brought to one scale (" + Scale_Text(common) + ")."
                    : "the values cannot be brought to one scale without loss and are shown as stored.");
  } else if (rounded) {
    // Frames of one file in scales of their own are the rule in some formats: said only when they lose
    // something on one scale.
    const TSlice_Read& f = other_frame.File ? other_frame : first;
    text = "File \"" + f.File->file_name + "\" has another rescale for frame " + std::to_string(f.Frame + 1) +
           " than for its first (" + Scale_Text(Frame_Scale_Of(*f.File, f.Frame)) + ", not " +
           Scale_Text(Frame_Scale_Of(*f.File, 0)) + "); no whole factor joins them: every slice's values are "
           "brought to one scale (" + Scale_Text(common) + "), rounded to its steps.";
  } else if (!brought) {
    // Samples that are not rescaled here (colour, MONOCHROME1).
    const TSlice_Read& f = other_frame.File ? other_frame : first;
    text = "File \"" + f.File->file_name + "\" has " +
           (other_frame.File ? "another rescale for frame " + std::to_string(f.Frame + 1) + " than for its first ("
                             : std::string("a negative rescale slope (")) +
           Scale_Text(Frame_Scale_Of(*f.File, f.Frame)) + "); its values are shown as stored.";
  }
  return brought;
}

TFrame_Format T_DICOM_Data::Frame_Format() const {
  TFrame_Format f;
  f.Dimension_X = Dimension_X;
  f.Dimension_Y = Dimension_Y;
  f.Bits_Allocated = Bits_Allocated;
  f.Samples_Per_Pixel = Samples_Per_Pixel;
  f.Sample_Bytes = Sample_Bytes;
  f.Slice_Bytes = Slice_Bytes;
  f.Frame_Bytes = Frame_Bytes;
  f.Signed_Data = Signed_Data;
  return f;
}

void T_DICOM_Data::Say_Shown_Part(const std::vector<TFile_Read>& reads, const TSeries_Order& series, size_t count,
                                  size_t file_count) {
  const TFile_Read* first = nullptr;
  size_t more = 0;
  for (size_t i = 0; i < count; ++i) {
    const TFile_Read& r = reads[file_count < 2 ? 0 : series.Order[i]];
    if (r.header.Shown_Part.empty()) continue;
    if (first)
      ++more;
    else
      first = &r;
  }
  if (!first) return;
  std::string text = "File \"" + first->file_name + "\" holds more than one volume: " + first->header.Shown_Part + " is shown";
  if (more > 0) text += "; " + std::to_string(more) + (more == 1 ? " more file holds" : " more files hold") + " more too";
  Show_Error_Message("ERROR", text + ".");
}

bool T_DICOM_Data::Check_Series(bool silent, std::vector<TFile_Read>& reads, TSeries_Order& series) {
  const size_t n = File_List.size();
  reads.resize(n);
  for (size_t i = 0; i < n; ++i) {
    bool refused = silent && (Is_Analyze_Header_File(File_List[i]) || !Analyze_Header_Beside(File_List[i]).empty());
    if (!refused) {
      Read_Header(File_List[i], false, silent, reads[i]);
      // A header whose image data lie in a file of their own that cannot be read (an Analyze .img) is the
      // file that breaks the set, before any series comparison names another one.
      TFile_Read& r = reads[i];
      if (Refusal(r) == nullptr && r.file_name != File_List[i]) {
        const std::string problem = File_Problem(r.file_name);
        if (!problem.empty()) {
          r.tables.Refusal = problem;
          r.image_ok = false;
        }
      }
      refused = Refusal(r) != nullptr;
    }
    if (refused) {
      // The first file that breaks the set is named: an earlier one of another volume, else this one.
      const TSeries_Order so_far = Order_Series(Headers_Of(reads, i));
      Same_Series = so_far.Same_Series;
      if (!Same_Series && !silent)
        Show_Error_Message("ERROR",
                           Set_Refusal(Break_Text(so_far, File_List, reads[0].header, reads[so_far.Breaking].header)));
      else
        Refuse(*this, reads[i], File_List[i], true, silent);
      return false;
    }
    Show_Item_Progress(int32_t(i), int32_t(n));
  }
  series = Order_Series(Headers_Of(reads, n));
  Same_Series = series.Same_Series;
  if (!Same_Series) {
    if (!silent)
      Show_Error_Message("ERROR",
                         Set_Refusal(Break_Text(series, File_List, reads[0].header, reads[series.Breaking].header)));
    return false;
  }
  Spacing_Z = series.Spacing;
  if (!series.Oriented) {
    // No normal to order them by: the files stay in the order given, a slice thickness apart.
    const double thickness = reads[0].header.Voxel_Size_Z;
    if (thickness > 0.0 && std::isfinite(thickness)) Spacing_Z = thickness;
  }
  if (silent) return true;
  if (!series.Oriented) {
    Show_Error_Message("ERROR", "Files have no slice orientation, the first is \"" + File_List[0] +
                                    "\": the slices are stacked in the order the files were given.");
  } else {
    // Files of several frames are checked by the frames between them; their slices follow one another.
    const TFile_Spacing files = Check_File_Spacing(Headers_Of(reads, n), series);
    if (files.Checked) {
      if (files.Overlap.Found)
        Show_Error_Message("ERROR", "Files \"" + File_List[files.Overlap.Before] + "\" and \"" +
                                        File_List[files.Overlap.After] + "\" overlap: " +
                                        Step_Text(files, files.Overlap, File_List) +
                                        " Each frame is shown as a slice of its own.");
      if (files.Gap.Found)
        Show_Error_Message("ERROR", "Volume interrupted. Slices are missing: file " +
                                        Step_Text(files, files.Gap, File_List));
      return true;
    }
    if (series.Ties > 0) Show_Error_Message("ERROR", Tie_Text(series, File_List));
  }
  if (series.Gaps > 0) Show_Error_Message("ERROR", "Volume interrupted. Slices are missing.");
  return true;
}

bool T_DICOM_Data::Set_Up_Volume(const TFile_Read& first, size_t file_count, bool silent) {
  const DICOMdata& h = first.header;
  Dimension_Z = file_count == 1 ? std::max<int32_t>(h.Dimension_Z, 1) : int32_t(file_count);
  if (file_count == 1) Spacing_Z = h.Voxel_Size_Z;
  Dimension_X = h.Dimension_X;
  Dimension_Y = h.Dimension_Y;
  Spacing_X = h.Voxel_Size_X;
  Spacing_Y = h.Voxel_Size_Y;
  Bits_Allocated = h.Bits_Allocated;
  // Palette indices are shown as the colours of their table: one stored sample, three in the volume.
  const bool palette = h.Photometric == Photometric_Palette;
  Samples_Per_Pixel = palette ? 3 : h.Samples_Per_Pixel;
  Bits_Per_Pixel = 0;
  Signed_Data = h.Signed_Pixels == 1;
  if (Dimension_X < 1 || Dimension_Y < 1 || Bits_Allocated < 1 || Samples_Per_Pixel < 1) {
    if (!silent) Show_Error_Message("ERROR", "Not enough bitmap data.");
    return false;
  }
  // Every size is computed checked: a frame past what one allocation step can address refuses the file.
  const int64_t sample_bytes = (int64_t(Bits_Allocated) + 7) / 8;
  int64_t pixels = 0, bits = 0, frame = 0, slice = 0, pixel_bits = 0;
  const bool fits = Checked_Mul(Bits_Allocated, Samples_Per_Pixel, pixel_bits) &&
                    pixel_bits <= std::numeric_limits<int32_t>::max() &&
                    Checked_Product({Dimension_X, Dimension_Y}, pixels) && Checked_Mul(pixels, Bits_Allocated, bits) &&
                    Checked_Product({(bits + 7) / 8, palette ? 1 : Samples_Per_Pixel}, slice) &&
                    Checked_Product({pixels, sample_bytes, Samples_Per_Pixel}, frame) &&
                    frame <= std::numeric_limits<int32_t>::max() && slice <= std::numeric_limits<int32_t>::max();
  if (!fits) {
    if (!silent)
      Show_Error_Message("ERROR", "Image size of file \"" + first.file_name +
                                      "\" is too large: " + std::to_string(Dimension_X) + " x " +
                                      std::to_string(Dimension_Y) + " pixels of " + std::to_string(Samples_Per_Pixel) +
                                      " x " + std::to_string(Bits_Allocated) + " bits.");
    return false;
  }
  Bits_Per_Pixel = int32_t(pixel_bits);
  Slice_Bytes = int32_t(slice);
  Sample_Bytes = int32_t(sample_bytes);
  Frame_Bytes = int32_t(frame);
  return true;
}

void T_DICOM_Data::Bound_Spacings(bool silent) {
  for (double* s : {&Spacing_X, &Spacing_Y, &Spacing_Z})
    if (std::isnan(*s) || *s < 0.0) *s = 1.0;
  // The axes that make the display grid: X and Y, and Z for a volume. Positive spacings that differ by
  // more than Spacing_Proportion_Limit would stretch the grid past what a viewer can draw; an infinite
  // one is no size at all.
  std::vector<double*> axes = {&Spacing_X, &Spacing_Y};
  if (Dimension_Z > 1)
    axes.push_back(&Spacing_Z);
  else if (std::isinf(Spacing_Z))
    Spacing_Z = 1.0;
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  for (double* s : axes)
    if (*s > 0.0) {
      lo = std::min(lo, *s);
      hi = std::max(hi, *s);
    }
  if (hi == 0.0 || (std::isfinite(hi) && hi <= lo * Spacing_Proportion_Limit)) return;
  if (!silent) {
    std::string sizes;
    for (double* s : axes) sizes += (sizes.empty() ? "" : " x ") + Format_General(*s, 6);
    Show_Error_Message("ERROR", "Voxel size " + sizes + " mm is out of proportion; 1 mm is used instead.");
  }
  for (double* s : axes)
    if (*s > 0.0) *s = 1.0;  // an unknown (zero) spacing stays unknown
}

bool T_DICOM_Data::Bound_Slices(const std::vector<TFile_Read>& reads, const TSeries_Order& series, size_t count,
                                bool silent, std::vector<int32_t>& frames) {
  const TFrame_Format format = Frame_Format();
  const bool one_file = File_List.size() < 2;
  frames.assign(count, 1);
  const TFile_Read* unopened = nullptr;  // the first file of a series that could not be opened
  size_t opened = 0;
  int64_t undecoded_room = Undecoded_Allowance;  // shared by the files of the load
  for (size_t i = 0; i < count; ++i) {
    const TFile_Read& r = reads[one_file ? 0 : series.Order[i]];
    const TFrame_Source source(r.file_name, r.header, r.tables, format, silent);
    // A file that cannot be opened (e.g. the data file a header names is missing) ends the load: a single
    // file before the volume is made (its header alone would size it), a file of a series where its slice
    // comes.
    if (!source.Ok()) {
      if (!one_file) {
        if (!unopened) unopened = &r;
        continue;
      }
      if (!silent) Show_Error_Message("ERROR", Open_Problem(r.file_name));
      return false;
    }
    ++opened;
    const TFrame_Source::TFill fill =
        source.Frame_Fill(one_file ? Dimension_Z : std::max(r.header.Dimension_Z, 1), undecoded_room);
    undecoded_room -= fill.Undecoded_Bytes;
    if (fill.Frames < 1) {
      if (!silent)
        Show_Error_Message("ERROR", "Image data of file \"" + r.file_name +
                                        "\" are too short: " + std::to_string(fill.Declared_Bytes) +
                                        " bytes declared, " + std::to_string(fill.Present_Bytes) + " bytes present.");
      return false;
    }
    if (!fill.Complete) Note_Damaged(r.file_name);
    frames[i] = fill.Frames;
    if (one_file) Dimension_Z = fill.Frames;
  }
  if (unopened && opened == 0) {
    if (!silent) Show_Error_Message("ERROR", Open_Problem(unopened->file_name));
    return false;
  }
  return true;
}

bool T_DICOM_Data::Stack_Series_Frames(const std::vector<TFile_Read>& reads, const TSeries_Order& series,
                                       const std::vector<int32_t>& frames, std::vector<int32_t>& first_slice,
                                       bool silent) {
  int64_t slices = 0;
  bool several = false;
  for (size_t i = 0; i < frames.size(); ++i) {
    first_slice[i] = int32_t(slices);
    slices += frames[i];
    several = several || frames[i] > 1;
    if (slices > std::numeric_limits<int32_t>::max()) {
      if (!silent)
        Show_Error_Message("ERROR", "The files hold too many frames for one volume, the first is \"" + File_List[0] +
                                        "\": " + std::to_string(slices) + " frames or more.");
      return false;
    }
  }
  if (!several) return true;  // one slice a file: the slices and spacing of the series order stand
  Dimension_Z = int32_t(slices);
  // A file's frames lie its slice spacing apart; without one, its share of the distance between files.
  const DICOMdata& first = reads[series.Order[0]].header;
  if (first.Voxel_Size_Z > 0.0 && std::isfinite(first.Voxel_Size_Z))
    Spacing_Z = first.Voxel_Size_Z;
  else if (Spacing_Z > 0.0)
    Spacing_Z /= frames[0];
  return true;
}

void T_DICOM_Data::Note_Damaged(const std::string& file_name) {
  if (std::find(damaged_files_.begin(), damaged_files_.end(), file_name) == damaged_files_.end())
    damaged_files_.push_back(file_name);
}

bool T_DICOM_Data::Read_Slices(TSlice_Load& load, bool& frames_emptied) {
  load.Format = Frame_Format();
  load.Slices = Dimension_Z;
  load.Volume = Volume_Data;
  TSlice_Outcomes outcomes;
  // A damaged frame ends the reading of its file: the file's later frames stay empty. Lossless JPEG
  // frames are streams of their own: one that fails is reported by kind and the others are kept.
  const TFile_Read* damaged = nullptr;
  std::vector<std::pair<int32_t, int32_t>> emptied;  // runs of consecutive slices: first, count
  std::vector<TFrame_Failure> failures;
  const TFile_Read* encoded_file = nullptr;  // the file whose encoding own_stream tells
  bool own_stream = false;                   // its frames are lossless JPEG streams of their own
  size_t next_progress = 0;
  const size_t progress_step = std::max<size_t>(load.Reads.size() / 400, 1);
  auto consume = [&](size_t k, const TSlice_Read_Outcome& out) {
    const TSlice_Read read = load.Reads[k];
    const std::vector<TMessage_Request>& messages = outcomes.Messages(k, out);
    if (read.File == damaged) {
      if (!emptied.empty() && emptied.back().first + emptied.back().second == read.Slice)
        ++emptied.back().second;
      else
        emptied.push_back({read.Slice, 1});
      return true;
    }
    for (const TMessage_Request& m : messages) Note_Frame_Failure(failures, m.text, read.File);
    if (!out.Opened) {  // e.g. the data file that a header names is missing: the load ends
      if (!load.Silent) Show_Error_Message("ERROR", Open_Problem(read.File->file_name));
      return false;
    }
    Minimum_Value = std::min(Minimum_Value, out.Minimum);
    Maximum_Value = std::max(Maximum_Value, out.Maximum);
    // The bar moves in a few hundred steps at most, so a read costs no more than a comparison here.
    if (k >= next_progress || k + 1 == load.Reads.size()) {
      Show_Item_Progress(read.Slice, Dimension_Z);
      next_progress = k + progress_step;
    }
    if (read.File != encoded_file) {
      encoded_file = read.File;
      own_stream = Frame_Encoding_Of(read.File->header, load.Format) == TFrame_Encoding::Lossless_JPEG;
    }
    if (!out.Complete && (!own_stream || messages.empty())) {
      if (!own_stream) damaged = read.File;
      Note_Damaged(read.File->file_name);
    }
    return true;
  };
  const bool read = Run_Slice_Load(load, outcomes, consume);
  if (!load.Silent)
    for (const TFrame_Failure& f : failures) Show_Error_Message("ERROR", Frame_Failure_Text(f, load.Format));
  if (!read) return false;
  for (const auto& [z, count] : emptied)
    std::fill_n(Volume_Data + int64_t(z) * Frame_Bytes, int64_t(count) * Frame_Bytes, uint8_t(0));
  frames_emptied = !emptied.empty();
  return true;
}

bool T_DICOM_Data::Load_Medical_Files(bool silent) {
  Status_Steps = 9;
  Status_Step = 0;
  Same_Series = true;
  damaged_files_.clear();
  Minimum_Value = 65536;
  Maximum_Value = -65536;
  const auto [repeated, repeats] = Drop_Repeated_Names(File_List);
  if (repeats > 0 && !silent)
    Show_Error_Message("ERROR", repeats == 1 ? "File \"" + repeated + "\" was given twice; it is read once."
                                             : "Files were given more than once, the first is \"" + repeated +
                                                   "\"; each file is read once (" + std::to_string(repeats) +
                                                   " names left out).");
  const size_t n = File_List.size();
  std::vector<TFile_Read> reads;  // headers of the check pass, kept for the reading pass
  TSeries_Order series;
  if (n < 2) {
    reads.resize(1);
    series.Order = {0};
    series.Positions = {0.0};
  } else if (!Check_Series(silent, reads, series)) {
    return false;
  }

  Next_Status_Step(Medical_Step_Texts, 9);
  TFile_Read* last = nullptr;  // the last file in slice order that was not refused
  bool last_refused = false;
  size_t files_read = 0;  // files in slice order up to the refused one
  for (size_t i = 0; i < series.Order.size(); ++i) {
    const size_t f = series.Order[i];
    TFile_Read& r = reads[n < 2 ? 0 : f];
    // The check pass already read every header of a series; only the last file in slice order is read
    // again, for its information text. Its refusal is shown where its slice would have been read.
    if (n < 2 || i + 1 == series.Order.size()) {
      Read_Header(File_List[f], true, silent, r);
      if (i == 0 && Refuse(*this, r, File_List[f], n > 1, silent)) return false;
      if (Refusal(r)) {
        last_refused = true;
        break;
      }
    }
    if (r.header.Photometric == 1) Inverted_Data = true;
    Bits_Stored = r.header.Bits_Stored;
    last = &r;
    ++files_read;
    if (i == 0 && !Set_Up_Volume(r, n, silent)) return false;
  }
  // The volume holds what its files can fill, never more than a header declares.
  std::vector<int32_t> frames;
  if (!Bound_Slices(reads, series, files_read, silent, frames)) return false;
  // Every frame of every file of a series is a slice: a file's frames follow one another from its place.
  std::vector<int32_t> first_slice(files_read, 0);
  if (n > 1 && !Stack_Series_Frames(reads, series, frames, first_slice, silent)) return false;
  Bound_Spacings(silent);
  if (!Allocate_Volume(true)) throw std::bad_alloc();

  TSlice_Load load;
  std::vector<const TFile_Read*> not_decoded;
  for (size_t i = 0; i < files_read; ++i) {
    const TFile_Read& r = reads[n < 2 ? 0 : series.Order[i]];
    if (Frame_Encoding_Of(r.header, Frame_Format()) == TFrame_Encoding::Not_Decoded) not_decoded.push_back(&r);
    // Slices of this file: all frames of a single file, else its frames from its place in the series.
    int32_t z_first = 0, z_count = Dimension_Z;
    if (n > 1) {
      z_count = frames[i];
      z_first = first_slice[i];
    }
    if (silent) z_count = std::min(z_count, 1);
    load.Reads.Add({&r, 0, z_first}, z_count);
  }

  const bool volume = !silent && Dimension_Z > 1 && Previews_Fit(Dimension_X, Dimension_Y, Dimension_Z, Frame_Bytes);
  if (volume) {
    load.Axial = &Preview_Axial;
    load.Coronal = &Preview_Coronal;
    load.Sagittal = &Preview_Sagittal;
  }
  load.Silent = silent;
  bool frames_emptied = false;
  if (!Read_Slices(load, frames_emptied)) return false;
  if (last_refused) {
    Refuse(*this, reads[series.Order.back()], File_List[series.Order.back()], n > 1, silent);
    return false;
  }
  Header = last->header;
  Header_Text = std::move(last->text);  // a long header's text is not copied
  // Slices of other scales, and files of other pixel spacings, are told in one message.
  std::string scale_text;
  const bool rescaled = Bring_To_One_Scale(load, scale_text, Header);
  const std::string spacing_text = n > 1 ? Spacing_Text(reads, files_read) : std::string();
  if (!silent && !(scale_text.empty() && spacing_text.empty()))
    Show_Error_Message("ERROR", scale_text + (scale_text.empty() || spacing_text.empty() ? "" : " ") + spacing_text);
  if (!not_decoded.empty() && !silent) Show_Error_Message("ERROR", Not_Decoded_Text(not_decoded));
  if (!silent) Say_Shown_Part(reads, series, files_read, n);
  if (!damaged_files_.empty() && !silent) {
    const std::string first = "\"" + damaged_files_.front() + "\"";
    Show_Error_Message("ERROR", damaged_files_.size() == 1
                                    ? "Image data of file " + first + " are incomplete; the missing part stays empty."
                                    : "Image data of " + std::to_string(damaged_files_.size()) +
                                          " files are incomplete, the first is " + first +
                                          "; the missing parts stay empty.");
  }

  Next_Status_Step(Medical_Step_Texts, 9);
  Is_Volume = volume;
  if (Is_Volume) {
    // The previews were gathered while the slices were read; the frames a damaged file left empty
    // had been read too, and slices brought to another scale changed since, so then they are gathered
    // again from the voxels as they stand.
    Next_Status_Step(Medical_Step_Texts, 9);
    if (frames_emptied || rescaled) Calculate_Preview_Planes();
    Next_Status_Step(Medical_Step_Texts, 9);
    Next_Status_Step(Medical_Step_Texts, 9);
  }
  Calculate_Display_Size();
  if (Is_Volume && Textures_Available && Texture_Builder) Texture_Builder(*this);
  return true;
}

}  // namespace qrn
