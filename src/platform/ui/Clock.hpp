#pragma once
// The clock that drives animations, display-link ticks and interface timers. The window uses the
// steady system clock; the headless mode and tests install a manual clock and move it themselves.
#include <memory>

namespace ui {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed start.
    virtual double now() const = 0;
};

class SystemClock : public Clock {
public:
    double now() const override;
};

class ManualClock : public Clock {
public:
    double now() const override { return m_now; }
    void advance(double seconds) { m_now += seconds; }
    void set(double seconds) { m_now = seconds; }

private:
    double m_now { 1000 };
};

Clock& clock();
double now();
// Installs a clock (a null pointer puts the system clock back). Returns the installed one.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);

}  // namespace ui
