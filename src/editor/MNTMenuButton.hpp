#pragma once
// An icon over a caption that reports every tap to its delegate with its tag.
#include <functional>
#include <memory>
#include <string>

#include "editor/MNTBaseView.hpp"
#include "ui/Drawing.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

class MNTMenuButton;

class MNTMenuButtonDelegate {
public:
    virtual ~MNTMenuButtonDelegate() = default;
    virtual void menuButtonTappedWithTag(MNTMenuButton& button, int tag) = 0;
};

class MNTMenuButton : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    // The image service that fetches icons by address (the media library's cached fetch); the
    // media subsystem installs it. Without one a URL button keeps an empty icon.
    using ImageFetcher = std::function<void(const std::string& url, double cacheDays, std::function<void(ui::Image, bool failed)>)>;
    static void setImageFetcher(ImageFetcher fetcher);

    static std::shared_ptr<MNTMenuButton> initWithImage(const ui::Image& image, const ui::Size& imageSize, double textMargin,
                                                        const std::string& text, double cornerRadius, const ui::Color& backgroundColor);
    static std::shared_ptr<MNTMenuButton> initWithImageURL(const std::string& url, const ui::Size& imageSize, double textMargin,
                                                           const std::string& text, double cornerRadius, const ui::Color& backgroundColor);

    std::shared_ptr<MNTMenuButtonDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTMenuButtonDelegate>& d) { m_delegate = d; }
    ui::ImageView* imageView() const { return m_imageView.get(); }
    ui::Label* textLabel() const { return m_textLabel.get(); }

    void setTextFont(const ui::Font& font) { m_textLabel->setFont(font); }
    void setTextColor(const ui::Color& color) { m_textLabel->setTextColor(color); }
    void setImageBackgroundColor(const ui::Color& color) { m_imageView->setBackgroundColor(color); }
    // The icon recoloured and the caption in the one colour.
    void setImageColor(const ui::Color& color);

private:
    void build(const ui::Size& imageSize, double textMargin, const std::string& text, const ui::Color& backgroundColor);
    std::weak_ptr<MNTMenuButtonDelegate> m_delegate;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
};

// Every word with its first letter upper case and the rest lower case ("duration" -> "Duration").
std::string MNTCapitalizedWords(const std::string& text);
