/*
 * Builds a tappable picture with a caption beneath it. Both factories share the same layout step
 * and differ in fonts and in where the picture comes from: given directly, or delivered later by a
 * fetcher common to all buttons. Taps reach the delegate with the button's tag.
 */
#include "editor/MNTMenuButton.hpp"

#include <cctype>

#include "model/MNTConstants.hpp"
#include "model/UIImageExtras.hpp"

namespace {
// The static local is created on first use and starts empty; until a fetcher is set, buttons made
// from a URL show only their background colour and caption.
MNTMenuButton::ImageFetcher& fetcher() {
    static MNTMenuButton::ImageFetcher f;
    return f;
}
}  // namespace

// Capitalizes the first character of each run of letters, digits and apostrophes and lowers the
// rest, so "DON'T stop" becomes "Don't Stop". A leading digit uses up the capital: "3D text"
// becomes "3d Text".
std::string MNTCapitalizedWords(const std::string& text) {
    std::string out = text;
    bool start = true;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes of multi-byte UTF-8 characters pass through unchanged and count as part of a word.
        // The unsigned cast matters because the cctype functions are undefined for negative
        // values.
        if (u >= 0x80) {
            start = false;
            continue;
        }
        if (std::isalnum(u) || c == '\'') {
            c = start ? char(std::toupper(u)) : char(std::tolower(u));
            start = false;
        } else {
            start = true;
        }
    }
    return out;
}

void MNTMenuButton::setImageFetcher(ImageFetcher f) { fetcher() = std::move(f); }

// Must run on a button already owned by a shared pointer, or the weak handle for the tap would be
// empty. With an image 60 high and a margin of 5, the caption spans y 65 to 80.
void MNTMenuButton::build(const ui::Size& imageSize, double textMargin, const std::string& text, const ui::Color& backgroundColor) {
    m_imageView = ui::View::make<ui::ImageView>();
    m_imageView->setFrame(ui::Rect::make(0, 0, imageSize.width, imageSize.height));
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_imageView->setBackgroundColor(backgroundColor);
    // The corners are always 8 points, whatever radius is asked for.
    m_imageView->setCornerRadius(8);
    m_imageView->setClipsToBounds(true);
    m_imageView->setTestId("menuButton.image");
    addSubview(m_imageView);

    m_textLabel = ui::View::make<ui::Label>();
    m_textLabel->setFrame(ui::Rect::make(0, imageSize.height + textMargin, imageSize.width, 15));
    m_textLabel->setText(MNTCapitalizedWords(text));
    m_textLabel->setTextAlignment(ui::TextAlignment::Center);
    m_textLabel->setTextColor(MNTConstants::getAppColorWithType(1).value_or(ui::Color::white()));
    m_textLabel->setTestId("menuButton.text");
    addSubview(m_textLabel);

    // The button owns the recognizer, so a strong capture would form a cycle and the button would
    // never be freed.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = std::static_pointer_cast<MNTMenuButton>(weak.lock());
        if (!self || g.state() != ui::GestureState::Ended)
            return;
        if (auto d = self->delegate())
            d->menuButtonTappedWithTag(*self, self->tag());
    });
    addGestureRecognizer(m_tap);
}

std::shared_ptr<MNTMenuButton> MNTMenuButton::initWithImage(const ui::Image& image, const ui::Size& imageSize, double textMargin,
                                                            const std::string& text, double, const ui::Color& backgroundColor) {
    auto b = ui::View::make<MNTMenuButton>();
    b->build(imageSize, textMargin, text, backgroundColor);
    b->m_imageView->setImage(image);
    b->m_textLabel->setFont(MNTConstants::getNewAppFontWithSize(12));
    b->m_textLabel->setAdjustsFontSizeToFitWidth(true);
    return b;
}

std::shared_ptr<MNTMenuButton> MNTMenuButton::initWithImageURL(const std::string& url, const ui::Size& imageSize, double textMargin,
                                                               const std::string& text, double, const ui::Color& backgroundColor) {
    auto b = ui::View::make<MNTMenuButton>();
    b->build(imageSize, textMargin, text, backgroundColor);
    b->m_textLabel->setFont(MNTConstants::getDefaultAppFontWithSize(14));
    b->m_textLabel->setMinimumScaleFactor(0.5);
    if (auto& f = fetcher()) {
        std::weak_ptr<ui::View> weak = b;
        // The answer may come after the button is gone, hence the weak handle. A failed or empty
        // result leaves the picture as it was.
        f(url, 2, [weak](ui::Image image, bool failed) {
            auto self = std::static_pointer_cast<MNTMenuButton>(weak.lock());
            if (self && !failed && image)
                self->m_imageView->setImage(image);
        });
    }
    return b;
}

// Recolours the picture present at the time of the call; one fetched later replaces it in its own
// colours. Without a picture only the caption changes.
void MNTMenuButton::setImageColor(const ui::Color& color) {
    if (auto img = m_imageView->image())
        m_imageView->setImage(UIImageExtras::nrv_maskWithColor(*img, color));
    m_textLabel->setTextColor(color);
}
