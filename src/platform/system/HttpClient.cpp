/*
 * Carries out HTTP requests with libcurl and turns each end into a response or an error in the URL
 * error domain. Every hop is checked, set up, driven by a polling loop and judged by outcome;
 * redirects are followed here rather than by curl, so that each target passes the same checks. The
 * curl callbacks and the loop share one Transfer on the thread that runs the hop. perform blocks
 * its caller, while send and stream run the same hops in a task and hand the results to a dispatch
 * queue. Downloads grow in a part file that is renamed once complete.
 */
#include "system/HttpClient.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>

namespace sys {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Threads that arrive together wait until the one initialisation is done. Both the client and
// checkURL come through here, since checkURL can be called without a client.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Goes through unsigned char because std::tolower is undefined for negative values.
std::string lowercase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The URL is redacted before it enters the message, so passwords and query values stay out of it.
// Callers pass an empty URL when it could not be parsed.
foundation::Error urlError(long code, const std::string& what, const std::string& url) {
    std::string message = what;
    if (!url.empty())
        message += " (" + redactedURL(url) + ")";
    return foundation::Error(kURLErrorDomain, code, message);
}

// Scheme and host are stored in lower case so that they can be compared directly. With the default
// port filled in, an https URL without a port equals one that names 443.
struct URLParts {
    std::string scheme;
    std::string host;
    std::string port;  // the scheme's default when the URL names none
};

// Parses an absolute URL; false when curl cannot read it.
bool parseURL(const std::string& url, URLParts& parts) {
    CURLU* handle = curl_url();
    if (!handle)
        return false;
    // Without a guessing flag curl refuses text that has no scheme, so a relative URL fails here.
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    if (ok) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        ok = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK;
        if (ok) {
            parts.scheme = lowercase(scheme);
            parts.host = lowercase(host);
            if (curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port)
                parts.port = port;
        }
        // curl_url_get allocates these strings for the caller; curl_free accepts null, which port
        // still is when it was not found.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    return ok;
}

// Accepts visible ASCII apart from the colon, which would end the name early.
bool isHeaderNameValid(const std::string& name) {
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c <= 32 || c >= 127 || c == ':')
            return false;
    return true;
}

// A line break in a value would end the header and start another one, and a zero byte would cut
// the line short where it is passed on as a C string.
bool isHeaderValueValid(const std::string& value) {
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == 0)
            return false;
    return true;
}

// Other 3xx codes, such as 304, count as ordinary responses.
bool isRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Where a streamed body goes, on the transfer's thread.
struct StreamSink {
    // Both functions are called without a test for empty, so whoever builds a sink must set both.
    // The data pointer of chunk is valid only during the call.
    std::function<void(const HttpResponse& head)> head;
    std::function<void(const char* data, size_t size)> chunk;
};

// The state of one hop. curl holds its address as the user pointer of the callbacks, so it must
// not move and must outlive the easy handle. It borrows the request, the sink and the progress
// handler.
struct Transfer {
    const HttpRequest* request { nullptr };
    CURL* easy { nullptr };
    const StreamSink* sink { nullptr };
    bool discardBody { false };  // a redirect's own body, when redirects are followed
    uint64_t streamedBytes { 0 };
    HttpResponse response;
    FILE* upload { nullptr };
    // While negative, the body is collected in response.body instead of a file.
    int download { -1 };
    uint64_t downloadedBytes { 0 };
    // curl reports both a failed write and an oversized body as the same write error; these two
    // flags keep the real cause for outcome.
    bool writeFailed { false };
    bool tooLarge { false };
    // The idle time-out is measured from here. The callbacks move it forward whenever something
    // happens.
    SteadyClock::time_point lastActivity { SteadyClock::now() };
    SteadyClock::time_point lastProgressCall {};
    HttpProgress progress;
    // The counts last given to the handler, as opposed to the latest ones in progress. The
    // difference tells whether a last report is still due.
    HttpProgress reported;
    bool everReported { false };
    const HttpProgressHandler* progressHandler { nullptr };

