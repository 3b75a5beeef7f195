/*
 * Builds four buttons from a table and reports a tap on one of them as a number. That number
 * starts as the table's code, is stored as the button's tag and leaves through
 * menuButtonTappedWithTag() to the delegate; the panel itself turns no picture.
 */
#include "panels/MNTOrientationOptionsMenuView.hpp"

#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

namespace {
constexpr double kButtonWidth = 63;
constexpr double kButtonHeight = 80;
}  // namespace

std::shared_ptr<MNTOrientationOptionsMenuView> MNTOrientationOptionsMenuView::init() { return ui::View::make<MNTOrientationOptionsMenuView>(); }

void MNTOrientationOptionsMenuView::setup() {
    MNTMenuToolView::setup();
    m_containerView = ui::View::make();
    m_containerView->setTestId("orientation.container");
    addSubview(m_containerView);
    // The slot points at the member that keeps the button, so one loop can fill all four. The code
    // becomes the tag, so changing it changes what the delegate receives.
    struct Action {
        std::shared_ptr<MNTMenuButton>* slot;
        int code;
        const char* image;
        const char* caption;
        const char* id;
    };
    const Action actions[] = {
        { &m_rotateRightButton, 1, "RotateRightIcon", "Rotate Right", "orientation.rotateRight" },
        { &m_rotateLeftButton, 2, "RotateLeftIcon", "Rotate Left", "orientation.rotateLeft" },
        { &m_flipHorizontalButton, 3, "FlipHorizontalIcon", "Flip Horiz.", "orientation.flipHorizontal" },
        { &m_flipVerticalButton, 4, "FlipVerticalIcon", "Flip Vertical", "orientation.flipVertical" },
    };
    auto self = std::static_pointer_cast<MNTOrientationOptionsMenuView>(shared());
    for (const auto& a : actions) {
        auto b = MNTMenuButton::initWithImage(ui::imageNamed(a.image), { kButtonWidth, kButtonWidth }, 7, upperCased(localized(a.caption)), 5,
                                              ui::withAlpha(appColor(3), 0.5));
        b->setTag(a.code);
        b->setDelegate(self);
        b->setTextFont(appFont(12));
        b->setTestId(a.id);
        *a.slot = b;
        m_containerView->addSubview(b);
    }
    setNeedsLayout();
}

void MNTOrientationOptionsMenuView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    m_didSetupConstraints = true;
    const ui::Size size = bounds().size;
    // The row keeps its width and is centred: a panel 375 wide puts it at 27.5. In a panel
    // narrower than the row, x turns negative and both ends overhang equally.
    m_containerView->setFrame(ui::Rect::make((size.width - kContainerWidth) / 2, 0, kContainerWidth, size.height));
    // Equal gaps between the buttons and at both ends.
    MNTMenuButton* buttons[] = { m_rotateRightButton.get(), m_rotateLeftButton.get(), m_flipHorizontalButton.get(), m_flipVerticalButton.get() };
    // Four buttons leave five gaps: (320 - 4 * 63) / 5 = 13.6. The buttons start at 13.6, 90.2,
    // 166.8 and 243.4, and the last one ends at 306.4, again 13.6 from the edge.
    const double gap = (kContainerWidth - 4 * kButtonWidth) / 5;
    const double y = (size.height - kButtonHeight) / 2;
    for (int i = 0; i < 4; ++i)
        buttons[i]->setFrame(ui::Rect::make(gap + i * (kButtonWidth + gap), y, kButtonWidth, kButtonHeight));
}

void MNTOrientationOptionsMenuView::menuButtonTappedWithTag(MNTMenuButton&, int tag) {
    if (auto d = delegate())
        d->orientationOptionsMenuViewSelectedAction(*this, tag);
}
