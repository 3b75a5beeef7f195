/*
 * Keeps one subview per clip in step with the project's clips. initWithVideoProject builds the
 * views and makes this overlay their delegate. Time changes then run through
 * handleElementsVisibilityExcludingClip, which hides, shows and transforms them, while touches
 * come back through the elementView callbacks, which write drags into the clips, update the
 * selection or the grid, and pass on what the editor has to know. The selection lives both in
 * m_selectedElementView and in each view's own selected flag, so a change has to cover both.
 */
#include "editor/MNTVideoPlayerElementsView.hpp"

#include <cmath>

#include "editor/MNTImageElementView.hpp"
#include "editor/MNTTextElementView.hpp"
#include "editor/MNTVideoEffectElementView.hpp"
#include "engine/MNTEasing.hpp"
#include "engine/MNTElementAnimation.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"

using ui::Point;
using ui::Rect;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The scale setter is reached through two separate clip classes, so each is tried in turn. A clip
// of another kind is left as it is.
void setClipScale(MNTClip& clip, double scale) {
    if (auto* element = dynamic_cast<MNTElementClip*>(&clip))
        element->setScale(scale);
    else if (auto* effect = dynamic_cast<MNTVideoEffectClip*>(&clip))
        effect->setScale(scale);
}

}  // namespace

// Without a project the result is an empty, zero-sized overlay that still has its grid, so the
// touch callbacks can use m_gridView unchecked. The order of adding is the stacking order: grid at
// the bottom, then images, texts and effects.
std::shared_ptr<MNTVideoPlayerElementsView> MNTVideoPlayerElementsView::initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project) {
    const ui::Size size = project ? project->videoPlayerSize() : ui::Size {};
    auto view = ui::View::make<MNTVideoPlayerElementsView>(Rect::make(0, 0, size.width, size.height));
    view->m_videoProject = project;
    view->setUserInteractionEnabled(false);
    // Besides cutting off elements at the edge, this flag is a condition of hitTest, which finds
    // no element when it is off.
    view->setClipsToBounds(true);
    view->setTestId("elements-overlay");
    view->m_gridView = MNTGridView::initWithFrame(view->bounds());
    view->m_gridView->setAlpha(0);
    view->addSubview(view->m_gridView);
    if (!project)
        return view;
    auto delegate = view->asElementDelegate();
    auto add = [&](const std::shared_ptr<MNTBaseElementView>& element) {
        element->setDelegate(delegate);
        view->addSubview(element);
    };
    for (auto& clip : project->imageClips())
        if (clip)
            add(MNTImageElementView::initWithImageClip(clip));
    for (auto& clip : project->textClips())
        if (clip)
            add(MNTTextElementView::initWithTextClip(clip));
    for (auto& clip : project->videoFXclips())
        if (clip)
            add(MNTVideoEffectElementView::initWithVideoEffectClip(clip, size));
    return view;
}

// The cast goes to this class first because the delegate interface is a second base beside the
// view. The pointer is weak so that the element views, which this overlay owns, do not own it in
// return.
std::weak_ptr<MNTBaseElementViewDelegate> MNTVideoPlayerElementsView::asElementDelegate() {
    return std::static_pointer_cast<MNTVideoPlayerElementsView>(shared());
}

// Returns a separate list, not the live subviews, so a caller can reorder or remove views while it
// loops over it.
std::vector<std::shared_ptr<MNTBaseElementView>> MNTVideoPlayerElementsView::elementViews() const {
    std::vector<std::shared_ptr<MNTBaseElementView>> out;
    for (auto& v : subviews())
        if (auto element = std::dynamic_pointer_cast<MNTBaseElementView>(v))
            out.push_back(element);
    return out;
}

void MNTVideoPlayerElementsView::setCurrentTime(const foundation::Time& t) { handleElementsVisibilityExcludingClip(nullptr, t); }