    // Needs a handler that is set and not empty; both callers see to that.
    void report() {
        everReported = true;
        reported = progress;
        lastProgressCall = SteadyClock::now();
        (*progressHandler)(progress);
    }
};

// Hands the bytes to the sink, the memory body or the part file. Returning anything but n makes
// curl end the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    t->lastActivity = SteadyClock::now();
    if (t->sink) {
        if (t->discardBody)
            return n;
        // The limit is tested before delivery: with a maximum of 100 and 90 bytes passed on, a
        // piece of 10 is delivered, while a piece of 20 stops the transfer and none of it goes
        // out. Discarded redirect bodies do not count.
        if (t->streamedBytes + n > t->request->maxResponseBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->streamedBytes += n;
        t->sink->chunk(data, n);
        return n;
    }
    uint64_t held = t->download >= 0 ? t->downloadedBytes : t->response.body.size();
    if (held + n > t->request->maxResponseBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (t->download < 0) {
        t->response.body.append(data, n);
        return n;
    }
    // write may take only part of the data, so the loop goes on from where it stopped. An
    // interruption by a signal is retried.
    for (size_t done = 0; done < n;) {
        ssize_t w = ::write(t->download, data + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            t->writeFailed = true;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    t->downloadedBytes += n;
    return n;
}

// curl calls this once per header line, with the status line first and a blank line at the end.
// The data is not zero-terminated, hence the copy by length.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    t->lastActivity = SteadyClock::now();
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();  // an interim (100) response came first
    } else if (line.empty() && t->sink) {
        // The end of a head: a streamed body is announced only for the final response.
        long code = 0;
        // Asked from curl because response.status is filled in only after the transfer has ended.
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200)
            return n;
        // Under any other redirect policy the redirect is itself the final answer, so its head and
        // body go to the sink.
        t->discardBody = t->request->redirects == RedirectPolicy::Follow && isRedirect(code);
        if (!t->discardBody) {
            HttpResponse head;
            head.status = code;
            head.headers = t->response.headers;
            head.url = t->request->url;
            t->sink->head(head);
        }
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        // Splits at the first colon, so "Location: a:b" gives the value "a:b". A header sent
        // several times keeps one entry for each, in order of arrival.
        std::string value = line.substr(colon + 1);
        auto start = value.find_first_not_of(" \t");
        value = start == std::string::npos ? std::string() : value.substr(start);
        t->response.headers.emplace_back(line.substr(0, colon), value);
    }
    return n;
}

// Zero means the end of the body to curl, so a read error has to be told apart from it; otherwise
// a truncated body would pass as complete.
size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = SteadyClock::now();
    size_t n = std::fread(buffer, 1, size * count, t->upload);
    if (n == 0 && std::ferror(t->upload))
        return CURL_READFUNC_ABORT;
    return n;
}

// curl calls this regularly even when nothing moves. Only changed byte counts renew lastActivity,
// or the idle time-out could not be reached.
int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    HttpProgress p { ulNow, ulTotal, dlNow, dlTotal };
    bool moved = p.sentBytes != t->progress.sentBytes || p.receivedBytes != t->progress.receivedBytes;
    bool totalsKnown = p.totalBytesToSend != t->progress.totalBytesToSend || p.totalBytesToReceive != t->progress.totalBytesToReceive;
    if (!moved && !totalsKnown)
        return 0;
    auto now = SteadyClock::now();
    if (moved)
        t->lastActivity = now;
    t->progress = p;
    // A download's progress means something only against a known length.
    bool lengthUnknown = t->download >= 0 && p.totalBytesToReceive <= 0;
    // The last byte of a request body is reported at once: the answer may take a while to come.
    bool sendDone = p.totalBytesToSend > 0 && p.sentBytes == p.totalBytesToSend && t->reported.sentBytes != p.sentBytes;
    // At most one report per 50 ms, except for the end of sending: if 900 of 1000 bytes were
    // reported 10 ms ago, reaching 1000 is reported now, and not again because reported then holds
    // 1000. Other skipped counts are made up by reportFinalProgress.
    if (t->progressHandler && *t->progressHandler && !lengthUnknown &&
        (sendDone || now - t->lastProgressCall >= std::chrono::milliseconds(50)))
        t->report();
    // Any other value would make curl abort the transfer.
    return 0;
}

