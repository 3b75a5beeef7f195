#pragma once
// Feeds the demuxer of custom-scheme ("ZOW" + scheme) assets: each read of the demuxer becomes
// a loading request that the loader answers, on the main thread, from one download per source
// address shared by every asset of it. A finished whole download goes into the preview cache.
//
// The demuxer's reads block on its own thread until their bytes are there; the main thread
// never waits for the demuxer.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "av/ByteSource.hpp"
#include "foundation/Error.hpp"
#include "media/ZOWVideoCache.hpp"
#include "media/ZOWVideoPlayerRecords.hpp"
#include "system/HttpClient.hpp"

// The bytes of one request that the received data can give, by the request's offsets. The start
// is the current offset once it has moved, else the requested one; what is given never runs
// past the requested range, and the request is answered when its whole range has arrived.
struct ZOWResponseRange {
    int64_t start { 0 };
    int64_t length { 0 };
    bool answered { false };
};
ZOWResponseRange ZOWRespondRange(int64_t requestedOffset, int64_t requestedLength, int64_t currentOffset, int64_t received);

// One read of the demuxer. The reading thread waits on it; the main thread answers it.
class ZOWLoadingRequest {
public:
    struct ContentInformation {
        std::string contentType;
        bool byteRangeAccessSupported { true };
        int64_t contentLength { -1 };
    };
    ZOWLoadingRequest(int64_t requestedOffset, int64_t requestedLength)
        : m_requestedOffset(requestedOffset), m_requestedLength(requestedLength) {}

    int64_t requestedOffset() const { return m_requestedOffset; }
    int64_t requestedLength() const { return m_requestedLength; }
    int64_t currentOffset() const;
    std::optional<ContentInformation> contentInformation() const;
    bool isFinished() const;
    bool isCancelled() const;

    // Main thread (the loader).
    void setContentInformation(ContentInformation info);
    void respondWithData(const char* data, size_t size);
    void finishLoading();
    void finishLoadingWithError(foundation::Error error);
    // The reader gave up on it.
    void cancel();

    // Reading thread: waits until finished, failed or cancelled; the bytes given, or the error.
    foundation::Result<std::string> waitForData();
    // Waits until the content information is known (or the request ended).
    std::optional<ContentInformation> waitForContentInformation();

private:
    const int64_t m_requestedOffset;
    const int64_t m_requestedLength;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int64_t m_currentOffset { 0 };
    std::string m_data;
    std::optional<ContentInformation> m_info;
    bool m_finished { false };
    bool m_cancelled { false };
    std::optional<foundation::Error> m_error;
};

using ZOWLoadingRequestPtr = std::shared_ptr<ZOWLoadingRequest>;

class ZOWVideoSourceLoader;

class ZOWVideoSourceLoaderDelegate {
public:
    virtual ~ZOWVideoSourceLoaderDelegate() = default;
    virtual void sourceLoaderTaskDidSuccessWithData(ZOWVideoSourceLoader& loader, const sys::TaskHandlePtr& task, const std::string& data) = 0;
    virtual void sourceLoaderTaskDidCancel(ZOWVideoSourceLoader& loader, const sys::TaskHandlePtr& task) = 0;
    virtual void sourceLoaderTaskDidFailedWithError(ZOWVideoSourceLoader& loader, const sys::TaskHandlePtr& task, const foundation::Error& error) = 0;
};

class ZOWStreamedBytes;

class ZOWVideoSourceLoader : public std::enable_shared_from_this<ZOWVideoSourceLoader> {
public:
    struct Options {
        std::shared_ptr<sys::HttpClient> http;  // none: the shared client
        ZOWVideoCachePtr cache;                 // none: the shared preview cache
        // Bytes held in memory per download (setting "preview.maxDownloadBytes", 256 MiB).
        uint64_t maxDownloadBytes { 0 };
        double requestTimeoutSeconds { 100 };
    };
    static std::shared_ptr<ZOWVideoSourceLoader> make();
    static std::shared_ptr<ZOWVideoSourceLoader> make(Options options);
    ~ZOWVideoSourceLoader();

