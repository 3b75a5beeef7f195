/*
 * Turns touches on a colour field and on a rainbow strip into colours for one delegate. A touch on
 * the strip reads the rainbow under the finger, makes that colour the field's hue and then reports
 * what the field shows at its touch point; a touch on the field moves that point and reports the
 * colour there. The field's hue and touch point are thus the state that links the two. The field
 * and the rainbow are computed pixel by pixel and kept as pictures until their inputs change.
 */
#include "panels/NRVColorPickerView.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Event.hpp"

namespace nrvcolor {

// Draws the view into a bitmap of one pixel, shifted so that the wanted point lands on it, and
// reads that pixel back. The result is clear when the bitmap cannot be made or nothing was painted
// there.
ui::Color colorOfPoint(ui::View& view, const ui::Point& point) {
    auto ctx = draw::BitmapContext::create(1, 1);
    if (!ctx)
        return ui::Color::clear();
    ctx->translate(-point.x, -point.y);
    if (view.backgroundColor().a > 0) {
        ctx->setFillColor(view.backgroundColor());
        ctx->fillRect(view.bounds());
    }
    view.draw(*ctx, view.bounds());
    // The context is premultiplied: the pixel's stored bytes over 255, alpha divided out.
    const auto p = ctx->pixelAt(0, 0).value_or(ui::Color::clear());
    if (p.a <= 0)
        return ui::Color::clear();
    // For example, red stored as 0.25 at alpha 0.5 divides out to 0.5, which rounds to byte 128
    // and comes back as 128 / 255. The test for zero alpha above keeps this division defined.
    auto byte = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255) / 255; };
    return { byte(p.r / p.a), byte(p.g / p.a), byte(p.b / p.a), byte(p.a) };
}

// A radius of half the side makes the square a circle. Interaction is off so that the ring, lying
// on top of the field or strip, does not take the touches meant for it.
std::shared_ptr<ui::View> makeTouchPointView() {
    auto ring = ui::View::make(ui::Rect::make(0, 0, 18, 18));
    ring->setBackgroundColor(ui::Color::clear());
    ring->setBorderColor(ui::Color::white());
    ring->setBorderWidth(2);
    ring->setCornerRadius(9);
    ring->setUserInteractionEnabled(false);
    return ring;
}

}  // namespace nrvcolor

namespace {

double unit(double v) { return std::clamp(v, 0.0, 1.0); }

// A location of one of the touches (the first), in the view.
ui::Point locationOfAnyTouch(const ui::TouchSet& touches, const ui::View& view) {
    return touches.empty() ? ui::Point {} : touches.front()->locationInView(&view);
}

}  // namespace

// Field ----------------------------------------------------------------------------------------

ui::Color NRVGradientPickerView::hueOfColor(const ui::Color& c) {
    // The largest channel becomes 1, the smallest 0, and the middle one is kept unscaled: (0.2,
    // 0.4, 0.8) gives (0, 0.4, 1). Ties go to blue, then green, so black gives pure blue.
    const double r = c.r, g = c.g, b = c.b;
    if (b >= r && b >= g)
        return r >= g ? ui::Color { r, 0, 1, 1 } : ui::Color { 0, g, 1, 1 };
    if (g >= r && g >= b)
        return r >= b ? ui::Color { r, 1, 0, 1 } : ui::Color { 0, 1, b, 1 };
    return g >= b ? ui::Color { 1, g, 0, 1 } : ui::Color { 1, 0, b, 1 };
}

ui::Color NRVGradientPickerView::fieldColor(const ui::Color& hue, const ui::Size& size, const ui::Point& p) {
    if (size.width <= 0 || size.height <= 0)
        return ui::Color::black();
    // Both ramps have flat margins: s is 0 up to 5 % of the width and 1 from 90 %, q is 0 down to
    // 10 % of the height and 1 from 90 %. In a width of 200, x = 95 gives (0.475 - 0.05) / 0.85 =
    // 0.5.
    const double s = unit((p.x / size.width - 0.05) / 0.85);
    const double q = unit((p.y / size.height - 0.1) / 0.8);
    // White to the hue across, then a layer of grey (1 - q) at alpha q over it, source over.
    auto channel = [&](double h) { return (1 - q) * (q + (1 - s) + h * s); };
    // At s = 1 and q = 0.5, a hue channel of 1 gives 0.5 * 1.5 = 0.75 and a channel of 0 gives
    // 0.25. At q = 1 all three are 0, so the bottom edge is black.
    return { unit(channel(hue.r)), unit(channel(hue.g)), unit(channel(hue.b)), 1 };
}

void NRVGradientPickerView::setup() {
    setUserInteractionEnabled(true);
    m_touchPointView = nrvcolor::makeTouchPointView();
    addSubview(m_touchPointView);
}

void NRVGradientPickerView::setInputColor(const ui::Color& color) {
    m_inputColor = hueOfColor(color);
    setNeedsDisplay();
}

