/*
 * Keeps one process-wide screen scale, read from the settings on first use and cached in an atomic
 * so that threads need no lock.
 */
#include "draw/Screen.hpp"

#include <atomic>
#include <cmath>

#include "foundation/Settings.hpp"

namespace draw {

namespace {
std::atomic<double> g_scale { 0 };  // 0: not read from the settings yet

bool usable(double scale) { return scale > 0 && std::isfinite(scale) && scale <= 16; }
}  // namespace

double mainScreenScale() {
    double scale = g_scale.load(std::memory_order_relaxed);
    if (scale > 0)
        return scale;
    scale = foundation::Settings::shared().doubleValue(kScreenScaleSetting, kDefaultScreenScale);
    if (!usable(scale))
        scale = kDefaultScreenScale;
    double expected = 0;
    // Succeeds only while the cache is still 0, so a scale set meanwhile by setMainScreenScale is
    // kept and returned.
    g_scale.compare_exchange_strong(expected, scale, std::memory_order_relaxed);
    return g_scale.load(std::memory_order_relaxed);
}

void setMainScreenScale(double scale) {
    if (usable(scale))
        g_scale.store(scale, std::memory_order_relaxed);
}

}  // namespace draw
