#pragma once
// Rational media time: a value over a timescale, with flags for invalid, the two infinities and
// indefinite, and an epoch. Arithmetic is exact (integers only) until a result no longer fits.
#include <cstdint>
#include <string>

namespace foundation {

enum TimeFlags : uint32_t {
    kTimeFlagsValid = 1u << 0,
    kTimeFlagsHasBeenRounded = 1u << 1,
    kTimeFlagsPositiveInfinity = 1u << 2,
    kTimeFlagsNegativeInfinity = 1u << 3,
    kTimeFlagsIndefinite = 1u << 4,
};

enum class RoundingMethod {
    HalfAwayFromZero = 1,
    TowardZero,
    AwayFromZero,
    QuickTime,  // Truncates toward zero when the timescale shrinks, half away from zero otherwise.
    TowardPositiveInfinity,
    TowardNegativeInfinity,
};

constexpr int32_t kTimeMaxTimescale = 0x7fffffff;

struct Time {
    int64_t value { 0 };
    int32_t timescale { 0 };
    uint32_t flags { 0 };
    int64_t epoch { 0 };

    static Time make(int64_t value, int32_t timescale);
    static Time makeWithEpoch(int64_t value, int32_t timescale, int64_t epoch);
    // Rounds half away from zero into the preferred timescale.
    static Time makeWithSeconds(double seconds, int32_t preferredTimescale);
    static Time invalid() { return {}; }
    static Time zero() { return { 0, 1, kTimeFlagsValid, 0 }; }
    static Time positiveInfinity() { return { 0, 0, kTimeFlagsValid | kTimeFlagsPositiveInfinity, 0 }; }
    static Time negativeInfinity() { return { 0, 0, kTimeFlagsValid | kTimeFlagsNegativeInfinity, 0 }; }
    static Time indefinite() { return { 0, 0, kTimeFlagsValid | kTimeFlagsIndefinite, 0 }; }

    bool isValid() const { return (flags & kTimeFlagsValid) != 0; }
    bool isPositiveInfinity() const { return isValid() && (flags & kTimeFlagsPositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (flags & kTimeFlagsNegativeInfinity); }
    bool isIndefinite() const { return isValid() && (flags & kTimeFlagsIndefinite); }
    bool isNumeric() const {
        return isValid() && !(flags & (kTimeFlagsPositiveInfinity | kTimeFlagsNegativeInfinity | kTimeFlagsIndefinite));
    }
    bool hasBeenRounded() const { return (flags & kTimeFlagsHasBeenRounded) != 0; }

    // Seconds as a double: NaN for invalid and indefinite, +/- infinity for the infinities.
    double seconds() const;
    Time convertScale(int32_t newTimescale, RoundingMethod method = RoundingMethod::HalfAwayFromZero) const;
    std::string description() const;
};

// -1, 0 or 1. Invalid < negative infinity < numeric < positive infinity < indefinite; numeric
// times compare by epoch first, then exactly across timescales.
int compare(const Time& a, const Time& b);
inline bool operator==(const Time& a, const Time& b) { return compare(a, b) == 0; }
inline auto operator<=>(const Time& a, const Time& b) { return compare(a, b) <=> 0; }

// Same timescale keeps it; different timescales use their least common multiple, or the maximum
// timescale with rounding when that does not fit. Differing epochs give invalid.
Time add(const Time& a, const Time& b);
Time subtract(const Time& a, const Time& b);
Time multiply(const Time& t, int32_t multiplier);
Time multiplyByFloat64(const Time& t, double multiplier);
Time multiplyByRatio(const Time& t, int32_t multiplier, int32_t divisor);
Time absoluteValue(const Time& t);
Time minimum(const Time& a, const Time& b);
Time maximum(const Time& a, const Time& b);
inline Time operator+(const Time& a, const Time& b) { return add(a, b); }
inline Time operator-(const Time& a, const Time& b) { return subtract(a, b); }

struct TimeRange {
    Time start;
    Time duration;

    static TimeRange make(const Time& start, const Time& duration) { return { start, duration }; }
    static TimeRange fromTimeToTime(const Time& start, const Time& end) { return { start, subtract(end, start) }; }
    static TimeRange invalid() { return {}; }
    static TimeRange zero() { return { Time::zero(), Time::zero() }; }

    bool isValid() const;
    bool isEmpty() const { return isValid() && compare(duration, Time::zero()) == 0; }
    Time end() const { return add(start, duration); }
    // Half-open: start <= t < end.
    bool containsTime(const Time& t) const;
    bool containsTimeRange(const TimeRange& other) const;
    std::string description() const;
};

bool operator==(const TimeRange& a, const TimeRange& b);
TimeRange intersection(const TimeRange& a, const TimeRange& b);
TimeRange unionRange(const TimeRange& a, const TimeRange& b);

// Maps a time from one range onto another, scaling proportionally.
Time mapTimeFromRangeToRange(const Time& t, const TimeRange& from, const TimeRange& to);

}  // namespace foundation
