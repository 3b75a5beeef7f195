// The editor's answers to the transition panel: a transition offered after a video clip,
// inserted, changed in kind, re-timed and removed, with the refusals where it cannot stand.
#include <algorithm>

#include "app/MNTVideoProjectEditViewController.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ui/AlertController.hpp"
#include "ui/Icons.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Time;

namespace {

std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// 300 ticks at 600 per second, so half a second. It is the length an offered transition shows
// before anything is stored.
const Time kNewTransitionDuration = Time::make(300, 600);

// Clips are compared by pointer, not by clip ID, so an equal copy is not found. The index doubles
// as the position of the transition that follows the clip, and -1 means the clip is not on the
// main track.
int indexOfVideoClip(const MNTVideoProject& project, const std::shared_ptr<MNTClip>& clip) {
    auto clips = project.videoClips();
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i] == clip)
            return static_cast<int>(i);
    return -1;
}

// Seconds from the panel as a time of timescale 600, truncated toward zero.
Time timeOfSeconds(double seconds) { return Time::make(static_cast<int64_t>(seconds * 600), 600); }

// Whether the main-track entries on both sides of position `at` of the interleaved list (the
// transition's place) last at least `seconds`.
bool neighboursFit(const std::vector<std::shared_ptr<MNTClip>>& list, int before, int after, double seconds) {
    // An index outside the list means there is no neighbour on that side, which refuses nothing.
    // Equal lengths fit: a clip of 1 s takes a transition of 1 s but not one of 1.25 s.
    if (before >= 0 && before < static_cast<int>(list.size()) && list[before]->duration().seconds() < seconds)
        return false;
    if (after >= 0 && after < static_cast<int>(list.size()) && list[after]->duration().seconds() < seconds)
        return false;
    return true;
}

}  // namespace

// Shared by the insert and the re-timing. It is a modal alert, so the insert, which has already
// put up the progress overlay, dismisses that first; the re-timing checks before it shows one.
void MNTVideoProjectEditViewController::showTransitionTooLongAlert() {
    auto alert = ui::AlertController::make(
        L("Transition duration too long"),
        L("Your transition is placed between very short video clips. Try choosing a shorter transition duration."),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(L("OK"), ui::AlertActionStyle::Default));
    presentViewController(alert, true);
}

// Transitions are keyed by the decimal text of the index of the video clip they follow, so clip 2
// looks for "2". A stored one is selected and opened for editing. Otherwise a temporary clip is
// shown in the menu only: it does not enter the project, and the list selection is not moved to
// it, which is how a later choice in the panel knows to insert.
void MNTVideoProjectEditViewController::openTransitionPanelForVideoClip(const std::shared_ptr<MNTVideoClip>& clip) {
    const int i = indexOfVideoClip(*m_videoProject, clip);
    auto transitions = m_videoProject->transitionClips();
    auto stored = transitions.find(foundation::format("%d", i));
    if (stored != transitions.end() && stored->second) {
        m_clipListView->selectItemForClip(stored->second);
        m_mainMenuView->showMenuForClip(stored->second);
        return;
    }
    auto offered = std::make_shared<MNTTransitionClip>();
    offered->setDuration(kNewTransitionDuration);
    offered->setPlacedBetweenTwoVideoClips(i < m_videoProject->videoClipCount() - 1);
    m_mainMenuView->showMenuForClip(offered);
}

