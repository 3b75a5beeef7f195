#pragma once
// The easing table of element animations: f(p, a, b) with progress p (not clamped), start value
// a and end value b.
#include <array>

using MNTEasingFunction = double (*)(double p, double a, double b);

enum MNTEasingIndex {
    MNTEasingLinear = 0,
    MNTEasingQuadraticIn,
    MNTEasingQuadraticOut,
    MNTEasingQuadraticInOut,
    MNTEasingCubicIn,
    MNTEasingCubicOut,
    MNTEasingCubicInOut,
    MNTEasingExponentialIn,
    MNTEasingExponentialOut,
    MNTEasingExponentialInOut,
    MNTEasingSineIn,
    MNTEasingSineOut,
    MNTEasingSineInOut,
};

extern const std::array<MNTEasingFunction, 13> kMNTEasingTable;

// Exponential ease-out when animating in, exponential ease-in when animating out.
double easingValueWithTime(double p, double start, double end, bool animateIn);
