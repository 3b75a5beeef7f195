/*
 * Keeps the project's clip lists, answers lookups by time and ID, and takes a new clip from its
 * source file to a rebuilt composition. addClip hands over the media, prepares the clip, places it
 * in its list and then asks the installed engine to build. The interleaved list is derived from
 * the main track and the numbered transitions: setting either one drops it, and
 * rebuildInterleavedLocked makes it again. m_lock guards the lists and is not recursive, so a
 * method that takes it must not be called while it is held.
 */
#include "model/MNTVideoProject.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "av/Asset.hpp"
#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTClipPaths.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;

namespace {

// Guards g_engine, which all projects share. It is separate from a project's own m_lock.
std::mutex g_engineMutex;
MNTProjectEngine g_engine;

}  // namespace

// ---- Engine hooks ---------------------------------------------------------------------------

void MNTVideoProject::setEngine(MNTProjectEngine engine) {
    std::lock_guard lock(g_engineMutex);
    g_engine = std::move(engine);
}

MNTProjectEngine MNTVideoProject::engine() {
    // Returns a copy, so the engine's functions run without this mutex held, and a caller keeps
    // the set it fetched even if another engine is installed meanwhile.
    std::lock_guard lock(g_engineMutex);
    return g_engine;
}

// ---- Creation -------------------------------------------------------------------------------

std::shared_ptr<MNTVideoProject> MNTVideoProject::initWithVideoID(const std::string& projectID, const std::shared_ptr<MNTCanvasRatio>& ratio) {
    // The default constructor is private, which rules out std::make_shared here. The shared_ptr
    // must exist before self() can be used.
    auto project = std::shared_ptr<MNTVideoProject>(new MNTVideoProject());
    project->setCanvasRatio(ratio);
    project->setRenderMode(MNTRenderModePreview);
    project->setProjectID(projectID);
    {
        // An empty project has nothing to interleave, so its empty list already counts as built.
        // The flag tells this case apart from a list that was dropped and is also empty.
        std::unique_lock lock(project->m_lock);
        project->m_hasInterleaved = true;
    }
    project->setFps(30);
    project->setAskToAdjustOtherVideoClipsDuration(true);
    project->setAskToAdjustOtherVideoClipsVolume(true);
    project->setSilentAudioAsset(makeSilentAudioAsset());
    return project;
}

MNTVideoProject::~MNTVideoProject() = default;

std::shared_ptr<av::Asset> MNTVideoProject::makeSilentAudioAsset() {
    auto asset = av::URLAsset::make(foundation::paths::resourcePath("silent.mp3"));
    // The load is only started here, with nothing run at its end, so the returned asset may still
    // be loading its tracks.
    asset->loadValuesAsynchronously({ "tracks" }, [] {});
    return asset;
}

// Needs a project already owned by a shared_ptr. The reference it gives lets addClip's preparation
// callback keep the project alive until it has run.
std::shared_ptr<MNTVideoProject> MNTVideoProject::self() {
    return std::static_pointer_cast<MNTVideoProject>(shared_from_this());
}

// ---- Fields ---------------------------------------------------------------------------------

void MNTVideoProject::setRenderMode(int32_t mode) {
    // The mode must be stored before the size is asked for, because renderResolution() chooses by
    // the stored mode.
    m_renderMode.set(mode);
    if (auto vc = videoComposition())
        vc->setRenderSize(renderResolution());
}

foundation::Size MNTVideoProject::renderResolution() const {
    if (renderMode() != MNTRenderModePreview)
        return m_renderResolution.get();
    // The preview size is worked out on each call, so it follows a changed canvas ratio at once.
    // This needs at least two entries in the resolution list; a project without a ratio passes an
    // empty list of units.
    auto sizes = MNTConstants::getOutputResolutions();
    auto ratio = canvasRatio();
    return MNTConstants::getActualRenderResolutionWithResolution(sizes[1], ratio ? ratio->ratioUnitsArray() : std::vector<double> {});
}

void MNTVideoProject::setVideoComposition(std::shared_ptr<av::VideoComposition> v) { m_videoComposition.set(std::move(v)); }

// ---- Lists ----------------------------------------------------------------------------------

