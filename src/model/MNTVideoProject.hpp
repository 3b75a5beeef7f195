#pragma once
// The editor's document: one main track of video clips with transitions between neighbours,
// six lists of clips laid over it, one overlay and one filter, the canvas and output settings,
// and the composition objects last built from it.
//
// Threads: the lists are changed on the main thread; the composition builder and the
// compositors read them from other threads. Every list access takes the project's lock and list
// getters hand out copies (snapshots of shared references), so a reader never sees a list in the
// middle of a change.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Time.hpp"
#include "model/MNTBaseObject.hpp"
#include "model/MNTValue.hpp"

namespace av {
class Asset;
class MutableComposition;
class VideoComposition;
class AudioMix;
class CompositionTrack;
class VideoCompositionLayerInstruction;
}  // namespace av
namespace draw {
class Image;
}

class MNTClip;
class MNTVideoClip;
class MNTSoundClip;
class MNTMusicClip;
class MNTVoiceClip;
class MNTVideoEffectClip;
class MNTTextClip;
class MNTImageClip;
class MNTTransitionClip;
class MNTOverlayClip;
class MNTVideoFilterClip;
class MNTCanvasRatio;
class MNTVideoProject;

enum MNTAddClipOperation : int32_t {
    MNTAddClipOperationAppendMove = 1,
    MNTAddClipOperationAppendCopy = 2,
    MNTAddClipOperationInsertAfter = 3,
    MNTAddClipOperationSplit = 4,
    MNTAddClipOperationCut = 5,
    MNTAddClipOperationTrim = 6,
    MNTAddClipOperationReverse = 7,
};

using MNTErrorCompletion = std::function<void(const std::optional<foundation::Error>& error)>;
using MNTRemovedClipsCompletion = std::function<void(const std::vector<std::string>& removedClipIDs, const std::optional<foundation::Error>& error)>;

// What the project needs of the composition engine, installed by the engine at start-up
// (MNTInstallEngine). Tests may install stand-ins.
struct MNTProjectEngine {
    // Builds the project's composition, video composition and audio mix; completes on main.
    std::function<void(const std::shared_ptr<MNTVideoProject>& project, MNTErrorCompletion completion)> createClipsComposition;
    // Drops the project's overlay clip and its media.
    std::function<void(const std::shared_ptr<MNTVideoProject>& project)> removeOverlayClips;
    // The picture of an asset at a time, fitted into a size; none on failure.
    std::function<std::shared_ptr<const draw::Image>(const std::shared_ptr<av::Asset>& asset, const foundation::Time& time, const foundation::Size& size)> imageOfAsset;
};

// The project's render mode: the editor's preview (elements shown as live views) or an export
// (elements drawn into the frames). Stored as its number.
enum MNTRenderMode : int32_t { MNTRenderModePreview = 0, MNTRenderModeExport = 1 };

class MNTVideoProject : public MNTBaseObject, public foundation::Archivable {
public:
    using VideoClips = std::vector<std::shared_ptr<MNTVideoClip>>;
    using Transitions = std::map<std::string, std::shared_ptr<MNTTransitionClip>>;

    // A new, empty project (the store's create operation makes projects this way).
    static std::shared_ptr<MNTVideoProject> initWithVideoID(const std::string& projectID, const std::shared_ptr<MNTCanvasRatio>& ratio);
    explicit MNTVideoProject(MNTDecoding) {}
    ~MNTVideoProject() override;

    static void setEngine(MNTProjectEngine engine);
    static MNTProjectEngine engine();
    // Registers the project and every clip and catalogue class it archives (the decoding allow-list).
    static void registerArchivableClasses();

