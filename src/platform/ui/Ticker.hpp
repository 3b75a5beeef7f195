#pragma once
// Display-link ticks and timers on the interface clock. The application calls tickAll() once per
// frame (the window at the display's rate, the headless mode at each simulated 1/60 s step).
#include <functional>
#include <memory>

namespace ui {

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;
    // Made paused, as the screens expect; unpause to receive ticks.
    static std::shared_ptr<DisplayLink> make(Callback callback);
    ~DisplayLink();
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    void invalidate();
    bool isValid() const { return m_valid; }
    // Time of the current tick and the frame interval.
    double timestamp() const { return m_timestamp; }
    double duration() const { return 1.0 / 60; }

private:
    friend void tickAll();
    Callback m_callback;
    bool m_paused { true };
    bool m_valid { true };
    double m_timestamp { 0 };
};

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;
    static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Callback fire);
    void invalidate() { m_valid = false; }
    bool isValid() const { return m_valid; }
    double fireTime() const { return m_due; }
    // Fires now (a repeating timer keeps its schedule).
    void fire();

private:
    friend void tickAll();
    double m_interval { 0 };
    bool m_repeats { false };
    bool m_valid { true };
    double m_due { 0 };
    Callback m_callback;
};

// Fires due timers, ticks active display links and advances animations.
void tickAll();
// Whether anything needs frames now (an unpaused display link or a running animation).
bool needsFrames();
// Seconds from now until the next timer is due (a large number when none).
double secondsUntilNextTimer();

}  // namespace ui