#define MNT_LIST_ACCESSORS(Type, getter, Setter, member)               \
    std::vector<std::shared_ptr<Type>> MNTVideoProject::getter() const { \
        std::shared_lock lock(m_lock);                                 \
        return member;                                                 \
    }                                                                  \
    void MNTVideoProject::Setter(std::vector<std::shared_ptr<Type>> clips) { \
        std::unique_lock lock(m_lock);                                 \
        member = std::move(clips);                                     \
    }

std::vector<std::shared_ptr<MNTVideoClip>> MNTVideoProject::videoClips() const {
    std::shared_lock lock(m_lock);
    return m_videoClips;
}

// A new main track makes the interleaved list stale: the next operation that needs it rebuilds it.
void MNTVideoProject::setVideoClips(std::vector<std::shared_ptr<MNTVideoClip>> clips) {
    std::unique_lock lock(m_lock);
    m_videoClips = std::move(clips);
    m_hasInterleaved = false;
    m_videoAndTransitionClips.clear();
}

// These setters leave the interleaved list alone, since it is made of main-track clips and
// transitions only.
MNT_LIST_ACCESSORS(MNTSoundClip, soundFXClips, setSoundFXClips, m_soundFXClips)
MNT_LIST_ACCESSORS(MNTMusicClip, musicClips, setMusicClips, m_musicClips)
MNT_LIST_ACCESSORS(MNTVoiceClip, voiceClips, setVoiceClips, m_voiceClips)
MNT_LIST_ACCESSORS(MNTVideoEffectClip, videoFXclips, setVideoFXclips, m_videoFXclips)
MNT_LIST_ACCESSORS(MNTTextClip, textClips, setTextClips, m_textClips)
MNT_LIST_ACCESSORS(MNTImageClip, imageClips, setImageClips, m_imageClips)
#undef MNT_LIST_ACCESSORS

MNTVideoProject::Transitions MNTVideoProject::transitionClips() const {
    std::shared_lock lock(m_lock);
    return m_transitionClips;
}

// Transitions are the other half of the interleaved list, so replacing them makes it stale just as
// a new main track does.
void MNTVideoProject::setTransitionClips(Transitions transitions) {
    std::unique_lock lock(m_lock);
    m_transitionClips = std::move(transitions);
    m_hasInterleaved = false;
    m_videoAndTransitionClips.clear();
}

std::vector<std::shared_ptr<MNTClip>> MNTVideoProject::videoAndTransitionClips() const {
    std::shared_lock lock(m_lock);
    return m_videoAndTransitionClips;
}

// Marks the given order as current without touching m_videoClips or m_transitionClips. Until those
// are brought into line, a later rebuild from them replaces this order.
void MNTVideoProject::setVideoAndTransitionClips(std::vector<std::shared_ptr<MNTClip>> clips) {
    std::unique_lock lock(m_lock);
    m_videoAndTransitionClips = std::move(clips);
    m_hasInterleaved = true;
}

bool MNTVideoProject::hasVideoAndTransitionClips() const {
    std::shared_lock lock(m_lock);
    return m_hasInterleaved;
}

std::vector<std::shared_ptr<MNTClip>> MNTVideoProject::overlaidClips() const {
    // One hold of the lock covers all six lists, so the result is a single consistent snapshot.
    // The clips themselves are shared, and a change made through the result reaches the project.
    std::shared_lock lock(m_lock);
    std::vector<std::shared_ptr<MNTClip>> all;
    all.insert(all.end(), m_soundFXClips.begin(), m_soundFXClips.end());
    all.insert(all.end(), m_musicClips.begin(), m_musicClips.end());
    all.insert(all.end(), m_voiceClips.begin(), m_voiceClips.end());
    all.insert(all.end(), m_videoFXclips.begin(), m_videoFXclips.end());
    all.insert(all.end(), m_textClips.begin(), m_textClips.end());
    all.insert(all.end(), m_imageClips.begin(), m_imageClips.end());
    return all;
}

void MNTVideoProject::setVideoClipsByID(std::map<std::string, std::shared_ptr<MNTVideoClip>> byID) {
    std::unique_lock lock(m_lock);
    m_videoClipsByID = std::move(byID);
}

// ---- Derived values and lookups -------------------------------------------------------------

Time MNTVideoProject::duration() const {
    std::shared_lock lock(m_lock);
    if (m_videoClips.empty())
        return Time::zero();
    // Relies on the main track being in time order, as only the last clip is asked. Overlaid clips
    // that run past it do not count: a track ending at 8 s with music until 10 s gives 8 s.
    return m_videoClips.back()->endTime();
}

