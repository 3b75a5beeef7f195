#pragma once
// A free-form colour picker: a field that shades one hue from white to the full hue and darkens
// it towards the bottom, and below it a hue strip drawn as a horizontal rainbow. A touch on the
// strip sets the field's hue; a touch on the field picks a colour. Both report the colour drawn
// under the touch, read back from a one-pixel rendering.
#include <memory>
#include <vector>

#include "ui/Color.hpp"
#include "ui/Drawing.hpp"
#include "ui/View.hpp"

class NRVColorPickerView;
class NRVGradientPickerView;
class NRVColorSpectrumView;

class NRVColorPickerViewDelegate {
public:
    virtual ~NRVColorPickerViewDelegate() = default;
    virtual void colorPickerViewPickedColor(NRVColorPickerView& picker, const ui::Color& color) = 0;
};

class NRVGradientPickerViewDelegate {
public:
    virtual ~NRVGradientPickerViewDelegate() = default;
    virtual void gradientPickerViewPickedColor(NRVGradientPickerView& field, const ui::Color& color) = 0;
};

class NRVColorSpectrumViewDelegate {
public:
    virtual ~NRVColorSpectrumViewDelegate() = default;
    virtual void colorSpectrumViewPickedColor(NRVColorSpectrumView& strip, const ui::Color& color) = 0;
};

namespace nrvcolor {
// The colour a view draws at a point of its bounds: its content (subviews included) rendered into
// one 8-bit RGBA pixel, each channel over 255.
ui::Color colorOfPoint(ui::View& view, const ui::Point& point);
// The 18 x 18 white ring that marks a touch.
std::shared_ptr<ui::View> makeTouchPointView();
}  // namespace nrvcolor

// The field.
class NRVGradientPickerView : public ui::View {
public:
    using ui::View::View;
    // The largest component becomes 1, the smallest 0 and the middle one keeps its value; ties go
    // to blue before green before red. Not a real hue, on purpose: the field is drawn from it.
    static ui::Color hueOfColor(const ui::Color& color);
    // The drawn colour at a point of a field of the size for a hue (the field's two gradients, with
    // components interpolated unpremultiplied).
    static ui::Color fieldColor(const ui::Color& hue, const ui::Size& size, const ui::Point& point);

    std::shared_ptr<NRVGradientPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<NRVGradientPickerViewDelegate>& d) { m_delegate = d; }
    ui::Color inputColor() const { return m_inputColor; }
    void setInputColor(const ui::Color& color);
    ui::Point touchPoint() const { return m_touchPoint; }
    ui::View* touchPointView() const { return m_touchPointView.get(); }
    ui::Color colorOfTouchPoint() { return nrvcolor::colorOfPoint(*this, m_touchPoint); }
    void setTouchPointViewHidden(bool hidden) { m_touchPointView->setHidden(hidden); }

    void layoutSubviews() override;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override {}
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override {}

protected:
    void setup() override;

private:
    void handleTouches(const ui::TouchSet& touches);
    ui::Image fieldImage(double scale);

    std::weak_ptr<NRVGradientPickerViewDelegate> m_delegate;
    ui::Color m_inputColor { 0, 0, 1, 1 };
    ui::Point m_touchPoint;
    std::shared_ptr<ui::View> m_touchPointView;
    // The drawn field, kept until the hue or size changes: one for one-pixel readings at scale 1
    // and one for the screen's scale.
    struct FieldPicture {
        ui::Image image;
        ui::Color hue;
        ui::Size size;
        double scale { 0 };
    };
    FieldPicture m_pictures[2];
};

// The rainbow.
class NRVSpectrumView : public ui::View {
public:
    using ui::View::View;
    // A w x h picture, every row the same, RGBA bytes (not premultiplied; alpha 255).
    static std::vector<uint8_t> rainbowPixels(int width, int height);
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

protected:
    void setup() override { setUserInteractionEnabled(false); }

private:
    ui::Image m_cache;
};

// The hue strip.
class NRVColorSpectrumView : public ui::View {
public:
    using ui::View::View;
    std::shared_ptr<NRVColorSpectrumViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<NRVColorSpectrumViewDelegate>& d) { m_delegate = d; }
    NRVSpectrumView* spectrumView() const { return m_spectrumView.get(); }
    ui::View* touchPointView() const { return m_touchPointView.get(); }
    void setTouchPointViewHidden(bool hidden) { m_touchPointView->setHidden(hidden); }

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override {}
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override {}

protected:
    void setup() override;

private:
    void handleTouches(const ui::TouchSet& touches);

    std::weak_ptr<NRVColorSpectrumViewDelegate> m_delegate;
    std::shared_ptr<NRVSpectrumView> m_spectrumView;
    std::shared_ptr<ui::View> m_touchPointView;
};

// The picker: the field in its border above the strip.
class NRVColorPickerView : public ui::View, public NRVGradientPickerViewDelegate, public NRVColorSpectrumViewDelegate {
public:
    using ui::View::View;
    static std::shared_ptr<NRVColorPickerView> init() { return ui::View::make<NRVColorPickerView>(); }

    std::shared_ptr<NRVColorPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<NRVColorPickerViewDelegate>& d) { m_delegate = d; }
    ui::Color inputColor() const { return m_inputColor; }
    void setInputColor(const ui::Color& color);
    ui::View* gradientPickerBorderView() const { return m_gradientPickerBorderView.get(); }
    NRVGradientPickerView* gradientPickerView() const { return m_gradientPickerView.get(); }
    NRVColorSpectrumView* colorSpectrumView() const { return m_colorSpectrumView.get(); }

    void gradientPickerViewPickedColor(NRVGradientPickerView& field, const ui::Color& color) override;
    void colorSpectrumViewPickedColor(NRVColorSpectrumView& strip, const ui::Color& color) override;

    void layoutSubviews() override;
    // The strip reaches 6 points below the picker: touches there reach it too.
    bool pointInside(const ui::Point& point, const ui::Event* event) const override;

protected:
    void setup() override;

private:
    std::weak_ptr<NRVColorPickerViewDelegate> m_delegate;
    ui::Color m_inputColor { 0, 1, 1, 1 };
    std::shared_ptr<ui::View> m_gradientPickerBorderView;
    std::shared_ptr<NRVGradientPickerView> m_gradientPickerView;
    std::shared_ptr<NRVColorSpectrumView> m_colorSpectrumView;
};
