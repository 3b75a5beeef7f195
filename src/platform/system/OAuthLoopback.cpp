/*
 * Takes a browser sign-in from a local listener to an access token. start fills in the random
 * values, the socket and the addresses before it creates the thread, which then reads them without
 * a lock. The thread waits in listen, hands the callback's target to handleRedirect and makes the
 * token request there, so the wait for the server blocks that thread alone. Results leave through
 * finish, where the first caller takes the completion and later ones find none. cancel and the
 * destructor interrupt the wait by setting m_finished and then writing to a pipe.
 */
#include "system/OAuthLoopback.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <map>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "system/HttpClient.hpp"

namespace sys::oauth {

namespace {

constexpr const char* kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr size_t kMaxRequestBytes = 8192;

foundation::Error oauthError(long code, const std::string& message) { return foundation::Error(kOAuthErrorDomain, code, message); }

std::string randomText(size_t length) {
    // 66 characters: bytes at or above 198 (3 x 66) are redrawn so every character is as likely.
    std::string out;
    while (out.size() < length) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            continue;
        // Byte 66 gives index 0, "A", and byte 197 gives 65, "~". Bytes left over once the text is
        // long enough are dropped.
        for (unsigned char b : bytes)
            if (b < 198 && out.size() < length)
                out += kUnreserved[b % 66];
    }
    return out;
}

// Repeats because send may take only part of the data. MSG_NOSIGNAL turns a closed connection into
// an error instead of a SIGPIPE that would end the process. A failure is not reported, as the flow
// does not depend on the browser getting its page.
void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

}  // namespace

std::string base64url(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for short input. The casts to
    // uint8_t stop bytes from 0x80 up from being sign-extended into the other bits.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One byte left over gives two characters and two give three, with no "=" added: "M" becomes
    // "TQ" and "Ma" becomes "TWE". A 32-byte digest therefore gives 10 x 4 + 3 = 43 characters.
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
    }
    return out;
}

// Returns the 32 raw bytes, not hex text; the PKCE challenge is the base64url form of exactly
// these bytes.
std::string sha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

PKCE makePKCE() {
    PKCE p;
    p.verifier = randomText(64);
    p.challenge = base64url(sha256(p.verifier));
    return p;
}

std::string randomState() { return randomText(32); }

std::string formEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so a UTF-8 character becomes several escapes. The unsigned type keeps c >> 4
    // within 0 to 15: "/" is 0x2F and gives "%2F". A space becomes "%20" and a plus sign "%2B",
    // which formDecoded turns back correctly.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string formDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // A bare plus sign is a space in form encoding; a real one arrives as "%2B".
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // Both digits were checked above, so stoi cannot throw. A broken or cut-off escape
            // such as "%zz" or a final "%4" fails that check and is copied as it stands.
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> queryParameters(const std::string& target) {
    std::map<std::string, std::string> out;
    size_t q = target.find('?');
    if (q == std::string::npos)
        return out;
    std::string query = target.substr(q + 1);
    if (size_t hash = query.find('#'); hash != std::string::npos)
        query.resize(hash);
    size_t start = 0;
    // A trailing "&" puts start at the end of the text, which gives one empty pair that is
    // skipped.
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        if (!pair.empty())
            out.emplace(formDecoded(pair.substr(0, eq)), eq == std::string::npos ? std::string() : formDecoded(pair.substr(eq + 1)));
        if (amp == std::string::npos)
            break;
        start = amp + 1;
    }
    return out;
}

