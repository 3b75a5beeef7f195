/*
 * Makes thumbnails on worker threads and hands them to callers on the main queue, with an
 * in-memory cache in between. A request is registered under its id and its key; a cache hit is
 * delivered at once through the main queue, while a miss becomes a job for a worker. Requests with
 * the same key share one render through the waiting map. The mutex in Core guards this shared
 * state, but is released during the render itself and before a handler runs. A request counts as
 * alive as long as its id is in the requests map, so cancelling is a matter of erasing it.
 */
#include "media/MNTCachingImageManager.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "av/Asset.hpp"
#include "av/ImageGenerator.hpp"
#include "draw/Context.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "model/NRVImageRendering.hpp"

namespace {

constexpr const char* kErrorDomain = "MNTCachingImageManager";

foundation::Error thumbnailError(const std::string& message) { return foundation::Error(kErrorDomain, 1, message); }

// The picture drawn at exactly the pixel size (orientation applied, so it comes out upright).
draw::ImagePtr redraw(const draw::Image& picture, const foundation::Size& size) {
    // The context has the thumbnail's exact size and the picture is stretched to fill it, so the
    // caller must pass a size that already has the right shape.
    auto ctx = draw::BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!ctx)
        return nullptr;
    ctx->drawImage(picture, foundation::Rect::make(0, 0, size.width, size.height));
    return ctx->makeImage();
}

foundation::Result<draw::ImagePtr> movieThumbnail(const std::string& path, const foundation::Size& targetSize,
                                                  MNTCachingImageManager::ContentMode mode) {
    av::URLAssetOptions options;
    // Only the first frame is wanted, so an exact duration is not worth the extra reading.
    options.preferPreciseDurationAndTiming = false;
    auto asset = av::URLAsset::make(path, options);
    auto track = asset->firstTrackWithMediaType(av::MediaType::Video);
    if (!track)
        return thumbnailError("The file has no picture");
    // The shape shown: the natural size (non-square pixels already widened) after the rotation.
    const foundation::Rect shown = foundation::applyTransform(foundation::Rect::make(0, 0, track->naturalSize().width, track->naturalSize().height),
                                                              track->preferredTransform());
    // A quarter turn swaps the sides: 1920 x 1080 becomes 1080 x 1920. The absolute values keep
    // both sides positive whatever the transform does to their signs.
    const foundation::Size display { std::round(std::fabs(shown.size.width)), std::round(std::fabs(shown.size.height)) };
    if (display.width < 1 || display.height < 1)
        return thumbnailError("The file has no picture");
    const foundation::Size size = MNTCachingImageManager::thumbnailPixelSize(display, targetSize, mode);
    auto generator = av::ImageGenerator::make(asset);
    // The size asked for was worked out after the rotation, so the frame has to be rotated too, or
    // the redraw below would squeeze a sideways picture into it.
    generator->setAppliesPreferredTrackTransform(true);
    generator->setMaximumSize(size);
    auto frame = generator->copyImage(foundation::Time::zero());
    if (!frame.ok())
        return frame.error();
    auto picture = NRVImageRendering::imageFromPixelBuffer(**frame);
    if (!picture)
        return thumbnailError("The picture could not be read");
    // The generator fits within the size; a frame of another shape is drawn to the shown one.
    if (std::abs(picture->pixelWidth() - size.width) > 1 || std::abs(picture->pixelHeight() - size.height) > 1)
        picture = redraw(*picture, size);
    return picture ? foundation::Result<draw::ImagePtr>(picture) : thumbnailError("The picture could not be read");
}

}  // namespace

// Held by shared pointer by the manager, its workers and the delivery blocks on the main queue. A
// block that runs after the manager is gone can therefore still take the mutex, and finds no
// request left to answer.
struct MNTCachingImageManager::Core {
    struct Request {
        std::string key;
        ResultHandler handler;
    };
    // The key is repeated here so that eviction from the list's end can find the map entry, and
    // the size is stored so that the same amount is subtracted as was added.
    struct Entry {
        std::string key;
        draw::ImagePtr image;
        size_t bytes;
    };

    explicit Core(Limits l) : limits(l) {}

    Limits limits;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stop { false };
    RequestID lastID { kInvalidImageRequestID };
    // An id leaves this map when its handler is taken out to run or when the request is cancelled,
    // whichever comes first.
    std::map<RequestID, Request> requests;
    // The ids that want a key and have not been answered. No list here stays empty: a missing key
    // tells the worker that nobody wants the job.
    std::map<std::string, std::vector<RequestID>> waiting;
    std::deque<Job> asked;      // served newest first
    std::deque<Job> preheating; // served in order, after the asked ones
    // Keys being rendered with the mutex released. Only the presence of a key counts, not the
    // bool.
    std::map<std::string, bool> inFlight;
    std::list<Entry> lru;       // most recently used first
    std::map<std::string, std::list<Entry>::iterator> cache;
    size_t bytes { 0 };
    std::atomic<uint64_t> renders { 0 };

