/*
 * Builds small projects in memory from solid-colour movies and reads the colours back out of
 * rendered frames. ProjectBuilder gathers clips, and those with media also go into one shared
 * composition. Its commit step hands the lists to the project, writes the track table and makes
 * the video composition, and frameAt renders through a frame source created on first use. Main
 * clips, effects and transitions must therefore be added before commit, and commit must run before
 * the first frame is asked for. The constructor also sets the project on the shared project
 * handler, so that state outlives a single builder.
 */
#pragma once
// Projects laid out by hand for compositor tests: solid-colour movies on composition tracks, the
// matching track-table rows and a video composition that names the compositor under test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "av/Composition.hpp"
#include "av/FrameSource.hpp"
#include "av/VideoComposition.hpp"
#include "engine/MNTTrackTable.hpp"
#include "engine/MNTVideoProjectCustomCompositor.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"

namespace compositorfixtures {

using foundation::Time;
using foundation::TimeRange;

struct RGB {
    int r { 0 }, g { 0 }, b { 0 };
};

inline std::ostream& operator<<(std::ostream& os, const RGB& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// The colour at (x, y), top row first, of any output buffer.
inline RGB pixelAt(const av::PixelBuffer& buffer, int x, int y) {
    // Converting at the buffer's own size keeps coordinates unchanged, and the fixed RGBA32 layout
    // is what allows four bytes per pixel below.
    auto rgba = av::convertedPixelBuffer(buffer, av::PixelFormat::RGBA32, buffer.width(), buffer.height());
    // Rows lie stride bytes apart, which can be more than 4 * width, so the row offset has to come
    // from the stride. Pixel (80, 45) starts at 45 * stride + 320.
    const uint8_t* p = rgba->plane(0) + rgba->stride(0) * static_cast<size_t>(y) + 4 * static_cast<size_t>(x);
    return { p[0], p[1], p[2] };
}

// Integer halves: a 160x90 buffer is sampled at (80, 45).
inline RGB centre(const av::PixelBuffer& b) { return pixelAt(b, b.width() / 2, b.height() / 2); }

// Each channel is compared on its own and the limit is inclusive: with the default tolerance a red
// of 241 still matches 255, while 240 does not.
inline ::testing::AssertionResult near(const RGB& got, const RGB& want, int tolerance = 14) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance && std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// A timescale of 600 holds 30 fps frame times exactly, at 20 units a frame, so 29/30 s becomes
// 580/600.
inline Time seconds(double s) { return Time::makeWithSeconds(s, 600); }

// One solid-colour movie per colour, 160x90, 30 fps, made once per process.
inline std::string colourMovie(const std::string& colour, double length = 4) {
    // Static, so the directory and the paths in the map below stay valid across all tests in the
    // process.
    static testsupport::TempDir dir("montaro-compositor-media-");
    static std::map<std::string, std::string> made;
    // The length is part of the key, so red at 2 s and red at 4 s are separate movies.
    std::string key = colour + "-" + std::to_string(length);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    // Entries are never removed from the map, so its size gives each new movie an unused file
    // name: 0.mov, then 1.mov.
    std::string path = dir.file(std::to_string(made.size()) + ".mov");
    testsupport::MovieOptions o;
    o.color = colour;
    o.seconds = length;
    o.audio = false;
    EXPECT_TRUE(testsupport::makeMovie(path, o));
    made[key] = path;
    return path;
}

// A 160x90 project drawn at 160x90 (k = 1) in export mode unless a test changes it.
class ProjectBuilder {
public:
    ProjectBuilder() {
        // commit writes its track table into this directory, so it has to exist by then.
        std::filesystem::create_directories(MNTConstants::getApplicationTempDirectory());
        auto ratio = std::make_shared<MNTCanvasRatio>();
        ratio->setRatioUnitsArray({ 16, 9 });
        project = MNTVideoProject::initWithVideoID("compositor-test", ratio);
        project->setRenderMode(MNTRenderModeExport);
        project->setRenderResolution({ 160, 90 });
        project->setVideoPlayerSize({ 160, 90 });
        composition = av::MutableComposition::make();
        MNTVideoProjectHandler::sharedManager().setVideoProject(project);
    }

    // Places a movie of the colour on track trackID from start for length seconds.
    template <class Clip = MNTVideoClip>
    std::shared_ptr<Clip> placed(const std::string& colour, double start, double length, int32_t trackID) {
        auto clip = std::make_shared<Clip>();
        // The movie has the default length of 4 s, so a placement longer than that would ask for
        // media that is not there.
        auto asset = av::URLAsset::make(colourMovie(colour));
        // An ID already in the composition reuses its track, which lets several clips follow one
        // another on the same track.
        auto track = composition->compositionTrack(trackID);
        if (!track)
            track = composition->addMutableTrack(av::MediaType::Video, trackID);
        // The media is read from its own zero and lands at start. The start time and trim range
        // set on the clip below repeat these values, so clip and composition describe the same
        // span.
        EXPECT_TRUE(track->insertTimeRange(TimeRange::make(Time::zero(), seconds(length)), asset->firstTrackWithMediaType(av::MediaType::Video),
                                           seconds(start))
                        .ok());
        clip->setAsset(asset);
        clip->setStartTime(seconds(start));
        clip->setTrimTimeRange(TimeRange::make(Time::zero(), seconds(length)));
        clip->setVideoCompositionTrackID(trackID);
        clip->setResolution({ 160, 90 });
        // A crop from the origin over the full player size makes the clip fill the canvas, leaving
        // no background visible until a test shrinks it.
        clip->setCropPosition({ 0, 0 });
        clip->setCropSize({ 160, 90 });
        clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 0, 1 });
        return clip;
    }

