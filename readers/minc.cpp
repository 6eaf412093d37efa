#include "readers/minc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/reader_support.h"

namespace qrn {

namespace {

constexpr uint32_t MINC_Signature = 0x43444601;         // "CDF" and 1: the classic layout
constexpr uint32_t MINC_Wide_Signature = 0x43444602;    // "CDF" and 2: the same with 64-bit variable offsets
constexpr uint32_t Tag_Dimensions = 10, Tag_Variables = 11, Tag_Attributes = 12;

// Bytes of one value of a netCDF type, 0 for a type outside 1 to 6.
int64_t Type_Size(uint32_t type) {
  switch (type) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4:
    case 5: return 4;
    case 6: return 8;
    default: return 0;
  }
}

const char* const Terminal_Error_Text = "Terminal error reading netCDF/MINC header";

int64_t Padded(int64_t n) { return (n + 3) / 4 * 4; }

// An axis of the image: its dimension's name and length, the step and start of the variable of that name.
struct TAxis {
  std::string Name;
  int64_t Length = 0;
  double Step = 0, Start = 0;
  bool Has_Step = false;
};

// Where a name lies in the file: what the walk keeps of names, instead of copies of them.
struct TName_At {
  int64_t At = 0;
  uint32_t Length = 0;
};

// What the walk keeps of one dimension.
struct TDimension {
  TName_At Name;
  uint32_t Length = 0;
};

// The header walk: every word and every length checked against the bytes left in the file.
class TNetCDF_Walk {
 public:
  TNetCDF_Walk(TRead_Window& w, bool silent) : w_(w), silent_(silent) {}

  bool Ok() const { return ok_; }
  int64_t Position() const { return pos_; }
  int64_t Size() const { return w_.Size(); }
  void Seek(int64_t at) { pos_ = at; }

  uint32_t Word() {
    uint32_t v = 0;
    if (!ok_ || !Read_U32_At(w_, pos_, false, v)) return Fail();
    pos_ += 4;
    return v;
  }

  // A count of items that each take at least `item_bytes` bytes.
  int64_t Count(int64_t item_bytes) {
    const int64_t n = Word();
    if (ok_ && n * item_bytes > w_.Size() - pos_) return Fail();
    return n;
  }

  // Passes over a name, giving where it lies.
  TName_At Name_At() {
    const int64_t n = Word();
    if (!ok_) return {};
    if (n < 1) {
      Say_Once(Short_Name, "Terminal error reading netCDF/MINC header (String length < 1)");
      return {};
    }
    if (n > w_.Size() - pos_) {
      Fail();
      return {};
    }
    const TName_At name{pos_, uint32_t(n)};
    pos_ += Padded(n);
    return name;
  }

  std::string Text_Of(const TName_At& name) { return name.Length ? Text_At_Pos(name.At, name.Length) : std::string(); }

  bool Name_Is(const TName_At& name, std::string_view text) {
    return name.Length == text.size() && Text_Of(name) == text;
  }

  // A message of the walk, shown once per read however many entries give it.
  enum TNote { Short_Name, Unknown_Step_Type, Note_Count };
  void Say_Once(TNote note, const char* text) {
    if (said_[note]) return;
    said_[note] = true;
    Show_Reader_Message(text, silent_);
  }

  // Skips `n` values of `size` bytes and their padding.
  void Skip_Values(int64_t n, int64_t size) {
    if (!ok_) return;
    if (n < 0 || size < 1 || n > (w_.Size() - pos_) / size) {
      Fail();
      return;
    }
    pos_ += Padded(n * size);
  }

  // The first value of an attribute as a double; `type` must be 6.
  double Double_At(int64_t at) { return F64_At(w_, at, false); }