int MNTVideoProject::videoClipCount() const {
    std::shared_lock lock(m_lock);
    return static_cast<int>(m_videoClips.size());
}

// Searches only the map last given to setVideoClipsByID. placeVideoClip does not add to that map,
// so a clip it has just placed is not found here until the map is set again.
std::shared_ptr<MNTVideoClip> MNTVideoProject::getVideoClipWithClipID(const std::string& clipID) const {
    std::shared_lock lock(m_lock);
    auto it = m_videoClipsByID.find(clipID);
    return it == m_videoClipsByID.end() ? nullptr : it->second;
}

std::shared_ptr<MNTVideoClip> MNTVideoProject::getVideoClipAtTime(const Time& t) const {
    // Walks a copy of the list, so the lock is not held while the clips are questioned. Start is
    // inclusive and end exclusive: with clips at 0–2 s and 2–4 s, time 2 s gives the second clip
    // and 4 s gives none.
    for (auto& clip : videoClips()) {
        if (clip->startTime() <= t && t < clip->endTime())
            return clip;
    }
    return nullptr;
}

std::shared_ptr<MNTTransitionClip> MNTVideoProject::getTransitionClipAtTime(const Time& t) const {
    auto transitions = transitionClips();
    std::vector<std::string> keys;
    for (auto& [k, v] : transitions)
        keys.push_back(k);
    // The map orders its keys as text, which puts "10" before "2", so the keys are sorted as
    // numbers to try transitions in track order.
    for (int k : sortStringNumbersOfArray(keys)) {
        // Indexing may add an empty entry when a key is not in plain decimal form, such as "07"
        // looked up as "7". That affects only this local copy, and the null check skips it.
        auto& tr = transitions[foundation::format("%d", k)];
        if (tr && tr->startTime() <= t && t < tr->startTime() + tr->duration())
            return tr;
    }
    return nullptr;
}

std::string MNTVideoProject::description() const {
    auto comp = composition();
    // NaN marks a project that has no composition yet, as distinct from one whose composition has
    // zero length.
    double compositionSeconds = comp ? comp->duration().seconds() : std::numeric_limits<double>::quiet_NaN();
    return foundation::format("Duration:%f\nCompositionDuration:%f", duration().seconds(), compositionSeconds);
}

// ---- Adding a clip --------------------------------------------------------------------------