    // Joins the list that commit turns into the project's video clips and table rows; placed alone
    // only adds media.
    std::shared_ptr<MNTVideoClip> addMain(const std::string& colour, double start, double length, int32_t trackID) {
        auto clip = placed(colour, start, length, trackID);
        mainClips.push_back(clip);
        return clip;
    }

    std::shared_ptr<MNTVideoEffectClip> addEffect(const std::string& colour, double start, double length, int32_t trackID, int32_t blendMode) {
        auto clip = placed<MNTVideoEffectClip>(colour, start, length, trackID);
        auto effect = std::make_shared<MNTVideoEffect>();
        effect->setBlendMode(blendMode);
        clip->setVideoEffect(effect);
        effectClips.push_back(clip);
        return clip;
    }

    // Only the media of the placed clip is kept: the clip object is dropped and enters no list, so
    // a mask gets no table row. The effect finds it through the track ID, and taking start and
    // duration from the effect makes both cover the same span.
    void addMask(const std::shared_ptr<MNTVideoEffectClip>& effect, const std::string& colour, int32_t trackID) {
        placed(colour, effect->startTime().seconds(), effect->duration().seconds(), trackID);
        effect->setMaskVideoCompositionTrackID(trackID);
    }

    // Adds no media and no track. The clip waits in the map until commit, and a second call with
    // the same key replaces the first.
    void addTransition(const std::string& key, const std::string& name, double start, double length) {
        auto clip = std::make_shared<MNTTransitionClip>();
        auto kind = std::make_shared<MNTTransition>();
        kind->setName(name);
        clip->setTransition(kind);
        clip->setStartTime(seconds(start));
        clip->setDuration(seconds(length));
        transitions[key] = clip;
    }

    // Goes straight to the project instead of into a list, so commit writes no table row for it.
    // Its track is still in the composition and so gets a layer instruction. It runs from 0 to 4
    // s, the whole default movie.
    std::shared_ptr<MNTOverlayClip> setOverlay(const std::string& colour, int32_t blendMode, double strength, int32_t trackID = 20) {
        auto clip = placed<MNTOverlayClip>(colour, 0, 4, trackID);
        auto overlay = std::make_shared<MNTOverlay>();
        overlay->setBlendMode(blendMode);
        clip->setOverlay(overlay);
        clip->setStrength(strength);
        project->setOverlayClip(clip);
        return clip;
    }

    void setFilter(const std::string& filterName, double strength) {
        auto clip = std::make_shared<MNTVideoFilterClip>();
        auto filter = std::make_shared<MNTVideoFilter>();
        filter->setFilterName(filterName);
        clip->setVideoFilter(filter);
        clip->setStrength(strength);
        project->setVideoFilterClip(clip);
    }

