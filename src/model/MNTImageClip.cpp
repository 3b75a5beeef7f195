/*
 * Keeps a picture in its archivable wrapper and renders a scaled, upright copy on request. The
 * bitmap, its filter-pipeline image and the multiplier they were made for form one cache under the
 * render mutex, while the picture, colour and size are held outside that mutex. Changing the
 * picture or size leaves the cache as it is, so clearRenderCache() must follow for the change to
 * show.
 */
#include "model/MNTImageClip.hpp"

#include <cmath>

#include "draw/Context.hpp"
#include "foundation/Format.hpp"
#include "model/NRVImageRendering.hpp"

draw::ImagePtr MNTImageClip::image() const {
    auto archived = m_image.get();
    return archived ? archived->image() : nullptr;
}

void MNTImageClip::setImage(draw::ImagePtr value) {
    // A null picture is stored as a null wrapper, which image() gives back as null.
    m_image.set(value ? std::make_shared<const MNTArchivedImage>(std::move(value)) : nullptr);
}

imaging::ImagePtr MNTImageClip::renderImage() const {
    std::lock_guard lock(m_renderMutex);
    return m_renderImage;
}

draw::ImagePtr MNTImageClip::renderedPicture() const {
    std::lock_guard lock(m_renderMutex);
    return m_renderedPicture;
}

double MNTImageClip::renderScaleFactor(const foundation::Size& size, const foundation::Size& picture, double m) {
    double area = picture.width * picture.height;
    // Written as a negation so that a NaN area is turned away along with zero and negative ones.
    if (!(area > 0))
        return 0;
    // A 300 x 300 picture at size 100 x 100 and multiplier 1 gives 333.33, rounded up to 334, so
    // the factor is 0.334. Narrowing to float first drops tiny double errors that would otherwise
    // push an exact value up by a whole step.
    float scaled = static_cast<float>(std::sqrt(size.width * size.height / area) * m * 1000);
    return std::ceil(scaled) / 1000;
}

imaging::ImagePtr MNTImageClip::renderAsImageWithMultiplier(double multiplier) {
    // Held for the whole rendering, so a second caller waits and then finds the cache filled. The
    // mutex is not recursive: renderImage() and the other methods that lock it must not be called
    // from here.
    std::lock_guard lock(m_renderMutex);
    if (m_renderImage && m_renderMultiplier == multiplier)
        return m_renderImage;
    draw::ImagePtr picture = NRVImageRendering::nrv_fixOrientation(image());
    if (!picture)
        return nullptr;
    double f = renderScaleFactor(size(), picture->size(), multiplier);
    // A plain scale of the pixels.
    double w = std::ceil(picture->pixelWidth() * f - 1e-9), h = std::ceil(picture->pixelHeight() * f - 1e-9);
    auto ctx = draw::BitmapContext::create(static_cast<int>(std::min(w, 1e9)), static_cast<int>(std::min(h, 1e9)));
    if (!ctx)
        return nullptr;
    ctx->drawImage(*picture, foundation::Rect::make(0, 0, picture->pixelWidth() * f, picture->pixelHeight() * f));
    m_renderedPicture = ctx->makeImage();
    m_renderImage = NRVImageRendering::filterImageFromImage(m_renderedPicture);
    m_renderMultiplier = multiplier;
    return m_renderImage;
}

void MNTImageClip::clearRenderCache() {
    std::lock_guard lock(m_renderMutex);
    // The multiplier can stay, because the cache check asks for an image first.
    m_renderImage = nullptr;
    m_renderedPicture = nullptr;
}

std::string MNTImageClip::description() const {
    return foundation::format("%s \n- \nPosition: %s\nSize: %s\nFadeIn End: %f", MNTClip::description().c_str(),
                              MNTStringFromPoint(position()).c_str(), MNTStringFromSize(size()).c_str(),
                              animateInEndTime().seconds());
}

void MNTImageClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTElementClip::encodeWithCoder(coder);
    coder.encodeObject("image", m_image.get());
    coder.encodeColor("color", color());
    coder.encodeSize("size", size());
}

void MNTImageClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTElementClip::initWithCoder(coder);
    m_image.set(coder.decodeObjectOfClass<MNTArchivedImage>("image"));
    setColor(coder.decodeColor("color"));
    setSize(coder.decodeSize("size"));
}