    // ---- Fields ----
    std::string projectID() const { return m_projectID.get(); }
    void setProjectID(std::string value) { m_projectID.set(std::move(value)); }
    std::optional<std::string> name() const { return m_name.get(); }
    void setName(std::optional<std::string> value) { m_name.set(std::move(value)); }
    int32_t fps() const { return m_fps.get(); }
    void setFps(int32_t value) { m_fps.set(value); }
    int32_t renderMode() const { return m_renderMode.get(); }
    // Stores the mode, then gives the video composition (if any) the render size.
    void setRenderMode(int32_t mode);
    // The stored size when exporting; while previewing, the 480-line size for the canvas.
    foundation::Size renderResolution() const;
    void setRenderResolution(const foundation::Size& size) { m_renderResolution.set(size); }
    foundation::Size storedRenderResolution() const { return m_renderResolution.get(); }
    bool askToAdjustOtherVideoClipsDuration() const { return m_askDuration.get(); }
    void setAskToAdjustOtherVideoClipsDuration(bool v) { m_askDuration.set(v); }
    bool askToAdjustOtherVideoClipsVolume() const { return m_askVolume.get(); }
    void setAskToAdjustOtherVideoClipsVolume(bool v) { m_askVolume.set(v); }
    std::shared_ptr<MNTCanvasRatio> canvasRatio() const { return m_canvasRatio.get(); }
    void setCanvasRatio(std::shared_ptr<MNTCanvasRatio> v) { m_canvasRatio.set(std::move(v)); }
    foundation::Size videoPlayerSize() const { return m_videoPlayerSize.get(); }
    void setVideoPlayerSize(const foundation::Size& v) { m_videoPlayerSize.set(v); }
    std::shared_ptr<const draw::Image> thumbnailImage() const { return m_thumbnailImage.get(); }
    void setThumbnailImage(std::shared_ptr<const draw::Image> v) { m_thumbnailImage.set(std::move(v)); }
    std::shared_ptr<MNTOverlayClip> overlayClip() const { return m_overlayClip.get(); }
    // Changed only by the overlay track code.
    void setOverlayClip(std::shared_ptr<MNTOverlayClip> v) { m_overlayClip.set(std::move(v)); }
    std::shared_ptr<MNTVideoFilterClip> videoFilterClip() const { return m_videoFilterClip.get(); }
    void setVideoFilterClip(std::shared_ptr<MNTVideoFilterClip> v) { m_videoFilterClip.set(std::move(v)); }
    std::shared_ptr<av::Asset> silentAudioAsset() const { return m_silentAudioAsset.get(); }
    void setSilentAudioAsset(std::shared_ptr<av::Asset> v) { m_silentAudioAsset.set(std::move(v)); }
    // The built-in silent file, opened with precise timing; its "tracks" load is started.
    static std::shared_ptr<av::Asset> makeSilentAudioAsset();

    // Composition objects of the last build.
    std::shared_ptr<av::MutableComposition> composition() const { return m_composition.get(); }
    void setComposition(std::shared_ptr<av::MutableComposition> v) { m_composition.set(std::move(v)); }
    std::shared_ptr<av::VideoComposition> videoComposition() const { return m_videoComposition.get(); }
    void setVideoComposition(std::shared_ptr<av::VideoComposition> v);
    std::shared_ptr<av::AudioMix> audioMix() const { return m_audioMix.get(); }
    void setAudioMix(std::shared_ptr<av::AudioMix> v) { m_audioMix.set(std::move(v)); }
    std::shared_ptr<av::CompositionTrack> overlayVideoCompositionTrack() const { return m_overlayTrack.get(); }
    void setOverlayVideoCompositionTrack(std::shared_ptr<av::CompositionTrack> v) { m_overlayTrack.set(std::move(v)); }
    std::shared_ptr<av::VideoCompositionLayerInstruction> overlayLayerInstruction() const { return m_overlayInstruction.get(); }
    void setOverlayLayerInstruction(std::shared_ptr<av::VideoCompositionLayerInstruction> v) { m_overlayInstruction.set(std::move(v)); }

    // ---- Lists (copies; change them through the setters and operations) ----
    VideoClips videoClips() const;
    void setVideoClips(VideoClips clips);
    std::vector<std::shared_ptr<MNTSoundClip>> soundFXClips() const;
    void setSoundFXClips(std::vector<std::shared_ptr<MNTSoundClip>> clips);
    std::vector<std::shared_ptr<MNTMusicClip>> musicClips() const;
    void setMusicClips(std::vector<std::shared_ptr<MNTMusicClip>> clips);
    std::vector<std::shared_ptr<MNTVoiceClip>> voiceClips() const;
    void setVoiceClips(std::vector<std::shared_ptr<MNTVoiceClip>> clips);
    std::vector<std::shared_ptr<MNTVideoEffectClip>> videoFXclips() const;
    void setVideoFXclips(std::vector<std::shared_ptr<MNTVideoEffectClip>> clips);
    std::vector<std::shared_ptr<MNTTextClip>> textClips() const;
    void setTextClips(std::vector<std::shared_ptr<MNTTextClip>> clips);
    std::vector<std::shared_ptr<MNTImageClip>> imageClips() const;
    void setImageClips(std::vector<std::shared_ptr<MNTImageClip>> clips);
    Transitions transitionClips() const;
    void setTransitionClips(Transitions transitions);
    std::vector<std::shared_ptr<MNTClip>> videoAndTransitionClips() const;
    // Replaces the interleaved list as it stands (the clip strip's new order after a drag).
    void setVideoAndTransitionClips(std::vector<std::shared_ptr<MNTClip>> clips);
    bool hasVideoAndTransitionClips() const;
    // Every overlaid clip in the order sound effects, music, voice-overs, video effects, texts, images.
    std::vector<std::shared_ptr<MNTClip>> overlaidClips() const;
    // Filled by each composition build with the main-track and video-effect clips.
    void setVideoClipsByID(std::map<std::string, std::shared_ptr<MNTVideoClip>> byID);

