// The timeline's clip icons: placing, selecting, tapping through overlapping icons, dragging and
// the auto-scroll near the screen's edges.
#include <algorithm>
#include <cmath>

#include "editor/MNTAppStyle.hpp"
#include "editor/MNTVideoScrubberView.hpp"
#include "model/MNTClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ui/Animation.hpp"
#include "ui/Clock.hpp"

using foundation::Time;

namespace {
// Resting top edge of a non-music icon inside the strip, and the height that
// verticallyCollapseClipIcons returns icons to.
constexpr double kIconY = 42;
}

// Looks only at the strip's direct subviews, so music icons placed in a table cell are not found,
// and the helpers looping over this list leave them alone. The list is a separate vector, so a
// caller may reorder the strip's subviews while looping.
std::vector<std::shared_ptr<MNTScrubberClipIconView>> MNTVideoScrubberView::stripIconViews() const {
    std::vector<std::shared_ptr<MNTScrubberClipIconView>> out;
    for (auto& s : m_strip->subviews())
        if (auto icon = std::dynamic_pointer_cast<MNTScrubberClipIconView>(s))
            out.push_back(icon);
    return out;
}

std::shared_ptr<MNTScrubberClipIconView> MNTVideoScrubberView::iconOf(ui::View* view) const {
    auto* icon = dynamic_cast<MNTScrubberClipIconView*>(view);
    return icon ? std::static_pointer_cast<MNTScrubberClipIconView>(icon->shared()) : nullptr;
}

// Centres the icon on the clip's start: a position of 300 gives a 50 wide frame from 275 to 325.
// Without a positive total length nothing is added.
void MNTVideoScrubberView::addClipIconWithClip(const std::shared_ptr<MNTClip>& clip, bool selected, ui::CollectionViewCell* cell) {
    if (!clip || !(m_totalLength > 0))
        return;
    double x = getPositionOfScrollViewAtTime(clip->startTime().seconds());
    bool music = clip->type() == MNTClipTypeMusic;
    auto frame = music ? ui::Rect::make(x - 25, 0, 50, 50) : ui::Rect::make(x - 25, kIconY, 50, 57);
    auto icon = MNTScrubberClipIconView::initWithFrameMusicClip(frame, clip);
    icon->setText(MNTScrubberClipIconView::textForClip(*clip));
    icon->setTestId(music ? "timeline.musicIcon" : "timeline.icon");
    // A music icon goes into the cell when one is given, otherwise onto the strip. It takes the
    // cell's tag, which clipIconViewTapped compares to spare the tapped icon's own row from
    // reloading.
    if (cell && music) {
        icon->setTag(cell->tag());
        if (selected) {
            icon->setSelectedLook(true);
            m_lastSelectedClipIconView = icon;
        }
        cell->contentView()->addSubview(icon);
    } else {
        m_strip->addSubview(icon);
    }
    // Runs after the icon has been added, because makeIconWithClip searches the strip's current
    // subviews.
    if (selected)
        makeIconWithClip(clip, true);
    addIconGestures(icon);
}

void MNTVideoScrubberView::addIconGestures(const std::shared_ptr<MNTScrubberClipIconView>& icon) {
    // The recognizers are owned by icons beneath this view, so a strong capture would form a cycle
    // and keep the view alive.
    std::weak_ptr<MNTVideoScrubberView> weak = std::static_pointer_cast<MNTVideoScrubberView>(shared());
    icon->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto me = weak.lock())
            me->clipIconViewTapped(g);
    }));
    auto pan = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto me = weak.lock())
            me->clipIconViewDragged(static_cast<ui::PanGestureRecognizer&>(g));
    });
    pan->setMaximumNumberOfTouches(1);
    icon->addGestureRecognizer(pan);
}

