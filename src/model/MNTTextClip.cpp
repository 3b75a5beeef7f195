/*
 * Stores a text with its styling and renders it through MNTTextRenderer into a cache of bitmap,
 * filter-pipeline image, multiplier and shadow flag. The render mutex guards that cache, and the
 * text fields are held outside it. Changing the text, font, colour or scale does not empty the
 * cache, so clearRenderCache() must follow before the next rendering shows the change.
 */
#include "model/MNTTextClip.hpp"

#include "draw/Font.hpp"
#include "draw/Screen.hpp"
#include "foundation/Format.hpp"
#include "model/MNTArchiving.hpp"
#include "model/NRVImageRendering.hpp"
#include "model/NSAttributedStringExtras.hpp"

// The scale would otherwise start at the element clip's 0. The decoding constructor skips these
// defaults, since initWithCoder() sets both fields.
MNTTextClip::MNTTextClip() {
    setTextAlignment(MNTTextAlignmentCenter);
    setScale(1);
}

draw::TextAttributes MNTTextClip::textAttributes() const {
    draw::TextAttributes a;
    a.font = draw::Font::named(fontName(), fontSize());
    a.color = textColor();
    // Fixed, whatever textAlignment() says; the stored alignment reaches the renderer separately.
    a.alignment = draw::TextAlignment::Center;
    return a;
}

imaging::ImagePtr MNTTextClip::renderImage() const {
    std::lock_guard lock(m_renderMutex);
    return m_cache.image;
}

draw::ImagePtr MNTTextClip::renderedPicture() const {
    std::lock_guard lock(m_renderMutex);
    return m_cache.picture;
}

imaging::ImagePtr MNTTextClip::renderAsImageWithMultiplier(double multiplier, bool withShadow) {
    // Held during the whole rendering, so callers on other threads wait for the result instead of
    // rendering it again.
    std::lock_guard lock(m_renderMutex);
    // Only the multiplier and the shadow flag are compared. After a rendering at 2 with shadow,
    // asking for 2 without shadow renders anew and replaces the first, as one rendering is kept at
    // a time.
    if (m_cache.image && m_cache.multiplier == multiplier && m_cache.shadow == withShadow)
        return m_cache.image;
    MNTTextRenderRequest rq;
    rq.text = text();
    rq.fontName = fontName();
    rq.fontSize = fontSize();
    rq.textColor = textColor();
    rq.textAlignment = textAlignment();
    rq.elementScale = scale();
    rq.multiplier = multiplier;
    // Taken from the argument; the clip's own hasShadow() is not consulted here, so the caller
    // decides.
    rq.hasShadow = withShadow;
    rq.screenScale = draw::mainScreenScale();
    MNTTextRendering result = MNTTextRenderer::render(rq);
    // Stored before the check below, so a failed rendering replaces the size too. Clearing the
    // cache leaves it in place.
    m_renderedSize.set(result.renderedSize);
    if (!result.image) {
        // Drops the earlier rendering as well, so renderImage() and renderedPicture() return
        // nothing after a failure.
        m_cache = {};
        return nullptr;
    }
    // The values fill the Cache members in their declared order: picture, image, multiplier,
    // shadow.
    m_cache = { result.image, NRVImageRendering::filterImageFromImage(result.image), multiplier, withShadow };
    return m_cache.image;
}

void MNTTextClip::clearRenderCache() {
    std::lock_guard lock(m_renderMutex);
    m_cache = {};
}

draw::AttributedString MNTTextClip::attributedText() const {
    draw::AttributedString s(text(), textAttributes());
    // Upper case comes first because the slab layout measures the letters it is given, and
    // capitals have other widths.
    if (textAlignment() == MNTTextAlignmentSlab)
        return NSAttributedStringExtras::slabizedString(s.uppercased());
    return s;
}

foundation::Rect MNTTextClip::boundingRectOfText(const std::string& text, const draw::TextAttributes& attributes) {
    return NSAttributedStringExtras::boundingRectOfText(text, attributes);
}

double MNTTextClip::getBestFontSizeOfText(const std::string& text, int32_t kerning, const std::string& fontName,
                                          double width) {
    return NSAttributedStringExtras::getBestFontSizeOfText(text, kerning, fontName, width);
}

std::string MNTTextClip::description() const {
    return foundation::format("%s \nText: %s - \nPosition: %s \nAnimateIn End: %f AnimateOut Start: %f",
                              MNTClip::description().c_str(), text().c_str(), MNTStringFromPoint(position()).c_str(),
                              animateInEndTime().seconds(), animateOutStartTime().seconds());
}

void MNTTextClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTElementClip::encodeWithCoder(coder);
    coder.encodeString("text", mntarchive::stringOrNone(text()));
    coder.encodeColor("textColor", textColor());
    coder.encodeString("fontName", mntarchive::stringOrNone(fontName()));
    coder.encodeFloat("fontSize", static_cast<float>(fontSize()));
    coder.encodeInt32("textAlignment", textAlignment());
    coder.encodeBool("hasShadow", hasShadow());
}

void MNTTextClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    // The base fields are read first, in the same order as they are written.
    MNTElementClip::initWithCoder(coder);
    setText(mntarchive::decodeString(coder, "text"));
    setTextColor(coder.decodeColor("textColor"));
    setFontName(mntarchive::decodeString(coder, "fontName"));
    setFontSize(coder.decodeFloat("fontSize"));
    setTextAlignment(coder.decodeInt32("textAlignment"));
    setHasShadow(coder.decodeBool("hasShadow"));
}
