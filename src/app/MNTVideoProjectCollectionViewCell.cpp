/*
 * Draws a gallery cell in two states and passes its button taps on to a delegate. setup() builds
 * the views once and ends by applying the unselected state; after that setSelected() changes the
 * frame's look and calls toggleButtons() to swap the large texts for the small name and the button
 * row. Cells are reused, so prepareForReuse() puts back what the previous project left on the
 * thumbnail.
 */
#include "app/MNTVideoProjectCollectionViewCell.hpp"

#include "editor/MNTAppStyle.hpp"
#include "model/MNTConstants.hpp"

namespace {

constexpr double kInset = 7.5;

// Falls back to the app's current font when the older one is not available, so a label gets a font
// either way.
ui::Font oldFont(double size) {
    auto font = MNTConstants::getOldDefaultAppFontWithSize(size);
    return font ? font : mntstyle::appFont(size);
}

std::shared_ptr<ui::Label> makeLabel(double fontSize) {
    auto label = ui::View::make<ui::Label>();
    label->setFont(oldFont(fontSize));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(mntstyle::appColor(1));
    return label;
}

}  // namespace

void MNTVideoProjectCollectionViewCell::setup() {
    ui::CollectionViewCell::setup();
    m_container = ui::View::make();
    m_container->setBackgroundColor(mntstyle::appColor(3));
    m_container->setCornerRadius(3);
    // The thumbnail is taller than the container and moves inside it, so the container has to cut
    // off what sticks out.
    m_container->setClipsToBounds(true);
    m_container->setTestId("cell.container");
    contentView()->addSubview(m_container);
    m_thumbnail = ui::View::make<ui::ImageView>();
    m_thumbnail->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_thumbnail->setClipsToBounds(true);
    m_container->addSubview(m_thumbnail);

    m_nameLabel = makeLabel(35);
    m_nameLabel->setTestId("cell.name");
    contentView()->addSubview(m_nameLabel);
    m_smallNameLabel = makeLabel(22);
    m_smallNameLabel->setAlpha(0.8);
    m_smallNameLabel->setAdjustsFontSizeToFitWidth(true);
    m_smallNameLabel->setHidden(true);
    m_smallNameLabel->setTestId("cell.smallName");
    contentView()->addSubview(m_smallNameLabel);
    m_lengthLabel = makeLabel(16);
    m_lengthLabel->setAlpha(0.9);
    m_lengthLabel->setTestId("cell.length");
    contentView()->addSubview(m_lengthLabel);

    m_buttons = ui::View::make();
    m_buttons->setAlpha(0);
    // The row must exist before the makeButton() calls below, since each of them adds its button
    // to it.
    m_container->addSubview(m_buttons);
    m_edit = makeButton("EDIT", &MNTVideoProjectCollectionViewCell::editButtonTapped);
    m_duplicate = makeButton("CLONE", &MNTVideoProjectCollectionViewCell::duplidateButtonTapped);
    m_delete = makeButton("DELETE", &MNTVideoProjectCollectionViewCell::deleteButtonTapped);
    m_send = makeButton("SHARE", &MNTVideoProjectCollectionViewCell::sendButtonTapped);
    // Comes last because it changes the labels, the thumbnail and the button row, which must all
    // have been made.
    setSelected(false);
}

// Makes a transparent button that runs a member function of this cell. The closure holds the cell
// weakly, since the cell owns the button and a strong pointer would keep both alive for good.
// setup() must therefore run when a shared_ptr already owns the cell; earlier the weak pointer
// would be empty and taps would do nothing.
std::shared_ptr<ui::Button> MNTVideoProjectCollectionViewCell::makeButton(const std::string& title, void (MNTVideoProjectCollectionViewCell::*action)()) {
    auto button = ui::View::make<ui::Button>();
    button->setTitle(MNTConstants::getLocalizedString(title));
    button->setTitleColor(mntstyle::appColor(1));
    button->titleLabel()->setFont(oldFont(18));
    button->setBackgroundColor(ui::gray(0, 0));
    // The test id uses the untranslated title, so it is the same in every language.
    button->setTestId("cell." + title);
    std::weak_ptr<ui::View> weak = weak_from_this();
    button->addTarget(ui::ControlEventTouchUpInside, [weak, action](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTVideoProjectCollectionViewCell>(weak.lock()))
            ((*self).*action)();
    });
    m_buttons->addSubview(button);
    return button;
}

