/*
 * Lets the user choose a duration by scrolling a ruler under a fixed pointer. Offset and time are
 * proportional: setSelectedDuration turns seconds into an offset, and scrollViewDidScroll turns
 * the offset back into seconds, rounds them and reports them. m_triggerDelegateUpdate is lowered
 * while code moves or rebuilds the strip, so that such scrolling does not come back as a user's
 * choice. Set the maximum before the selection, because the offset depends on both the maximum and
 * the ruler's length.
 */
#include "panels/MNTDurationPicker.hpp"

#include <cairo.h>

#include <cmath>

#include "foundation/Time.hpp"
#include "model/MNTClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/NRVUtilities.hpp"
#include "model/UIImageExtras.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "panels/MNTScrollAnimation.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/Window.hpp"
#include "draw/Context.hpp"

using namespace mntpanels;

namespace {

// Darkens both ends of the strip: black at 0.6 to clear over the outer fifths.
class EdgeShadingView : public ui::View {
public:
    using ui::View::View;
    void draw(ui::Canvas& canvas, const ui::Rect&) override {
        ui::Rect b = bounds();
        canvas.paint([&](cairo_t* cr) {
            cairo_pattern_t* p = cairo_pattern_create_linear(b.minX(), 0, b.maxX(), 0);
            cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.6);
            // Stops are fractions of the width: on a strip 300 wide, the middle from 60 to 240
            // stays clear.
            cairo_pattern_add_color_stop_rgba(p, 0.2, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgba(p, 0.8, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.6);
            cairo_rectangle(cr, b.minX(), b.minY(), b.size.width, b.size.height);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            // Cairo's context holds its own reference to the source, so this only gives up the one
            // from the create call; without it each draw would leak a pattern.
            cairo_pattern_destroy(p);
        });
    }

protected:
    // The view covers the whole strip, so it must let touches go for the strip to be dragged.
    void setup() override { setUserInteractionEnabled(false); }
};

// One tile of the ruler's ticks, drawn here rather than taken from the icon set (it is a 400-point
// marker strip, not an icon): a short tick every 10 points, a long one every 50.
ui::Image linesTile(double height) {
    // Drawn at the screen's scale to keep the thin ticks sharp.
    const double scale = ui::Screen::main().scale;
    auto ctx = draw::BitmapContext::createForSize({ MNTDurationPicker::kTileWidth, height }, scale);
    if (!ctx)
        return nullptr;
    ctx->setFillColor(ui::gray(0.35));
    for (int i = 0; i < 40; ++i) {
        // Every fifth tick is long. At a height of 50 the ticks are 22.5 and 12.5 tall, both
        // standing on the bottom edge.
        const double tick = i % 5 == 0 ? height * 0.45 : height * 0.25;
        // The 4.5 centres a tick one point wide in its 10-point cell. The last tick of a tile is
        // at 394.5 and the first of the next at 404.5, so the spacing runs on across the seam.
        ctx->fillRect(ui::Rect::make(i * 10.0 + 4.5, height - tick, 1, tick));
    }
    return ctx->makeImage();
}

}  // namespace

// Use this to create a picker: the subviews are made in build, which needs m_size, and setup alone
// leaves them null.
std::shared_ptr<MNTDurationPicker> MNTDurationPicker::initWithSize(const ui::Size& size) {
    auto picker = ui::View::make<MNTDurationPicker>();
    picker->m_size = size;
    picker->setFrame(ui::Rect::make(0, 0, size.width, size.height));
    picker->build();
    return picker;
}

void MNTDurationPicker::setup() { setTestId("durationPicker"); }

