/*
 * Builds the item's subviews in setup, then lays them out and switches them from the setters. The
 * sizes and the data object have to be set first, since setImage computes the frames from the
 * sizes and setSelected looks at the clip's type. A tap on the delete button goes through
 * deleteButtonTapped to the delegate, if there is one.
 */
#include "editor/MNTStackItemView.hpp"

#include "editor/MNTAppStyle.hpp"
#include "model/MNTClip.hpp"

std::shared_ptr<MNTStackItemView> MNTStackItemView::init() { return ui::View::make<MNTStackItemView>(); }

void MNTStackItemView::setup() {
    setClipsToBounds(true);
    setCornerRadius(5);
    m_imageView = ui::View::make<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_imageView->setCornerRadius(3);
    m_imageView->setClipsToBounds(true);
    addSubview(m_imageView);

    m_instructionView = ui::View::make();
    m_instructionView->setCornerRadius(3);
    m_instructionView->setBackgroundColor(ui::withAlpha(mntstyle::appColor(3), 0.7));
    m_instructionView->setHidden(true);
    m_instructionView->setUserInteractionEnabled(false);
    m_instructionTextLabel = ui::View::make<ui::Label>();
    m_instructionTextLabel->setFont(mntstyle::appFont(12));
    m_instructionTextLabel->setTextAlignment(ui::TextAlignment::Center);
    m_instructionTextLabel->setTextColor(mntstyle::appColor(1));
    m_instructionTextLabel->setNumberOfLines(2);
    m_instructionTextLabel->setAdjustsFontSizeToFitWidth(true);
    m_instructionTextLabel->setMinimumScaleFactor(0.3);
    m_instructionTextLabel->setText(MNTConstants::getLocalizedString("Tap for options\nor drag to reorder"));
    m_instructionView->addSubview(m_instructionTextLabel);
    addSubview(m_instructionView);

    m_deleteButton = ui::View::make<ui::Button>();
    m_deleteButton->setImage(mntstyle::tintedIcon("SmallTrashIcon", mntstyle::appColor(1)));
    m_deleteButton->setBackgroundColor(mntstyle::appColor(2));
    m_deleteButton->setCornerRadius(3);
    m_deleteButton->setClipsToBounds(true);
    m_deleteButton->setHidden(true);
    m_deleteButton->setTestId("clipStrip.delete");
    // The view owns the button, so a strong pointer in the button's handler would form a cycle.
    // weak_from_this needs a shared_ptr that already owns the view, so this can't run from a
    // constructor.
    std::weak_ptr<View> weak = weak_from_this();
    m_deleteButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto me = std::static_pointer_cast<MNTStackItemView>(weak.lock()))
            me->deleteButtonTapped();
    });
    addSubview(m_deleteButton);
    setSelected(false);
}

void MNTStackItemView::setImage(const ui::Image& image) {
    m_image = image;
    m_imageView->setImage(image);
    // The picture is centred: in a 100 x 60 item an 80 x 50 picture sits at (10, 5). Frames are
    // worked out here only, so a later setSize or setImageSize moves nothing until setImage is
    // called again.
    ui::Rect picture = ui::Rect::make((m_width - m_imageWidth) / 2, (m_height - m_imageHeight) / 2, m_imageWidth, m_imageHeight);
    m_imageView->setFrame(picture);
    m_instructionView->setFrame(picture);
    m_instructionTextLabel->setFrame(ui::Rect::make(5, 5, picture.size.width - 10, picture.size.height - 10));
    m_deleteButton->setFrame(ui::Rect::make(m_width - 30, m_height - 30, 30, 30));
}

// Either way the instruction overlay is hidden, so setShowsInstructionText(true) has to follow
// this call.
void MNTStackItemView::setSelected(bool selected) {
    m_selected = selected;
    m_instructionView->setHidden(true);
    if (selected) {
        setBorderWidth(2);
        setBorderColor(mntstyle::appColor(2));
        // The clip is checked at this moment only; an item with no clip gets no button, and
        // changing the clip later doesn't update it.
        m_deleteButton->setHidden(!(m_dataObject && m_dataObject->type() == MNTClipTypeVideo));
    } else {
        setBorderWidth(0);
        setBorderColor(ui::Color::clear());
        m_deleteButton->setHidden(true);
    }
}

void MNTStackItemView::setShowsInstructionText(bool shows) { m_instructionView->setHidden(!shows); }

void MNTStackItemView::deleteButtonTapped() {
    if (auto d = delegate())
        d->stackItemViewTappedDeleteButton(*this);
}
