/*
 * Downloads a video and answers blocking range reads out of the bytes received so far. A read
 * posts a request to the main queue and sleeps on the request's condition variable; there the
 * loader files it under the plain address, starts or joins that address's download, and tries the
 * open requests again at each response head and piece of data. When the download ends, leftover
 * requests are finished, the delegate is told and a complete file goes to the cache. Downloads of
 * one host run one after another through a queue. Reads must stay off the main thread, because
 * their answers are produced on it.
 */
#include "media/ZOWVideoSourceLoader.hpp"

#include <algorithm>

#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"

namespace dispatch = foundation::dispatch;

// Works out which received bytes a request takes next. Say 50 bytes are asked at 100 and 20 were
// given, so start is 120 and end is 150: with 130 received it gets 10 and stays open, with 150 it
// gets the last 30 and is answered. A currentOffset of 0 stands for nothing given yet.
ZOWResponseRange ZOWRespondRange(int64_t requestedOffset, int64_t requestedLength, int64_t currentOffset, int64_t received) {
    ZOWResponseRange r;
    r.start = currentOffset != 0 ? currentOffset : requestedOffset;
    const int64_t end = requestedOffset + requestedLength;
    r.answered = received >= end;
    if (received < r.start)
        return r;
    r.length = std::max<int64_t>(0, std::min(end - r.start, received - r.start));
    return r;
}

// ---- Loading requests ----

int64_t ZOWLoadingRequest::currentOffset() const {
    std::lock_guard lock(m_mutex);
    return m_currentOffset == 0 ? m_requestedOffset : m_currentOffset;
}

std::optional<ZOWLoadingRequest::ContentInformation> ZOWLoadingRequest::contentInformation() const {
    std::lock_guard lock(m_mutex);
    return m_info;
}

bool ZOWLoadingRequest::isFinished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool ZOWLoadingRequest::isCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void ZOWLoadingRequest::setContentInformation(ContentInformation info) {
    std::lock_guard lock(m_mutex);
    m_info = std::move(info);
    m_cv.notify_all();
}

void ZOWLoadingRequest::respondWithData(const char* data, size_t size) {
    std::lock_guard lock(m_mutex);
    if (m_finished || m_cancelled)
        return;
    // The first piece moves the position to the requested offset, and later pieces go on from
    // there. No waiter is woken here, since waitForData returns on a finished or cancelled
    // request, not on partial data.
    if (m_currentOffset == 0)
        m_currentOffset = m_requestedOffset;
    m_data.append(data, size);
    m_currentOffset += static_cast<int64_t>(size);
}

void ZOWLoadingRequest::finishLoading() {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_cv.notify_all();
}

void ZOWLoadingRequest::finishLoadingWithError(foundation::Error error) {
    std::lock_guard lock(m_mutex);
    // The first outcome stays: an error that comes after finishLoading does not replace the data.
    if (!m_finished)
        m_error = std::move(error);
    m_finished = true;
    m_cv.notify_all();
}

void ZOWLoadingRequest::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_cv.notify_all();
}

// Blocks until the request ends. Cancellation wins over an error, and an error over data already
// gathered. The data can be shorter than asked when the download ended inside the range.
foundation::Result<std::string> ZOWLoadingRequest::waitForData() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_finished || m_cancelled; });
    if (m_cancelled)
        return foundation::Error(sys::kURLErrorDomain, sys::kURLErrorCancelled, "The read was cancelled");
    if (m_error)
        return *m_error;
    return m_data;
}

std::optional<ZOWLoadingRequest::ContentInformation> ZOWLoadingRequest::waitForContentInformation() {
    std::unique_lock lock(m_mutex);
    // The content information is enough to end this wait, before the body bytes are in. A request
    // that finishes without any gives none.
    m_cv.wait(lock, [&] { return m_info || m_finished || m_cancelled; });
    if (m_cancelled || m_error)
        return std::nullopt;
    return m_info;
}

// ---- The demuxer's bytes ----

