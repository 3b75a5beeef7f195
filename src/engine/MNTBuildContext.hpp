#pragma once
// What one composition build carries from step to step: the new composition, the track
// identifier counter, the track table writer, the collected layer instructions and mix
// parameters, and the model changes to apply on the main thread when the build is done.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"
#include "engine/MNTTrackTable.hpp"
#include "model/MNTVideoProject.hpp"

class MNTVideoClip;

struct MNTBuildContext {
    std::shared_ptr<MNTVideoProject> project;
    av::MutableCompositionPtr composition;
    int32_t counter { 0 };
    MNTTrackTable::Writer* table { nullptr };

    std::vector<av::LayerInstructionPtr> mainLayers;
    std::vector<av::LayerInstructionPtr> effectVideoLayers;
    std::vector<av::LayerInstructionPtr> effectMaskLayers;
    std::vector<av::AudioMixInputParametersPtr> mainParams;
    std::vector<av::AudioMixInputParametersPtr> poolParams;  // sound effects, music, voice
    std::vector<av::AudioMixInputParametersPtr> effectParams;
    std::map<std::string, std::shared_ptr<MNTVideoClip>> byID;
    std::shared_ptr<av::AudioMix> audioMix;
    std::shared_ptr<av::VideoComposition> videoComposition;
    std::shared_ptr<av::Asset> silentAsset;

    void onMain(std::function<void()> change) { m_changes.push_back(std::move(change)); }
    void applyMainThreadChanges() {
        for (auto& change : m_changes)
            change();
        m_changes.clear();
    }
    // Logs a failed insertion; the build goes on.
    void check(const foundation::Status& status);
    // The first audio track of the project's silent file, opened when the project has none.
    av::AssetTrackPtr silentTrack();

    // Rescales the range [start, start + length) of the track to factor x length's value,
    // truncated toward zero, over length's own timescale.
    static void scaleBySpeed(av::CompositionTrack& track, const foundation::Time& start, const foundation::Time& length, double factor);
    // An asset clip's length on the timeline for a trim range and speed factor (the clip rule).
    static foundation::Time clipDuration(const foundation::TimeRange& trim, double factor);

private:
    std::vector<std::function<void()>> m_changes;
};

void placeSoundEffects(MNTBuildContext& ctx);
void placeMusic(MNTBuildContext& ctx);
void placeVoices(MNTBuildContext& ctx);
void placeVideoEffects(MNTBuildContext& ctx);
// The free-track rule: busy when the closed target range of any media segment touches [a, b].
bool isTrackFree(const av::CompositionTrack& track, const foundation::Time& a, const foundation::Time& b);