void MNTDurationPicker::build() {
    const double w = m_size.width, h = m_size.height;
    m_selectedDuration = 0;
    m_minDuration = 0.2;

    // The label sits above the picker's own bounds, from -43 to -3, so a parent that clips needs
    // to leave room for it.
    m_durationLabel = ui::View::make<ui::Label>(ui::Rect::make((w - 70) * 0.5, -43, 70, 40));
    m_durationLabel->setText("0.2");
    m_durationLabel->setTextAlignment(ui::TextAlignment::Center);
    m_durationLabel->setFont(appFont(20));
    m_durationLabel->setTextColor(appColor(2));
    m_durationLabel->setTestId("durationPicker.value");
    addSubview(m_durationLabel);

    m_scrollView = ui::View::make<ui::ScrollView>(ui::Rect::make(0, 0, w, h));
    m_scrollView->setBackgroundColor(ui::Color::white());
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setClipsToBounds(true);
    m_scrollView->setCornerRadius(5);
    // A provisional width that setMaxDuration replaces once the tiles are in place.
    m_scrollView->setContentSize({ w * 2, 50 });
    m_scrollView->setTestId("durationPicker.strip");
    addSubview(m_scrollView);
    m_scrollView->setDelegate(std::static_pointer_cast<MNTDurationPicker>(shared()));

    // Order matters from here on: shading, frame and pointer lie over the strip, and the MIN and
    // MAX buttons are added last so that they end up on top.
    m_shading = ui::View::make<EdgeShadingView>(ui::Rect::make(0, 0, w, h));
    addSubview(m_shading);

    m_frameView = ui::View::make(ui::Rect::make(0, 0, w, h));
    m_frameView->setBorderWidth(2);
    m_frameView->setBorderColor(appColor(2));
    m_frameView->setCornerRadius(5);
    m_frameView->setUserInteractionEnabled(false);
    addSubview(m_frameView);

    m_pointer = ui::View::make<ui::ImageView>(ui::Rect::make((w - 30) * 0.5, 0, 30, 10));
    if (auto triangle = ui::imageNamed("Triangle")) {
        auto turned = UIImageExtras::imageRotatedByDegrees(*triangle, 180);
        // If the rotation fails the pointer simply has no image.
        m_pointer->setImage(turned ? UIImageExtras::nrv_maskWithColor(*turned, appColor(2)) : nullptr);
    }
    m_pointer->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_pointer);

    auto endButton = [&](const std::string& title, double x, const std::string& id) {
        // Each end button is a square as high as the strip, so MAX starts at w - h.
        auto b = ui::View::make<MNTButton>(ui::Rect::make(x, 0, h, h));
        b->setTitle(localized(title));
        b->titleLabel()->setFont(appFont(14));
        b->setTitleColor(appColor(1));
        b->setTestId(id);
        addSubview(b);
        return b;
    };
    // The buttons belong to the picker and keep their handlers, so these hold it weakly to avoid a
    // cycle.
    std::weak_ptr<MNTDurationPicker> weak = std::static_pointer_cast<MNTDurationPicker>(shared());
    m_minButton = endButton("MIN", 0, "durationPicker.min");
    m_minButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->minButtonTapped();
    });
    m_maxButton = endButton("MAX", w - h, "durationPicker.max");
    m_maxButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->maxButtonTapped();
    });
}

std::string MNTDurationPicker::timeText(double seconds) {
    return stringFromCMTime(foundation::Time::make(static_cast<int64_t>(seconds * 600), 600), true);
}

// Rounds up to a tenth and then applies the limits: 3.21 gives 3.3, and 0.05 gives 0.1, which the
// minimum of 0.2 raises. The maximum is applied last, so it wins when it is below the minimum: a
// project of 0.1 seconds reads 0.1.
double MNTDurationPicker::readValue(double raw, double minimum, double maximum) {
    // Single precision on purpose: an exact tenth can come out one tenth higher, as the ruler
    // always has.
    float v = std::ceil(static_cast<float>(raw) * 10.0f) / 10.0f;
    double value = v;
    if (minimum >= value)
        value = minimum;
    if (value >= maximum)
        value = maximum;
    return value;
}

// How far the strip can scroll: 2000 points of content in a view 300 wide give 1700. It is zero or
// less when the content fits.
double MNTDurationPicker::travel() const { return m_scrollView->contentSize().width - m_scrollView->bounds().size.width; }

