/*
 * Implements the view tree: geometry, parent links, layout, coordinate conversion, hit testing and
 * animated properties. An animatable setter reads the value now on screen, stores the new one at
 * once and calls recordChange, which starts an animation only while an Animator recording is open;
 * the presentation getters then blend the two by the clock. Parents own their children through
 * shared pointers and children point back with raw ones, so removal and destruction must clear the
 * back pointer. The window pointer is passed down the whole subtree whenever a branch is attached
 * or detached.
 */
#include "ui/View.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Animation.hpp"
#include "ui/Clock.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ViewController.hpp"
#include "ui/Window.hpp"

namespace ui {

namespace {

AnimatedValue pack(std::initializer_list<double> values) {
    AnimatedValue v;
    // The count kept here tells the comparing and blending loops how many slots are in use.
    for (double d : values)
        v.v[v.count++] = d;
    return v;
}

AnimatedValue packTransform(const AffineTransform& t) { return pack({ t.a, t.b, t.c, t.d, t.tx, t.ty }); }

AnimatedValue packTransform3D(const Transform3D& t) {
    AnimatedValue v;
    v.v = t.m;
    v.count = 16;
    return v;
}

}  // namespace

View::View() = default;

View::View(const Rect& frame) { setFrame(frame); }

View::~View() {
    // The animations end with the view, so their groups must stop counting on them; finished
    // becomes false because they did not run to their end.
    for (auto& [prop, anim] : m_animations) {
        if (anim.group) {
            anim.group->remaining--;
            anim.group->finished = false;
        }
    }
    // Children may have other owners and outlive this view, so their raw parent pointer is
    // cleared.
    for (auto& sub : m_subviews)
        sub->m_superview = nullptr;
}

void View::didMake() { setup(); }

// Geometry -------------------------------------------------------------------------------------

Rect View::frame() const {
    // The frame is not stored: it follows from bounds, anchor, centre and transforms.
    Rect local = Rect::make(m_bounds.origin.x, m_bounds.origin.y, m_bounds.size.width, m_bounds.size.height);
    return applyTransform(local, transformToSuperview());
}

AffineTransform View::transformToSuperview() const {
    // Bounds point p maps to centre + T * (p - boundsOrigin - anchor * size).
    double ax = m_bounds.origin.x + m_anchorPoint.x * m_bounds.size.width;
    double ay = m_bounds.origin.y + m_anchorPoint.y * m_bounds.size.height;
    // The layer transform acts after the plain one. For bounds of 100 x 50, anchor 0.5 and centre
    // (200, 100) with no transform, the anchor lies at (50, 25), so bounds point (0, 0) lands on
    // (150, 75).
    AffineTransform t = m_layerTransform.isIdentity() ? m_transform : m_transform.concat(m_layerTransform.affine());
    return AffineTransform::makeTranslation(-ax, -ay).concat(t).concat(AffineTransform::makeTranslation(m_center.x, m_center.y));
}

AffineTransform View::presentationTransformToSuperview() const {
    // The same mapping as transformToSuperview, but built from the values on screen at this moment
    // of an animation.
    Rect b = presentationBounds();
    Point c = presentationCenter();
    double ax = b.origin.x + m_anchorPoint.x * b.size.width;
    double ay = b.origin.y + m_anchorPoint.y * b.size.height;
    Transform3D lt = presentationLayerTransform();
    AffineTransform t = presentationTransform();
    if (!lt.isIdentity())
        t = t.concat(lt.affine());
    return AffineTransform::makeTranslation(-ax, -ay).concat(t).concat(AffineTransform::makeTranslation(c.x, c.y));
}

void View::setFrame(const Rect& f) {
    // A negative width or height is turned into a positive one first, and a null rectangle becomes
    // an empty one at the origin.
    Rect r = f.standardized();
    if (r.isNull())
        r = Rect {};
    Size oldSize = m_bounds.size;
    // Both old values are read before anything is stored: without a running animation
    // presentationValue returns the stored field, and read later it would equal the target. Frame
    // (10, 20, 100, 50) with anchor 0.5 sets the centre to (60, 45).
    AnimatedValue oldCenter = presentationValue(AnimatedProperty::Center);
    AnimatedValue oldSize2 = presentationValue(AnimatedProperty::BoundsSize);
    // The transform is ignored here: the frame sets the untransformed size and the centre.
    m_center = { r.origin.x + m_anchorPoint.x * r.size.width, r.origin.y + m_anchorPoint.y * r.size.height };
    m_bounds.size = r.size;
    recordChange(AnimatedProperty::Center, oldCenter);
    recordChange(AnimatedProperty::BoundsSize, oldSize2);
    // Runs within the same recording, so subviews resized here animate along with this view. A
    // mere move leaves them alone.
    if (!(oldSize == m_bounds.size))
        layoutSubviewsForResize(oldSize);
    notifyChanged();
}

void View::setBounds(const Rect& b) {
    // The centre stays put, so a new size grows the view about its anchor, while a new origin
    // shifts its contents.
    Size oldSize = m_bounds.size;
    AnimatedValue oldOrigin = presentationValue(AnimatedProperty::BoundsOrigin);
    AnimatedValue oldSize2 = presentationValue(AnimatedProperty::BoundsSize);
    m_bounds = b;
    recordChange(AnimatedProperty::BoundsOrigin, oldOrigin);
    recordChange(AnimatedProperty::BoundsSize, oldSize2);
    if (!(oldSize == m_bounds.size))
        layoutSubviewsForResize(oldSize);
    notifyChanged();
}

void View::setCenter(const Point& c) {
    AnimatedValue old = presentationValue(AnimatedProperty::Center);
    m_center = c;
    recordChange(AnimatedProperty::Center, old);
    notifyChanged();
}

void View::setTransform(const AffineTransform& t) {
    AnimatedValue old = presentationValue(AnimatedProperty::Transform);
    m_transform = t;
    recordChange(AnimatedProperty::Transform, old);
    notifyChanged();
}

void View::setLayerTransform(const Transform3D& t) {
    AnimatedValue old = presentationValue(AnimatedProperty::LayerTransform);
    m_layerTransform = t;
    recordChange(AnimatedProperty::LayerTransform, old);
    notifyChanged();
}

void View::setAlpha(double a) {
    AnimatedValue old = presentationValue(AnimatedProperty::Alpha);
    // The stored value stays between 0 and 1, which also bounds the animation's target.
    m_alpha = std::clamp(a, 0.0, 1.0);
    recordChange(AnimatedProperty::Alpha, old);
    setNeedsDisplay();
}

void View::setHidden(bool hidden) {
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setBackgroundColor(const Color& c) {
    AnimatedValue old = presentationValue(AnimatedProperty::BackgroundColor);
    m_backgroundColor = c;
    recordChange(AnimatedProperty::BackgroundColor, old);
    setNeedsDisplay();
}

Color View::tintColor() const {
    // The nearest view with its own tint wins, this one first; without any, a default blue is
    // used.
    for (const View* v = this; v; v = v->m_superview)
        if (v->m_hasTint)
            return v->m_tintColor;
    return Color { 0, 122 / 255.0, 1, 1 };
}

void View::setTintColor(const Color& c) {
    m_tintColor = c;
    m_hasTint = true;
    setNeedsDisplay();
}

// Identity -------------------------------------------------------------------------------------

View* View::viewWithTag(int tag) {
    // Depth first, the view itself before its subviews, so with duplicate tags the first in that
    // order is returned.
    if (m_tag == tag)
        return this;
    for (auto& s : m_subviews)
        if (View* v = s->viewWithTag(tag))
            return v;
    return nullptr;
}

View* View::viewWithTestId(const std::string& id) {
    if (m_testId == id)
        return this;
    for (auto& s : m_subviews)
        if (View* v = s->viewWithTestId(id))
            return v;
    return nullptr;
}

std::vector<View*> View::viewsWithTestId(const std::string& id) {
    std::vector<View*> out;
    std::function<void(View*)> walk = [&](View* v) {
        // Collects matches in the order in which viewWithTestId searches, so its result is the
        // first element here.
        if (v->m_testId == id)
            out.push_back(v);
        for (auto& s : v->m_subviews)
            walk(s.get());
    };
    walk(this);
    return out;
}

// Hierarchy ------------------------------------------------------------------------------------

View* View::superview() const { return m_superview; }

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, m_subviews.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this)
        return;
    // A second owner keeps the view alive while it is in neither list.
    auto keep = view;
    if (view->m_superview == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        size_t old = it - m_subviews.begin();
        m_subviews.erase(it);
        // The index refers to the list before the removal. Moving A to 2 in A, B, C leaves B, C
        // and index 1, giving B, A, C: still in front of what stood at 2. Such a reorder sends no
        // move callbacks.
        if (index > old)
            index--;
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
        setNeedsDisplay();
        return;
    }
    // A view coming from another parent is told of the new parent first; removeFromSuperview then
    // makes its own pair of calls with no parent, and didMoveToSuperview follows once more below.
    view->willMoveToSuperview(this);
    if (view->m_superview)
        view->removeFromSuperview();
    m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
    view->m_superview = this;
    view->didMoveToSuperview();
    // Comes after the parent link. A view that moves between two parents in one window has had its
    // window cleared by the removal, so didMoveToWindow runs for leaving and again for arriving.
    if (view->m_window != m_window)
        view->setWindowRecursive(m_window);
    setNeedsLayout();
    setNeedsDisplay();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    // Without such a sibling the view goes to the back; insertSubviewAbove puts it at the front in
    // that case.
    insertSubview(view, it == m_subviews.end() ? 0 : size_t(it - m_subviews.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    insertSubview(view, it == m_subviews.end() ? m_subviews.size() : size_t(it - m_subviews.begin()) + 1);
}

void View::removeFromSuperview() {
    View* parent = m_superview;
    if (!parent)
        return;
    // The parent's list may hold the last reference, and the steps after the erase still use this
    // object.
    auto keep = shared_from_this();
    if (m_window) {
        // Has to happen while the links are intact: isDescendantOf climbs the parent pointers, and
        // the window is reached through m_window.
        if (auto* responder = m_window->firstResponder(); responder && (responder == this || responder->isDescendantOf(this)))
            m_window->setFirstResponder(nullptr);
        m_window->viewWillLeave(this);
    }
    willMoveToSuperview(nullptr);
    auto& subs = parent->m_subviews;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [&](auto& s) { return s.get() == this; }), subs.end());
    m_superview = nullptr;
    didMoveToSuperview();
    // Cleared after the parent link, so didMoveToWindow finds the view already detached.
    if (m_window)
        setWindowRecursive(nullptr);
    parent->setNeedsDisplay();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == m_subviews.end())
        return;
    // The copy keeps the view alive between erase and insertion. The end of the list is the front,
    // which hitTest asks first.
    auto v = *it;
    m_subviews.erase(it);
    m_subviews.push_back(v);
    setNeedsDisplay();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == m_subviews.end())
        return;
    auto v = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), v);
    setNeedsDisplay();
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

