#pragma once
// Starts the analytics client once per process, on the main thread, and tells the app when that
// start (and with it a fresh app configuration) has finished: the settled flag, then
// "MNTDQAnalyticsConfigurationSettled" on the default centre, posted on the main thread with no
// object. Main thread only.
#include <memory>

class DQAnalytics;

class MNTDQAnalytics {
public:
    static constexpr const char* kConfigurationSettledNotification = "MNTDQAnalyticsConfigurationSettled";

    static void start();
    static bool isStarted();
    static bool isSettled();

    // The client the shell talks to: DQAnalytics::shared(), unless a test put another in.
    static std::shared_ptr<DQAnalytics> client();
    static void setClientForTesting(std::shared_ptr<DQAnalytics> client);
    // Both flags back to false (a fresh process for the next test).
    static void resetForTesting();
};
