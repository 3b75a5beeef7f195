#pragma once
// The video service's resumable upload: a POST that announces the movie (its resource, type and
// length) with the Bearer token, then a PUT that streams the file to the session address the
// service answers with. The session address must be https on the upload host (loopback only
// when the upload address itself is loopback); no redirect is ever followed with the token.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "system/Cancellation.hpp"

namespace sys::videoupload {

inline constexpr const char* kVideoUploadErrorDomain = "VideoUpload";

struct VideoResource {
    std::string title;
    std::string description;  // left out when empty
    std::string privacyStatus;  // "public", "private" or "unlisted"
    std::vector<std::string> tags;
};

// The resource as the service wants it: {"snippet":{"title",["description"],"tags"},"status":{"privacyStatus"}}.
std::string resourceJSON(const VideoResource& resource);
// The MIME type for a file name's extension (case-blind); the default for an unknown one.
std::string MIMETypeForFilename(const std::string& fileName, const std::string& defaultMIMEType);
// Whether the session address may receive the file and the token.
bool isAllowedSessionURL(const std::string& sessionURL, const std::string& uploadURL);

struct UploadRequest {
    std::string uploadURL;  // ".../videos"; the query is added here
    std::string accessToken;
    std::string filePath;
    VideoResource resource;
};

// Progress is bytes sent and total bytes; both callbacks run on the main queue, the completion
// once; a cancelled upload (cancel the returned flag) calls neither again.
using ProgressHandler = std::function<void(int64_t sent, int64_t total)>;
using Completion = std::function<void(foundation::Result<std::string> videoResponse)>;

CancellationPtr upload(UploadRequest request, ProgressHandler progress, Completion completion);

}  // namespace sys::videoupload