ZOWLoadingRequestPtr ZOWStreamedBytes::post(int64_t offset, int64_t length) {
    auto request = std::make_shared<ZOWLoadingRequest>(offset, length);
    {
        std::lock_guard lock(m_mutex);
        m_open.push_back(request);
    }
    // close() raises m_closed before it empties m_open, so a request added after the emptying is
    // cancelled here and one added before it is cancelled by close(). Without this check a read
    // racing with close() could stay blocked.
    if (m_closed)
        request->cancel();
    // The loader's tables belong to the main thread, so the request is handed over there. If the
    // loader has gone by then, the error ends the request and frees the blocked reader.
    dispatch::asyncMain([loader = m_loader, url = m_schemedURL, request] {
        if (auto strong = loader.lock())
            strong->resourceLoaderShouldWaitForLoadingOfRequestedResource(url, request);
        else
            request->finishLoadingWithError(foundation::Error(sys::kURLErrorDomain, sys::kURLErrorCancelled, "The loader is gone"));
    });
    return request;
}

// m_size is -2 until a length is settled, then holds that length, or -1 when the response gave no
// usable one. A probe that fails returns -1 without storing it, so the next call asks again.
int64_t ZOWStreamedBytes::size() {
    int64_t known = m_size.load();
    if (known != -2)
        return known;
    if (m_closed)
        return -1;
    // Asking for two bytes at offset 0 makes the loader start or join the download; the wait below
    // needs the response head, not the bytes.
    auto request = post(0, 2);
    auto info = request->waitForContentInformation();
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_open, request);
    }
    // The probe request has done its work; its bytes are not needed.
    request->cancel();
    dispatch::asyncMain([loader = m_loader, url = m_schemedURL, request] {
        if (auto strong = loader.lock())
            strong->resourceLoaderDidCancelLoadingRequest(url, request);
    });
    if (!info)
        return -1;
    int64_t expected = -2;
    // update() may have stored a length in the meantime. The exchange succeeds only from -2, so
    // the first value stays and is the one returned.
    m_size.compare_exchange_strong(expected, info->contentLength >= 0 ? info->contentLength : -1);
    return m_size.load();
}

// Gives the number of bytes copied, 0 at the end of the file or for an empty range, and -1 when
// the source is closed or the request failed.
int64_t ZOWStreamedBytes::read(int64_t offset, uint8_t* buffer, int64_t length) {
    if (m_closed || offset < 0 || length <= 0)
        return m_closed ? -1 : 0;
    int64_t total = size();
    if (m_closed)
        return -1;
    if (total >= 0) {
        if (offset >= total)
            return 0;
        // Trims the range to the file: 64 bytes at 990 of 1000 become 10. Untrimmed, the range
        // would end past the last byte and the read would wait for the whole download to end.
        length = std::min(length, total - offset);
    }
    // m_waiting counts the reads that began before their range was fully downloaded. The result is
    // kept in a flag because m_available can grow during the wait, and the decrement must match
    // the increment.
    const bool waits = offset + length > m_available.load();
    if (waits)
        ++m_waiting;
    auto request = post(offset, length);
    auto data = request->waitForData();
    if (waits)
        --m_waiting;
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_open, request);
    }
    if (!data.ok())
        return -1;
    int64_t n = std::min<int64_t>(length, static_cast<int64_t>(data->size()));
    std::copy_n(data->data(), n, buffer);
    return n;
}

void ZOWStreamedBytes::close() {
    m_closed = true;
    std::vector<ZOWLoadingRequestPtr> open;
    {
        std::lock_guard lock(m_mutex);
        // The list is taken out under the lock and cancelled outside it: a cancelled reader wakes
        // up and takes m_mutex itself to remove its request.
        open.swap(m_open);
    }
    for (auto& request : open) {
        request->cancel();
        dispatch::asyncMain([loader = m_loader, url = m_schemedURL, request] {
            if (auto strong = loader.lock())
                strong->resourceLoaderDidCancelLoadingRequest(url, request);
        });
    }
}

