// Damaged and hostile files through the whole study load (header, volume set-up, reading, previews),
// one table of files written by make_damaged_files.py: each load ends as the table says, shows exactly
// the messages it lists (none when silent), and reserves no more than the bytes its files hold.

#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <stdexcept>

#include "Study_Test_Support.h"
#include "app/study/File_Interface_Internal.h"

namespace qrn_study_test {
namespace {

namespace fs = std::filesystem;

std::string Replace_All(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The bytes of a case's files (every file named <name>.<extension>), as the file system sizes them.
int64_t Case_Bytes(const fs::path& dir, const std::string& name) {
  int64_t bytes = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().stem() == name) bytes += int64_t(e.file_size());
  return bytes;
}

struct TDamaged_Case {
  const char* name;
  const char* open;  // the file handed to the study
  bool ok;
  int32_t slices;                     // Dimension_Z after a load that succeeded
  std::vector<std::string> messages;  // shown when not silent; {dir} is the folder of the files
  int64_t encoded = 1;                // frame bytes the study may reserve per byte of file
};

const char* const kIncomplete = "Image data of file \"{dir}/%s\" are incomplete; the missing part stays empty.";

std::string Incomplete(const std::string& file) { return Replace_All(kIncomplete, "%s", file); }
// nibabel's phantom PAR file lists 3 dynamics of each slice.
std::string Dynamics(const std::string& file) {
  return "File \"{dir}/" + file + "\" holds more than one volume: the first of 3 dynamics is shown.";
}

// nibabel's tiny.mnc scales each slice of its own: what the study says of its slices brought to one scale
// (the scale spans the values of the slices loaded).
std::string Minc_Rounded(const std::string& file, const std::string& scale) {
  return "File \"{dir}/" + file +
         "\" has another rescale for frame 2 than for its first (slope 0.00170704, intercept 0.27451, not slope "
         "0.00161476, intercept 0.298039); no whole factor joins them: every slice's values are brought to one "
         "scale (" + scale + "), rounded to its steps.";
}
std::string Too_Short(const std::string& file, const std::string& declared, const std::string& present) {
  return "Image data of file \"{dir}/" + file + "\" are too short: " + declared + " bytes declared, " + present +
         " bytes present.";
}
std::string Too_Large(const std::string& file, const std::string& size) {
  return "Image size of file \"{dir}/" + file + "\" is too large: " + size + ".";
}
// The one message of the frames (of `files` files) that failed to decode for one reason.
std::string Undecoded_Frames(const std::string& file, int frames, const std::string& reason, int more_files = 0) {
  return "Lossless JPEG data of file \"{dir}/" + file + "\"" +
         (more_files ? " and " + std::to_string(more_files) + " more files" : std::string()) +
         " are incomplete: " + std::to_string(frames) + " frames could not be read. " + reason +
         (more_files ? " The missing parts stay empty." : " The missing part stays empty.");
}
// A refusal of the file `file`, named.
std::string Refused(const std::string& file, const std::string& text) { return "File \"{dir}/" + file + "\": " + text; }
const char* const kTruncated = "The lossless JPEG data end before the last sample.";
std::string Not_Decoded(const std::string& file, const std::string& compression) {
  return "Image data of file \"{dir}/" + file + "\" are compressed in a form this program does not decode (" +
         compression + "); its slices stay black.";
}

TEST_F(Study_Fixture, DamagedFilesLoadWhatTheyHoldAndTheRestIsRefusedWithAMessage) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  // Messages as built here; the table holds their texts.
  const std::string dcm_short_byte = Incomplete("dcm_short_byte.dcm"),
                    dcm_short_half = Incomplete("dcm_short_half.dcm"),
                    dcm_short_frame = Incomplete("dcm_short_frame.dcm"),
                    dcm_short_all = Too_Short("dcm_short_all.dcm", "1536", "0"),
                    dcm_lossy = Not_Decoded("dcm_lossy.dcm", "JPEG"), dcm_rle = Not_Decoded("dcm_rle.dcm", "RLE"),
                    dcm_jpeg2000 = Not_Decoded("dcm_jpeg2000.dcm", "JPEG 2000"),
                    dcm_jpeg_ls = Not_Decoded("dcm_jpeg_ls.dcm", "JPEG-LS"),
                    dcm_bits_swapped = Too_Short("dcm_bits_swapped.dcm", "33554432", "512"),
                    ana_huge = Too_Short("ana_huge.img", "70362301923326", "100"),
                    ana_short_byte = Incomplete("ana_short_byte.img"),
                    ana_short_half = Incomplete("ana_short_half.img"),
                    ana_short_less = Incomplete("ana_short_less_than_half.img"),
                    ana_short_all = Too_Short("ana_short_all.img", "2048", "0"),
                    ana_offset = Too_Short("ana_offset_past_end.img", "2048", "0"),
                    ana_sparse = Incomplete("ana_sparse_giant.img"),
                    intf_short = Too_Short("intf_short.i33", "4194304000", "100"),
                    intf_short_half = Incomplete("intf_short_half.i33"),
                    tiff_short_half = Incomplete("tiff_short_half.tif"),
                    tiff_short_less = Too_Short("tiff_short_less_than_half.tif", "4096", "2047"),
                    par_short = Incomplete("par_short.REC"), par_short_half = Incomplete("par_short_half.REC"),
                    par_ok_shown = Dynamics("par_ok.REC"), par_short_shown = Dynamics("par_short.REC"),
                    par_short_half_shown = Dynamics("par_short_half.REC"),
                    par_tiny = Too_Short("par_tiny.REC", "73728", "100"),
                    par_empty = Too_Short("par_empty.REC", "73728", "0"), minc_short = Incomplete("minc_short.mnc"),
                    minc_slices = Incomplete("minc_slices.mnc"),
                    minc_ok_scale = Minc_Rounded("minc_ok.mnc", "slope 0.00212226, intercept 0.207843"),
                    minc_short_scale = Minc_Rounded("minc_short.mnc", "slope 0.0020915, intercept 0.215686"),
                    minc_slices_scale = Minc_Rounded("minc_slices.mnc", "slope 0.00212226, intercept 0.207843"),
                    cub_huge = Too_Large("cub_huge.cub", "100000 x 100000 pixels of 1 x 16 bits"),
                    cub_short_half = Incomplete("cub_short_half.cub"),
                    vff_huge = Too_Large("vff_huge.vff", "65535 x 65535 pixels of 1 x 16 bits");
  const std::string ljpeg_declared = Incomplete("ljpeg_declared.dcm"), rle_declared = Incomplete("rle_declared.dcm"),
                    rle_not_decoded = Not_Decoded("rle_declared.dcm", "RLE"),
                    ljpeg_bogus = Too_Short("ljpeg_bogus_length.dcm", "8192000", "1182"),
                    ljpeg_cut = Undecoded_Frames("ljpeg_cut.dcm", 6, kTruncated),
                    kinds_cut = Undecoded_Frames("ljpeg_kinds.dcm", 2, kTruncated),
                    kinds_huffman = Undecoded_Frames("ljpeg_kinds.dcm", 2, "Huffman table corrupted."),
                    kinds_predictor =
                        Undecoded_Frames("ljpeg_kinds.dcm", 2, "The lossless JPEG predictor 9 is not one of 1 to 7."),
                    kinds_restart = Undecoded_Frames("ljpeg_kinds.dcm", 2,
                                                     "A restart marker of the lossless JPEG data is missing.");
  const char* const dcm_spacing = "Voxel size 1000 x 0.0001 mm is out of proportion; 1 mm is used instead.";
  const char* const vff_spacing = "Voxel size 0.0001 x 1 x 1000 mm is out of proportion; 1 mm is used instead.";
  // Refusals name the file refused.
  const std::string ana_zero = Refused("ana_zero.hdr",
                                       "Analyze header declares an empty image of 0 x 16 x 4 pixels of "
                                       "16 bits x 1 samples: the file holds no image."),
                    ana_negative = Refused("ana_negative.hdr",
                                           "Analyze header declares an empty image of -16 x 16 x 4 "
                                           "pixels of 16 bits x 1 samples: the file holds no image.");
  // Sample layouts the study cannot show, and DICOM objects without an image: one message each.
  const std::string samples_only =
                        " per pixel: this software reads grey images of 1 sample and colour images of 3 "
                        "or 4 samples per pixel only.",
                    bits_only = "-bit samples: this software reads 8-, 12- and 16-bit samples only.",
                    dcm_samples_2 = Refused("dcm_samples_2.dcm", "DICOM image with 2 samples" + samples_only),
                    dcm_samples_255 = Refused("dcm_samples_255.dcm", "DICOM image with 255 samples" + samples_only),
                    dcm_samples_0 = Refused("dcm_samples_0.dcm", "DICOM image with 0 samples" + samples_only),
                    tiff_samples_255 = Refused("tiff_samples_255.tif", "TIFF image with 255 samples" + samples_only),
                    tiff_samples_2 = Refused("tiff_samples_2.tif", "TIFF image with 2 samples" + samples_only),
                    ana_bits_1 = Refused("ana_bits_1.hdr", "Analyze image with 1" + bits_only),
                    ana_bits_0 = Refused("ana_bits_0.hdr", "Analyze image with 0" + bits_only),
                    ana_bits_minus_16 = Refused("ana_bits_minus_16.hdr", "Analyze image with -16" + bits_only),
                    intf_bits_1 = Refused("intf_bits_1.h33", "Interfile image with 1" + bits_only),
                    vff_bits_1 = Refused("vff_bits_1.vff", "Sun VFF image with 1" + bits_only),
                    ge_bits_3 = Refused("ge_bits_3.img", "GE Genesis image with 3" + bits_only);
  const std::string only_bits = "This software only reads 8, 12 and 16 bit DICOM files. This file allocates ",
                    no_image = ": it holds no image (no pixel data with rows and columns).",
                    dcm_rgb16 = Refused("dcm_rgb16.dcm",
                                        "DICOM colour image with 16-bit samples: this software reads "
                                        "colour images with 8-bit samples only."),
                    dcm_bits_32 = Refused("dcm_bits_32.dcm", only_bits + "32 bits per voxel."),
                    dcm_bits_1 = Refused("dcm_bits_1.dcm", only_bits + "1 bits per voxel."),
                    dcm_rtplan = Refused("dcm_rtplan.dcm", "This DICOM file is an RT Plan" + no_image),
                    dcm_rtstruct = Refused("dcm_rtstruct.dcm", "This DICOM file is an RT Structure Set" + no_image),
                    dcm_sr = Refused("dcm_sr.dcm", "This DICOM file is a Structured Report" + no_image),
                    ge_compressed = Refused("ge_compressed.img",
                                            "GE Genesis image with compressed data: this software "
                                            "reads uncompressed GE Genesis images only.");
  // Sizes the readers refuse before the study sets up a volume.
  const std::string intf_wrapped = Refused("intf_wrapped.h33",
                                           "Interfile header declares a too large image of "
                                           "2147483641 x 1227133513 x 1 pixels of 16 bits x 1 "
                                           "samples: its size cannot be computed."),
                    tiff_wrapped = Refused("tiff_wrapped_rgb16.tif",
                                           "TIFF Read Error: 16-bit colour samples are not "
                                           "supported; colour TIFF images are read with "
                                           "8-bit samples."),
                    overlap =
                        "TIFF Read Error: image directories or strip lists overlap one another; the file is "
                        "damaged.",
                    tiff_overlap_directories = Refused("tiff_overlap_directories.tif", overlap),
                    tiff_overlap_strips = Refused("tiff_overlap_strips.tif", overlap),
                    tiff_zero = Refused("tiff_zero.tif",
                                        "TIFF header declares an empty image of 0 x 64 x 1 pixels of "
                                        "8 bits x 1 samples: the file holds no image.");
  // Refusals that name their files already.
  const char* const ana_image_alone =
      "Analyze image file \"{dir}/ana_image_alone.img\" is read through its header "
      "\"{dir}/ana_image_alone.hdr\", which is missing.";
  const char* const ana_huge_no_image = "File \"{dir}/ana_huge_no_image.img\" not found.";