void MNTVideoPlayerElementsView::handleElementsVisibilityExcludingClip(const std::shared_ptr<MNTClip>& excluded, const foundation::Time& t) {
    // An invalid time changes nothing: the last good m_currentTime and the present visibility
    // stay.
    if (!t.isValid())
        return;
    m_currentTime = t;
    const ui::Size canvas = bounds().size;
    for (auto& view : elementViews()) {
        auto clip = view->clip();
        if (!clip)
            continue;
        // This test comes before the time range, so the excluded element shows even where its clip
        // does not cover t. Its centre and transform are left alone.
        if (clip == excluded) {
            view->setHidden(false);
            view->setAlpha(1);
            continue;
        }
        // The start is included and the end is not. A clip from 2 s to 5 s shows at 2 s and is
        // gone at 5 s, so one that starts at 5 s takes over without both being visible.
        if (t < clip->startTime() || t >= clip->endTime()) {
            view->setHidden(true);
            continue;
        }
        view->setHidden(false);
        const int32_t type = clip->type();
        // Starts from the view's own scale, to which the animation's factor is applied below: a
        // view at scale 2 with an animation scale of 0.5 is drawn at 1. The view's stored scale is
        // not changed, so the factors do not pile up from one time to the next.
        double k = view->scale();
        if (type == MNTClipTypeText || type == MNTClipTypeImage) {
            // Every time starts from the clip's own place and opacity, so scrubbing back over an
            // animation leaves nothing of a later one behind; the numbers are the export's.
            auto& element = static_cast<MNTElementClip&>(*clip);
            const MNTElementAnimation a = MNTElementAnimationAtTime(element, t, canvas);
            const Point p = element.position();
            view->setOpacity(a.alpha);
            view->setCenter({ p.x + a.offset.x, p.y + a.offset.y });
            k *= a.scale;
        } else if (type != MNTClipTypeVideoEffect) {
            continue;
        }
        if (!std::isfinite(k))
            k = 1;
        // The angle is kept in degrees and the transform takes radians, so 90 becomes about 1.571.
        // The transform is built anew each time, and a scale or angle that is not finite falls
        // back to 1 or 0 so it cannot spoil the matrix.
        const double angle = std::isfinite(view->rotationAngle()) ? view->rotationAngle() : 0;
        view->setTransform(ui::AffineTransform::makeScale(k, k).rotatedBy(angle * kPi / 180));
    }
}

void MNTVideoPlayerElementsView::addElementView(const std::shared_ptr<MNTBaseElementView>& view) {
    if (!view)
        return;
    view->setDelegate(asElementDelegate());
    addSubview(view);
    view->setSelected(true);
    m_selectedElementView = view;
    bringTextsToFront();
}

// Texts are raised one by one from the bottom up, so they keep their order among themselves. A
// stack of text A, image, text B, effect becomes image, effect, text A, text B.
void MNTVideoPlayerElementsView::bringTextsToFront() {
    for (auto& view : elementViews())
        if (view->clip() && view->clip()->type() == MNTClipTypeText)
            bringSubviewToFront(view.get());
}

std::shared_ptr<MNTBaseElementView> MNTVideoPlayerElementsView::getElementViewWithClipID(const std::string& clipID) const {
    for (auto& view : elementViews())
        if (view->clip() && view->clip()->clipID() == clipID)
            return view;
    return nullptr;
}

void MNTVideoPlayerElementsView::removeElementViewWithClipID(const std::string& clipID) {
    auto view = getElementViewWithClipID(clipID);
    if (!view)
        return;
    // The selection is cleared by hand because the local pointer, and perhaps other owners, still
    // keep the view alive, so the weak reference would not expire by itself here.
    if (m_selectedElementView.lock() == view)
        m_selectedElementView.reset();
    view->removeFromSuperview();
}

void MNTVideoPlayerElementsView::updateElementViewWithClip(const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    auto view = getElementViewWithClipID(clip->clipID());
    if (!view)
        return;
    view->setClip(clip);
    const Rect f = view->frame();
    const ui::Size W = bounds().size;
    if (f.size.width > W.width || f.size.height > W.height) {
        const double factor = f.size.width > W.width ? W.width / f.size.width : W.height / f.size.height;
        // An overlay with no width or height gives a factor of 0. Stopping here keeps a zero scale
        // from being written to the view and the clip.
        if (!(factor > 0) || !std::isfinite(factor))
            return;
        view->setTransform(view->transform().scaledBy(factor, factor));
        view->setScale(view->xscale());
        view->setClip(clip);
        setClipScale(*clip, view->scale());
    }
}

// Builds no view: it looks up the one that exists for the clip and makes it the selected one or
// deselects it. The others are deselected in both cases, and the delegate is not told. An unknown
// clip returns before the selection is touched.
void MNTVideoPlayerElementsView::makeElementViewWithClip(const std::shared_ptr<MNTClip>& clip, bool selected) {
    if (!clip)
        return;
    auto view = getElementViewWithClipID(clip->clipID());
    if (!view)
        return;
    for (auto& other : elementViews())
        if (other != view)
            other->setSelected(false);
    view->setSelected(selected);
    if (selected)
        m_selectedElementView = view;
    else if (m_selectedElementView.lock() == view)
        m_selectedElementView.reset();
}

