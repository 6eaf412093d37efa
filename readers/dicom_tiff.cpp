// TIFF and Zeiss LSM reader: walks the directory chain, keeps the largest page kind as the volume's
// slices, checks whether the pages follow each other and records where each page lies.

#include "readers/dicom_tiff.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/Numeric_Unit.h"

namespace qrn {

thread_local int64_t TIFF_Strips_Read = 0;
thread_local int64_t TIFF_Entries_Read = 0;

namespace {

constexpr uint16_t Tag_Width = 256, Tag_Length = 257, Tag_Bits = 258, Tag_Compression = 259, Tag_Photometric = 262,
                   Tag_Strip_Offsets = 273, Tag_Samples = 277, Tag_Strip_Byte_Counts = 279, Tag_X_Resolution = 282,
                   Tag_Y_Resolution = 283, Tag_Planar = 284, Tag_Resolution_Unit = 296, Tag_Tile_Width = 322,
                   Tag_Tile_Length = 323, Tag_Tile_Offsets = 324, Tag_Tile_Byte_Counts = 325,
                   Tag_Sample_Format = 339, Tag_LSM_Info = 34412, Tag_Image_Description = 270;

// The part of an image description read for the order of its pages (ImageJ, OME-XML, tifffile's shape).
constexpr int64_t Description_Limit = int64_t(1) << 20;

// Photometric interpretations read: white is zero, black is zero, RGB; others are refused by name.
constexpr int64_t Photometric_White_Is_Zero = 0, Photometric_Black_Is_Zero = 1, Photometric_RGB = 2,
                  Photometric_Palette = 3, Photometric_Mask = 4, Photometric_Separated = 5, Photometric_YCbCr = 6;

// Resolution units: none (the numbers stand as read), inch (also when the file names no unit) and centimetre.
constexpr int64_t Unit_None = 1, Unit_Inch = 2, Unit_Centimetre = 3;
constexpr double MM_Per_Inch = 25.4, MM_Per_Centimetre = 10.0;

// LSM information block: magic (16-bit value at +2) and the voxel sizes in metres.
constexpr int64_t LSM_Magic_At = 2, LSM_Voxel_Size_At[3] = {40, 48, 56};
constexpr uint16_t LSM_Magic = 1024;

// Sample format values (2: signed integers; 3: floating point, which is refused).
constexpr int64_t Sample_Format_Signed = 2, Sample_Format_Float = 3;

const char* const Compressed_Text =
    "TIFF Read Error: Image data is compressed. Currently only uncompressed data is supported.";
const char* const Scattered_Text =
    "TIFF Read Error: Image data is not stored contiguously. Solution: convert this image using Velditor's "
    "'Convert TIFF/Zeiss to Analyze...' command [Import menu].";
const char* const No_Image_Text = "TIFF Read Error: The file holds no image.";
const char* const Sample_Width_Text = "This software can only read 8/16-bit integer TIFF images.";
const char* const Damaged_Text = "TIFF Read Error: an image directory or its strip list lies outside the file.";
const char* const Overlap_Text =
    "TIFF Read Error: image directories or strip lists overlap one another; the file is damaged.";
const char* const Far_Data_Text = "TIFF Read Error: Image data beyond 2 GB are not supported.";
const char* const Wide_Colour_Text =
    "TIFF Read Error: 16-bit colour samples are not supported; colour TIFF images are read with 8-bit samples.";
const char* const Tiles_Text =
    "TIFF Read Error: Image data are stored in tiles. Currently only images stored in strips are supported.";
const char* const Big_TIFF_Text =
    "TIFF Read Error: This is a BigTIFF file (64-bit offsets). Currently only classic TIFF files are supported.";

// The refusal of a photometric interpretation other than grey or RGB; empty for those.
std::string Photometric_Refusal(int64_t photometric) {
  std::string kind;
  switch (photometric) {
    case Photometric_White_Is_Zero:
    case Photometric_Black_Is_Zero:
    case Photometric_RGB: return {};
    case Photometric_Palette: kind = "Palette colour images"; break;
    case Photometric_Mask: kind = "Transparency masks"; break;
    case Photometric_Separated: kind = "Separated (CMYK) colour images"; break;
    case Photometric_YCbCr: kind = "YCbCr colour images"; break;
    default: kind = "Images of photometric interpretation " + std::to_string(photometric); break;
  }
  return "TIFF Read Error: " + kind +
         " are not supported. Currently only grey (black or white is zero) and RGB images are supported.";
}

// The refusal of a grey page of three or four samples (extra samples beside the grey one).
std::string Grey_Samples_Refusal(int32_t samples) {
  return "TIFF Read Error: Grey images of " + std::to_string(samples) +
         " samples per pixel are not supported. Currently only grey images of one sample and RGB images are "
         "supported.";
}

// The byte total given to strips whose sum passes 64 bits: far beyond any file.
constexpr int64_t Far_Strips = int64_t(1) << 62;

struct TTiff_Entry {
  uint16_t Tag = 0, Type = 0;
  uint32_t Count = 0;
  int64_t Value_At = 0;  // file offset of the entry's four value bytes
  bool Present() const { return Tag != 0; }
};

int Type_Size(uint16_t type) {
  switch (type) {
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 1;
  }
}

struct TStrip_List;

// Where a page's pixels lie: its first strip and the byte total of its strips, and the strips themselves
// when they do not follow one another.
struct TPage {
  int64_t Offset = 0;
  int64_t Bytes = 0;
  const TStrip_List* Strips = nullptr;
};

// Every strip of a page, in the order of its rows.
struct TStrip_List {
  std::vector<int64_t> At, Bytes;
};

class TTiff_Reader {
 public:
  TTiff_Reader(TRead_Window& w, bool little) : w_(w), little_(little) {}

