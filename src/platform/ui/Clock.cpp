/*
 * Holds the one installed clock in a function-local static, made as a SystemClock on first use;
 * clock() and now() read whichever is installed at that moment.
 */
#include "ui/Clock.hpp"

#include <chrono>

namespace ui {

namespace {
std::shared_ptr<Clock>& current() {
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}
}  // namespace

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The reference does not keep the clock alive past a setClock call.
Clock& clock() { return *current(); }
double now() { return current()->now(); }

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> c) {
    current() = c ? std::move(c) : std::make_shared<SystemClock>();
    return current();
}

}  // namespace ui
