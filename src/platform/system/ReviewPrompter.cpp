/*
 * Counts review requests in one process-wide atomic and logs each of them; the count can be read
 * and set back to zero.
 */
#include "system/ReviewPrompter.hpp"

#include <atomic>

#include "foundation/Log.hpp"

namespace sys {

namespace {
std::atomic<int> requests { 0 };
}

void ReviewPrompter::requestReview() {
    ++requests;
    foundation::logMessage("review requested (no store review on this platform)");
}

int ReviewPrompter::requestCount() { return requests.load(); }

void ReviewPrompter::resetForTesting() { requests = 0; }

}  // namespace sys