void ZOWStreamedBytes::update(int64_t available, int64_t size, int ended) {
    m_available = available;
    // A negative size means not known yet and leaves -2 in place, so size() still probes. A known
    // one is stored once and spares the probe.
    if (size >= 0) {
        int64_t expected = -2;
        m_size.compare_exchange_strong(expected, size);
    }
    (void)ended;
}

// ---- The loader ----

namespace {

// "scheme://host:port" of an address: what one connection serves.
std::string hostKey(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    auto end = url.find_first_of("/?#", scheme + 3);
    std::string authority = url.substr(scheme + 3, end == std::string::npos ? std::string::npos : end - scheme - 3);
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    return url.substr(0, scheme) + "://" + authority;
}

int64_t announcedLength(const sys::HttpResponse& response) {
    std::string text = response.header("Content-Length");
    if (text.empty())
        return -1;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value must be
    // reset first. Trailing characters, a negative number and an overflow all count as no
    // announced length, -1.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < 0)
        return -1;
    return v;
}

foundation::Error downloadError(long code, const std::string& text) { return foundation::Error(sys::kURLErrorDomain, code, text); }

}  // namespace

std::shared_ptr<ZOWVideoSourceLoader> ZOWVideoSourceLoader::make() { return make(Options {}); }

std::shared_ptr<ZOWVideoSourceLoader> ZOWVideoSourceLoader::make(Options options) {
    return std::shared_ptr<ZOWVideoSourceLoader>(new ZOWVideoSourceLoader(std::move(options)));
}

ZOWVideoSourceLoader::ZOWVideoSourceLoader(Options options) : m_options(std::move(options)) {
    if (!m_options.http)
        m_options.http = sys::HttpClient::shared();
    if (!m_options.cache)
        m_options.cache = ZOWVideoCache::sharedVideoCache();
    // A limit of 0 means it is read from the settings, with 256 << 20 = 268435456 bytes as the
    // fallback.
    if (m_options.maxDownloadBytes == 0)
        m_options.maxDownloadBytes = static_cast<uint64_t>(foundation::Settings::shared().integerValue("preview.maxDownloadBytes", 256ll << 20));
}

// Closing the byte sources wakes readers still blocked on a request. The download handlers hold
// the loader weakly, so a completion that arrives later finds nothing to call.
ZOWVideoSourceLoader::~ZOWVideoSourceLoader() {
    for (auto& task : m_launchedTasks.allValues())
        if (task)
            task->cancel();
    for (auto& [url, weak] : m_sources)
        if (auto source = weak.lock())
            source->close();
}

std::shared_ptr<ZOWStreamedBytes> ZOWVideoSourceLoader::byteSourceForSchemedURL(const std::string& schemedURL) {
    auto source = std::make_shared<ZOWStreamedBytes>(schemedURL, weak_from_this());
    const std::string url = ZOWSchemedURL::getOriginalURLWithSchemedURL(schemedURL, kZOWCustomScheme).value_or(schemedURL);
    // The table holds the sources weakly, so entries whose source is gone are swept out whenever a
    // new one is made.
    std::erase_if(m_sources, [](auto& entry) { return entry.second.expired(); });
    m_sources.emplace(url, source);
    // A source that joins a download under way starts with the bytes and length known so far
    // instead of waiting for the next piece.
    if (auto item = m_processingItems.objectForKey(url))
        source->update(static_cast<int64_t>((*item)->receivedData.size()), (*item)->response ? announcedLength(*(*item)->response) : -1, 0);
    return source;
}

