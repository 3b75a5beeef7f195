#pragma once
// The retained view tree. Geometry is in points: a view has bounds (its own coordinates), a centre
// in its superview's coordinates and an affine transform about its anchor point; its frame is the
// bounding box of the transformed bounds. Views are shared objects; the superview link is weak.
//
// Property changes made inside an animation block (Animation.hpp) take their final value at once
// in the model and move the view's presentation value over time; drawing uses the presentation.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/Color.hpp"
#include "ui/Types.hpp"

namespace draw {
class BitmapContext;
}

namespace ui {

using Canvas = draw::BitmapContext;
class Event;
class GestureRecognizer;
class ViewController;
class Window;
struct Touch;
struct AnimationGroup;

using TouchSet = std::vector<Touch*>;

// Animatable properties and their values (up to 16 numbers).
enum class AnimatedProperty { Center = 1, BoundsOrigin, BoundsSize, Alpha, Transform, BackgroundColor, LayerTransform };
struct AnimatedValue {
    std::array<double, 16> v {};
    int count { 0 };
};

class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        auto v = std::make_shared<T>(std::forward<Args>(args)...);
        v->didMake();
        return v;
    }
    std::shared_ptr<View> shared() { return shared_from_this(); }

    // Geometry.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point center() const { return m_center; }
    void setCenter(const Point& center);
    AffineTransform transform() const { return m_transform; }
    void setTransform(const AffineTransform& transform);
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const Point& anchor) { m_anchorPoint = anchor; }
    Transform3D layerTransform() const { return m_layerTransform; }
    void setLayerTransform(const Transform3D& t);

    // Appearance.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color);
    Color tintColor() const;
    void setTintColor(const Color& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double r) { m_cornerRadius = r; setNeedsDisplay(); }
    unsigned maskedCorners() const { return m_maskedCorners; }
    void setMaskedCorners(unsigned corners) { m_maskedCorners = corners; setNeedsDisplay(); }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double w) { m_borderWidth = w; setNeedsDisplay(); }
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& c) { m_borderColor = c; setNeedsDisplay(); }
    Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& c) { m_shadowColor = c; setNeedsDisplay(); }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double o) { m_shadowOpacity = o; setNeedsDisplay(); }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const Size& s) { m_shadowOffset = s; setNeedsDisplay(); }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double r) { m_shadowRadius = r; setNeedsDisplay(); }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; setNeedsDisplay(); }
    // A rounded-rectangle mask in bounds coordinates (zero radius: none).
    void setMaskCorners(unsigned corners, double radius) { m_maskCornerSet = corners; m_maskRadius = radius; setNeedsDisplay(); }
    unsigned maskCornerSet() const { return m_maskCornerSet; }
    double maskRadius() const { return m_maskRadius; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode; setNeedsDisplay(); }

    // Identity.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& testId() const { return m_testId; }
    void setTestId(std::string id) { m_testId = std::move(id); }
    // First view in this subtree (this view included) with the tag / test identifier.
    View* viewWithTag(int tag);
    View* viewWithTestId(const std::string& id);
    std::vector<View*> viewsWithTestId(const std::string& id);

    // Hierarchy.
    View* superview() const;
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOf(const View* view) const;
    Window* window() const;
    // The controller whose root view this is (weak).
    ViewController* viewController() const { return m_controller; }
    void setViewController(ViewController* vc) { m_controller = vc; }

    // Layout in code.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(const Size& size) const;
    void sizeToFit();
    unsigned autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(unsigned mask) { m_autoresizing = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool v) { m_autoresizesSubviews = v; }
    // A one-time layout hook, run before the next layout pass while marked.
    void setNeedsUpdateConstraints() { m_needsUpdateConstraints = true; setNeedsLayout(); }
    bool needsUpdateConstraints() const { return m_needsUpdateConstraints; }
    virtual void updateConstraints() {}
    EdgeInsets safeAreaInsets() const;

    // Drawing: subclasses draw their content in bounds coordinates (background, border and
    // subviews are drawn by the renderer).
    virtual void draw(Canvas& canvas, const Rect& rect) {}
    void setNeedsDisplay();
    // Only what this view draws changed, in place (no geometry, alpha or tree change): the window
    // may repaint just the view's rectangle.
    void setNeedsContentDisplay();

    // Coordinates.
    Point convertPointTo(const Point& p, const View* view) const;    // null view: window
    Point convertPointFrom(const Point& p, const View* view) const;
    Rect convertRectTo(const Rect& r, const View* view) const;
    Rect convertRectFrom(const Rect& r, const View* view) const;
    // Maps this view's bounds coordinates into its superview's coordinates.
    AffineTransform transformToSuperview() const;
    AffineTransform presentationTransformToSuperview() const;

    // Hit testing (through transforms).
    virtual View* hitTest(const Point& point, const Event* event);
    virtual bool pointInside(const Point& point, const Event* event) const;
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool v) { m_userInteractionEnabled = v; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool v) { m_multipleTouch = v; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool v) { m_exclusiveTouch = v; }

    // Gestures.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }
    // Whether a recognizer attached to this view or an ancestor may begin for touches in this
    // view (controls keep taps and drags to themselves).
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }

    // Responder: unhandled touches go to the superview.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Text input for the first responder.
    virtual void insertText(const std::string& text) {}
    virtual void setMarkedText(const std::string& text, int cursor) {}
    virtual void keyDown(const Event& event) {}
    virtual bool wantsTextInput() const { return false; }
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Hooks.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    // Wheel scrolling: a scroll view takes it, everything else passes it up.
    virtual bool scrollWheel(double dx, double dy) { return false; }

    // Presentation values (animated).
    Point presentationCenter() const;
    Rect presentationBounds() const;
    Rect presentationFrame() const;
    double presentationAlpha() const;
    AffineTransform presentationTransform() const;
    Color presentationBackgroundColor() const;
    Transform3D presentationLayerTransform() const;
    bool hasAnimations() const { return !m_animations.empty(); }
    bool isAnimating(AnimatedProperty p) const { return m_animations.count(p) != 0; }
    // Removes every running animation (their groups finish as not finished).
    void removeAllAnimations();

    // Internal: the animation engine's storage.
    struct PropertyAnimation {
        AnimatedValue from, to;
        double start { 0 }, duration { 0 };
        int curve { 0 };
        double damping { 1 }, velocity { 0 };
        std::shared_ptr<AnimationGroup> group;
    };
    std::map<AnimatedProperty, PropertyAnimation>& animationsStorage() { return m_animations; }
    AnimatedValue modelValue(AnimatedProperty p) const;
    AnimatedValue presentationValue(AnimatedProperty p) const;

