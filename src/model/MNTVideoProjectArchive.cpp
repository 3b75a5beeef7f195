// The project's keys in the project file, in the order they are written.
#include "foundation/Files.hpp"
#include "model/MNTArchiving.hpp"
#include "model/MNTClipRegistry.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVoiceClip.hpp"

using foundation::Error;

// Ties class names to the functions that decode them, for the clips as well as the project itself.
// openVideoProject calls this just before each unarchiving, so it has to tolerate being run again
// in the same process.
void MNTVideoProject::registerArchivableClasses() {
    MNTRegisterClipClasses();
    MNTRegisterElementClipClasses();
    foundation::registerArchivableClass("MNTVideoProject", mntarchive::decode<MNTVideoProject>);
}

void MNTVideoProject::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    // The shared hold lasts for the whole encoding, so an edit that needs the unique lock cannot
    // change one list after another has been written. Otherwise the main track and the transition
    // keys that index into it could disagree in the file.
    std::shared_lock lock(m_lock);
    coder.encodeString("ID", projectID());
    coder.encodeString("name", name());
    coder.encodeSize("renderResolution", renderResolution());
    coder.encodeInt32("renderMode", renderMode());
    coder.encodeObject("canvasRatio", canvasRatio());
    coder.encodeObjects("videoClips", m_videoClips);
    coder.encodeObjects("soundFXClips", m_soundFXClips);
    coder.encodeObjects("musicClips", m_musicClips);
    coder.encodeObjects("voiceClips", m_voiceClips);
    coder.encodeObjects("videoFXclips", m_videoFXclips);
    coder.encodeObjects("textClips", m_textClips);
    coder.encodeObjects("imageClips", m_imageClips);
    coder.encodeIntegerNumber("fps", fps());
    // Filter and overlay are optional: a project without one simply has no such key in the file.
    if (auto filter = videoFilterClip())
        coder.encodeObject("videoFilterClip", filter);
    if (auto overlay = overlayClip())
        coder.encodeObject("overlayClip", overlay);
    coder.encodeObjectDictionary("transitionClips", m_transitionClips);
    // Both flags are written as 1 or 0, and the 0 has to be spelled out because flag() reads a
    // missing key as true.
    coder.encodeIntegerNumber("askToAdjustOtherVideoClipsDuration", askToAdjustOtherVideoClipsDuration() ? 1 : 0);
    coder.encodeIntegerNumber("askToAdjustOtherVideoClipsVolume", askToAdjustOtherVideoClipsVolume() ? 1 : 0);
}

namespace {

// Identifiers from the file become folder and file names: anything else refuses the file.
bool safeIdentifiers(const MNTClip& clip) {
    // An empty identifier passes here. Clips with media still have their project identifier
    // compared with the project's own by allBelongTo.
    auto ok = [](const std::string& id) { return id.empty() || foundation::files::isSafeFileName(id); };
    return ok(clip.clipID()) && ok(clip.projectID());
}

template <class T>
bool allSafe(const std::vector<std::shared_ptr<T>>& clips) {
    // A null entry refuses the list too, which lets allBelongTo dereference the same entries
    // without a test of its own.
    for (auto& c : clips)
        if (!c || !safeIdentifiers(*c))
            return false;
    return true;
}

// Clips with media keep it in their project's Assets folder, found by the clip's "ProjectID":
// a clip naming another project would read, trim and delete that project's files.
template <class T>
bool allBelongTo(const std::vector<std::shared_ptr<T>>& clips, const std::string& projectID) {
    for (auto& c : clips)
        if (c->projectID() != projectID)
            return false;
    return true;
}

// A transition key is the decimal text ("%d") of the main-track index the transition follows,
// -1 for one ahead of the first clip. Any other spelling ("01", "+1") would stand beside its
// canonical twin and one of the two would be lost when the keys are shifted.
bool isTransitionKey(const std::string& key, size_t mainTrackCount) {
    // Accepted even when the main track is empty, where the bound at the end would refuse every
    // index.
    if (key == "-1")
        return true;
    // Ten digits at most keeps the sum below well inside a long long. "0" passes, while "" and
    // "007" are refused.
    if (key.empty() || key.size() > 10 || (key[0] == '0' && key.size() > 1))
        return false;
    long long index = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return false;
        // "12" builds up as 1, then 12. The final test accepts it with 13 clips on the main track
        // and refuses it with 12.
        index = index * 10 + (c - '0');
    }
    return index < static_cast<long long>(mainTrackCount);
}

bool flag(foundation::KeyedUnarchiver& coder, const std::string& key) {
    return coder.containsValueForKey(key) ? mntarchive::decodeBoolNumber(coder, key) : true;
}

}  // namespace