// A time-out code from curl comes from the connection limit, since idle time is watched by
// runTransfer. Codes without a case keep curl's own text under the bad-response code.
foundation::Error errorForCurl(CURLcode code, const std::string& url) {
    switch (code) {
    case CURLE_URL_MALFORMAT: return urlError(kURLErrorBadURL, "The URL is invalid", url);
    case CURLE_UNSUPPORTED_PROTOCOL: return urlError(kURLErrorUnsupportedURL, "The URL's scheme is not supported", url);
    case CURLE_COULDNT_RESOLVE_HOST: return urlError(kURLErrorCannotFindHost, "The server could not be found", url);
    case CURLE_COULDNT_CONNECT: return urlError(kURLErrorCannotConnectToHost, "Could not connect to the server", url);
    case CURLE_OPERATION_TIMEDOUT: return urlError(kURLErrorTimedOut, "The request timed out", url);
    case CURLE_PEER_FAILED_VERIFICATION: return urlError(kURLErrorServerCertificateUntrusted, "The server's certificate is not trusted", url);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return urlError(kURLErrorSecureConnectionFailed, "A secure connection could not be made", url);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return urlError(kURLErrorNetworkConnectionLost, "The network connection was lost", url);
    case CURLE_READ_ERROR: return urlError(kURLErrorCannotOpenFile, "The upload file could not be read", url);
    case CURLE_TOO_MANY_REDIRECTS: return urlError(kURLErrorHTTPTooManyRedirects, "Too many redirects", url);
    case CURLE_WEIRD_SERVER_REPLY: return urlError(kURLErrorBadServerResponse, "The server's reply could not be read", url);
    default: return urlError(kURLErrorBadServerResponse, curl_easy_strerror(code), url);
    }
}

// Runs for each hop, before any file is opened or curl handle made. The message does not say which
// header was bad, so no header value can end up in it.
foundation::Status checkRequest(const HttpRequest& request) {
    MNT_TRY(checkURL(request.url));
    for (auto& [name, value] : request.headers)
        if (!isHeaderNameValid(name) || !isHeaderValueValid(value))
            return urlError(kURLErrorBadURL, "A request header is malformed", request.url);
    return foundation::success();
}

// The curl handles of one transfer, released together.
struct CurlTransfer {
    // May be null when curl cannot allocate it; performOnce checks this before using it.
    CURL* easy { curl_easy_init() };
    CURLM* multi { nullptr };
    curl_slist* headers { nullptr };

