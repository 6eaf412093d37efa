#pragma once
// The read window: a file opened for reading only, read through one buffer of at most 16384 bytes, so
// that many small reads at scattered offsets cost one file read per window. Every read is checked
// against the file size; offsets are 64-bit.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrn {

class TRead_Window {
 public:
  static constexpr int64_t Window_Capacity = 16384;

  TRead_Window() = default;
  ~TRead_Window();
  TRead_Window(const TRead_Window&) = delete;
  TRead_Window& operator=(const TRead_Window&) = delete;

  // Opens a regular file for reading (never blocking on a FIFO or device) and takes its size; false when
  // it is not a regular file or cannot be opened.
  bool Open(const std::string& file_name);
  void Close();
  bool Is_Open() const { return fd_ >= 0; }

  int64_t Size() const { return size_; }
  int64_t Position() const { return start_ + pos_; }

  // Moves to an offset; refills only when it lies outside the buffered range.
  void Seek(int64_t offset);
  // Moves by delta bytes (skipping a value without reading it).
  void Skip(int64_t delta) { Seek(Position() + delta); }

  // Reads up to n bytes into dest; returns the number read (fewer at the end of the file).
  int64_t Read(void* dest, int64_t n);
  // Reads one byte; false at the end of the file.
  bool Read_Byte(uint8_t& b);

  // Number reads in the given byte order; they fail (value 0) when the width does not fit before the
  // end of the file.
  bool Read_U16(bool little_endian, uint16_t& v);
  bool Read_U32(bool little_endian, uint32_t& v);
  bool Read_F64(bool little_endian, double& v);

  // True when n more bytes from the current position lie inside the file.
  bool Fits(int64_t n) const { return n >= 0 && n <= size_ - Position(); }

  // Number of refills so far (for tests of the window's economy).
  int64_t Refills() const { return refills_; }
  // Refills of every window on this thread so far: the file reads a whole read made, for tests that a
  // walk is bounded by what the file holds.
  static int64_t Thread_Refills();

 private:
  void Refill(int64_t offset);

  int fd_ = -1;
  int64_t size_ = 0;
  int64_t start_ = 0;   // file offset of the first buffered byte
  int64_t length_ = 0;  // bytes buffered
  int64_t pos_ = 0;     // position inside the window
  int64_t refills_ = 0;
  uint8_t buffer_[Window_Capacity];
};

}  // namespace qrn
