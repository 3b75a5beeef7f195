/*
 * Reports one share of a project as a series of analytics events. logEventWithType sends the
 * sharing type first, then an event per clip that carries the needed names, and last two summaries
 * of the project and its clip counts. The helpers above it turn raw values into fixed texts, so
 * that reports group well. Nothing in the project is changed.
 */
#include "app/MNTShareStatistics.hpp"

#include <cmath>
#include <cstdio>

#include "app/MNTAnalyticsManager.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"

namespace share_statistics {

namespace {

constexpr const char* kBlank = "Blank";

std::string orBlank(const std::string& value) { return value.empty() ? kBlank : value; }

// Whole values print without decimals and others in short form: 16 gives "16" and 1.91 gives
// "1.91". Infinity and NaN go to the second branch.
std::string number(double value) {
    char text[64];
    if (std::isfinite(value) && value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string durationBucket(double d) {
    static const struct {
        double below;
        const char* name;
    } buckets[] = { { 5, "0 - 5 Seconds" },       { 10, "5 - 10 Seconds" },     { 15, "10 - 15 Seconds" },  { 30, "15 - 30 Seconds" },
                    { 45, "30 - 45 Seconds" },    { 60, "45 - 60 Seconds" },    { 90, "60 - 90 Seconds" },  { 120, "90 - 120 Seconds" },
                    { 180, "120 - 180 Seconds" }, { 240, "180 - 240 Seconds" }, { 300, "240 - 300 Seconds" } };
    // The table must stay in ascending order, because the first bound above the duration wins. A
    // duration of 5 is not below 5 and lands in "5 - 10 Seconds"; 300 or more, and NaN, fall
    // through to the last text.
    for (const auto& bucket : buckets)
        if (d < bucket.below)
            return bucket.name;
    return "More than 300 Seconds";
}

std::string animationName(int code) {
    static const char* names[] = { "Fade", "ScaleUp", "ScaleDown", "SlideLeft", "SlideRight", "SlideUp", "SlideDown" };
    // Codes start at 1 and the table at 0, so code 4 reads index 3, "SlideLeft". The range test
    // keeps 0 and unknown codes off the array.
    return code >= 1 && code <= 7 ? names[code - 1] : "None";
}

void logEventWithType(const MNTVideoProject& project, const std::string& type) {
    auto& analytics = MNTAnalyticsManager::sharedManager();
    analytics.logEvent("Share Screen Sharing Type", { { "Sharing Type", type } });

    // The clip lists are kept in locals because their sizes are reported again at the end. Entries
    // are used without a null test, unlike the transitions below.
    auto videoClips = project.videoClips();
    for (const auto& clip : videoClips) {
        double seconds = clip->duration().seconds();
        char range[64];
        // The range is the whole seconds around the duration: 2.3 gives "2 - 3 Seconds", and an
        // exact 3 gives "3 - 3 Seconds".
        std::snprintf(range, sizeof range, "%d - %d Seconds", int(std::floor(seconds)), int(std::ceil(seconds)));
        analytics.logEvent("Share Screen Shared Video Video Clip",
                           { { "Clip Duration", range }, { "Clip Type", clip->isCreatedFromImage() ? "Image" : "Video" } });
    }
    auto soundClips = project.soundFXClips();
    // A clip without a name or product id sends no event, yet it still counts in the "Sound Effect
    // Clip Count" below. Music and video effects follow the same rule.
    for (const auto& clip : soundClips)
        if (!clip->name().empty() && !clip->productID().empty())
            analytics.logEvent("Share Screen Shared Video Sound Effect Clip",
                               { { "Sound Effect Name", clip->name() }, { "Sound Effect Pack", clip->productID() } });
    auto musicClips = project.musicClips();
    for (const auto& clip : musicClips) {
        int source = clip->musicClipSourceType();
        // Source types other than 1 and 2 are left out, which is why the two-way choice of
        // "Bundle" or "iTunes" below is enough.
        if (!clip->name().empty() && !clip->productID().empty() && (source == 1 || source == 2))
            analytics.logEvent("Share Screen Shared Video Music Clip", { { "Music Name", clip->name() },
                                                                         { "Music Pack", clip->productID() },
                                                                         { "Music Media From", source == 1 ? "Bundle" : "iTunes" } });
    }
    auto effectClips = project.videoFXclips();
    for (const auto& clip : effectClips)
        if (!clip->name().empty() && !clip->productID().empty())
            analytics.logEvent("Share Screen Shared Video Video Effect Clip",
                               { { "Video Effect Name", clip->name() }, { "Video Effect Pack", clip->productID() } });
    // Unlike the other counts this one covers just the reported transitions, so empty slots and
    // unnamed transitions do not raise it.
    int transitionCount = 0;
    for (const auto& [key, clip] : project.transitionClips()) {
        auto item = clip ? clip->transition() : nullptr;
        if (!item || item->name().empty())
            continue;
        analytics.logEvent("Share Screen Shared Video Video Transition Clip", { { "Video Transition Name", item->name() } });
        ++transitionCount;
    }
    auto textClips = project.textClips();
    for (const auto& clip : textClips)
        analytics.logEvent("Share Screen Shared Video Text Clip", { { "Font Name", orBlank(clip->fontName()) },
                                                                    { "AnimateIn Type", animationName(clip->animateInType()) },
                                                                    { "AnimateOut Type", animationName(clip->animateOutType()) } });

    // A project without a canvas ratio, or with fewer than two units, reports "Blank"; units 16
    // and 9 give "16:9".
    std::string ratio = kBlank;
    if (auto canvas = project.canvasRatio(); canvas && canvas->ratioUnitsArray().size() >= 2)
        ratio = number(canvas->ratioUnitsArray()[0]) + ":" + number(canvas->ratioUnitsArray()[1]);
    char resolution[64];
    // The height alone names the resolution, so 1920 by 1080 is sent as "1080P".
    std::snprintf(resolution, sizeof resolution, "%.0fP", project.renderResolution().height);
    auto overlayClip = project.overlayClip();
    // An overlay clip that holds no overlay is reported as "No Overlay", the same as having no
    // clip.
    bool hasOverlay = overlayClip && overlayClip->overlay();
    auto filterClip = project.videoFilterClip();
    // Three cases are kept apart: no filter clip gives "No Filter", a clip without a filter or
    // with an unnamed one gives "Blank", and otherwise the filter's name is sent.
    std::string filter = "No Filter";
    if (filterClip)
        filter = filterClip->videoFilter() ? orBlank(filterClip->videoFilter()->name()) : kBlank;
    analytics.logEvent("Share Screen Shared Video", { { "Canvas Ratio", ratio },
                                                      { "Render Resolution", resolution },
                                                      { "Overlay Name", hasOverlay ? orBlank(overlayClip->name()) : "No Overlay" },
                                                      { "Overlay Pack Name", hasOverlay ? orBlank(overlayClip->productID()) : "No Overlay" },
                                                      { "Filter Name", filter },
                                                      { "Video Duration", durationBucket(project.duration().seconds()) } });
    analytics.logEvent("Share Screen Shared Video Clip Count", { { "Video Clip Count", std::to_string(videoClips.size()) },
                                                                 { "Sound Effect Clip Count", std::to_string(soundClips.size()) },
                                                                 { "Music Clip Count", std::to_string(musicClips.size()) },
                                                                 { "Video Effect Clip Count", std::to_string(effectClips.size()) },
                                                                 { "Text Clip Count", std::to_string(textClips.size()) },
                                                                 { "Transition Clip Count", std::to_string(transitionCount) } });
}

}  // namespace share_statistics
