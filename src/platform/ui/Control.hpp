/*
 * Declares a base control and the button, slider and switch built on it. The base holds the
 * enabled, selected, highlighted and tracking flags and the list of registered actions. Subclasses
 * leave its touch handlers alone and plug in through the tracking hooks, keepsDrags and
 * stateChanged. Button keeps its titles, colours and images in maps keyed by ControlState bits and
 * looks up the current ones with the result of state(). Inline setters that change a colour ask
 * for a redraw, while those that move content ask for a new layout.
 */
#pragma once
// Controls: views that track touches themselves and send actions for control events. A control
// keeps taps and drags on it from the recognizers of the views around it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/Drawing.hpp"
#include "ui/Event.hpp"
#include "ui/View.hpp"

namespace ui {

// Forward declarations are enough for the shared_ptr members below, because shared_ptr captures
// its deleter when it takes ownership, and the full type is needed at that point.
class Label;
class ImageView;

// The platform's event bits.
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventPrimaryActionTriggered = 1 << 13,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    // Covers bits 0 to 11, so the nine touch events match and bit 12, ControlEventValueChanged,
    // does not: 0xFFF & 0x1000 is 0.
    ControlEventAllTouchEvents = 0x00000FFF,
    // Needs the unsigned underlying type, since this value does not fit a signed 32-bit int.
    ControlEventAllEvents = 0xFFFFFFFF,
};

// The non-zero values are separate bits and can be combined: highlighted and selected together are
// 1 | 4 = 5. Normal is 0, so it has to be compared with ==; testing it with & gives 0 for every
// state.
enum ControlState : unsigned { ControlStateNormal = 0, ControlStateHighlighted = 1, ControlStateDisabled = 2, ControlStateSelected = 4 };

class Control : public View {
public:
    using View::View;
    using Action = std::function<void(Control&)>;

    // Returns a token for removeTarget.
    int addTarget(unsigned events, Action action);
    // Registrations are removed by number because std::function objects cannot be compared with
    // each other.
    void removeTarget(int token);
    void removeAllTargets() { m_targets.clear(); }
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }
    unsigned state() const;

    // Tracking hooks, in the control's coordinates.
    virtual bool beginTracking(const Touch& touch, const Event& event) { return true; }
    virtual bool continueTracking(const Touch& touch, const Event& event) { return true; }
    virtual void endTracking(const Touch& touch, const Event& event) {}
    virtual void cancelTracking(const Event& event) {}

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    // Also reached from GestureRecognizer::setState when a recognizer takes the touch over. The
    // event passed there has an empty allTouches, so overrides have to work from the touches
    // argument.
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    // GestureRecognizer::setState asks this of the touched view and its ancestors before a
    // recognizer begins. A false answer makes that recognizer fail, which is how a control keeps a
    // gesture for itself.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    View* hitTest(const Point& point, const Event* event) override;

protected:
    // Whether a drag of this control should also keep pans around it from starting.
    virtual bool keepsDrags() const { return false; }
    // The base answer is a redraw. An override replaces it, so it has to request whatever drawing
    // or layout the new state needs.
    virtual void stateChanged() { setNeedsDisplay(); }

private:
    // One registration. The events field is a mask, so a single action can serve several events:
    // ControlEventTouchUpInside | ControlEventValueChanged is 64 + 4096 = 4160.
    struct Target {
        int token;
        unsigned events;
        Action action;
    };
    bool inside(const Touch& touch) const;
    std::vector<Target> m_targets;
    int m_nextToken { 1 };
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
    bool m_touchInside { false };
};