  const TDamaged_Case cases[] = {
      {"dcm_ok", "dcm_ok.dcm", true, 3, {}},
      {"dcm_spacing", "dcm_spacing.dcm", true, 1, {dcm_spacing}},
      {"dcm_short_byte", "dcm_short_byte.dcm", true, 3, {dcm_short_byte.c_str()}},
      {"dcm_short_half", "dcm_short_half.dcm", true, 2, {dcm_short_half.c_str()}},
      {"dcm_short_frame", "dcm_short_frame.dcm", true, 2, {dcm_short_frame.c_str()}},
      {"dcm_short_all", "dcm_short_all.dcm", false, 0, {dcm_short_all.c_str()}},
      {"dcm_lossy", "dcm_lossy.dcm", true, 1, {dcm_lossy.c_str()}, 1024},
      {"dcm_rle", "dcm_rle.dcm", true, 1, {dcm_rle.c_str()}, 64},
      {"dcm_wide", "dcm_wide.dcm", true, 64, {}},
      // Compressed frames count only where their own fragment can decode to them (lossless JPEG: at most
      // 8 samples a byte; RLE: 64 bytes a byte), whatever the file declares.
      {"ljpeg_ok", "ljpeg_ok.dcm", true, 3, {}, 16},
      {"ljpeg_declared", "ljpeg_declared.dcm", true, 3, {ljpeg_declared.c_str()}, 16},
      {"rle_declared", "rle_declared.dcm", true, 3, {rle_not_decoded.c_str(), rle_declared.c_str()}, 64},
      {"ljpeg_bogus_length", "ljpeg_bogus_length.dcm", false, 0, {ljpeg_bogus.c_str()}},
      // Frames that fail to decode: one message per reason, however many frames share it.
      {"ljpeg_cut", "ljpeg_cut.dcm", true, 6, {ljpeg_cut.c_str()}, 16},
      {"ljpeg_kinds",
       "ljpeg_kinds.dcm",
       true,
       9,
       {kinds_cut.c_str(), kinds_huffman.c_str(), kinds_predictor.c_str(), kinds_restart.c_str()},
       16},
      {"rgb_sv1", "rgb_sv1.dcm", true, 1, {}, 8},
      {"rgb_sv6", "rgb_sv6.dcm", true, 1, {}, 8},
      {"ana_ok", "ana_ok.hdr", true, 4, {}},
      {"ana_huge", "ana_huge.hdr", false, 0, {ana_huge.c_str()}},
      {"ana_zero", "ana_zero.hdr", false, 0, {ana_zero}},
      {"ana_negative", "ana_negative.hdr", false, 0, {ana_negative}},
      {"ana_nan_spacing", "ana_nan_spacing.hdr", true, 4, {}},
      {"ana_short_byte", "ana_short_byte.hdr", true, 4, {ana_short_byte.c_str()}},
      {"ana_short_half", "ana_short_half.hdr", true, 4, {ana_short_half.c_str()}},
      {"ana_short_less_than_half", "ana_short_less_than_half.hdr", true, 3, {ana_short_less.c_str()}},
      {"ana_short_all", "ana_short_all.hdr", false, 0, {ana_short_all.c_str()}},
      {"ana_offset_past_end", "ana_offset_past_end.hdr", false, 0, {ana_offset.c_str()}},
      {"ana_sparse_giant", "ana_sparse_giant.hdr", true, 2, {ana_sparse.c_str()}},
      {"ana_thin", "ana_thin.hdr", true, 8192, {}},
      {"intf_ok", "intf_ok.h33", true, 4, {}},
      {"intf_short", "intf_short.h33", false, 0, {intf_short.c_str()}},
      {"intf_wrapped", "intf_wrapped.h33", false, 0, {intf_wrapped}},
      {"intf_short_half", "intf_short_half.h33", true, 3, {intf_short_half.c_str()}},
      {"intf_thin", "intf_thin.h33", true, 20000, {}},
      {"intf_thin_long", "intf_thin_long.h33", true, 2000000, {}},
      {"tiff_ok", "tiff_ok.tif", true, 1, {}},
      {"tiff_wrapped_rgb16", "tiff_wrapped_rgb16.tif", false, 0, {tiff_wrapped}},
      {"tiff_short_half", "tiff_short_half.tif", true, 1, {tiff_short_half.c_str()}},
      {"tiff_short_less_than_half", "tiff_short_less_than_half.tif", false, 0, {tiff_short_less.c_str()}},
      {"tiff_zero", "tiff_zero.tif", false, 0, {tiff_zero}},
      {"par_ok", "par_ok.PAR", true, 9, {par_ok_shown.c_str()}},
      {"par_short", "par_short.PAR", true, 6, {par_short_shown.c_str(), par_short.c_str()}},
      {"par_short_half", "par_short_half.PAR", true, 9, {par_short_half_shown.c_str(), par_short_half.c_str()}},
      {"par_tiny", "par_tiny.PAR", false, 0, {par_tiny.c_str()}},
      {"par_empty", "par_empty.PAR", false, 0, {par_empty.c_str()}},
      {"minc_ok", "minc_ok.mnc", true, 10, {minc_ok_scale.c_str()}},
      {"minc_short", "minc_short.mnc", true, 8, {minc_short_scale.c_str(), minc_short.c_str()}},
      // 2,961,676 slices declared, 10 present.
      {"minc_slices", "minc_slices.mnc", true, 10, {minc_slices_scale.c_str(), minc_slices.c_str()}},
      {"cub_ok", "cub_ok.cub", true, 47, {}},
      {"cub_huge", "cub_huge.cub", false, 0, {cub_huge.c_str()}},
      {"cub_short_half", "cub_short_half.cub", true, 47, {cub_short_half.c_str()}},
      {"vff_ok", "vff_ok.vff", true, 4, {}},
      {"vff_huge", "vff_huge.vff", false, 0, {vff_huge.c_str()}},
      {"vff_spacing", "vff_spacing.vff", true, 4, {vff_spacing}},
      {"dcm_samples_2", "dcm_samples_2.dcm", false, 0, {dcm_samples_2.c_str()}},
      {"dcm_samples_255", "dcm_samples_255.dcm", false, 0, {dcm_samples_255.c_str()}},
      {"dcm_samples_0", "dcm_samples_0.dcm", false, 0, {dcm_samples_0.c_str()}},
      {"dcm_rgb16", "dcm_rgb16.dcm", false, 0, {dcm_rgb16}},
      {"dcm_bits_32", "dcm_bits_32.dcm", false, 0, {dcm_bits_32}},
      {"dcm_bits_1", "dcm_bits_1.dcm", false, 0, {dcm_bits_1}},
      // Bits Allocated 0x1000: the header is taken as written in the other byte order, 16 x 16 as 4096 x 4096.
      {"dcm_bits_swapped", "dcm_bits_swapped.dcm", false, 0, {dcm_bits_swapped.c_str()}},
      {"dcm_rtplan", "dcm_rtplan.dcm", false, 0, {dcm_rtplan}},
      {"dcm_rtstruct", "dcm_rtstruct.dcm", false, 0, {dcm_rtstruct}},
      {"dcm_sr", "dcm_sr.dcm", false, 0, {dcm_sr}},
      {"dcm_jpeg2000", "dcm_jpeg2000.dcm", true, 1, {dcm_jpeg2000.c_str()}, 1024},
      {"dcm_jpeg_ls", "dcm_jpeg_ls.dcm", true, 1, {dcm_jpeg_ls.c_str()}, 1024},
      {"tiff_samples_255", "tiff_samples_255.tif", false, 0, {tiff_samples_255.c_str()}},
      {"tiff_samples_2", "tiff_samples_2.tif", false, 0, {tiff_samples_2.c_str()}},
      {"ana_bits_1", "ana_bits_1.hdr", false, 0, {ana_bits_1.c_str()}},
      {"ana_bits_0", "ana_bits_0.hdr", false, 0, {ana_bits_0.c_str()}},
      {"ana_bits_minus_16", "ana_bits_minus_16.hdr", false, 0, {ana_bits_minus_16.c_str()}},
      {"intf_bits_1", "intf_bits_1.h33", false, 0, {intf_bits_1.c_str()}},
      {"vff_bits_1", "vff_bits_1.vff", false, 0, {vff_bits_1.c_str()}},
      {"ge_bits_3", "ge_bits_3.img", false, 0, {ge_bits_3.c_str()}},
      {"ge_compressed", "ge_compressed.img", false, 0, {ge_compressed}},
      {"ge_ok", "ge_ok.img", true, 1, {}},
      {"tiff_overlap_directories", "tiff_overlap_directories.tif", false, 0, {tiff_overlap_directories}},
      {"tiff_overlap_strips", "tiff_overlap_strips.tif", false, 0, {tiff_overlap_strips}},
      {"minc_many_dimensions", "minc_many_dimensions.mnc", true, 3, {}},
      {"cub_small", "cub_small.cub", true, 4, {}},
      {"vff_small", "vff_small.vff", true, 1, {}},
      {"ana_by_image", "ana_by_image.img", true, 4, {}},
      {"ana_image_alone", "ana_image_alone.img", false, 0, {ana_image_alone}},
      {"ana_huge_no_image", "ana_huge_no_image.hdr", false, 0, {ana_huge_no_image}},
  };
  const std::string folder = dir.Path().string();
  for (const TDamaged_Case& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : ""));
      sink.shown.clear();
      const bool ok = study.Open_Files({dir / c.open}, silent);
      EXPECT_EQ(ok, c.ok);
      std::vector<std::string> expected;
      if (!silent)
        for (const std::string& m : c.messages) expected.push_back(Replace_All(m, "{dir}", folder));
      EXPECT_EQ(Texts(), expected);
      if (!ok) continue;
      EXPECT_EQ(study.Dimension_Z, c.slices);
      // What the load reserved is bounded by the bytes of its files: whole slices they hold and one
      // slice at least half present (encoded data at their bound), and previews beyond the voxels only
      // within their allowance.
      const int64_t bytes = Case_Bytes(dir.Path(), c.name);
      EXPECT_LE(int64_t(study.Volume_Data_Size()), bytes * c.encoded + study.Frame_Bytes + 4);
      EXPECT_LE(int64_t(study.Preview_Data_Size()), Preview_Allowance + int64_t(study.Volume_Data_Size()));
      // No display edge grows past the out-of-proportion bound.
      EXPECT_LE(int64_t(study.Display_Dimension_X), int64_t(Spacing_Proportion_Limit * study.Dimension_X));
      EXPECT_LE(int64_t(study.Display_Dimension_Y), int64_t(Spacing_Proportion_Limit * study.Dimension_Y));
      EXPECT_LE(int64_t(study.Display_Dimension_Z), int64_t(Spacing_Proportion_Limit * study.Dimension_Z));
    }
  }
}

