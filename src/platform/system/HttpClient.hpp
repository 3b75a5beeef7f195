#pragma once
// The app's HTTP client on libcurl. TLS peers are always verified; plain http is allowed only to
// loopback addresses. Redirects are not followed unless a request asks for it, and then only to
// https (or loopback), with the body and every header of the caller dropped when the host or
// port changes. The client never logs
// bodies, headers or query strings.
//
// Two forms: perform() blocks the calling task until the transfer ends (a cancellation aborts
// it); send() runs the transfer on a thread of its own and calls back on a queue (main by default).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Dispatch.hpp"
#include "foundation/Error.hpp"
#include "system/Cancellation.hpp"
#include "system/Tasks.hpp"

namespace sys {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : long {
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorBadServerResponse = -1011,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorAppTransportSecurity = -1022,
    kURLErrorDataLengthExceedsMaximum = -1103,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotOpenFile = -3000,
    kURLErrorCannotWriteToFile = -3003,
};

enum class RedirectPolicy {
    Refuse = 1,  // a 3xx comes back as the response
    Follow = 2,  // up to 10 hops, https only (or loopback), method rules of browsers; another
                 // host gets a GET without the body and the caller's headers
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method { "GET" };
    std::string url;
    HttpHeaders headers;
    std::string body;
    // When set, the request body is streamed from this file instead of `body`.
    std::string uploadFilePath;
    // When set, the response body streams into "<path>.part" (never into memory), which becomes
    // `path` only on a 2xx status with exactly the announced length; otherwise it is removed and
    // the error says why (a non-2xx status included). Progress is reported only while the length
    // is known. maxResponseBytes bounds the file.
    std::string downloadFilePath;
    // Idle time-out: the transfer fails when no byte moves for this long (connect included).
    double timeoutSeconds { 60 };
    RedirectPolicy redirects { RedirectPolicy::Refuse };
    uint64_t maxResponseBytes { 256ull << 20 };
};

struct HttpResponse {
    long status { 0 };
    HttpHeaders headers;  // of the final response
    std::string body;     // empty for a download to a file
    std::string url;      // the final URL
    std::string redirectURL;  // where a 3xx points, resolved; "" otherwise
    // Case-insensitive; "" when absent.
    std::string header(const std::string& name) const;
};

struct HttpProgress {
    int64_t sentBytes { 0 };
    int64_t totalBytesToSend { 0 };      // 0 when unknown
    int64_t receivedBytes { 0 };
    int64_t totalBytesToReceive { 0 };   // 0 when unknown
};

using HttpProgressHandler = std::function<void(const HttpProgress&)>;
using HttpCompletion = std::function<void(foundation::Result<HttpResponse>)>;

// A body received as it arrives. Every handler runs on the stream's queue, in order.
struct HttpStreamHandlers {
    // The head of the final response (a followed redirect's own head and body never show).
    std::function<void(const HttpResponse& head)> response;
    // The next bytes of the body.
    std::function<void(std::string bytes)> data;
    // The end: the response (status and headers, no body) or the error; kURLErrorCancelled
    // after a cancel, and nothing else comes after it. A body over maxResponseBytes fails.
    HttpCompletion completion;
};

class HttpClient {
public:
    static std::shared_ptr<HttpClient> shared();
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Blocks until the transfer ends. Progress is reported on the calling thread.
    foundation::Result<HttpResponse> perform(const HttpRequest& request, const Cancellation* cancellation = nullptr,
                                             const HttpProgressHandler& progress = {});
    // Starts the transfer; completion and progress run on the queue. Cancel through the handle
    // (the completion then gets a kURLErrorCancelled error).
    TaskHandlePtr send(HttpRequest request, HttpCompletion completion, HttpProgressHandler progress = {},
                       foundation::dispatch::QueuePtr queue = foundation::dispatch::mainQueue());

    // Streams the body in chunks instead of holding it (downloadFilePath is ignored).
    TaskHandlePtr stream(HttpRequest request, HttpStreamHandlers handlers,
                         foundation::dispatch::QueuePtr queue = foundation::dispatch::mainQueue());

    // Caps every request's time-out (tests shorten waits with it); 0 removes the cap.
    void setTimeoutLimit(double seconds);
    double effectiveTimeout(double requested) const;
    // Cancels and joins every transfer started with send().
    void shutdown();

private:
    TaskGroup m_tasks;
    std::atomic<double> m_timeoutLimit { 0 };
};

// "scheme://host[:port]/path" without user info, query or fragment: the only form of a URL that
// goes into logs and error texts.
std::string redactedURL(const std::string& url);
// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const std::string& host);
// Checks a URL against the client's rules (http(s) only, plain http only to loopback).
foundation::Status checkURL(const std::string& url);

}  // namespace sys