Window* View::window() const { return m_window; }

void View::setWindowRecursive(Window* window) {
    // A view is told only after its whole subtree has the new window, so didMoveToWindow can rely
    // on its descendants' pointers.
    m_window = window;
    for (auto& s : m_subviews)
        s->setWindowRecursive(window);
    didMoveToWindow();
}

// Layout ---------------------------------------------------------------------------------------

void View::setNeedsLayout() {
    m_needsLayout = true;
    if (m_window)
        m_window->setNeedsDisplay();
}

void View::layoutIfNeeded() {
    // A layoutSubviews that calls back into this method would otherwise recurse into the same
    // pass.
    if (m_inLayout)
        return;
    // Constraints come before layout, so whatever updateConstraints changes is used in the same
    // pass.
    if (m_needsUpdateConstraints) {
        m_needsUpdateConstraints = false;
        updateConstraints();
        if (m_controller)
            m_controller->updateViewConstraints();
    }
    if (m_needsLayout) {
        m_inLayout = true;
        // Cleared before the callbacks, so a setNeedsLayout made during layout stays set for the
        // next pass.
        m_needsLayout = false;
        if (m_controller)
            m_controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (m_controller)
            m_controller->viewDidLayoutSubviews();
        m_inLayout = false;
    }
    // A copy, since laying out a child may add or remove views here; it also keeps them alive.
    // Children are visited even when this view needed nothing, because each has its own flag.
    auto subs = m_subviews;
    for (auto& s : subs)
        s->layoutIfNeeded();
}