// A lossless JPEG frame that fails keeps the whole rows decoded from its data and nothing else (not the
// decoder's start value); the good frames of the file are kept. The values are the generator's pattern.
TEST_F(Study_Fixture, FramesThatFailToDecodeKeepOnlyTheirRowsFromTheData) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  ASSERT_TRUE(study.Open_Files({dir / "ljpeg_kinds.dcm"}, false));
  ASSERT_EQ(study.Dimension_Z, 9);
  const int32_t edge = study.Dimension_X;
  // Frame k of the plain file from which the streams were made.
  auto pattern = [&](int32_t x, int32_t y, int32_t k) { return (k * edge * edge + y * edge + x) % 251 + 1; };
  // Slices: the good frame 0, frames 1 and 2 cut off, then two each of Huffman table, predictor and
  // restart damage (made from frames 0, 1 and 2 in turn).
  const int32_t source[] = {0, 1, 2};
  for (int32_t z = 0; z < 9; ++z) {
    SCOPED_TRACE(z);
    int32_t whole_rows = 0;
    bool zero_since = false;
    for (int32_t y = 0; y < edge; ++y) {
      int32_t matching = 0, zeros = 0;
      for (int32_t x = 0; x < edge; ++x) {
        const int32_t v = study.Get_Voxel(x, y, z);
        matching += z < 3 && v == pattern(x, y, source[z]);
        zeros += v == 0;
      }
      if (matching == edge && !zero_since) {
        ++whole_rows;
      } else {
        ASSERT_EQ(zeros, edge) << "row " << y << " is neither from the data nor empty";
        zero_since = true;
      }
    }
    if (z == 0) { EXPECT_EQ(whole_rows, edge); }
    if (z == 1 || z == 2) {
      EXPECT_GT(whole_rows, edge / 4) << "the rows before the cut are kept";
      EXPECT_LT(whole_rows, edge);
    }
    if (z > 2) { EXPECT_EQ(whole_rows, 0); }  // nothing decoded, or no whole row before the missing marker
  }
  EXPECT_EQ(study.Minimum_Value, 0);
}