void MNTVideoProjectCollectionViewCell::setProjectName(const std::string& name) {
    m_projectName = name;
    if (name.empty()) {
        m_nameLabel->setText("");
        m_smallNameLabel->setText(MNTConstants::getLocalizedString("Double tap to name this project"));
    } else {
        m_nameLabel->setText(name);
        m_smallNameLabel->setText(name);
    }
}

// The image rests 40 points above the container's top and is twice its height, which leaves room
// to move. For a cell of 375 x 200 the container is 360 x 185 and the thumbnail 360 x 370, so 145
// points remain hidden below.
ui::Rect MNTVideoProjectCollectionViewCell::thumbnailRestingFrame() const {
    auto b = bounds();
    double ch = b.size.height - 2 * kInset;
    return ui::Rect::make(0, -40, b.size.width - 2 * kInset, 2 * ch);
}

void MNTVideoProjectCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    auto b = bounds();
    double w = b.size.width, h = b.size.height;
    double cw = w - 2 * kInset, ch = h - 2 * kInset;
    m_container->setFrame(ui::Rect::make(kInset, kInset, cw, ch));
    m_thumbnail->setFrame(thumbnailRestingFrame());
    m_nameLabel->setFrame(ui::Rect::make(0, 0, w, 2 * h / 3));
    m_smallNameLabel->setFrame(ui::Rect::make(12.5, 0, w - 25, 2 * h / 3));
    m_lengthLabel->setFrame(ui::Rect::make(0, h - 70, w, 70));
    m_buttons->setFrame(ui::Rect::make(0, ch - 50, cw, 50));
    // The four buttons share the container's width, not the cell's: 360 points give 90 each, at 0,
    // 90, 180 and 270.
    double quarter = cw / 4;
    int i = 0;
    for (auto* button : { m_edit.get(), m_duplicate.get(), m_delete.get(), m_send.get() })
        button->setFrame(ui::Rect::make(quarter * i++, 0, quarter, 50));
}

// Undoes the parallax offset and drops the old picture, so that the next project does not start
// with either. Name, length, identifier and delegate stay as they are until they are set again.
void MNTVideoProjectCollectionViewCell::prepareForReuse() {
    m_thumbnail->setFrame(thumbnailRestingFrame());
    m_thumbnail->setImage(nullptr);
}

void MNTVideoProjectCollectionViewCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    if (selected) {
        m_container->setBorderWidth(2);
        m_container->setBorderColor(mntstyle::appColor(2));
        m_thumbnail->setBackgroundColor(ui::withAlpha(mntstyle::appColor(2), 0.3));
    } else {
        m_container->setBorderWidth(1);
        m_container->setBorderColor(ui::withAlpha(mntstyle::appColor(1), 0.5));
        m_thumbnail->setBackgroundColor(mntstyle::appColor(3));
    }
    toggleButtons(selected);
}

// Changes only the overlay, not the border or the thumbnail's background, which belong to
// setSelected(). The large name and the length give way so that they don't lie over the small name
// and the buttons.
void MNTVideoProjectCollectionViewCell::toggleButtons(bool selected) {
    m_nameLabel->setHidden(selected);
    m_lengthLabel->setHidden(selected);
    m_smallNameLabel->setHidden(!selected);
    m_buttons->setAlpha(selected ? 1 : 0);
}

void MNTVideoProjectCollectionViewCell::editButtonTapped() {
    // The delegate is held weakly; once it is gone, this tap and the three below do nothing.
    if (auto d = delegate())
        d->videoProjectCollectionViewCellEditButtonTapped(*this);
}
void MNTVideoProjectCollectionViewCell::duplidateButtonTapped() {
    if (auto d = delegate())
        d->videoProjectCollectionViewCellDuplicateButtonTapped(*this);
}
void MNTVideoProjectCollectionViewCell::deleteButtonTapped() {
    if (auto d = delegate())
        d->videoProjectCollectionViewCellDeleteButtonTapped(*this);
}
void MNTVideoProjectCollectionViewCell::sendButtonTapped() {
    if (auto d = delegate())
        d->videoProjectCollectionViewCellSendButtonTapped(*this);
}
