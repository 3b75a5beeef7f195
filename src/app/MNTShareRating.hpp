#pragma once
// The review prompt after shares: counts the share screen's visits in user defaults and, at the
// remote frequency, asks the platform for its review prompt (at most ten times).
namespace foundation {
class UserDefaults;
}

namespace share_rating {

// One visit; true when a review was requested. frequency: 0 never, -1 every visit after the
// first, else every visit whose count is a multiple of it.
bool checkRating(foundation::UserDefaults& defaults, int frequency);

}  // namespace share_rating