    // ---- Derived values and lookups ----
    foundation::Time duration() const;
    int videoClipCount() const;
    std::shared_ptr<MNTVideoClip> getVideoClipWithClipID(const std::string& clipID) const;
    std::shared_ptr<MNTVideoClip> getVideoClipAtTime(const foundation::Time& t) const;
    std::shared_ptr<MNTTransitionClip> getTransitionClipAtTime(const foundation::Time& t) const;
    std::string description() const;

    // ---- Maintenance steps ----
    void addClip(const std::shared_ptr<MNTClip>& clip, int32_t operation, MNTErrorCompletion completion);
    void rebuildVideoAndTransitionClipsArray();
    static std::vector<int> sortStringNumbersOfArray(const std::vector<std::string>& keys);
    void shiftTransactionsFromIndex(int32_t index);
    void shiftForwardNonVideoClipsFromTime(const foundation::Time& t, const foundation::Time& amount);
    void shiftBackwardNonVideoClipsFromTime(const foundation::Time& t, const foundation::Time& amount);
    void adjustPositionAndSizeOfClip(const std::shared_ptr<MNTVideoClip>& clip, int32_t contentMode);
    // Keys ordered by the ascending integer value of their objects.
    static std::vector<std::string> sortKeysByIntValue(const std::map<std::string, int>& dictionary);

    // ---- Editing operations ----
    void removeSoundFXClip(const std::shared_ptr<MNTSoundClip>& clip);
    void removeMusicClip(const std::shared_ptr<MNTMusicClip>& clip);
    void removeVoiceClip(const std::shared_ptr<MNTVoiceClip>& clip);
    void removeVideoFXClip(const std::shared_ptr<MNTVideoEffectClip>& clip);
    void removeTextClip(const std::shared_ptr<MNTTextClip>& clip);
    void removeImageClip(const std::shared_ptr<MNTImageClip>& clip);
    void removeVideoClip(const std::shared_ptr<MNTVideoClip>& clip, bool deleteSource, MNTErrorCompletion completion);
    void removeVideoClipAndOtherClipsOnIt(const std::shared_ptr<MNTVideoClip>& clip, bool deleteSource, MNTRemovedClipsCompletion completion);
    void removeClipsOutsideProjectTimerange(MNTRemovedClipsCompletion completion);
    void removeClipsAtTimeRanges(const std::vector<foundation::TimeRange>& ranges, bool shiftFollowingClips,
                                 const std::function<void(const std::vector<std::string>&)>& completion);
    void removeClipsAtTimeRange(const foundation::TimeRange& range);
    void shiftForwardClipsForTimeRanges(const std::vector<foundation::TimeRange>& ranges, MNTErrorCompletion completion);
    void moveForwardClipsAtTimeRange(const foundation::TimeRange& range, const foundation::Time& target);
    void moveBackwardClipsAtTimeRange(const foundation::TimeRange& range, const foundation::Time& target);
    void insertTransitionClip(const std::shared_ptr<MNTTransitionClip>& transition, int32_t index, MNTErrorCompletion completion);
    void removeTransitionClipWithIndex(int32_t index, const std::function<void(bool done, const std::optional<foundation::Error>&)>& completion);
    void cleanUpVideoAndTransitionClipsArrays();
    void rearrangeVideoAndTransitionArrays();