// Colour lossless JPEG (dcmtk, selection values 1 and 6; the first again with planar configuration 1 in
// its header) gives the voxels of the uncompressed file.
TEST_F(Study_Fixture, ColourLosslessJpegEqualsTheUncompressedFile) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  ASSERT_TRUE(study.Open_Files({dir / "rgb_plain.dcm"}, false));
  ASSERT_EQ(study.Samples_Per_Pixel, 3);
  const std::vector<uint8_t> plain(study.Volume_Data, study.Volume_Data + study.Frame_Bytes);
  const int32_t low = study.Minimum_Value, high = study.Maximum_Value;
  ASSERT_LT(low, high);
  for (const char* name : {"rgb_sv1.dcm", "rgb_sv6.dcm", "rgb_sv1_planar.dcm"}) {
    SCOPED_TRACE(name);
    sink.shown.clear();
    T_DICOM_Data jpeg;
    ASSERT_TRUE(jpeg.Open_Files({dir / name}, false));
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_EQ(jpeg.Frame_Bytes, int32_t(plain.size()));
    EXPECT_EQ(std::vector<uint8_t>(jpeg.Volume_Data, jpeg.Volume_Data + jpeg.Frame_Bytes), plain);
    EXPECT_EQ(jpeg.Minimum_Value, low);
    EXPECT_EQ(jpeg.Maximum_Value, high);
  }
}