void View::layoutSubviews() {}

Size View::sizeThatFits(const Size&) const { return m_bounds.size; }

void View::sizeToFit() {
    // Asks with a practically unlimited size, then keeps the frame's top left corner while width
    // and height change.
    Size s = sizeThatFits({ 1e9, 1e9 });
    Rect f = frame();
    setFrame(Rect::make(f.origin.x, f.origin.y, s.width, s.height));
}

void View::layoutSubviewsForResize(const Size& oldSize) {
    setNeedsLayout();
    if (!m_autoresizesSubviews)
        return;
    double dw = m_bounds.size.width - oldSize.width, dh = m_bounds.size.height - oldSize.height;
    for (auto& s : m_subviews) {
        unsigned m = s->m_autoresizing;
        if (m == AutoresizingNone)
            continue;
        Rect f = s->frame();
        auto share = [](double delta, bool a, bool b, bool c) -> std::array<double, 3> {
            // Each flexible part gets an equal share of the change. If the view grows by 30 and a
            // subview has a flexible left margin and width, both get 15: it moves right by 15 and
            // widens by 15. With nothing flexible on an axis, it keeps its place and size there.
            int n = a + b + c;
            if (n == 0)
                return { 0, 0, 0 };
            double part = delta / n;
            return { a ? part : 0, b ? part : 0, c ? part : 0 };
        };
        auto h = share(dw, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin);
        auto v = share(dh, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin);
        // The right and bottom shares need no code: they are the space left over.
        s->setFrame(Rect::make(f.origin.x + h[0], f.origin.y + v[0], f.size.width + h[1], f.size.height + v[1]));
    }
}

