#pragma once
// The base of every tool panel: a dark blurred backdrop that always fills the panel, under the
// panel's own controls.
#include "editor/MNTBaseView.hpp"
#include "ui/BlurView.hpp"

class MNTMenuToolView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    ui::BlurView* visualEffectView() const { return m_visualEffectView.get(); }
    void layoutSubviews() override;

protected:
    // Subclasses call this first, then add their controls above the backdrop.
    void setup() override;

private:
    std::shared_ptr<ui::BlurView> m_visualEffectView;
};
