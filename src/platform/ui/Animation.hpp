#pragma once
// Block animations on the interface clock: property changes made inside the block take effect in
// the model at once and are shown moving from their old presentation value to the new one over the
// duration, after the delay, along a timing curve or a spring. Completions run on the main thread
// from the tick that ends the last of the block's animations, with whether they all ran to the end.
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

enum AnimationOption : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
};

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3, Spring = 10 };

struct AnimationGroup {
    std::function<void(bool)> completion;
    int remaining { 0 };
    bool finished { true };
    bool done { false };
};

class Animator {
public:
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, const Block& animations, Completion completion = {});
    static void animate(double duration, double delay, unsigned options, const Block& animations, Completion completion = {});
    // A spring: damping ratio (1 or more does not overshoot), initial velocity in distances per second.
    static void animateSpring(double duration, double delay, double damping, double velocity, unsigned options,
                              const Block& animations, Completion completion = {});
    static void performWithoutAnimation(const Block& changes);

    // Advances every running animation to the clock's time and runs due completions.
    static void tick();
    static bool hasRunningAnimations();

    // Internal: the block being recorded, if any.
    struct Recording {
        double start { 0 }, duration { 0 };
        int curve { 0 };
        double damping { 1 }, velocity { 0 };
        std::shared_ptr<AnimationGroup> group;
    };
    static Recording* current();
    static void track(const std::shared_ptr<View>& view);
};

// Eased progress 0..1 for a timing curve at linear progress t in 0..1.
double curveProgress(AnimationCurve curve, double t);
// Spring progress at time t (seconds) of an animation of the given duration.
double springProgress(double damping, double velocity, double duration, double t);

}  // namespace ui