protected:
    // Called once after make(): subclasses build their subviews here.
    virtual void setup() {}
    void layoutSubviewsForResize(const Size& oldSize);

private:
    friend class Window;
    void didMake();
    void setWindowRecursive(Window* window);
    void recordChange(AnimatedProperty p, const AnimatedValue& from);
    void notifyChanged();

    Rect m_bounds;
    Point m_center;
    AffineTransform m_transform;
    Transform3D m_layerTransform;
    Point m_anchorPoint { 0.5, 0.5 };
    double m_alpha { 1 };
    bool m_hidden { false };
    Color m_backgroundColor { Color::clear() };
    Color m_tintColor { Color::clear() };
    bool m_hasTint { false };
    double m_cornerRadius { 0 };
    unsigned m_maskedCorners { CornerAll };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::black() };
    Color m_shadowColor { Color::black() };
    double m_shadowOpacity { 0 };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    bool m_clipsToBounds { false };
    unsigned m_maskCornerSet { 0 };
    double m_maskRadius { 0 };
    bool m_opaque { false };
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    int m_tag { 0 };
    std::string m_testId;
    View* m_superview { nullptr };
    std::vector<std::shared_ptr<View>> m_subviews;
    Window* m_window { nullptr };
    ViewController* m_controller { nullptr };
    bool m_needsLayout { true };
    bool m_needsUpdateConstraints { false };
    unsigned m_autoresizing { AutoresizingNone };
    bool m_autoresizesSubviews { true };
    bool m_userInteractionEnabled { true };
    bool m_multipleTouch { false };
    bool m_exclusiveTouch { false };
    bool m_inLayout { false };
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    std::map<AnimatedProperty, PropertyAnimation> m_animations;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace ui
