/*
 * Answers for the three ad services on a desktop, where they are unavailable: a token request
 * returns an error, the tracking status is restricted and the legacy client is null. Each factory
 * hands the same object to all its callers, which works because these objects hold no state.
 */
#include "system/AdAttribution.hpp"

namespace sys {
namespace {

class UnavailableAttribution final : public AdAttributionService {
public:
    bool isAvailable() const override { return false; }
    foundation::Result<std::string> attributionToken() override {
        return foundation::Error(kAdAttributionErrorDomain, 1, "Ad attribution is not available on this system");
    }
};

class UnavailableTracking final : public TrackingAuthorization {
public:
    bool isAvailable() const override { return false; }
    long status() const override { return Restricted; }
};

class MissingLegacyClass final : public LegacyAdClientClass {
public:
    bool isAvailable() const override { return false; }
    std::shared_ptr<LegacyAdClient> sharedClient() override { return nullptr; }
};

}  // namespace

std::shared_ptr<AdAttributionService> desktopAdAttributionService() {
    // Built on the first call; the language makes this initialization happen once even when
    // threads race.
    static auto s = std::make_shared<UnavailableAttribution>();
    return s;
}

std::shared_ptr<TrackingAuthorization> desktopTrackingAuthorization() {
    static auto s = std::make_shared<UnavailableTracking>();
    return s;
}

std::shared_ptr<LegacyAdClientClass> desktopLegacyAdClientClass() {
    static auto s = std::make_shared<MissingLegacyClass>();
    return s;
}

}  // namespace sys
