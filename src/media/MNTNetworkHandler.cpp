/*
 * Fetches images through a disk cache, downloads stock videos to a fixed file and exports songs as
 * AAC. An image is looked up under its encoded address first; only a miss goes to the network, and
 * only a response that decodes is stored. Videos and songs are first written under a unique
 * temporary name and then moved into place, so the final name does not hold a half-written file.
 * The cache override is shared behind a mutex, while the video task slot relies on staying on the
 * main thread.
 */
#include "media/MNTNetworkHandler.hpp"

#include <cmath>
#include <mutex>

#include "av/Asset.hpp"
#include "av/AssetReader.hpp"
#include "av/AssetWriter.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Settings.hpp"
#include "model/MNTConstants.hpp"
#include "system/HttpClient.hpp"

namespace {

constexpr long kURLErrorCannotDecodeContentData = -1016;
// 20 x 2^20 = 20,971,520 bytes, used when the settings give no limit.
constexpr int64_t kDefaultImageBytes = 20ll << 20;

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<sys::DiskCache>& cacheOverride() {
    static std::shared_ptr<sys::DiskCache> cache;
    return cache;
}

// Returns an owning pointer, so a request already using a cache keeps it alive after setImageCache
// replaces it.
std::shared_ptr<sys::DiskCache> imageCache() {
    std::lock_guard lock(cacheMutex());
    return cacheOverride() ? cacheOverride() : sys::DiskCache::shared();
}

// Main thread only: the task of the most recent video download.
sys::TaskHandlePtr& videoSlot() {
    static sys::TaskHandlePtr slot;
    return slot;
}

foundation::Error notAnImage(const std::string& url) {
    return foundation::Error(sys::kURLErrorDomain, kURLErrorCannotDecodeContentData,
                             "The response from " + sys::redactedURL(url) + " is not a picture");
}

// Content types the image reader takes, "image/jpg" among them.
bool isImageType(std::string type) {
    // Parameters, trailing spaces and case are dropped before the comparison: "Image/PNG ; q=1"
    // becomes "image/png". An empty type is refused.
    if (auto semicolon = type.find(';'); semicolon != std::string::npos)
        type.resize(semicolon);
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    for (auto& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type == "image/png" || type == "image/jpeg" || type == "image/jpg";
}

// Goes from the cheapest test to the dearest: transport error, status, content type, then the
// decoding itself. A type that claims to be a picture is not enough; bytes that do not decode give
// the same error as a wrong type.
foundation::Result<draw::ImagePtr> decodeResponse(const foundation::Result<sys::HttpResponse>& result,
                                                  const std::string& url) {
    if (!result.ok())
        return result.error();
    if (result->status < 200 || result->status > 299)
        return foundation::Error(sys::kURLErrorDomain, sys::kURLErrorBadServerResponse,
                                 "The server answered with status " + std::to_string(result->status));
    if (!isImageType(result->header("Content-Type")))
        return notAnImage(url);
    auto image = draw::decodeImage(result->body);
    if (!image.ok())
        return notAnImage(url);
    return image.value();
}

// Reads the first audio track as PCM and writes it through an AAC writer; blocking.
foundation::Status writeSongTo(const std::string& source, const std::string& temporary) {
    auto asset = av::URLAsset::make(source);
    if (!asset)
        return foundation::Error("MNTNetworkHandler", 1, "The song could not be opened");
    auto tracks = asset->tracksWithMediaType(av::MediaType::Audio);
    if (tracks.empty())
        return foundation::Error("MNTNetworkHandler", 2, "The song has no sound to export");
    auto reader = av::AssetReader::make(asset);
    if (!reader.ok())
        return reader.error();
    // Every source is converted to 44.1 kHz stereo 16-bit samples, matching the rate and channel
    // count the AAC input is set up with.
    av::ReaderOutputSettings pcm;
    pcm.sampleRate = 44100;
    pcm.channels = 2;
    pcm.sampleFormat = av::SampleFormat::Int16;
    auto output = av::AssetReaderTrackOutput::make(tracks.front(), pcm);
    reader.value()->addOutput(output);
    auto writer = av::AssetWriter::make(temporary, av::FileType::AppleM4A);
    if (!writer.ok())
        return writer.error();
    auto input = av::AssetWriterInput::makeAudio(av::AudioOutputSettings { 44100, 2, 192000 });
    writer.value()->addInput(input);
    // The output and input are attached before reading and writing start; both classes take no
    // additions afterwards.
    if (!reader.value()->startReading())
        return reader.value()->error().value_or(foundation::Error("MNTNetworkHandler", 3, "The song could not be read"));
    if (!writer.value()->startWriting())
        return writer.value()->error().value_or(foundation::Error("MNTNetworkHandler", 4, "The song could not be written"));
    writer.value()->startSessionAtSourceTime(av::Time::zero());
    while (auto sample = output->copyNextSampleBuffer()) {
        // A refused sample ends the export at once; the writer is cancelled so that it does not
        // complete a truncated song.
        if (!input->appendSampleBuffer(*sample)) {
            writer.value()->cancelWriting();
            return writer.value()->error().value_or(foundation::Error("MNTNetworkHandler", 4, "The song could not be written"));
        }
    }
    // The loop ends both at the end of the track and on a read error, so the status must be
    // checked here, or a song cut short would be finished as if whole.
    if (reader.value()->status() == av::AssetReaderStatus::Failed) {
        writer.value()->cancelWriting();
        return reader.value()->error().value_or(foundation::Error("MNTNetworkHandler", 3, "The song could not be read"));
    }
    // The input has to be marked as finished before the writer can close the file.
    input->markAsFinished();
    if (writer.value()->finishWritingAndWait() != av::AssetWriterStatus::Completed)
        return writer.value()->error().value_or(foundation::Error("MNTNetworkHandler", 4, "The song could not be written"));
    return foundation::success();
}

// The song goes to a temporary file beside the target and replaces it only when whole, so a
// failed export keeps what was there.
foundation::Status writeSongAsM4A(const std::string& source, const std::string& target) {
    // Being in the target's own folder keeps the final move on one volume, where it need not copy
    // the data.
    std::string temporary =
        foundation::files::uniqueTemporaryPath(foundation::files::parentPath(target), ".song-", ".m4a");
    auto written = writeSongTo(source, temporary);
    if (written.ok())
        written = foundation::files::moveItem(temporary, target);
    // Covers a failed export and a failed move alike; the result of the removal is ignored so that
    // the first error is the one returned.
    if (!written.ok())
        (void)foundation::files::removeItem(temporary);
    return written;
}

}  // namespace

std::shared_ptr<MNTNetworkHandler> MNTNetworkHandler::sharedManager() {
    // Allocated once and never destroyed, so it remains usable while other static objects are torn
    // down at exit.
    static auto* handler = new std::shared_ptr<MNTNetworkHandler>(std::make_shared<MNTNetworkHandler>());
    return *handler;
}

void MNTNetworkHandler::setImageCache(std::shared_ptr<sys::DiskCache> cache) {
    std::lock_guard lock(cacheMutex());
    cacheOverride() = std::move(cache);
}

std::string MNTNetworkHandler::imageCacheKey(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string key;
    // Going through unsigned char keeps bytes above 127 from becoming negative, which would break
    // both std::isalnum and the index into hex.
    for (unsigned char c : url) {
        // The test against 0x80 keeps a locale from counting higher bytes as letters. For "a/b"
        // the slash, 0x2F, gives hex[2] and hex[15], so the key is "a%2Fb".
        if (std::isalnum(c) && c < 0x80) {
            key.push_back(static_cast<char>(c));
        } else {
            key.push_back('%');
            key.push_back(hex[c >> 4]);
            key.push_back(hex[c & 15]);
        }
    }
    return key;
}

draw::ImagePtr MNTNetworkHandler::isImageCachedForURL(const std::string& url) {
    auto bytes = imageCache()->read(imageCacheKey(url));
    if (!bytes)
        return nullptr;
    auto image = draw::decodeImage(*bytes);
    // A stored entry that no longer decodes counts as a miss, so getImageFromURL fetches the image
    // again.
    return image.ok() ? image.value() : nullptr;
}

void MNTNetworkHandler::getImageFromURL(const std::string& url, int32_t cacheDurationInDays, ImageCompletion completion,
                                        double timeoutSeconds) {
    if (auto cached = isImageCachedForURL(url)) {
        if (completion)
            completion(cached, std::nullopt);
        return;
    }
    sys::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    // The lower bound of 1 stops a negative setting from turning into an enormous limit when it is
    // cast to unsigned.
    request.maxResponseBytes = static_cast<uint64_t>(
        std::max<int64_t>(1, foundation::Settings::shared().integerValue("images.maxBytes", kDefaultImageBytes)));
    sys::HttpClient::shared()->send(request, [url, cacheDurationInDays, completion](foundation::Result<sys::HttpResponse> result) {
        auto image = decodeResponse(result, url);
        if (!image.ok()) {
            if (completion)
                completion(nullptr, image.error());
            return;
        }
        (void)imageCache()->store(imageCacheKey(url), result->body, double(cacheDurationInDays) * 86400.0);
        // The cache write's result is ignored: the caller gets its image even when it could not be
        // stored, and the next call simply fetches it again.
        if (completion)
            completion(image.value(), std::nullopt);
    });
}

void MNTNetworkHandler::getVideoFromURL(const std::string& url, VideoProgress progress, VideoCompletion completion) {
    std::string folder = MNTConstants::getApplicationTempDirectory();
    // The previous video is removed before the new transfer begins, so a path handed out earlier
    // stops being valid at this call.
    std::string path = NRVStringWithFormat("%s/%s%s", folder.c_str(), "downloadedTempFile", ".mov");
    (void)foundation::files::createDirectory(folder);
    (void)foundation::files::removeItem(path);
    // Each download streams into a file of its own, so one started after it cannot mix its bytes
    // in; the finished one takes the fixed name.
    std::string own = foundation::files::uniqueTemporaryPath(folder, "downloadedTempFile-", ".mov");
    sys::HttpRequest request;
    request.url = url;
    request.downloadFilePath = own;
    request.maxResponseBytes = static_cast<uint64_t>(
        std::max<int64_t>(1, foundation::Settings::shared().integerValue("stock.maxVideoBytes", 2ll << 30)));
    auto task = sys::HttpClient::shared()->send(
        request,
        [own, path, completion](foundation::Result<sys::HttpResponse> result) {
            if (!result.ok()) {
                if (completion)
                    completion(std::nullopt, result.error());
                return;
            }
            // The caller is told the fixed path only after the move has succeeded; otherwise the
            // download's own file is deleted and the move's error is passed on.
            if (auto moved = foundation::files::moveItem(own, path); !moved.ok()) {
                (void)foundation::files::removeItem(own);
                if (completion)
                    completion(std::nullopt, moved.error());
                return;
            }
            if (completion)
                completion(path, std::nullopt);
        },
        [progress](const sys::HttpProgress& p) {
            // Without a known total there is no progress call at all, which also avoids dividing
            // by zero. The percentage is cut, not rounded: 2 of 3 bytes report 66.
            if (progress && p.totalBytesToReceive > 0)
                progress(static_cast<int32_t>(double(p.receivedBytes) / double(p.totalBytesToReceive) * 100.0));
        });
    // Overwrites the handle of an earlier download, so cancelling reaches just the newest one.
    videoSlot() = task;
}

void MNTNetworkHandler::cancelGetVideoFromURL() {
    if (auto task = videoSlot())
        task->cancel();
}

void MNTNetworkHandler::saveMusicFromURL(const std::string& source, const std::string& target, SaveCompletion completion) {
    // The export blocks until the file is written, so it runs on a background queue and only its
    // result returns to the main thread.
    foundation::dispatch::globalQueue()->async([source, target, completion] {
        auto written = writeSongAsM4A(source, target);
        foundation::dispatch::asyncMain([written, completion] {
            if (!completion)
                return;
            if (written.ok())
                completion(true, std::nullopt);
            else
                completion(false, written.error());
        });
    });
}