// Repaints every strip icon, highlighting those whose clip has the same ID, even when the clip
// object differs. If several match, the last one visited is remembered.
void MNTVideoScrubberView::makeIconWithClip(const std::shared_ptr<MNTClip>& clip, bool) {
    if (!clip)
        return;
    for (auto& icon : stripIconViews()) {
        bool match = icon->clip() && icon->clip()->clipID() == clip->clipID();
        icon->setColor(mntstyle::appColor(match ? 2 : 3));
        icon->setBorderWidth(match ? 2 : 1);
        if (match) {
            m_strip->bringSubviewToFront(icon.get());
            m_lastSelectedClipIconView = icon;
        }
    }
}

// Clears the old highlight first, or the new one would be wiped with it. A null icon just
// deselects. m_lastSelectedClipIconView is left to the callers.
void MNTVideoScrubberView::selectClipIconView(const std::shared_ptr<MNTScrubberClipIconView>& icon) {
    deselectAllClipIconViews();
    if (!icon)
        return;
    icon->setSelectedLook(true);
    if (auto* container = icon->superview())
        container->bringSubviewToFront(icon.get());
}

void MNTVideoScrubberView::deselectAllClipIconViews() {
    for (auto& icon : stripIconViews()) {
        icon->setColor(mntstyle::appColor(3));
        icon->setBorderWidth(1);
    }
}

void MNTVideoScrubberView::setOpacity(double alpha, const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    for (auto& icon : stripIconViews())
        if (icon->clip() && icon->clip()->clipID() == clip->clipID())
            icon->setAlpha(alpha);
}

// Compares IDs and removes one icon, the last match. The remembered selection is dropped too, so
// it does not keep a removed view alive.
void MNTVideoScrubberView::removeClipIconWithClipID(const std::string& clipID) {
    std::shared_ptr<MNTScrubberClipIconView> found;
    for (auto& icon : stripIconViews())
        if (icon->clip() && icon->clip()->clipID() == clipID)
            found = icon;
    if (!found)
        return;
    if (found == m_lastSelectedClipIconView)
        m_lastSelectedClipIconView.reset();
    found->removeFromSuperview();
    verticallyCollapseClipIcons();
}

void MNTVideoScrubberView::verticallyCollapseClipIcons() {
    auto icons = stripIconViews();
    ui::Animator::animate(0.2, [icons] {
        for (auto& icon : icons) {
            ui::Rect f = icon->frame();
            f.origin.y = kIconY;
            icon->setFrame(f);
        }
    });
}

// Slides the icon back to the clip's stored start and restores full opacity, undoing a drag
// position or a setOpacity call. Its height is kept.
void MNTVideoScrubberView::moveClipIconToItsOriginalStartTimePosition(const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    double x = getPositionOfScrollViewAtTime(clip->startTime().seconds());
    for (auto& icon : stripIconViews()) {
        if (!icon->clip() || icon->clip()->clipID() != clip->clipID())
            continue;
        ui::Animator::animate(0.2, [icon, x] {
            icon->setCenter({ x, icon->center().y });
            icon->setAlpha(1);
        });
    }
}

// Compares clip pointers, not IDs, so an icon holding another object with the same ID is not
// returned.
std::shared_ptr<MNTScrubberClipIconView> MNTVideoScrubberView::getClipIconViewWithClip(const std::shared_ptr<MNTClip>& clip) const {
    std::shared_ptr<MNTScrubberClipIconView> found;
    for (auto& icon : stripIconViews())
        if (icon->clip() == clip)
            found = icon;
    return found;
}

// Makes the next hit test take the frontmost icon again instead of cycling. The two ID lists are
// not touched here.
void MNTVideoScrubberView::resetTapCycling() {
    m_firstTapOnAClipIcon = true;
    m_lastSelectedClipIconView.reset();
}

