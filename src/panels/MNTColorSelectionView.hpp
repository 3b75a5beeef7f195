#pragma once
// The text colour panel: palette swatches, the text's opacity and the custom colour button.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTTextClip;
class MNTColorSelectionView;

class MNTColorSelectionViewDelegate {
public:
    virtual ~MNTColorSelectionViewDelegate() = default;
    virtual void colorSelectionViewAppliedWithClip(MNTColorSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void colorSelectionViewUpdatedClip(MNTColorSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void colorSelectionViewChangedOpacityOfClip(MNTColorSelectionView& panel, double opacity, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void colorSelectionViewShowCustomColorPickerView(MNTColorSelectionView& panel) = 0;
};

class MNTColorSelectionView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTColorSelectionView> init() { return ui::View::make<MNTColorSelectionView>(); }

    std::shared_ptr<MNTColorSelectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTColorSelectionViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTTextClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTTextClip>& clip) { m_clip = clip; }

private:
    std::weak_ptr<MNTColorSelectionViewDelegate> m_delegate;
    std::shared_ptr<MNTTextClip> m_clip;
};
