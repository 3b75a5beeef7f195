#pragma once
// One limit on the size of every bitmap, pixel buffer and picture (drawing, imaging, media), so a
// size from a file or a caller never leads to an unbounded allocation or an overflowing row.
#include <cstdint>

#include "foundation/Error.hpp"

namespace foundation {

inline constexpr int kMaxPixelSide = 32768;
inline constexpr int64_t kMaxPixelCount = 100'000'000;

// Success, or the reason a width x height picture cannot be made.
inline Status checkPixelSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return Error("pixels", 1, "The picture size is not positive");
    if (width > kMaxPixelSide || height > kMaxPixelSide || int64_t(width) * height > kMaxPixelCount)
        return Error("pixels", 2, "The picture is larger than the pixel limit");
    return success();
}

}  // namespace foundation