  // A number of netCDF type `type` (1 and 3 to 6) at `at`; false when it lies past the file's end or the
  // type holds no number.
  bool Number_At(int64_t at, uint32_t type, double& v) {
    switch (type) {
      case 1: {
        uint8_t b = 0;
        if (!Read_U8_At(w_, at, b)) return false;
        v = int8_t(b);
        return true;
      }
      case 3: {
        int16_t i = 0;
        if (!Read_I16_At(w_, at, false, i)) return false;
        v = i;
        return true;
      }
      case 4: {
        int32_t i = 0;
        if (!Read_I32_At(w_, at, false, i)) return false;
        v = i;
        return true;
      }
      case 5: {
        float f = 0;
        if (!Read_F32_At(w_, at, false, f)) return false;
        v = f;
        return true;
      }
      case 6: return Read_F64_At(w_, at, false, v);
      default: return false;
    }
  }

  std::string Text_At_Pos(int64_t at, int64_t n) {
    std::string s(static_cast<size_t>(n), '\0');
    if (!Read_Bytes_At(w_, at, s.data(), n)) return std::string();
    return s;
  }

  uint32_t Fail() {
    ok_ = false;
    return 0;
  }

 private:
  TRead_Window& w_;
  bool silent_;
  int64_t pos_ = 0;
  bool ok_ = true;
  bool said_[Note_Count] = {};
};

// What the walk reads of one variable; only the image variable keeps its dimension ids.
struct TVariable {
  TName_At Name;
  std::vector<uint32_t> Dimension_Ids;
  uint32_t Type = 0;
  int64_t Begin = 0;
  double Step = 0, Start = 0;
  bool Has_Step = false, Has_Start = false;
  std::string Sign_Type;
  // The image's valid range: the stored values its image-min and image-max stand for.
  double Valid_Min = 0, Valid_Max = 0;
  bool Has_Valid_Min = false, Has_Valid_Max = false;
};

// An attribute list (tag 12, or absent: two zero words). Step, start and sign type go to `var`.
void Read_Attributes(TNetCDF_Walk& walk, TVariable* var) {
  const uint32_t tag = walk.Word();
  const int64_t count = walk.Count(12);
  if (!walk.Ok()) return;
  if (tag != Tag_Attributes && !(tag == 0 && count == 0)) {
    walk.Fail();
    return;
  }
  for (int64_t i = 0; i < count && walk.Ok(); ++i) {
    const TName_At name = walk.Name_At();
    const uint32_t type = walk.Word();
    const int64_t n = walk.Word();
    const int64_t values = walk.Position();
    if (!walk.Ok()) return;
    if (Type_Size(type) == 0) {
      walk.Fail();
      return;
    }
    walk.Skip_Values(n, Type_Size(type));
    if (!var || !walk.Ok()) continue;
    const bool step = walk.Name_Is(name, "step");
    if (step || walk.Name_Is(name, "start")) {
      double v = 1.0;
      if (type == 6 && n >= 1)
        v = walk.Double_At(values);
      else
        walk.Say_Once(TNetCDF_Walk::Unknown_Step_Type,
                      "Unknown data type: Velditor is unable to determine the voxel size.");
      if (step) {
        var->Step = v;
        var->Has_Step = true;
      } else {
        var->Start = v;
        var->Has_Start = true;
      }
    } else if (type == 2 && walk.Name_Is(name, "signtype")) {
      var->Sign_Type = walk.Text_At_Pos(values, n);
    } else if (walk.Name_Is(name, "valid_range") && n >= 2) {
      var->Has_Valid_Min = walk.Number_At(values, type, var->Valid_Min);
      var->Has_Valid_Max = walk.Number_At(values + Type_Size(type), type, var->Valid_Max);
    } else if (walk.Name_Is(name, "valid_min") && n >= 1) {
      var->Has_Valid_Min = walk.Number_At(values, type, var->Valid_Min);
    } else if (walk.Name_Is(name, "valid_max") && n >= 1) {
      var->Has_Valid_Max = walk.Number_At(values, type, var->Valid_Max);
    }
  }
}

// What the walk keeps of a variable with a step or a start: an axis may take them.
struct TStepped {
  TName_At Name;
  double Step = 0, Start = 0;
  bool Has_Step = false, Has_Start = false;
};

template <typename T>
int64_t Held_Bytes(const std::vector<T>& v) {
  return int64_t(v.capacity() * sizeof(T));
}

// The image's values are real = (stored - valid min) / (valid max - valid min) x (image-max - image-min) +
// image-min, with image-max and image-min given for all slices or per entry of the image's leading
// dimensions. Fills the header's rescale (one scale) or the frame scale tables (the first volume's
// slices); refuses a file whose scales vary within a slice.
void Read_MINC_Scales(TNetCDF_Walk& walk, const TVariable& image, const TVariable& image_max,
                      const TVariable& image_min, const std::vector<TDimension>& dims, const std::vector<uint32_t>& used,
                      DICOMdata& Header, bool& Header_OK, bool& Image_OK, TReader_Tables& Tables) {
  const size_t rank = image.Dimension_Ids.size(), p = image_max.Dimension_Ids.size();
  const bool leading = image_max.Dimension_Ids == image_min.Dimension_Ids && p + 2 <= rank &&
                       std::equal(image_max.Dimension_Ids.begin(), image_max.Dimension_Ids.end(), image.Dimension_Ids.begin());
  if (!leading) {
    Refuse_File(Tables, Header_OK, "MINC file whose image-max and image-min do not vary by slice: not read.");
    Image_OK = false;
    return;
  }
  // The valid range: the file's, else the whole range of the stored type.
  const bool is_signed = Header.Signed_Pixels == 1;
  double low = Header.Bits_Allocated == 8 ? 0.0 : is_signed ? -32768.0 : 0.0;
  double high = Header.Bits_Allocated == 8 ? 255.0 : is_signed ? 32767.0 : 65535.0;
  if (image.Has_Valid_Min) low = image.Valid_Min;
  if (image.Has_Valid_Max) high = image.Valid_Max;
  if (low > high) std::swap(low, high);
  // Slices of the first volume: frame k takes scale entry k / step, step the frames one entry covers.
  auto length_of = [&](uint32_t id) {
    const size_t k = size_t(std::lower_bound(used.begin(), used.end(), id) - used.begin());
    return k < dims.size() ? int64_t(dims[k].Length) : int64_t(1);
  };
  int64_t step = 1;
  for (size_t i = p; i + 2 < rank; ++i) step *= std::max<int64_t>(length_of(image.Dimension_Ids[i]), 1);
  const int64_t frames = p == 0 ? 1 : (int64_t(Header.Dimension_Z) + step - 1) / step;
  // Every slice the file holds needs its entry: one that is not a number or lies past the file's end (the
  // scales often follow the image, so a file cut short may hold whole slices without them) refuses the
  // file. Entries of slices whose image data lie past the end are not read: those slices stay empty.
  int64_t slice_bytes = 0;
  if (!Checked_Product({Header.Dimension_X, Header.Dimension_Y, Header.Samples_Per_Pixel, Header.Bits_Allocated / 8},
                       slice_bytes))
    return;
  auto slice_held = [&](int64_t slice) {
    int64_t at = 0;
    return Checked_Mul(slice, slice_bytes, at) && Checked_Add(at, image.Begin, at) && at < walk.Size();
  };
  auto entry = [&](const TVariable& v, const char* name, int64_t e, double& value) {
    const std::string scale = std::string(name) + (p == 0 ? std::string() : " of slice " + Format_Int(e * step + 1));
    std::string problem;
    if (v.Type == 2 || Type_Size(v.Type) == 0)
      problem = "MINC " + std::string(name) + " holds text, not numbers: the file's values cannot be scaled.";
    else if (!walk.Number_At(v.Begin + e * Type_Size(v.Type), v.Type, value))
      problem = "MINC " + scale + " lies past the end of the file: the file's values cannot be scaled.";
    if (!problem.empty()) {
      Image_OK = false;
      Refuse_File(Tables, Header_OK, problem);
      return false;
    }
    return !Refuse_Scale_Value("MINC", scale, value, Image_OK, Tables);
  };
  std::vector<double> slopes, intercepts;
  for (int64_t e = 0; e < frames && slice_held(e * step); ++e) {
    double top = 0, bottom = 0;
    if (!entry(image_max, "image-max", e, top) || !entry(image_min, "image-min", e, bottom)) return;
    const double slope = high > low ? (top - bottom) / (high - low) : 1.0;
    const double intercept = bottom - low * slope;
    if (Refuse_Scale_Value("MINC", "rescale slope", slope, Image_OK, Tables) ||
        Refuse_Scale_Value("MINC", "rescale intercept", intercept, Image_OK, Tables))
      return;
    for (int64_t k = 0; k < (p == 0 ? 1 : step) && int64_t(slopes.size()) < Header.Dimension_Z; ++k) {
      slopes.push_back(slope);
      intercepts.push_back(intercept);
    }
  }
  if (slopes.empty()) return;
  if (std::all_of(slopes.begin(), slopes.end(), [&](double v) { return v == slopes[0]; }) &&
      std::all_of(intercepts.begin(), intercepts.end(), [&](double v) { return v == intercepts[0]; })) {
    Header.Rescale_Slope = float(slopes[0]);
    Header.Rescale_Intercept = float(intercepts[0]);
    return;
  }
  Tables.Frame_Slope_Table = std::move(slopes);
  Tables.Frame_Intercept_Table = std::move(intercepts);
}

}  // namespace