bool ZOWVideoSourceLoader::resourceLoaderShouldWaitForLoadingOfRequestedResource(const std::string& schemedURL,
                                                                                  const ZOWLoadingRequestPtr& request) {
    // A read given up before it got here (its asset was closed) starts nothing.
    if (request->isCancelled())
        return true;
    const std::string url = ZOWSchemedURL::getOriginalURLWithSchemedURL(schemedURL, kZOWCustomScheme).value_or(schemedURL);
    auto item = m_processingItems.objectForKey(url).value_or(nullptr);
    if (!item) {
        item = std::make_shared<ZOWVideoSourceItem>();
        m_processingItems.setObject(item, url);
    }
    item->requests.push_back(request);
    // A task is already there when the download is running or queued; the new request then just
    // joins it.
    if (!item->task)
        item->task = launchTaskWithURL(url);
    // The range may already be in receivedData, in which case the request is answered right here
    // without waiting for more data.
    processRequestWithURL(url);
    return true;
}

// Just the request is dropped. The download goes on without it, so the file can still be completed
// and cached.
void ZOWVideoSourceLoader::resourceLoaderDidCancelLoadingRequest(const std::string& schemedURL, const ZOWLoadingRequestPtr& request) {
    const std::string url = ZOWSchemedURL::getOriginalURLWithSchemedURL(schemedURL, kZOWCustomScheme).value_or(schemedURL);
    if (auto item = m_processingItems.objectForKey(url))
        std::erase((*item)->requests, request);
}

sys::TaskHandlePtr ZOWVideoSourceLoader::launchTaskWithURL(const std::string& sourceURL) {
    if (auto running = m_launchedTasks.objectForKey(sourceURL))
        return *running;
    const std::string host = hostKey(sourceURL);
    if (m_activeByHost.count(host)) {
        // The host's one connection is busy: this download starts after it.
        auto waiting = std::make_shared<sys::TaskHandle>();
        // This placeholder handle marks the address as launched, so further requests do not queue
        // it twice. startDownload puts the real task in its place.
        m_launchedTasks.setObject(waiting, sourceURL);
        m_waitingByHost[host].push_back(sourceURL);
        return waiting;
    }
    startDownload(sourceURL);
    return m_launchedTasks.objectForKey(sourceURL).value_or(nullptr);
}

void ZOWVideoSourceLoader::startDownload(const std::string& sourceURL) {
    // Marks the host as busy; the entry stays until didComplete for this same address removes it.
    m_activeByHost[hostKey(sourceURL)] = sourceURL;
    sys::HttpRequest request;
    request.url = sourceURL;
    request.timeoutSeconds = m_options.requestTimeoutSeconds;
    request.redirects = sys::RedirectPolicy::Follow;
    request.maxResponseBytes = m_options.maxDownloadBytes;
    std::weak_ptr<ZOWVideoSourceLoader> weak = weak_from_this();
    sys::HttpStreamHandlers handlers;
    handlers.response = [weak, sourceURL](const sys::HttpResponse& head) {
        if (auto self = weak.lock())
            self->didReceiveResponse(sourceURL, head);
    };
    handlers.data = [weak, sourceURL](std::string bytes) {
        if (auto self = weak.lock())
            self->didReceiveData(sourceURL, std::move(bytes));
    };
    handlers.completion = [weak, sourceURL](foundation::Result<sys::HttpResponse> result) {
        if (auto self = weak.lock())
            self->didComplete(sourceURL, std::move(result));
    };
    auto task = m_options.http->stream(std::move(request), std::move(handlers));
    m_launchedTasks.setObject(task, sourceURL);
    // A download that waited in the queue still has its placeholder in the item; didComplete must
    // hand the delegate the real task.
    if (auto item = m_processingItems.objectForKey(sourceURL))
        (*item)->task = task;
    foundation::logMessage("launch download task : " + sys::redactedURL(sourceURL));
}