    // ---- Preparation ----
    void prepareWithCompletionBlock(MNTErrorCompletion completion);
    void removeVideoClipsWithoutAssetFromIndex(int32_t index, MNTErrorCompletion completion);
    void prepareSoundFXClipsWithIndex(int32_t index, MNTErrorCompletion completion);
    void prepareVoiceClipsWithIndex(int32_t index, MNTErrorCompletion completion);
    void prepareMusicClipsWithIndex(int32_t index, MNTErrorCompletion completion);
    void prepareVideoEffectClipsWithIndex(int32_t index, MNTErrorCompletion completion);
    void updateThumbnailImage();
    // How long the preparation waits for media to open (600 s); tests shorten it.
    static void setPreparationTimeoutForTesting(double seconds);

    // ---- Archive ----
    std::string className() const override { return "MNTVideoProject"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTVideoProject", "MNTBaseObject", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder);

    // The project's lock: the composition builder holds it shared while it reads a consistent state.
    std::shared_mutex& lock() const { return m_lock; }

private:
    MNTVideoProject() = default;
    std::shared_ptr<MNTVideoProject> self();
    // Steps of addClip.
    bool appendElementClip(const std::shared_ptr<MNTClip>& clip);
    void appendOverlaidMediaClip(const std::shared_ptr<MNTClip>& clip);
    void placeVideoClip(const std::shared_ptr<MNTVideoClip>& clip, int32_t operation, const std::string& sourcePath);
    void rebuildComposition(MNTErrorCompletion completion);

public:
    // The build at the end of a preparation.
    void rebuildCompositionForPreparation(MNTErrorCompletion completion);

private:
    void shiftNonVideoClips(const foundation::Time& t, const foundation::Time& amount, bool forward);
    std::vector<std::string> removeOverlaidClipsWhere(const std::function<bool(const MNTClip&)>& predicate);
    void rebuildInterleavedLocked();
    void cleanUpLocked();
    void rearrangeLocked();
    void removeVideoClipOnMain(const std::shared_ptr<MNTVideoClip>& clip);
    template <class T>
    void prepareKindWithIndex(int32_t index, MNTErrorCompletion completion);

    mutable std::shared_mutex m_lock;
    MNTLocked<std::string> m_projectID;
    MNTLocked<std::optional<std::string>> m_name;
    MNTLocked<foundation::Size> m_renderResolution;
    MNTAtomic<int32_t> m_fps { 0 };
    MNTAtomic<int32_t> m_renderMode { 0 };
    MNTAtomic<bool> m_askDuration { false };
    MNTAtomic<bool> m_askVolume { false };
    MNTLocked<std::shared_ptr<MNTCanvasRatio>> m_canvasRatio;
    MNTLocked<foundation::Size> m_videoPlayerSize;
    MNTLocked<std::shared_ptr<const draw::Image>> m_thumbnailImage;
    MNTLocked<std::shared_ptr<MNTOverlayClip>> m_overlayClip;
    MNTLocked<std::shared_ptr<MNTVideoFilterClip>> m_videoFilterClip;
    MNTLocked<std::shared_ptr<av::Asset>> m_silentAudioAsset;
    MNTLocked<std::shared_ptr<av::MutableComposition>> m_composition;
    MNTLocked<std::shared_ptr<av::VideoComposition>> m_videoComposition;
    MNTLocked<std::shared_ptr<av::AudioMix>> m_audioMix;
    MNTLocked<std::shared_ptr<av::CompositionTrack>> m_overlayTrack;
    MNTLocked<std::shared_ptr<av::VideoCompositionLayerInstruction>> m_overlayInstruction;

    // Guarded by m_lock.
    VideoClips m_videoClips;
    std::vector<std::shared_ptr<MNTSoundClip>> m_soundFXClips;
    std::vector<std::shared_ptr<MNTMusicClip>> m_musicClips;
    std::vector<std::shared_ptr<MNTVoiceClip>> m_voiceClips;
    std::vector<std::shared_ptr<MNTVideoEffectClip>> m_videoFXclips;
    std::vector<std::shared_ptr<MNTTextClip>> m_textClips;
    std::vector<std::shared_ptr<MNTImageClip>> m_imageClips;
    Transitions m_transitionClips;
    std::vector<std::shared_ptr<MNTClip>> m_videoAndTransitionClips;
    bool m_hasInterleaved { false };
    std::map<std::string, std::shared_ptr<MNTVideoClip>> m_videoClipsByID;
};