// Decodes the clip lists into locals, checks them, and replaces the member lists only when each
// check has passed. Failures are reported through the coder. The identifier, name, sizes, filter
// and overlay are set along the way, so a project whose decoding failed is partly filled and must
// not be used.
void MNTVideoProject::initWithCoder(foundation::KeyedUnarchiver& coder) {
    std::string id = mntarchive::decodeString(coder, "ID");
    if (!foundation::files::isSafeFileName(id)) {
        coder.failWithError(Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError, "The project identifier is not a safe name"));
        return;
    }
    setProjectID(id);
    setName(coder.decodeString("name"));
    setRenderResolution(coder.decodeSize("renderResolution"));
    m_renderMode.set(coder.decodeInt32("renderMode"));
    setCanvasRatio(coder.decodeObjectOfClass<MNTCanvasRatio>("canvasRatio"));

    // When no list comes back, value_or supplies an empty one. The hasFailed() test further down
    // tells whether that was an error.
    VideoClips video = coder.decodeObjects<MNTVideoClip>("videoClips").value_or(VideoClips {});
    auto sound = coder.decodeObjects<MNTSoundClip>("soundFXClips").value_or(std::vector<std::shared_ptr<MNTSoundClip>> {});
    auto music = coder.decodeObjects<MNTMusicClip>("musicClips").value_or(std::vector<std::shared_ptr<MNTMusicClip>> {});
    auto voice = coder.decodeObjects<MNTVoiceClip>("voiceClips").value_or(std::vector<std::shared_ptr<MNTVoiceClip>> {});
    auto effects = coder.decodeObjects<MNTVideoEffectClip>("videoFXclips").value_or(std::vector<std::shared_ptr<MNTVideoEffectClip>> {});
    auto texts = coder.decodeObjects<MNTTextClip>("textClips").value_or(std::vector<std::shared_ptr<MNTTextClip>> {});
    // A missing "fps" comes from a file of an older version, which always rendered at 30.
    int32_t fps = coder.containsValueForKey("fps") ? mntarchive::decodeInt32Number(coder, "fps") : 30;
    setFps(fps);
    setVideoFilterClip(coder.decodeObjectOfClass<MNTVideoFilterClip>("videoFilterClip"));
    setOverlayClip(coder.decodeObjectOfClass<MNTOverlayClip>("overlayClip"));
    auto images = coder.decodeObjects<MNTImageClip>("imageClips").value_or(std::vector<std::shared_ptr<MNTImageClip>> {});
    auto transitions = coder.decodeObjectDictionary<MNTTransitionClip>("transitionClips").value_or(Transitions {});
    setAskToAdjustOtherVideoClipsDuration(flag(coder, "askToAdjustOtherVideoClipsDuration"));
    setAskToAdjustOtherVideoClipsVolume(flag(coder, "askToAdjustOtherVideoClipsVolume"));
    // Has to come before the checks, since the empty lists left by a failed decode would pass
    // them.
    if (coder.hasFailed())
        return;

    bool safe = allSafe(video) && allSafe(sound) && allSafe(music) && allSafe(voice) && allSafe(effects) && allSafe(texts) && allSafe(images);
    // Transitions live in a map, so they are checked by hand. A null one makes the whole file
    // fail, and the short circuit keeps it from being dereferenced.
    for (auto& [k, t] : transitions)
        safe = safe && t && safeIdentifiers(*t);
    if (auto o = overlayClip())
        safe = safe && safeIdentifiers(*o);
    if (auto f = videoFilterClip())
        safe = safe && safeIdentifiers(*f);
    if (!safe) {
        coder.failWithError(Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError, "A clip identifier is not a safe name"));
        return;
    }
    // With three main-track clips the keys "-1", "0", "1" and "2" pass and "3" refuses the file.
    // The message quotes at most 32 characters of the key, so a huge one cannot swell it.
    for (auto& [key, t] : transitions) {
        if (!isTransitionKey(key, video.size())) {
            coder.failWithError(Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError,
                                      "The transition key \"" + key.substr(0, 32) + "\" is not the index of a main-track clip"));
            return;
        }
    }
    auto overlay = overlayClip();
    // Texts, images, transitions and the filter are left out of this comparison. It relies on the
    // allSafe pass above having ruled out null entries.
    bool own = allBelongTo(video, id) && allBelongTo(sound, id) && allBelongTo(music, id) && allBelongTo(voice, id) && allBelongTo(effects, id)
        && (!overlay || overlay->projectID() == id);
    if (!own) {
        coder.failWithError(Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError, "A clip with media belongs to another project"));
        return;
    }

    // Everything that can refuse the file is done, so the lists change together under one lock.
    // The interleaved list is not filled here; the editing functions build it on demand while
    // m_hasInterleaved is false.
    std::unique_lock lock(m_lock);
    m_videoClips = std::move(video);
    m_soundFXClips = std::move(sound);
    m_musicClips = std::move(music);
    m_voiceClips = std::move(voice);
    m_videoFXclips = std::move(effects);
    m_textClips = std::move(texts);
    m_imageClips = std::move(images);
    m_transitionClips = std::move(transitions);
}
