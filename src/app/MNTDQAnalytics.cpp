#include "app/MNTDQAnalytics.hpp"

#include "analytics/DQAnalytics.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/NotificationCenter.hpp"

namespace {

struct BridgeState {
    bool started { false };
    bool settled { false };
    // Bumped by a reset, so that a start of an earlier test cannot settle a later one.
    int generation { 0 };
    std::shared_ptr<DQAnalytics> client;
};

BridgeState& state() {
    static BridgeState s;
    return s;
}

}  // namespace

void MNTDQAnalytics::start() {
    auto& s = state();
    if (s.started)
        return;
    s.started = true;
    int generation = s.generation;
    // Runs from the main loop, after the launch step that called it has returned.
    foundation::dispatch::asyncMain([generation] {
        client()->startPassive([generation] {
            auto& now = state();
            if (now.generation != generation)
                return;
            // Whatever happened inside the start: the flag first, so that a screen that checks it
            // before observing cannot miss the notice.
            now.settled = true;
            foundation::NotificationCenter::defaultCenter().post(kConfigurationSettledNotification);
        });
    });
}

bool MNTDQAnalytics::isStarted() { return state().started; }
bool MNTDQAnalytics::isSettled() { return state().settled; }

std::shared_ptr<DQAnalytics> MNTDQAnalytics::client() {
    auto& s = state();
    return s.client ? s.client : DQAnalytics::shared();
}

void MNTDQAnalytics::setClientForTesting(std::shared_ptr<DQAnalytics> client) { state().client = std::move(client); }

void MNTDQAnalytics::resetForTesting() {
    auto& s = state();
    s.started = false;
    s.settled = false;
    ++s.generation;
}