EdgeInsets View::safeAreaInsets() const {
    Window* w = m_window;
    if (!w)
        return {};
    EdgeInsets wi = w->windowSafeAreaInsets();
    Rect r = convertRectTo(m_bounds, nullptr);
    Rect wb = w->bounds();
    EdgeInsets e;
    // Only the part of the window's inset that reaches into this view counts. With a top inset of
    // 44, a view starting at 20 gets 24, and one starting at 100 gets 0.
    e.top = std::max(0.0, wi.top - (r.minY() - wb.minY()));
    e.left = std::max(0.0, wi.left - (r.minX() - wb.minX()));
    e.bottom = std::max(0.0, wi.bottom - (wb.maxY() - r.maxY()));
    e.right = std::max(0.0, wi.right - (wb.maxX() - r.maxX()));
    return e;
}

void View::setNeedsDisplay() {
    if (m_window)
        m_window->markDirty();
}

void View::setNeedsContentDisplay() {
    if (!m_window)
        return;
    // A window already marked as a whole covers this rectangle, so it is added only otherwise.
    if (!m_window->isDirty())
        m_window->markDirtyRect(convertRectTo(bounds(), nullptr), this);
}

void View::notifyChanged() {
    // Moving or resizing a view changes its parent's picture, so the parent is the one marked.
    if (m_superview)
        m_superview->setNeedsDisplay();
    else
        setNeedsDisplay();
}

// Coordinates ----------------------------------------------------------------------------------

namespace {
// This view's bounds coordinates to the window's (or root's) coordinates.
AffineTransform toRoot(const View* v) {
    AffineTransform t;
    // Works from the inside out, appending each parent's mapping. The loop stops at the topmost
    // view, whose own transform is left out.
    for (const View* p = v; p && p->superview(); p = p->superview())
        t = t.concat(p->transformToSuperview());
    // A window's own bounds origin is its coordinate space.
    return t;
}
}  // namespace

Point View::convertPointTo(const Point& p, const View* view) const {
    // Goes by way of the root, so the two views need not be related directly but must share that
    // root for the result to mean anything.
    Point inRoot = applyTransform(p, toRoot(this));
    if (!view)
        return inRoot;
    return applyTransform(inRoot, toRoot(view).inverted());
}

Point View::convertPointFrom(const Point& p, const View* view) const {
    Point inRoot = view ? applyTransform(p, toRoot(view)) : p;
    return applyTransform(inRoot, toRoot(this).inverted());
}

Rect View::convertRectTo(const Rect& r, const View* view) const {
    AffineTransform t = toRoot(this);
    // Both steps are joined into one matrix before the rectangle is mapped, so it is transformed
    // only once.
    if (view)
        t = t.concat(toRoot(view).inverted());
    return applyTransform(r, t);
}

