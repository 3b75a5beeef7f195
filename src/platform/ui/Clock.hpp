#pragma once
// The interface runs on the one clock (foundation/Clock.hpp): animations, display-link ticks and
// interface timers read it. The window uses the system clock; the headless mode and tests install
// a manual clock and move it themselves.
#include "foundation/Clock.hpp"

namespace ui {

using Clock = foundation::Clock;
using SystemClock = foundation::SystemClock;
using ManualClock = foundation::ManualClock;

inline Clock& clock() { return foundation::currentClock(); }
inline double now() { return foundation::currentClock().now(); }
// Installs a clock (a null pointer puts the system clock back). Returns the installed one.
using foundation::setClock;

}  // namespace ui
