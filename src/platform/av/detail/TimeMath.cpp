/*
 * Scales and converts rational times in 128-bit integers, rounding toward negative infinity and
 * giving an invalid time when the result does not fit 64 bits.
 */
#include "av/detail/TimeMath.hpp"

namespace av::detail {
using foundation::Time;

// Moves the sign to the numerator first: 7 / -2 becomes -7 / 2, truncates to -3 and steps down to
// -4. b must not be zero.
static __int128 floorDiv128(__int128 a, __int128 b) {
    if (b < 0)
        a = -a, b = -b;
    __int128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

Time scaleTimeFloor(const Time& x, const Time& num, const Time& den, int32_t timescale) {
    if (!x.isNumeric() || !num.isNumeric() || !den.isNumeric() || den.value == 0 || timescale <= 0)
        return Time::invalid();
    __int128 n = static_cast<__int128>(x.value) * num.value;
    n *= den.timescale;
    __int128 d = static_cast<__int128>(x.timescale) * num.timescale;
    d *= den.value;
    // value = floor(n * timescale / d); guard the multiplication against overflow by dividing first.
    __int128 q = floorDiv128(n, d);
    // For 1001/30000 doubled at timescale 600, n = 2002 and d = 30000, so q = 0, r = 2002 and v =
    // floor(40.04) = 40.
    __int128 r = n - q * d;  // 0 <= r < |d| when d > 0
    __int128 v = q * timescale + floorDiv128(r * timescale, d);
    if (v > INT64_MAX || v < INT64_MIN)
        return Time::invalid();
    return Time::make(static_cast<int64_t>(v), timescale);
}

Time floorToTimescale(const Time& t, int32_t timescale) {
    if (!t.isNumeric() || timescale <= 0)
        return Time::invalid();
    if (t.timescale == timescale)
        return t;
    __int128 v = floorDiv128(static_cast<__int128>(t.value) * timescale, t.timescale);
    if (v > INT64_MAX || v < INT64_MIN)
        return Time::invalid();
    return Time::make(static_cast<int64_t>(v), timescale);
}

}  // namespace av::detail
