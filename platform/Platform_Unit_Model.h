#pragma once
// The text a failure caught at a handler boundary is reported with: the one place that names an
// allocation failure. Toolkit-free, so the study reports its failures with the same words.

#include <exception>
#include <string>

namespace qrn {

// "Not enough memory." for an allocation failure (std::bad_alloc, and std::length_error, which a
// container throws for a size past what it can hold), the exception's own text for any other
// std::exception ("Unknown error" when it is empty), and "Unknown error" for anything else.
// An empty pointer gives "Unknown error".
std::string Failure_Text(const std::exception_ptr& failure);
std::string Failure_Text(const std::exception& failure);

}  // namespace qrn