    // Lists, lookups, table rows (main clips, then effects) and the video composition.
    void commit(bool writeRows = true) {
        project->setVideoClips(mainClips);
        project->setTransitionClips(transitions);
        // Runs after both setters so that it works on the new clips and transitions.
        project->rebuildVideoAndTransitionClipsArray();
        // effectClips holds base-class pointers, while the project wants the effect type, hence
        // the cast back.
        std::vector<std::shared_ptr<MNTVideoEffectClip>> effects;
        for (auto& c : effectClips)
            if (auto e = std::dynamic_pointer_cast<MNTVideoEffectClip>(c))
                effects.push_back(e);
        project->setVideoFXclips(effects);
        // Main and effect clips share one lookup, so their IDs must differ; an effect with a main
        // clip's ID would take its place.
        std::map<std::string, std::shared_ptr<MNTVideoClip>> byID;
        for (auto& c : mainClips)
            byID[c->clipID()] = c;
        for (auto& c : effectClips)
            byID[c->clipID()] = c;
        project->setVideoClipsByID(byID);
        auto writer = MNTTrackTable::Writer::begin(MNTConstants::getApplicationTempDirectory() + "/tmp.db");
        ASSERT_TRUE(writer.ok());
        // Without rows the table is still begun and committed, which gives a test a project whose
        // clips are missing from it.
        if (writeRows) {
            for (auto& c : mainClips)
                (*writer)->insert(c->clipID(), c->videoCompositionTrackID(), c->startTime().seconds(), c->endTime().seconds());
            // Effects are filed under one constant instead of their own composition track, so the
            // real track ID has to be read from the clip.
            for (auto& c : effectClips)
                (*writer)->insert(c->clipID(), MNTTrackTable::kVideoEffectTrackID, c->startTime().seconds(), c->endTime().seconds());
        }
        ASSERT_TRUE((*writer)->commit().ok());
        videoComposition = av::VideoComposition::make();
        videoComposition->setRenderSize(project->renderResolution());
        videoComposition->setFrameDuration(Time::make(1, 30));
        auto instruction = av::VideoCompositionInstruction::make();
        // A single instruction spans the whole composition, so gaps and overlaps between clips are
        // covered by the same one.
        instruction->setTimeRange(TimeRange::make(Time::zero(), composition->duration()));
        std::vector<av::LayerInstructionPtr> layers;
        // Every video track is listed, mask and overlay tracks included, not just those of the
        // main clips.
        for (auto& track : composition->compositionTracksWithMediaType(av::MediaType::Video))
            layers.push_back(av::VideoCompositionLayerInstruction::make(track->trackID()));
        instruction->setLayerInstructions(layers);
        videoComposition->setInstructions({ instruction });
        videoComposition->setCustomVideoCompositorClass<MNTVideoProjectCustomCompositor>();
        project->setComposition(composition);
        project->setVideoComposition(videoComposition);
    }

    std::unique_ptr<av::CompositionFrameSource> frameSource() {
        auto made = av::CompositionFrameSource::make(composition, videoComposition);
        EXPECT_TRUE(made.ok());
        return made.ok() ? std::move(made.value()) : nullptr;
    }

    // The source is kept after the first call. A test that commits again has to reset frames, or
    // it goes on drawing with the earlier video composition.
    foundation::Result<av::PixelBufferPtr> frameAt(double s) {
        if (!frames)
            frames = frameSource();
        return frames->frameAtTime(seconds(s));
    }

    std::shared_ptr<MNTVideoProject> project;
    av::MutableCompositionPtr composition;
    av::VideoCompositionPtr videoComposition;
    std::vector<std::shared_ptr<MNTVideoClip>> mainClips;
    std::vector<std::shared_ptr<MNTVideoClip>> effectClips;
    MNTVideoProject::Transitions transitions;
    std::unique_ptr<av::CompositionFrameSource> frames;
};

inline const RGB kRed { 255, 0, 0 }, kBlue { 0, 0, 255 }, kGreen { 0, 255, 0 }, kBlack { 0, 0, 0 }, kWhite { 255, 255, 255 };

}  // namespace compositorfixtures