// Files of a series that fail the same way give one message naming the first and counting the others.
TEST_F(Study_Fixture, ASeriesOfFramesThatFailTheSameWayGivesOneMessage) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  ASSERT_TRUE(
      study.Open_Files({dir / "ljpeg_series_2.dcm", dir / "ljpeg_series_0.dcm", dir / "ljpeg_series_1.dcm"}, false));
  EXPECT_EQ(study.Dimension_Z, 3);
  EXPECT_EQ(Texts(), std::vector<std::string>{Replace_All(Undecoded_Frames("ljpeg_series_0.dcm", 3, kTruncated, 2),
                                                          "{dir}", dir.Path().string())});
}

// The slice that fell out of proportion is shown at its voxel size; a thin volume goes without
// previews, a volume of ordinary shape with them.
TEST_F(Study_Fixture, OutOfProportionSpacingAndThinVolumes) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  ASSERT_TRUE(study.Open_Files({dir / "dcm_spacing.dcm"}, false));
  EXPECT_EQ(study.Display_Dimension_X, 256);
  EXPECT_EQ(study.Display_Dimension_Y, 256);
  EXPECT_EQ(study.Spacing_X, 1.0);
  EXPECT_EQ(study.Spacing_Y, 1.0);
  EXPECT_EQ(study.Iso_Spacing[0], 1.0);

  // An unknown (zero) spacing stays unknown; the others are taken as missing.
  sink.shown.clear();
  ASSERT_TRUE(study.Open_Files({dir / "vff_spacing_zero.vff"}, false));
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"Voxel size 0.0001 x 0 x 1000 mm is out of proportion; 1 mm is used instead."});
  EXPECT_EQ(study.Spacing_X, 1.0);
  EXPECT_EQ(study.Spacing_Y, 0.0);
  EXPECT_EQ(study.Spacing_Z, 1.0);

  // A fresh study: grids of an earlier volume stay until a volume replaces them.
  T_DICOM_Data thin;
  ASSERT_TRUE(thin.Open_Files({dir / "ana_thin.hdr"}, false));
  EXPECT_FALSE(thin.Is_Volume);
  EXPECT_EQ(thin.Preview_Data_Size(), 0u);
  EXPECT_EQ(thin.Dimension_Z, 8192);  // the voxels are all there
  EXPECT_EQ(thin.Get_Voxel(0, 0, 1023), 255);

  ASSERT_TRUE(study.Open_Files({dir / "cub_ok.cub"}, false));
  EXPECT_TRUE(study.Is_Volume);
  EXPECT_EQ(study.Preview_Axial.size(), size_t(47) * Preview_Cells);
}

