/*
 * Draws a blinking loading dot and a mute marker that fades out. The dot is driven by a repeating
 * timer that calls blink, with m_isAnimating as the guard between startAnimating, blink and
 * stopAnimating. The mute marker keeps no state besides its picture and alpha, so each setMute
 * restarts its fade.
 */
#include "media/ZOWVideoIndicators.hpp"

#include "ui/Animation.hpp"
#include "ui/Drawing.hpp"

void ZOWVideoIndicator::setup() {
    ui::View::setup();
    m_picture = ui::View::make<ui::ImageView>(bounds());
    m_picture->setImage(ui::imageNamed("video_loading"));
    m_picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_picture);
}

ZOWVideoIndicator::~ZOWVideoIndicator() {
    // The timer repeats until invalidated, so it is stopped with the view.
    if (m_timer)
        m_timer->invalidate();
}

void ZOWVideoIndicator::setColor(const ui::Color& c) {
    m_color = c;
    if (m_dot)
        m_dot->setBackgroundColor(c);
}

void ZOWVideoIndicator::startAnimating() {
    if (!superview() || m_isAnimating)
        return;
    if (!m_dot) {
        // The dot is 7 points wide and centred on (9.5, 12.5); the corner radius of 3.5, half its
        // width, makes it a circle.
        m_dot = ui::View::make(ui::Rect::make(9.5 - 3.5, 12.5 - 3.5, 7, 7));
        m_dot->setBackgroundColor(m_color);
        m_dot->setCornerRadius(3.5);
        m_dot->setBorderWidth(0.5);
        m_dot->setBorderColor(ui::rgba(0, 0, 0, 0.2));
        addSubview(m_dot);
    }
    m_isAnimating = true;
    // Starting at 0 makes the first blink a fade in.
    m_dot->setAlpha(0);
    blink();
    // One fade a cycle, reversing each time, until stopped.
    std::weak_ptr<ui::View> weak = shared();
    // The timer belongs to the view, so its callback holds the view weakly to avoid a cycle. The
    // cycle length is read here, and a later setCycleDuration changes the timer only at the next
    // start.
    m_timer = foundation::dispatch::Timer::scheduled(m_cycleDuration, true, [weak](foundation::dispatch::Timer&) {
        if (auto self = std::static_pointer_cast<ZOWVideoIndicator>(weak.lock()))
            self->blink();
    });
}

void ZOWVideoIndicator::blink() {
    if (!m_isAnimating || !m_dot)
        return;
    // An alpha of 0 leads to 1 and an alpha of 1 to 0, so calls alternate between fading in and
    // out.
    const double target = m_dot->alpha() < 0.5 ? 1 : 0;
    auto dot = m_dot;
    ui::Animator::animate(m_cycleDuration, [dot, target] { dot->setAlpha(target); });
}

void ZOWVideoIndicator::stopAnimating() {
    if (!m_isAnimating)
        return;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_dot)
        m_dot->removeAllAnimations();
    m_isAnimating = false;
}

void ZOWVideoMuteIndicator::setup() {
    ui::View::setup();
    m_imageView = ui::View::make<ui::ImageView>(bounds());
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_imageView);
}

void ZOWVideoMuteIndicator::layoutSubviews() {
    ui::View::layoutSubviews();
    m_imageView->setFrame(bounds());
}

void ZOWVideoMuteIndicator::setMute(bool mute) {
    m_imageView->setImage(ui::imageNamed(mute ? "voice_off" : "voice_on"));
    // A new fade replaces the running one: shown for 70 % of 3 s, then out, and it stays out.
    removeAllAnimations();
    // The view is opaque again before the new fade begins, even if the last one had finished at 0.
    setAlpha(1);
    std::weak_ptr<ui::View> weak = shared();
    ui::Animator::animate(0.9, 2.1, 0, [weak] {
        if (auto self = weak.lock())
            self->setAlpha(0);
    });
}
