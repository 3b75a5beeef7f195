#pragma once
// A text over the video: its lines with a font, colour, alignment and glow, rendered into a
// cached picture at a size multiplier.
#include <mutex>
#include <optional>
#include <string>

#include "draw/Image.hpp"
#include "draw/Text.hpp"
#include "foundation/Color.hpp"
#include "imaging/Image.hpp"
#include "model/MNTElementClip.hpp"
#include "model/MNTTextRenderer.hpp"

class MNTTextClip : public MNTElementClip {
public:
    // Centred, size factor 1.
    MNTTextClip();
    explicit MNTTextClip(MNTDecoding tag) : MNTElementClip(tag) {}

    int32_t type() const override { return MNTClipTypeText; }

    bool hasShadow() const { return m_hasShadow.get(); }
    void setHasShadow(bool value) { m_hasShadow.set(value); }
    int32_t textAlignment() const { return m_textAlignment.get(); }  // MNTTextAlignment codes
    void setTextAlignment(int32_t value) { m_textAlignment.set(value); }
    std::string text() const { return m_text.get(); }
    void setText(std::string value) { m_text.set(std::move(value)); }
    std::string fontName() const { return m_fontName.get(); }
    void setFontName(std::string value) { m_fontName.set(std::move(value)); }
    double fontSize() const { return m_fontSize.get(); }
    void setFontSize(double value) { m_fontSize.set(value); }
    std::optional<foundation::Color> textColor() const { return m_textColor.get(); }
    void setTextColor(std::optional<foundation::Color> value) { m_textColor.set(value); }
    // Built on every call: the colour, the font at its size, centred.
    draw::TextAttributes textAttributes() const;
    // Stored but not read.
    void setTextAttributes(draw::TextAttributes value) { m_textAttributes.set(std::move(value)); }
    // The cached rendering as a filter-pipeline image, if any; renderedPicture() is its bitmap.
    imaging::ImagePtr renderImage() const;
    draw::ImagePtr renderedPicture() const;
    // Points of the last rendering.
    foundation::Size renderedSize() const { return m_renderedSize.get(); }

    // The rendering at a multiplier, with or without the glow; cached until clearRenderCache()
    // or until asked with another multiplier or shadow flag. Safe from any thread.
    imaging::ImagePtr renderAsImageWithMultiplier(double multiplier, bool withShadow);
    void clearRenderCache();

    // The text with its attributes; slab alignment: upper case, each line sized to the width.
    draw::AttributedString attributedText() const;
    static foundation::Rect boundingRectOfText(const std::string& text, const draw::TextAttributes& attributes);
    static double getBestFontSizeOfText(const std::string& text, int32_t kerning, const std::string& fontName,
                                        double width);

    std::string description() const override;

    std::string className() const override { return "MNTTextClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTTextClip", "MNTElementClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    struct Cache {
        draw::ImagePtr picture;
        imaging::ImagePtr image;
        double multiplier { 0 };
        bool shadow { false };
    };
    MNTAtomic<bool> m_hasShadow { false };
    MNTAtomic<int32_t> m_textAlignment { 0 };
    MNTLocked<std::string> m_text;
    MNTLocked<std::string> m_fontName;
    MNTAtomic<double> m_fontSize { 0 };
    MNTLocked<std::optional<foundation::Color>> m_textColor;
    MNTLocked<draw::TextAttributes> m_textAttributes;
    MNTLocked<foundation::Size> m_renderedSize;
    mutable std::mutex m_renderMutex;
    Cache m_cache;
};