// A failure inside a load ends it with its message, or "Not enough memory." for an allocation failure;
// a silent load says nothing. The picture decoder and the texture builder's place (a step that throws
// instead of building textures) stand in for any step.
TEST_F(Study_Fixture, FailuresInsideALoadAreReported) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  const struct {
    const char* name;
    std::function<void()> fail;
    bool in_picture_decoder;
    const char* text;
  } cases[] = {
      {"allocation in the picture decoder", [] { throw std::bad_alloc(); }, true, "Not enough memory."},
      {"allocation in a step", [] { throw std::bad_alloc(); }, false, "Not enough memory."},
      {"a container too long", [] { throw std::length_error("vector::_M_default_append"); }, false,
       "Not enough memory."},
      {"another error in a step", [] { throw std::runtime_error("disk on fire"); }, false, "disk on fire"},
  };
  for (const auto& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : ""));
      T_DICOM_Data d;
      if (c.in_picture_decoder) {
        d.Picture_Decoder = [&](const std::string&, TPicture&) -> bool {
          c.fail();
          return false;
        };
      } else {
        d.Textures_Available = true;
        d.Texture_Builder = [&](T_DICOM_Data&) { c.fail(); };
      }
      sink.shown.clear();
      // A picture's name: offered to the picture decoder first; a volume: its textures are built (not
      // in a silent load, which then succeeds).
      const bool reached = c.in_picture_decoder || !silent;
      EXPECT_EQ(d.Open_Files({dir / (c.in_picture_decoder ? "tiff_ok.tif" : "cub_ok.cub")}, silent), !reached);
      EXPECT_EQ(Texts(), silent ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
  }
}

