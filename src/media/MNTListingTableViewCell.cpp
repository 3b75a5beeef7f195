/*
 * Builds a list row whose bar fills behind the title in step with a preview, and lays it out by
 * hand. Progress and deselection both go through setBarWidth, which stores a width and asks for
 * layout; layoutSubviews then turns it into the bar's frame. A tap on the action button travels
 * through a weakly held delegate together with the row number. The row starts transparent, so its
 * owner has to call show or set the alpha before it can be seen.
 */
#include "media/MNTListingTableViewCell.hpp"

#include <cmath>

#include "editor/MNTAppStyle.hpp"
#include "ui/Animation.hpp"
#include "ui/Drawing.hpp"

namespace {
constexpr double kButtonSize = 50;
constexpr double kTitleInset = 15;
}  // namespace

void MNTListingTableViewCell::setup() {
    ui::CollectionViewCell::setup();
    setBackgroundColor(ui::Color::clear());
    setAlpha(0);

    m_containerView = ui::View::make(contentView()->bounds());
    m_containerView->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(m_containerView);

    m_playinTimeViewContainer = ui::View::make();
    m_playinTimeViewContainer->setBackgroundColor(ui::withAlpha(mntstyle::appColor(2), 0));
    // The bar's container covers the whole row, so it takes no touches; they stay with the row
    // beneath.
    m_playinTimeViewContainer->setUserInteractionEnabled(false);
    m_containerView->addSubview(m_playinTimeViewContainer);

    m_playinTimeView = ui::View::make();
    m_playinTimeView->setBackgroundColor(mntstyle::appColor(2));
    m_playinTimeView->setUserInteractionEnabled(false);
    m_playinTimeViewContainer->addSubview(m_playinTimeView);

    m_titleLabel = ui::View::make<ui::Label>();
    auto font = MNTConstants::getNewAppFontWithSize(16);
    m_titleLabel->setFont(font ? font : ui::systemFont(16));
    m_titleLabel->setTextColor(mntstyle::appColor(1));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Left);
    m_titleLabel->setBackgroundColor(ui::Color::clear());
    m_containerView->addSubview(m_titleLabel);

    m_actionButton = ui::View::make<ui::Button>();
    m_actionButton->setTestId("listingActionButton");
    m_actionImageName = "PlusIcon";
    m_actionButton->setImage(ui::imageNamed(m_actionImageName));
    // The button belongs to the cell, so a strong reference in its handler would form a cycle and
    // the cell would never be freed.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_actionButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTListingTableViewCell>(weak.lock()))
            self->actionButtonTapped();
    });
    m_containerView->addSubview(m_actionButton);
}

void MNTListingTableViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    ui::Rect b = contentView()->bounds();
    m_containerView->setFrame(b);
    m_playinTimeViewContainer->setFrame(ui::Rect::make(0, 0, b.width(), b.height()));
    m_playinTimeView->setFrame(ui::Rect::make(0, 0, m_barWidth, b.height()));
    // In a 320 x 60 row the button sits at x 270, y 5, and the title gets 320 - 50 - 15 = 255
    // points. A row narrower than 65 gives the title width 0, not a negative one.
    m_actionButton->setFrame(ui::Rect::make(b.width() - kButtonSize, (b.height() - kButtonSize) / 2, kButtonSize, kButtonSize));
    m_titleLabel->setFrame(ui::Rect::make(kTitleInset, 0, std::max(0.0, b.width() - kButtonSize - kTitleInset), b.height()));
}

void MNTListingTableViewCell::setBarWidth(double width) {
    m_barWidth = width;
    setNeedsLayout();
}

void MNTListingTableViewCell::setPlayingPercent(double percent) {
    m_playingPercent = percent;
    // The value is a fraction of the row's width: 0.25 in a 320-point row gives an 80-point bar.
    // NaN or infinity, such as from a division by a zero duration, draws an empty bar.
    double value = std::isfinite(percent) ? percent : 0;
    setBarWidth(frame().width() * value);
    layoutIfNeeded();
}

void MNTListingTableViewCell::setStatus(int status) {
    m_status = status;
    const char* name = status == kStatusAdd ? "PlusIcon" : status == kStatusDownload ? "DownloadIcon" : nullptr;
    // Another status is still remembered, but the button keeps the image it had.
    if (!name)
        return;
    m_actionImageName = name;
    m_actionButton->setImage(ui::imageNamed(name));
}

void MNTListingTableViewCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    if (selected) {
        toggleButtons(true);
        return;
    }
    toggleButtons(false);
    // The layout has to run inside the animation block: setBarWidth only marks the cell, and the
    // frame change is what animates.
    ui::Animator::animate(0.1, [this] {
        setBarWidth(0);
        layoutIfNeeded();
    });
}

void MNTListingTableViewCell::actionButtonTapped() {
    // The row number is read at the moment of the tap, so a reused cell reports the row it was
    // last given.
    if (auto d = m_delegate.lock())
        d->listingTableViewCellSelectedRowNumber(*this, rowNumber());
}

void MNTListingTableViewCell::toggleButtons(bool on) {
    auto container = m_playinTimeViewContainer;
    ui::Animator::animate(0.25, 0, ui::AnimationOptionNone,
                          [container, on] { container->setBackgroundColor(ui::withAlpha(mntstyle::appColor(2), on ? 0.3 : 0)); });
}

void MNTListingTableViewCell::show(bool show, bool animate, double delay) {
    double alpha = show ? 1 : 0;
    if (!animate) {
        // Running animations go first, so an earlier fade does not compete with the alpha set
        // here. The delay counts only for the animated case.
        removeAllAnimations();
        setAlpha(alpha);
        return;
    }
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::Animator::animate(0.25, delay, ui::AnimationOptionNone, [weak, alpha] {
        if (auto self = weak.lock())
            self->setAlpha(alpha);
    });
}

void MNTListingTableViewCell::showActionButton(bool show) { m_actionButton->setHidden(!show); }
