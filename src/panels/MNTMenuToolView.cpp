/*
 * Places the blur at the bottom of the stack with touches off, and refits it to the bounds on each
 * layout pass.
 */
#include "panels/MNTMenuToolView.hpp"

void MNTMenuToolView::setup() {
    m_visualEffectView = ui::View::make<ui::BlurView>(ui::BlurStyle::Dark);
    m_visualEffectView->setUserInteractionEnabled(false);
    m_visualEffectView->setFrame(bounds());
    m_visualEffectView->setAutoresizingMask(ui::AutoresizingFlexibleSize);
    insertSubview(m_visualEffectView, 0);
}

// Requires setup() to have run, since the pointer is null before it. A subclass that overrides
// this should call it too.
void MNTMenuToolView::layoutSubviews() { m_visualEffectView->setFrame(bounds()); }
