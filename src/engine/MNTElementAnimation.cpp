/*
 * Computes how an element is scaled, shifted and faded at one moment of its clip.
 * MNTElementAnimationAtTime picks the phase from the clip's times, turns the time into a progress,
 * lets MNTElementAnimationEffect apply the animation code, and then replaces non-finite results
 * with resting values.
 */
#include "engine/MNTElementAnimation.hpp"

#include <cmath>

#include "engine/MNTEasing.hpp"
#include "model/MNTElementClip.hpp"

using foundation::Size;
using foundation::Time;

MNTElementAnimation MNTElementAnimationEffect(int32_t code, double p, bool animateIn, double opacity, const Size& canvas) {
    const double W = canvas.width, H = canvas.height;
    auto ease = [&](double a, double b) { return easingValueWithTime(p, a, b, animateIn); };
    // Opacity 0.8 at p = 0.25 gives 0.2 on the way in and 0.6 on the way out.
    const double fade = animateIn ? p * opacity : (1 - p) * opacity;
    MNTElementAnimation a;
    switch (code) {
    case 1: a.alpha = fade; break;
    // Grows from 0.3 to 1 coming in, and from 1 to 6 going out.
    case 2: a.scale = animateIn ? 0.3 + 0.7 * p : 1 + 5 * p; a.alpha = fade; break;
    case 3: a.scale = animateIn ? 5 - 4 * p : 1 - 0.7 * p; a.alpha = fade; break;
    // Slides, y down: 4 enters from the right and leaves to the left, 6 enters from below and
    // leaves upwards, 5 and 7 the reverse.
    case 4: a.offset.x = animateIn ? ease(W, 0) : ease(0, -W); break;
    case 5: a.offset.x = animateIn ? ease(-W, 0) : ease(0, W); break;
    case 6: a.offset.y = animateIn ? ease(H, 0) : ease(0, -H); break;
    case 7: a.offset.y = animateIn ? ease(-H, 0) : ease(0, H); break;
    default: break;
    }
    return a;
}

MNTElementAnimation MNTElementAnimationAtTime(const MNTElementClip& clip, const Time& t, const Size& canvas) {
    const Time inLength = clip.animateInDuration(), outLength = clip.animateOutDuration();
    MNTElementAnimation a;
    // The length test also keeps the division below from dividing by zero.
    if (inLength > Time::zero() && t <= clip.animateInEndTime()) {
        double p = (t - clip.startTime()).seconds() / inLength.seconds();
        a = MNTElementAnimationEffect(clip.animateInType(), p, true, clip.opacity(), canvas);
    } else if (outLength > Time::zero() && t >= clip.animateOutStartTime()) {
        double p = (t - clip.animateOutStartTime()).seconds() / outLength.seconds();
        a = MNTElementAnimationEffect(clip.animateOutType(), p, false, clip.opacity(), canvas);
    } else {
        a.alpha = clip.opacity();
    }
    // Nothing that is not a number reaches a transform or an alpha.
    if (!std::isfinite(a.scale))
        a.scale = 1;
    // One bad coordinate resets both, so the element returns to its own place.
    if (!std::isfinite(a.offset.x) || !std::isfinite(a.offset.y))
        a.offset = {};
    if (!std::isfinite(a.alpha))
        a.alpha = std::isfinite(clip.opacity()) ? clip.opacity() : 1;
    return a;
}
