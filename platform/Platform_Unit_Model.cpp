/*
 * Turns a caught failure into the text shown to the user. The pointer form rethrows to recover the
 * exception's type and passes std::exceptions to the reference form.
 */
#include "platform/Platform_Unit_Model.h"

#include <new>
#include <stdexcept>

namespace qrn {

std::string Failure_Text(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) || dynamic_cast<const std::length_error*>(&failure))
    return "Not enough memory.";
  const char* text = failure.what();
  return text && *text ? text : "Unknown error";
}

std::string Failure_Text(const std::exception_ptr& failure) {
  if (!failure) return "Unknown error";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return Failure_Text(e);
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace qrn
