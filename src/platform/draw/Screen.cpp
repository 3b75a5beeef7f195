#include "draw/Screen.hpp"

#include <atomic>
#include <cmath>

namespace draw {

namespace {
std::atomic<double> g_scale { kDefaultScreenScale };
}

double mainScreenScale() { return g_scale.load(std::memory_order_relaxed); }

void setMainScreenScale(double scale) {
    if (scale > 0 && std::isfinite(scale))
        g_scale.store(scale, std::memory_order_relaxed);
}

}  // namespace draw
