/*
 * Turns raw touches into control events and builds the button, slider and switch on top. Control's
 * touch handlers update the highlight and the inside flag, drive the tracking hooks, and send
 * events to the registered targets. Subclasses react in two ways: Button redraws itself from its
 * per-state tables when the state changes, while Slider and Switch change their value in the
 * tracking hooks and send ValueChanged. Setting a value from code sends no event.
 */
#include "ui/Control.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Animation.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

namespace ui {

// Control ----------------------------------------------------------------------------------------

int Control::addTarget(unsigned events, Action action) {
    // Tokens are not reused, so an old token cannot remove a later target.
    int token = m_nextToken++;
    m_targets.push_back({ token, events, std::move(action) });
    return token;
}

void Control::removeTarget(int token) {
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(), [&](auto& t) { return t.token == token; }), m_targets.end());
}

void Control::sendActionsForControlEvents(unsigned events) {
    // An action may drop the last owner of this control or change its targets. The held pointer
    // keeps it alive, and the loop runs over a copy, so a target removed midway is still called in
    // this round.
    auto keep = shared();
    auto targets = m_targets;
    // A target is called once even when several of its events are sent together, as with
    // TouchUpInside and PrimaryActionTriggered.
    for (auto& t : targets)
        if ((t.events & events) && t.action)
            t.action(*this);
}

void Control::setEnabled(bool e) {
    m_enabled = e;
    stateChanged();
}
void Control::setSelected(bool s) {
    m_selected = s;
    stateChanged();
}
void Control::setHighlighted(bool h) {
    m_highlighted = h;
    stateChanged();
}

// The flags combine, so a selected control under a finger reports both Selected and Highlighted.
unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

bool Control::inside(const Touch& t) const {
    // The platform counts a release up to 70 points outside as inside.
    return bounds().insetBy(-70, -70).containsPoint(t.locationInView(this));
}

// A disabled control, with its subviews, is passed over, so the touch can go to something else.
View* Control::hitTest(const Point& p, const Event* e) {
    if (!m_enabled)
        return nullptr;
    return View::hitTest(p, e);
}

// Follows the first touch of the set, which must not be empty. When beginTracking refuses, the
// events are still sent and only the tracking hooks stay silent.
void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    const Touch& t = *touches.front();
    m_touchInside = true;
    m_tracking = beginTracking(t, event);
    setHighlighted(true);
    sendActionsForControlEvents(t.tapCount > 1 ? (ControlEventTouchDown | ControlEventTouchDownRepeat) : ControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    const Touch& t = *touches.front();
    bool wasInside = m_touchInside;
    m_touchInside = inside(t);
    setHighlighted(m_touchInside);
    if (m_tracking)
        m_tracking = continueTracking(t, event);
    unsigned ev = m_touchInside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // Crossing the border adds Enter or Exit to the drag event in the same send.
    if (wasInside != m_touchInside)
        ev |= m_touchInside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(ev);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    const Touch& t = *touches.front();
    // Updated before endTracking, because Switch reads it there to decide whether to flip.
    m_touchInside = inside(t);
    if (m_tracking)
        endTracking(t, event);
    m_tracking = false;
    // Cleared before the actions run, so they see the control in its resting state.
    setHighlighted(false);
    if (m_touchInside)
        sendActionsForControlEvents(ControlEventTouchUpInside | ControlEventPrimaryActionTriggered);
    else
        sendActionsForControlEvents(ControlEventTouchUpOutside);
    m_touchInside = false;
}

