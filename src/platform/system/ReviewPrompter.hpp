#pragma once
// The platform's store-review prompt. A desktop app has no store review to show: a request is
// recorded and nothing is shown (the platform decides what shows). Main thread only.
namespace sys {

class ReviewPrompter {
public:
    static void requestReview();
    static int requestCount();
    static void resetForTesting();
};

}  // namespace sys
