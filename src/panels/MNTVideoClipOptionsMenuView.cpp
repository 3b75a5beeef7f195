/*
 * Builds a row of tagged buttons from a table, spreads them over the width and passes the tag of a
 * tapped button to the delegate. setClip() stores the clip before rebuilding, because the build
 * asks the clip whether it came from an image, and lays out the new buttons at once. Layout goes
 * by the container's subviews rather than the button members, so the order of adding decides the
 * order on screen.
 */
#include "panels/MNTVideoClipOptionsMenuView.hpp"

#include "model/MNTVideoClip.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

std::shared_ptr<MNTVideoClipOptionsMenuView> MNTVideoClipOptionsMenuView::init() { return ui::View::make<MNTVideoClipOptionsMenuView>(); }

void MNTVideoClipOptionsMenuView::setup() {
    MNTMenuToolView::setup();
    m_menuButtonWidth = 60;
    m_container = ui::View::make();
    m_container->setTestId("options.container");
    addSubview(m_container);
    // The container must exist by now, since the buttons are added to it. With no clip, fromImage
    // is false and all six buttons are built.
    setupMenuButtons();
    setNeedsLayout();
}

void MNTVideoClipOptionsMenuView::setupMenuButtons() {
    // The old buttons leave the container first, or optionButtons() would still find them and give
    // them a place in the row. Clearing the slots leaves a null member for an option that this
    // build skips.
    for (auto* b : { &m_editClipButton, &m_trimButton, &m_duplicateButton, &m_reverseButton, &m_transitionButton, &m_doneButton }) {
        if (*b)
            (*b)->removeFromSuperview();
        b->reset();
    }
    const bool fromImage = m_clip && m_clip->isCreatedFromImage();
    struct Option {
        std::shared_ptr<MNTMenuButton>* slot;
        int index;
        const char* image;
        const char* text;
        const char* id;
        bool present;
    };
    // The row order sets the screen order and the index sets the tag, independently of each other:
    // TRIM comes second but reports 7.
    const Option options[] = {
        { &m_editClipButton, 1, "VideoClipEditIcon", "EDIT CLIP", "options.edit", true },
        { &m_trimButton, 7, "TrimIcon", "TRIM", "options.trim", !fromImage },
        { &m_duplicateButton, 2, "VideoClipDuplicateIcon", "DUPLICATE", "options.duplicate", true },
        { &m_reverseButton, 5, "VideoClpReverseIcon", "REVERSE", "options.reverse", !fromImage },
        { &m_transitionButton, 6, "AddTranxIcon", "ADD TRANX", "options.transition", true },
        { &m_doneButton, 4, "DoneIcon", "DONE", "options.done", true },
    };
    auto self = std::static_pointer_cast<MNTVideoClipOptionsMenuView>(shared());
    for (const auto& o : options) {
        if (!o.present)
            continue;
        // The height of 35 is only a starting value; layoutButtons() sets 50.
        auto b = MNTMenuButton::initWithImage(ui::imageNamed(o.image), { m_menuButtonWidth, 35 }, 0, localized(o.text), 0,
                                              ui::Color::clear());
        b->setDelegate(self);
        b->setTag(o.index);
        b->setTextFont(appFont(14));
        b->setTestId(o.id);
        *o.slot = b;
        m_container->addSubview(b);
    }
}

std::vector<MNTMenuButton*> MNTVideoClipOptionsMenuView::optionButtons() const {
    std::vector<MNTMenuButton*> out;
    for (auto& v : m_container->subviews())
        if (auto* b = dynamic_cast<MNTMenuButton*>(v.get()))
            out.push_back(b);
    return out;
}

void MNTVideoClipOptionsMenuView::setClip(const std::shared_ptr<MNTVideoClip>& clip) {
    m_clip = clip;
    setupMenuButtons();
    layoutButtons();
}

void MNTVideoClipOptionsMenuView::layoutButtons() {
    m_container->setFrame(bounds());
    auto buttons = optionButtons();
    if (buttons.empty())
        return;
    // Equal gaps between neighbours and at both ends take up the free width.
    const double n = static_cast<double>(buttons.size());
    // Six buttons in a width of 430 leave (430 - 360) / 7 = 10, so they start at 10, 80, 150 and
    // so on; four buttons leave (430 - 240) / 5 = 38.
    const double gap = (bounds().size.width - n * m_menuButtonWidth) / (n + 1);
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setFrame(ui::Rect::make(gap + i * (m_menuButtonWidth + gap), 7, m_menuButtonWidth, 50));
}

void MNTVideoClipOptionsMenuView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    layoutButtons();
}

void MNTVideoClipOptionsMenuView::menuButtonTappedWithTag(MNTMenuButton&, int tag) {
    if (auto d = delegate())
        d->videoClipOptionsMenuViewSelectedOptionAtIndex(*this, tag);
}
