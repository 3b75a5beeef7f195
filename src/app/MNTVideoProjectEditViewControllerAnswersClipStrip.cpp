// The editor's answers to the clip strip: a selected clip, the add button, a deleted clip and a
// new order of the main track, which carries the overlaid clips along with their stretch of video.
#include <algorithm>

#include "app/MNTVideoProjectEditViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ui/AlertController.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Time;
using foundation::TimeRange;

namespace {

std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }

}  // namespace

void MNTVideoProjectEditViewController::clipListViewSelectedClip(MNTClipListView&, const std::shared_ptr<MNTAssetClip>& clip) {
    // A null clip leaves the player, the play head and the menu as they are.
    if (!clip)
        return;
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // The play head moves only when it is not strictly inside the clip. For a clip from 4 s to 9
    // s, a play head at 6 s stays, while one at exactly 4 s or 9 s goes to 4 s plus a thirtieth of
    // a second. That small step puts it inside the clip instead of on the edge shared with the
    // entry before.
    if (!(clip->startTime() < m_currentTime && m_currentTime < clip->endTime()))
        m_videoScrubberView->setCurrentTimeAnimated(clip->startTime() + Time::make(1, 30), true);
    m_mainMenuView->showMenuForClip(clip);
    m_videoScrubberView->makeClipBlockViewWithClip(clip, true);
}

void MNTVideoProjectEditViewController::clipListViewTappedAddVideoClipButton(MNTClipListView&, ui::Button&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // Noted before the picker can add anything, because assetPickerControllerFinishedPickingAssets
    // later uses this time as the place where the first new clip begins.
    m_lastVideoClipEndTime = projectDuration();
    auto picker = MNTAssetPickerController::initWithVideoProject(m_videoProject, "video");
    picker->setPickerDelegate(std::static_pointer_cast<MNTAssetPickerControllerDelegate>(self()));
    presentPicker(picker);
}

void MNTVideoProjectEditViewController::clipListViewTappedDeleteButtonOfClip(MNTClipListView&, const std::shared_ptr<MNTAssetClip>& clip) {
    // Transitions sit in the same strip but fail this cast, so the delete button does nothing for
    // them.
    auto video = std::dynamic_pointer_cast<MNTVideoClip>(clip);
    if (!video)
        return;
    auto alert = ui::AlertController::make("", L("Are you sure you want to remove this clip?"), ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(L("Cancel"), ui::AlertActionStyle::Cancel));
    // The action holds the editor weakly and the clip strongly: an open alert does not keep the
    // editor alive, yet the clip still exists when the user answers.
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    alert->addAction(ui::AlertAction::make(L("Remove"), ui::AlertActionStyle::Default, [weak, video](const ui::AlertAction&) {
        foundation::dispatch::asyncMain([weak, video] {
            if (auto me = weak.lock())
                me->removeVideoClipConfirmed(video);
        });
    }));
    presentViewController(alert, true);
}

// Runs in three steps, each started by the one before: remove the clip and what lies on it,
// prepare the project, then refresh and save. The overlay shown here stays up until the save calls
// back or an error message takes its place.
void MNTVideoProjectEditViewController::removeVideoClipConfirmed(const std::shared_ptr<MNTVideoClip>& clip) {
    ui::ProgressOverlay::showWithStatus(L("REMOVING"));
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->removeVideoClipAndOtherClipsOnIt(clip, true, [weak, clip](const std::vector<std::string>& removed,
                                                                              const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        // Done before the error is looked at, so overlaid clips the model reports as removed lose
        // their views even when the same call brings an error.
        me->removeElementViews(removed);
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            return;
        }
        me->m_videoProject->prepareWithCompletionBlock([weak, clip](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            // The removal stands whatever the preparation said: the file holds it too.
            auto saved = [](bool) {};
            if (error) {
                // The save gets a callback that does nothing. One that dismissed the overlay, as
                // on the success path, would take the error message off the screen.
                MNTVideoProjectHandler::saveVideoProject(me->m_videoProject, saved);
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            me->reloadClipList();
            // The lambda still holds the removed clip, so its start time can be read here to put
            // the play head where it stood.
            Time t = clip->startTime();
            me->refreshScrubberAndPlayerWithTime(t, true, true);
            me->holdPlayerAt(t);
            me->showMainMenuOrNoClips(true);
            MNTVideoProjectHandler::saveVideoProject(me->m_videoProject, [](bool) { ui::ProgressOverlay::dismiss(); });
        });
    });
}

