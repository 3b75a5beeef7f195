/*
 * Turns a progress value into a number on the way from a start to an end, along thirteen curves.
 * Each curve derives a weight from p and blends the two ends with it; the in-out curves do so in
 * two halves that meet at the midpoint of a and b. Callers pick a curve by index from the table,
 * or get one of two exponential curves through easingValueWithTime.
 */
#include "engine/MNTEasing.hpp"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Weight 0 yields a and weight 1 yields b; a weight outside 0 to 1 runs past the ends.
inline double mixed(double e, double a, double b) { return e * b + (1 - e) * a; }

double linear(double p, double a, double b) { return mixed(p, a, b); }
double quadraticIn(double p, double a, double b) { return mixed(p * p, a, b); }
double quadraticOut(double p, double a, double b) { return mixed(2 * p - p * p, a, b); }
double quadraticInOut(double p, double a, double b) {
    double m = (a + b) / 2, u = 2 * p;
    if (u <= 1)
        return u * u * m + (1 - u * u) * a;
    // Second half, from m to b: p = 0.75 over 0 to 100 gives v = 0.5, e = 0.75 and the value 87.5.
    double v = u - 1, e = 2 * v - v * v;
    return e * b + (1 - e) * m;
}
double cubicIn(double p, double a, double b) { return mixed(p * p * p, a, b); }
double cubicOut(double p, double a, double b) {
    double q = p - 1;
    return mixed(q * q * q + 1, a, b);
}
double cubicInOut(double p, double a, double b) {
    double m = (a + b) / 2, u = 2 * p;
    if (u <= 1) {
        double s = u * u * u;
        return s * m + (1 - s) * a;
    }
    // v runs from -1 to 0 here, so s climbs from 0 to 1.
    double v = u - 2, s = v * v * v + 1;
    return s * b + (1 - s) * m;
}
// The exponential and sine entries take their power, cosine or sine, and the subtraction next
// to it, in single precision.
double exponentialIn(double p, double a, double b) {
    // The weight is 2^-10 at p = 0, not 0, and reaches 1 at p = 1.
    double e = std::pow(2.0f, static_cast<float>(10 * (p - 1)));
    return mixed(e, a, b);
}
double exponentialOut(double p, double a, double b) {
    double e = 1.0f - std::pow(2.0f, static_cast<float>(-10 * p));
    return mixed(e, a, b);
}
double exponentialInOut(double p, double a, double b) {
    double m = (a + b) / 2, u = 2 * p;
    if (u < 1) {
        double s = std::pow(2.0f, static_cast<float>(10 * (u - 1)));
        return s * m + (1 - s) * a;
    }
    double s = 1.0f - std::pow(2.0f, static_cast<float>(-10 * (u - 1)));
    return s * b + (1 - s) * m;
}
double sineIn(double p, double a, double b) {
    double e = 1.0f - std::cos(static_cast<float>(p * kPi / 2));
    return mixed(e, a, b);
}
double sineOut(double p, double a, double b) {
    double e = std::sin(static_cast<float>(p * kPi / 2));
    return mixed(e, a, b);
}
double sineInOut(double p, double a, double b) {
    double e = -0.5 * static_cast<double>(std::cos(static_cast<float>(p * kPi)) - 1.0f);
    return mixed(e, a, b);
}

}  // namespace

// The order must match MNTEasingIndex, since callers index with those constants.
const std::array<MNTEasingFunction, 13> kMNTEasingTable = {
    linear,   quadraticIn,   quadraticOut,  quadraticInOut,   cubicIn, cubicOut, cubicInOut,
    exponentialIn, exponentialOut, exponentialInOut, sineIn,  sineOut,  sineInOut,
};

double easingValueWithTime(double p, double start, double end, bool animateIn) {
    return animateIn ? kMNTEasingTable[MNTEasingExponentialOut](p, start, end)
                     : kMNTEasingTable[MNTEasingExponentialIn](p, start, end);
}
