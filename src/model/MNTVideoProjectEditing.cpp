// Taking clips out of a project, moving overlaid clips in time, transitions, and keeping the
// main track and its transitions consistent.
#include <algorithm>

#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "model/MNTClipPaths.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;

namespace {

// The path comes from the clip's own project identifier, not from the project being edited.
// Without a path nothing is deleted.
void deleteMedia(const MNTClip& clip) {
    if (auto path = MNTConstants::getAssetPathWithProjectID(clip.projectID(), clip))
        NRVFileUtils::nrv_deleteFileWithPath(*path);
}

// Matches by pointer, not by clip identifier, so a decoded or copied twin of the clip is not
// found. A clip that is not in the list changes nothing. It takes no lock: the caller must hold
// m_lock uniquely.
template <class T>
void eraseClip(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& clip) {
    auto it = std::find(list.begin(), list.end(), clip);
    if (it != list.end())
        list.erase(it);
}

// Gives the plain decimal spelling that isTransitionKey accepts on loading: 0 becomes "0" and -1
// becomes "-1".
std::string keyOf(int index) { return foundation::format("%d", index); }

}  // namespace

// ---- One overlaid clip ----------------------------------------------------------------------

void MNTVideoProject::removeSoundFXClip(const std::shared_ptr<MNTSoundClip>& clip) {
    if (!clip)
        return;
    // The file goes before the lock is taken, so disk work does not hold up readers of the lists.
    // It is deleted whether or not the clip is in this project's list. Music and voice clips
    // follow the same order.
    deleteMedia(*clip);
    std::unique_lock lock(m_lock);
    eraseClip(m_soundFXClips, clip);
}

void MNTVideoProject::removeMusicClip(const std::shared_ptr<MNTMusicClip>& clip) {
    if (!clip)
        return;
    deleteMedia(*clip);
    std::unique_lock lock(m_lock);
    eraseClip(m_musicClips, clip);
}

void MNTVideoProject::removeVoiceClip(const std::shared_ptr<MNTVoiceClip>& clip) {
    if (!clip)
        return;
    deleteMedia(*clip);
    std::unique_lock lock(m_lock);
    eraseClip(m_voiceClips, clip);
}

void MNTVideoProject::removeVideoFXClip(const std::shared_ptr<MNTVideoEffectClip>& clip) {
    if (!clip)
        return;
    deleteMedia(*clip);
    // An effect with this blend mode has a second file, its mask, in the project's asset folder.
    // It has to go along with the media or it would stay behind.
    if (clip->videoEffect() && clip->videoEffect()->blendMode() == 5) {
        NRVFileUtils::nrv_deleteFileWithPath(MNTClipMaskPath(MNTConstants::getProjectAssetPathWithProjectID(clip->projectID()), *clip));
    }
    std::unique_lock lock(m_lock);
    eraseClip(m_videoFXclips, clip);
}

// Only the list entry goes, with no file deleted, and the same holds for images below. The clip is
// not dereferenced, so null needs no test.
void MNTVideoProject::removeTextClip(const std::shared_ptr<MNTTextClip>& clip) {
    std::unique_lock lock(m_lock);
    eraseClip(m_textClips, clip);
}

void MNTVideoProject::removeImageClip(const std::shared_ptr<MNTImageClip>& clip) {
    std::unique_lock lock(m_lock);
    eraseClip(m_imageClips, clip);
}

// Removes, in the order sound effects, voice-overs, music, video effects, images, texts, every
// overlaid clip the predicate picks, and returns the identifiers of the removed video effects,
// images and texts in that order.
std::vector<std::string> MNTVideoProject::removeOverlaidClipsWhere(const std::function<bool(const MNTClip&)>& pick) {
    // Call this without holding m_lock, because each removal takes it uniquely. The removals also
    // erase from the member lists during these loops, so the accessors have to return copies for
    // the iteration to stay valid.
    std::vector<std::string> removed;
    for (auto& c : soundFXClips())
        if (pick(*c))
            removeSoundFXClip(c);
    for (auto& c : voiceClips())
        if (pick(*c))
            removeVoiceClip(c);
    for (auto& c : musicClips())
        if (pick(*c))
            removeMusicClip(c);
    for (auto& c : videoFXclips())
        if (pick(*c)) {
            removed.push_back(c->clipID());
            removeVideoFXClip(c);
        }
    for (auto& c : imageClips())
        if (pick(*c)) {
            removed.push_back(c->clipID());
            removeImageClip(c);
        }
    for (auto& c : textClips())
        if (pick(*c)) {
            removed.push_back(c->clipID());
            removeTextClip(c);
        }
    return removed;
}

