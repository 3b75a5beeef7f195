#pragma once
// The project's looping overlay on the overlay track of its composition.
#include <memory>

#include "model/MNTVideoProject.hpp"

class MNTOverlayClip;

class MNTOverlayTrack {
public:
    // Replaces the overlay (or removes it with none). The new file is copied into the project
    // first; the old overlay goes only once that copy succeeded. Completion on the main queue.
    static void setOverlayClip(const std::shared_ptr<MNTVideoProject>& project, const std::shared_ptr<MNTOverlayClip>& clip, MNTErrorCompletion completion);
    // Places the clip on the overlay track, repeated over the project's length, and makes it the
    // project's overlay; with none, places the project's current overlay again.
    static void addOverlay(const std::shared_ptr<MNTVideoProject>& project, const std::shared_ptr<MNTOverlayClip>& clip, MNTErrorCompletion completion);
    // Empties the overlay track, deletes the project's copy of the overlay file, clears the overlay.
    static void removeOverlayClips(const std::shared_ptr<MNTVideoProject>& project);
    static void removeTimeRangesFromOverlayVideoCompositionTrack(const std::shared_ptr<MNTVideoProject>& project);
};
