#pragma once
// The platform's ad-attribution and tracking services. A desktop has none of them: the desktop
// implementations report "unavailable", and tests put fakes in their place.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/Error.hpp"

namespace sys {

inline constexpr const char* kAdAttributionErrorDomain = "AAAttributionErrorDomain";

// Attribution tokens for the install (the newer service).
class AdAttributionService {
public:
    virtual ~AdAttributionService() = default;
    // False where the platform has no such service (then no token is ever asked for).
    virtual bool isAvailable() const = 0;
    virtual foundation::Result<std::string> attributionToken() = 0;
};

// The user's answer to the tracking permission prompt.
class TrackingAuthorization {
public:
    enum Status : long { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
    virtual ~TrackingAuthorization() = default;
    virtual bool isAvailable() const = 0;
    virtual long status() const = 0;
};

// The older attribution client, looked up at run time where it may be missing.
class LegacyAdClient {
public:
    using DetailsHandler = std::function<void(std::optional<nlohmann::json> details, std::optional<foundation::Error> error)>;
    virtual ~LegacyAdClient() = default;
    // False when the shared client does not answer the details request.
    virtual bool answersRequestAttributionDetails() const = 0;
    // The handler may run on any thread, once.
    virtual void requestAttributionDetails(DetailsHandler handler) = 0;
};

class LegacyAdClientClass {
public:
    virtual ~LegacyAdClientClass() = default;
    // False when there is no such class (or it does not offer a shared client).
    virtual bool isAvailable() const = 0;
    virtual std::shared_ptr<LegacyAdClient> sharedClient() = 0;
};

std::shared_ptr<AdAttributionService> desktopAdAttributionService();
std::shared_ptr<TrackingAuthorization> desktopTrackingAuthorization();
std::shared_ptr<LegacyAdClientClass> desktopLegacyAdClientClass();

}  // namespace sys