// Sends no release event, so a cancelled touch does not count as a press.
void Control::touchesCancelled(const TouchSet&, const Event& event) {
    if (m_tracking)
        cancelTracking(event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

// A recognizer on the control itself may begin. For one on another view, a tap is refused so that
// the control's own press wins; pans and long presses are refused only if the control keeps drags.
bool Control::gestureRecognizerShouldBegin(GestureRecognizer& r) {
    if (r.view() == this)
        return true;
    if (dynamic_cast<TapGestureRecognizer*>(&r))
        return false;
    if (keepsDrags() && (dynamic_cast<PanGestureRecognizer*>(&r) || dynamic_cast<LongPressGestureRecognizer*>(&r)))
        return false;
    return true;
}

// Button -----------------------------------------------------------------------------------------

void Button::setup() {
    m_imageView = View::make<ImageView>();
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
    // The image and title let touches through, so the button itself is hit.
    m_imageView->setUserInteractionEnabled(false);
    m_titleLabel = View::make<Label>();
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setUserInteractionEnabled(false);
    m_titleLabel->setTextColor(Color::white());
    m_titleLabel->setFont(systemFont(15));
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    refresh();
}

template <class T>
T Button::pick(const std::map<unsigned, T>& m, unsigned state, T fallback) {
    if (auto it = m.find(state); it != m.end())
        return it->second;
    // Selected+highlighted falls back to selected, then every state to normal.
    if (state & ControlStateSelected)
        if (auto it = m.find(ControlStateSelected); it != m.end())
            return it->second;
    if (auto it = m.find(ControlStateNormal); it != m.end())
        return it->second;
    return fallback;
}

void Button::setTitle(const std::string& title, unsigned s) {
    m_titles[s] = title;
    refresh();
}
std::string Button::titleForState(unsigned s) const { return pick<std::string>(m_titles, s, ""); }
void Button::setTitleColor(const Color& c, unsigned s) {
    m_titleColors[s] = c;
    refresh();
}
Color Button::titleColorForState(unsigned s) const { return pick<Color>(m_titleColors, s, Color::white()); }
void Button::setImage(const Image& image, unsigned s) {
    m_images[s] = image;
    refresh();
}
Image Button::imageForState(unsigned s) const { return pick<Image>(m_images, s, nullptr); }
void Button::setBackgroundImage(const Image& image, unsigned s) {
    m_backgrounds[s] = image;
    refresh();
}
Image Button::backgroundImageForState(unsigned s) const { return pick<Image>(m_backgrounds, s, nullptr); }

Label* Button::titleLabel() { return m_titleLabel.get(); }
ImageView* Button::imageView() { return m_imageView.get(); }

void Button::stateChanged() {
    refresh();
    Control::stateChanged();
}

void Button::refresh() {
    // The state can change before setup has made the subviews; setup calls refresh itself at the
    // end.
    if (!m_titleLabel)
        return;
    unsigned s = state();
    m_titleLabel->setText(titleForState(s));
    m_titleLabel->setTextColor(titleColorForState(s));
    m_imageView->setImage(imageForState(s));
    setNeedsLayout();
    setNeedsDisplay();
}

// Places the image and title side by side, centred as one group unless aligned left. With 100
// points of content, an image 20 wide and a title 50 wide, the group is 70 wide: the image starts
// at 15 and the title at 35.
void Button::layoutSubviews() {
    Rect content = insetRect(bounds(), m_contentInsets);
    Image img = m_imageView->image();
    std::string title = m_titleLabel->text();
    // In this mode the image and title each get the whole content area and may overlap.
    if (m_imageFills && img) {
        m_imageView->setFrame(insetRect(content, m_imageInsets));
        m_titleLabel->setFrame(insetRect(content, m_titleInsets));
        return;
    }
    Size is = img ? img->size() : Size {};
    is.width = std::min(is.width, content.size.width);
    is.height = std::min(is.height, content.size.height);
    Size ts = title.empty() ? Size {} : m_titleLabel->sizeThatFits(content.size);
    // The image takes its width first and the title gets what is left, down to zero.
    ts.width = std::min(ts.width, std::max(0.0, content.size.width - is.width));
    double total = is.width + ts.width;
    double x = m_contentAlignment == ContentHorizontalAlignment::Left ? content.origin.x : content.origin.x + (content.size.width - total) / 2;
    Rect ir = Rect::make(x, content.midY() - is.height / 2, is.width, is.height);
    Rect tr = Rect::make(x + is.width, content.midY() - ts.height / 2, ts.width, ts.height);
    // These insets are applied last, so adjusting one part does not move the other.
    m_imageView->setFrame(insetRect(ir, m_imageInsets));
    m_titleLabel->setFrame(insetRect(tr, m_titleInsets));
}

// Adds the widths and takes the greater height, plus the content insets. The image and title
// insets are not counted.
Size Button::sizeThatFits(const Size& size) const {
    Image img = imageForState(state());
    Size is = img ? img->size() : Size {};
    Size ts = titleForState(state()).empty() ? Size {} : m_titleLabel->sizeThatFits(size);
    return { is.width + ts.width + m_contentInsets.left + m_contentInsets.right,
             std::max(is.height, ts.height) + m_contentInsets.top + m_contentInsets.bottom };
}

// Drawn by the view itself, so the background lies under the image and title subviews and
// stretches to the bounds.
void Button::draw(Canvas& canvas, const Rect&) {
    if (Image bg = backgroundImageForState(state()))
        canvas.drawImage(*bg, bounds());
}

// Slider -----------------------------------------------------------------------------------------

void Slider::setValue(double v, bool animated) {
    // std::clamp needs its bounds in order, which the inner max guarantees.
    m_value = std::clamp(v, m_min, std::max(m_min, m_max));
    setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
    m_min = v;
    // Raising the minimum past the maximum takes the maximum along: 0 to 1 with a new minimum of 5
    // becomes 5 to 5, and the value follows.
    if (m_max < m_min)
        m_max = m_min;
    setValue(m_value);
}

void Slider::setMaximumValue(double v) {
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    setValue(m_value);
}

void Slider::setThumbImage(const Image& image, unsigned s) {
    m_thumbImages[s] = image;
    setNeedsDisplay();
}

// Falls back directly to the normal image, with no step through Selected as in Button.
Image Slider::thumbImageForState(unsigned s) const {
    if (auto it = m_thumbImages.find(s); it != m_thumbImages.end())
        return it->second;
    if (auto it = m_thumbImages.find(ControlStateNormal); it != m_thumbImages.end())
        return it->second;
    return nullptr;
}

Rect Slider::trackRectForBounds(const Rect& b) const { return Rect::make(b.origin.x, b.midY() - 1, b.size.width, 2); }

// The thumb's whole width stays within the track. On a track 200 wide, a thumb of 28 has 172 to
// travel, so the middle value puts its left edge at 86 and its centre at 100.
Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, double value) const {
    Image img = thumbImageForState(state());
    Size s = img ? img->size() : Size { 28, 28 };
    double span = m_max - m_min;
    // An empty range would divide by zero, so the thumb rests at the start.
    double k = span > 0 ? (value - m_min) / span : 0;
    double x = track.origin.x + k * (track.size.width - s.width);
    return Rect::make(x, track.midY() - s.height / 2, s.width, s.height);
}

bool Slider::beginTracking(const Touch& touch, const Event&) {
    Point p = touch.locationInView(this);
    Rect track = trackRectForBounds(bounds());
    Rect thumb = thumbRectForBounds(bounds(), track, m_value);
    // The thumb is grabbed anywhere within its column (the touch area may be taller than it).
    if (p.x < thumb.minX() - 10 || p.x > thumb.maxX() + 10)
        return false;
    // Remembering where the thumb was grabbed keeps it from jumping to centre itself under the
    // finger.
    m_grabOffset = p.x - thumb.midX();
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&) {
    Point p = touch.locationInView(this);
    Rect track = trackRectForBounds(bounds());
    Rect thumb = thumbRectForBounds(bounds(), track, m_value);
    double usable = track.size.width - thumb.size.width;
    // With no room to travel there is no position to read; tracking goes on with the value
    // unchanged.
    if (usable <= 0)
        return true;
    // The reverse of thumbRectForBounds. With the track from 0 to 200, a thumb of 28 and no grab
    // offset, a touch at 143 gives (143 - 14) / 172 = 0.75.
    double k = (p.x - m_grabOffset - track.origin.x - thumb.size.width / 2) / usable;
    double old = m_value;
    setValue(m_min + std::clamp(k, 0.0, 1.0) * (m_max - m_min));
    // Dragging on past either end leaves the clamped value as it was, so no further events are
    // sent.
    if (m_continuous && old != m_value)
        sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

// A slider that is not continuous reports once, on release; a continuous one has already reported
// each change.
void Slider::endTracking(const Touch& touch, const Event& event) {
    if (!m_continuous)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::draw(Canvas& canvas, const Rect&) {
    Rect track = trackRectForBounds(bounds());
    Rect thumb = thumbRectForBounds(bounds(), track, m_value);
    double split = thumb.midX();
    double r = track.size.height / 2;
    canvas.setFillColor(toDraw(m_maxTrack));
    canvas.fillPath(draw::Path::roundedRect(track, r));
    // Painted over the full-length track, up to the thumb's centre, so the joint is hidden beneath
    // the thumb.
    canvas.setFillColor(toDraw(m_minTrack));
    canvas.fillPath(draw::Path::roundedRect(Rect::make(track.origin.x, track.origin.y, split - track.origin.x, track.size.height), r));
    if (Image img = thumbImageForState(state())) {
        canvas.drawImage(*img, thumb);
        return;
    }
    // The save and restore confine the shadow to the thumb.
    canvas.save();
    canvas.setShadow({ 0, 1 }, 3, draw::Color { 0, 0, 0, 0.25 });
    canvas.setFillColor(toDraw(m_thumbColor));
    canvas.fillPath(draw::Path::ellipse(thumb));
    canvas.restore();
}

// Switch -----------------------------------------------------------------------------------------

void Switch::setup() {
    // Matches a switch 31 points high: 2 points of margin on each side leave 27, with a corner
    // radius of half that. layoutSubviews adapts both to other heights.
    m_thumb = View::make(Rect::make(2, 2, 27, 27));
    m_thumb->setBackgroundColor(Color::white());
    m_thumb->setCornerRadius(13.5);
    m_thumb->setUserInteractionEnabled(false);
    m_thumb->setShadowOpacity(0.25);
    m_thumb->setShadowRadius(2);
    m_thumb->setShadowOffset({ 0, 1 });
    addSubview(m_thumb);
}

// For a switch of 51 by 31 the thumb is 27 wide and sits at x 2 when off and 22 when on.
Rect Switch::thumbFrame() const {
    Rect b = bounds();
    double d = b.size.height - 4;
    return Rect::make(m_on ? b.size.width - d - 2 : 2, 2, d, d);
}

void Switch::setOn(bool on, bool animated) {
    m_on = on;
    if (animated)
        Animator::animate(0.25, [this] { m_thumb->setFrame(thumbFrame()); });
    else
        m_thumb->setFrame(thumbFrame());
    // The track's colour depends on m_on and changes at the next draw, even while the thumb is
    // still sliding.
    setNeedsDisplay();
}

void Switch::layoutSubviews() {
    m_thumb->setCornerRadius((bounds().size.height - 4) / 2);
    // A layout pass during the slide would otherwise put the thumb at its end position at once.
    if (!m_thumb->hasAnimations())
        m_thumb->setFrame(thumbFrame());
}

void Switch::endTracking(const Touch& touch, const Event&) {
    // Letting go outside leaves the switch as it was and sends no ValueChanged.
    if (!isTouchInside())
        return;
    setOn(!m_on, true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

// Paints the track alone; the thumb is a subview and appears above it.
void Switch::draw(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    canvas.setFillColor(toDraw(m_on ? m_onTint : gray(0.47, 0.32)));
    canvas.fillPath(draw::Path::roundedRect(b, b.size.height / 2));
}

}  // namespace ui