// Records the tap for hitTest's cycling, rebuilds the other tagged rows, then highlights the icon.
// Its own row is skipped, because reloading it could replace the very icon being selected.
void MNTVideoScrubberView::clipIconViewTapped(ui::GestureRecognizer& tap) {
    if (tap.state() != ui::GestureState::Ended)
        return;
    auto icon = iconOf(tap.view());
    if (!icon || !icon->clip())
        return;
    m_clipsTapped.push_back(icon->clip()->clipID());
    m_firstTapOnAClipIcon = false;
    m_lastSelectedClipIconView = icon;
    // Other music rows are rebuilt, so a music icon selected before is drawn deselected again.
    std::vector<ui::IndexPath> rows;
    for (auto& ip : m_table->indexPathsForVisibleItems())
        if (auto cell = m_table->cellForItem(ip); cell && cell->tag() != icon->tag() && cell->tag() != 0)
            rows.push_back(ip);
    if (!rows.empty()) {
        m_table->reloadItems(rows);
        m_table->layoutIfNeeded();
    }
    selectClipIconView(icon);
    if (icon->clip()->type() != MNTClipTypeMusic)
        if (auto d = delegate())
            d->videoScrubberViewTappedIconOfClip(*this, icon->clip());
    // A round ends when both lists hold the same IDs in the same order. With A in front of B, the
    // first tap takes A; the second lists A, B and picks B, so the tapped list is also A, B and
    // both are emptied.
    if (m_clipsOfThisMoment == m_clipsTapped) {
        m_clipsOfThisMoment.clear();
        m_clipsTapped.clear();
    }
}

// Tries subviews from front to back, then the strip's children. This view never returns itself, so
// a point that meets no child gives null.
ui::View* MNTVideoScrubberView::hitTest(const ui::Point& point, const ui::Event* event) {
    if (clipsToBounds() || isHidden() || alpha() <= 0 || !isUserInteractionEnabled())
        return nullptr;
    auto local = [](ui::View& v, ui::Point p) { return foundation::applyTransform(p, v.transformToSuperview().inverted()); };
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it)
        if (ui::View* hit = (*it)->hitTest(local(**it, point), event))
            return hit;
    // Outside the strip: icons that stand out of it still take touches, cycling through those that
    // overlap on successive taps.
    ui::Point inStrip = local(*m_strip, point);
    std::shared_ptr<MNTScrubberClipIconView> candidate;
    auto children = m_strip->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        ui::View& child = **it;
        ui::View* hit = child.hitTest(local(child, inStrip), event);
        if (!hit)
            continue;
        auto icon = iconOf(hit);
        // Before the first icon tap, or when something other than an icon is hit, the frontmost
        // hit wins and no cycling is recorded.
        if (!icon || m_firstTapOnAClipIcon)
            return hit;
        std::string id = icon->clip() ? icon->clip()->clipID() : std::string();
        if (std::find(m_clipsOfThisMoment.begin(), m_clipsOfThisMoment.end(), id) == m_clipsOfThisMoment.end())
            m_clipsOfThisMoment.push_back(id);
        // Later matches overwrite earlier ones, so the rearmost untapped icon is chosen. When
        // every icon here has been tapped, the result is null.
        if (std::find(m_clipsTapped.begin(), m_clipsTapped.end(), id) == m_clipsTapped.end())
            candidate = icon;
    }
    return candidate.get();
}

