#pragma once
// The hosted content backend: a read-only account signs in and reads JSON from the database. The
// wire form is ours, small REST over HTTPS:
//
//   POST <base>/auth/signin   body {"email": ..., "password": ...}
//                             -> 200 {"idToken": <token>, "localId": <user id>}
//   GET  <base>/db/<segments>.json[?orderBy="isActive"&equalTo=true]&auth=<token>
//                             -> 200 the JSON stored at the path, or null when nothing is there
//   GET  <base>/remoteconfig.json  -> 200 a JSON object of numbers
//
// Any status outside 2xx from /db is the database refusing the read. Path segments are
// percent-encoded; an empty, "." or ".." segment is refused before any request. The token lives
// in memory only; password, token and URLs with "auth=" never reach a log or an error text.
// Blocking calls, meant for worker tasks.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Error.hpp"
#include "system/Cancellation.hpp"
#include "system/HttpClient.hpp"

namespace sys {

inline constexpr const char* kContentBackendErrorDomain = "MNTContentBackend";
enum ContentBackendErrorCode : long {
    kContentBackendSignInFailed = 1,   // no account configured, refused credentials, bad answer
    kContentBackendReadRefused = 2,    // the database answered outside 2xx
    kContentBackendBadPath = 3,        // an empty, "." or ".." segment
    kContentBackendBadAnswer = 4,      // the body is not JSON
};

struct ContentBackendConfig {
    std::string baseURL;   // setting "backend.baseURL", no trailing slash needed
    std::string email;     // setting "backend.email"
    std::string password;  // setting "backend.password"
    double timeoutSeconds { 15 };

    // From the settings; the base URL's default is an address that cannot resolve.
    static ContentBackendConfig fromSettings();
};

class ContentBackend {
public:
    static constexpr const char* kPlaceholderBaseURL = "https://content-backend.invalid";

    // The app's backend, configured from the settings on first use.
    static std::shared_ptr<ContentBackend> shared();

    explicit ContentBackend(ContentBackendConfig config, std::shared_ptr<HttpClient> http = HttpClient::shared());

    bool hasCurrentUser() const;
    void signOut();
    // Signs in with the configured account unless a user is signed in already.
    foundation::Status signIn(const Cancellation* cancellation = nullptr);
    // The JSON at the path ("Products", "SoundEffects/SirensSoundFX"); none when the path holds
    // nothing. Signs in first when needed.
    foundation::Result<std::optional<nlohmann::json>> read(const std::string& path, bool onlyActive,
                                                          const Cancellation* cancellation = nullptr);
    // GET <base>/<name> as JSON (the remote configuration), without sign-in.
    foundation::Result<nlohmann::json> fetchPublic(const std::string& name, const Cancellation* cancellation = nullptr);

    const ContentBackendConfig& config() const { return m_config; }
    // "<segment>/<segment>" percent-encoded per segment; an error for an empty, "." or ".."
    // segment.
    static foundation::Result<std::string> encodedPath(const std::string& path);

private:
    std::string base() const;

    ContentBackendConfig m_config;
    std::shared_ptr<HttpClient> m_http;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_token;
    std::optional<std::string> m_userID;
};

// Every byte outside A-Z, a-z, 0-9 and the given kept characters as %XX (upper-case hex).
std::string percentEncoded(const std::string& text, const std::string& kept = "");

}  // namespace sys