// The texture build as the program runs it (its builder calls Calculate_3D_Texture): a pass that fails
// for memory (here a helper thread that cannot start while every thread of the pool is busy) is
// reported, and the volume stays loaded without textures. A silent load builds none.
TEST_F(Study_Fixture, AFailedTextureBuildLeavesTheVolumeLoaded) {
  Run_Command("/usr/bin/python3 " + Quote(kSource + "/tests/app/study/make_damaged_files.py") + " " +
              Quote(dir.Path().string()));
  ASSERT_TRUE(study.Open_Files({dir / "cub_ok.cub"}, false));
  Texture_Build_Threads = 4;
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "shown");
    T_DICOM_Data d;
    d.Texture_Folder = dir / "cache";
    d.Textures_Available = true;
    int builds = 0;
    bool textures = true;
    d.Texture_Builder = [&](T_DICOM_Data& study) {
      ++builds;
      TBusy_Pool busy;
      Worker_Start_Hook = [](size_t) { throw std::bad_alloc(); };
      textures = study.Calculate_3D_Texture();
      Worker_Start_Hook = nullptr;
    };
    sink.shown.clear();
    EXPECT_TRUE(d.Open_Files({dir / "cub_ok.cub"}, silent));
    EXPECT_EQ(d.Dimension_Z, 47);
    ASSERT_EQ(d.Volume_Data_Size(), study.Volume_Data_Size());
    // A silent load reads the first slice only.
    EXPECT_EQ(std::memcmp(d.Volume_Data, study.Volume_Data, silent ? size_t(d.Frame_Bytes) : d.Volume_Data_Size()), 0);
    EXPECT_EQ(builds, silent ? 0 : 1);
    EXPECT_EQ(textures, silent);
    EXPECT_EQ(Texts(), silent ? std::vector<std::string>{} : std::vector<std::string>{"Not enough memory."});
    EXPECT_FALSE(fs::exists(d.Texture_File_Name(0)));
  }
  Texture_Build_Threads = 0;
}

}  // namespace
}  // namespace qrn_study_test