namespace {

// The range test depends on the numbers from Split to Reverse being contiguous. Operations 1 and 4
// to 7 move the file, 2 and 3 copy it, and addClip rejects other values, such as 8, for media
// clips.
bool movesMedia(int32_t operation) {
    return operation == MNTAddClipOperationAppendMove || (operation >= MNTAddClipOperationSplit && operation <= MNTAddClipOperationReverse);
}

bool copiesMedia(int32_t operation) {
    return operation == MNTAddClipOperationAppendCopy || operation == MNTAddClipOperationInsertAfter;
}

// The media clip kinds the add operation places; none for anything else.
std::shared_ptr<MNTAssetClip> addableMediaClip(const std::shared_ptr<MNTClip>& clip) {
    auto asset = std::dynamic_pointer_cast<MNTAssetClip>(clip);
    if (!asset)
        return nullptr;
    switch (clip->type()) {
    // A clip that calls itself a video effect must also be of that class, because
    // appendOverlaidMediaClip later casts it without a check.
    case MNTClipTypeVideoEffect: return std::dynamic_pointer_cast<MNTVideoEffectClip>(clip) ? asset : nullptr;
    case MNTClipTypeVideo:
    case MNTClipTypeSound:
    case MNTClipTypeMusic:
    case MNTClipTypeVoice: return asset;
    default: return nullptr;
    }
}

Error copyFailure(const Error& e) {
    bool lowDisk = e.underlying && e.underlying->domain == foundation::kPOSIXErrorDomain && (e.underlying->code == 28 || e.underlying->code == 34);
    if (lowDisk)
        return MNTConstants::createErrorWithText("You’re running very low on disk space. Montaro might not work properly. Consider opening up some space before continuing");
    return e;
}

// Moves or copies the clip's source file to its place in the project.
std::optional<Error> handOverMedia(const std::string& source, const std::string& destination, int32_t operation) {
    (void)foundation::files::createDirectory(foundation::files::parentPath(destination));
    // With equal paths the media is already in place. Going on could end in a failed copy, whose
    // cleanup would delete the very file the clip uses.
    if (source == destination)
        return std::nullopt;
    if (movesMedia(operation)) {
        // A missing source is no error: the preparation decides.
        if (!foundation::files::exists(source))
            return std::nullopt;
        auto moved = foundation::files::moveItem(source, destination);
        if (!moved) {
            NRVFileUtils::nrv_deleteFileWithPath(source);
            NRVFileUtils::nrv_deleteFileWithPath(destination);
            return moved.error();
        }
        return std::nullopt;
    }
    auto copied = foundation::files::copyItem(source, destination);
    if (!copied) {
        // Removes whatever part of the file was written before the copy failed; the source is left
        // as it was.
        NRVFileUtils::nrv_deleteFileWithPath(destination);
        return copyFailure(copied.error());
    }
    return std::nullopt;
}

// An alpha-mask effect brings its mask movie along; the path it was copied to, or none for
// other clips.
foundation::Result<std::optional<std::string>> copyMaskMovie(const std::shared_ptr<MNTClip>& clip, const std::string& source,
                                                             const std::string& destination, int32_t operation) {
    // There are three outcomes: an error when the copy failed, an empty value when the clip needs
    // no mask, and otherwise the new mask path. addClip tests for the error first and then for the
    // empty value.
    auto effect = std::dynamic_pointer_cast<MNTVideoEffectClip>(clip);
    if (!effect || !effect->videoEffect() || effect->videoEffect()->blendMode() != 5)
        return std::optional<std::string>();
    // The path is built from the clip's own project ID, so addClip must have set that ID before
    // this call.
    std::string maskDestination = MNTClipMaskPath(MNTConstants::getProjectAssetPathWithProjectID(clip->projectID()), *clip);
    auto copied = foundation::files::copyItem(effect->maskAssetURLString(), maskDestination);
    if (!copied) {
        // The clip's main media was handed over before the mask, so it is taken back out of the
        // project when the mask cannot follow.
        NRVFileUtils::nrv_deleteFileWithPath(destination);
        if (operation == MNTAddClipOperationAppendMove)
            NRVFileUtils::nrv_deleteFileWithPath(source);
        return copied.error();
    }
    return std::optional<std::string>(maskDestination);
}

}  // namespace

// Text and image clips join their lists directly, with no file handed over, no preparation and no
// composition build. False means the clip is of another kind and addClip must carry on with it.
bool MNTVideoProject::appendElementClip(const std::shared_ptr<MNTClip>& clip) {
    if (auto text = std::dynamic_pointer_cast<MNTTextClip>(clip)) {
        std::unique_lock lock(m_lock);
        m_textClips.push_back(text);
        return true;
    }
    if (auto image = std::dynamic_pointer_cast<MNTImageClip>(clip)) {
        std::unique_lock lock(m_lock);
        m_imageClips.push_back(image);
        return true;
    }
    return false;
}

