/*
 * Checks Time, a fraction of value over timescale with extra invalid, infinite and indefinite
 * states, and TimeRange, a start plus a duration. Equality compares the amount of time and not the
 * stored fields, so tests that care about the timescale check value and timescale separately.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Time.hpp"

using foundation::Time;
using foundation::TimeRange;

TEST(Time, ComparesExactlyAcrossTimescales) {
    // Equal because 1 × 600 = 200 × 3. Against 201/600 the products are 600 and 603, so 1/3 is
    // smaller.
    EXPECT_EQ(Time::make(1, 3), Time::make(200, 600));
    EXPECT_LT(Time::make(1, 3), Time::make(201, 600));
    // 1/3 s is not a double; 0.333333 s is a different time.
    EXPECT_NE(Time::make(1, 3), Time::makeWithSeconds(0.333333, 1000000));
}

TEST(Time, OrdersSpecialValues) {
    Time n = Time::make(5, 1);
    // Fixes one total order: invalid, negative infinity, numbers, positive infinity, indefinite.
    // Unlike a NaN, invalid equals itself.
    EXPECT_LT(Time::invalid(), Time::negativeInfinity());
    EXPECT_LT(Time::negativeInfinity(), n);
    EXPECT_LT(n, Time::positiveInfinity());
    EXPECT_LT(Time::positiveInfinity(), Time::indefinite());
    EXPECT_EQ(Time::invalid(), Time::invalid());
}

TEST(Time, AddUsesCommonTimescale) {
    // 1/30 becomes 20/600, giving 21/600. The sum stays at that timescale and isn't reduced to
    // 7/200.
    Time sum = Time::make(1, 600) + Time::make(1, 30);
    EXPECT_EQ(sum.timescale, 600);
    EXPECT_EQ(sum.value, 21);
    // Neither timescale divides the other, so the least common multiple is used: 3/12 + 2/12 =
    // 5/12.
    Time lcm = Time::make(1, 4) + Time::make(1, 6);
    EXPECT_EQ(lcm.timescale, 12);
    EXPECT_EQ(lcm.value, 5);
    // Opposite infinities have no meaningful sum and give an invalid time, while adding a finite
    // time leaves an infinity as it is.
    EXPECT_FALSE((Time::positiveInfinity() + Time::negativeInfinity()).isValid());
    EXPECT_TRUE((Time::positiveInfinity() + Time::make(3, 1)).isPositiveInfinity());
}

TEST(Time, ConvertScaleRounding) {
    struct Case {
        Time in;
        int32_t scale;
        foundation::RoundingMethod method;
        int64_t expected;
    };
    using R = foundation::RoundingMethod;
    // The exact result is value × scale / timescale before rounding: 599 × 30 / 600 = 29.95, 10 ×
    // 30 / 600 = 0.5 and 1 × 30 / 600 = 0.05. Negative rows separate the methods that depend on
    // sign: -0.05 goes to 0 toward positive infinity but to -1 toward negative infinity. The last
    // row, 1 × 600 / 30 = 20, needs no rounding.
    const Case cases[] = {
        { Time::make(599, 600), 30, R::TowardZero, 29 },
        { Time::make(599, 600), 30, R::HalfAwayFromZero, 30 },
        { Time::make(-599, 600), 30, R::TowardZero, -29 },
        { Time::make(-599, 600), 30, R::HalfAwayFromZero, -30 },
        { Time::make(10, 600), 30, R::HalfAwayFromZero, 1 },  // exactly half goes away from zero
        { Time::make(-10, 600), 30, R::HalfAwayFromZero, -1 },
        { Time::make(1, 600), 30, R::AwayFromZero, 1 },
        { Time::make(-1, 600), 30, R::TowardPositiveInfinity, 0 },
        { Time::make(-1, 600), 30, R::TowardNegativeInfinity, -1 },
        { Time::make(1, 30), 600, R::TowardZero, 20 },
    };
    for (const auto& c : cases) {
        Time out = c.in.convertScale(c.scale, c.method);
        // The raw fields are checked because comparing two Time values would accept an equal time
        // at another scale.
        EXPECT_EQ(out.value, c.expected) << c.in.description() << " -> " << c.scale;
        EXPECT_EQ(out.timescale, c.scale);
    }
}

TEST(Time, MultiplyAndSeconds) {
    // These compare amounts of time only, so they don't fix which timescale the products use.
    EXPECT_EQ(foundation::multiply(Time::make(7, 30), 3), Time::make(21, 30));
    EXPECT_EQ(foundation::multiplyByRatio(Time::make(1, 30), 1, 2), Time::make(1, 60));
    EXPECT_EQ(foundation::multiplyByFloat64(Time::make(600, 600), 0.5), Time::make(300, 600));
    EXPECT_DOUBLE_EQ(Time::make(3, 4).seconds(), 0.75);
    EXPECT_EQ(Time::makeWithSeconds(2.5, 600), Time::make(1500, 600));
    // NaN is unequal to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(Time::invalid().seconds()));
}

TEST(TimeRange, HalfOpenContainmentAndIntersection) {
    // Starts at 1 and lasts 2, so it covers 1 up to but not including 3. That is why 2.999 is
    // inside and 3 is not.
    TimeRange r = TimeRange::make(Time::make(1, 1), Time::make(2, 1));
    EXPECT_TRUE(r.containsTime(Time::make(1, 1)));
    EXPECT_TRUE(r.containsTime(Time::make(2999, 1000)));
    EXPECT_FALSE(r.containsTime(Time::make(3, 1)));
    // Covers 2 up to 7, so the overlap with r runs from 2 to 3 and lasts 1.
    TimeRange other = TimeRange::make(Time::make(2, 1), Time::make(5, 1));
    TimeRange i = foundation::intersection(r, other);
    EXPECT_EQ(i.start, Time::make(2, 1));
    EXPECT_EQ(i.duration, Time::make(1, 1));
    // The second range starts at 9, well past the end of r, and the result is an empty range.
    EXPECT_TRUE(foundation::intersection(r, TimeRange::make(Time::make(9, 1), Time::make(1, 1))).isEmpty());
    // Time 2 lies halfway through r, (2 - 1) / 2, and half of the target's 4 seconds counted from
    // 0 is 2 again.
    EXPECT_EQ(foundation::mapTimeFromRangeToRange(Time::make(2, 1), r, TimeRange::make(Time::make(0, 1), Time::make(4, 1))), Time::make(2, 1));
}
