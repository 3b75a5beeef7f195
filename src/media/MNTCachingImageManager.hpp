#pragma once
// Thumbnails of photo-library items for the pickers' grids. A request names the item, a target
// size in pixels and a content mode; the picture is made on the manager's worker threads (a
// photo decoded at a reduced size where the format allows and drawn upright from its EXIF
// orientation, a movie's first frame after its rotation and pixel shape) and handed to the
// handler on the main queue, never from inside the request call. A cancelled request's handler
// never runs, so a reused cell that cancels its old request can never show another item's
// picture. Finished thumbnails stay in a memory cache bounded by count and bytes; the item's
// facts (pixel size, kind) come from the library listing, so nothing is probed on the main
// thread. The newest requests are served first (the cells just scrolled into view), then the
// preheating ones. Thread-safe; usually driven from the main thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "draw/Image.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "system/PhotoAssets.hpp"

class MNTCachingImageManager {
public:
    using RequestID = int32_t;
    static constexpr RequestID kInvalidImageRequestID = 0;
    // Fit: the whole picture inside the target; fill: the target covered by the picture.
    enum class ContentMode { AspectFit = 0, AspectFill = 1 };
    // The thumbnail, or none with the reason (an unreadable or broken file).
    using ResultHandler = std::function<void(draw::ImagePtr image, std::optional<foundation::Error> error)>;

    struct Limits {
        size_t maxImages { 600 };
        size_t maxBytes { size_t(64) << 20 };
        int workers { 2 };
    };

    MNTCachingImageManager();
    explicit MNTCachingImageManager(Limits limits);
    ~MNTCachingImageManager();
    MNTCachingImageManager(const MNTCachingImageManager&) = delete;
    MNTCachingImageManager& operator=(const MNTCachingImageManager&) = delete;

    // The picture of the item at the target pixel size (never larger than the item itself).
    RequestID requestImageForAsset(const sys::PhotoAssetPtr& asset, const foundation::Size& targetSize, ContentMode mode,
                                   ResultHandler handler);
    // The handler of the request will not run (also when its picture is already on its way).
    void cancelImageRequest(RequestID requestID);

    // Makes the thumbnails ahead of their requests (after the asked ones), or drops that work.
    void startCachingImagesForAssets(const std::vector<sys::PhotoAssetPtr>& assets, const foundation::Size& targetSize, ContentMode mode);
    void stopCachingImagesForAssets(const std::vector<sys::PhotoAssetPtr>& assets, const foundation::Size& targetSize, ContentMode mode);
    // Drops every preheating job and every cached thumbnail (after a library change).
    void stopCachingImagesForAllAssets();

    size_t cachedImageCount() const;
    size_t cachedBytes() const;
    // How many thumbnails the workers have made so far (cache hits and shared requests make none).
    uint64_t renderCount() const;

    // The thumbnail itself, made on the caller's thread.
    static foundation::Result<draw::ImagePtr> makeThumbnail(const sys::PhotoAsset& asset, const foundation::Size& targetSize, ContentMode mode);
    // The pixel size of a thumbnail of a picture of the source size: scaled to fit or fill the
    // target keeping its shape, never enlarged, at least 1 x 1.
    static foundation::Size thumbnailPixelSize(const foundation::Size& source, const foundation::Size& targetSize, ContentMode mode);

private:
    struct Job {
        std::string key;
        sys::PhotoAssetPtr asset;
        foundation::Size targetSize;
        ContentMode mode;
    };
    struct Core;
    static std::string cacheKey(const sys::PhotoAsset& asset, const foundation::Size& targetSize, ContentMode mode);
    static void work(const std::shared_ptr<Core>& core);

    std::shared_ptr<Core> m_core;
    std::vector<std::thread> m_threads;
};
