#pragma once
// A text clip on the preview: the clip rendered once into a picture at its font size, shown at
// that size whatever the view's own scale; a pinch, turn or handle pan re-renders it at the end.
#include "editor/MNTBaseElementView.hpp"
#include "ui/ImageView.hpp"

class MNTTextClip;

// Shows a text clip as its rendered picture. The glow under the letters is the interface's
// blurred alpha mask, drawn once per picture and shadow and kept with it.
class MNTTextLabel : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    static std::shared_ptr<MNTTextLabel> initWithFrame(const ui::Rect& frame);

    std::shared_ptr<MNTTextClip> textClip() const { return m_textClip; }
    // Renders the clip at multiplier 1 without its own glow and shows the picture at its size in
    // points; the clip's cached rendering is dropped before and after.
    void setTextClip(const std::shared_ptr<MNTTextClip>& clip);
    // How often a text was rendered for this label, and how often its shadow was blurred.
    int renderCount() const { return m_renderCount; }
    int shadowRenderCount() const { return m_shadowRenderCount; }

    // The label's shadow: black, no offset.
    double textShadowOpacity() const { return m_shadowOpacity; }
    void setTextShadowOpacity(double o);
    double textShadowRadius() const { return m_shadowRadius; }
    void setTextShadowRadius(double r);

    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    std::shared_ptr<MNTTextClip> m_textClip;
    int m_renderCount { 0 };
    int m_shadowRenderCount { 0 };
    double m_shadowOpacity { 0 };
    double m_shadowRadius { 1 };
    ui::Image m_shadowed;  // picture with its shadow, or none until drawn
    ui::Image m_shadowedFrom;
    double m_shadowedRadius { 0 };
    double m_shadowMargin { 0 };
};

class MNTTextElementView : public MNTBaseElementView {
public:
    static std::shared_ptr<MNTTextElementView> initWithTextClip(const std::shared_ptr<MNTTextClip>& clip);

    std::shared_ptr<MNTTextClip> textClip() const { return m_textClip; }
    MNTTextLabel* textLabel() const { return m_textLabel.get(); }
    double originalFontSize() const { return m_originalFontSize; }

    void setClip(const std::shared_ptr<MNTClip>& clip) override;
    // Font size 25 x scale, re-rendered; centre and opacity from the clip; the view takes the
    // label's size.
    void updateTextLabel();
    void toggleShadow(bool on);
    double opacity() const override;
    void setOpacity(double opacity) override;
    void resizeToMatchTextSize();

    void handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& r) override;
    void handleScalePinchGestureRecognizer(ui::GestureRecognizer& r) override;
    void handleRotationPinchGestureRecognizer(ui::GestureRecognizer& r) override;

private:
    void writeBackAtEnd(const ui::GestureRecognizer& r);

    std::shared_ptr<MNTTextClip> m_textClip;
    std::shared_ptr<MNTTextLabel> m_textLabel;
    double m_originalFontSize { 25 };
};
