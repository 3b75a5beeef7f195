#pragma once
// The font panel: the text's font, alignment and shadow.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTTextClip;
class MNTFontSelectionView;

class MNTFontSelectionViewDelegate {
public:
    virtual ~MNTFontSelectionViewDelegate() = default;
    virtual void fontSelectionViewViewAppliedWithClip(MNTFontSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void fontSelectionViewViewUpdatedClip(MNTFontSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void fontSelectionViewViewToggledShadowForClip(MNTFontSelectionView& panel, bool shadow, const std::shared_ptr<MNTTextClip>& clip) = 0;
};

class MNTFontSelectionView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTFontSelectionView> init() { return ui::View::make<MNTFontSelectionView>(); }

    std::shared_ptr<MNTFontSelectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTFontSelectionViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTTextClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTTextClip>& clip) { m_clip = clip; }
    void reloadFonts() {}

private:
    std::weak_ptr<MNTFontSelectionViewDelegate> m_delegate;
    std::shared_ptr<MNTTextClip> m_clip;
};