void MNTVideoScrubberView::clipIconViewDragged(ui::PanGestureRecognizer& pan) {
    // The icon under the pointer is the one moved (and selected when the pan begins), so the pan
    // and the auto-scroll always move the same view.
    auto icon = iconOf(pan.view());
    if (!icon || !icon->clip())
        return;
    if (pan.state() == ui::GestureState::Began) {
        selectClipIconView(icon);
        m_lastSelectedClipIconView = icon;
    }
    // Any drag event abandons the tap round in progress.
    m_clipsOfThisMoment.clear();
    m_clipsTapped.clear();
    ui::View* container = icon->superview();
    if (!container)
        return;
    double x = pan.locationInView(container).x;
    // Limits for the icon's centre: a half width of 200 and a content width of 1400 allow 200 to
    // 1200. Strictly inside them the icon follows the pointer; otherwise it is pinned to the
    // nearer limit.
    double lo = halfWidth(), hi = contentWidth() - halfWidth();
    if (x > lo && x < hi) {
        icon->setCenter({ x, icon->center().y });
        Time t = getTimeOfClipAtPosition(x);
        if (pan.state() == ui::GestureState::Began) {
            m_activeClipIconView = icon;
            // Restarting the clock before the display link runs makes auto-scroll begin at speed
            // zero.
            m_clipIconTouchStartTime = ui::now();
            m_clipIconTouchDuration = 0;
            m_displayLink->setPaused(false);
            if (auto d = delegate())
                d->videoScrubberViewIconWithClipDragBeganAtTime(*this, icon->clip(), t);
        } else if (pan.state() == ui::GestureState::Changed) {
            m_activeClipIconView = icon;
            if (auto d = delegate())
                d->videoScrubberViewIconWithClipDraggedToTime(*this, icon->clip(), t);
        }
    } else {
        x = x <= lo ? lo : hi;
        icon->setCenter({ x, icon->center().y });
    }
    auto state = pan.state();
    if (state == ui::GestureState::Ended || state == ui::GestureState::Cancelled || state == ui::GestureState::Failed) {
        m_displayLink->setPaused(true);
        // The clip is fetched before the callback and the table reload, which may replace icons.
        // The reported time uses the clamped x, and the delegate hears it before the rows are
        // rebuilt.
        auto clip = icon->clip();
        m_activeClipIconView.reset();
        if (auto d = delegate())
            d->videoScrubberViewIconWithClipDragEndedAtTime(*this, clip, getTimeOfClipAtPosition(x));
        m_table->reloadData();
    }
}

// Runs on each display link tick during a drag, scrolling the strip while the icon is held near a
// screen edge, even if the finger is still.
void MNTVideoScrubberView::displayLinkCallback(ui::DisplayLink&) {
    auto active = m_activeClipIconView;
    ui::View* screen = superview();
    if (!active || !screen)
        return;
    ui::View* container = active->superview();
    if (!container)
        return;
    ui::Point c = container->convertPointTo(active->center(), screen);
    double s = screen->bounds().size.width;
    // The middle 70 percent is the calm zone: on a width of 400, centres from 60 to 340 reset the
    // timer and the speed.
    if (c.x >= 0.15 * s && c.x <= 0.85 * s) {
        m_clipIconTouchStartTime = ui::now();
        m_clipIconTouchDuration = 0;
        m_autoScrubSpeed = 0;
        return;
    }
    // Speed grows in whole steps with the time held, as measured on the previous tick: 2.7 gives 2
    // points per tick, or -2 on the left half.
    m_autoScrubSpeed = std::floor(m_clipIconTouchDuration);
    if (c.x < 0.5 * s)
        m_autoScrubSpeed = -m_autoScrubSpeed;
    double t = active->center().x;
    double lo = halfWidth(), hi = contentWidth() - halfWidth();
    if (t > lo && t < hi) {
        // Offset and centre move by the same amount, so an icon that scrolls with the strip keeps
        // its place on screen.
        ui::Point o = m_strip->contentOffset();
        m_strip->setContentOffset({ o.x + m_autoScrubSpeed, o.y });
        active->setCenter({ active->center().x + m_autoScrubSpeed, active->center().y });
    }
    // t was read before the step above, so an overshoot is corrected on the next tick: with hi at
    // 1200, a move from 1198 to 1203 is then pulled back to 1200.
    if (t > hi) {
        active->setCenter({ hi, active->center().y });
        m_clipIconTouchDuration = 0;
    } else if (t < lo) {
        active->setCenter({ lo, active->center().y });
        m_clipIconTouchDuration = 0;
    } else {
        m_clipIconTouchDuration = ui::now() - m_clipIconTouchStartTime;
    }
    // A still finger produces no pan events, so the changing time is reported from here.
    if (auto d = delegate())
        d->videoScrubberViewIconWithClipDraggedToTime(*this, active->clip(), getTimeOfClipAtPosition(t));
}