    // Under the lock.
    draw::ImagePtr cached(const std::string& key) {
        auto it = cache.find(key);
        if (it == cache.end())
            return nullptr;
        // Moving the node to the front leaves its iterator valid, so the map needs no update.
        lru.splice(lru.begin(), lru, it->second);
        return it->second->image;
    }
    void remember(const std::string& key, const draw::ImagePtr& image) {
        // A failed render is not remembered, so a later request for the same key tries again.
        if (!image || cache.count(key))
            return;
        // Counted at four bytes a pixel: 300 x 200 takes 240,000 bytes, so the default 64 MiB
        // holds 279 of them and the byte limit is reached before the 600 images.
        const size_t size = size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4;
        lru.push_front({ key, image, size });
        cache[key] = lru.begin();
        bytes += size;
        // The newest entry stays even when it alone exceeds the byte limit.
        while (lru.size() > 1 && (lru.size() > limits.maxImages || bytes > limits.maxBytes)) {
            bytes -= lru.back().bytes;
            cache.erase(lru.back().key);
            lru.pop_back();
        }
    }
    void clearCache() {
        lru.clear();
        cache.clear();
        bytes = 0;
    }

    // Runs the handlers of the requests still waiting, on the main queue.
    static void deliver(const std::shared_ptr<Core>& core, std::vector<RequestID> ids, draw::ImagePtr image, std::optional<foundation::Error> error) {
        if (ids.empty())
            return;
        foundation::dispatch::asyncMain([core, ids = std::move(ids), image, error] {
            for (RequestID id : ids) {
                ResultHandler handler;
                {
                    // Locked anew for each id and released before the handler runs. A handler may
                    // thus make or cancel requests without a deadlock, and may still cancel a
                    // later id of this same batch.
                    std::lock_guard lock(core->mutex);
                    auto it = core->requests.find(id);
                    if (it == core->requests.end())
                        continue;
                    handler = std::move(it->second.handler);
                    core->requests.erase(it);
                }
                if (handler)
                    handler(image, image ? std::nullopt : error);
            }
        });
    }
};

MNTCachingImageManager::MNTCachingImageManager() : MNTCachingImageManager(Limits {}) {}

MNTCachingImageManager::MNTCachingImageManager(Limits limits) : m_core(std::make_shared<Core>(limits)) {
    // Zero or a negative count still gives one worker; with none, a missed request would wait
    // forever.
    const int workers = std::max(1, limits.workers);
    for (int k = 0; k < workers; ++k)
        m_threads.emplace_back([core = m_core] { work(core); });
}

