// The text a failure is reported with.

#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/Platform_Unit_Model.h"

namespace qrn {
namespace {

// Its empty what() lets the test reach the "Unknown error" fallback for a std::exception without
// text.
struct TSilent_Error : std::exception {
  const char* what() const noexcept override { return ""; }
};

// Allocation failures, including length_error, read "Not enough memory."; other exceptions give
// their what(). Empty text, a thrown int and a null pointer fall back to "Unknown error".
TEST(Failure_Text, AllocationFailuresAreNotEnoughMemoryOthersSayWhatTheyAre) {
  const struct {
    const char* name;
    std::exception_ptr failure;
    std::string text;
  } cases[] = {
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), "Not enough memory."},
      {"bad_array_new_length", std::make_exception_ptr(std::bad_array_new_length()), "Not enough memory."},
      {"length_error", std::make_exception_ptr(std::length_error("vector::reserve")), "Not enough memory."},
      {"runtime_error", std::make_exception_ptr(std::runtime_error("The texture file could not be written.")),
       "The texture file could not be written."},
      {"empty text", std::make_exception_ptr(TSilent_Error()), "Unknown error"},
      {"not an exception", std::make_exception_ptr(42), "Unknown error"},
      {"nothing", std::exception_ptr(), "Unknown error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Failure_Text(c.failure), c.text) << c.name;
    // A null exception_ptr cannot be rethrown, so only the pointer form is checked for it.
    if (!c.failure) continue;
    try {
      std::rethrow_exception(c.failure);
    } catch (const std::exception& e) {
      // The overload taking a reference must give the same text; a thrown int lands in the
      // catch-all unchecked.
      EXPECT_EQ(Failure_Text(e), c.text) << c.name << " by reference";
    } catch (...) {
    }
  }
}

}  // namespace
}  // namespace qrn
