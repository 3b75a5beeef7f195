#pragma once
// A photo library with a cloud, for tests: its cloud items are downloaded from a URL (the local
// test server) with real progress and can be cancelled; it can hand out a composed video and
// items whose download fails with a chosen error. Every other asset is answered by the local
// requests it was given (by default an error). Header-only: it needs the system layer, which
// only some test binaries link.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Dispatch.hpp"
#include "system/HttpClient.hpp"
#include "system/PhotoAssetRequests.hpp"

namespace testsupport {

class FakeCloudPhotoLibrary : public sys::PhotoAssetRequests, public std::enable_shared_from_this<FakeCloudPhotoLibrary> {
public:
    static constexpr const char* kErrorDomain = "CloudPhotoLibrary";
    // The codes of the failures a cloud library reports.
    static constexpr long kLowDiskCode = 256;
    static constexpr long kDownloadFailedCode = 81;
    static constexpr long kUnderlyingConnectionCode = 3;

    // Code 256: the disk is too full for the download.
    static foundation::Error lowDiskError() { return { kErrorDomain, kLowDiskCode, "Not enough space to download" }; }
    // A failed connection: an error whose underlying error has code 3.
    static foundation::Error connectionError() {
        return foundation::Error(kErrorDomain, kDownloadFailedCode, "The download failed")
            .withUnderlying(foundation::Error("CloudKitErrorDomain", kUnderlyingConnectionCode, "Network unavailable"));
    }

    // downloadFolder receives the downloaded movies; local answers every other asset.
    explicit FakeCloudPhotoLibrary(std::string downloadFolder, std::shared_ptr<sys::PhotoAssetRequests> local = nullptr)
        : m_downloadFolder(std::move(downloadFolder)), m_local(std::move(local)) {}

    // An asset (by local identifier) whose data is downloaded from the URL: the photo's bytes, or
    // for a video a movie file written into the download folder.
    void addCloudItem(const std::string& localIdentifier, const std::string& url) {
        std::lock_guard lock(m_mutex);
        m_items[localIdentifier] = Item { Item::Cloud, url, {}, {} };
    }
    // A video answered at once as a composed video.
    void addComposedVideo(const std::string& localIdentifier, sys::ComposedVideo composition) {
        std::lock_guard lock(m_mutex);
        m_items[localIdentifier] = Item { Item::Composed, {}, std::move(composition), {} };
    }
    // An asset in the cloud whose download ends with the error (after one progress report).
    void addFailingItem(const std::string& localIdentifier, foundation::Error error) {
        std::lock_guard lock(m_mutex);
        m_items[localIdentifier] = Item { Item::Failing, {}, {}, std::move(error) };
    }

    // How many requests asked for network access; how many downloads were cancelled.
    int networkRequestCount() const { return m_networkRequests.load(); }
    int cancelledDownloadCount() const { return m_cancelledDownloads.load(); }
    // Cancels requests by identifier (as a tap on the overlay does), also a download in flight.
    void cancelRequest(sys::PhotoAssetRequestID id) override {
        std::shared_ptr<Running> running;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_running.find(id);
            if (it == m_running.end()) {
                if (m_local)
                    m_local->cancelRequest(id);
                return;
            }
            running = it->second;
        }
        running->cancelled = true;
        if (auto task = running->task())
            task->cancel();
    }

    sys::PhotoAssetRequestID requestImageData(const sys::PhotoAsset& asset, const sys::PhotoAssetRequestOptions& options,
                                              ImageDataHandler handler) override {
        auto item = find(asset.localIdentifier);
        if (!item) {
            if (m_local)
                return m_local->requestImageData(asset, options, std::move(handler));
            return answerMissing<std::string>(std::move(handler));
        }
        if (item->kind == Item::Composed) {  // a video has no picture data
            auto id = nextRequestID();
            foundation::dispatch::asyncMain([handler = std::move(handler)] { handler(std::nullopt, {}); });
            return id;
        }
        return start<std::string>(*item, options, false, std::move(handler));
    }

    sys::PhotoAssetRequestID requestVideo(const sys::PhotoAsset& asset, const sys::PhotoAssetRequestOptions& options,
                                          VideoHandler handler) override {
        auto item = find(asset.localIdentifier);
        if (!item) {
            if (m_local)
                return m_local->requestVideo(asset, options, std::move(handler));
            return answerMissing<sys::PhotoVideoAsset>(std::move(handler));
        }
        if (item->kind == Item::Composed) {
            sys::PhotoVideoAsset video;
            video.kind = sys::PhotoVideoAsset::Kind::Composed;
            video.composition = item->composition;
            auto id = nextRequestID();
            foundation::dispatch::asyncMain([handler = std::move(handler), video] { handler(video, {}); });
            return id;
        }
        return start<sys::PhotoVideoAsset>(*item, options, true, std::move(handler));
    }

private:
    struct Item {
        enum Kind { Cloud, Composed, Failing } kind;
        std::string url;
        sys::ComposedVideo composition;
        foundation::Error error;
    };
    struct Running {
        std::atomic<bool> cancelled { false };
        std::mutex mutex;
        sys::TaskHandlePtr handle;
        sys::TaskHandlePtr task() {
            std::lock_guard lock(mutex);
            return handle;
        }
    };