thread_local int64_t MINC_Header_Bytes_Held = 0;

void Read_MINC_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                      const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  Image_OK = true;
  Header_OK = false;
  if (!File_Exists(File_Name)) {
    Image_OK = false;
    return;
  }
  Clear_DICOM_Data(Header, Tables);
  TRead_Window w;
  if (!w.Open(File_Name)) return;
  if (w.Size() < 77) {
    Tables.Refusal = "This file is too small to be a MINC image.";
    return;
  }
  TNetCDF_Walk walk(w, Silent);
  const uint32_t signature = walk.Word();
  const bool wide_offsets = signature == MINC_Wide_Signature;
  if (signature != MINC_Signature && !wide_offsets) {
    Tables.Refusal = "Problem with MINC signature: " + Format_Int(static_cast<int32_t>(signature));
    return;
  }
  Header.Reader_Mark = 1;
  walk.Word();  // number of records

  // The three lists in netCDF order; each may be absent (two zero words). What the walk keeps grows with
  // the header's bytes by a small factor: names as places in the file, of the variables only the image
  // and those with a step or start, and of the dimensions only those the image uses (a second walk over
  // the dimension list picks them once the image is known).
  MINC_Header_Bytes_Held = 0;
  int64_t dims_at = 0, dims_count = 0;
  uint32_t tag = walk.Word();
  int64_t count = walk.Count(8);
  if (walk.Ok() && tag == Tag_Dimensions) {
    dims_at = walk.Position();
    dims_count = count;
    for (int64_t i = 0; i < count && walk.Ok(); ++i) {
      walk.Name_At();
      walk.Word();
    }
  } else if (walk.Ok() && !(tag == 0 && count == 0)) {
    walk.Fail();
  }
  if (walk.Ok()) Read_Attributes(walk, nullptr);
  TVariable image;  // no dimension ids when the file has no image variable
  TVariable image_max, image_min;  // the real values of the valid range's ends, per slice or for all
  bool has_max = false, has_min = false;
  std::vector<TStepped> stepped;
  tag = walk.Ok() ? walk.Word() : 0;
  count = walk.Count(24);
  if (walk.Ok() && tag == Tag_Variables) {
    for (int64_t i = 0; i < count && walk.Ok(); ++i) {
      TVariable v;
      v.Name = walk.Name_At();
      const bool is_image = walk.Name_Is(v.Name, "image");
      const bool is_max = walk.Name_Is(v.Name, "image-max"), is_min = walk.Name_Is(v.Name, "image-min");
      const int64_t rank = walk.Count(4);
      if ((is_image || is_max || is_min) && walk.Ok()) {
        v.Dimension_Ids.reserve(size_t(rank));
        for (int64_t d = 0; d < rank && walk.Ok(); ++d) v.Dimension_Ids.push_back(walk.Word());
      } else {
        walk.Skip_Values(rank, 4);
      }
      Read_Attributes(walk, &v);
      v.Type = walk.Word();
      walk.Word();  // size
      v.Begin = walk.Word();
      if (wide_offsets) v.Begin = int64_t(uint64_t(uint32_t(v.Begin)) << 32 | walk.Word());
      if (!walk.Ok()) break;
      if (is_image) {
        image = std::move(v);
      } else if (is_max) {
        image_max = std::move(v);
        has_max = true;
      } else if (is_min) {
        image_min = std::move(v);
        has_min = true;
      } else if (v.Has_Step || v.Has_Start) {
        stepped.push_back({v.Name, v.Step, v.Start, v.Has_Step, v.Has_Start});
      }
    }
  } else if (walk.Ok() && !(tag == 0 && count == 0)) {
    walk.Fail();
  }
  // The dimensions the image uses, in id order.
  std::vector<uint32_t> used = image.Dimension_Ids;
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::vector<TDimension> dims(used.size());
  auto Used_Index = [&used](int64_t id) {
    return size_t(std::lower_bound(used.begin(), used.end(), uint32_t(id)) - used.begin());
  };
  if (walk.Ok() && !used.empty() && dims_count > 0) {
    const int64_t end = walk.Position();
    walk.Seek(dims_at);
    for (int64_t i = 0; i < dims_count && walk.Ok(); ++i) {
      TDimension d;
      d.Name = walk.Name_At();
      d.Length = walk.Word();
      const size_t k = Used_Index(i);
      if (k < used.size() && used[k] == i) dims[k] = d;
    }
    walk.Seek(end);
  }
  MINC_Header_Bytes_Held = Held_Bytes(dims) + Held_Bytes(used) + Held_Bytes(stepped) + Held_Bytes(image.Dimension_Ids) +
                           Held_Bytes(image_max.Dimension_Ids) + Held_Bytes(image_min.Dimension_Ids) +
                           int64_t(3 * sizeof image);
  if (!walk.Ok()) {
    Tables.Refusal = Terminal_Error_Text;
    return;
  }

  if (image.Dimension_Ids.empty()) {
    Image_OK = false;
    Tables.Refusal = "This MINC file holds no image variable.";
    return;
  }
  // Axes in the image variable's dimension order: the last varies fastest and is X, unless it is the
  // vector dimension of a colour image (the samples of one voxel).
  TAxis axis[3];  // X, Y, Z
  int64_t volumes = 1;
  std::string volume_axis;  // the name of the one axis past Z, when there is one
  const size_t rank = image.Dimension_Ids.size();
  size_t samples_axis = 0;
  for (size_t i = 0; i < rank; ++i) {
    const int64_t id = image.Dimension_Ids[rank - 1 - i];
    if (id >= dims_count) {
      Image_OK = false;
      Tables.Refusal = Terminal_Error_Text;
      return;
    }
    const TDimension& dim = dims[Used_Index(id)];
    const int64_t length = dim.Length;
    if (i == 0 && walk.Name_Is(dim.Name, "vector_dimension")) {
      if (length != 3 || (image.Type != 1 && image.Type != 2)) {
        Image_OK = false;
        Tables.Refusal = "MINC image of vectors of " + Format_Int(length) + " values of " +
                         Format_Int(Type_Size(image.Type) * 8) +
                         " bits: this software reads vectors of 3 bytes (RGB colour) only.";
        return;
      }
      samples_axis = 1;
      continue;
    }
    const size_t a = i - samples_axis;
    if (a < 3) {
      axis[a].Name = walk.Text_Of(dim.Name);
      axis[a].Length = length;
    }
    if (a == 3) volume_axis = walk.Text_Of(dim.Name);
    if (a == 4) volume_axis.clear();
    if (length == 0) {  // no image at all, whatever the other axes hold
      Image_OK = false;
      Tables.Refusal = "MINC header declares an empty image: its dimension \"" + Header_Quote(walk.Text_Of(dim.Name)) +
                       "\" has a length of 0.";
      return;
    }
    if (length > std::numeric_limits<int32_t>::max() ||
        (a >= 3 && !Checked_Mul(volumes, length, volumes))) {
      Image_OK = false;
      Tables.Refusal = "MINC image variable with a dimension too large to read.";
      return;
    }
  }
  for (TAxis& a : axis) {
    a.Length = std::max<int64_t>(a.Length, 1);  // an axis the variable does not have
    for (const TStepped& v : stepped) {
      if (a.Name.empty() || !walk.Name_Is(v.Name, a.Name)) continue;
      if (v.Has_Step) {
        a.Step = v.Step;
        a.Has_Step = true;
      }
      if (v.Has_Start) a.Start = v.Start;
    }
  }
  Header.Dimension_X = Clamp_To_Int32(axis[0].Length);
  Header.Dimension_Y = Clamp_To_Int32(axis[1].Length);
  Header.Dimension_Z = Clamp_To_Int32(axis[2].Length);
  Header.Volumes = Clamp_To_Int32(volumes);
  // The first volume is what loads (the axes past Z vary slowest).
  if (volumes > 1)
    Header.Shown_Part = "the first of " + Format_Int(volumes) + (volume_axis == "time" ? " time points" : " volumes");
  double* sizes[3] = {&Header.Voxel_Size_X, &Header.Voxel_Size_Y, &Header.Voxel_Size_Z};
  int32_t* origins[3] = {&Header.Origin_X, &Header.Origin_Y, &Header.Origin_Z};
  for (int i = 0; i < 3; ++i) {
    // The voxel size is the step's length; a negative step only says which way the axis runs.
    if (axis[i].Has_Step) *sizes[i] = std::fabs(axis[i].Step);
    // A step of 0 gives no origin.
    if (axis[i].Start != 0 && axis[i].Step != 0)
      *origins[i] = Clamp_To_Int32(int64_t(Round_To_Int32(-axis[i].Start / axis[i].Step)) + 1);
  }
  switch (image.Type) {
    case 1:
    case 2: Header.Bits_Allocated = 8; break;
    case 3: Header.Bits_Allocated = 16; break;
    case 4:
    case 5: Header.Bits_Allocated = 32; break;
    case 6: Header.Bits_Allocated = 64; break;
    default: break;
  }
  if (image.Type == 5 || image.Type == 6) Header.Float_Data = 1;
  // Shorts are signed unless the file says otherwise, bytes unsigned unless it says they are signed.
  if (image.Type == 3 && image.Sign_Type.rfind("unsigned", 0) != 0) Header.Signed_Pixels = 1;
  if (image.Type == 1 && image.Sign_Type.rfind("signed", 0) == 0) Header.Signed_Pixels = 1;
  if (samples_axis) {  // red, green and blue bytes of each voxel
    Header.Samples_Per_Pixel = 3;
    Header.Planar_Configuration = 0;
  }
  Header.Sample_Bits = Header.Bits_Allocated;
  Header.Data_Offset = image.Begin;

  Info_Text.clear();
  TInfo_Lines info(Info_Text);
  info.Add("MINC image");
  info.Add("XYZ dim:", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z));
  info.Add("XYZ origin:", Slash_Ints(Header.Origin_X, Header.Origin_Y, Header.Origin_Z));
  info.Add("XYZ size [mm or micron]:", Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2));
  info.Add("Bits per sample/Samples per pixel: ",
           Format_Int(Header.Bits_Allocated) + "/" + Format_Int(Header.Samples_Per_Pixel));
  info.Add("Data offset:", Format_Int(Header.Data_Offset));
  Header_OK = Image_OK = true;
  if (Refuse_Wide_Samples("MINC", Header.Bits_Allocated, Header.Float_Data != 0, Image_OK, Tables) ||
      Refuse_Declared_Size("MINC", Header, Header_OK, Image_OK, Tables) ||
      Refuse_Sample_Layout("MINC", Header, Header_OK, Image_OK, Tables))
    return;
  if (has_max != has_min) {
    Image_OK = false;
    Refuse_File(Tables, Header_OK,
                std::string("MINC file with an ") + (has_max ? "image-max but no image-min" : "image-min but no image-max") +
                    ": the file's values cannot be scaled.");
  } else if (has_max) {
    Read_MINC_Scales(walk, image, image_max, image_min, dims, used, Header, Header_OK, Image_OK, Tables);
  }
}

void Read_MINC_Entry(TFormat_Reader_Call& Call) {
  Read_MINC_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                   Call.Tables);
}

}  // namespace qrn