    CurlTransfer() = default;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;
    // The order matters: the easy handle leaves the multi handle before either is released, and
    // the header list goes last because the easy handle refers to it without a copy.
    ~CurlTransfer() {
        if (multi) {
            curl_multi_remove_handle(multi, easy);
            curl_multi_cleanup(multi);
        }
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

void setCommonOptions(CurlTransfer& c, const HttpRequest& request, double timeoutSeconds, Transfer& t) {
    // curl reads "Name;" as a header to send with an empty value, whereas "Name:" would tell it to
    // leave that header out.
    for (auto& [name, value] : request.headers)
        c.headers = curl_slist_append(c.headers, (name + (value.empty() ? ";" : ": " + value)).c_str());
    // Switches off curl's own "Expect: 100-continue", which can hold back a request body while it
    // waits for an interim answer.
    c.headers = curl_slist_append(c.headers, "Expect:");

    CURL* easy = c.easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects come back as plain responses, so that redirectRequest can check the target and
    // strip the request first.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // The certificate must verify against the trusted authorities, and its name must match the
    // host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, c.headers);
    // Limits the connection phase alone. The floor of 1 ms matters because curl takes 0 as its own
    // default: 0.0004 s becomes 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1.0, timeoutSeconds * 1000)));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // The progress callback has to run even without a progress handler: while a body is sent from
    // memory, it is what notices the movement and holds off the idle time-out.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
}

// The length is taken from the open file and given to curl up front. PUT has its own upload mode;
// other methods use the POST mode, with the method name replaced where needed, so PATCH is a POST
// that is named PATCH.
void setUploadFromFile(CURL* easy, const std::string& method, Transfer& t) {
    struct stat st {};
    fstat(fileno(t.upload), &st);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    if (method == "PUT") {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
        return;
    }
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    if (method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
}

// An upload file wins over a body in memory, whatever the method. A GET with a body falls through
// to the last branch and is sent as a POST renamed GET, while a HEAD drops its body.
void setMethodAndBody(CURL* easy, const HttpRequest& request, Transfer& t) {
    const std::string method = request.method.empty() ? "GET" : request.method;
    if (t.upload) {
        setUploadFromFile(easy, method, t);
    } else if (method == "GET" && request.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy these bytes, so the request must stay unchanged until the transfer
        // ends. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

// Why the loop itself stopped a transfer; None means that curl finished it and its result code
// counts.
enum class Abort { None = 1, Cancelled, TimedOut };

struct TransferEnd {
    Abort abort { Abort::None };
    CURLcode result { CURLE_OK };
};

// Drives the transfer until it ends, is cancelled or has been idle for the time-out.
TransferEnd runTransfer(CurlTransfer& c, double timeoutSeconds, const Cancellation* cancellation, const Transfer& t) {
    c.multi = curl_multi_init();
    curl_multi_add_handle(c.multi, c.easy);
    CURLM* multi = c.multi;
    // curl_multi_wakeup may be called from another thread, so a cancellation cuts the poll below
    // short. The scope ends when this function returns, before the caller's CurlTransfer releases
    // the multi handle.
    CancelHandlerScope wake(cancellation, [multi] { curl_multi_wakeup(multi); });
    auto timeout = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return { Abort::None, CURLE_RECV_ERROR };
        // With a single handle, none running means that it is done, and its result waits in the
        // message queue. As this comes before the two checks below, a transfer that has just
        // finished still counts as finished when it is cancelled at the same moment.
        if (running == 0) {
            TransferEnd end;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE)
                    end.result = msg->data.result;
            return end;
        }
        if (cancellation && cancellation->isCancelled())
            return { Abort::Cancelled, CURLE_OK };
        // Measures silence and not total duration: with a time-out of 60 s, a download that
        // receives something every 50 s may go on.
        if (SteadyClock::now() - t.lastActivity > timeout)
            return { Abort::TimedOut, CURLE_OK };
        // Returns early when a socket is ready; otherwise the 50 ms bound how late a time-out is
        // noticed.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
}

// The final counts, once, even when the transfer was too quick for the throttle.
void reportFinalProgress(CURL* easy, Transfer& t) {
    curl_off_t sent = 0;
    curl_off_t received = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    t.progress.sentBytes = sent;
    t.progress.receivedBytes = received;
    // The same rule as in onProgress: a download of unknown length reports nothing.
    if (t.download >= 0 && t.progress.totalBytesToReceive <= 0)
        return;
    // A transfer without any report gets one even if it moved no bytes; otherwise a report follows
    // only when the counts have changed since the last.
    if (!t.everReported || t.reported.sentBytes != sent || t.reported.receivedBytes != received)
        t.report();
}

// Status, final URL and redirect target of a finished transfer.
void readResponseFacts(CURL* easy, const HttpRequest& request, HttpResponse& response) {
    // Must run while the easy handle is alive: the strings that curl returns belong to it and are
    // copied here.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? effective : request.url;
    char* location = nullptr;
    // curl works out the absolute target even though it does not follow it. Without a target,
    // redirectURL stays as it was.
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        response.redirectURL = location;
}

// The order picks the most exact cause: the loop's own abort, then the flags set by onBody, then
// curl's code. A status such as 404 is not an error here, and the response is moved out of the
// Transfer.
foundation::Result<HttpResponse> outcome(const TransferEnd& end, Transfer& t, const HttpRequest& request) {
    if (end.abort == Abort::Cancelled)
        return urlError(kURLErrorCancelled, "The request was cancelled", request.url);
    if (end.abort == Abort::TimedOut)
        return urlError(kURLErrorTimedOut, "The request timed out", request.url);
    if (t.tooLarge)
        return urlError(kURLErrorDataLengthExceedsMaximum, "The response is too large", request.url);
    if (t.writeFailed)
        return urlError(kURLErrorCannotWriteToFile, "The download could not be written", request.url);
    if (end.result != CURLE_OK)
        return errorForCurl(end.result, request.url);
    return std::move(t.response);
}

// One transfer, no redirects followed.
foundation::Result<HttpResponse> performOnce(const HttpRequest& request, double timeoutSeconds, const Cancellation* cancellation,
                                             const HttpProgressHandler& progress, const StreamSink* sink = nullptr) {
    MNT_TRY(checkRequest(request));
    Transfer t;
    t.request = &request;
    t.sink = sink;
    t.progressHandler = &progress;
    // Opened anew for each hop, so a redirect that keeps the body sends the file from its
    // beginning again.
    if (!request.uploadFilePath.empty()) {
        t.upload = std::fopen(request.uploadFilePath.c_str(), "rb");
        if (!t.upload)
            return urlError(kURLErrorCannotOpenFile, "The upload file could not be opened", request.url);
    }
    // Declared before the curl handles and therefore destroyed after them, so the file stays open
    // as long as curl could still read from it.
    struct FileCloser {
        FILE*& f;
        ~FileCloser() { if (f) std::fclose(f); }
    } closer { t.upload };
    if (!request.downloadFilePath.empty()) {
        // Each hop starts the part file anew (a redirect's own body never stays in it).
        std::string part = request.downloadFilePath + ".part";
        // Truncation drops what an earlier hop or attempt left behind, and the open fails if the
        // part path is a symbolic link.
        t.download = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (t.download < 0)
            return urlError(kURLErrorCannotOpenFile, "The download file could not be created", request.url);
    }
    struct FdCloser {
        int& fd;
        ~FdCloser() { if (fd >= 0) ::close(fd); }
    } downloadCloser { t.download };

    CurlTransfer c;
    if (!c.easy)
        return urlError(kURLErrorBadServerResponse, "The transfer could not be set up", request.url);
    t.easy = c.easy;
    setCommonOptions(c, request, timeoutSeconds, t);
    setMethodAndBody(c.easy, request, t);
    TransferEnd end = runTransfer(c, timeoutSeconds, cancellation, t);
    if (end.abort == Abort::None && end.result == CURLE_OK && progress)
        reportFinalProgress(c.easy, t);
    // Has to come before outcome, which moves the response away.
    readResponseFacts(c.easy, request, t.response);
    // Brings the data to disk before finishDownload gives the file its final name. A failure is
    // recorded only if the transfer had succeeded, so an earlier cause is not hidden.
    if (t.download >= 0 && ::fsync(t.download) != 0 && end.abort == Abort::None && end.result == CURLE_OK)
        t.writeFailed = true;
    return outcome(end, t, request);
}

// A finished download becomes the file only when it is whole: a 2xx status and exactly the
// announced length. Anything else removes the part file.
foundation::Result<HttpResponse> finishDownload(foundation::Result<HttpResponse> result, const HttpRequest& request) {
    const std::string& path = request.downloadFilePath;
    const std::string part = path + ".part";
    // The result of unlink is ignored because the part file may not exist, for instance when the
    // request was refused before it was opened.
    auto fail = [&](foundation::Error error) -> foundation::Result<HttpResponse> {
        ::unlink(part.c_str());
        return error;
    };
    if (!result.ok())
        return fail(result.error());
    // A redirect that was not followed lands here as well: its body is not the wanted file.
    if (result->status < 200 || result->status > 299)
        return fail(urlError(kURLErrorBadServerResponse,
                             "The server answered with status " + std::to_string(result->status), request.url));
    struct stat st {};
    if (::stat(part.c_str(), &st) != 0)
        return fail(urlError(kURLErrorCannotWriteToFile, "The download could not be written", request.url));
    // The whole header text must be a number equal to the file's size: "1200" needs a file of
    // exactly 1200 bytes, and "1200x" fails at the leftover character. Without the header, any
    // length is accepted.
    std::string announced = result->header("Content-Length");
    if (!announced.empty()) {
        char* end = nullptr;
        errno = 0;
        unsigned long long length = std::strtoull(announced.c_str(), &end, 10);
        if (errno != 0 || !end || *end != '\0' || length != static_cast<unsigned long long>(st.st_size))
            return fail(urlError(kURLErrorNetworkConnectionLost, "The download ended before its announced length",
                                 request.url));
    }
    // Both names lie in the same folder, so the rename replaces an older file in one step, and a
    // failure leaves that file as it was.
    if (::rename(part.c_str(), path.c_str()) != 0)
        return fail(urlError(kURLErrorCannotWriteToFile, "The download could not be moved into place", request.url));
    return result;
}

// Turns the request into the one a redirect asks for, by the rules of browsers and libcurl: a
// 303, or a 301/302 after POST, goes on as GET without a body; another host or port gets neither
// the body nor any of the caller's headers (credentials least of all).
foundation::Status redirectRequest(HttpRequest& request, long status, const std::string& next) {
    URLParts from;
    URLParts to;
    // An unreadable target is reported without any URL text.
    if (!parseURL(request.url, from) || !parseURL(next, to))
        return urlError(kURLErrorBadURL, "The redirect target is invalid", "");
    // Never step down from https to plain http (checkURL enforces loopback-only http).
    if (from.scheme == "https" && to.scheme != "https")
        return urlError(kURLErrorAppTransportSecurity, "A redirect left the secure connection", request.url);
    // Checked before anything in the request is changed, so a refused redirect leaves it as it
    // was.
    MNT_TRY(checkURL(next));
    // Default ports are filled in, so adding ":443" to an https target does not make it another
    // host, while a different port on the same machine does.
    const bool otherHost = to.host != from.host || to.port != from.port;
    // On the same host, a POST answered by 302 goes on as GET, while a 307 repeats the method and
    // the body. A PUT answered by 301 also stays as it is.
    const bool dropsBody = otherHost || status == 303 || ((status == 301 || status == 302) && request.method == "POST");
    if (dropsBody) {
        // HEAD is kept so that the next answer also comes without a body.
        if (request.method != "HEAD")
            request.method = "GET";
        request.body.clear();
        request.uploadFilePath.clear();
        // Describes a body that is no longer sent; the remaining headers stay when the host is the
        // same.
        std::erase_if(request.headers, [](auto& h) { return lowercase(h.first) == "content-type"; });
    }
    if (otherHost)
        request.headers.clear();
    request.url = next;
    return foundation::success();
}

}  // namespace

// Names are compared without regard to case, and the first match wins. A missing header and an
// empty one look the same to the caller.
std::string HttpResponse::header(const std::string& name) const {
    auto wanted = lowercase(name);
    for (auto& [k, v] : headers)
        if (lowercase(k) == wanted)
            return v;
    return {};
}

// Keeps scheme, host, port and path, and removes user, password, query and fragment. Text that
// cannot be parsed is replaced by a placeholder rather than repeated, since it could hold any of
// these.
std::string redactedURL(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle)
        return "<url>";
    std::string out = "<invalid url>";
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        curl_url_set(handle, CURLUPART_USER, nullptr, 0);
        curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
        curl_url_set(handle, CURLUPART_QUERY, nullptr, 0);
        curl_url_set(handle, CURLUPART_FRAGMENT, nullptr, 0);
        char* text = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
            out = text;
        curl_free(text);
    }
    curl_url_cleanup(handle);
    return out;
}

bool isLoopbackHost(const std::string& hostIn) {
    std::string host = lowercase(hostIn);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1")
        return true;
    // 127.x.y.z in dotted decimal.
    if (host.rfind("127.", 0) != 0)
        return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

foundation::Status checkURL(const std::string& url) {
    initCurlOnce();
    URLParts parts;
    if (!parseURL(url, parts))
        return urlError(kURLErrorBadURL, "The URL is invalid", "");
    if (parts.scheme == "https")
        return foundation::success();
    if (parts.scheme == "http") {
        // Traffic to this computer does not cross the network, so it may go without encryption.
        if (isLoopbackHost(parts.host))
            return foundation::success();
        return urlError(kURLErrorAppTransportSecurity, "Plain http is allowed only to this computer", url);
    }
    return urlError(kURLErrorUnsupportedURL, "The URL's scheme is not supported", url);
}

std::shared_ptr<HttpClient> HttpClient::shared() {
    // Never destroyed: transfers may still be finishing while statics go away.
    static auto* client = new std::shared_ptr<HttpClient>(std::make_shared<HttpClient>());
    return *client;
}

HttpClient::HttpClient() { initCurlOnce(); }

// The tasks capture this, so they are shut down before the members are destroyed.
HttpClient::~HttpClient() { shutdown(); }

// Zero, or a negative number turned into zero, means no limit.
void HttpClient::setTimeoutLimit(double seconds) { m_timeoutLimit = std::max(0.0, seconds); }

// Without a request of its own a transfer gets 60 s, and a limit only ever shortens that: 0 with a
// limit of 20 gives 20, and 90 without a limit stays 90. The limit is read once, so the test and
// the minimum use the same value.
double HttpClient::effectiveTimeout(double requested) const {
    double limit = m_timeoutLimit;
    double t = requested > 0 ? requested : 60;
    return limit > 0 ? std::min(t, limit) : t;
}

namespace {

// The transfer and the redirects it is allowed to follow.
foundation::Result<HttpResponse> performHops(HttpRequest& request, double timeout, const Cancellation* cancellation,
                                             const HttpProgressHandler& progress, const StreamSink* sink) {
    // Rewrites the caller's request in place, so afterwards it holds the URL of the last hop,
    // which later error messages name. The time-out starts afresh with each hop.
    for (int hop = 0;; ++hop) {
        auto result = performOnce(request, timeout, cancellation, progress, sink);
        if (!result.ok() || request.redirects != RedirectPolicy::Follow || !isRedirect(result->status))
            return result;
        const std::string next = result->redirectURL;
        // A redirect status without a target is handed back as an ordinary response.
        if (next.empty())
            return result;
        // Hops count from 0, so ten redirects are followed and the eleventh is refused.
        if (hop >= 10)
            return urlError(kURLErrorHTTPTooManyRedirects, "Too many redirects", request.url);
        MNT_TRY(redirectRequest(request, result->status, next));
    }
}

}  // namespace

foundation::Result<HttpResponse> HttpClient::perform(const HttpRequest& requestIn, const Cancellation* cancellation,
                                                     const HttpProgressHandler& progress) {
    // Copied because following a redirect changes the request.
    HttpRequest request = requestIn;
    const double timeout = effectiveTimeout(request.timeoutSeconds);
    auto hops = [&]() { return performHops(request, timeout, cancellation, progress, nullptr); };
    if (request.downloadFilePath.empty())
        return hops();
    // The hops finish before finishDownload starts, so it sees the request as the last redirect
    // left it. Redirects do not touch the download path.
    return finishDownload(hops(), request);
}

TaskHandlePtr HttpClient::send(HttpRequest request, HttpCompletion completion, HttpProgressHandler progress,
                               foundation::dispatch::QueuePtr queue) {
    if (!queue)
        queue = foundation::dispatch::mainQueue();
    if (m_tasks.isShutDown()) {
        // No transfer starts any more; the caller still hears about it.
        if (completion)
            queue->async([completion, url = request.url] { completion(urlError(kURLErrorCancelled, "The request was cancelled", url)); });
        // An empty task, so the caller gets a handle here too.
        return m_tasks.spawn([](const Cancellation&) {});
    }
    return m_tasks.spawn([this, request = std::move(request), completion = std::move(completion), progress = std::move(progress),
                          queue](const Cancellation& cancellation) {
        // Stays empty when the caller wants no progress, which turns reporting off in performOnce
        // and onProgress.
        HttpProgressHandler relay;
        if (progress)
            relay = [progress, queue](const HttpProgress& p) { queue->async([progress, p] { progress(p); }); };
        // Blocks the task and not the caller's queue; the result is then moved to that queue.
        auto result = perform(request, &cancellation, relay);
        if (completion)
            queue->async([completion, result = std::move(result)]() mutable { completion(std::move(result)); });
    });
}

TaskHandlePtr HttpClient::stream(HttpRequest request, HttpStreamHandlers handlers, foundation::dispatch::QueuePtr queue) {
    if (!queue)
        queue = foundation::dispatch::mainQueue();
    // A stream has no file. With a path left in, performOnce would open a part file that nothing
    // fills or removes.
    request.downloadFilePath.clear();
    // Shared because calls already queued can run after the task has ended; each one keeps the
    // handlers alive.
    auto shared = std::make_shared<HttpStreamHandlers>(std::move(handlers));
    if (m_tasks.isShutDown()) {
        queue->async([shared, url = request.url] {
            if (shared->completion)
                shared->completion(urlError(kURLErrorCancelled, "The request was cancelled", url));
        });
        return m_tasks.spawn([](const Cancellation&) {});
    }
    return m_tasks.spawn([this, request = std::move(request), shared, queue](const Cancellation& cancellation) mutable {
        // Nothing reaches the queue after the cancellation: the end says "cancelled" alone.
        StreamSink sink;
        // The reference to the cancellation is sound because the sink is used only while the task
        // runs. The queued call does not use it.
        sink.head = [shared, queue, &cancellation](const HttpResponse& head) {
            if (shared->response && !cancellation.isCancelled())
                queue->async([shared, head] { shared->response(head); });
        };
        // The bytes are copied because curl may reuse its buffer as soon as the callback returns.
        sink.chunk = [shared, queue, &cancellation](const char* data, size_t size) {
            if (shared->data && !cancellation.isCancelled())
                queue->async([shared, bytes = std::string(data, size)]() mutable { shared->data(std::move(bytes)); });
        };
        const double timeout = effectiveTimeout(request.timeoutSeconds);
        auto result = performHops(request, timeout, &cancellation, {}, &sink);
        // Replaces even a successful result when the cancellation came after the last bytes, since
        // some of the data may have been held back.
        if (cancellation.isCancelled())
            result = urlError(kURLErrorCancelled, "The request was cancelled", request.url);
        // Queued after the head and the data, and once per stream.
        queue->async([shared, result = std::move(result)]() mutable {
            if (shared->completion)
                shared->completion(std::move(result));
        });
    });
}

// From here on send and stream answer new requests with "cancelled"; perform does not look at this
// state.
void HttpClient::shutdown() { m_tasks.shutdown(); }

}  // namespace sys