  TTiff_Entry Entry(int64_t at) {
    return {U16_At(w_, at, little_), U16_At(w_, at + 2, little_), U32_At(w_, at + 4, little_), at + 8};
  }

  int64_t Bytes_Of(const TTiff_Entry& e) const { return int64_t(e.Count) * Type_Size(e.Type); }

  // The values stand in the entry when they fit its four bytes, else at the offset those bytes hold.
  int64_t Values_At(const TTiff_Entry& e) {
    return Bytes_Of(e) <= 4 ? e.Value_At : int64_t(U32_At(w_, e.Value_At, little_));
  }

  bool Values_Inside(const TTiff_Entry& e) {
    const int64_t at = Values_At(e);
    return at >= 0 && Bytes_Of(e) <= w_.Size() - at;
  }

  // True for a rational whose numerator and denominator are both above 0.
  bool Proper_Rational(const TTiff_Entry& e) {
    if (e.Type != 5) return false;
    const int64_t at = U32_At(w_, e.Value_At, little_);
    return U32_At(w_, at, little_) != 0 && U32_At(w_, at + 4, little_) != 0;
  }

  // The single value of an entry; a rational is turned into its reciprocal.
  double Single(const TTiff_Entry& e) {
    switch (e.Type) {
      case 1: {
        uint8_t b = 0;
        Read_U8_At(w_, e.Value_At, b);
        return b;
      }
      case 3: return U16_At(w_, e.Value_At, little_);
      case 4: return U32_At(w_, e.Value_At, little_);
      case 5: {
        const int64_t at = U32_At(w_, e.Value_At, little_);
        const uint32_t num = U32_At(w_, at, little_), den = U32_At(w_, at + 4, little_);
        const double v = den == 0 ? 1.0 : double(num) / double(den);
        return v != 0.0 ? 1.0 / v : v;
      }
      default: return 0.0;
    }
  }

  // Value i (from 0) of a list: 32-bit for a list of longs, 16-bit for any other type.
  int64_t List_Value(const TTiff_Entry& e, int64_t i) {
    const int64_t at = Values_At(e);
    return e.Type == 4 ? int64_t(U32_At(w_, at + 4 * i, little_)) : int64_t(U16_At(w_, at + 2 * i, little_));
  }

  // All values of a list whose values lie inside the file, read in one piece.
  std::vector<int64_t> List(const TTiff_Entry& e) {
    const int width = e.Type == 4 ? 4 : 2;
    std::vector<uint8_t> raw(size_t(e.Count) * size_t(width));
    std::vector<int64_t> values(e.Count);
    if (!Read_Bytes_At(w_, Values_At(e), raw.data(), int64_t(raw.size()))) return values;
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = width == 4 ? int64_t(Get_U32(&raw[4 * i], little_)) : int64_t(Get_U16(&raw[2 * i], little_));
    return values;
  }

  // The first value of an entry that may hold a list (bits per sample, sample format).
  int64_t First_Value(const TTiff_Entry& e) { return Bytes_Of(e) <= 4 ? Trunc_To_Int64(Single(e)) : List_Value(e, 0); }

  TRead_Window& w_;
  bool little_;
};

bool Same_Page_Kind(const DICOMdata& a, const DICOMdata& b) {
  return a.Dimension_X == b.Dimension_X && a.Dimension_Y == b.Dimension_Y && a.Bits_Allocated == b.Bits_Allocated &&
         a.Samples_Per_Pixel == b.Samples_Per_Pixel && a.Planar_Configuration == b.Planar_Configuration;
}

// How a page's samples stand for values: their polarity and sign.
std::string Representation_Text(const DICOMdata& h) {
  return std::string(h.Photometric == 1 ? "white is zero" : "black is zero") + ", " +
         (h.Float_Data ? "floating-point" : h.Signed_Pixels ? "signed" : "unsigned") + " samples";
}

// One walk of the directory chain.
struct TTiff_Walk {
  enum class TEnd { Done, Damaged, Compressed, Scattered, Overlapping };