// Both halves of the selection are cleared before the delegate is told, so it finds nothing
// selected when it asks. It is told even if nothing was selected before.
void MNTVideoPlayerElementsView::deselectAllElements() {
    m_selectedElementView.reset();
    for (auto& view : elementViews())
        view->setSelected(false);
    tellDelegate([&](auto& d) { d.elementsViewDeselectedAllElementViews(*this); });
}

double MNTVideoPlayerElementsView::easingValueWithTime(double p, double start, double end, bool animateIn) {
    // The leading :: picks the free function from the engine. Without it the method would call
    // itself without end.
    return ::easingValueWithTime(p, start, end, animateIn);
}

void MNTVideoPlayerElementsView::reScaleAndPositionElementViewsWithScale(double s) {
    for (auto& view : subviews()) {
        view->setTransform(ui::AffineTransform::makeScale(s, s));
        const Rect f = view->frame();
        const Point moved { f.origin.x * s, f.origin.y * s };
        view->setCenter({ view->center().x + moved.x - f.origin.x, view->center().y + moved.y - f.origin.y });
    }
}

// Replaces the usual search so that only an element can be hit, not the overlay itself. A touch on
// an empty spot gives null and can go on to what lies behind. The overlay's own interaction flag,
// switched off at creation, is not looked at here.
ui::View* MNTVideoPlayerElementsView::hitTest(const Point& p, const ui::Event* event) {
    if (!clipsToBounds() || isHidden() || !(alpha() > 0))
        return nullptr;
    const auto& views = subviews();
    // Goes from the front to the back, so where two elements overlap the upper one gets the touch.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        ui::View* s = it->get();
        const ui::AffineTransform t = s->transformToSuperview();
        // The point is taken into the subview's coordinates with the inverse transform, which does
        // not exist for a view scaled to nothing, so such a view is passed over.
        if (t.determinant() == 0)
            continue;
        ui::View* hit = s->hitTest(foundation::applyTransform(p, t.inverted()), event);
        if (hit && !hit->isHidden() && hit->alpha() > 0)
            return hit;
    }
    return nullptr;
}

void MNTVideoPlayerElementsView::elementViewTouchesBegan(MNTBaseElementView&) { m_gridView->setAlpha(kGridTouchAlpha); }

void MNTVideoPlayerElementsView::elementViewTouchesChanged(MNTBaseElementView& view) {
    tellDelegate([&](auto& d) { d.elementsViewElementViewChanged(*this, view); });
}

void MNTVideoPlayerElementsView::elementViewTouchesEnded(MNTBaseElementView&) { m_gridView->setAlpha(0); }

void MNTVideoPlayerElementsView::elementViewSelected(MNTBaseElementView& view) {
    for (auto& other : elementViews())
        if (other.get() != &view)
            other->setSelected(false);
    // The callback gives only a reference, but the weak selection needs a shared pointer, so the
    // owning entry is looked up in the list.
    for (auto& v : elementViews())
        if (v.get() == &view)
            m_selectedElementView = v;
    tellDelegate([&](auto& d) { d.elementsViewTappedElementView(*this, view); });
}

void MNTVideoPlayerElementsView::elementViewDoubleTapped(MNTBaseElementView& view) {
    tellDelegate([&](auto& d) { d.elementsViewDoubleTappedElementView(*this, view); });
}

void MNTVideoPlayerElementsView::writeDraggedCenter(MNTBaseElementView& view, const Point& point) {
    auto clip = view.clip();
    if (auto* element = dynamic_cast<MNTElementClip*>(clip.get())) {
        element->setPosition(point);
    } else if (auto* effect = dynamic_cast<MNTVideoEffectClip*>(clip.get())) {
        // An element clip stores its centre, while an effect stores the top left corner of its
        // crop. A centre of (100, 80) with a crop of 60 by 40 is written as (70, 60).
        const ui::Size crop = effect->cropSize();
        effect->setCropPosition({ point.x - crop.width / 2, point.y - crop.height / 2 });
    }
}

void MNTVideoPlayerElementsView::elementViewDragChangedToPoint(MNTBaseElementView& view, const Point& point) {
    writeDraggedCenter(view, point);
    // The editor redraws the paused frame for effects, which the compositor draws into the video.
    if (view.clip() && view.clip()->type() == MNTClipTypeVideoEffect)
        tellDelegate([&](auto& d) { d.elementsViewElementViewChanged(*this, view); });
}

void MNTVideoPlayerElementsView::elementViewDragEndedAtPoint(MNTBaseElementView& view, const Point& point) {
    // The last point is written first, so the delegate finds the final place already in the clip.
    writeDraggedCenter(view, point);
    tellDelegate([&](auto& d) { d.elementsViewElementViewDraggEndedAtPoint(*this, view, point); });
}
