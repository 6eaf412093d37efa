/*
 * Serves reads of a file through one buffer. Seek and Read move a logical position start_ + pos_,
 * and Refill loads up to Window_Capacity bytes at an offset with pread. The typed reads take bytes
 * straight from the buffer when all of them are there. Otherwise they go through Read, which
 * refills window after window.
 */
#include "readers/dicom_read_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "readers/regular_file.h"

namespace qrn {

namespace {

// One tally for every window on this thread. Nothing here resets it, so a test compares readings
// taken before and after a read.
thread_local int64_t g_thread_refills = 0;

}  // namespace

TRead_Window::~TRead_Window() { Close(); }

int64_t TRead_Window::Thread_Refills() { return g_thread_refills; }

bool TRead_Window::Open(const std::string& file_name) {
  // Closing first releases any descriptor a previous Open left, so a window can be reused.
  Close();
  const int fd = Open_Regular_File(file_name);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<int64_t>(st.st_size);
  start_ = 0;
  length_ = 0;
  pos_ = 0;
  return true;
}

void TRead_Window::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  start_ = length_ = pos_ = 0;
}

void TRead_Window::Refill(int64_t offset) {
  if (offset < 0) offset = 0;
  start_ = offset;
  pos_ = 0;
  length_ = 0;
  ++refills_;
  ++g_thread_refills;
  // A refill at or past the end still counts but leaves length_ at 0, which is how Read recognises
  // the end.
  if (fd_ < 0 || offset >= size_) return;
  int64_t want = size_ - offset;
  if (want > Window_Capacity) want = Window_Capacity;
  int64_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(fd_, buffer_ + got, static_cast<size_t>(want - got), static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // the file shrank or cannot be read: keep what arrived
    got += r;
  }
  length_ = got;
}

void TRead_Window::Seek(int64_t offset) {
  if (offset < 0) offset = 0;
  // Inside the buffer only pos_ moves: with start_ 16384 and length_ 16384, offset 20000 gives
  // pos_ 3616 and no file read.
  if (length_ > 0 && offset >= start_ && offset < start_ + length_) {
    pos_ = offset - start_;
    return;
  }
  Refill(offset);
}

int64_t TRead_Window::Read(void* dest, int64_t n) {
  auto* out = static_cast<uint8_t*>(dest);
  int64_t done = 0;
  while (done < n) {
    if (pos_ >= length_) {
      // Continue at the byte after the window: a 20000-byte read from 0 takes 16384 bytes, refills
      // at 16384, then takes 3616.
      Refill(start_ + length_);
      if (length_ < 1) break;
    }
    int64_t chunk = length_ - pos_;
    if (chunk > n - done) chunk = n - done;
    std::memcpy(out + done, buffer_ + pos_, static_cast<size_t>(chunk));
    pos_ += chunk;
    done += chunk;
  }
  return done;
}

bool TRead_Window::Read_Byte(uint8_t& b) {
  if (pos_ < length_) {
    b = buffer_[pos_++];
    return true;
  }
  b = 0;
  return Read(&b, 1) == 1;
}

bool TRead_Window::Read_U16(bool little_endian, uint16_t& v) {
  v = 0;
  if (!Fits(2)) return false;
  uint8_t b[2];
  if (pos_ + 2 <= length_) {  // the common case: both bytes are buffered
    b[0] = buffer_[pos_];
    b[1] = buffer_[pos_ + 1];
    pos_ += 2;
  } else if (Read(b, 2) != 2) {
    return false;
  }
  // Big-endian puts b[0] in the high byte: bytes 12 34 give 0x1234, while little-endian gives
  // 0x3412.
  v = little_endian ? static_cast<uint16_t>(b[0] | (b[1] << 8)) : static_cast<uint16_t>(b[1] | (b[0] << 8));
  return true;
}

bool TRead_Window::Read_U32(bool little_endian, uint32_t& v) {
  v = 0;
  if (!Fits(4)) return false;
  uint8_t b[4];
  if (pos_ + 4 <= length_) {
    std::memcpy(b, buffer_ + pos_, 4);
    pos_ += 4;
  } else if (Read(b, 4) != 4) {
    return false;
  }
  if (little_endian)
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  else
    v = uint32_t(b[3]) | (uint32_t(b[2]) << 8) | (uint32_t(b[1]) << 16) | (uint32_t(b[0]) << 24);
  return true;
}

bool TRead_Window::Read_F64(bool little_endian, double& v) {
  v = 0.0;
  if (!Fits(8)) return false;
  uint8_t b[8];
  // This always goes through Read. The bytes are put in little-endian order before memcpy
  // reinterprets them as the host's double.
  if (Read(b, 8) != 8) return false;
  if (!little_endian)
    for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
  std::memcpy(&v, b, 8);
  return true;
}

}  // namespace qrn