  TTiff_Walk(TTiff_Reader& reader, DICOMdata& header, bool allow_pages)
      : r(reader),
        Header(header),
        Allow_Pages(allow_pages),
        Entries_Left(Tiff_Read_Factor * reader.w_.Size() / 12),
        Strip_Bytes_Left(Tiff_Read_Factor * reader.w_.Size()) {}

  TTiff_Reader& r;
  DICOMdata& Header;
  bool Allow_Pages;

  DICOMdata Reference;
  int32_t Pages = 0;
  bool Contiguous = true;
  int64_t Expected = 0;
  std::vector<TPage> Page_List;

  // The directory's resolution unit, and whether its X and Y resolutions gave sizes in that unit (a
  // rational that is no resolution, or sizes from the LSM block, are taken as they stand).
  int64_t Resolution_Unit = Unit_Inch;
  bool Size_In_Unit[2] = {false, false};

  // Why the directory's image cannot be read (tiles, a colour model other than grey or RGB); empty when it
  // can. The reference page's reason, or that of a page counted with it, refuses the file.
  std::string Layout_Refusal;
  std::string Pages_Refusal;
  // The directory's photometric interpretation as written (-1: none named).
  int64_t Photometric_Value = -1;
  // Pages of the reference page's size that are of another kind (bits, samples): left out, and named.
  int32_t Other_Kind_Pages = 0;
  // Strip entries kept for pages whose strips do not follow one another, over the whole walk.
  int64_t Strip_Entries = 0;
  // How the first page's description orders the pages (an ImageJ hyperstack, an OME-XML block, tifffile's
  // shape and axes), slowest axis first: C channels, T time points, anything else slices. A size of 0 is
  // found from the page count. Empty where the description names no order.
  struct TPage_Axis {
    char Kind = 'Z';
    int64_t Size = 0;
  };
  std::vector<TPage_Axis> Page_Axes;
  // OME counts the samples of a colour page among its channels.
  bool Channels_Count_Samples = false;

  void Read_Description(const TTiff_Entry& e) {
    const std::string text = Raw_Text_At(r.w_, r.Values_At(e), std::min<int64_t>(e.Count, Description_Limit));
    if (text.rfind("ImageJ=", 0) == 0) {
      Read_ImageJ_Description(text);
    } else if (text.find("<OME") != std::string::npos || text.find(":OME") != std::string::npos) {
      Read_OME_Description(text);
    } else if (!text.empty() && text[0] == '{') {
      Read_Shape_Description(text);
    }
  }

  // ImageJ: "key=value" lines; its pages run channels fastest, then slices, then time points.
  void Read_ImageJ_Description(const std::string& text) {
    int64_t channels = 0, slices = 0, frames = 0;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      const std::string_view line(text.data() + at, end - at);
      at = end + 1;
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = line.substr(0, eq);
      int64_t* count = key == "channels" ? &channels : key == "slices" ? &slices : key == "frames" ? &frames : nullptr;
      if (count && (!Parse_Int_Prefix(line.substr(eq + 1), *count) || *count < 1)) *count = 0;
    }
    Page_Axes = {{'T', std::max<int64_t>(frames, 1)}, {'Z', slices}, {'C', std::max<int64_t>(channels, 1)}};
  }