void MNTVideoProject::addClip(const std::shared_ptr<MNTClip>& clip, int32_t operation, MNTErrorCompletion completion) {
    // Queues the result on the main thread instead of calling back from within addClip. The caller
    // may pass an empty completion.
    auto finish = [completion](std::optional<Error> error) {
        foundation::dispatch::asyncMain([completion, error] {
            if (completion)
                completion(error);
        });
    };
    if (!clip) {
        finish(MNTConstants::createErrorWithText("Invalid Clip Type!"));
        return;
    }
    // Comes before the operation check, so a text or image clip is accepted whatever the operation
    // number is.
    if (appendElementClip(clip)) {
        finish(std::nullopt);
        return;
    }
    if (!movesMedia(operation) && !copiesMedia(operation)) {
        finish(MNTConstants::createErrorWithText("Invalid MNTAddClipOperation Type!"));
        return;
    }
    auto asset = addableMediaClip(clip);
    // The clip's media goes to this project's Assets folder and is found there from now on.
    if (asset)
        clip->setProjectID(projectID());
    auto destination = asset ? MNTConstants::getAssetPathWithProjectID(projectID(), *clip) : std::nullopt;
    // Empty for two reasons, both reported alike: the clip is of a kind that is not placed, or no
    // asset path could be made for it.
    if (!destination) {
        finish(MNTConstants::createErrorWithText("Invalid Clip Type!"));
        return;
    }
    // Read before setAssetURLString replaces it, because placeVideoClip still needs the old path
    // to tell whether a source file is left to delete.
    std::string source = asset->assetURLString();
    if (auto error = handOverMedia(source, *destination, operation)) {
        finish(error);
        return;
    }
    auto mask = copyMaskMovie(clip, source, *destination, operation);
    if (!mask) {
        finish(mask.error());
        return;
    }
    // The clip is pointed at the new files only after both the media and any mask are in place, so
    // a failure above leaves its old paths set.
    asset->setAssetURLString(*destination);
    if (mask.value())
        std::static_pointer_cast<MNTVideoEffectClip>(clip)->setMaskAssetURLString(*mask.value());

    auto project = self();
    // Left empty for moves, so a failed preparation deletes only a file that was copied in. After
    // a move the file in the project may be the sole one.
    std::string copiedTo = copiesMedia(operation) ? *destination : std::string();
    asset->prepareAssetWithCompletionBlock([project, clip, operation, source, copiedTo, completion, finish](const std::optional<Error>& error) {
        if (clip->type() == MNTClipTypeVideo) {
            if (error) {
                // A copied file that never became a clip is not left behind.
                if (!copiedTo.empty())
                    NRVFileUtils::nrv_deleteFileWithPath(copiedTo);
                finish(error);
                return;
            }
            project->placeVideoClip(std::static_pointer_cast<MNTVideoClip>(clip), operation, source);
        } else {
            project->appendOverlaidMediaClip(clip);
        }
        // Runs after the clip has joined its list, so the build includes it. The completion goes
        // straight to the build, which then reports the outcome of the whole operation.
        project->rebuildComposition(completion);
    });
}

// Sound, music and voice clips and video effects join their list whatever their preparation
// reported; a video effect is then placed by its own content mode.
void MNTVideoProject::appendOverlaidMediaClip(const std::shared_ptr<MNTClip>& clip) {
    std::unique_lock lock(m_lock);
    switch (clip->type()) {
    case MNTClipTypeSound: m_soundFXClips.push_back(std::static_pointer_cast<MNTSoundClip>(clip)); break;
    case MNTClipTypeMusic: m_musicClips.push_back(std::static_pointer_cast<MNTMusicClip>(clip)); break;
    case MNTClipTypeVoice: m_voiceClips.push_back(std::static_pointer_cast<MNTVoiceClip>(clip)); break;
    case MNTClipTypeVideoEffect: {
        auto fx = std::static_pointer_cast<MNTVideoEffectClip>(clip);
        m_videoFXclips.push_back(fx);
        // Released before the geometry is set, because that step works on the clip alone and
        // readers of the lists need not wait for it.
        lock.unlock();
        adjustPositionAndSizeOfClip(fx, fx->contentMode());
        break;
    }
    default: break;
    }
}

