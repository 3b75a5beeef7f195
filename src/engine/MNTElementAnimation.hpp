#pragma once
// What a text or image element's in and out animations do at one time: a factor on its size, an
// offset of its centre and the alpha it is drawn at. The export draws elements by these numbers
// and the preview's element views follow the same ones, so both show one movie.
#include <cstdint>

#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"

class MNTElementClip;

struct MNTElementAnimation {
    double scale { 1 };         // on top of the element's own scale, about its centre
    foundation::Point offset;   // of the centre, in the canvas's units, y down
    double alpha { 1 };         // the element's whole opacity
    bool operator==(const MNTElementAnimation&) const = default;
};

// One animation code at progress p (not clamped) over a canvas of that size: fades and scales use
// the opacity, slides move by a whole canvas at full alpha, code 0 and unknown codes draw the
// element in place at full alpha.
MNTElementAnimation MNTElementAnimationEffect(int32_t code, double p, bool animateIn, double opacity, const foundation::Size& canvas);

// The clip's state at time t: its in animation up to its in end (the in phase wins where the two
// overlap), its out animation from its out start, otherwise in place at its opacity. A
// zero-length animation is none. Whether the element is shown at t is the caller's rule.
MNTElementAnimation MNTElementAnimationAtTime(const MNTElementClip& clip, const foundation::Time& t, const foundation::Size& canvas);