void MNTDurationPicker::setMaxDuration(double seconds) {
    m_maxDuration = seconds;
    // A change of content size can move the strip, and the delegate must not hear of that as a new
    // value.
    m_triggerDelegateUpdate = false;
    // The old tiles have to leave the scroll view too; clearing the vector alone would leave them
    // under the new ones.
    for (auto& tile : m_tiles)
        tile->removeFromSuperview();
    m_tiles.clear();
    const double h = m_scrollView->bounds().size.height;
    auto lines = linesTile(h);
    // One tile per 3 seconds begun, plus one: 10 seconds give 5 tiles. Even zero seconds give one
    // tile, so the strip is never empty.
    int n = static_cast<int>(std::ceil(seconds / 3) + 1);
    for (int i = 0; i < n; ++i) {
        auto tile = ui::View::make<ui::ImageView>(ui::Rect::make(kTileWidth * i, 0, kTileWidth, h));
        tile->setImage(lines);
        tile->setContentMode(ui::ContentMode::Left);
        m_scrollView->addSubview(tile);
        m_tiles.push_back(tile);
        m_scrollView->setContentSize({ tile->frame().maxX(), h });
    }
    m_triggerDelegateUpdate = true;
}

void MNTDurationPicker::moveStripTo(double offset) { m_scrollView->setContentOffset({ offset, 0 }, false); }

void MNTDurationPicker::setSelectedDuration(double seconds) {
    m_selectedDuration = seconds;
    m_triggerDelegateUpdate = false;
    m_durationLabel->setText(timeText(seconds));
    // Without travel (or without a maximum) the strip stays where it is.
    if (travel() > 0 && m_maxDuration > 0)
        moveStripTo(seconds * travel() / m_maxDuration);
    m_triggerDelegateUpdate = true;
}

void MNTDurationPicker::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // No travel or no maximum: nothing sound to read, so the current value stays.
    if (travel() <= 0 || m_maxDuration <= 0)
        return;
    // Can fall below 0 or above 1 if the strip is pulled past an end; the limits in readValue
    // catch both cases.
    double fraction = scrollView.contentOffset().x / travel();
    double value = readValue(m_maxDuration * fraction, m_minDuration, m_maxDuration);
    m_durationLabel->setText(timeText(value));
    // The label is updated for every scroll, but the delegate hears only of those not caused by
    // setMaxDuration or setSelectedDuration.
    if (m_triggerDelegateUpdate)
        if (auto d = delegate())
            d->durationPickerChangedValue(*this, value);
}

void MNTDurationPicker::animateStripTo(double offset, double finalValue) {
    std::weak_ptr<MNTDurationPicker> weak = std::static_pointer_cast<MNTDurationPicker>(shared());
    // The picker may be gone when the animation ends, hence the weak pointer.
    MNTScrollAnimation::animateOffset(m_scrollView, { offset, 0 }, 0.2, [weak, finalValue](bool) {
        if (auto self = weak.lock()) {
            self->setSelectedDuration(finalValue);
            // Written again because moving the strip can make scrollViewDidScroll replace the text
            // with a rounded reading.
            self->m_durationLabel->setText(timeText(finalValue));
        }
    });
}

// The strip runs to its very start, and then setSelectedDuration places it at the minimum: with 10
// seconds and a travel of 1700, that is 34 points in.
void MNTDurationPicker::minButtonTapped() { animateStripTo(0, m_minDuration); }

// The lower bound of zero prevents a negative target when the content is narrower than the view.
void MNTDurationPicker::maxButtonTapped() { animateStripTo(std::max(0.0, travel()), m_maxDuration); }

void MNTShowClipDuration(MNTDurationPicker& picker, MNTClip& clip, const MNTVideoProject* project) {
    const foundation::Time projectDuration = project ? project->duration() : foundation::Time::zero();
    // This changes the clip itself and not just the display: a clip longer than its project is cut
    // to the project's duration.
    if (project && foundation::compare(clip.duration(), projectDuration) > 0)
        clip.setDuration(projectDuration);
    // Without a project the maximum is zero, so the selection below sets the text but leaves the
    // strip where it is.
    picker.setMaxDuration(secondsOf(projectDuration));
    picker.setSelectedDuration(secondsOf(clip.duration()));
}

// Counts in 600ths of a second and drops any remainder: 2.5 seconds become 1500 / 600.
foundation::Time MNTClipDurationOfSeconds(double seconds) { return foundation::Time::make(static_cast<int64_t>(seconds * 600), 600); }
