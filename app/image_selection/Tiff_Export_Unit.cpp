#include "app/image_selection/Tiff_Export_Unit.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "app/study/File_Interface_Unit.h"

namespace qrn {

namespace {

// Collects libtiff's error and warning texts of one file instead of printing them.
int Collect_Message(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  auto* messages = static_cast<std::string*>(user_data);
  if (messages->empty()) *messages = text;
  return 1;
}

// The temporary file beside the target; removed on destruction unless committed.
class TTemp_File {
 public:
  explicit TTemp_File(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "." + base + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkstemp(buffer.data());
    if (fd_ >= 0) path_ = buffer.data();
  }
  ~TTemp_File() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TTemp_File(const TTemp_File&) = delete;
  TTemp_File& operator=(const TTemp_File&) = delete;
  int Fd() const { return fd_; }
  // libtiff closes the descriptor it was given.
  void Release_Fd() { fd_ = -1; }
  const std::string& Path() const { return path_; }
  void Committed() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

[[noreturn]] void Fail(const std::string& file_name, const std::string& reason) {
  throw ETiff_Write_Error("Cannot write \"" + file_name + "\": " + reason);
}

// The permissions a newly created file gets (0666 less the umask).
mode_t New_File_Mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void Write_Tiff(const std::string& file_name, const TExport_Picture& picture) {
  const size_t row_bytes =
      size_t(picture.Width) * size_t(picture.Samples_Per_Pixel) * size_t(picture.Bits_Per_Sample / 8);
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Data.size() != row_bytes * size_t(picture.Height))
    Fail(file_name, "the picture is empty");

  TTemp_File temp(file_name);
  if (temp.Fd() < 0) Fail(file_name, std::strerror(errno));
  ::fchmod(temp.Fd(), New_File_Mode());

  std::string messages;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Collect_Message, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Collect_Message, &messages);
  const int fd = temp.Fd();
  TIFF* tif = TIFFFdOpenExt(fd, temp.Path().c_str(), "w", options);
  TIFFOpenOptionsFree(options);
  if (!tif) Fail(file_name, messages.empty() ? "libtiff cannot open it" : messages);
  temp.Release_Fd();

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
    void* line = const_cast<uint8_t*>(picture.Data.data() + size_t(r) * row_bytes);
    ok = TIFFWriteScanline(tif, line, uint32_t(r), 0) == 1;
  }
  ok = ok && TIFFFlush(tif) == 1;
  ok = ok && ::fsync(fd) == 0;
  const int saved_errno = errno;
  TIFFClose(tif);  // closes fd
  if (!ok) Fail(file_name, messages.empty() ? std::strerror(saved_errno) : messages);
  if (::rename(temp.Path().c_str(), file_name.c_str()) != 0) Fail(file_name, std::strerror(errno));
  temp.Committed();
}

bool Export_Slice_Tiff(const T_DICOM_Data& study, uint8_t orientation, int32_t position, const std::string& file_name) {
  TExport_Picture picture;
  if (!Build_Export_Picture(study, orientation, position, picture)) return false;
  Write_Tiff(file_name, picture);
  return true;
}

}  // namespace qrn