void MNTVideoProject::placeVideoClip(const std::shared_ptr<MNTVideoClip>& clip, int32_t operation, const std::string& sourcePath) {
    const Time oneSecond = Time::make(600, 600);
    switch (operation) {
    case MNTAddClipOperationAppendMove:
    case MNTAddClipOperationAppendCopy:
        // A still image gets a range of one second, from 0/600 to 600/600. It is set before the
        // clip joins the list, so readers do not find it there with its earlier range.
        if (clip->isCreatedFromImage())
            clip->setTrimTimeRange(TimeRange::make(Time::make(0, 600), oneSecond));
        {
            std::unique_lock lock(m_lock);
            m_videoClips.push_back(clip);
            rebuildInterleavedLocked();
        }
        // A copied source stays where it was; a moved one is already gone.
        if (operation == MNTAddClipOperationAppendMove && sourcePath != clip->assetURLString())
            NRVFileUtils::nrv_deleteFileWithPath(sourcePath);
        adjustPositionAndSizeOfClip(clip, 1);
        break;
    case MNTAddClipOperationInsertAfter: {
        auto clips = videoClips();
        int found = -1;
        for (size_t i = 0; i < clips.size(); ++i) {
            // The times must match exactly, since the new clip is expected to start just where an
            // existing one ends. The first match wins.
            if (clips[i]->endTime() == clip->startTime()) {
                found = static_cast<int>(i);
                break;
            }
        }
        // A match in the middle opens a gap: overlaid clips from the insertion time on move later
        // by the new clip's length. A match on the last clip, or no match, appends the clip and
        // moves no overlaid clip.
        if (found >= 0 && found + 1 < static_cast<int>(clips.size())) {
            shiftForwardNonVideoClipsFromTime(clip->startTime(), clip->duration());
            {
                std::unique_lock lock(m_lock);
                m_videoClips.insert(m_videoClips.begin() + found + 1, clip);
            }
            // Called after the block above has released m_lock, because it takes that lock itself.
            // With clips 0, 1, 2 and an insertion after clip 0, transitions "0" and "1" become "1"
            // and "2".
            shiftTransactionsFromIndex(found + 1);
        } else {
            std::unique_lock lock(m_lock);
            // Taken before the push, while size minus one is still the old last index. With three
            // clips, a transition stored under "2" moves to "3" and so stays behind the last clip.
            std::string oldKey = foundation::format("%d", static_cast<int>(m_videoClips.size()) - 1);
            m_videoClips.push_back(clip);
            auto it = m_transitionClips.find(oldKey);
            if (it != m_transitionClips.end()) {
                auto tr = it->second;
                m_transitionClips.erase(it);
                m_transitionClips[foundation::format("%d", static_cast<int>(m_videoClips.size()) - 1)] = tr;
            }
        }
        std::unique_lock lock(m_lock);
        rebuildInterleavedLocked();
        break;
    }
    default: {
        {
            std::unique_lock lock(m_lock);
            // The new clip goes directly before the one with the same start time, or to the end if
            // there is none. Transition keys and overlaid clips stay as they are.
            auto it = std::find_if(m_videoClips.begin(), m_videoClips.end(), [&](const auto& c) { return c->startTime() == clip->startTime(); });
            m_videoClips.insert(it, clip);
            rebuildInterleavedLocked();
        }
        // When both paths are equal the file is the clip's own media and must stay.
        if (sourcePath != clip->assetURLString())
            NRVFileUtils::nrv_deleteFileWithPath(sourcePath);
        break;
    }
    }
}

void MNTVideoProject::rebuildComposition(MNTErrorCompletion completion) {
    auto eng = engine();
    // Without an engine only the build fails: a clip that addClip has already placed stays in the
    // project although the completion receives an error.
    if (!eng.createClipsComposition) {
        Error e = MNTConstants::createErrorWithText("Creating composition could not be completed");
        foundation::dispatch::asyncMain([completion, e] {
            if (completion)
                completion(e);
        });
        return;
    }
    eng.createClipsComposition(self(), std::move(completion));
}

// ---- Maintenance steps ----------------------------------------------------------------------