Rect View::convertRectFrom(const Rect& r, const View* view) const {
    AffineTransform t = view ? toRoot(view) : AffineTransform {};
    t = t.concat(toRoot(this).inverted());
    return applyTransform(r, t);
}

// Hit testing ----------------------------------------------------------------------------------

bool View::pointInside(const Point& p, const Event*) const { return m_bounds.containsPoint(p); }

View* View::hitTest(const Point& p, const Event* event) {
    // Rules out the whole subtree: subviews of a hidden, disabled or nearly transparent view are
    // not asked.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01)
        return nullptr;
    // Subviews reaching beyond this view's bounds get no touches there, unless pointInside is
    // overridden.
    if (!pointInside(p, event))
        return nullptr;
    // Back to front in the list, so the topmost subview gets the first chance.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* s = it->get();
        // Uses the stored geometry, not the one on screen: a view in mid-animation is hit where it
        // is going.
        AffineTransform t = s->transformToSuperview();
        // A view scaled to nothing has no inverse mapping and cannot be hit.
        if (t.determinant() == 0)
            continue;
        Point local = applyTransform(p, t.inverted());
        if (View* hit = s->hitTest(local, event))
            return hit;
    }
    return this;
}

// Gestures -------------------------------------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r) {
    if (!r)
        return;
    // A recognizer serves one view at a time, so it leaves the old one before it is attached here.
    if (View* old = r->view(); old && old != this)
        old->removeGestureRecognizer(r.get());
    // Adding it twice keeps a single entry.
    if (std::find(m_recognizers.begin(), m_recognizers.end(), r) == m_recognizers.end())
        m_recognizers.push_back(r);
    r->attach(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* r) {
    auto it = std::find_if(m_recognizers.begin(), m_recognizers.end(), [&](auto& g) { return g.get() == r; });
    if (it == m_recognizers.end())
        return;
    (*it)->attach(nullptr);
    m_recognizers.erase(it);
}

// Responder ------------------------------------------------------------------------------------

void View::touchesBegan(const TouchSet& t, const Event& e) {
    // By default touches climb to the parent until an override handles them; at the top they are
    // dropped. The other three touch methods do the same.
    if (m_superview)
        m_superview->touchesBegan(t, e);
}
void View::touchesMoved(const TouchSet& t, const Event& e) {
    if (m_superview)
        m_superview->touchesMoved(t, e);
}
void View::touchesEnded(const TouchSet& t, const Event& e) {
    if (m_superview)
        m_superview->touchesEnded(t, e);
}
void View::touchesCancelled(const TouchSet& t, const Event& e) {
    if (m_superview)
        m_superview->touchesCancelled(t, e);
}

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder() || !m_window)
        return false;
    m_window->setFirstResponder(this);
    // Reports what the window settled on rather than assuming that the request went through.
    return m_window->firstResponder() == this;
}

