#pragma once
// Gesture recognizers with the platform's state machine. Discrete recognizers (tap) go from
// possible to recognized (ended) or failed; continuous ones (long press, pan, pinch, rotation)
// go began, changed..., ended or cancelled. A recognizer that must wait for another to fail holds
// its recognition until that one fails, and fails itself when that one recognizes. Recognizers
// that see the same touches exclude each other unless one of them allows simultaneous recognition.
//
// Pinch and rotation are fed either by two touches or by magnify and rotate steps (the wheel with
// Ctrl or Shift, or a touchpad's multi-finger gesture), which the window delivers directly.
#include <functional>
#include <memory>
#include <vector>

#include "ui/Event.hpp"
#include "ui/Types.hpp"

namespace ui {

class View;
class Timer;

enum class GestureState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr GestureState GestureStateRecognized = GestureState::Ended;

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();

    void addTarget(Action action) { m_actions.push_back(std::move(action)); }
    GestureState state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouches; }
    void setCancelsTouchesInView(bool v) { m_cancelsTouches = v; }
    // This recognizer recognizes only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // Delegate hooks.
    std::function<bool(GestureRecognizer&)> shouldBegin;
    std::function<bool(GestureRecognizer&, GestureRecognizer&)> shouldRecognizeSimultaneously;
    std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;

    Point locationInView(const View* view) const;
    size_t numberOfTouches() const { return m_touches.size(); }
    virtual bool isDiscrete() const { return false; }
    // Still taking part in the current gesture (has touches, or waits for a further tap).
    virtual bool isTracking() const { return !m_touches.empty(); }

    // Fed by the window.
    virtual void touchesBegan(const std::vector<Touch*>& touches, const Event& event) {}
    virtual void touchesMoved(const std::vector<Touch*>& touches, const Event& event) {}
    virtual void touchesEnded(const std::vector<Touch*>& touches, const Event& event) {}
    virtual void touchesCancelled(const std::vector<Touch*>& touches, const Event& event);
    virtual void magnify(Point location, double factor, bool ended) {}
    virtual void rotate(Point location, double radians, bool ended) {}

    // Internal.
    void attach(View* view) { m_view = view; }
    void addTouch(Touch* t);
    void removeTouch(Touch* t);
    const std::vector<Touch*>& touches() const { return m_touches; }
    void reset();
    bool isActive() const { return m_state == GestureState::Began || m_state == GestureState::Changed; }
    bool canPreventOrBePrevented(GestureRecognizer& other);
    // Called by the arbitration when another recognizer took the touches.
    void forceFail();
    // Called when a recognizer this one waits for fails or recognizes.
    void dependencyResolved(GestureRecognizer& dependency);
    bool isPending() const { return m_pending != GestureState::Possible; }

protected:
    // Subclasses request state changes through this (handles waiting, exclusion and actions).
    void setState(GestureState state);
    virtual void didReset() {}
    std::vector<Touch*> m_touches;

private:
    void applyState(GestureState state);
    void fireActions();
    bool waitingForDependencies() const;

    std::vector<Action> m_actions;
    GestureState m_state { GestureState::Possible };
    GestureState m_pending { GestureState::Possible };
    View* m_view { nullptr };
    bool m_enabled { true };
    bool m_cancelsTouches { true };
    std::vector<std::weak_ptr<GestureRecognizer>> m_requireToFail;
    std::vector<std::weak_ptr<GestureRecognizer>> m_waiters;
    Point m_lastLocation;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int n) { m_taps = std::max(1, n); }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int n) { m_touchesRequired = std::max(1, n); }
    bool isDiscrete() const override { return true; }
    bool isTracking() const override { return !m_touches.empty() || m_count > 0; }
    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10;

    void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

protected:
    void didReset() override;

private:
    int m_taps { 1 };
    int m_touchesRequired { 1 };
    int m_count { 0 };
    int m_maxTouches { 0 };
    Point m_start;
    std::shared_ptr<Timer> m_timer;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return m_duration; }
    void setMinimumPressDuration(double d) { m_duration = d; }
    double allowableMovement() const { return m_movement; }
    void setAllowableMovement(double m) { m_movement = m; }

    void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

protected:
    void didReset() override;

private:
    double m_duration { 0.5 };
    double m_movement { 10 };
    Point m_start;
    std::shared_ptr<Timer> m_timer;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static constexpr double kHysteresis = 10;
    Point translationInView(const View* view) const;
    void setTranslation(const Point& translation, const View* view);
    // Points per second in the view's coordinates.
    Point velocityInView(const View* view) const;
    int minimumNumberOfTouches() const { return m_minTouches; }
    void setMinimumNumberOfTouches(int n) { m_minTouches = n; }
    int maximumNumberOfTouches() const { return m_maxTouches; }
    void setMaximumNumberOfTouches(int n) { m_maxTouches = n; }

    void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

protected:
    void didReset() override;

private:
    Point centroid() const;
    Point m_start;           // window points
    Point m_translation;     // window points, relative to m_start
    Point m_velocity;        // window points per second
    Point m_lastPoint;
    double m_lastTime { 0 };
    int m_minTouches { 1 };
    int m_maxTouches { 1 << 20 };
};

// Pinch and rotation: one value (scale, angle) followed from two touches or from magnify and
// rotate steps, with its velocity between events.
class TwoTouchGestureRecognizer : public GestureRecognizer {
public:
    double velocity() const { return m_velocity; }

    void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

protected:
    TwoTouchGestureRecognizer(Action action, double identity);
    // The touches moved the value to `value`; `farEnough` begins a possible gesture.
    void touchValueChanged(double value, double timestamp, bool farEnough);
    // A magnify or rotate step: a possible gesture begins at `first`, an active one goes to `next`.
    void stepValue(double first, double next, bool ended);
    void resetValue(double identity);

    double m_value;
    double m_baseValue;
    double m_velocity { 0 };
    double m_lastTime { 0 };
};

class PinchGestureRecognizer : public TwoTouchGestureRecognizer {
public:
    explicit PinchGestureRecognizer(Action action = {}) : TwoTouchGestureRecognizer(std::move(action), 1) {}
    double scale() const { return m_value; }
    void setScale(double s);

    void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
    void magnify(Point location, double factor, bool ended) override;

protected:
    void didReset() override;

private:
    double distance() const;
    double m_startDistance { 0 };
};

class RotationGestureRecognizer : public TwoTouchGestureRecognizer {
public:
    explicit RotationGestureRecognizer(Action action = {}) : TwoTouchGestureRecognizer(std::move(action), 0) {}
    double rotation() const { return m_value; }
    void setRotation(double r);

    void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
    void rotate(Point location, double radians, bool ended) override;

protected:
    void didReset() override;

private:
    double angle() const;
    double m_startAngle { 0 };
};

}  // namespace ui