foundation::Result<std::shared_ptr<LoopbackAuthorizationFlow>> LoopbackAuthorizationFlow::start(
    const Configuration& configuration, const std::function<void(const std::string& url)>& openBrowser, Completion completion) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<LoopbackAuthorizationFlow> flow(new LoopbackAuthorizationFlow());
    flow->m_configuration = configuration;
    flow->m_completion = std::move(completion);
    flow->m_pkce = makePKCE();
    flow->m_state = randomState();

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return oauthError(kListener, "The sign-in listener could not be made");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // address for the redirect address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The socket is not yet in m_listener at this point, so a failure has to close it by hand.
    // These early errors are only returned; the completion is not called for them.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe2(flow->m_wakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return oauthError(kListener, "The sign-in listener could not be made");
    }
    flow->m_listener = fd;
    flow->m_redirectURI = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/oauth2Callback";
    const auto& c = flow->m_configuration;
    // An endpoint that already has a query is continued with "&". The browser sees just the
    // challenge; the verifier stays in memory until the token request.
    flow->m_authorizationURL = c.authorizationEndpoint + (c.authorizationEndpoint.find('?') == std::string::npos ? "?" : "&") +
                               "response_type=code&client_id=" + formEncoded(c.clientID) + "&redirect_uri=" + formEncoded(flow->m_redirectURI) +
                               "&scope=" + formEncoded(c.scope) + "&state=" + formEncoded(flow->m_state) +
                               "&code_challenge=" + formEncoded(flow->m_pkce.challenge) + "&code_challenge_method=S256";
    // The thread holds a plain pointer so that it does not keep the flow alive. The destructor
    // joins it, so the object outlives the thread's use of it.
    auto* raw = flow.get();
    flow->m_thread = std::thread([raw] { raw->listen(); });
    // The browser is opened last, when the socket already listens, so even an immediate redirect
    // finds it.
    openBrowser(flow->m_authorizationURL);
    return flow;
}

// The order is fixed: set the flag, wake the thread, join it, and only then close the descriptors
// it polls. After a failed start the descriptors are still -1 and there is no thread, hence the
// checks.
LoopbackAuthorizationFlow::~LoopbackAuthorizationFlow() {
    m_finished = true;
    if (m_wakePipe[1] >= 0)
        (void)::write(m_wakePipe[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    for (int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
}

void LoopbackAuthorizationFlow::cancel() {
    // finish sets m_finished before the byte is written. The byte is never read back, so a thread
    // woken with the flag unset would spin without waiting.
    finish(oauthError(kUserCanceledAuthorizationFlow, "The sign-in was cancelled"));
    if (m_wakePipe[1] >= 0)
        (void)::write(m_wakePipe[1], "x", 1);
}

void LoopbackAuthorizationFlow::finish(foundation::Result<AuthorizationState> result) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        completion = std::move(m_completion);
        // A moved-from std::function has an unspecified state, so it is cleared explicitly; the
        // next caller must find it empty.
        m_completion = nullptr;
    }
    if (!completion)
        return;
    // The call is queued after the lock is released, so the completion may use the flow freely.
    // isFinished can already be true before it has run.
    foundation::dispatch::asyncMain([completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

void LoopbackAuthorizationFlow::listen() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_configuration.timeoutSeconds);
    while (!m_finished.load()) {
        // The deadline is fixed once at the start, so stray requests do not extend it. Each wait
        // is at most 1000 ms, after which the flag and the deadline are looked at again.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            finish(oauthError(kUserCanceledAuthorizationFlow, "The sign-in timed out"));
            return;
        }
        pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(fds, 2, int(std::min<long long>(left, 1000))) <= 0 || (fds[1].revents & POLLIN))
            continue;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // One bounded request head, read within a few seconds.
        std::string head;
        auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
            // The five seconds cover the whole head and not each read, so a client sending a byte
            // at a time cannot hold the listener longer.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(readUntil - std::chrono::steady_clock::now()).count();
            pollfd in { client, POLLIN, 0 };
            if (wait <= 0 || ::poll(&in, 1, int(wait)) <= 0)
                break;
            char buffer[1024];
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // Cuts the last read to the room left: with 8000 bytes held, only 192 of a full
            // 1024-byte read are added.
            head.append(buffer, size_t(std::min<ssize_t>(n, ssize_t(kMaxRequestBytes - head.size()))));
        }
        std::string target;
        // "GET /oauth2Callback?code=a&state=b HTTP/1.1" gives the target
        // "/oauth2Callback?code=a&state=b". Another method or a line without a second space leaves
        // it empty and ends in the 404 below.
        if (head.rfind("GET ", 0) == 0) {
            size_t end = head.find(' ', 4);
            if (end != std::string::npos)
                target = head.substr(4, end - 4);
        }
        std::string path = target.substr(0, target.find('?'));
        // Browsers may ask for other things, such as an icon, so another path is refused and the
        // wait goes on. The first request for the callback path ends the loop.
        if (path != "/oauth2Callback") {
            sendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(client);
            continue;
        }
        const std::string page = "<!DOCTYPE html><html><body><p>Montaro has your answer. You may close this page.</p></body></html>";
        // The page is sent before the code is exchanged, so the browser does not wait for the
        // token server. That is why its text does not say whether the sign-in worked.
        sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
        ::close(client);
        handleRedirect(target);
        return;
    }
}