bool View::resignFirstResponder() {
    if (m_window && m_window->firstResponder() == this)
        m_window->setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const { return m_window && m_window->firstResponder() == this; }

// Animation ------------------------------------------------------------------------------------

AnimatedValue View::modelValue(AnimatedProperty p) const {
    // The order of the packed numbers is a contract with the presentation getters, which unpack
    // them by position.
    switch (p) {
    case AnimatedProperty::Center:
        return pack({ m_center.x, m_center.y });
    case AnimatedProperty::BoundsOrigin:
        return pack({ m_bounds.origin.x, m_bounds.origin.y });
    case AnimatedProperty::BoundsSize:
        return pack({ m_bounds.size.width, m_bounds.size.height });
    case AnimatedProperty::Alpha:
        return pack({ m_alpha });
    case AnimatedProperty::Transform:
        return packTransform(m_transform);
    case AnimatedProperty::BackgroundColor:
        return pack({ m_backgroundColor.r, m_backgroundColor.g, m_backgroundColor.b, m_backgroundColor.a });
    case AnimatedProperty::LayerTransform:
        return packTransform3D(m_layerTransform);
    }
    return {};
}

AnimatedValue View::presentationValue(AnimatedProperty p) const {
    auto it = m_animations.find(p);
    if (it == m_animations.end())
        return modelValue(p);
    const PropertyAnimation& a = it->second;
    double t = now() - a.start;
    // An animation whose start lies ahead shows its old value until then.
    if (t < 0)
        return a.from;
    // Also catches a duration of 0, so the blend below always has a positive one.
    if (t >= a.duration)
        return a.to;
    // A spring works with the elapsed seconds, the other curves with the elapsed fraction of the
    // duration.
    double k = a.curve == int(AnimationCurve::Spring) ? springProgress(a.damping, a.velocity, a.duration, t)
                                                       : curveProgress(AnimationCurve(a.curve), a.duration > 0 ? t / a.duration : 1);
    // Starts from the target to take over its count. From 0 to 200 with k = 0.25 gives 50; a k
    // above 1 carries the value past the target.
    AnimatedValue v = a.to;
    for (int i = 0; i < v.count; ++i)
        v.v[i] = a.from.v[i] + (a.to.v[i] - a.from.v[i]) * k;
    return v;
}

void View::recordChange(AnimatedProperty p, const AnimatedValue& from) {
    Animator::Recording* rec = Animator::current();
    if (!rec)
        return;
    // The setter has already stored the new value, so the model now holds the target.
    AnimatedValue to = modelValue(p);
    bool same = true;
    for (int i = 0; i < to.count; ++i)
        same = same && to.v[i] == from.v[i];
    auto existing = m_animations.find(p);
    // An unchanged value needs no animation, except when one is running: setting the value now on
    // screen must still replace the old target.
    if (same && existing == m_animations.end())
        return;
    std::shared_ptr<View> self;
    try {
        // Throws while no shared pointer owns the view, as in the constructor that calls setFrame.
        // The new value then applies without animation.
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        return;
    }
    // The replaced animation's group stops waiting for it. Its finished flag is left as it was,
    // unlike in removeAllAnimations.
    if (existing != m_animations.end() && existing->second.group)
        existing->second.group->remaining--;
    PropertyAnimation a;
    a.from = from;
    a.to = to;
    // Timing comes from the recording, so the changes made in one block start together and count
    // towards one group.
    a.start = rec->start;
    a.duration = rec->duration;
    a.curve = rec->curve;
    a.damping = rec->damping;
    a.velocity = rec->velocity;
    a.group = rec->group;
    rec->group->remaining++;
    m_animations[p] = a;
    Animator::track(self);
}

void View::removeAllAnimations() {
    for (auto& [prop, anim] : m_animations) {
        if (anim.group) {
            anim.group->remaining--;
            anim.group->finished = false;
        }
    }
    // With no entries left, the presentation getters return the stored values, so the view jumps
    // to its targets.
    m_animations.clear();
    setNeedsDisplay();
}

Point View::presentationCenter() const {
    auto v = presentationValue(AnimatedProperty::Center);
    return { v.v[0], v.v[1] };
}

Rect View::presentationBounds() const {
    auto o = presentationValue(AnimatedProperty::BoundsOrigin);
    auto s = presentationValue(AnimatedProperty::BoundsSize);
    return Rect::make(o.v[0], o.v[1], s.v[0], s.v[1]);
}

Rect View::presentationFrame() const {
    // Bounds and mapping both come from the presentation side; mixing in stored values would
    // misplace a view that is changing size.
    Rect b = presentationBounds();
    return applyTransform(b, presentationTransformToSuperview());
}

double View::presentationAlpha() const { return presentationValue(AnimatedProperty::Alpha).v[0]; }

AffineTransform View::presentationTransform() const {
    auto v = presentationValue(AnimatedProperty::Transform);
    // Same order as in packTransform: the four matrix entries, then the translation.
    return { v.v[0], v.v[1], v.v[2], v.v[3], v.v[4], v.v[5] };
}

Color View::presentationBackgroundColor() const {
    auto v = presentationValue(AnimatedProperty::BackgroundColor);
    return { v.v[0], v.v[1], v.v[2], v.v[3] };
}

Transform3D View::presentationLayerTransform() const {
    auto v = presentationValue(AnimatedProperty::LayerTransform);
    Transform3D t;
    // All 16 entries are blended one by one, so a turn in progress is a mix of two matrices rather
    // than a true rotation.
    t.m = v.v;
    return t;
}

}  // namespace ui