// ---- Main-track clips -----------------------------------------------------------------------

void MNTVideoProject::removeVideoClipOnMain(const std::shared_ptr<MNTVideoClip>& clip) {
    std::unique_lock lock(m_lock);
    // The list must be built while the clip is still on the main track: transition keys are
    // indexes into that track, and they would point one clip too far once it is gone.
    if (!m_hasInterleaved)
        rebuildInterleavedLocked();
    eraseClip(m_videoClips, clip);
    // The clip has to leave this list as well, since rearrangeLocked refills m_videoClips from it
    // and would bring the clip back.
    auto it = std::find(m_videoAndTransitionClips.begin(), m_videoAndTransitionClips.end(), std::static_pointer_cast<MNTClip>(clip));
    if (it != m_videoAndTransitionClips.end())
        m_videoAndTransitionClips.erase(it);
    // Cleaning first drops transitions that no longer fit, then the re-timing renumbers the rest,
    // then the interleaved list is rebuilt from the result. For A, T0, B, T1, C without B, the
    // neighbours T0 and T1 meet, T1 goes, and T0 keeps key "0" between A and C.
    cleanUpLocked();
    rearrangeLocked();
    rebuildInterleavedLocked();
}

// Returns at once; the completion runs later on the main thread, after the lists have changed. It
// gets no error even when the clip is null or its file could not be deleted.
void MNTVideoProject::removeVideoClip(const std::shared_ptr<MNTVideoClip>& clip, bool deleteSource, MNTErrorCompletion completion) {
    auto project = self();
    // The file goes on a background queue; the lists change on the main thread.
    foundation::dispatch::globalQueue(foundation::dispatch::Priority::High)->async([project, clip, deleteSource, completion] {
        if (deleteSource && clip)
            deleteMedia(*clip);
        foundation::dispatch::asyncMain([project, clip, completion] {
            if (clip)
                project->removeVideoClipOnMain(clip);
            if (completion)
                completion(std::nullopt);
        });
    });
}

void MNTVideoProject::removeVideoClipAndOtherClipsOnIt(const std::shared_ptr<MNTVideoClip>& clip, bool deleteSource, MNTRemovedClipsCompletion completion) {
    if (!clip) {
        foundation::dispatch::asyncMain([completion] {
            if (completion)
                completion({}, std::nullopt);
        });
        return;
    }
    // The span is read before the removal starts. Overlaid clips still carry times from the old
    // track when the callback runs, so they must be compared with the old span.
    Time s = clip->startTime(), e = clip->endTime(), d = clip->duration();
    auto project = self();
    removeVideoClip(clip, deleteSource, [project, s, e, d, completion](const std::optional<Error>&) {
        auto removed = project->removeOverlaidClipsWhere([&](const MNTClip& c) {
            Time start = c.startTime();
            // A clip that starts exactly with the removed one stays, unless it is a video effect.
            // For a span from 4 to 9, a text at 4 stays and an effect at 4 goes, while either one
            // at 9 is kept and shifted.
            bool startsInside = s < start && start < e;
            if (c.type() == MNTClipTypeVideoEffect && dynamic_cast<const MNTVideoEffectClip*>(&c))
                startsInside = s <= start && start < e;
            return startsInside;
        });
        // Runs after the removals, so it touches only clips that stay. With a span from 4 to 9, a
        // clip at 10 moves to 5.
        for (auto& c : project->overlaidClips()) {
            if (c->startTime() >= e)
                c->setStartTime(c->startTime() - d);
        }
        if (completion)
            completion(removed, std::nullopt);
    });
}

