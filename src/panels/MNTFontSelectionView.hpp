#pragma once
// The font panel: a strip of the catalogue's fonts, each sample drawn in its own font, and below
// it the four alignments and the shadow switch. Every choice is written into the text clip at once
// and reported; DONE only says the user has finished.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "panels/MNTButton.hpp"
#include "panels/MNTFontButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTFont;
class MNTTextClip;
class MNTFontSelectionView;
namespace ui {
class Label;
class ScrollView;
}

class MNTFontSelectionViewDelegate {
public:
    virtual ~MNTFontSelectionViewDelegate() = default;
    virtual void fontSelectionViewViewAppliedWithClip(MNTFontSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void fontSelectionViewViewUpdatedClip(MNTFontSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void fontSelectionViewViewToggledShadowForClip(MNTFontSelectionView& panel, bool shadow, const std::shared_ptr<MNTTextClip>& clip) = 0;
};

class MNTFontSelectionView : public MNTMenuToolView {
public:
    using FontList = std::vector<std::shared_ptr<MNTFont>>;
    // Where the font list comes from; its completion runs later on the main queue.
    using FontSource = std::function<void(std::function<void(FontList)>)>;
    static constexpr double kStripHeight = 70;

    static std::shared_ptr<MNTFontSelectionView> init() { return ui::View::make<MNTFontSelectionView>(); }
    // Replaces the catalogue's list (none: MNTContentManager's fonts).
    static void setFontSourceForTesting(FontSource source);
    // "On" and "off" backgrounds of the samples and the SHADOW button.
    static ui::Color highlightColor(bool on);

    std::shared_ptr<MNTFontSelectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTFontSelectionViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTTextClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTTextClip>& clip);
    const FontList& fonts() const { return m_fonts; }
    void reloadFonts();

    ui::ScrollView* fontsScrollView() const { return m_fontsScrollView.get(); }
    std::vector<MNTFontButton*> fontButtons() const;
    ui::Label* errorLabel() const { return m_errorLabel.get(); }
    ui::Label* textAlignmentLabel() const { return m_textAlignmentLabel.get(); }
    MNTButton* alignmentButton(int tag) const;
    MNTButton* shadowToggleButton() const { return m_shadowToggleButton.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }

    void closeButtonTapped();
    void textAlignmentButtonTapped(ui::Control& button);
    void fontButtonTapped(MNTFontButton& button);
    void shadowToggleButtonTapped();
    // Brings a tapped sample into view: centred when it comes within 0.7 of its width of either
    // edge (never before offset 0 on the left), left alone otherwise.
    void slideScrollViewForTappedStyle(MNTFontButton& button);
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void fontsArrived(FontList fonts);
    void showStyleControls(bool show);
    void highlightFontButtons();

    std::weak_ptr<MNTFontSelectionViewDelegate> m_delegate;
    std::shared_ptr<MNTTextClip> m_clip;
    FontList m_fonts;
    std::shared_ptr<ui::Label> m_titleLabel, m_errorLabel, m_textAlignmentLabel;
    std::shared_ptr<MNTButton> m_closeButton;
    std::shared_ptr<ui::ScrollView> m_fontsScrollView;
    std::shared_ptr<MNTButton> m_leftTextAlignmentButton, m_centerTextAlignmentButton, m_rightTextAlignmentButton, m_slabTextAlignmentButton;
    std::shared_ptr<MNTButton> m_shadowToggleButton;
};
