#pragma once
// Cancellation lives in foundation (the clock's sleeps take it); the system layer's names for it.
#include "foundation/Cancellation.hpp"

namespace sys {

using foundation::CancelHandlerScope;
using foundation::Cancellation;
using foundation::CancellationPtr;

}  // namespace sys