void MNTVideoProject::removeClipsOutsideProjectTimerange(MNTRemovedClipsCompletion completion) {
    {
        // The track is cleaned and re-timed first, so that the end asked for below is that of the
        // final track. The block releases the lock before the removals, which take it themselves.
        std::unique_lock lock(m_lock);
        cleanUpLocked();
        rearrangeLocked();
        rebuildInterleavedLocked();
    }
    Time end = duration();
    // A clip that starts exactly at the end of the project is kept. The completion then runs
    // directly on the calling thread.
    auto removed = removeOverlaidClipsWhere([&](const MNTClip& c) { return c.startTime() > end; });
    if (completion)
        completion(removed, std::nullopt);
}

void MNTVideoProject::removeClipsAtTimeRanges(const std::vector<TimeRange>& ranges, bool shiftFollowingClips,
                                              const std::function<void(const std::vector<std::string>&)>& completion) {
    std::vector<std::string> removed;
    for (auto& range : ranges) {
        Time s = range.start, e = range.end();
        // Both ends are exclusive: for a range from 2 to 4, a clip at 2 or at 4 stays. The
        // removals for all ranges finish before any shift, since the ranges refer to the unshifted
        // times.
        auto ids = removeOverlaidClipsWhere([&](const MNTClip& c) { return s < c.startTime() && c.startTime() < e; });
        removed.insert(removed.end(), ids.begin(), ids.end());
    }
    if (shiftFollowingClips) {
        // Expects ranges in ascending order without overlap, and works from the last to the first.
        // With ranges 2 to 4 and 6 to 8, a clip at 9 moves to 7 and then to 5. In the other
        // direction it would move to 7 first, no longer reach 8, and stop there.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            Time e = it->end();
            for (auto& c : overlaidClips()) {
                if (c->startTime() >= e)
                    c->setStartTime(c->startTime() - it->duration);
            }
        }
    }
    if (completion)
        completion(removed);
}

void MNTVideoProject::removeClipsAtTimeRange(const TimeRange& range) {
    Time s = range.start, e = range.end();
    (void)removeOverlaidClipsWhere([&](const MNTClip& c) { return s < c.startTime() && c.startTime() < e; });
}

void MNTVideoProject::shiftForwardClipsForTimeRanges(const std::vector<TimeRange>& ranges, MNTErrorCompletion completion) {
    // The last range goes first, so that the shift for an earlier range does not change which
    // clips lie after a later start.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        shiftForwardNonVideoClipsFromTime(it->start, it->duration);
    if (completion)
        completion(std::nullopt);
}

void MNTVideoProject::moveForwardClipsAtTimeRange(const TimeRange& range, const Time& target) {
    Time s = range.start, e = range.end();
    for (auto& c : overlaidClips()) {
        // The clip keeps its distance from the start of the range: with a range from 2 to 5 and
        // target 10, a clip at 3 lands at 11. Clips starting exactly at either end do not move.
        if (s < c->startTime() && c->startTime() < e)
            c->setStartTime(c->startTime() + (target - s));
    }
}

void MNTVideoProject::moveBackwardClipsAtTimeRange(const TimeRange& range, const Time& target) {
    Time s = range.start, e = range.end();
    for (auto& c : overlaidClips()) {
        // The same arithmetic as moveForwardClipsAtTimeRange, written so that the difference is
        // positive for an earlier target. With a range from 10 to 13 and target 4, a clip at 11
        // lands at 5.
        if (s < c->startTime() && c->startTime() < e)
            c->setStartTime(c->startTime() - (s - target));
    }
}

// ---- Transitions ----------------------------------------------------------------------------

