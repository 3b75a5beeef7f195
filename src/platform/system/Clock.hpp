#pragma once
// The system layer runs on the one clock (foundation/Clock.hpp); these are its names for it.
#include "foundation/Clock.hpp"
#include "system/Cancellation.hpp"

namespace sys {

using Clock = foundation::Clock;
using ClockPtr = foundation::ClockPtr;
using FakeClock = foundation::ManualClock;
using foundation::systemClock;

}  // namespace sys
