#pragma once
// The content backend on a local server: sign-in with one account, database paths answered from
// fixtures (only rows whose "isActive" is true when the read asks for the filter), the remote
// configuration and the stock-media routes. Every request is recorded by the server.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/LocalHttpServer.hpp"

namespace testsupport {

class FakeContentBackend {
public:
    static constexpr const char* kEmail = "reader@example.invalid";
    static constexpr const char* kPassword = "Pw-0123456789a";
    static constexpr const char* kToken = "tok.en-123";

    FakeContentBackend();

    LocalHttpServer& server() { return m_server; }
    std::string baseURL() const { return m_server.baseURL(); }

    // The JSON at a database path ("Products", "SoundEffects/SirensSoundFX"); none answers null.
    void setPath(const std::string& path, std::optional<nlohmann::json> value);
    void setRemoteConfig(nlohmann::json value);
    // Answers for GET /api/ and /api/videos/ (the stock-media service).
    void setStockReply(ScriptedReply reply);
    // Status for /db reads (200 by default); the sign-in refuses every account while set.
    void setDatabaseStatus(int status);
    void setRefuseSignIn(bool refuse);
    // Database reads wait this long before answering (a stalled server).
    void setDatabaseDelay(double seconds);

    size_t count(const std::string& targetPrefix) const;

private:
    ScriptedReply answer(const RecordedRequest& request);

    LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    std::map<std::string, nlohmann::json> m_paths;  // by encoded path
    nlohmann::json m_remoteConfig = nlohmann::json::object();
    ScriptedReply m_stockReply { 200, R"({"hits":[]})" };
    int m_databaseStatus { 200 };
    bool m_refuseSignIn { false };
    double m_databaseDelay { 0 };
};

}  // namespace testsupport