std::vector<int> MNTVideoProject::sortStringNumbersOfArray(const std::vector<std::string>& keys) {
    // Sorting the numbers turns "10", "2", "1" into 1, 2, 10. Text that does not start with a
    // number counts as 0, and duplicates are kept.
    std::vector<int> numbers;
    numbers.reserve(keys.size());
    for (auto& k : keys)
        numbers.push_back(std::atoi(k.c_str()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<std::string> MNTVideoProject::sortKeysByIntValue(const std::map<std::string, int>& dictionary) {
    std::vector<std::pair<std::string, int>> items(dictionary.begin(), dictionary.end());
    // The stable sort leaves keys with equal values in the map's own key order: a=2, b=1, c=1
    // gives b, c, a.
    std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.second < b.second; });
    std::vector<std::string> keys;
    for (auto& [k, v] : items)
        keys.push_back(k);
    return keys;
}

void MNTVideoProject::rebuildVideoAndTransitionClipsArray() {
    std::unique_lock lock(m_lock);
    rebuildInterleavedLocked();
}

// The caller must hold m_lock exclusively. The list is rebuilt from scratch, so an order given
// through setVideoAndTransitionClips is lost.
void MNTVideoProject::rebuildInterleavedLocked() {
    m_videoAndTransitionClips.assign(m_videoClips.begin(), m_videoClips.end());
    m_hasInterleaved = true;
    std::vector<std::string> keys;
    for (auto& [k, v] : m_transitionClips)
        keys.push_back(k);
    auto sorted = sortStringNumbersOfArray(keys);
    for (size_t n = 0; n < sorted.size(); ++n) {
        auto it = m_transitionClips.find(foundation::format("%d", sorted[n]));
        if (it == m_transitionClips.end())
            continue;
        // Transition k belongs right after clip k, and each one inserted earlier pushes the place
        // on by one. Keys 0 and 1 with three clips land at 1 and 3: clip, transition, clip,
        // transition, clip. This needs the keys in ascending order.
        long position = static_cast<long>(sorted[n]) + 1 + static_cast<long>(n);
        // A key beyond the track puts its transition at the end: key 5 with two clips gives
        // position 6, which is cut to 2.
        position = std::clamp(position, 0L, static_cast<long>(m_videoAndTransitionClips.size()));
        m_videoAndTransitionClips.insert(m_videoAndTransitionClips.begin() + position, it->second);
    }
}

void MNTVideoProject::shiftTransactionsFromIndex(int32_t index) {
    std::unique_lock lock(m_lock);
    std::vector<std::string> keys;
    for (auto& [k, v] : m_transitionClips)
        keys.push_back(k);
    auto sorted = sortStringNumbersOfArray(keys);
    // Starts one below the index, because the transition after the preceding clip has to follow
    // the inserted clip instead. With index 2, keys 0, 1, 2 become 0, 2, 3. The interleaved list
    // is not rebuilt here; that is left to the caller.
    auto first = std::find_if(sorted.begin(), sorted.end(), [&](int k) { return k >= index - 1; });
    if (first == sorted.end())
        return;
    // Goes from the highest key down so that each target key is already free. Going up, moving "1"
    // to "2" would overwrite the transition still stored under "2".
    for (auto it = sorted.end(); it != first;) {
        --it;
        std::string from = foundation::format("%d", *it);
        auto tr = m_transitionClips[from];
        m_transitionClips.erase(from);
        m_transitionClips[foundation::format("%d", *it + 1)] = tr;
    }
}

void MNTVideoProject::shiftNonVideoClips(const Time& t, const Time& amount, bool forward) {
    for (auto& clip : overlaidClips()) {
        // Only the start decides, so a clip that begins before t stays put even if it runs past
        // it. Shifting forward from 4 s by 2 s leaves a clip at 3 s and moves one at 4 s to 6 s.
        if (clip->startTime() >= t)
            clip->setStartTime(forward ? clip->startTime() + amount : clip->startTime() - amount);
    }
}

void MNTVideoProject::shiftForwardNonVideoClipsFromTime(const Time& t, const Time& amount) { shiftNonVideoClips(t, amount, true); }
void MNTVideoProject::shiftBackwardNonVideoClipsFromTime(const Time& t, const Time& amount) { shiftNonVideoClips(t, amount, false); }

void MNTVideoProject::adjustPositionAndSizeOfClip(const std::shared_ptr<MNTVideoClip>& clip, int32_t contentMode) {
    if (!clip)
        return;
    foundation::Size p = videoPlayerSize();
    foundation::Size r = clip->resolution();
    foundation::Size crop;
    // Mode 2 fits the whole clip inside the player. A 1000×1000 clip in a 1600×900 player is
    // scaled by 0.9 to 900×900. Clips without a real size are left unchanged, which also avoids
    // dividing by zero.
    if (contentMode == 2) {
        if (r.width <= 0 || r.height <= 0)
            return;
        double s = std::min(p.width / r.width, p.height / r.height);
        crop = { r.width * s, r.height * s };
    } else if (contentMode == 1) {
        if (r.width <= 0 || r.height <= 0)
            return;
        // Mode 1 matches the player's longer side and lets the other follow the clip's shape:
        // 1000×1000 in a 1600×900 player becomes 1600×1600. In a square player the clip's shorter
        // side is matched, so the player is filled.
        if (p.width > p.height || (p.width == p.height && r.width <= r.height))
            crop = { p.width, p.width * r.height / r.width };
        else
            crop = { p.height * r.width / r.height, p.height };
    } else {
        return;
    }
    clip->setCropSize(crop);
    // Centres the clip. The offset is negative where the clip is larger than the player: 1600×1600
    // in 1600×900 gives 0 and -350.
    clip->setCropPosition({ (p.width - crop.width) / 2, (p.height - crop.height) / 2 });
}
