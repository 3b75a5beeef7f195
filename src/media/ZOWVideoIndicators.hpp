#pragma once
// Two small views that screens built on the preview player can show: a blinking loading dot
// over the "video_loading" picture, and a mute marker that shows and fades out.
#include <memory>

#include "foundation/Dispatch.hpp"
#include "ui/Color.hpp"
#include "ui/ImageView.hpp"
#include "ui/View.hpp"

class ZOWVideoIndicator : public ui::View {
public:
    using ui::View::View;
    ~ZOWVideoIndicator() override;
    double cycleDuration() const { return m_cycleDuration; }
    void setCycleDuration(double seconds) { m_cycleDuration = seconds; }
    ui::Color color() const { return m_color; }
    void setColor(const ui::Color& c);
    bool isAnimating() const { return m_isAnimating; }
    ui::View* dotView() const { return m_dot.get(); }

    // Only with a superview and when not animating already.
    void startAnimating();
    void stopAnimating();

protected:
    void setup() override;

private:
    void blink();
    double m_cycleDuration { 0.75 };
    ui::Color m_color { ui::Color::white() };
    bool m_isAnimating { false };
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::View> m_dot;
    std::shared_ptr<foundation::dispatch::Timer> m_timer;
};

class ZOWVideoMuteIndicator : public ui::View {
public:
    using ui::View::View;
    // Shows "voice_off" (muted) or "voice_on", then fades the view out over 3 s.
    void setMute(bool mute);
    ui::ImageView* imageView() const { return m_imageView.get(); }
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
};
