#pragma once
// Transfers several screens share: remote images through the disk cache, one stock video at a
// time into the temporary folder, and songs of the music library written out as M4A files.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "draw/Image.hpp"
#include "foundation/Error.hpp"
#include "system/DiskCache.hpp"
#include "system/Tasks.hpp"

class MNTNetworkHandler {
public:
    using ImageCompletion = std::function<void(draw::ImagePtr image, std::optional<foundation::Error> error)>;
    using VideoProgress = std::function<void(int32_t percent)>;
    using VideoCompletion = std::function<void(std::optional<std::string> path, std::optional<foundation::Error> error)>;
    using SaveCompletion = std::function<void(bool done, std::optional<foundation::Error> error)>;

    static std::shared_ptr<MNTNetworkHandler> sharedManager();

    // The cached image for the address, or none.
    static draw::ImagePtr isImageCachedForURL(const std::string& url);
    // A cache hit answers at once, before returning; otherwise the image is fetched, kept for
    // the days given and handed over on the main queue. Nothing is cached on failure.
    // The transfer fails after timeoutSeconds without a byte.
    static void getImageFromURL(const std::string& url, int32_t cacheDurationInDays, ImageCompletion completion,
                                double timeoutSeconds = 60);
    // Downloads into "<temp folder>/downloadedTempFile.mov"; progress and completion on main.
    // Returns at once. The download becomes the one cancelGetVideoFromURL stops.
    static void getVideoFromURL(const std::string& url, VideoProgress progress, VideoCompletion completion);
    static void cancelGetVideoFromURL();

    // Writes the song's audio as AAC in an M4A file at `target`, replacing what is there; the
    // completion runs on main.
    void saveMusicFromURL(const std::string& source, const std::string& target, SaveCompletion completion);

    // The cache images go through (the app's disk cache unless replaced; none restores it).
    static void setImageCache(std::shared_ptr<sys::DiskCache> cache);
    // The image cache's key for an address: every byte but letters and digits percent-encoded.
    static std::string imageCacheKey(const std::string& url);
};