// Waits for renders already in progress, then drops the jobs still queued. Clearing the requests
// keeps handlers whose delivery is already on the main queue from running later.
MNTCachingImageManager::~MNTCachingImageManager() {
    {
        std::lock_guard lock(m_core->mutex);
        // Set under the mutex so that a worker between checking its condition and going to sleep
        // cannot miss the wake-up.
        m_core->stop = true;
        m_core->requests.clear();
    }
    m_core->wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

// Targets are rounded to whole pixels, so widths of 150 and 150.4 share one thumbnail. Anything
// else that changes the picture must be added here, or different results would share a key.
std::string MNTCachingImageManager::cacheKey(const sys::PhotoAsset& asset, const foundation::Size& targetSize, ContentMode mode) {
    // The listing's facts are part of the key: a file that changed lists with other facts.
    return foundation::format("%s|%dx%d|%.3f|%.6f|%d|%ldx%ld", asset.path.c_str(), asset.pixelWidth, asset.pixelHeight, asset.duration,
                              asset.creationDate, static_cast<int>(mode), std::lround(targetSize.width), std::lround(targetSize.height));
}

MNTCachingImageManager::RequestID MNTCachingImageManager::requestImageForAsset(const sys::PhotoAssetPtr& asset, const foundation::Size& targetSize,
                                                                               ContentMode mode, ResultHandler handler) {
    if (!asset)
        return kInvalidImageRequestID;
    const std::string key = cacheKey(*asset, targetSize, mode);
    RequestID id;
    draw::ImagePtr hit;
    {
        std::lock_guard lock(m_core->mutex);
        id = ++m_core->lastID;
        if (id <= kInvalidImageRequestID)
            id = m_core->lastID = 1;
        // Registered on a hit as well, because the delivery is only queued and the caller can
        // still cancel before it runs.
        m_core->requests[id] = { key, std::move(handler) };
        hit = m_core->cached(key);
        if (!hit) {
            // When the key is already in flight, joining this list is enough, as the worker reads
            // it after the render. Otherwise a job is added even if one for the key is queued: the
            // newer one raises its priority, and the older is dropped once nobody waits.
            m_core->waiting[key].push_back(id);
            if (!m_core->inFlight.count(key))
                m_core->asked.push_back({ key, asset, targetSize, mode });
        }
    }
    if (hit)
        Core::deliver(m_core, { id }, hit, std::nullopt);
    else
        m_core->wake.notify_one();
    return id;
}

// The queued job stays where it is and is skipped when a worker reaches it. A render already
// running is finished and cached.
void MNTCachingImageManager::cancelImageRequest(RequestID requestID) {
    std::lock_guard lock(m_core->mutex);
    auto it = m_core->requests.find(requestID);
    if (it == m_core->requests.end())
        return;
    // The list may be gone already, when a delivery has been queued; erasing the request below is
    // then what stops the handler.
    auto w = m_core->waiting.find(it->second.key);
    if (w != m_core->waiting.end()) {
        std::erase(w->second, requestID);
        if (w->second.empty())
            m_core->waiting.erase(w);
    }
    m_core->requests.erase(it);
}

// Duplicates and thumbnails already cached are accepted here; the worker skips them when their
// turn comes.
void MNTCachingImageManager::startCachingImagesForAssets(const std::vector<sys::PhotoAssetPtr>& assets, const foundation::Size& targetSize,
                                                         ContentMode mode) {
    {
        std::lock_guard lock(m_core->mutex);
        for (auto& asset : assets)
            if (asset)
                m_core->preheating.push_back({ cacheKey(*asset, targetSize, mode), asset, targetSize, mode });
    }
    m_core->wake.notify_all();
}

void MNTCachingImageManager::stopCachingImagesForAssets(const std::vector<sys::PhotoAssetPtr>& assets, const foundation::Size& targetSize,
                                                        ContentMode mode) {
    std::vector<std::string> keys;
    for (auto& asset : assets)
        if (asset)
            keys.push_back(cacheKey(*asset, targetSize, mode));
    std::lock_guard lock(m_core->mutex);
    // Matches on the full key, so the size and mode must be those given when caching started.
    // Asked jobs, running renders and finished thumbnails are left alone.
    std::erase_if(m_core->preheating, [&](const Job& job) { return std::find(keys.begin(), keys.end(), job.key) != keys.end(); });
}

// Asked jobs and running renders go on, so a render that ends after this call still puts its
// picture in the cache.
void MNTCachingImageManager::stopCachingImagesForAllAssets() {
    std::lock_guard lock(m_core->mutex);
    m_core->preheating.clear();
    m_core->clearCache();
}

size_t MNTCachingImageManager::cachedImageCount() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->lru.size();
}

size_t MNTCachingImageManager::cachedBytes() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->bytes;
}

// Atomic, so it is read without the mutex. Failed renders are counted too.
uint64_t MNTCachingImageManager::renderCount() const { return m_core->renders.load(); }

void MNTCachingImageManager::work(const std::shared_ptr<Core>& core) {
    std::unique_lock lock(core->mutex);
    while (true) {
        core->wake.wait(lock, [&] { return core->stop || !core->asked.empty() || !core->preheating.empty(); });
        if (core->stop)
            return;
        Job job;
        if (!core->asked.empty()) {
            // Taken from the back: with A, B and C asked in that order, C is made first.
            job = std::move(core->asked.back());
            core->asked.pop_back();
            auto w = core->waiting.find(job.key);
            if (w == core->waiting.end() || core->inFlight.count(job.key))
                continue;  // every request for it was cancelled, or another worker makes it
            if (auto hit = core->cached(job.key)) {
                auto ids = std::move(w->second);
                core->waiting.erase(w);
                Core::deliver(core, std::move(ids), hit, std::nullopt);
                continue;
            }
        } else {
            job = std::move(core->preheating.front());
            core->preheating.pop_front();
            // Looks the key up without cached(), so preheating does not make an old thumbnail
            // count as recently used.
            if (core->cache.count(job.key) || core->inFlight.count(job.key))
                continue;
        }
        // Marked before the mutex is released, so that another worker or a new request does not
        // start the same render.
        core->inFlight[job.key] = true;
        lock.unlock();
        auto made = makeThumbnail(*job.asset, job.targetSize, job.mode);
        core->renders.fetch_add(1);
        lock.lock();
        // From here to the lookup in waiting the mutex stays held. A request that saw the key in
        // flight queued no job of its own and depends on this lookup for its answer.
        core->inFlight.erase(job.key);
        draw::ImagePtr image = made.ok() ? made.value() : nullptr;
        std::optional<foundation::Error> error;
        if (!made.ok())
            error = made.error();
        core->remember(job.key, image);
        // Looked up only now, since requests may have joined or been cancelled during the render;
        // a preheating job can have gained waiters as well.
        auto w = core->waiting.find(job.key);
        if (w != core->waiting.end()) {
            auto ids = std::move(w->second);
            core->waiting.erase(w);
            Core::deliver(core, std::move(ids), image, error);
        }
    }
}

