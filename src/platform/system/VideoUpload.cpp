/*
 * Sends a movie file in two HTTP requests from a background queue and reports back on the main
 * queue. The first request announces the file and yields a session address, which
 * isAllowedSessionURL compares with the upload address before the second request carries the token
 * and the file there. Every way out goes through one done lambda, and a shared Cancellation stops
 * both the requests and callbacks that are already queued.
 */
#include "system/VideoUpload.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "system/HttpClient.hpp"

namespace sys::videoupload {

namespace {

foundation::Error uploadError(long code, const std::string& message) { return foundation::Error(kVideoUploadErrorDomain, code, message); }

std::string lowered(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold in non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

struct Parts {
    std::string scheme, host, port;
};

// Scheme, host and port of an absolute address; empty parts when it has none or carries user info.
Parts partsOf(const std::string& url) {
    Parts p;
    size_t sep = url.find("://");
    if (sep == std::string::npos)
        return p;
    size_t end = url.find_first_of("/?#", sep + 3);
    std::string authority = url.substr(sep + 3, end == std::string::npos ? std::string::npos : end - sep - 3);
    // Returns before anything is filled in, so the empty host makes isAllowedSessionURL refuse the
    // address. Otherwise the text before the @ could pass for the host.
    if (authority.find('@') != std::string::npos)
        return p;
    p.scheme = lowered(url.substr(0, sep));
    size_t colon = authority.rfind(':');
    // "Host:8443" splits into "host" and "8443". A bracketed IPv6 authority has colons of its own,
    // so it stays whole in host, with any port, and port stays empty.
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        p.host = lowered(authority.substr(0, colon));
        p.port = authority.substr(colon + 1);
    } else {
        p.host = lowered(authority);
    }
    return p;
}

}  // namespace

std::string resourceJSON(const VideoResource& resource) {
    // Pairs in double braces become JSON objects, and empty tags give an empty array. The texts
    // must be valid UTF-8, because dump() throws on anything else.
    nlohmann::json snippet { { "title", resource.title }, { "tags", resource.tags } };
    if (!resource.description.empty())
        snippet["description"] = resource.description;
    nlohmann::json body { { "snippet", snippet }, { "status", { { "privacyStatus", resource.privacyStatus } } } };
    return body.dump();
}

std::string MIMETypeForFilename(const std::string& fileName, const std::string& defaultMIMEType) {
    // "Clip.MOV" gives ".mov" and so video/quicktime. A name that is only ".mov" has no extension
    // for std::filesystem and gets the default.
    std::string ext = lowered(std::filesystem::path(fileName).extension().string());
    if (ext == ".mov" || ext == ".qt")
        return "video/quicktime";
    if (ext == ".mp4")
        return "video/mp4";
    if (ext == ".m4v")
        return "video/x-m4v";
    return defaultMIMEType;
}

bool isAllowedSessionURL(const std::string& sessionURL, const std::string& uploadURL) {
    Parts session = partsOf(sessionURL), upload = partsOf(uploadURL);
    // An empty or relative session address has no host and ends here, which covers an answer
    // without a usable Location.
    if (session.host.empty() || session.host != upload.host || session.scheme != upload.scheme)
        return false;
    // A missing https port equals 443, in either direction; 8443 against a missing port is
    // refused.
    if (session.scheme == "https")
        return session.port == upload.port || (session.port.empty() && upload.port == "443") || (upload.port.empty() && session.port == "443");
    // Plain http only where the upload address itself is loopback (tests and local services).
    return session.scheme == "http" && isLoopbackHost(session.host) && session.port == upload.port;
}

CancellationPtr upload(UploadRequest request, ProgressHandler progress, Completion completion) {
    auto cancellation = std::make_shared<Cancellation>();
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [request = std::move(request), progress = std::move(progress),
                                                                      completion = std::move(completion), cancellation]() {
        // The flag is tested on the main queue, right before the call, so a cancel made there also
        // silences a result that is already queued. The completion must be set, as it is called
        // without a test; progress may be empty.
        auto done = [completion, cancellation](foundation::Result<std::string> result) {
            foundation::dispatch::asyncMain([completion, cancellation, result = std::move(result)]() mutable {
                if (!cancellation->isCancelled())
                    completion(std::move(result));
            });
        };
        std::error_code ec;
        auto size = std::filesystem::file_size(request.filePath, ec);
        if (ec)
            return done(uploadError(1, "No Upload File Found"));
        std::string mime = MIMETypeForFilename(std::filesystem::path(request.filePath).filename().string(), "video/mp4");
        std::string bearer = "Bearer " + request.accessToken;

        HttpRequest init;
        init.method = "POST";
        // Joins with & when the upload address already has a query. The part names match the two
        // top-level objects resourceJSON writes.
        init.url = request.uploadURL + (request.uploadURL.find('?') == std::string::npos ? "?" : "&") + "uploadType=resumable&part=snippet,status";
        init.headers = { { "Authorization", bearer },
                         { "Content-Type", "application/json; charset=UTF-8" },
                         { "X-Upload-Content-Type", mime },
                         { "X-Upload-Content-Length", std::to_string(size) } };
        init.body = resourceJSON(request.resource);
        init.redirects = RedirectPolicy::Refuse;
        init.timeoutSeconds = 60;
        auto started = HttpClient::shared()->perform(init, cancellation.get());
        if (!started.ok())
            return done(started.error());
        // The HTTP status becomes the error code; the local failures here use 1 and 2, which no
        // HTTP status can equal.
        if (started->status != 200)
            return done(uploadError(started->status, "The upload was refused (status " + std::to_string(started->status) + ")"));
        std::string session = started->header("Location");
        if (!isAllowedSessionURL(session, request.uploadURL)) {
            foundation::logFormat("upload: the session address %s is not on the upload host; refused", redactedURL(session).c_str());
            return done(uploadError(2, "The upload service answered with an address of another host"));
        }

        HttpRequest put;
        put.method = "PUT";
        put.url = session;
        put.headers = { { "Authorization", bearer }, { "Content-Type", mime } };
        put.uploadFilePath = request.filePath;
        put.redirects = RedirectPolicy::Refuse;
        put.timeoutSeconds = 60;
        put.maxResponseBytes = 1u << 20;
        // Shared, so copies of the progress callback compare against one value. It starts at -1 to
        // let a first report of 0 bytes through; repeats of the same count are dropped.
        auto lastReported = std::make_shared<std::atomic<int64_t>>(-1);
        auto sent = HttpClient::shared()->perform(put, cancellation.get(), [progress, cancellation, lastReported, size](const HttpProgress& p) {
            if (!progress || p.sentBytes == lastReported->load())
                return;
            lastReported->store(p.sentBytes);
            // Falls back to the size read from disk while the client does not yet report a total.
            int64_t total = p.totalBytesToSend > 0 ? p.totalBytesToSend : int64_t(size);
            int64_t bytes = p.sentBytes;
            foundation::dispatch::asyncMain([progress, cancellation, bytes, total] {
                if (!cancellation->isCancelled())
                    progress(bytes, total);
            });
        });
        if (!sent.ok())
            return done(sent.error());
        if (sent->status != 200 && sent->status != 201)
            return done(uploadError(sent->status, "The upload failed (status " + std::to_string(sent->status) + ")"));
        done(sent->body);
    });
    return cancellation;
}

}  // namespace sys::videoupload
