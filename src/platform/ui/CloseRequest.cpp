/*
 * Keeps one close handler in a function-local static; setting another replaces it, and an empty
 * one clears it.
 */
#include "ui/CloseRequest.hpp"

namespace ui {

namespace {
std::function<bool()>& handler() {
    static std::function<bool()> h;
    return h;
}
}  // namespace

void setCloseRequestHandler(std::function<bool()> h) { handler() = std::move(h); }

bool closeRequestKeepsRunning() { return handler() && handler()(); }

}  // namespace ui
