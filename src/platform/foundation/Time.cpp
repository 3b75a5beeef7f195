/*
 * Computes with rational times by widening 64-bit values to 128-bit integers and narrowing results
 * through fromWide, which turns an out-of-range value into an infinity. Operations such as add and
 * convertScale settle special values first, because the infinities and indefinite carry timescale
 * 0 and cannot be divided by it. compare ranks the kinds of time and is the base of minimum,
 * maximum and the range functions. A rounding mark travels on into later sums and products. No
 * state is kept between calls.
 */
#include "foundation/Time.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace foundation {
namespace {

using i128 = __int128;

// The limits are 128-bit so that fromWide compares in the wide type, before narrowing could drop
// high bits.
constexpr i128 kI64Max = std::numeric_limits<int64_t>::max();
constexpr i128 kI64Min = std::numeric_limits<int64_t>::min();

// Divides n by d (d > 0) with the chosen rounding; sets rounded when the division was inexact.
i128 divideRounded(i128 n, i128 d, RoundingMethod method, bool& rounded, bool shrinking) {
    i128 q = n / d;  // toward zero
    i128 r = n % d;
    if (r == 0)
        return q;
    rounded = true;
    // The sign comes from the operands because q may be 0: -1 / 3 has q = 0, and rounding away
    // from zero must still give -1.
    bool negative = (n < 0) != (d < 0);
    auto awayFromZero = [&] { return negative ? q - 1 : q + 1; };
    switch (method) {
    case RoundingMethod::TowardZero:
        return q;
    case RoundingMethod::AwayFromZero:
        return awayFromZero();
    case RoundingMethod::TowardPositiveInfinity:
        return negative ? q : q + 1;
    case RoundingMethod::TowardNegativeInfinity:
        return negative ? q - 1 : q;
    case RoundingMethod::QuickTime:
        // With a growing timescale this falls into the half-away case, so 5 / 2 gives 3; a
        // shrinking one leaves 2.
        if (shrinking)
            return q;
        [[fallthrough]];
    case RoundingMethod::HalfAwayFromZero:
    default: {
        // Comparing twice the remainder with the divisor avoids fractions: 7 / 2 has q = 3 and r =
        // 1, and 2 >= 2 moves it to 4. r has the sign of n, hence the magnitude.
        i128 twice = (r < 0 ? -r : r) * 2;
        return twice >= (d < 0 ? -d : d) ? awayFromZero() : q;
    }
    }
}

// Narrows a wide result. On overflow the flags and epoch passed in are dropped, since the
// infinities are built with fixed fields. The timescale must already be positive; it is not
// checked here.
Time fromWide(i128 value, int32_t timescale, uint32_t extraFlags, int64_t epoch) {
    if (value > kI64Max)
        return Time::positiveInfinity();
    if (value < kI64Min)
        return Time::negativeInfinity();
    Time t { static_cast<int64_t>(value), timescale, kTimeFlagsValid | extraFlags, epoch };
    return t;
}

// Brings a wide value at a wide timescale into a 32-bit timescale, rounding if it must.
Time normalize(i128 value, i128 timescale, uint32_t extraFlags, int64_t epoch) {
    if (timescale <= kTimeMaxTimescale)
        return fromWide(value, static_cast<int32_t>(timescale), extraFlags, epoch);
    bool rounded = false;
    // The product fits for sums from add: each term is below 2^94, the sum below 2^95, and the
    // factor below 2^31, which stays under 2^126.
    i128 v = divideRounded(value * kTimeMaxTimescale, timescale, RoundingMethod::HalfAwayFromZero, rounded, true);
    return fromWide(v, kTimeMaxTimescale, extraFlags | (rounded ? uint32_t(kTimeFlagsHasBeenRounded) : 0u), epoch);
}

// Gives compare an order between kinds of time. Rank 2 is numeric, the only rank where values
// matter.
int rank(const Time& t) {
    if (!t.isValid())
        return 0;
    if (t.isNegativeInfinity())
        return 1;
    if (t.isPositiveInfinity())
        return 3;
    if (t.isIndefinite())
        return 4;
    return 2;
}

}  // namespace