void ZOWVideoSourceLoader::stopLoadingURL(const std::string& sourceURL) {
    foundation::logMessage("stop loading url");
    auto task = m_launchedTasks.objectForKey(sourceURL);
    if (!task || !*task)
        return;
    foundation::logMessage("canel loading task : " + sys::redactedURL(sourceURL));
    // A queued download has no transfer that could report its end, so the cancelled completion is
    // posted by hand. It runs later on the main queue, after this call has returned, and does the
    // usual clean-up and delegate call.
    for (auto& [host, queue] : m_waitingByHost) {
        auto it = std::find(queue.begin(), queue.end(), sourceURL);
        if (it == queue.end())
            continue;
        queue.erase(it);
        std::weak_ptr<ZOWVideoSourceLoader> weak = weak_from_this();
        dispatch::asyncMain([weak, sourceURL] {
            if (auto self = weak.lock())
                self->didComplete(sourceURL, downloadError(sys::kURLErrorCancelled, "The request was cancelled"));
        });
        return;
    }
    (*task)->cancel();
}

void ZOWVideoSourceLoader::fillInContentInformation(ZOWLoadingRequest& request, const ZOWVideoSourceItem& item) {
    if (!item.response)
        return;
    ZOWLoadingRequest::ContentInformation info;
    info.contentType = item.response->header("Content-Type");
    // Ranges are cut from receivedData, not fetched one by one from the server, so this does not
    // depend on the response.
    info.byteRangeAccessSupported = true;
    info.contentLength = announcedLength(*item.response);
    request.setContentInformation(std::move(info));
}

bool ZOWVideoSourceLoader::respondWithDataForRequest(ZOWLoadingRequest& request, const ZOWVideoSourceItem& item) {
    auto range = ZOWRespondRange(request.requestedOffset(), request.requestedLength(), request.currentOffset(),
                                 static_cast<int64_t>(item.receivedData.size()));
    if (range.length > 0)
        request.respondWithData(item.receivedData.data() + range.start, static_cast<size_t>(range.length));
    return range.answered;
}

void ZOWVideoSourceLoader::processRequestWithURL(const std::string& sourceURL) {
    auto item = m_processingItems.objectForKey(sourceURL).value_or(nullptr);
    if (!item)
        return;
    // Answered and cancelled requests are collected first and erased after the loop, as erasing
    // inside it would invalidate the iteration.
    std::vector<ZOWLoadingRequestPtr> done;
    for (auto& request : item->requests) {
        if (request->isCancelled()) {
            done.push_back(request);
            continue;
        }
        fillInContentInformation(*request, *item);
        if (respondWithDataForRequest(*request, *item)) {
            if (!request->isFinished())
                request->finishLoading();
            done.push_back(request);
        }
    }
    std::erase_if(item->requests, [&](auto& r) { return std::find(done.begin(), done.end(), r) != done.end(); });
}

void ZOWVideoSourceLoader::publish(const std::string& sourceURL, const ZOWVideoSourceItem* item, int ended) {
    int64_t available = item ? static_cast<int64_t>(item->receivedData.size()) : 0;
    int64_t length = item && item->response ? announcedLength(*item->response) : -1;
    auto range = m_sources.equal_range(sourceURL);
    for (auto it = range.first; it != range.second; ++it)
        if (auto source = it->second.lock())
            source->update(available, length, ended);
}

void ZOWVideoSourceLoader::didReceiveResponse(const std::string& sourceURL, const sys::HttpResponse& head) {
    foundation::logMessage("did receive responce");
    auto item = m_processingItems.objectForKey(sourceURL).value_or(nullptr);
    if (!item)
        return;
    // Byte offsets count from the start of this response's body, so anything held from before is
    // dropped.
    item->receivedData.clear();
    item->response = head;
    processRequestWithURL(sourceURL);
    publish(sourceURL, item.get(), 0);
}

void ZOWVideoSourceLoader::didReceiveData(const std::string& sourceURL, std::string bytes) {
    auto item = m_processingItems.objectForKey(sourceURL).value_or(nullptr);
    if (!item)
        return;
    item->receivedData += bytes;
    processRequestWithURL(sourceURL);
    publish(sourceURL, item.get(), 0);
}