// The index is the dragged entry's place before the drag. The project's array already has the new
// order, but the clips keep their old times until rearrangeVideoAndTransitionArrays runs below, so
// the shifts are all worked out on the old timeline.
void MNTVideoProjectEditViewController::clipListViewReorderedInitialIndexOfDraggedView(MNTClipListView&, int32_t initialIndex) {
    const auto old = m_currentVideoAndTransitionClips;
    const auto now = m_videoProject->videoAndTransitionClips();
    const int a = initialIndex;
    // The dragged entry's new index; it stays -1 when nothing moved or the lists do not match, and
    // the completion below then shows no label.
    int d = -1;
    if (old.size() == now.size()) {
        if (a >= 0 && a < static_cast<int>(old.size()) && old[a] != now[a]) {
            auto found = std::find(now.begin(), now.end(), old[a]);
            d = found == now.end() ? -1 : static_cast<int>(found - now.begin());
        }
        if (d >= 0 && d != a) {
            auto& project = *m_videoProject;
            const auto& t = old[a];
            // The entry that used to stand at the destination. Its old end, on a forward move, or
            // old start, on a backward one, is the edge where the dragged entry lands.
            const auto& o = old[d];
            const Time ts = t->startTime(), td = t->duration(), te = t->endTime();
            const Time os = o->startTime(), oe = o->endTime();
            const bool transition = t->type() == MNTClipTypeTransition;
            if (a < d) {
                if (transition) {
                    // Signs are the reverse of a video clip's: the track grows by td where the
                    // transition leaves and shrinks by td where it lands. With a 1 s transition at
                    // 9 s and oe at 20 s, an overlaid clip at 12 s ends at 13 s, and one at 25 s
                    // goes to 26 s and back.
                    project.shiftForwardNonVideoClipsFromTime(ts, td);
                    project.shiftBackwardNonVideoClipsFromTime(oe, td);
                } else {
                    // Opens a gap at the destination, fills it, then closes the one left behind.
                    // For a 4 s clip at 0 s dragged past an end at 15 s, its overlaid clip at 1 s
                    // goes to 16 s and then 12 s, while one at 5 s drops to 1 s. Without the gap
                    // first, the carried clips would mix with those already after 15 s.
                    project.shiftForwardNonVideoClipsFromTime(oe, td);
                    project.moveForwardClipsAtTimeRange(TimeRange::make(ts, td), oe);
                    project.shiftBackwardNonVideoClipsFromTime(te, td);
                }
            } else {
                if (transition) {
                    // The mirror case: overlaid clips between the new and the old place end td
                    // earlier, and those well past the old place return to their time.
                    project.shiftBackwardNonVideoClipsFromTime(os, td);
                    project.shiftForwardNonVideoClipsFromTime(ts, td);
                } else {
                    project.shiftForwardNonVideoClipsFromTime(os, td);
                    // The gap just opened at os has pushed the dragged clip's overlaid clips td
                    // later, hence the range from ts + td. For a 4 s clip moved from 10 s to 0 s,
                    // one at 11 s is now at 15 s, inside 14 s to 18 s, and goes to 1 s.
                    project.moveBackwardClipsAtTimeRange(TimeRange::make(ts + td, td), os);
                    project.shiftBackwardNonVideoClipsFromTime(te, td);
                }
            }
        }
        // The next drag's index is looked up in this snapshot, so it has to follow each accepted
        // order.
        m_currentVideoAndTransitionClips = now;
    } else {
        // The strip and the editor are out of step: nothing can be carried along safely. Show
        // the project's own order again.
        foundation::logMessage(foundation::format("editor: the clip strip reported %zu entries, the editor knew %zu; overlaid clips stay",
                                                  now.size(), old.size()));
        reloadClipList();
    }
    // The main track takes its new order and times now, so that what is saved below is the new
    // order with the overlaid clips already moved.
    m_videoProject->rearrangeVideoAndTransitionArrays();

    ui::ProgressOverlay::show();
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->prepareWithCompletionBlock([weak, d](const std::optional<foundation::Error>& error) {
        foundation::dispatch::asyncMain([weak, d, error] {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                // The new order is saved even when preparation fails, and the empty callback
                // leaves the error on screen.
                MNTVideoProjectHandler::saveVideoProject(me->m_videoProject, [](bool) {});
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            // The play head keeps its time, not its clip: after the move another clip may lie
            // under it.
            Time t = me->m_currentTime;
            me->refreshScrubberAndPlayerWithTime(t, true, true);
            me->holdPlayerAt(t);
            me->m_clipListView->reloadData();
            auto list = me->m_videoProject->videoAndTransitionClips();
            // The index is checked against the list as it is now, since preparation ran in
            // between. A moved transition gets no label.
            if (d >= 0 && d < static_cast<int>(list.size()) && list[d]->type() == MNTClipTypeVideo)
                me->m_clipListView->showInstructionLabelForClip(list[d]);
            me->m_mainMenuView->showMainMenu();
            MNTVideoProjectHandler::saveVideoProject(me->m_videoProject, [](bool) { ui::ProgressOverlay::dismiss(); });
        });
    });
}
