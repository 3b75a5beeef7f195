#pragma once
// Exact rational helpers on top of foundation::Time for the media layer.
#include "foundation/Time.hpp"

namespace av::detail {

// floor(x * num / den) expressed at the given timescale. Invalid when an argument is not numeric
// or den is zero.
foundation::Time scaleTimeFloor(const foundation::Time& x, const foundation::Time& num, const foundation::Time& den, int32_t timescale);
// t expressed at the timescale, rounded toward negative infinity.
foundation::Time floorToTimescale(const foundation::Time& t, int32_t timescale);
// Exact: (a / b) compared as rationals.
inline bool isZero(const foundation::Time& t) { return t.isNumeric() && t.value == 0; }

}  // namespace av::detail
