/*
 * Shows a movable frame for a video effect and keeps the clip's crop rectangle in step with it.
 * The factory turns the clip's crop size, position, scale and angle into bounds, centre and
 * transform; handleGestureRecognizer does the reverse after the base class has handled the
 * gesture. Depending on the content mode, the view is hidden and takes no touches, or carries a
 * hint label that fades out.
 */
#include "editor/MNTVideoEffectElementView.hpp"

#include <cmath>

#include "editor/UIViewExtension.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "draw/Font.hpp"
#include "draw/Text.hpp"
#include "ui/Animation.hpp"

using ui::Rect;

std::shared_ptr<MNTVideoEffectElementView> MNTVideoEffectElementView::initWithVideoEffectClip(const std::shared_ptr<MNTVideoEffectClip>& clip,
                                                                                          const ui::Size&) {
    auto view = ui::View::make<MNTVideoEffectElementView>();
    view->setBackgroundColor(ui::Color::clear());
    const int32_t mode = clip ? clip->contentMode() : 0;
    if (mode == 1) {
        // The effect fills the preview: nothing to move or pinch.
        view->setUserInteractionEnabled(false);
        view->setHidden(true);
    }
    view->setAllowsRotation(true);
    view->setAllowsDoubleTap(false);
    view->setClip(clip);
    const double scale = clip && clip->scale() > 0 ? clip->scale() : 1;
    view->setScale(scale);
    view->setMinimumScale(0.6);
    view->setMaximumScale(2);
    view->setTransform(ui::AffineTransform::makeScale(scale, scale));
    if (clip) {
        const ui::Size crop = clip->cropSize();
        // The crop size already includes the scale, so it is divided out: a crop of 300 x 200 at
        // (10, 20) with scale 1.5 gives bounds of 200 x 133.3, which the transform brings back to
        // 300 x 200, centred at (160, 120).
        view->setBounds(Rect::make(0, 0, crop.width / scale, crop.height / scale));
        const Rect f = view->frame();
        view->setCenter({ clip->cropPosition().x + f.size.width / 2, clip->cropPosition().y + f.size.height / 2 });
        // Set after the centre, because the frame of a turned view is its bounding box and would
        // shift the centre.
        view->setRotationAngle(clip->rotationAngle());
    }
    if (mode == 2) {
        auto label = ui::View::make<ui::Label>(view->bounds());
        label->setText(MNTConstants::getLocalizedString("You can drag this effect around or pinch to resize"));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setNumberOfLines(3);
        if (auto colour = MNTConstants::getAppColorWithType(1))
            label->setTextColor(*colour);
        label->setFont(MNTConstants::getDefaultAppFontWithSize(view->bounds().size.width / 7.5));
        label->setAdjustsFontSizeToFitWidth(true);
        if (label->font()) {
            UILabelExtension::nrv_adjustFontSizeToFillItsContents(*label);
            // The fill can still leave a fourth line, which three lines would cut off.
            const double width = label->bounds().size.width;
            // Goes down a point at a time and ends when three lines hold the text, the size is 4
            // or less, or no font can be made; the label then keeps the last font that was.
            for (auto font = label->font(); font && font->pointSize() > 4 &&
                                            draw::heightOfText(label->text(), font, width) > 3 * font->lineHeight() + 0.5;) {
                font = draw::Font::named(font->name(), font->pointSize() - 1);
                if (font)
                    label->setFont(font);
            }
        }
        label->setTestId("element-hint");
        view->insertSubview(label, 0);
        view->m_instructionLabel = label;
        // Held weakly, so the waiting animation doesn't keep the label alive after its view is
        // gone.
        std::weak_ptr<ui::Label> weak = label;
        ui::Animator::animate(0.2, kHintSeconds, ui::AnimationOptionCurveEaseOut, [weak] {
            if (auto l = weak.lock())
                l->setAlpha(0);
        });
    }
    return view;
}

// Another kind of clip leaves m_effectClip null, and gestures are then not written back.
void MNTVideoEffectElementView::setClip(const std::shared_ptr<MNTClip>& clip) {
    MNTBaseElementView::setClip(clip);
    m_effectClip = std::dynamic_pointer_cast<MNTVideoEffectClip>(clip);
}

void MNTVideoEffectElementView::handleGestureRecognizer(ui::GestureRecognizer& r) {
    if (!m_effectClip)
        return;
    const bool step = r.state() == ui::GestureState::Changed || r.state() == ui::GestureState::Began;
    if (!step && !isEnd(r))
        return;
    // Also at the end: the snap upright and the handle's last step belong to the clip too.
    const ui::Size crop { bounds().size.width * scale(), bounds().size.height * scale() };
    m_effectClip->setCropSize(crop);
    // The position is the corner of the unturned rectangle: a centre of (160, 120) and a crop of
    // 300 x 200 give (10, 20). The angle is stored separately.
    m_effectClip->setCropPosition({ center().x - crop.width / 2, center().y - crop.height / 2 });
    m_effectClip->setScale(scale());
    m_effectClip->setRotationAngle(rotationAngle());
    // The delegate hears about steps only; the end of a gesture updates the clip without this
    // call.
    if (step)
        tellDelegate([&](auto& d) { d.elementViewTouchesChanged(*this); });
}

// The base class must go first: handleGestureRecognizer reads the scale, centre and angle as they
// stand after it.
void MNTVideoEffectElementView::handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleRotateAndScalePanGestureRecognizer(r);
    handleGestureRecognizer(r);
}

void MNTVideoEffectElementView::handleScalePinchGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleScalePinchGestureRecognizer(r);
    handleGestureRecognizer(r);
}

void MNTVideoEffectElementView::handleRotationPinchGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleRotationPinchGestureRecognizer(r);
    handleGestureRecognizer(r);
}
