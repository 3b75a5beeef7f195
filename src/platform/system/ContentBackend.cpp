/*
 * Turns a database path or a public name into a blocking HTTP request, and the answer into JSON or
 * an error. read checks the path, signs in unless a token is held, adds the token to the URL and
 * parses the body; fetchPublic skips the path check and the token. The token and user id are the
 * state that changes, guarded by m_mutex, which is held for short copies and assignments and not
 * across a request.
 */
#include "system/ContentBackend.hpp"

#include "foundation/Settings.hpp"

namespace sys {
namespace {

foundation::Error backendError(long code, const std::string& message) {
    return foundation::Error(kContentBackendErrorDomain, code, message);
}

bool isSuccess(long status) { return status >= 200 && status <= 299; }

}  // namespace

std::string percentEncoded(const std::string& text, const std::string& kept) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Bytes are taken as unsigned, since a negative char would index kHex out of range. UTF-8 is
    // encoded byte by byte, so the two bytes C3 A9 become %C3%A9.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     (c != 0 && kept.find(static_cast<char>(c)) != std::string::npos);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

ContentBackendConfig ContentBackendConfig::fromSettings() {
    auto& settings = foundation::Settings::shared();
    ContentBackendConfig config;
    config.baseURL = settings.stringValue("backend.baseURL", ContentBackend::kPlaceholderBaseURL);
    config.email = settings.stringValue("backend.email", "");
    config.password = settings.stringValue("backend.password", "");
    return config;
}

std::shared_ptr<ContentBackend> ContentBackend::shared() {
    // The pointer is allocated and not freed, so the backend still exists for code that runs while
    // statics are destroyed at exit.
    static auto* backend = new std::shared_ptr<ContentBackend>(std::make_shared<ContentBackend>(ContentBackendConfig::fromSettings()));
    return *backend;
}

ContentBackend::ContentBackend(ContentBackendConfig config, std::shared_ptr<HttpClient> http)
    : m_config(std::move(config)), m_http(http ? std::move(http) : HttpClient::shared()) {}

std::string ContentBackend::base() const {
    std::string b = m_config.baseURL;
    // All trailing slashes go, because the callers append a path that starts with one.
    while (!b.empty() && b.back() == '/')
        b.pop_back();
    return b;
}

bool ContentBackend::hasCurrentUser() const {
    std::lock_guard lock(m_mutex);
    return m_token.has_value();
}

void ContentBackend::signOut() {
    std::lock_guard lock(m_mutex);
    m_token.reset();
    m_userID.reset();
}

foundation::Status ContentBackend::signIn(const Cancellation* cancellation) {
    if (hasCurrentUser())
        return foundation::success();
    if (m_config.email.empty() || m_config.password.empty())
        return backendError(kContentBackendSignInFailed, "No content backend account is configured");
    HttpRequest request;
    request.method = "POST";
    request.url = base() + "/auth/signin";
    request.headers = { { "Content-Type", "application/json" } };
    request.body = nlohmann::json { { "email", m_config.email }, { "password", m_config.password } }.dump();
    request.timeoutSeconds = m_config.timeoutSeconds;
    auto response = m_http->perform(request, cancellation);
    if (!response.ok())
        return response.error();  // the client's texts carry no body and no query
    if (!isSuccess(response->status))
        return backendError(kContentBackendSignInFailed, "The content backend refused the sign-in (status " +
                                                             std::to_string(response->status) + ")");
    auto answer = nlohmann::json::parse(response->body, nullptr, false);
    // The order of the tests matters: contains comes before [], which would insert a missing key
    // as null, and is_string before get, which throws on another type. localId may be empty,
    // idToken may not.
    if (!answer.is_object() || !answer.contains("idToken") || !answer["idToken"].is_string() ||
        answer["idToken"].get<std::string>().empty() || !answer.contains("localId") || !answer["localId"].is_string())
        return backendError(kContentBackendSignInFailed, "The content backend's sign-in answer has no user");
    std::lock_guard lock(m_mutex);
    m_token = answer["idToken"].get<std::string>();
    m_userID = answer["localId"].get<std::string>();
    return foundation::success();
}

foundation::Result<std::string> ContentBackend::encodedPath(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty path, a slash at either end and a doubled slash all produce an empty segment,
        // so they are refused here too.
        if (segment.empty() || segment == "." || segment == "..")
            return backendError(kContentBackendBadPath, "The content backend path has an empty, \".\" or \"..\" part");
        if (!out.empty())
            out += '/';
        // Encoding each segment alone keeps the separating slashes: "SoundEffects/Siren 1" gives
        // "SoundEffects/Siren%201".
        out += percentEncoded(segment, "-_.~");
        if (slash == std::string::npos)
            return out;
        start = slash + 1;
    }
}

foundation::Result<std::optional<nlohmann::json>> ContentBackend::read(const std::string& path, bool onlyActive,
                                                                      const Cancellation* cancellation) {
    // The path is checked ahead of the sign-in, so a bad one costs no request.
    std::string encoded = MNT_TRY(encodedPath(path));
    MNT_TRY(signIn(cancellation));
    std::string token;
    {
        std::lock_guard lock(m_mutex);
        // Another thread may sign out between signIn and this lock; the request then goes out with
        // an empty token instead of this line reading an unset optional.
        token = m_token.value_or("");
    }
    HttpRequest request;
    request.url = base() + "/db/" + encoded + ".json?";
    // The question mark is already in place and this filter ends in "&", so auth can follow
    // directly with or without it.
    if (onlyActive)
        request.url += "orderBy=%22isActive%22&equalTo=true&";
    request.url += "auth=" + percentEncoded(token, "-_.~");
    request.timeoutSeconds = m_config.timeoutSeconds;
    auto response = m_http->perform(request, cancellation);
    if (!response.ok())
        return response.error();
    if (response->status == 401)
        signOut();  // an expired token: the next read signs in again
    // A 401 ends here as an error too: after signOut this call is not repeated, and the caller has
    // to read again.
    if (!isSuccess(response->status))
        return backendError(kContentBackendReadRefused, "The content backend refused to read \"" + path + "\" (status " +
                                                            std::to_string(response->status) + ")");
    auto value = nlohmann::json::parse(response->body, nullptr, false);
    if (value.is_discarded())
        return backendError(kContentBackendBadAnswer, "The content backend's answer for \"" + path + "\" is not JSON");
    // JSON null is a success without a value, not an error, so callers must test both the result
    // and the optional inside it.
    if (value.is_null())
        return std::optional<nlohmann::json>();
    return std::optional<nlohmann::json>(std::move(value));
}

foundation::Result<nlohmann::json> ContentBackend::fetchPublic(const std::string& name, const Cancellation* cancellation) {
    HttpRequest request;
    // The name goes into the URL as given, without percentEncoded, so it must already be in URL
    // form.
    request.url = base() + "/" + name;
    request.timeoutSeconds = m_config.timeoutSeconds;
    auto response = m_http->perform(request, cancellation);
    if (!response.ok())
        return response.error();
    if (!isSuccess(response->status))
        return backendError(kContentBackendReadRefused, "The content backend refused \"" + name + "\" (status " +
                                                            std::to_string(response->status) + ")");
    auto value = nlohmann::json::parse(response->body, nullptr, false);
    if (value.is_discarded())
        return backendError(kContentBackendBadAnswer, "The content backend's answer for \"" + name + "\" is not JSON");
    return value;
}

}  // namespace sys
