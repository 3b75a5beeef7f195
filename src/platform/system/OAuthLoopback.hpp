#pragma once
// OAuth 2 sign-in for a desktop app (RFC 8252): the authorization code flow with PKCE (S256) and
// a random state, the browser opened on the provider's page, and the redirect caught by a
// listener of ours on http://127.0.0.1:<free port>/oauth2Callback that answers one request.
// The code is exchanged by a form POST with the verifier and no secret. Tokens never reach a log.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/Error.hpp"

namespace sys::oauth {

inline constexpr const char* kOAuthErrorDomain = "org.openid.appauth.general";
enum OAuthErrorCode : long {
    kUserCanceledAuthorizationFlow = -4,  // denied, closed, timed out or cancelled: no message
    kInvalidState = -9,
    kTokenExchange = -10,
    kListener = -11,
};

struct PKCE {
    std::string verifier;   // 64 characters of [A-Za-z0-9-._~]
    std::string challenge;  // base64url(SHA-256(verifier)) without padding
};
PKCE makePKCE();
// 32 random characters of the verifier's alphabet.
std::string randomState();
std::string base64url(const std::string& bytes);
std::string sha256(const std::string& bytes);
// application/x-www-form-urlencoded value.
std::string formEncoded(const std::string& text);
std::string formDecoded(const std::string& text);
// The decoded query parameters of an address or request target (the first of a repeated name).
std::map<std::string, std::string> queryParameters(const std::string& url);

struct Configuration {
    std::string authorizationEndpoint;
    std::string tokenEndpoint;
    std::string clientID;
    std::string scope;
    double timeoutSeconds { 300 };
};

struct AuthorizationState {
    std::string accessToken;
    std::string tokenType;
    long expiresInSeconds { 0 };
    bool canAuthorize() const { return !accessToken.empty(); }
};

class LoopbackAuthorizationFlow : public std::enable_shared_from_this<LoopbackAuthorizationFlow> {
public:
    using Completion = std::function<void(foundation::Result<AuthorizationState>)>;
    // Binds the listener, builds the authorization address and hands it to openBrowser. The
    // completion runs once on the main queue. An error when no listener can be made.
    static foundation::Result<std::shared_ptr<LoopbackAuthorizationFlow>> start(const Configuration& configuration,
                                                                              const std::function<void(const std::string& url)>& openBrowser,
                                                                              Completion completion);
    ~LoopbackAuthorizationFlow();

    const std::string& redirectURI() const { return m_redirectURI; }
    const std::string& authorizationURL() const { return m_authorizationURL; }
    const PKCE& pkce() const { return m_pkce; }
    const std::string& state() const { return m_state; }
    // Ends the flow as cancelled by the user (-4); nothing after the completion.
    void cancel();
    bool isFinished() const { return m_finished.load(); }

private:
    LoopbackAuthorizationFlow() = default;
    void listen();
    void handleRedirect(const std::string& target);
    void finish(foundation::Result<AuthorizationState> result);

    Configuration m_configuration;
    PKCE m_pkce;
    std::string m_state;
    std::string m_redirectURI;
    std::string m_authorizationURL;
    Completion m_completion;
    int m_listener { -1 };
    int m_wakePipe[2] { -1, -1 };
    std::thread m_thread;
    std::atomic<bool> m_finished { false };
    std::mutex m_mutex;
};

}  // namespace sys::oauth