class Button : public Control {
public:
    using Control::Control;

    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& color, unsigned state = ControlStateNormal);
    Color titleColorForState(unsigned state) const;
    void setImage(const Image& image, unsigned state = ControlStateNormal);
    Image imageForState(unsigned state) const;
    void setBackgroundImage(const Image& image, unsigned state = ControlStateNormal);
    Image backgroundImageForState(unsigned state) const;
    // Looks up the whole combination of bits that state() returns, not one bit at a time.
    std::string currentTitle() const { return titleForState(state()); }
    Image currentImage() const { return imageForState(state()); }

    Label* titleLabel();
    ImageView* imageView();
    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    // Insets move the subviews, so a redraw alone would leave them where they are.
    void setContentEdgeInsets(const EdgeInsets& e) { m_contentInsets = e; setNeedsLayout(); }
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& e) { m_imageInsets = e; setNeedsLayout(); }
    // Image and title together: centred in the content area (the default) or at its left.
    enum class ContentHorizontalAlignment { Center = 1, Left = 2 };
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { m_contentAlignment = a; setNeedsLayout(); }
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& e) { m_titleInsets = e; setNeedsLayout(); }
    // Whether the image fills the content area (by the image view's content mode) instead of
    // sitting at its own size beside the title.
    void setImageFillsContent(bool fills) { m_imageFills = fills; setNeedsLayout(); }

    void layoutSubviews() override;
    Size sizeThatFits(const Size& size) const override;
    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    void setup() override;
    void stateChanged() override;

private:
    template <class T>
    static T pick(const std::map<unsigned, T>& m, unsigned state, T fallback);
    // Reads from the per-state maps below, which hold what was set for each key and not what is
    // showing now.
    void refresh();
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, Image> m_images;
    std::map<unsigned, Image> m_backgrounds;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    EdgeInsets m_contentInsets, m_imageInsets, m_titleInsets;
    ContentHorizontalAlignment m_contentAlignment { ContentHorizontalAlignment::Center };
    bool m_imageFills { false };
};

class Slider : public Control {
public:
    using Control::Control;

    double value() const { return m_value; }
    void setValue(double value, bool animated = false);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double v);
    bool isContinuous() const { return m_continuous; }
    // Stores the flag without a redraw, as it changes when events are sent and not how the slider
    // looks.
    void setContinuous(bool c) { m_continuous = c; }
    void setMinimumTrackTintColor(const Color& c) { m_minTrack = c; setNeedsDisplay(); }
    void setMaximumTrackTintColor(const Color& c) { m_maxTrack = c; setNeedsDisplay(); }
    void setThumbTintColor(const Color& c) { m_thumbColor = c; setNeedsDisplay(); }
    void setThumbImage(const Image& image, unsigned state = ControlStateNormal);
    Image thumbImageForState(unsigned state) const;

    // The thumb's rectangle takes the track's as an argument, so the track has to be worked out
    // first. Both are virtual, which lets a subclass change the geometry.
    virtual Rect trackRectForBounds(const Rect& bounds) const;
    virtual Rect thumbRectForBounds(const Rect& bounds, const Rect& track, double value) const;

    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch& touch, const Event& event) override;
    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    // Keeps a scrolling view around the slider from taking a drag meant for the thumb.
    bool keepsDrags() const override { return true; }

private:
    double m_value { 0 };
    double m_min { 0 };
    double m_max { 1 };
    bool m_continuous { true };
    double m_grabOffset { 0 };
    // Components run from 0 to 1. The divisor has to be floating point: 122 / 255.0 is about 0.48,
    // while 122 / 255 would be 0.
    Color m_minTrack { Color { 0, 122 / 255.0, 1, 1 } };
    Color m_maxTrack { gray(0.8) };
    Color m_thumbColor { Color::white() };
    std::map<unsigned, Image> m_thumbImages;
};

class Switch : public Control {
public:
    using Control::Control;
    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    void setOnTintColor(const Color& c) { m_onTint = c; setNeedsDisplay(); }

    // The switch does not override continueTracking, so the base's constant true applies to moves.
    bool beginTracking(const Touch& touch, const Event& event) override { return true; }
    void endTracking(const Touch& touch, const Event& event) override;
    void layoutSubviews() override;
    // The size is fixed, and the space offered is ignored.
    Size sizeThatFits(const Size& size) const override { return { 51, 31 }; }
    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    void setup() override;
    bool keepsDrags() const override { return true; }

private:
    Rect thumbFrame() const;
    bool m_on { false };
    Color m_onTint { Color { 52 / 255.0, 199 / 255.0, 89 / 255.0, 1 } };
    std::shared_ptr<View> m_thumb;
};

}  // namespace ui