void NRVGradientPickerView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Every layout puts the point back near the upper right corner, where a field of at least 20
    // by 20 shows the pure hue. A touch made before a resize is therefore forgotten.
    m_touchPoint = { bounds().size.width - 2, 2 };
    m_touchPointView->setCenter(m_touchPoint);
}

ui::Image NRVGradientPickerView::fieldImage(double scale) {
    const ui::Size size = bounds().size;
    // Scale 1 has a slot of its own and all other scales share the second, so switching between 1
    // and one other scale does not recompute the picture each time.
    FieldPicture& slot = m_pictures[scale == 1 ? 0 : 1];
    if (slot.image && slot.scale == scale && slot.size == size && slot.hue == m_inputColor)
        return slot.image;
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel takes the colour at its centre.
            const ui::Color c = fieldColor(m_inputColor, size, { (x + 0.5) / scale, (y + 0.5) / scale });
            uint8_t* px = &rgba[(size_t(y) * w + x) * 4];
            px[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            px[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            px[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            px[3] = 255;
        }
    slot = { draw::Image::fromRGBA(w, h, rgba.data(), size_t(w) * 4, scale), m_inputColor, size, scale };
    return slot.image;
}

void NRVGradientPickerView::draw(ui::Canvas& canvas, const ui::Rect&) {
    const ui::Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return;
    // Drawn per pixel: the second gradient mixes unpremultiplied components, which cairo's
    // premultiplied gradients would not give.
    const double scale = std::max(1.0, std::abs(canvas.currentTransform().a));
    // The scale is held between 1 and 4, so a field of 300 by 200 is computed at no more than 1200
    // by 800 pixels and stretched beyond that.
    if (auto image = fieldImage(std::min(scale, 4.0)))
        canvas.drawImage(*image, ui::Rect::make(0, 0, size.width, size.height));
}

void NRVGradientPickerView::handleTouches(const ui::TouchSet& touches) {
    const ui::Point p = locationOfAnyTouch(touches, *this);
    const ui::Rect b = bounds();
    // Touches outside are ignored and the last point stays. The far edges count as outside: in a
    // width of 300, x = 299.9 is taken and x = 300 is not.
    if (p.x < b.minX() || p.y < b.minY() || p.x >= b.maxX() || p.y >= b.maxY())
        return;
    m_touchPointView->setHidden(false);
    m_touchPointView->setCenter(p);
    // Stored before the colour is asked for, so the delegate gets the colour of this touch and not
    // of the previous one.
    m_touchPoint = p;
    if (auto d = delegate())
        d->gradientPickerViewPickedColor(*this, colorOfTouchPoint());
}

void NRVGradientPickerView::touchesBegan(const ui::TouchSet& touches, const ui::Event&) { handleTouches(touches); }
void NRVGradientPickerView::touchesMoved(const ui::TouchSet& touches, const ui::Event&) { handleTouches(touches); }

// Rainbow --------------------------------------------------------------------------------------

std::vector<uint8_t> NRVSpectrumView::rainbowPixels(int w, int h) {
    if (w <= 0 || h <= 0)
        return {};
    std::vector<uint8_t> row(size_t(w) * 4);
    // Five borders cut the row into six parts, and in each part one channel rises or falls while
    // the other two stay fixed. With w = 600, j = 150 gives t = 1.5, so red is 0.5, green 1 and
    // blue 0, stored as 127, 255, 0.
    const int a = w / 6, b = w / 3, c = w / 2, d = (4 * w) / 6, e = (5 * w) / 6;
    for (int j = 0; j < w; ++j) {
        const float t = 6.0f * static_cast<float>(j) / static_cast<float>(w);
        float red, green, blue;
        if (j <= a) {
            red = 1, green = t, blue = 0;
        } else if (j <= b) {
            red = 2 - t, green = 1, blue = 0;
        } else if (j <= c) {
            red = 0, green = 1, blue = t - 2;
        } else if (j <= d) {
            red = 0, green = 4 - t, blue = 1;
        } else if (j <= e) {
            red = t - 4, green = 0, blue = 1;
        } else {
            red = 1, green = 0, blue = 6 - t;
        }
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
        uint8_t* px = &row[size_t(j) * 4];
        px[0] = byte(red);
        px[1] = byte(green);
        px[2] = byte(blue);
        px[3] = 255;
    }
    // The colour depends only on the column, so one row is computed and repeated h times.
    std::vector<uint8_t> out;
    out.reserve(row.size() * h);
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

void NRVSpectrumView::draw(ui::Canvas& canvas, const ui::Rect&) {
    const int w = static_cast<int>(bounds().size.width), h = static_cast<int>(bounds().size.height);
    if (w <= 0 || h <= 0)
        return;
    // The pixels depend on nothing but the whole-number size, so only a change of size calls for a
    // new picture.
    if (!m_cache || m_cache->pixelWidth() != w || m_cache->pixelHeight() != h) {
        const auto pixels = rainbowPixels(w, h);
        m_cache = draw::Image::fromRGBA(w, h, pixels.data(), size_t(w) * 4);
    }
    if (m_cache)
        canvas.drawImage(*m_cache, bounds());
}

// Strip ----------------------------------------------------------------------------------------

void NRVColorSpectrumView::setup() {
    setUserInteractionEnabled(true);
    m_spectrumView = ui::View::make<NRVSpectrumView>();
    addSubview(m_spectrumView);
    m_touchPointView = nrvcolor::makeTouchPointView();
    // Hidden until the first touch, as the strip has no chosen position before that.
    m_touchPointView->setHidden(true);
    addSubview(m_touchPointView);
}

void NRVColorSpectrumView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_spectrumView->setFrame(bounds());
    m_spectrumView->setNeedsDisplay();
    // Centres the ring on the strip's left end, half of its 18 hanging outside. handleTouches()
    // later changes only x and relies on the height set here.
    m_touchPointView->setFrame(ui::Rect::make(-9, (bounds().size.height - 18) / 2, 18, 18));
}

void NRVColorSpectrumView::handleTouches(const ui::TouchSet& touches) {
    // Wherever the finger is, also outside the strip: pinned to [0, width - 2].
    const ui::Point p = locationOfAnyTouch(touches, *this);
    m_touchPointView->setHidden(false);
    // In a width of 300, a finger at 350 counts as 298. The inner max keeps the upper limit from
    // falling below 0 on a very narrow strip, which std::clamp does not allow.
    const double x = std::clamp(p.x, 0.0, std::max(0.0, bounds().size.width - 2));
    const ui::Color color = nrvcolor::colorOfPoint(*m_spectrumView, { x, bounds().size.height / 2 });
    m_touchPointView->setCenter({ x, m_touchPointView->center().y });
    if (auto d = delegate())
        d->colorSpectrumViewPickedColor(*this, color);
}

void NRVColorSpectrumView::touchesBegan(const ui::TouchSet& touches, const ui::Event&) { handleTouches(touches); }
void NRVColorSpectrumView::touchesMoved(const ui::TouchSet& touches, const ui::Event&) { handleTouches(touches); }

// Picker ---------------------------------------------------------------------------------------

void NRVColorPickerView::setup() {
    auto self = std::static_pointer_cast<NRVColorPickerView>(shared());
    m_gradientPickerBorderView = ui::View::make();
    m_gradientPickerBorderView->setCornerRadius(4);
    m_gradientPickerBorderView->setBorderWidth(1);
    m_gradientPickerBorderView->setBorderColor(ui::gray(2.0 / 3));
    m_gradientPickerBorderView->setClipsToBounds(true);
    addSubview(m_gradientPickerBorderView);
    m_gradientPickerView = ui::View::make<NRVGradientPickerView>();
    m_gradientPickerView->setDelegate(self);
    m_gradientPickerView->setTestId("colorPicker.field");
    // The field sits inside the border view so that its square corners are clipped to the rounded
    // ones.
    m_gradientPickerBorderView->addSubview(m_gradientPickerView);
    m_colorSpectrumView = ui::View::make<NRVColorSpectrumView>();
    m_colorSpectrumView->setCornerRadius(4);
    m_colorSpectrumView->setClipsToBounds(true);
    m_colorSpectrumView->setDelegate(self);
    m_colorSpectrumView->setTestId("colorPicker.strip");
    addSubview(m_colorSpectrumView);
}

void NRVColorPickerView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    const ui::Rect field = ui::Rect::make(0, 0, w, std::max(0.0, h - 30));
    m_gradientPickerBorderView->setFrame(field);
    m_gradientPickerView->setFrame(field);
    // With h = 200 the field ends at 170 and the strip runs from 172 to 206, 6 beyond the picker's
    // own bounds.
    m_colorSpectrumView->setFrame(ui::Rect::make(0, h - 28, w, 34));
}

// The strip's frame is accepted as well, because its lowest part lies outside the bounds and
// touches there would otherwise miss the picker.
bool NRVColorPickerView::pointInside(const ui::Point& point, const ui::Event* event) const {
    return ui::View::pointInside(point, event) || m_colorSpectrumView->frame().containsPoint(point);
}

void NRVColorPickerView::setInputColor(const ui::Color& color) {
    m_inputColor = color;
    m_gradientPickerView->setInputColor(color);
    // A colour set from outside has no known position on the field or strip, so both rings are
    // hidden; a touch on either brings its own ring back.
    m_gradientPickerView->setTouchPointViewHidden(true);
    m_colorSpectrumView->setTouchPointViewHidden(true);
}

// Picks are only passed on: m_inputColor keeps the colour last set through setInputColor().
void NRVColorPickerView::gradientPickerViewPickedColor(NRVGradientPickerView&, const ui::Color& color) {
    if (auto d = delegate())
        d->colorPickerViewPickedColor(*this, color);
}

void NRVColorPickerView::colorSpectrumViewPickedColor(NRVColorSpectrumView&, const ui::Color& color) {
    // The hue has to change first, since the colour reported below is the field's under the new
    // hue, not the strip's own.
    m_gradientPickerView->setInputColor(color);
    if (auto d = delegate())
        d->colorPickerViewPickedColor(*this, m_gradientPickerView->colorOfTouchPoint());
}