void ZOWVideoSourceLoader::didComplete(const std::string& sourceURL, foundation::Result<sys::HttpResponse> result) {
    auto item = m_processingItems.objectForKey(sourceURL).value_or(nullptr);
    // The handle is picked up before the tables are cleared below, because the delegate is given
    // it afterwards.
    sys::TaskHandlePtr task = item && item->task ? item->task : m_launchedTasks.objectForKey(sourceURL).value_or(nullptr);
    if (item)
        processRequestWithURL(sourceURL);
    const std::string received = item ? item->receivedData : std::string();
    std::optional<foundation::Error> failure;
    bool cancelled = false;
    bool cacheable = false;
    if (!result.ok()) {
        cancelled = result.error().domain == sys::kURLErrorDomain && result.error().code == sys::kURLErrorCancelled;
        failure = result.error();
    } else if (result->status < 200 || result->status > 299) {
        failure = downloadError(sys::kURLErrorBadServerResponse, "The server answered with status " + std::to_string(result->status));
    } else {
        // With 1000 bytes announced and 900 received the download has failed. With no usable
        // announced length (-1) the end cannot be checked, and the download counts as a success.
        int64_t announced = item && item->response ? announcedLength(*item->response) : -1;
        if (announced >= 0 && announced != static_cast<int64_t>(received.size()))
            failure = downloadError(sys::kURLErrorNetworkConnectionLost, "The download ended before its announced length");
        long status = item && item->response ? item->response->status : result->status;
        // Caching asks for more than success: the size must equal the announced one, so a download
        // without an announced length reaches the delegate but not the cache.
        cacheable = (status == 200 || status == 206) && announced == static_cast<int64_t>(received.size());
    }
    // Nothing waits for an answer any more: the ended download gives what it held, a failed
    // one gives the error.
    if (item) {
        for (auto& request : item->requests) {
            if (failure)
                request->finishLoadingWithError(*failure);
            else
                request->finishLoading();
        }
        item->requests.clear();
    }
    publish(sourceURL, item.get(), failure ? 2 : 1);
    // Both tables and the host's slot are cleared before the delegate is called, so a callback
    // that asks for the same address again gets a new download, not the ended one.
    m_launchedTasks.removeObjectForKey(sourceURL);
    m_processingItems.removeObjectForKey(sourceURL);
    const std::string host = hostKey(sourceURL);
    // A queued download that was cancelled also ends here while another address holds the host;
    // that one's slot must stay.
    if (auto it = m_activeByHost.find(host); it != m_activeByHost.end() && it->second == sourceURL)
        m_activeByHost.erase(it);

    auto delegate = m_delegate.lock();
    if (cancelled) {
        foundation::logMessage("Download canceled");
        if (delegate)
            delegate->sourceLoaderTaskDidCancel(*this, task);
    } else if (failure) {
        foundation::logMessage(failure->message);
        if (delegate)
            delegate->sourceLoaderTaskDidFailedWithError(*this, task, *failure);
    } else {
        foundation::logMessage("Download complete");
        if (delegate)
            delegate->sourceLoaderTaskDidSuccessWithData(*this, task, received);
        if (cacheable)
            m_options.cache->cacheVideoWithData(received, sourceURL);
    }
    startNextForHost(host);
}

void ZOWVideoSourceLoader::startNextForHost(const std::string& host) {
    // The host can be busy again if the delegate's callback started a download on it, or if a
    // queued one was cancelled while another still runs. The queue then waits for that one's
    // completion.
    if (m_activeByHost.count(host))
        return;
    auto it = m_waitingByHost.find(host);
    while (it != m_waitingByHost.end() && !it->second.empty()) {
        // Copied out, since pop_front destroys the string in the queue.
        std::string next = it->second.front();
        it->second.pop_front();
        if (m_processingItems.objectForKey(next)) {
            startDownload(next);
            return;
        }
        // An address whose item is gone is skipped. Its placeholder goes too, or launchTaskWithURL
        // would keep returning it and the address would not be downloaded.
        m_launchedTasks.removeObjectForKey(next);
    }
}