namespace qrn_study_test {
namespace {

// Every prefix (at a stride) and byte flips of one research sample per format, loaded through the
// study: whatever loads is a volume the viewers can walk in a buffer its files bound, and whatever
// fails says so.
TEST_F(Study_Fixture, DamagedResearchFilesLoadBoundedOrAreRefusedWithAMessage) {
  const std::string nibabel = "/usr/lib/python3/dist-packages/nibabel/tests/data/";
  auto read_file = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string voxbo = "VB98\nCUB1\nDataType: Integer\nVoxDims(XYZ): 8 8 47\nVoxSizes(XYZ): 1 1 2\n\f\n";
  voxbo += std::string(8 * 8 * 47 * 2, '\x01');
  std::string vff = "ncaa\nrank=3;\ntype=raster;\nbits=16;\nsize=8 8 4;\naspect=1.0 1.0 2.5;\n\f\n";
  vff += std::string(8 * 8 * 4 * 2, '\x01');
  const std::string interfile =
      "!INTERFILE :=\r\n!name of data file := data.i33\r\n!matrix size [1] := 8\r\n!matrix size [2] := 8\r\n"
      "!number of slices := 4\r\n!number format := signed integer\r\n!number of bytes per pixel := 2\r\n"
      "data starting block := 0\r\nimagedata byte order := LITTLEENDIAN\r\n!END OF INTERFILE :=\r\n";
  std::ofstream(dir / "data.i33", std::ios::binary) << std::string(8 * 8 * 4 * 2, '\x02');
  std::ofstream(dir / "x.REC", std::ios::binary) << std::string(64 * 64 * 2 * 9, '\x03');
  const struct {
    std::string name, bytes;
    std::vector<std::string> companions;  // files beside it that count as its data
  } samples[] = {
      {"x.PAR", read_file(nibabel + "phantom_EPI_asc_CLEAR_2_1.PAR"), {"x.REC"}},
      {"tiny.mnc", read_file(nibabel + "tiny.mnc"), {}},
      {"tinypet.v", read_file(nibabel + "tinypet.v"), {}},
      {"cube.cub", voxbo, {}},
      {"volume.vff", vff, {}},
      {"head.h33", interfile, {"data.i33"}},
  };
  int64_t loads = 0, refusals = 0;
  for (const auto& sample : samples) {
    ASSERT_FALSE(sample.bytes.empty()) << sample.name;
    int64_t companions = 0;
    for (const std::string& c : sample.companions) companions += int64_t(fs::file_size(dir / c));
    const std::string path = dir / sample.name;
    auto check = [&](const std::string& bytes, const std::string& what) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      sink.shown.clear();
      if (!study.Open_Files({path}, false)) {
        ++refusals;
        EXPECT_FALSE(sink.shown.empty()) << what << ": a failed load says nothing";
        return;
      }
      ++loads;
      ASSERT_GE(study.Dimension_X, 1) << what;
      ASSERT_GE(study.Dimension_Y, 1) << what;
      ASSERT_GE(study.Dimension_Z, 1) << what;
      const int64_t reserved = int64_t(study.Volume_Data_Size());
      EXPECT_GE(reserved, int64_t(study.Frame_Bytes) * study.Dimension_Z + 4) << what;
      EXPECT_LE(reserved, int64_t(bytes.size()) + companions + study.Frame_Bytes + 4) << what;
      EXPECT_LE(int64_t(study.Preview_Data_Size()), Preview_Allowance + reserved) << what;
      EXPECT_LE(int64_t(study.Display_Dimension_Z), int64_t(Spacing_Proportion_Limit * study.Dimension_Z)) << what;
      (void)study.Get_Voxel(study.Dimension_X - 1, study.Dimension_Y - 1, study.Dimension_Z - 1);
    };
    const std::string& b = sample.bytes;
    for (size_t i = 0; i < b.size(); i += (i < 256 ? 3 : 97)) {
      std::string flipped = b;
      flipped[i] = char(~flipped[i]);
      check(flipped, sample.name + " flip " + std::to_string(i));
    }
    for (size_t n = 0; n <= b.size(); n += (n < 256 ? 5 : 131))
      check(b.substr(0, n), sample.name + " prefix " + std::to_string(n));
  }
  // Both outcomes occur: the checks above ran on volumes that loaded and on refusals.
  EXPECT_GT(loads, 100);
  EXPECT_GT(refusals, 100);
}

}  // namespace
}  // namespace qrn_study_test