Time Time::make(int64_t value, int32_t timescale) {
    if (timescale <= 0)
        return Time::invalid();
    return { value, timescale, kTimeFlagsValid, 0 };
}

Time Time::makeWithEpoch(int64_t value, int32_t timescale, int64_t epoch) {
    Time t = make(value, timescale);
    t.epoch = epoch;
    return t;
}

Time Time::makeWithSeconds(double seconds, int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return Time::invalid();
    if (std::isinf(seconds))
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    long double scaled = static_cast<long double>(seconds) * preferredTimescale;
    if (scaled > static_cast<long double>(INT64_MAX) || scaled < static_cast<long double>(INT64_MIN))
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    long double r = std::round(scaled);
    Time t = make(static_cast<int64_t>(r), preferredTimescale);
    // 0.25 seconds at timescale 30 scales to 7.5, becomes 8/30 and is marked; 0.5 is exactly 15/30
    // and is not.
    if (r != scaled)
        t.flags |= kTimeFlagsHasBeenRounded;
    return t;
}

double Time::seconds() const {
    if (!isValid() || isIndefinite())
        return std::numeric_limits<double>::quiet_NaN();
    if (isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    return static_cast<double>(value) / static_cast<double>(timescale);
}

// Computes value * newTimescale / timescale. Special times come back unchanged, but a newTimescale
// of 0 or less gives invalid for them too. 1001/30000 converted to 600 is 600600 / 30000 = 20.02,
// so 20/600, marked as rounded.
Time Time::convertScale(int32_t newTimescale, RoundingMethod method) const {
    if (!isNumeric() || newTimescale <= 0)
        return newTimescale <= 0 ? Time::invalid() : *this;
    if (newTimescale == timescale)
        return *this;
    bool rounded = false;
    i128 v = divideRounded(static_cast<i128>(value) * newTimescale, timescale, method, rounded, newTimescale < timescale);
    // An earlier rounding mark is kept even when this step is exact, since lost precision does not
    // come back.
    return fromWide(v, newTimescale, (flags & kTimeFlagsHasBeenRounded) | (rounded ? uint32_t(kTimeFlagsHasBeenRounded) : 0u), epoch);
}

std::string Time::description() const {
    char buf[96];
    if (!isValid())
        return "{INVALID}";
    if (isPositiveInfinity())
        return "{+INFINITY}";
    if (isNegativeInfinity())
        return "{-INFINITY}";
    if (isIndefinite())
        return "{INDEFINITE}";
    std::snprintf(buf, sizeof buf, "{%lld/%d = %.3f}", static_cast<long long>(value), timescale, seconds());
    return buf;
}

int compare(const Time& a, const Time& b) {
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // Two times of the same special kind are equal, so invalid equals invalid.
    if (ra != 2)
        return 0;
    if (a.epoch != b.epoch)
        return a.epoch < b.epoch ? -1 : 1;
    // Cross-multiplying avoids division and its rounding: 1/2 against 300/600 compares 600 with
    // 600. It relies on positive timescales.
    i128 l = static_cast<i128>(a.value) * b.timescale;
    i128 r = static_cast<i128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

Time add(const Time& a, const Time& b) {
    if (!a.isValid() || !b.isValid())
        return Time::invalid();
    if (a.isIndefinite() || b.isIndefinite())
        return Time::indefinite();
    bool aInf = a.isPositiveInfinity() || a.isNegativeInfinity();
    bool bInf = b.isPositiveInfinity() || b.isNegativeInfinity();
    // Infinities are settled before epochs are compared, so an infinity plus a time of another
    // epoch is still that infinity. Opposite infinities give invalid.
    if (aInf && bInf)
        return a.isPositiveInfinity() == b.isPositiveInfinity() ? a : Time::invalid();
    if (aInf)
        return a;
    if (bInf)
        return b;
    if (a.epoch != b.epoch)
        return Time::invalid();
    uint32_t rounded = (a.flags | b.flags) & kTimeFlagsHasBeenRounded;
    if (a.timescale == b.timescale)
        return fromWide(static_cast<i128>(a.value) + b.value, a.timescale, rounded, a.epoch);
    // The multiple of two 32-bit timescales can pass 32 bits, hence int64_t. 1/600 + 1/1000 uses
    // 3000 and gives 5 + 3, so 8/3000.
    i128 lcm = std::lcm(static_cast<int64_t>(a.timescale), static_cast<int64_t>(b.timescale));
    i128 v = static_cast<i128>(a.value) * (lcm / a.timescale) + static_cast<i128>(b.value) * (lcm / b.timescale);
    return normalize(v, lcm, rounded, a.epoch);
}

// Adds the negated b, so the rules for epochs, rounding and mixed timescales stay in add, which
// also rejects an invalid a.
Time subtract(const Time& a, const Time& b) {
    if (!b.isValid())
        return Time::invalid();
    Time negated = b;
    if (b.isPositiveInfinity())
        negated = Time::negativeInfinity();
    else if (b.isNegativeInfinity())
        negated = Time::positiveInfinity();
    else if (b.isNumeric()) {
        if (b.value == std::numeric_limits<int64_t>::min())
            return add(a, Time::positiveInfinity());
        negated.value = -b.value;
    }
    return add(a, negated);
}

Time multiply(const Time& t, int32_t multiplier) {
    if (!t.isNumeric()) {
        if ((t.isPositiveInfinity() || t.isNegativeInfinity()) && multiplier < 0)
            return t.isPositiveInfinity() ? Time::negativeInfinity() : Time::positiveInfinity();
        return t;
    }
    // The wide product cannot overflow, so an oversized result reaches fromWide intact and becomes
    // the infinity of the right sign.
    return fromWide(static_cast<i128>(t.value) * multiplier, t.timescale, t.flags & kTimeFlagsHasBeenRounded, t.epoch);
}

Time multiplyByFloat64(const Time& t, double multiplier) {
    if (!t.isNumeric())
        return t;
    long double v = static_cast<long double>(t.value) * multiplier;
    if (v > static_cast<long double>(INT64_MAX))
        return Time::positiveInfinity();
    if (v < static_cast<long double>(INT64_MIN))
        return Time::negativeInfinity();
    // The timescale is kept, so small values lose precision: 1/30 times 0.4 becomes 0/30, marked
    // as rounded. multiplyByRatio can enlarge the timescale instead.
    long double r = std::round(v);
    Time out { static_cast<int64_t>(r), t.timescale, t.flags, t.epoch };
    if (r != v)
        out.flags |= kTimeFlagsHasBeenRounded;
    return out;
}

Time multiplyByRatio(const Time& t, int32_t multiplier, int32_t divisor) {
    if (!t.isNumeric() || divisor == 0)
        return divisor == 0 ? Time::invalid() : t;
    i128 n = static_cast<i128>(t.value) * multiplier;
    i128 d = divisor;
    // The sign moves to the numerator because d / g scales the timescale below, which must stay
    // positive.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    if (n % d == 0)
        return fromWide(n / d, t.timescale, t.flags & kTimeFlagsHasBeenRounded, t.epoch);
    // Exact when the widened timescale still fits; otherwise rounded at the original timescale.
    i128 g = std::gcd(static_cast<int64_t>(n % d), static_cast<int64_t>(d));
    // Using the remainder keeps the gcd arguments within 64 bits and gives the same divisor as n
    // would. 10/600 times 3/4 has n = 30, d = 4 and g = 2, so the result is 15/1200.
    i128 scale = static_cast<i128>(t.timescale) * (d / g);
    if (scale <= kTimeMaxTimescale)
        return fromWide(n / g, static_cast<int32_t>(scale), t.flags & kTimeFlagsHasBeenRounded, t.epoch);
    bool rounded = false;
    i128 v = divideRounded(n, d, RoundingMethod::HalfAwayFromZero, rounded, true);
    // The remainder is nonzero on this path, so the result is marked without consulting the local
    // flag.
    return fromWide(v, t.timescale, kTimeFlagsHasBeenRounded, t.epoch);
}

Time absoluteValue(const Time& t) {
    if (t.isNegativeInfinity())
        return Time::positiveInfinity();
    if (!t.isNumeric() || t.value >= 0)
        return t;
    Time out = t;
    out.value = -t.value;
    return out;
}

Time minimum(const Time& a, const Time& b) {
    // Without this check an invalid time would win, as compare ranks it lowest.
    if (!a.isValid() || !b.isValid())
        return Time::invalid();
    return compare(a, b) <= 0 ? a : b;
}

Time maximum(const Time& a, const Time& b) {
    if (!a.isValid() || !b.isValid())
        return Time::invalid();
    // An indefinite operand ranks highest and is returned here, while minimum returns the other
    // one. Ties give a in both.
    return compare(a, b) >= 0 ? a : b;
}

bool TimeRange::isValid() const {
    return start.isValid() && duration.isValid() && !start.isIndefinite() && !duration.isIndefinite()
        && compare(duration, Time::zero()) >= 0 && duration.epoch == 0;
}

bool TimeRange::containsTime(const Time& t) const {
    if (!isValid() || !t.isValid())
        return false;
    return compare(t, start) >= 0 && compare(t, end()) < 0;
}

bool TimeRange::containsTimeRange(const TimeRange& other) const {
    if (!isValid() || !other.isValid())
        return false;
    // Both ends are exclusive, so equal ends count as contained and a valid range contains itself.
    return compare(other.start, start) >= 0 && compare(other.end(), end()) <= 0;
}

std::string TimeRange::description() const {
    return "{" + start.description() + ", " + duration.description() + "}";
}

bool operator==(const TimeRange& a, const TimeRange& b) {
    // Equality is by value: 1/2 matches 300/600, and the rounding mark plays no part.
    return compare(a.start, b.start) == 0 && compare(a.duration, b.duration) == 0;
}

TimeRange intersection(const TimeRange& a, const TimeRange& b) {
    if (!a.isValid() || !b.isValid())
        return TimeRange::invalid();
    Time s = maximum(a.start, b.start);
    Time e = minimum(a.end(), b.end());
    // Disjoint or touching ranges give an empty range, not an invalid one: 0 to 10 and 20 to 30
    // give start 20 and duration 0.
    if (compare(e, s) <= 0)
        return { s, Time::zero() };
    return TimeRange::fromTimeToTime(s, e);
}

TimeRange unionRange(const TimeRange& a, const TimeRange& b) {
    if (!a.isValid() || !b.isValid())
        return TimeRange::invalid();
    // A gap between the ranges is covered too: 0 to 10 and 20 to 30 give 0 to 30.
    return TimeRange::fromTimeToTime(minimum(a.start, b.start), maximum(a.end(), b.end()));
}

Time mapTimeFromRangeToRange(const Time& t, const TimeRange& from, const TimeRange& to) {
    if (!t.isNumeric() || !from.isValid() || !to.isValid() || compare(from.duration, Time::zero()) == 0)
        return Time::invalid();
    // offset * to.duration / from.duration, computed exactly in a common timescale.
    Time offset = subtract(t, from.start);
    i128 num = static_cast<i128>(offset.value) * to.duration.value * from.duration.timescale;
    i128 den = static_cast<i128>(offset.timescale) * to.duration.timescale * from.duration.value;
    i128 ts = to.start.timescale > 0 ? to.start.timescale : 600;
    bool rounded = false;
    // num / den is the mapped offset in seconds, and ts turns it into units of the result. With
    // timescales of 1, mapping 15 from 10-20 onto 100-140 has offset 5, num 200, den 10 and v 20,
    // giving 120. A time outside the source range is not clamped: 25 maps to 160.
    i128 v = divideRounded(num * ts, den, RoundingMethod::HalfAwayFromZero, rounded, false);
    Time mapped = fromWide(v, static_cast<int32_t>(ts), rounded ? uint32_t(kTimeFlagsHasBeenRounded) : 0u, 0);
    return add(to.start, mapped);
}

}  // namespace foundation
