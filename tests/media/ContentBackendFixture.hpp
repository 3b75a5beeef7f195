/*
 * Points the process-wide content reader, reachability status and log sink at objects owned by the
 * test, and puts all three back afterwards. A test fills the fake server with data, calls query to
 * send one read through the reader, and then compares the answer with the number of requests the
 * server saw. Time for cache expiry comes from the fake clock, while network delays and waits take
 * real time. Since the replaced state is global, SetUp and TearDown have to stay paired.
 */
#pragma once
// The content library on the fake backend: a signed-out backend client, a disk cache in the
// test's folder on a fake clock, short waits, the network reachable, every log line kept.
#include <gtest/gtest.h>

#include <mutex>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "media/MNTFirebaseManager.hpp"
#include "support/FakeContentBackend.hpp"
#include "support/TestSupport.hpp"
#include "system/Reachability.hpp"

class ContentBackendTest : public testing::Test {
protected:
    void SetUp() override {
        // Durations remembered by an earlier test would change whether a cached entry is accepted,
        // so the defaults start empty.
        foundation::UserDefaults::resetStandardForTesting();
        sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
        http->setTimeoutLimit(5);
        backend = std::make_shared<sys::ContentBackend>(config(), http);
        cache = std::make_shared<sys::DiskCache>(foundation::files::join(dir.path(), "cache"), 1 << 20, clock);
        MNTFirebaseManager::setEnvironmentForTesting(MNTFirebaseEnvironment { backend, cache, 0.5 });
        // The sink captures this, so TearDown has to take it out before the fixture is destroyed.
        // The lock is there because lines may be logged from other threads.
        m_oldSink = foundation::setLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        });
    }
    void TearDown() override {
        foundation::setLogSink(m_oldSink);
        MNTFirebaseManager::setEnvironmentForTesting(std::nullopt);
        sys::Reachability::shared().setStatusForTesting(std::nullopt);
        // Answers still being held back are let go, so a test with a slow server does not hold up
        // the end of the fixture.
        fake.server().stopDelays();
    }
    sys::ContentBackendConfig config() const {
        sys::ContentBackendConfig c;
        c.baseURL = fake.baseURL();
        c.email = testsupport::FakeContentBackend::kEmail;
        c.password = testsupport::FakeContentBackend::kPassword;
        return c;
    }
    void setOffline() { sys::Reachability::shared().setStatusForTesting(sys::Reachability::NotReachable); }

    struct Answer {
        bool called { false };
        bool synchronous { false };
        std::optional<nlohmann::json> value;
        std::optional<foundation::Error> error;
    };
    // Runs a cached read and waits for its answer.
    Answer query(const std::string& path, int64_t minutes, bool filter = true, double waitSeconds = 10) {
        // Shared with the callback, because an answer may arrive after the wait has given up and
        // this function has returned.
        auto answer = std::make_shared<Answer>();
        // Stays false while the call below is running. A callback that finds it false was made
        // from inside the call, which marks the answer as synchronous.
        auto returned = std::make_shared<bool>(false);
        MNTFirebaseManager::cachedQueryWithClassName(path, minutes, filter, [answer, returned](auto value, auto error) {
            answer->called = true;
            answer->synchronous = !*returned;
            answer->value = std::move(value);
            answer->error = std::move(error);
        });
        *returned = true;
        // A missing answer is reported but the function still returns, with called false and both
        // optionals empty.
        EXPECT_TRUE(testsupport::waitFor(answer->called, waitSeconds)) << path;
        return *answer;
    }
    size_t databaseReads() const { return fake.count("/db/"); }
    size_t signIns() const { return fake.count("/auth/signin"); }
    // Returns a copy made under the lock, so a test can walk through it while logging goes on.
    std::vector<std::string> lines() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    // Members are destroyed in reverse order, so the folder outlives the cache stored in it and
    // the server outlives the client that talks to it.
    testsupport::TempDir dir;
    // Mutable so that const helpers such as config() and databaseReads() can call it.
    mutable testsupport::FakeContentBackend fake;
    std::shared_ptr<sys::HttpClient> http { std::make_shared<sys::HttpClient>() };
    std::shared_ptr<sys::FakeClock> clock { std::make_shared<sys::FakeClock>() };
    std::shared_ptr<sys::ContentBackend> backend;
    std::shared_ptr<sys::DiskCache> cache;
    std::mutex logMutex;
    std::vector<std::string> logLines;

private:
    foundation::LogSink m_oldSink;
};