void LoopbackAuthorizationFlow::handleRedirect(const std::string& target) {
    auto query = queryParameters(target);
    auto stateIt = query.find("state");
    // The state is compared before anything else is used, so neither an error nor a code is taken
    // from an answer that does not belong to this request.
    if (stateIt == query.end() || stateIt->second != m_state) {
        foundation::logMessage("sign-in: the redirect's state does not match; refused");
        finish(oauthError(kInvalidState, "The sign-in answer did not match the request"));
        return;
    }
    if (auto error = query.find("error"); error != query.end()) {
        // A refusal by the user gets the same code as a cancel or a time-out, which lets callers
        // treat all three alike.
        if (error->second == "access_denied")
            finish(oauthError(kUserCanceledAuthorizationFlow, "The sign-in was declined"));
        else
            finish(oauthError(kTokenExchange, "The sign-in failed: " + error->second));
        return;
    }
    auto code = query.find("code");
    if (code == query.end() || code->second.empty()) {
        finish(oauthError(kTokenExchange, "The sign-in answer carried no code"));
        return;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = m_configuration.tokenEndpoint;
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded" }, { "Accept", "application/json" } };
    // OAuth requires the same redirect address here as in the authorization request. The verifier
    // lets the server check it against the challenge it was sent earlier.
    request.body = "grant_type=authorization_code&code=" + formEncoded(code->second) + "&redirect_uri=" + formEncoded(m_redirectURI) +
                   "&client_id=" + formEncoded(m_configuration.clientID) + "&code_verifier=" + formEncoded(m_pkce.verifier);
    request.timeoutSeconds = 30;
    request.maxResponseBytes = 1u << 20;
    auto response = HttpClient::shared()->perform(request);
    if (!response.ok()) {
        finish(oauthError(kTokenExchange, "The sign-in could not be completed: " + response.error().message));
        return;
    }
    if (response->status != 200) {
        finish(oauthError(kTokenExchange, "The sign-in could not be completed (status " + std::to_string(response->status) + ")"));
        return;
    }
    // With false as the last argument bad JSON gives a discarded value instead of an exception,
    // and is_object rejects it. contains has to come before the index, since operator[] on a
    // non-const object would add a missing key.
    auto json = nlohmann::json::parse(response->body, nullptr, false);
    if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string() || json["access_token"].get<std::string>().empty()) {
        finish(oauthError(kTokenExchange, "The sign-in answer carried no access token"));
        return;
    }
    AuthorizationState state;
    state.accessToken = json["access_token"].get<std::string>();
    state.tokenType = json.value("token_type", std::string("Bearer"));
    // A missing lifetime, or one sent as text, leaves the default 0, so 0 does not have to mean
    // that the token has expired.
    if (json.contains("expires_in") && json["expires_in"].is_number())
        state.expiresInSeconds = json["expires_in"].get<long>();
    finish(std::move(state));
}

}  // namespace sys::oauth