    std::optional<Item> find(const std::string& id) {
        std::lock_guard lock(m_mutex);
        auto it = m_items.find(id);
        if (it == m_items.end())
            return std::nullopt;
        return it->second;
    }

    template <class T>
    sys::PhotoAssetRequestID answerMissing(std::function<void(const std::optional<T>&, const sys::PhotoAssetRequestInfo&)> handler) {
        auto id = nextRequestID();
        foundation::dispatch::asyncMain([handler = std::move(handler)] {
            sys::PhotoAssetRequestInfo info;
            info.error = foundation::Error(kErrorDomain, 404, "No such item");
            handler(std::nullopt, info);
        });
        return id;
    }

    template <class T>
    sys::PhotoAssetRequestID start(const Item& item, const sys::PhotoAssetRequestOptions& options, bool video,
                                   std::function<void(const std::optional<T>&, const sys::PhotoAssetRequestInfo&)> handler) {
        auto id = nextRequestID();
        if (!options.networkAccessAllowed) {
            foundation::dispatch::asyncMain([handler = std::move(handler)] {
                sys::PhotoAssetRequestInfo info;
                info.inCloud = true;
                handler(std::nullopt, info);
            });
            return id;
        }
        ++m_networkRequests;
        auto running = std::make_shared<Running>();
        {
            std::lock_guard lock(m_mutex);
            m_running[id] = running;
        }
        auto self = shared_from_this();
        auto finish = [self, id, running, handler](std::optional<T> result, sys::PhotoAssetRequestInfo info) {
            foundation::dispatch::asyncMain([self, id, running, handler, result = std::move(result), info = std::move(info)]() mutable {
                {
                    std::lock_guard lock(self->m_mutex);
                    self->m_running.erase(id);
                }
                if (running->cancelled) {
                    ++self->m_cancelledDownloads;
                    result.reset();
                    info = {};
                    info.cancelled = true;
                }
                handler(result, info);
            });
        };
        auto progress = options.progressHandler;
        auto report = [running, progress](double fraction) {
            bool stop = false;
            if (progress)
                progress(fraction, stop);
            if (stop) {
                running->cancelled = true;
                if (auto task = running->task())
                    task->cancel();
            }
        };
        auto worker = foundation::dispatch::globalQueue();
        if (item.kind == Item::Failing) {
            worker->async([report, finish, error = item.error] {
                report(0.5);
                sys::PhotoAssetRequestInfo info;
                info.error = error;
                finish(std::nullopt, info);
            });
            return id;
        }
        sys::HttpRequest request;
        request.url = item.url;
        std::string moviePath;
        if (video) {
            moviePath = m_downloadFolder + "/cloud-" + std::to_string(id) + ".mov";
            request.downloadFilePath = moviePath;
        }
        auto handle = sys::HttpClient::shared()->send(
            request,
            [finish, moviePath](foundation::Result<sys::HttpResponse> response) {
                sys::PhotoAssetRequestInfo info;
                const foundation::Error failed(kErrorDomain, kDownloadFailedCode, "The download failed");
                if (!response.ok() || response.value().status < 200 || response.value().status > 299) {
                    info.error = response.ok() ? failed : failed.withUnderlying(response.error());
                    finish(std::nullopt, info);
                    return;
                }
                if constexpr (std::is_same_v<T, std::string>) {
                    finish(std::move(response.value().body), info);
                } else {
                    sys::PhotoVideoAsset movie;
                    movie.path = moviePath;
                    finish(movie, info);
                }
            },
            [report](const sys::HttpProgress& p) {
                if (p.totalBytesToReceive > 0)
                    report(double(p.receivedBytes) / double(p.totalBytesToReceive));
            },
            worker);
        {
            std::lock_guard lock(running->mutex);
            running->handle = handle;
        }
        if (running->cancelled)
            handle->cancel();
        return id;
    }

    std::string m_downloadFolder;
    std::shared_ptr<sys::PhotoAssetRequests> m_local;
    std::mutex m_mutex;
    std::map<std::string, Item> m_items;
    std::map<sys::PhotoAssetRequestID, std::shared_ptr<Running>> m_running;
    std::atomic<int> m_networkRequests { 0 };
    std::atomic<int> m_cancelledDownloads { 0 };
};

}  // namespace testsupport
