#pragma once
// Composed library videos (slow motion and other edited videos) made into plain movies: the
// pieces of their source movies laid end to end on one video and one audio track, each piece
// stretched or squeezed to its own duration, exported by the engine's composition export.
#include <functional>
#include <optional>
#include <string>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "foundation/Error.hpp"
#include "system/PhotoAssetRequests.hpp"

class MNTComposedVideoExport {
public:
    using URLCompletion = std::function<void(const std::optional<std::string>& url, const std::optional<foundation::Error>& error)>;

    struct Composition {
        av::MutableCompositionPtr composition;
        av::AudioMixPtr audioMix;  // the video's volume on its audio track; none without sound
        foundation::Time duration;
    };

    // "<temporary folder>/slomoTempFile.mov".
    static std::string slomoTempFilePath();

    // The composition of the video. A piece whose movie cannot be read or has no picture, an
    // empty or non-positive range or duration, or no piece at all gives an error.
    static foundation::Result<Composition> compositionForComposedVideo(const sys::ComposedVideo& video);

    // Exports the video to path (a file there is replaced) with no video composition and an
    // empty progress block, through the engine's composition export. The completion runs once, on
    // the main queue: the path, or the error (the composition's, or the export's). Only one
    // engine export runs at a time: the caller waits for one before it starts the next. Called on
    // the main thread.
    static void exportComposedVideo(const sys::ComposedVideo& video, URLCompletion completion,
                                    const std::string& path = slomoTempFilePath());
};