    void setDelegate(std::weak_ptr<ZOWVideoSourceLoaderDelegate> delegate) { m_delegate = std::move(delegate); }
    // Cancels the address's download when one runs; the delegate then hears the cancel.
    void stopLoadingURL(const std::string& sourceURL);

    // The bytes of a custom-scheme asset, for the demuxer. Close it before dropping the asset
    // so no reader stays blocked.
    std::shared_ptr<ZOWStreamedBytes> byteSourceForSchemedURL(const std::string& schemedURL);

    // Main thread: the resource-loader side.
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(const std::string& schemedURL, const ZOWLoadingRequestPtr& request);
    void resourceLoaderDidCancelLoadingRequest(const std::string& schemedURL, const ZOWLoadingRequestPtr& request);

    // The running downloads (an address waiting for its host's connection counts).
    size_t launchedTaskCount() const { return m_launchedTasks.allKeys().size(); }

private:
    explicit ZOWVideoSourceLoader(Options options);
    sys::TaskHandlePtr launchTaskWithURL(const std::string& sourceURL);
    void startDownload(const std::string& sourceURL);
    void processRequestWithURL(const std::string& sourceURL);
    void fillInContentInformation(ZOWLoadingRequest& request, const ZOWVideoSourceItem& item);
    bool respondWithDataForRequest(ZOWLoadingRequest& request, const ZOWVideoSourceItem& item);
    void didReceiveResponse(const std::string& sourceURL, const sys::HttpResponse& head);
    void didReceiveData(const std::string& sourceURL, std::string bytes);
    void didComplete(const std::string& sourceURL, foundation::Result<sys::HttpResponse> result);
    void publish(const std::string& sourceURL, const ZOWVideoSourceItem* item, int ended);
    void startNextForHost(const std::string& host);

    Options m_options;
    std::weak_ptr<ZOWVideoSourceLoaderDelegate> m_delegate;
    ZOWThreadDictionary<std::shared_ptr<ZOWVideoSourceItem>> m_processingItems;
    ZOWThreadDictionary<sys::TaskHandlePtr> m_launchedTasks;
    // Main thread: one connection per host; the rest wait in order.
    std::map<std::string, std::string> m_activeByHost;
    std::map<std::string, std::deque<std::string>> m_waitingByHost;
    std::multimap<std::string, std::weak_ptr<ZOWStreamedBytes>> m_sources;
};

using ZOWVideoSourceLoaderPtr = std::shared_ptr<ZOWVideoSourceLoader>;

// The demuxer's view of one custom-scheme asset.
class ZOWStreamedBytes : public av::ByteSource {
public:
    ZOWStreamedBytes(std::string schemedURL, std::weak_ptr<ZOWVideoSourceLoader> loader)
        : m_schemedURL(std::move(schemedURL)), m_loader(std::move(loader)) {}
    int64_t read(int64_t offset, uint8_t* buffer, int64_t length) override;
    int64_t size() override;
    int64_t availableBytes() const override { return m_available.load(); }
    bool isReaderWaiting() const override { return m_waiting.load() > 0; }
    // Every waiting and later read fails at once.
    void close();
    bool isClosed() const { return m_closed.load(); }

    // Main thread (the loader): what the download holds; ended 1 complete, 2 failed.
    void update(int64_t available, int64_t size, int ended);

private:
    ZOWLoadingRequestPtr post(int64_t offset, int64_t length);

    const std::string m_schemedURL;
    std::weak_ptr<ZOWVideoSourceLoader> m_loader;
    std::atomic<int64_t> m_available { 0 };
    std::atomic<int64_t> m_size { -2 };  // -2 unknown yet, -1 unknowable
    std::atomic<int> m_waiting { 0 };
    std::atomic<bool> m_closed { false };
    std::mutex m_mutex;
    std::vector<ZOWLoadingRequestPtr> m_open;
};
