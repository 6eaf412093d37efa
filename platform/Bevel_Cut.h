#pragma once
// The platform's bevel kinds of panels and framed controls.

#include <cstdint>

namespace qrn {

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

}  // namespace qrn
