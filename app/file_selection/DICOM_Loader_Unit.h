#pragma once
// Thumbnails of the files the file selection window shows: DICOM and Analyze files through the readers
// (DICOM_Loader_Model.h) with the optional overlay of patient name, study date and description, and PNG
// pictures through Qt's reader. Safe on worker threads: nothing here shows a message.

#include <QImage>
#include <string>

namespace qrn {

struct TThumbnail_Options {
  bool Overlay = false;
  int32_t Size = 128;  // the thumbnail edge the picture is shown at
};

// The unit-level options the window passes when the user switches the overlay or the size.
void Set_Thumbnail_Options(bool overlay, int32_t size);
TThumbnail_Options Thumbnail_Options();

// Renders the middle slice of a DICOM or Analyze file at its display size into `target` (RGB32), with
// the overlay when `options` ask for it; with `edge` above 0 a larger slice is fitted into edge x edge
// as it is rendered (the overlay as large as on the display size scaled down). False, and `target` null,
// when the file gives no picture.
bool Render_DICOM_Thumbnail(const std::string& file_name, QImage& target, const TThumbnail_Options& options,
                            int32_t edge = 0);
bool Render_DICOM_Thumbnail(const std::string& file_name, QImage& target);  // with the unit-level options

// Kinds of file that may get a thumbnail, by extension (any letter case). A file without an extension
// (as scanners and archives name DICOM files) gets one when it holds "DICM" at offset 128; the name alone
// does not tell, so it is a candidate that Make_Thumbnail looks into.
enum class TThumbnail_Kind { None, Medical, Picture, No_Extension };
TThumbnail_Kind Thumbnail_Kind_Of(const std::string& file_name);

// The size of the thumbnail of a picture of `size` at an edge x edge thumbnail: fitted into it (aspect
// kept, at least one pixel a side) when it is larger; an invalid size (kept as it is) otherwise.
QSize Thumbnail_Read_Size(const QSize& size, int32_t edge);

// `image` averaged onto `size` (ARGB32; each target pixel the mean of the source pixels that fall into
// it), converted a row at a time: nothing of full size is made beside the image. Qt's smooth scaling
// of a grey or indexed picture first converts all of it to 32-bit colour (four times the decoded image).
QImage Box_Scaled(const QImage& image, const QSize& size);

// The thumbnail of a file fitted into edge x edge pixels (aspect kept); a null image when the file gives
// none. The file selection window and qrn-thumb both go through this.
QImage Make_Thumbnail(const std::string& file_name, int32_t edge, bool overlay);

}  // namespace qrn
