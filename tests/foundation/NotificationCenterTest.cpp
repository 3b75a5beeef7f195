/*
 * Checks how NotificationCenter matches posts to observers, how tokens end a registration, and how
 * delivery behaves across queues and threads. Every test builds its own center, registers blocks
 * with addObserver, posts, and then checks what the blocks recorded through captured references.
 * The returned token must be kept in a variable, because a block is registered only as long as its
 * token lives. Blocks added without a queue are expected to have run by the time post returns,
 * while the one tied to the main queue needs the main loop to run.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "foundation/NotificationCenter.hpp"

using namespace foundation;

TEST(NotificationCenterTest, DeliversByNameAndSenderWithUserInfo) {
    NotificationCenter center;
    int a = 0, b = 0;
    std::vector<std::string> seen;
    // Appends only when the post carries a count. The second post has no user info, so this block
    // adds nothing for it although the name matches.
    auto byName = center.addObserver("Changed", [&](const Notification& n) {
        if (auto v = n.userInfoValue<int>("count"))
            seen.push_back(n.name + ":" + std::to_string(*v));
    });
    // Limited to posts whose sender is the address of a, so the post from b is skipped.
    auto bySender = center.addObserver("Changed", &a, nullptr, [&](const Notification&) { seen.push_back("from a"); });
    auto everything = center.addObserver("", nullptr, nullptr, [&](const Notification& n) { seen.push_back("any " + n.name); });

    center.post("Changed", &a, { { "count", 3 } });
    center.post("Changed", &b);
    center.post("Other");
    // Grouped by post, the list is three entries for the first, then one each for the second and
    // third. Within the first post the entries follow the order of registration, so reordering the
    // addObserver calls changes the expected list.
    EXPECT_EQ(seen, (std::vector<std::string> { "Changed:3", "from a", "any Changed", "any Changed", "any Other" }));
}

TEST(NotificationCenterTest, OwnedObjectTravelsWithTheNotification) {
    NotificationCenter center;
    std::shared_ptr<void> received;
    auto token = center.addObserver("Done", [&](const Notification& n) { received = n.object; });
    auto payload = std::make_shared<std::string>("clip");
    center.post("Done", payload);
    ASSERT_TRUE(received);
    // The pointer arrives as shared_ptr<void>, so the cast must name the type the payload was
    // created with.
    EXPECT_EQ(*std::static_pointer_cast<std::string>(received), "clip");
}

TEST(NotificationCenterTest, TokenEndsTheObserver) {
    NotificationCenter center;
    int calls = 0;
    {
        // The inner scope destroys the token at its closing brace, which is what unregisters the
        // block. The later post therefore leaves calls at 1.
        auto token = center.addObserver("N", [&](const Notification&) { ++calls; });
        center.post("N");
        EXPECT_EQ(center.observerCount(), 1u);
    }
    center.post("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);

    auto moved = center.addObserver("N", [&](const Notification&) { ++calls; });
    // Moving hands the registration over instead of copying it: the next post raises calls from 1
    // to 2, not to 3, and the source token reports inactive.
    NotificationObserverToken holder = std::move(moved);
    EXPECT_FALSE(moved.isActive());
    center.post("N");
    EXPECT_EQ(calls, 2);
    holder.reset();
    center.post("N");
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenterTest, BlockMayRemoveItselfAndAddOthers) {
    NotificationCenter center;
    // Both tokens are declared outside the block because it assigns to them by reference while it
    // runs. Coming after center, they are also destroyed before it.
    NotificationObserverToken self;
    NotificationObserverToken added;
    int calls = 0;
    self = center.addObserver("N", [&](const Notification&) {
        ++calls;
        // The block drops its own registration and then still uses its captures, so this relies on
        // the center keeping the block alive until the call returns.
        self.reset();
        added = center.addObserver("N", [&](const Notification&) { calls += 10; });
    });
    center.post("N");
    EXPECT_EQ(calls, 1);  // the observer added during delivery waits for the next post
    center.post("N");
    // Only the added observer is left, so the second post gives 1 + 10 = 11.
    EXPECT_EQ(calls, 11);
}

TEST(NotificationCenterTest, QueuedObserverRunsOnItsQueue) {
    NotificationCenter center;
    std::atomic<bool> onMain { false };
    std::atomic<int> calls { 0 };
    auto token = center.addObserver("N", nullptr, dispatch::mainQueue(), [&](const Notification&) {
        onMain = dispatch::isMainThread();
        ++calls;
    });
    std::thread poster([&] { center.post("N"); });
    // Joining first makes sure the post has finished, so the zero checked next means delivery is
    // waiting for the main loop, not that the post is late.
    poster.join();
    EXPECT_EQ(calls.load(), 0);  // not before the main loop runs
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return calls.load() == 1; }, 5));
    EXPECT_TRUE(onMain);

    // Removed before the queued delivery runs: it never arrives.
    center.post("N");
    token.reset();
    // The condition never becomes true, so the loop runs for the whole timeout and a wrongly kept
    // delivery would get its chance to arrive.
    dispatch::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls.load(), 1);
}

TEST(NotificationCenterTest, ConcurrentPostsAndRemovalsAreSafe) {
    NotificationCenter center;
    std::atomic<int> calls { 0 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            while (!stop)
                center.post("N");
        });
    // Each pass registers an observer and drops it at the closing brace while four threads keep
    // posting, so adding, delivering and removing overlap.
    for (int i = 0; i < 200; ++i) {
        auto counter = std::make_shared<int>(0);
        auto token = center.addObserver("N", [&, counter](const Notification&) {
            ++*counter;
            ++calls;
        });
        std::this_thread::yield();
    }
    // Has to come before the joins, since the posters loop until they see it.
    stop = true;
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(center.observerCount(), 0u);
    // Taken after all posters have ended, so a change caused by the next post could only come from
    // an observer that outlived its token.
    int before = calls;
    center.post("N");
    EXPECT_EQ(calls.load(), before);
}
