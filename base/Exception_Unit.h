#pragma once
// The library's general exception: every exception class of the program derives from it and carries the
// message that the error reporter shows.

#include <stdexcept>
#include <string>

namespace qrn {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& Message() const { return message_; }
  void Set_Message(const std::string& message) { message_ = message; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace qrn