// The list selection decides what a choice means. The kind named "None" removes the selected
// stored transition, a selected video clip gets a new transition after it, and a selected
// transition changes its kind in place. With another selection, or none, nothing is changed.
void MNTVideoProjectEditViewController::mainMenuViewSelectedTransitionDuration(MNTMainMenuView&, const std::shared_ptr<MNTTransition>& transition,
                                                                              double seconds) {
    if (!transition)
        return;
    auto selected = m_clipListView->selectedClip();
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();

    if (transition->name() == "None") {
        std::optional<int> index;
        // The project removes transitions by index, while the list knows only the clip, so the map
        // is searched for the same object and its text key turned back into a number. A selected
        // video clip matches no entry and ends in the refusal below.
        if (selected)
            for (auto& [key, stored] : m_videoProject->transitionClips())
                if (stored == selected) {
                    index = std::atoi(key.c_str());
                    break;
                }
        if (!index || *index < -1) {
            ui::ProgressOverlay::showError(L("Index is out of the bounds"));
            return;
        }
        ui::ProgressOverlay::show();
        m_mainMenuView->showMainMenu();
        m_clipListView->deselectAllItems();
        m_videoProject->removeTransitionClipWithIndex(*index, [weak, selected](bool done, const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            // No error, but nothing removed either: the project is saved as it stands, and the
            // list and player are left alone because there is no new build to show.
            if (!done) {
                MNTVideoProjectHandler::saveVideoProject(me->m_videoProject, [](bool) { ui::ProgressOverlay::dismiss(); });
                return;
            }
            me->reloadClipList();
            // The removal rebuilt the composition: the whole build goes over.
            me->handOverAndSave(selected->startTime(), true);
        });
        return;
    }
    if (!selected)
        return;

    if (selected->type() == MNTClipTypeVideo) {
        ui::ProgressOverlay::show();
        const int i = indexOfVideoClip(*m_videoProject, selected);
        if (i < 0) {
            ui::ProgressOverlay::showError(L("Index is out of the bounds"));
            return;
        }
        auto clip = std::make_shared<MNTTransitionClip>();
        clip->setTransition(transition);
        clip->setDuration(timeOfSeconds(seconds));
        // The transition ends together with the clip it follows: for a clip ending at 10 s and a
        // transition of 0.5 s it starts at 9.5 s. The duration must be set before this line, since
        // it is read back here.
        clip->setStartTime(selected->endTime() - clip->duration());
        const int count = m_videoProject->videoClipCount();
        // Only the last video clip has none after it: with three clips, indices 0 and 1 give true
        // and 2 gives false. After the last clip, only kinds that can stand without a second clip
        // are accepted.
        clip->setPlacedBetweenTwoVideoClips(i < count - 1);
        if (transition->needsToBeBetweenTwoVideoClips() && !clip->placedBetweenTwoVideoClips()) {
            ui::ProgressOverlay::showError(L("This transition can only be placed between two clips"));
            return;
        }
        // Longer than a neighbour, the next build's clean-up would drop it without a word.
        auto clips = m_videoProject->videoClips();
        std::vector<std::shared_ptr<MNTClip>> neighbours(clips.begin(), clips.end());
        // For the last clip, i + 1 lies past the end and counts as no neighbour. The truncated
        // duration is compared, the same value that is stored, not the raw seconds.
        if (!neighboursFit(neighbours, i, i + 1, clip->duration().seconds())) {
            ui::ProgressOverlay::dismiss();
            showTransitionTooLongAlert();
            return;
        }
        m_videoProject->insertTransitionClip(clip, i, [weak, clip](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            me->reloadClipList();
            me->handOverAndSave(clip->startTime(), true, [&] {
                me->m_clipListView->selectItemForClip(clip);
                me->m_videoScrubberView->makeClipBlockViewWithClip(clip, true);
            });
        });
        return;
    }

    auto stored = std::dynamic_pointer_cast<MNTTransitionClip>(selected);
    if (!stored)
        return;
    // Only the kind changes here, while the duration and place stay, so no new build is prepared.
    // Other durations come in through mainMenuViewChangedTransitionDuration.
    if (!transition->needsToBeBetweenTwoVideoClips() || stored->placedBetweenTwoVideoClips()) {
        stored->setTransition(transition);
        const ui::Image picture = ui::imageNamed(transition->imageName());
        m_clipListView->setTransitionClipThumbnailImage(picture);
        m_videoScrubberView->setSelectedClipBlockViewImage(picture);
        // The compositor draws the kind it reads: show the paused frame with it, and keep it.
        if (m_videoPlayerView && !m_isVideoPlaying)
            m_videoPlayerView->refreshDisplay();
        MNTVideoProjectHandler::saveVideoProject(m_videoProject, [](bool) {});
    } else {
        ui::ProgressOverlay::showError(L("This transition can only be placed between two clips"));
    }
}

void MNTVideoProjectEditViewController::mainMenuViewChangedTransitionDuration(MNTMainMenuView&, double seconds) {
    // Only a stored transition is re-timed; a refused offer leaves a video clip selected.
    auto transition = std::dynamic_pointer_cast<MNTTransitionClip>(m_clipListView->selectedClip());
    if (!transition || transition->type() != MNTClipTypeTransition)
        return;
    const Time n = timeOfSeconds(seconds);
    auto list = m_videoProject->videoAndTransitionClips();
    // In the interleaved list the entries next to a transition are its neighbours, so positions a
    // - 1 and a + 1 are tested, unlike the insert, which tests i and i + 1 among the video clips
    // alone.
    auto found = std::find(list.begin(), list.end(), std::static_pointer_cast<MNTClip>(transition));
    if (found != list.end()) {
        const int a = static_cast<int>(found - list.begin());
        if (!neighboursFit(list, a >= 1 ? a - 1 : -1, a + 1, seconds)) {
            showTransitionTooLongAlert();
            // The panel shows the duration the transition kept.
            m_mainMenuView->transitionSelectionView()->setTransitionClip(transition);
            return;
        }
    }
    // The old end and the old duration are taken before setDuration replaces them. For a
    // transition at 4 s going from 0.5 s to 1 s, the clips are shifted from 4.5 s by 0.5 s. An
    // equal duration shifts nothing but still goes through the build below.
    const Time d = transition->duration();
    const Time e = transition->startTime() + d;
    if (n > d)
        m_videoProject->shiftBackwardNonVideoClipsFromTime(e, n - d);
    else if (n < d)
        m_videoProject->shiftForwardNonVideoClipsFromTime(e, d - n);
    transition->setDuration(n);
    ui::ProgressOverlay::show();
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // Clips left outside the project's range by the new length go first, so that the build does
    // not include them. An error of this clean-up does not stop the build.
    removeClipsOutsideProjectTimerangeWithCompletionBlock([weak, transition](const std::optional<foundation::Error>&) {
        auto me = weak.lock();
        if (!me)
            return;
        me->m_videoProject->prepareWithCompletionBlock([weak, transition](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            me->handOverAndSave(me->m_currentTime, true, [&] { me->m_videoScrubberView->makeClipBlockViewWithClip(transition, true); });
        });
    });
}

// An offered transition was not put into the project, so closing the panel has nothing to undo
// there.
void MNTVideoProjectEditViewController::mainMenuViewTransitionSelectionViewClosed(MNTMainMenuView&) { m_clipListView->deselectAllItems(); }
