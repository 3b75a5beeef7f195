/*
 * Answers whether a network is there by walking the interface list until one qualifies. An
 * override held in one process-wide atomic comes first and skips the walk. Nothing is cached, so
 * each call without an override sees the interfaces as they are then.
 */
#include "system/Reachability.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace sys {

namespace {
// -1: no override.
std::atomic<int> g_override { -1 };

bool routable(const sockaddr* addr) {
    if (!addr)
        return false;
    if (addr->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        uint32_t a = ntohl(in->sin_addr.s_addr);
        // Link-local (169.254/16) addresses mean no configured network.
        return (a >> 24) != 127 && (a >> 16) != 0xA9FE && a != 0;
    }
    if (addr->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        return !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) && !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) &&
               !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    return false;
}
}  // namespace

Reachability& Reachability::shared() {
    static Reachability r;
    return r;
}

// A negative status acts like none, since just values from 0 up count as an override.
void Reachability::setStatusForTesting(std::optional<int> status) { g_override = status ? *status : -1; }

int Reachability::currentReachabilityStatus() const {
    int o = g_override.load();
    if (o >= 0)
        return o;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return NotReachable;
    int status = NotReachable;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        if (routable(i->ifa_addr)) {
            // The kind of interface is not examined, so a wired one gives this value too.
            status = ReachableViaWiFi;
            break;
        }
    }
    freeifaddrs(list);
    return status;
}

}  // namespace sys
