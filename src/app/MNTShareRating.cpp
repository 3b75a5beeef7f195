/*
 * Counts share visits in user defaults and requests a review when the count hits the frequency,
 * with the number of requests capped.
 */
#include "app/MNTShareRating.hpp"

#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "system/ReviewPrompter.hpp"

namespace share_rating {

namespace {
constexpr const char* kShared = "numberOfTimeShared";
constexpr const char* kAsked = "numberOfTimeRatingAsked";
constexpr const char* kRated = "AppRated";
constexpr int64_t kMostVisits = 60;
constexpr int64_t kMostPrompts = 10;
}  // namespace

bool checkRating(foundation::UserDefaults& defaults, int frequency) {
    if (!defaults.objectForKey(kRated)) {
        defaults.setBool(kRated, false);
        (void)defaults.synchronize();
    }
    if (!defaults.objectForKey(kAsked)) {
        defaults.setInteger(kAsked, 0);
        (void)defaults.synchronize();
    }
    // The very first visit stores a count of 1 and leaves, so no frequency can prompt on it.
    if (!defaults.objectForKey(kShared)) {
        defaults.setInteger(kShared, 1);
        (void)defaults.synchronize();
        return false;
    }
    int64_t visits = defaults.integerForKey(kShared);
    int64_t asked = defaults.integerForKey(kAsked);
    foundation::logFormat("Saves rating frequecyn %d", frequency);
    int64_t next = visits + 1;
    // Zero is sorted out before the modulo, which would otherwise divide by zero. With frequency
    // 3, a stored count of 2 makes next 3 and is due.
    bool due = frequency == 0 ? false : frequency == -1 ? true : next % frequency == 0;
    bool requested = false;
    if (due && !defaults.boolForKey(kRated) && asked < kMostPrompts) {
        defaults.setInteger(kAsked, asked + 1);
        (void)defaults.synchronize();
        sys::ReviewPrompter::requestReview();
        requested = true;
    }
    // The stored count stops at 60, so next stays 61 on later visits.
    if (defaults.integerForKey(kShared) < kMostVisits) {
        defaults.setInteger(kShared, next);
        (void)defaults.synchronize();
    }
    return requested;
}

}  // namespace share_rating