void MNTVideoProject::insertTransitionClip(const std::shared_ptr<MNTTransitionClip>& transition, int32_t index, MNTErrorCompletion completion) {
    std::string key = keyOf(index);
    std::shared_ptr<MNTVideoClip> clip;
    {
        std::unique_lock lock(m_lock);
        // An index holds one transition at most, and a second is refused rather than replacing the
        // first. The error is delivered on the main thread after the lock is released.
        if (m_transitionClips.count(key)) {
            lock.unlock();
            Error e = MNTConstants::createErrorWithText("Transition already inserted");
            foundation::dispatch::asyncMain([completion, e] {
                if (completion)
                    completion(e);
            });
            return;
        }
        m_transitionClips[key] = transition;
        // An index with no main-track clip, such as -1 for a transition ahead of the first clip,
        // is still stored but shifts nothing. rearrangeLocked agrees, as it lets no time overlap
        // there.
        if (index >= 0 && index < static_cast<int32_t>(m_videoClips.size()))
            clip = m_videoClips[static_cast<size_t>(index)];
    }
    // A transition overlaps the clip it follows, so what comes after moves up by its duration and
    // the overlaid clips must follow. The transition must not be null here. The shift stays
    // outside the lock.
    if (clip)
        shiftBackwardNonVideoClipsFromTime(clip->endTime(), transition->duration());
    rebuildVideoAndTransitionClipsArray();
    rebuildComposition(std::move(completion));
}

void MNTVideoProject::removeTransitionClipWithIndex(int32_t index, const std::function<void(bool, const std::optional<Error>&)>& completion) {
    // Used when nothing was removed: the caller gets false and no error, on the main thread. The
    // successful path answers through rebuildComposition instead and passes on its error.
    auto reply = [completion](bool done, std::optional<Error> error) {
        foundation::dispatch::asyncMain([completion, done, error] {
            if (completion)
                completion(done, error);
        });
    };
    std::string key = keyOf(index);
    std::shared_ptr<MNTTransitionClip> removed;
    std::shared_ptr<MNTVideoClip> clip;
    {
        std::unique_lock lock(m_lock);
        auto it = m_transitionClips.find(key);
        if (it == m_transitionClips.end()) {
            lock.unlock();
            reply(false, std::nullopt);
            return;
        }
        // An index outside the main track changes nothing, so nothing stale stays behind.
        if (index < 0 || index >= static_cast<int32_t>(m_videoClips.size())) {
            lock.unlock();
            reply(false, std::nullopt);
            return;
        }
        // The transition and its clip are kept in locals, because the shift after the lock needs
        // the duration of an entry already erased from the map.
        removed = it->second;
        m_transitionClips.erase(it);
        clip = m_videoClips[static_cast<size_t>(index)];
    }
    // Undoes the shift made by insertTransitionClip: without the overlap the track is longer by
    // the transition's duration.
    shiftForwardNonVideoClipsFromTime(clip->endTime(), removed->duration());
    rebuildVideoAndTransitionClipsArray();
    rebuildComposition([completion](const std::optional<Error>& error) {
        if (completion)
            completion(true, error);
    });
}

void MNTVideoProject::cleanUpVideoAndTransitionClipsArrays() {
    std::unique_lock lock(m_lock);
    cleanUpLocked();
}