foundation::Size MNTCachingImageManager::thumbnailPixelSize(const foundation::Size& source, const foundation::Size& targetSize, ContentMode mode) {
    if (source.width <= 0 || source.height <= 0)
        return { 1, 1 };
    double scale = 1;
    if (targetSize.width > 0 && targetSize.height > 0) {
        const double sx = targetSize.width / source.width, sy = targetSize.height / source.height;
        // For 4000 x 3000 and a 300 x 300 target, fit takes the smaller factor 0.075 and gives 300
        // x 225; fill takes 0.1 and gives 400 x 300. A target without a positive width and height
        // leaves the factor at 1.
        scale = std::min(1.0, mode == ContentMode::AspectFill ? std::max(sx, sy) : std::min(sx, sy));
    }
    // A very long picture can round to nothing: 10000 x 10 fitted into 100 x 100 would be 100 x 0,
    // so the short side is raised to 1.
    return { std::max(1.0, std::round(source.width * scale)), std::max(1.0, std::round(source.height * scale)) };
}

foundation::Result<draw::ImagePtr> MNTCachingImageManager::makeThumbnail(const sys::PhotoAsset& asset, const foundation::Size& targetSize,
                                                                         ContentMode mode) {
    if (asset.mediaType == sys::PhotoAssetMediaTypeVideo)
        return movieThumbnail(asset.path, targetSize, mode);

    // A JPEG is read at 1/2, 1/4 or 1/8 of its size when that still covers the thumbnail twice
    // over; the long side is the same whichever way the EXIF orientation turns it.
    std::optional<foundation::Result<draw::ImagePtr>> decoded;
    if (asset.pixelWidth > 0 && asset.pixelHeight > 0 && targetSize.width > 0 && targetSize.height > 0) {
        const foundation::Size stored { double(asset.pixelWidth), double(asset.pixelHeight) };
        const foundation::Size a = thumbnailPixelSize(stored, targetSize, mode);
        const foundation::Size b = thumbnailPixelSize({ stored.height, stored.width }, targetSize, mode);
        // Both orientations are tried because the target need not be square. Filling 400 x 200
        // from 4000 x 3000 gives 400 x 300, but 400 x 533 when turned, so 533 is needed and the
        // side limit becomes 1066.
        const double needed = std::max({ a.width, a.height, b.width, b.height });
        draw::DecodeLimits limits;
        limits.maxSide = static_cast<int>(std::min<double>(draw::Image::kMaxSide, std::ceil(2 * needed)));
        limits.maxPixels = std::min<int64_t>(draw::Image::kMaxPixels, int64_t(limits.maxSide) * limits.maxSide);
        limits.scaleDown = true;
        // Skipped when the limit would not shrink the picture. A reduced read that fails leaves
        // decoded empty, and the full read below follows.
        if (limits.maxSide < std::max(asset.pixelWidth, asset.pixelHeight)) {
            auto reduced = draw::loadImageFile(asset.path, limits);
            if (reduced.ok())
                decoded = reduced;
        }
    }
    if (!decoded)
        decoded = draw::loadImageFile(asset.path);
    if (!decoded->ok()) {
        // Formats the drawing layer does not read (GIF, WebP, BMP, TIFF) come through the demuxer.
        auto viaDemuxer = movieThumbnail(asset.path, targetSize, mode);
        // If both ways fail, the image loader's error is reported rather than the demuxer's.
        return viaDemuxer.ok() ? viaDemuxer : decoded->error();
    }
    const draw::ImagePtr& picture = decoded->value();
    const foundation::Size size = thumbnailPixelSize(picture->size(), targetSize, mode);
    if (auto thumbnail = redraw(*picture, size))
        return thumbnail;
    return thumbnailError("The picture could not be drawn");
}
