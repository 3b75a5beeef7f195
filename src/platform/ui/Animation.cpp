/*
 * Records which animations a block starts, computes their eased progress and ends them on the
 * clock. While a block runs, its recording is on top of a stack, where current() hands it out;
 * each block also has a group that counts its unfinished animations. tick() drops the expired
 * animations from the tracked views, lowers those counts and runs the completions of groups that
 * reach zero. All of this shares one unlocked state, so it belongs on a single thread.
 */
#include "ui/Animation.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Clock.hpp"
#include "ui/View.hpp"

namespace ui {

namespace {

// The recordings are borrowed from the stack frames of run(), views are held weakly, and groups
// are owned until their completion is due.
struct State {
    std::vector<Animator::Recording*> stack;
    std::vector<std::weak_ptr<View>> views;
    std::vector<std::shared_ptr<AnimationGroup>> groups;
    int withoutAnimation { 0 };
};

State& state() {
    static State s;
    return s;
}

// A cubic Bézier timing curve from (0,0) to (1,1) with control points (x1,y1), (x2,y2).
double bezier(double x1, double y1, double x2, double y2, double x) {
    auto sample = [](double a, double b, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Bisects for the curve parameter whose x matches, then returns the y there. This relies on x
    // rising with t, which holds for control points with x in 0..1. For ease-in-out at 0.5 the
    // first guess already fits and gives 0.5.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        double v = sample(x1, x2, t);
        if (std::fabs(v - x) < 1e-7)
            break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return sample(y1, y2, t);
}

void run(double duration, double delay, unsigned options, int curve, double damping, double velocity,
         const Animator::Block& animations, Animator::Completion completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    State& s = state();
    if (duration <= 0 || s.withoutAnimation > 0) {
        // No animation: the changes apply at once; the completion still comes from the next tick.
        if (animations)
            animations();
        s.groups.push_back(group);
        return;
    }
    Animator::Recording rec;
    rec.start = now() + std::max(0.0, delay);
    rec.duration = duration;
    rec.curve = curve;
    rec.damping = damping;
    rec.velocity = velocity;
    rec.group = group;
    s.stack.push_back(&rec);
    if (animations)
        animations();
    s.stack.pop_back();
    // Listed only after the block has run, so a tick from inside the block cannot complete the
    // group early. A group still at zero completes on the next tick, whatever its duration.
    s.groups.push_back(group);
}

}  // namespace

// Values without a case of their own, Spring among them, ease in and out.
double curveProgress(AnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut:
        return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut:
    default:
        return bezier(0.42, 0, 0.58, 1, t);
    }
}

double springProgress(double damping, double velocity, double duration, double t) {
    if (duration <= 0 || t >= duration)
        return 1;
    if (t <= 0)
        return 0;
    // The spring's stiffness is chosen so that it settles (to about 0.1 %) within the duration.
    double zeta = std::max(0.05, damping);
    if (zeta >= 1) {
        // At rest velocity, 11 * exp(-10), about 0.0005, is left at the end, so the final step to
        // 1 is not noticeable.
        double w = 10.0 / duration;
        return 1 - (1 + (w - velocity) * t) * std::exp(-w * t);
    }
    // Makes the envelope exp(-6.9), about 0.001, at the end for any damping below 1. Progress can
    // pass 1 on the way.
    double w = 6.9 / (zeta * duration);
    double wd = w * std::sqrt(1 - zeta * zeta);
    double e = std::exp(-zeta * w * t);
    return 1 - e * (std::cos(wd * t) + ((zeta * w - velocity) / wd) * std::sin(wd * t));
}

void Animator::animate(double duration, const Block& animations, Completion completion) {
    animate(duration, 0, AnimationOptionNone, animations, std::move(completion));
}

void Animator::animate(double duration, double delay, unsigned options, const Block& animations, Completion completion) {
    // Bits 16 and 17 hold the curve: 2 << 16 gives 2, which is EaseOut. Both enums must keep the
    // same numbers.
    int curve = int((options >> 16) & 3);
    run(duration, delay, options, curve, 1, 0, animations, std::move(completion));
}

void Animator::animateSpring(double duration, double delay, double damping, double velocity, unsigned options,
                             const Block& animations, Completion completion) {
    run(duration, delay, options, int(AnimationCurve::Spring), damping, velocity, animations, std::move(completion));
}

// The counter lets calls nest, and the saved stack lets an enclosing block go on recording
// afterwards.
void Animator::performWithoutAnimation(const Block& changes) {
    State& s = state();
    auto saved = s.stack;
    s.stack.clear();
    s.withoutAnimation++;
    if (changes)
        changes();
    s.withoutAnimation--;
    s.stack = saved;
}

Animator::Recording* Animator::current() {
    State& s = state();
    if (s.withoutAnimation > 0 || s.stack.empty())
        return nullptr;
    return s.stack.back();
}

void Animator::track(const std::shared_ptr<View>& view) {
    State& s = state();
    for (auto& w : s.views)
        if (w.lock() == view)
            return;
    s.views.push_back(view);
}

// Also true while only a completion is waiting, as after a change without animation.
bool Animator::hasRunningAnimations() {
    State& s = state();
    return !s.groups.empty();
}

void Animator::tick() {
    State& s = state();
    double t = now();
    // A copy, so that views tracked during the loop do not disturb it.
    auto views = s.views;
    for (auto& w : views) {
        auto v = w.lock();
        if (!v)
            continue;
        auto& anims = v->animationsStorage();
        bool changed = false;
        for (auto it = anims.begin(); it != anims.end();) {
            if (t >= it->second.start + it->second.duration) {
                if (it->second.group)
                    it->second.group->remaining--;
                it = anims.erase(it);
            } else {
                ++it;
            }
            changed = true;
        }
        if (changed)
            v->setNeedsDisplay();
    }
    s.views.erase(std::remove_if(s.views.begin(), s.views.end(),
                                 [](auto& w) {
                                     auto v = w.lock();
                                     return !v || !v->hasAnimations();
                                 }),
                  s.views.end());
    // Due groups leave the list before any completion runs, because a completion may start new
    // animations and so add to that list.
    std::vector<std::shared_ptr<AnimationGroup>> due;
    for (auto& g : s.groups)
        if (g->remaining <= 0 && !g->done) {
            g->done = true;
            due.push_back(g);
        }
    s.groups.erase(std::remove_if(s.groups.begin(), s.groups.end(), [](auto& g) { return g->done; }), s.groups.end());
    for (auto& g : due)
        if (g->completion)
            g->completion(g->finished);
}

}  // namespace ui