// The caller must hold m_lock uniquely. The steps run in order on the interleaved list, each
// seeing what the previous one left. Start times and the numbering of keys are not updated here,
// so rearrangeLocked has to follow.
void MNTVideoProject::cleanUpLocked() {
    // Working on a stale interleaved list would drop the main track.
    if (!m_hasInterleaved)
        rebuildInterleavedLocked();
    auto& list = m_videoAndTransitionClips;
    auto isTransition = [](const std::shared_ptr<MNTClip>& c) { return c && c->type() == MNTClipTypeTransition; };
    // Takes the marked transitions out of the map and the list together, by pointer, so that the
    // two stay in step.
    auto dropKeysOf = [&](const std::vector<std::shared_ptr<MNTClip>>& marked) {
        for (auto it = m_transitionClips.begin(); it != m_transitionClips.end();) {
            if (std::find(marked.begin(), marked.end(), std::static_pointer_cast<MNTClip>(it->second)) != marked.end())
                it = m_transitionClips.erase(it);
            else
                ++it;
        }
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return std::find(marked.begin(), marked.end(), c) != marked.end(); }), list.end());
    };

    // 1. A transition right after another transition goes; the re-timing then drops its key.
    {
        std::vector<std::shared_ptr<MNTClip>> marked;
        // Marks first and erases afterwards, so each entry is compared with its original
        // neighbour. Of three transitions in a row the first stays and the other two go.
        for (size_t i = 1; i < list.size(); ++i) {
            if (isTransition(list[i]) && isTransition(list[i - 1]))
                marked.push_back(list[i]);
        }
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return std::find(marked.begin(), marked.end(), c) != marked.end(); }), list.end());
    }
    // 2, 3. A first or last transition whose item needs two clips goes, with its key.
    {
        std::vector<std::shared_ptr<MNTClip>> marked;
        auto needsTwo = [&](const std::shared_ptr<MNTClip>& c) {
            auto tr = std::dynamic_pointer_cast<MNTTransitionClip>(c);
            return tr && tr->transition() && tr->transition()->needsToBeBetweenTwoVideoClips();
        };
        // If a single transition is all that is left, it is both first and last and gets marked
        // twice, which does no harm.
        if (!list.empty() && needsTwo(list.front()))
            marked.push_back(list.front());
        if (!list.empty() && needsTwo(list.back()))
            marked.push_back(list.back());
        dropKeysOf(marked);
    }
    // 4. A transition longer than a neighbour goes, with its key.
    {
        std::vector<std::shared_ptr<MNTClip>> marked;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!isTransition(list[i]))
                continue;
            double own = list[i]->duration().seconds();
            // Equal lengths are allowed: a 2 second transition stays between clips of 5 and 2
            // seconds and goes between clips of 5 and 1.5. At the ends of the list the missing
            // neighbour is not tested.
            bool tooLong = (i + 1 < list.size() && list[i + 1]->duration().seconds() < own) || (i > 0 && list[i - 1]->duration().seconds() < own);
            if (tooLong)
                marked.push_back(list[i]);
        }
        dropKeysOf(marked);
    }
    // 5. No main track, no transitions.
    if (m_videoClips.empty()) {
        m_transitionClips.clear();
        list.clear();
    }
}

void MNTVideoProject::rearrangeVideoAndTransitionArrays() {
    std::unique_lock lock(m_lock);
    rearrangeLocked();
}

// Rebuilds the main track and the transition map from the interleaved list, giving each entry its
// start time. The caller must hold m_lock uniquely. Two transitions in a row would get the same
// key and the later would overwrite the earlier, so cleanUpLocked normally runs first.
void MNTVideoProject::rearrangeLocked() {
    // Has to come before the two clears, which empty the main track and the transitions the list
    // stands for.
    if (!m_hasInterleaved)
        rebuildInterleavedLocked();
    m_videoClips.clear();
    m_transitionClips.clear();
    Time t = Time::zero();
    int count = 0;
    const auto& list = m_videoAndTransitionClips;
    for (size_t p = 0; p < list.size(); ++p) {
        const auto& entry = list[p];
        if (!entry)
            continue;
        if (entry->type() == MNTClipTypeVideo) {
            auto clip = std::dynamic_pointer_cast<MNTVideoClip>(entry);
            if (!clip)
                continue;
            clip->setStartTime(t);
            m_videoClips.push_back(clip);
            t = t + clip->duration();
            ++count;
        } else if (entry->type() == MNTClipTypeTransition) {
            auto tr = std::dynamic_pointer_cast<MNTTransitionClip>(entry);
            if (!tr)
                continue;
            // The transition starts before its clip ends, and the next clip starts with it. With
            // clips of 5 and 4 seconds and a 1 second transition, the transition and the second
            // clip both start at 4 and the track ends at 8. A leading transition has nothing to
            // overlap and starts at 0.
            if (count > 0)
                t = t - tr->duration();
            tr->setPlacedBetweenTwoVideoClips(p >= 1 && p + 1 < list.size());
            tr->setStartTime(t);
            // The key is the index of the clip just placed, so keys close up again after a
            // removal. Before the first clip the count is 0 and the key "-1".
            m_transitionClips[keyOf(count - 1)] = tr;
        }
    }
}
