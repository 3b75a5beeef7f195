#pragma once
// Requests for the data of photo-library assets: a photo's encoded bytes and a video as something
// a movie can be made from. Every request takes options (network access, a progress handler),
// answers once through its handler on the main queue and has an identifier by which it can be
// cancelled.
//
// The library on the user's folders (`LibraryAssetRequests`) holds every asset locally: it reads
// the file on a worker and answers at once, never asks the network and reports no progress. A
// library whose items may first have to be downloaded (a cloud library) answers a request without
// network access with `inCloud` set and no data; with network access it reports progress on a
// worker thread while it downloads. Such a library may also answer a video request with a
// composed asset (slow motion and other edited videos): pieces of source movies, each played over
// a time of its own, that must be exported to a plain movie before use.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "foundation/Time.hpp"
#include "system/PhotoAssets.hpp"

namespace sys {

class PhotoLibrary;

using PhotoAssetRequestID = int32_t;
// No request (never handed out).
inline constexpr PhotoAssetRequestID kInvalidPhotoAssetRequestID = 0;

struct PhotoAssetRequestOptions {
    // Whether the library may download an item that is not held locally.
    bool networkAccessAllowed { false };
    // Download progress, 0 to 1, on a worker thread. Setting stop ends the request: its handler
    // then reports `cancelled`.
    std::function<void(double progress, bool& stop)> progressHandler;
};

// What a request's handler learns besides the data.
struct PhotoAssetRequestInfo {
    // The request was cancelled (by cancelRequest or by its progress handler); no data.
    bool cancelled { false };
    // The item lies in the cloud and network access was not allowed; no data.
    bool inCloud { false };
    // Why no data came. Its domain and code are the library's; `underlying` holds the cause (a
    // cloud library reports a failed connection as an underlying error of code 3, and a full
    // disk as code 256).
    std::optional<foundation::Error> error;
    // Images: how the stored pixels must be turned to be upright, in the platform's codes (0 up,
    // 1 down, 2 left, 3 right, 4..7 their mirrored forms), from the file's EXIF orientation.
    int orientation { 0 };
};

// One piece of a composed video: sourceRange of the movie at sourcePath, played over duration
// (longer than the range for slow motion).
struct ComposedVideoSegment {
    std::string sourcePath;
    foundation::TimeRange sourceRange;
    foundation::Time duration;
};

// A video made of pieces of source movies laid end to end; its sound is played at audioVolume.
struct ComposedVideo {
    std::vector<ComposedVideoSegment> segments;
    float audioVolume { 1.0f };
    // The sum of the segments' durations.
    foundation::Time duration() const;
};

// The answer to a video request: a plain movie file that can be used where it lies, or a
// composed video that must be exported first.
struct PhotoVideoAsset {
    enum class Kind { MovieFile, Composed };
    Kind kind { Kind::MovieFile };
    std::string path;           // MovieFile: the movie
    ComposedVideo composition;  // Composed: its pieces
    bool isComposed() const { return kind == Kind::Composed; }
};

class PhotoAssetRequests {
public:
    using ImageDataHandler = std::function<void(const std::optional<std::string>& data, const PhotoAssetRequestInfo& info)>;
    using VideoHandler = std::function<void(const std::optional<PhotoVideoAsset>& video, const PhotoAssetRequestInfo& info)>;

    virtual ~PhotoAssetRequests() = default;

    // The library's requests: the app's `LibraryAssetRequests` over PhotoLibrary::shared(), unless
    // a test put another in place (none puts the library's back).
    static std::shared_ptr<PhotoAssetRequests> shared();
    static void setSharedForTesting(std::shared_ptr<PhotoAssetRequests> requests);

    // The encoded bytes of an image asset. The handler runs once, on the main queue, after this
    // returns.
    virtual PhotoAssetRequestID requestImageData(const PhotoAsset& asset, const PhotoAssetRequestOptions& options,
                                                 ImageDataHandler handler) = 0;
    // The movie of a video asset. Asking for the video of an image gives no video and no error.
    // The handler runs once, on the main queue, after this returns.
    virtual PhotoAssetRequestID requestVideo(const PhotoAsset& asset, const PhotoAssetRequestOptions& options, VideoHandler handler) = 0;
    // Ends a running request: its handler reports `cancelled` (unless it has already run). An
    // unknown or finished identifier is ignored.
    virtual void cancelRequest(PhotoAssetRequestID requestID) = 0;

protected:
    // Identifiers unique across every request of the process, from 1.
    static PhotoAssetRequestID nextRequestID();
};

// The library on the user's folders: each asset's file is read on a worker; the answer comes on
// the main queue. The file must still be an image or movie under one of the library's folders
// (not reached through a link out of it); otherwise the answer is an error of the POSIX domain
// (ENOENT). Image files above kMaxImageDataBytes are refused (EFBIG).
class LibraryAssetRequests : public PhotoAssetRequests {
public:
    static constexpr uint64_t kMaxImageDataBytes = 512ull << 20;

    explicit LibraryAssetRequests(std::shared_ptr<PhotoLibrary> library);

    PhotoAssetRequestID requestImageData(const PhotoAsset& asset, const PhotoAssetRequestOptions& options, ImageDataHandler handler) override;
    PhotoAssetRequestID requestVideo(const PhotoAsset& asset, const PhotoAssetRequestOptions& options, VideoHandler handler) override;
    void cancelRequest(PhotoAssetRequestID requestID) override;

private:
    // Shared with the running requests, which may outlive this object.
    struct State;
    std::shared_ptr<State> m_state;
};

// The EXIF orientation of JPEG bytes (1..8), 1 when there is none or the bytes are no JPEG.
int exifOrientationOfImageData(const std::string& data);
// The platform's orientation code (0..7) of an EXIF orientation value; 0 for anything else.
int imageOrientationForExif(int exifOrientation);

}  // namespace sys
