#pragma once
// Movie file work of the engine: exporting a project's composition, trimming, cutting and
// splitting clip movies, re-exporting at another frame rate, reversing a movie, turning a picture
// into a short movie and grabbing frames. Class operations only; the state of the running
// operation lives in module-level slots (one export, cut or re-export at a time, one reverse at a
// time).
//
// Every movie is written to "<path>.part" by the media layer and renamed into place only when it
// is complete, so a failed or cancelled operation leaves nothing at its output path.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "av/ExportSession.hpp"
#include "av/PixelBuffer.hpp"
#include "av/VideoComposition.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"

namespace draw {
class Image;
}
namespace imaging {
class Image;
}
class MNTVideoClip;

// The user-defaults key of the project's overlay track identifier (kept when empty).
inline constexpr const char* kMNTOverlayTrackIDKey = "OverlayTrackID";

class MNTVideoHandler {
public:
    using URLCompletion = std::function<void(const std::optional<std::string>& url, const std::optional<foundation::Error>& error)>;
    using ClipCompletion = std::function<void(const std::shared_ptr<MNTVideoClip>& clip, const std::optional<foundation::Error>& error)>;
    using SplitCompletion = std::function<void(const std::shared_ptr<MNTVideoClip>& first, const std::shared_ptr<MNTVideoClip>& second,
                                               const std::optional<foundation::Error>& error)>;
    using FlagCompletion = std::function<void(bool success, const std::optional<foundation::Error>& error)>;
    using ProgressBlock = std::function<void(float fraction)>;

    // ---- Movie export ----

    // Writes the composition to a QuickTime movie at path with the highest-quality preset.
    // Progress is reported on the main queue every 0.25 s. The completion runs on the main queue
    // (at once on the calling thread for the two early failures: an old file that cannot be
    // removed, or too little free space); a cancelled export never completes. outputHeight picks
    // the free-space factor (360, 480, 720, else the 1080 factor); 0 takes the shorter side of the
    // video composition's render size.
    static void writeCompositionToPath(const std::string& path, const av::MutableCompositionPtr& composition,
                                       const av::VideoCompositionPtr& videoComposition, const av::AudioMixPtr& audioMix,
                                       const foundation::Time& duration, ProgressBlock progressBlock, URLCompletion completion,
                                       int outputHeight = 0);
    // Cancels the exporter of the running export, cut or frame-rate re-export (if any).
    static void cancelWriteCompositionToPath();
    // Removes the empty tracks (the overlay track excepted) with their layer instructions and
    // audio-mix parameters.
    static void removeEmptyTracksFromComposition(const av::MutableCompositionPtr& composition, const av::VideoCompositionPtr& videoComposition,
                                                 const av::AudioMixPtr& audioMix);
    // The progress timer's target: queues the stored progress block on the main queue.
    static void writeProgressBlockUpdate();

    // The free-space factor of an output height (2/9, 8/27, 4/9, 2/3).
    static float freeSpaceFactorForOutputHeight(int height);
    // The exporter in the shared slot (the running or last export, cut or re-export).
    static av::ExportSessionPtr currentExporter();
    // The free-space figure the export checks; tests replace it (none restores the disk's).
    static void setFreeDiskspaceProvider(std::function<uint64_t()> provider);

    // ---- Clip file operations ----

    // Writes [start, end) of the asset as a movie at path; completes on the main queue.
    static void trimAsset(const av::AssetPtr& asset, const std::string& path, const foundation::Time& start, const foundation::Time& end,
                          URLCompletion completion);
    // Times are on the clip's timeline (speed applied); the new clips use fixed temporary files.
    static void trimVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const foundation::Time& start, const foundation::Time& end,
                              ClipCompletion completion);
    static void splitVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const foundation::Time& time, SplitCompletion completion);
    static void cutVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const foundation::TimeRange& cutRange, ClipCompletion completion);
    // Re-exports the source with a fixed frame duration over [start, end) (end indefinite: to the
    // end of the video); on success the source file is deleted.
    static void changeFrameDurationTo(const foundation::Time& frameDuration, const std::string& sourcePath, const std::string& destinationPath,
                                      const foundation::Time& start, const foundation::Time& end, FlagCompletion completion);

    // A clip time as a time in the clip's movie (value divided by the speed factor, toward zero).
    static foundation::Time movieTimeForClipTime(const foundation::Time& time, double speedFactor);

    // ---- Reverse ----

    // Writes a time-reversed copy of the movie (picture and sound) to the temporary
    // "reversedTempFile.mov"; progress every 0.25 s; completion once on the main queue.
    static void reverseVideo(const std::string& sourcePath, ProgressBlock progressBlock, URLCompletion completion);
    static void reverseProgressBlockUpdate();

    // ---- Pictures ----

    // A movie of the picture at 30 fps for the duration (seconds), its longer side 1080.
    static void createVideoFromImageWithAssetWriter(const std::shared_ptr<const draw::Image>& image, const std::string& path, double duration,
                                                    URLCompletion completion);
    // The movie size for a picture of that pixel size.
    static foundation::Size movieSizeForImageSize(const foundation::Size& size);
    // A new 32-bit pixel buffer of the size (sides truncated) holding the picture.
    static av::PixelBufferPtr pixelBufferFromCGImage(const draw::Image& image, const foundation::Size& size);
    // The picture at the time, turned by the track's transform, at most the size; none on failure.
    static std::shared_ptr<const draw::Image> getUIImageOfVideoAsset(const av::AssetPtr& asset, const foundation::Time& time,
                                                                     const foundation::Size& size);
    static std::shared_ptr<const imaging::Image> getCIImageOfVideoAsset(const av::AssetPtr& asset, const foundation::Time& time,
                                                                        const foundation::Size& size);
    // The same, on a background thread: a failure completes there, a picture on the main queue.
    static void getImageOfVideoAsset(const av::AssetPtr& asset, const foundation::Time& time, const foundation::Size& size,
                                     std::function<void(const std::shared_ptr<const draw::Image>& image, const std::optional<foundation::Error>& error)> completion);
};
