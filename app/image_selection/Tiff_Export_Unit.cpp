/*
 * Writes an export picture as an uncompressed TIFF file through libtiff, into a descriptor that
 * Save_User_File hands to a callback. Write_Tiff first checks that the pixel data matches the
 * picture's sizes. It then lets Save_User_File run Write_Tiff_To. Write_Tiff_To opens libtiff over
 * client callbacks on a TTiff_Target, which records the first system error, and libtiff's texts
 * are caught by Collect_Message. A failure's reason is the system error if there is one, else
 * libtiff's first text, else a fixed phrase, and Fail raises it as ETiff_Write_Error.
 * Export_Slice_Tiff builds the picture before any of this.
 */
#include "app/image_selection/Tiff_Export_Unit.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Kept_File_Unit.h"

namespace qrn {

namespace {

// Collects libtiff's error and warning texts of one file instead of printing them.
int Collect_Message(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  // vsnprintf cuts a longer text to fit the buffer and still ends it with a terminator.
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  auto* messages = static_cast<std::string*>(user_data);
  // Only the first text of the file is kept; later errors and warnings are dropped. Returning 1
  // tells libtiff the message was handled.
  if (messages->empty()) *messages = text;
  return 1;
}

// The file libtiff writes to: a descriptor whose first system error is kept, so that a failure is named
// by the system's reason rather than by libtiff's account of it.
struct TTiff_Target {
  // The descriptor is borrowed from the file saving; error stays 0 until a callback fails.
  int fd = -1;
  int error = 0;
};

tmsize_t Target_Read(thandle_t handle, void* data, tmsize_t size) {
  auto* t = static_cast<TTiff_Target*>(handle);
  const ssize_t n = ::read(t->fd, data, size_t(size));
  // A failed read records errno only if no earlier error was kept, and libtiff still gets the
  // negative count.
  if (n < 0 && t->error == 0) t->error = errno;
  return n;
}

tmsize_t Target_Write(thandle_t handle, void* data, tmsize_t size) {
  auto* t = static_cast<TTiff_Target*>(handle);
  // Write_All returns 0 or an error number, so libtiff sees either the whole size or -1, never a
  // short count.
  const int error = Write_All(t->fd, data, size_t(size));
  if (error == 0) return size;
  if (t->error == 0) t->error = error;
  return -1;
}

toff_t Target_Seek(thandle_t handle, toff_t offset, int whence) {
  auto* t = static_cast<TTiff_Target*>(handle);
  const off_t at = ::lseek(t->fd, off_t(offset), whence);
  if (at < 0 && t->error == 0) t->error = errno;
  return toff_t(at);
}

// The descriptor belongs to the file saving, which closes it.
int Target_Close(thandle_t) { return 0; }

toff_t Target_Size(thandle_t handle) {
  struct stat st {};
  // A failed fstat gives size 0.
  return ::fstat(static_cast<TTiff_Target*>(handle)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
}

// Refusing the mapping makes libtiff read through Target_Read.
int Target_Map(thandle_t, void**, toff_t*) { return 0; }
void Target_Unmap(thandle_t, void*, toff_t) {}

// Writes the TIFF file of `picture` into `fd`; false with the reason on failure.
bool Write_Tiff_To(int fd, const TExport_Picture& picture, size_t row_bytes, std::string& reason) {
  // The target lives on the stack until TIFFClose; every callback receives its address as the
  // handle.
  TTiff_Target target{fd, 0};
  std::string messages;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Collect_Message, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Collect_Message, &messages);
  TIFF* tif = TIFFClientOpenExt("export", "w", &target, Target_Read, Target_Write, Target_Seek, Target_Close,
                                Target_Size, Target_Map, Target_Unmap, options);
  TIFFOpenOptionsFree(options);
  if (!tif) {
    // The order of reasons: the system error, then libtiff's first text, then the fixed phrase.
    reason = target.error != 0 ? std::strerror(target.error) : messages.empty() ? "libtiff cannot open it" : messages;
    return false;
  }

  // Any sample count other than 3 is tagged as grey, min-is-black.
  const bool rgb = picture.Samples_Per_Pixel == 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.Width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.Height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(picture.Samples_Per_Pixel));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(picture.Bits_Per_Sample));
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  // The pixel's aspect, as other programs read it; a picture without both sizes gets no resolution.
  double x_resolution = 0.0, y_resolution = 0.0;
  if (Pixels_Per_Centimetre(picture.Pixel_Width_MM, x_resolution) &&
      Pixels_Per_Centimetre(picture.Pixel_Height_MM, y_resolution)) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, x_resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, y_resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_CENTIMETER));
  }

  bool ok = true;
  for (int32_t r = 0; ok && r < picture.Height; ++r) {
    // Row r starts r * row_bytes into Data, and Write_Tiff has checked that every row lies inside
    // it. libtiff's scanline call takes a non-const pointer, hence the cast.
    void* line = const_cast<uint8_t*>(picture.Data.data() + size_t(r) * row_bytes);
    ok = TIFFWriteScanline(tif, line, uint32_t(r), 0) == 1;
  }
  // The flush is skipped once a row has failed.
  ok = ok && TIFFFlush(tif) == 1;
  TIFFClose(tif);
  // target.error is checked after TIFFClose as well, so a system error during the flush or close
  // fails the save even when libtiff reported success.
  if (ok && target.error == 0) return true;
  reason = target.error != 0 ? std::strerror(target.error) : messages.empty() ? "libtiff cannot write it" : messages;
  return false;
}

[[noreturn]] void Fail(const std::string& file_name, const std::string& reason) {
  // The message reads, for example, Cannot write "a.tif": No space left on device.
  throw ETiff_Write_Error("Cannot write \"" + file_name + "\": " + reason);
}

}  // namespace

void Write_Tiff(const std::string& file_name, const TExport_Picture& picture) {
  // For 512 pixels of 3 samples at 8 bits a row is 512 * 3 * 1 = 1536 bytes, and Data must hold
  // exactly 1536 * Height bytes.
  const size_t row_bytes =
      size_t(picture.Width) * size_t(picture.Samples_Per_Pixel) * size_t(picture.Bits_Per_Sample / 8);
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Data.size() != row_bytes * size_t(picture.Height))
    Fail(file_name, "the picture is empty");

  std::string reason;
  // On failure, reason holds what the callback or Save_User_File put there.
  if (!Save_User_File(
          file_name, [&](int fd, std::string& why) { return Write_Tiff_To(fd, picture, row_bytes, why); }, reason))
    Fail(file_name, reason);
}

bool Export_Slice_Tiff(const T_DICOM_Data& study, uint8_t orientation, int32_t position, const std::string& file_name) {
  TExport_Picture picture;
  // With nothing to build, no file is touched and false is returned. A write error leaves through
  // Write_Tiff's exception.
  if (!Build_Export_Picture(study, orientation, position, picture)) return false;
  Write_Tiff(file_name, picture);
  return true;
}

}  // namespace qrn