  // The value of attribute `name` in the tag text; empty when it has none.
  static std::string_view Attribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
      const size_t eq = at + name.size();
      if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])) || eq + 1 >= tag.size() ||
          tag[eq] != '=' || (tag[eq + 1] != '"' && tag[eq + 1] != '\''))
        continue;
      const size_t close = tag.find(tag[eq + 1], eq + 2);
      if (close == std::string_view::npos) return {};
      return tag.substr(eq + 2, close - eq - 2);
    }
    return {};
  }

  // OME-XML: the first Pixels element's DimensionOrder (XY, then the page axes fastest first) and sizes.
  void Read_OME_Description(const std::string& text) {
    size_t at = 0;
    while ((at = text.find("Pixels", at)) != std::string::npos) {
      if (at > 0 && (text[at - 1] == '<' || text[at - 1] == ':') && at + 6 < text.size() &&
          std::isspace(static_cast<unsigned char>(text[at + 6])))
        break;
      at += 6;
    }
    if (at == std::string::npos) return;
    const size_t close = text.find('>', at);
    const std::string_view tag(text.data() + at, (close == std::string::npos ? text.size() : close) - at);
    const std::string_view order = Attribute(tag, "DimensionOrder");
    if (order.size() != 5 || order.substr(0, 2) != "XY") return;
    std::vector<TPage_Axis> axes;
    for (size_t k = 5; k-- > 2;) {
      const char kind = order[k];
      if (kind != 'Z' && kind != 'C' && kind != 'T') return;
      int64_t size = 0;
      const std::string name = std::string("Size") + kind;
      if (!Parse_Int_Prefix(Attribute(tag, name), size) || size < 1) size = 1;
      axes.push_back({kind, size});
    }
    Page_Axes = std::move(axes);
    Channels_Count_Samples = true;
  }

  // tifffile's shaped description, {"shape": [...], "axes": "..."}: the axes before Y index the pages in
  // order, the last fastest.
  void Read_Shape_Description(const std::string& text) {
    const size_t key = text.find("\"axes\"");
    const size_t shape = text.find("\"shape\"");
    if (key == std::string::npos || shape == std::string::npos) return;
    const size_t open = text.find('"', text.find(':', key + 6));
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    const size_t list = text.find('[', shape);
    const size_t list_end = list == std::string::npos ? list : text.find(']', list);
    if (close == std::string::npos || list_end == std::string::npos) return;
    const std::string_view axes(text.data() + open + 1, close - open - 1);
    std::vector<int64_t> sizes;
    for (size_t at = list + 1; at < list_end;) {
      while (at < list_end && (text[at] == ' ' || text[at] == ',')) ++at;
      if (at == list_end) break;
      size_t used = 0;
      int64_t v = 0;
      if (!Parse_Int_Prefix(std::string_view(text.data() + at, list_end - at), v, &used) || used == 0) return;
      sizes.push_back(v);
      at += used;
    }
    const size_t y = axes.find('Y');
    if (sizes.size() != axes.size() || y == std::string_view::npos) return;
    std::vector<TPage_Axis> page_axes;
    for (size_t k = 0; k < y; ++k) {
      if (sizes[k] < 1) return;
      page_axes.push_back({axes[k] == 'C' || axes[k] == 'T' ? axes[k] : 'Z', sizes[k]});
    }
    Page_Axes = std::move(page_axes);
  }

  // Of a file of several channels or time points, the pages of the first channel at the first time point
  // are kept; the text names what is shown. Empty for any other file.
  std::string Keep_First_Channel() {
    // Counts a damaged description makes too large to multiply stay at the largest value.
    const auto times = [](int64_t a, int64_t b) {
      int64_t v = 0;
      return Checked_Mul(a, b, v) ? v : std::numeric_limits<int64_t>::max();
    };
    int64_t channels = 1, frames = 1, known = 1;
    for (TPage_Axis& a : Page_Axes) {
      if (a.Kind == 'C' && Channels_Count_Samples && Reference.Samples_Per_Pixel > 1 &&
          a.Size % Reference.Samples_Per_Pixel == 0)
        a.Size /= Reference.Samples_Per_Pixel;
      if (a.Kind == 'C') channels = times(channels, a.Size);
      if (a.Kind == 'T') frames = times(frames, a.Size);
      if (a.Size > 0) known = times(known, a.Size);
    }
    if (channels == 1 && frames == 1) return {};
    // A size past the page count indexes the pages as that count plus one does.
    for (TPage_Axis& a : Page_Axes)
      a.Size = a.Size == 0 ? std::max<int64_t>(Pages / known, 1) : std::min<int64_t>(a.Size, int64_t(Pages) + 1);
    std::vector<TPage> kept;
    bool in_order = true;
    for (int64_t page = 0; page < Pages; ++page) {
      // The page's index on each axis, the last axis fastest; pages past the last index are not counted.
      int64_t rest = page;
      bool first = true;
      for (size_t k = Page_Axes.size(); k-- > 0;) {
        const int64_t index = rest % Page_Axes[k].Size;
        rest /= Page_Axes[k].Size;
        if (index != 0 && Page_Axes[k].Kind != 'Z') first = false;
      }
      if (rest != 0) break;
      if (!first) continue;
      if (page != int64_t(kept.size())) in_order = false;
      kept.push_back(Page_List[size_t(page)]);
    }
    Page_List = std::move(kept);
    Pages = int32_t(Page_List.size());
    if (!in_order) Contiguous = false;
    const std::string of_channels = "the first of " + Format_Int(channels) + " channels";
    const std::string of_frames = "the first of " + Format_Int(frames) + " time points";
    return channels == 1 ? of_frames : frames == 1 ? of_channels : of_channels + " at " + of_frames;
  }

  // Names the pages kept where pages of the same size but of another kind were left out; empty when none were.
  std::string Other_Kind_Text() const {
    if (Other_Kind_Pages == 0) return {};
    const std::string kind = std::to_string(Reference.Bits_Allocated) + "-bit " +
                             (Reference.Samples_Per_Pixel > 1 ? "colour " : "") + "samples";
    return "the stack of " + Format_Int(Pages) + (Pages == 1 ? " page of " : " pages of ") + kind + " among its " +
           Format_Int(int64_t(Pages) + Other_Kind_Pages) + " pages of " + Format_Int(Reference.Dimension_X) + " x " +
           Format_Int(Reference.Dimension_Y) + " pixels";
  }

  // The walk's budget over the whole chain: directories whose entries do not overlap hold at most
  // size / 12 entries and strip arrays at most size bytes, so a walk that passes twice that reads bytes
  // again and again (directories or strip arrays laid over one another) and ends as damaged.
  static constexpr int64_t Tiff_Read_Factor = 2;
  int64_t Entries_Left;
  int64_t Strip_Bytes_Left;

  // Applies one entry to the working record; false for compressed data.
  bool Apply(const TTiff_Entry& e, TTiff_Entry& offsets, TTiff_Entry& counts) {
    switch (e.Tag) {
      case Tag_Width: Header.Dimension_X = Clamp_To_Int32(Trunc_To_Int64(r.Single(e))); break;
      case Tag_Length: Header.Dimension_Y = Clamp_To_Int32(Trunc_To_Int64(r.Single(e))); break;
      case Tag_Bits:
        // A list (one value per sample) gives its first value.
        Header.Bits_Allocated = Header.Sample_Bits = Clamp_To_Int32(r.First_Value(e));
        break;
      case Tag_Compression:
        if (r.Single(e) != 1.0) return false;
        break;
      case Tag_Photometric: {
        const int64_t photometric = Photometric_Value = Trunc_To_Int64(r.Single(e));
        if (photometric == Photometric_White_Is_Zero) Header.Photometric = 1;
        const std::string refusal = Photometric_Refusal(photometric);
        if (!refusal.empty()) Layout_Refusal = refusal;
        break;
      }
      case Tag_Tile_Width:
      case Tag_Tile_Length:
      case Tag_Tile_Offsets:
      case Tag_Tile_Byte_Counts: Layout_Refusal = Tiles_Text; break;
      case Tag_Strip_Offsets: offsets = e; break;
      case Tag_Samples: Header.Samples_Per_Pixel = Clamp_To_Int32(Trunc_To_Int64(r.Single(e))); break;
      case Tag_Strip_Byte_Counts: counts = e; break;
      case Tag_X_Resolution:
        Header.Voxel_Size_X = r.Single(e);
        Size_In_Unit[0] = r.Proper_Rational(e);
        break;
      case Tag_Y_Resolution:
        Header.Voxel_Size_Y = r.Single(e);
        Size_In_Unit[1] = r.Proper_Rational(e);
        break;
      case Tag_Resolution_Unit: Resolution_Unit = Trunc_To_Int64(r.Single(e)); break;
      case Tag_Planar: Header.Planar_Configuration = r.Single(e) == 1.0 ? 0 : 1; break;
      case Tag_Sample_Format: {
        const int64_t format = r.First_Value(e);
        Header.Signed_Pixels = format == Sample_Format_Signed ? 1 : 0;
        Header.Float_Data = format == Sample_Format_Float ? 1 : 0;
        break;
      }
      case Tag_Image_Description:
        if (Pages == 0) Read_Description(e);
        break;
      case Tag_LSM_Info: {
        const int64_t block = r.Values_At(e);
        if (U16_At(r.w_, block + LSM_Magic_At, r.little_) == LSM_Magic) {
          Header.Voxel_Size_X = F64_At(r.w_, block + LSM_Voxel_Size_At[0], r.little_) * 1e6;
          Header.Voxel_Size_Y = F64_At(r.w_, block + LSM_Voxel_Size_At[1], r.little_) * 1e6;
          Header.Voxel_Size_Z = F64_At(r.w_, block + LSM_Voxel_Size_At[2], r.little_) * 1e6;
          Size_In_Unit[0] = Size_In_Unit[1] = false;
        }
        break;
      }
      default: break;
    }
    return true;
  }

  // What a strip array says about its page. Directories may share one array: each array is read once.
  struct TStrips {
    int64_t First = 0;    // offset of the first strip
    int64_t Bytes = 0;    // byte total of the strips
    bool Chained = true;  // each strip starts where the one before it ended
    TStrip_List List;     // the strips, kept when they are not chained
  };
  std::map<std::array<int64_t, 5>, TStrips> Strip_Arrays;

  // The summary of a strip array whose values lie inside the file (checked by the caller); nullptr when
  // reading it would pass the walk's budget.
  const TStrips* Strips_Of(const TTiff_Entry& offsets, const TTiff_Entry& counts) {
    const std::array<int64_t, 5> key{r.Values_At(offsets), offsets.Type, r.Values_At(counts), counts.Type,
                                     counts.Count};
    const auto seen = Strip_Arrays.find(key);
    if (seen != Strip_Arrays.end()) return &seen->second;
    const int64_t bytes_read =
        int64_t(offsets.Count) * (offsets.Type == 4 ? 4 : 2) + int64_t(counts.Count) * (counts.Type == 4 ? 4 : 2);
    if (bytes_read > Strip_Bytes_Left) return nullptr;
    Strip_Bytes_Left -= bytes_read;
    const std::vector<int64_t> at = r.List(offsets), bytes = r.List(counts);
    TIFF_Strips_Read += int64_t(bytes.size());
    TStrips s;
    s.First = at.empty() ? 0 : at[0];
    int64_t end = s.First;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (at[i] != end) s.Chained = false;
      // Sums of 32-bit counts stay far below 64 bits for any file that exists; a wrap still ends the sum.
      if (!Checked_Add(end, bytes[i], end) || !Checked_Add(s.Bytes, bytes[i], s.Bytes)) {
        s.Chained = false;
        s.Bytes = Far_Strips;
        break;
      }
    }
    if (!s.Chained && s.Bytes != Far_Strips) {
      s.List.At = at;
      s.List.Bytes = bytes;
    }
    return &Strip_Arrays.emplace(key, std::move(s)).first->second;
  }

  // Units per pixel to millimetres, once the whole directory (unit included) is read.
  void To_Millimetres() {
    const double mm = Resolution_Unit == Unit_Inch         ? MM_Per_Inch
                      : Resolution_Unit == Unit_Centimetre ? MM_Per_Centimetre
                                                           : 1.0;
    if (Size_In_Unit[0]) Header.Voxel_Size_X *= mm;
    if (Size_In_Unit[1]) Header.Voxel_Size_Y *= mm;
  }

  // Reads the directory at d; Next receives the offset of the following one.
  TEnd Directory(int64_t d, int64_t& Next) {
    const int64_t n = U16_At(r.w_, d, r.little_);
    const int64_t size = r.w_.Size();
    if (n < 1 || d + 2 + 12 * n + 4 > size) return TEnd::Damaged;
    if (n > Entries_Left) return TEnd::Overlapping;
    Entries_Left -= n;
    TIFF_Entries_Read += n;
    TTiff_Entry offsets, counts;
    // What a directory does not name takes TIFF's default: one 1-bit sample, resolution in inches.
    Header.Bits_Allocated = Header.Sample_Bits = 1;
    Header.Samples_Per_Pixel = 1;
    Header.Photometric = DICOMdata().Photometric;
    Header.Signed_Pixels = Header.Float_Data = 0;
    Resolution_Unit = Unit_Inch;
    Size_In_Unit[0] = Size_In_Unit[1] = false;
    Layout_Refusal.clear();
    Photometric_Value = -1;
    for (int64_t i = 0; i < n; ++i)
      if (!Apply(r.Entry(d + 2 + 12 * i), offsets, counts)) return TEnd::Compressed;
    // A grey page of the sample counts of colour would be shown as colour (other counts are refused for
    // every format alike).
    if ((Photometric_Value == Photometric_White_Is_Zero || Photometric_Value == Photometric_Black_Is_Zero) &&
        (Header.Samples_Per_Pixel == 3 || Header.Samples_Per_Pixel == 4) && Layout_Refusal.empty())
      Layout_Refusal = Grey_Samples_Refusal(Header.Samples_Per_Pixel);
    To_Millimetres();
    Next = U32_At(r.w_, d + 2 + 12 * n, r.little_);

    const bool strips = offsets.Present() && counts.Present() && counts.Count > 0 && counts.Count == offsets.Count;
    if (strips && !(r.Values_Inside(offsets) && r.Values_Inside(counts))) return TEnd::Damaged;
    // Strip arrays are summed once (directories may share them); the first strip comes from the summary.
    const TStrips* list = strips ? Strips_Of(offsets, counts) : nullptr;
    if (strips && !list) return TEnd::Overlapping;
    const int64_t first_strip = list                                     ? list->First
                                : offsets.Present() && offsets.Count > 0 ? r.List_Value(offsets, 0)
                                                                         : 0;

    // The first directory, and a later larger one, is the reference page kind; the data offset is
    // the one that directory names.
    bool counted = true;
    if (Pages == 0 ||
        (!Same_Page_Kind(Header, Reference) &&
         int64_t(Header.Dimension_X) * Header.Dimension_Y > int64_t(Reference.Dimension_X) * Reference.Dimension_Y)) {
      Header.Data_Offset = Clamp_To_Int32(first_strip);
      Reference = Header;
      Pages = 1;
      Pages_Refusal = Layout_Refusal;
      Strip_Entries = 0;
      Other_Kind_Pages = 0;
    } else if (Same_Page_Kind(Header, Reference)) {
      ++Pages;
      if (Pages_Refusal.empty()) Pages_Refusal = Layout_Refusal;
      if (Pages_Refusal.empty() && Representation_Text(Header) != Representation_Text(Reference))
        Pages_Refusal = "TIFF file whose page " + Format_Int(Pages) + " stores its samples otherwise than its first (" +
                        Representation_Text(Header) + ", not " + Representation_Text(Reference) +
                        "): the pages are not one volume.";
    } else {
      counted = false;  // a thumbnail, or a page of another kind
      if (Header.Dimension_X == Reference.Dimension_X && Header.Dimension_Y == Reference.Dimension_Y)
        ++Other_Kind_Pages;
    }
    if (counted) Page_List.resize(size_t(Pages));

    if (!strips) {
      if (counted) Page_List.back() = {first_strip, 0};
      return TEnd::Done;
    }
    if (Pages == 1) Expected = Header.Data_Offset;
    // The page's strips follow each other when its first strip stands where the previous page ended and
    // each later strip where the one before it ended.
    if (list->First != Expected || !list->Chained) Contiguous = false;
    if (!Checked_Add(Expected, list->Bytes, Expected)) {
      Contiguous = false;
      Expected = 0;
    }
    const int64_t bytes = list->Bytes;
    if (counted) {
      Page_List.back() = {first_strip, bytes, list->Chained ? nullptr : &list->List};
      if (!Contiguous && !Allow_Pages) return TEnd::Scattered;
      // Pages that share one strip list are each read from all of its strips: their entries together stay
      // within what the file's bytes can list, or the directories overlap.
      if (!list->Chained) {
        Strip_Entries += int64_t(list->List.At.size());
        if (Strip_Entries > r.w_.Size() / 2) return TEnd::Overlapping;
      }
    }
    return TEnd::Done;
  }
};

}  // namespace

