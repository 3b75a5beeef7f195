/*
 * Exercises the reachability and permission states through overrides that replace the real answer
 * until std::nullopt lifts them. The overrides are shared by the whole process, so each test lifts
 * its own at the end. An authorization request answers later, through the main queue, with the
 * status set at that time.
 */
#include <gtest/gtest.h>

#include "foundation/Dispatch.hpp"
#include "system/Permissions.hpp"
#include "system/Reachability.hpp"

using sys::Reachability;
using sys::permissions::AuthorizationStatus;

TEST(Reachability, TestsSwitchItAndTheRealCheckAnswers) {
    auto& r = Reachability::shared();
    EXPECT_EQ(&r, &Reachability::shared());
    r.setStatusForTesting(0);
    EXPECT_EQ(r.currentReachabilityStatus(), 0);
    EXPECT_FALSE(r.isReachable());
    r.setStatusForTesting(Reachability::ReachableViaWiFi);
    EXPECT_TRUE(r.isReachable());
    r.setStatusForTesting(std::nullopt);
    // With the override gone the result depends on the machine, so either answer passes.
    int real = r.currentReachabilityStatus();
    EXPECT_TRUE(real == Reachability::NotReachable || real == Reachability::ReachableViaWiFi);
}

TEST(Permissions, DesktopAuthorisesAndTestsSetEachState) {
    EXPECT_EQ(sys::permissions::photoLibraryStatus(), AuthorizationStatus::Authorized);
    EXPECT_EQ(sys::permissions::mediaLibraryStatus(), AuthorizationStatus::Authorized);
    for (auto s : { AuthorizationStatus::NotDetermined, AuthorizationStatus::Restricted, AuthorizationStatus::Denied }) {
        sys::permissions::setPhotoLibraryStatusForTesting(s);
        EXPECT_EQ(sys::permissions::photoLibraryStatus(), s);
    }
    // Starts as a value that differs from Denied, which the loop above left set, so only the
    // callback can make the final check pass.
    AuthorizationStatus answered = AuthorizationStatus::Authorized;
    bool called = false;
    sys::permissions::requestPhotoLibraryAuthorization([&](AuthorizationStatus s) {
        called = true;
        answered = s;
    });
    EXPECT_FALSE(called);  // answered on the main queue, not inline
    foundation::dispatch::runMainLoopUntil([&] { return called; }, 5);
    EXPECT_EQ(answered, AuthorizationStatus::Denied);
    sys::permissions::setPhotoLibraryStatusForTesting(std::nullopt);
    EXPECT_EQ(sys::permissions::photoLibraryStatus(), AuthorizationStatus::Authorized);
}
