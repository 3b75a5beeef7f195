/*
 * Declares the text colour panel and the four calls it makes to its delegate. The panel shares
 * ownership of the clip it edits but holds its delegate weakly, so a delegate may own the panel
 * without a cycle.
 */
#pragma once
// The text colour panel: the palette's swatches, the text's opacity and the custom colour button.
// The panel writes the colour and the opacity into the clip and then reports them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editor/MNTSlider.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

// A forward declaration is enough for the shared pointers and references here; code that calls the
// clip's methods must include its header.
class MNTTextClip;
class MNTColorSelectionView;
namespace ui {
class Button;
class Label;
class ScrollView;
}

class MNTColorSelectionViewDelegate {
public:
    virtual ~MNTColorSelectionViewDelegate() = default;
    // Sent by DONE, and the clip can be null. The other two calls that carry a clip are made only
    // when one is set.
    virtual void colorSelectionViewAppliedWithClip(MNTColorSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void colorSelectionViewUpdatedClip(MNTColorSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    // Sent on each value change of the slider, so it can arrive many times in one drag; keep the
    // work done here light.
    virtual void colorSelectionViewChangedOpacityOfClip(MNTColorSelectionView& panel, double opacity, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void colorSelectionViewShowCustomColorPickerView(MNTColorSelectionView& panel) = 0;
};

class MNTColorSelectionView : public MNTMenuToolView {
public:
    // Both the side of a swatch and the step from one to the next, so layout and content size
    // depend on it.
    static constexpr double kSwatchSize = 40;

    static std::shared_ptr<MNTColorSelectionView> init() { return ui::View::make<MNTColorSelectionView>(); }
    // "%0.f %%" of the value x 100: "25 %".
    static std::string opacityText(double value);

    std::shared_ptr<MNTColorSelectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTColorSelectionViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTTextClip> clip() const { return m_clip; }
    // Takes over the clip's opacity for the slider; null keeps the slider where it is.
    void setClip(const std::shared_ptr<MNTTextClip>& clip);
    const std::vector<ui::Color>& colorsArray() const { return m_colorsArray; }

    ui::ScrollView* colorsScrollView() const { return m_colorsScrollView.get(); }
    MNTSlider* opacitySlider() const { return m_opacitySlider.get(); }
    ui::Label* opacityValueLabel() const { return m_opacityValueLabel.get(); }
    ui::Button* customColorPickerButton() const { return m_customColorPickerButton.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }

    void opacitySliderValueChanged();
    void colorButtonTapped(ui::Control& swatch);
    void customColorPickerButtonTapped();
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void showOpacityValue();

    std::weak_ptr<MNTColorSelectionViewDelegate> m_delegate;
    std::shared_ptr<MNTTextClip> m_clip;
    // Filled once in setup; the swatch tags are indexes into it.
    std::vector<ui::Color> m_colorsArray;
    std::shared_ptr<ui::Label> m_titleLabel, m_opacityLabel, m_opacityValueLabel;
    std::shared_ptr<MNTButton> m_closeButton;
    std::shared_ptr<MNTSlider> m_opacitySlider;
    std::shared_ptr<ui::Button> m_customColorPickerButton;
    std::shared_ptr<ui::ScrollView> m_colorsScrollView;
};