void Read_TIFF_Header(DICOMdata& Header, bool& Allow_TIFF_Pages, bool& Header_OK, bool& Image_OK,
                      std::string& Info_Text, const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  (void)Silent;  // every refusal goes to Tables.Refusal
  TIFF_Strips_Read = 0;
  TIFF_Entries_Read = 0;
  Tables.Release_Frames();
  Info_Text.clear();
  TRead_Window w;
  if (!Open_Reader_File(w, File_Name, Header, Header_OK, Image_OK, Tables)) return;
  Header.Planar_Configuration = 0;
  const int64_t size = w.Size();
  const bool little = Bytes_At(w, 0, "II");
  if ((little || Bytes_At(w, 0, "MM")) && U16_At(w, 2, little) == 43) {
    Refuse_File(Tables, Header_OK, Big_TIFF_Text);
    return;
  }
  if (size < 28 || (!little && !Bytes_At(w, 0, "MM")) || U16_At(w, 2, little) != 42) {
    Refuse_File(Tables, Header_OK, "This file does not begin with a TIFF header.");
    return;
  }
  Header.Little_Endian = little ? 1 : 0;
  Header.Samples_Per_Pixel = 1;

  TTiff_Reader reader(w, little);
  TTiff_Walk walk{reader, Header, Allow_TIFF_Pages};
  // Visited directories are remembered, so a chain that points back ends.
  std::unordered_set<int64_t> visited;
  int64_t d = U32_At(w, 4, little);
  while (d > 0 && d + 18 < size && int64_t(visited.size()) < TIFF_Directory_Limit && visited.insert(d).second) {
    int64_t next = 0;
    switch (walk.Directory(d, next)) {
      case TTiff_Walk::TEnd::Done: break;
      case TTiff_Walk::TEnd::Damaged: Refuse_File(Tables, Header_OK, Damaged_Text); return;
      case TTiff_Walk::TEnd::Compressed: Refuse_File(Tables, Header_OK, Compressed_Text); return;
      case TTiff_Walk::TEnd::Overlapping: Refuse_File(Tables, Header_OK, Overlap_Text); return;
      case TTiff_Walk::TEnd::Scattered:
        Refuse_File(Tables, Header_OK, Scattered_Text);
        Put_Stack_Summary(Info_Text, "TIFF image", Header);
        return;
    }
    d = next;
  }

  if (walk.Pages == 0) {
    Refuse_File(Tables, Header_OK, No_Image_Text);
    return;
  }
  Header = walk.Reference;
  const std::string other_kind = walk.Other_Kind_Text();
  const std::string channel = walk.Keep_First_Channel();
  Header.Shown_Part = channel.empty() || other_kind.empty() ? channel + other_kind : channel + " and " + other_kind;
  if (!walk.Contiguous && !Allow_TIFF_Pages) {
    Refuse_File(Tables, Header_OK, Scattered_Text);
    return;
  }
  Header.Dimension_Z = walk.Pages;
  if (!walk.Pages_Refusal.empty()) {
    Refuse_File(Tables, Header_OK, walk.Pages_Refusal);
    return;
  }
  if (Header.Float_Data || (Header.Bits_Allocated != 8 && Header.Bits_Allocated != 16)) {
    // Integer samples of another width name their width (1 for a bilevel image that names none).
    Refuse_File(Tables, Header_OK,
                Header.Float_Data ? std::string(Sample_Width_Text)
                                  : std::string(Sample_Width_Text) + " This file has " +
                                        std::to_string(Header.Bits_Allocated) + " bits per sample.");
    return;
  }
  if (Header.Bits_Allocated == 16 && Header.Samples_Per_Pixel > 1) {
    Refuse_File(Tables, Header_OK, Wide_Colour_Text);
    return;
  }
  if (walk.Page_List[0].Offset > std::numeric_limits<int32_t>::max()) {
    Refuse_File(Tables, Header_OK, Far_Data_Text);
    return;
  }
  if (Refuse_Declared_Size("TIFF", Header, Header_OK, Image_OK, Tables)) return;

  bool strips_apart = false;
  for (const TPage& p : walk.Page_List) strips_apart = strips_apart || p.Strips != nullptr;
  if (Allow_TIFF_Pages && (walk.Pages > 1 || strips_apart) && !walk.Contiguous) {
    // Each page at its own offset; a page whose bytes do not lie inside the file stays empty.
    Tables.Allocate_Frames(walk.Pages);
    for (int32_t k = 0; k < walk.Pages; ++k) {
      const TPage& p = walk.Page_List[size_t(k)];
      // A page in strips that lie apart is read strip by strip; its entry names its first strip and the
      // bytes from there that lie inside the file.
      const int64_t bytes = p.Strips && p.Offset < size ? std::min(p.Bytes, size - p.Offset) : p.Bytes;
      if (p.Offset > 0 && bytes > 0 && bytes <= size - p.Offset &&
          p.Offset + bytes <= std::numeric_limits<int32_t>::max()) {
        Tables.Frame_Offset_Table[size_t(k)] = int32_t(p.Offset);
        Tables.Frame_Length_Table[size_t(k)] = int32_t(bytes);
      }
    }
    // Pages whose strips lie apart are read strip by strip, by their offsets; the others as one piece.
    if (strips_apart) {
      Tables.Frame_Strip_Start.reserve(size_t(walk.Pages) + 1);
      for (const TPage& p : walk.Page_List) {
        Tables.Frame_Strip_Start.push_back(int64_t(Tables.Strip_Offset_Table.size()));
        if (p.Strips) {
          Tables.Strip_Offset_Table.insert(Tables.Strip_Offset_Table.end(), p.Strips->At.begin(), p.Strips->At.end());
          Tables.Strip_Length_Table.insert(Tables.Strip_Length_Table.end(), p.Strips->Bytes.begin(),
                                           p.Strips->Bytes.end());
        } else {
          Tables.Strip_Offset_Table.push_back(p.Offset);
          Tables.Strip_Length_Table.push_back(p.Bytes);
        }
      }
      Tables.Frame_Strip_Start.push_back(int64_t(Tables.Strip_Offset_Table.size()));
    }
  }
  Header_OK = true;
  Put_Stack_Summary(Info_Text, "TIFF image", Header);
}

void Read_TIFF_Header(DICOMdata& Header, bool& Allow_TIFF_Pages, bool& Header_OK, bool& Image_OK,
                      std::string& Info_Text, const std::string& File_Name, bool Silent) {
  Read_TIFF_Header(Header, Allow_TIFF_Pages, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

void Read_TIFF_Entry(TFormat_Reader_Call& Call) {
  Read_TIFF_Header(Call.Header, Call.Allow_TIFF_Pages, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name,
                   Call.Silent, Call.Tables);
}

}  // namespace qrn
