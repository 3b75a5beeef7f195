/*
 * Drives timers, display links and animations from one process-wide registry, in that order on
 * each tickAll. The registry owns its timers but holds links weakly, so a link lives only while
 * its user keeps it. Invalidating merely clears a flag; tickAll sweeps the entries out after the
 * callbacks have run. needsFrames and secondsUntilNextTimer read the same registry to tell whether
 * frames are wanted and how long until a timer is due.
 */
#include "ui/Ticker.hpp"

#include <algorithm>
#include <vector>

#include "ui/Animation.hpp"
#include "ui/Clock.hpp"

namespace ui {

namespace {
struct Registry {
    std::vector<std::weak_ptr<DisplayLink>> links;
    // Scheduled timers are kept alive until they are invalidated or fire for the last time.
    std::vector<std::shared_ptr<Timer>> timers;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback) {
    auto link = std::shared_ptr<DisplayLink>(new DisplayLink());
    link->m_callback = std::move(callback);
    registry().links.push_back(link);
    return link;
}

DisplayLink::~DisplayLink() = default;

void DisplayLink::invalidate() {
    m_valid = false;
    m_callback = nullptr;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback fire) {
    auto t = std::shared_ptr<Timer>(new Timer());
    t->m_interval = std::max(0.0, interval);
    t->m_repeats = repeats;
    t->m_callback = std::move(fire);
    t->m_due = now() + t->m_interval;
    registry().timers.push_back(t);
    return t;
}

void Timer::fire() {
    if (!m_valid)
        return;
    // Keeps the timer alive through its own callback. A one-shot timer turns invalid before the
    // call, so a nested tick cannot fire it again.
    auto keep = shared_from_this();
    if (!m_repeats)
        m_valid = false;
    if (m_callback)
        m_callback(*this);
}

void tickAll() {
    Registry& r = registry();
    double t = now();
    // Timers in due order; a timer may schedule others while firing.
    for (int guard = 0; guard < 10000; ++guard) {
        // The earliest due timer is searched anew each round, and fires only after the scan, since
        // a callback may add to the list.
        std::shared_ptr<Timer> next;
        for (auto& timer : r.timers)
            if (timer->m_valid && timer->m_due <= t && (!next || timer->m_due < next->m_due))
                next = timer;
        if (!next)
            break;
        // Moved on before firing, by at least 1 ms. With interval 0.1 and due time 1.0, a tick at
        // 1.25 fires three times and leaves the timer due at 1.3.
        if (next->m_repeats)
            next->m_due += std::max(next->m_interval, 1e-3);
        next->fire();
    }
    r.timers.erase(std::remove_if(r.timers.begin(), r.timers.end(), [](auto& x) { return !x->m_valid; }), r.timers.end());

    // A copy, because a callback may create links; those get their first tick next time.
    auto links = r.links;
    for (auto& w : links) {
        auto link = w.lock();
        if (!link || !link->m_valid || link->m_paused || !link->m_callback)
            continue;
        link->m_timestamp = t;
        // Copied because invalidate() inside the callback clears m_callback while it is running.
        auto cb = link->m_callback;
        cb(*link);
    }
    r.links.erase(std::remove_if(r.links.begin(), r.links.end(),
                                 [](auto& w) {
                                     auto l = w.lock();
                                     return !l || !l->isValid();
                                 }),
                  r.links.end());
    Animator::tick();
}

bool needsFrames() {
    for (auto& w : registry().links)
        if (auto l = w.lock(); l && l->isValid() && !l->isPaused())
            return true;
    return Animator::hasRunningAnimations();
}

double secondsUntilNextTimer() {
    double best = 1e9, t = now();
    for (auto& timer : registry().timers)
        if (timer->isValid())
            best = std::min(best, std::max(0.0, timer->fireTime() - t));
    return best;
}

}  // namespace ui
