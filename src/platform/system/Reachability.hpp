#pragma once
// Whether the network can be reached now. The status is read from the network interfaces on each
// call (an interface that is up and running, not loopback, with a routable address), so it needs
// no traffic and no waiting. Tests switch it on and off.
#include <optional>

namespace sys {

class Reachability {
public:
    // The platform's status numbers: 0 not reachable; any other value reachable.
    enum Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    static Reachability& shared();
    int currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
    // None reads the interfaces again.
    void setStatusForTesting(std::optional<int> status);

private:
    Reachability() = default;
};

}  // namespace sys
