/*
 * Builds the parts a stock-search screen is put together from: top buttons, the search field with
 * its clear button, the attribution strip and the filled result cell. A screen passes its
 * reactions in as functions; they are moved into the controls' closures, so whatever they capture
 * lives as long as the control. Cells take their thumbnail address from the search records, are
 * returned at once without a picture and receive it when the download ends. Placing the returned
 * views is left to the caller.
 */
#include "media/MNTStockSearchViews.hpp"

#include "editor/MNTAppStyle.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "model/MNTConstants.hpp"

// A missing key and a value of another type both give an empty string, so a numeric field such as
// videoHeight cannot be read through this.
std::string mntStockRecordString(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<ui::Button> mntStockTopButton(const std::string& titleKey, const std::string& testId) {
    auto button = ui::View::make<ui::Button>();
    button->setTestId(testId);
    button->setTitle(MNTConstants::getLocalizedString(titleKey));
    button->titleLabel()->setFont(mntstyle::appFont(16));
    button->setTitleColor(mntstyle::appColor(1));
    return button;
}

std::shared_ptr<ui::Button> mntStockTopButton(const std::string& titleKey, const std::string& testId, ui::TextAlignment side,
                                              std::function<void()> tapped) {
    auto button = mntStockTopButton(titleKey, testId);
    button->titleLabel()->setTextAlignment(side);
    // The 10-point inset goes with the side the text is aligned to. Any alignment other than
    // Right, Center included, gets the insets of a left button.
    button->setContentEdgeInsets(side == ui::TextAlignment::Right ? ui::EdgeInsets { 0, 0, 0, 10 } : ui::EdgeInsets { 0, 10, 0, 0 });
    button->addTarget(ui::ControlEventTouchUpInside, [tapped = std::move(tapped)](ui::Control&) {
        // Calling an empty std::function throws, so a button made without a handler just ignores
        // the tap.
        if (tapped)
            tapped();
    });
    return button;
}

// Set all three handlers: they are called without a test for emptiness, unlike the tap handler of
// the top button.
MNTStockSearchField MNTStockSearchField::make(const std::string& placeholderKey, Handlers handlers) {
    MNTStockSearchField f;
    f.background = ui::View::make();
    f.background->setBackgroundColor(ui::withAlpha(mntstyle::appColor(1), 0.2));
    f.background->setCornerRadius(5);
    f.background->setBorderWidth(1);
    f.background->setBorderColor(mntstyle::appColor(1));
    f.field = ui::View::make<ui::TextField>();
    f.field->setTestId("searchField");
    f.field->setPlaceholder(MNTConstants::getLocalizedString(placeholderKey));
    f.field->setPlaceholderColor(ui::withAlpha(mntstyle::appColor(1), 0.4));
    f.field->setFont(mntstyle::appFont(18));
    f.field->setTextColor(mntstyle::appColor(1));
    f.field->setBackgroundColor(ui::Color::clear());
    f.background->addSubview(f.field);
    // The handler's answer is returned to the text field, which asks it whether to go ahead.
    f.field->shouldReturn = [answer = std::move(handlers.shouldReturn)](ui::TextInputView&) { return answer(); };
    f.field->shouldChangeText = [answer = std::move(handlers.shouldChange)](ui::TextInputView&, size_t start, size_t length, const std::string& replacement) {
        return answer(start, length, replacement);
    };

    // Unlike the field, this button is not added to the background, so the caller has to add and
    // place it. It starts hidden and has to be shown by the caller too, for instance once there is
    // text to clear.
    f.clearButton = ui::View::make<ui::Button>();
    f.clearButton->setTestId("clearButton");
    f.clearButton->setImage(mntstyle::tintedIcon("DeleteCrosIcon", mntstyle::appColor(1)));
    f.clearButton->setBackgroundColor(ui::Color::clear());
    f.clearButton->setHidden(true);
    f.clearButton->addTarget(ui::ControlEventTouchUpInside, [clear = std::move(handlers.clear)](ui::Control&) { clear(); });
    return f;
}


void MNTStockAttributionBar::setup() {
    setTestId("attribution");
    // Starts hidden, so the screen has to show it. With interaction off, touches are not taken by
    // the strip.
    setHidden(true);
    setUserInteractionEnabled(false);
    m_background = ui::View::make();
    m_background->setBackgroundColor(ui::rgba(0, 0, 0, 0.7));
    // Added first so that the text and the logo are drawn above it.
    addSubview(m_background);
    m_text = ui::View::make<ui::Label>();
    m_text->setText(MNTConstants::getLocalizedString("SEARCH RESULTS POWERED BY"));
    m_text->setFont(mntstyle::appFont(12));
    m_text->setTextColor(mntstyle::appColor(0));
    m_text->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_text);
    m_logo = ui::View::make<ui::Label>();
    m_logo->setText("pixabay");
    m_logo->setFont(mntstyle::appFont(13));
    m_logo->setTextColor(ui::Color::white());
    m_logo->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_logo);
}

void MNTStockAttributionBar::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().width();
    m_background->setFrame(ui::Rect::make(0, 0, w, kHeight));
    m_text->setFrame(ui::Rect::make(0, 0, w, 16));
    // Centred: at a width of 320 the logo starts at (320 - 52) / 2 = 134. It begins at 16, where
    // the text line ends, and reaches down to 30.
    m_logo->setFrame(ui::Rect::make((w - 52) / 2, 16, 52, 14));
}

std::shared_ptr<MNTAssetGridPickerViewCell> mntStockResultCell(ui::CollectionView& cv, const char* identifier, const ui::IndexPath& ip,
                                                               const nlohmann::json& records, double thumbnailTimeoutSeconds) {
    // The cast is unchecked, so the identifier must be registered with MNTAssetGridPickerViewCell
    // or a class derived from it.
    auto cell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(cv.dequeueReusableCell(identifier, ip));
    // A reused cell still carries its former picture and badges. Without this reset a result with
    // no thumbnail would show that of another one.
    cell->imageView()->setImage(nullptr);
    cell->smallVideoIconImageView()->setHidden(true);
    cell->durationLabel()->setHidden(true);
    cell->setShowsDarkGradient(false);
    // Set before the download starts, because the callback compares it with the row it was asked
    // for.
    cell->setTag(ip.item);
    // A row beyond the end of the records gives a blank cell and no out-of-range access.
    const std::string thumbnail = ip.item < static_cast<int>(records.size()) ? mntStockRecordString(records[ip.item], "thumbnailURL") : std::string();
    if (thumbnail.empty())
        return cell;
    // A reused cell may show another result by the time the picture arrives: the tag tells.
    std::weak_ptr<MNTAssetGridPickerViewCell> weakCell = cell;
    const int row = ip.item;
    // The weak reference lets a discarded cell go while its download is running. If the download
    // fails there is no image, and the cell stays blank.
    MNTNetworkHandler::getImageFromURL(thumbnail, 7, [weakCell, row](draw::ImagePtr image, std::optional<foundation::Error>) {
        auto c = weakCell.lock();
        if (c && c->tag() == row && image)
            c->imageView()->setImage(image);
    }, thumbnailTimeoutSeconds);
    return cell;
}
