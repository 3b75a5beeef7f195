#pragma once
// A picture over the video, shown at a size in preview points and rendered as a scaled copy.
#include <mutex>
#include <optional>

#include "draw/Image.hpp"
#include "foundation/Color.hpp"
#include "imaging/Image.hpp"
#include "model/MNTArchivedImage.hpp"
#include "model/MNTElementClip.hpp"

class MNTImageClip : public MNTElementClip {
public:
    MNTImageClip() = default;
    explicit MNTImageClip(MNTDecoding tag) : MNTElementClip(tag) {}

    int32_t type() const override { return MNTClipTypeImage; }

    draw::ImagePtr image() const;
    void setImage(draw::ImagePtr value);
    std::optional<foundation::Color> color() const { return m_color.get(); }
    void setColor(std::optional<foundation::Color> value) { m_color.set(value); }
    foundation::Size size() const { return m_size.get(); }
    void setSize(const foundation::Size& value) { m_size.set(value); }
    // The cached rendering as a filter-pipeline image, if any; renderedPicture() is its bitmap.
    imaging::ImagePtr renderImage() const;
    draw::ImagePtr renderedPicture() const;

    // The picture scaled so that its area is the size's area times the multiplier squared (the
    // factor rounded up to three decimals), upright. Cached until clearRenderCache() or until
    // asked with another multiplier. None without a picture or size. Safe from any thread.
    imaging::ImagePtr renderAsImageWithMultiplier(double multiplier);
    void clearRenderCache();
    // The scale factor the rendering applies.
    static double renderScaleFactor(const foundation::Size& size, const foundation::Size& pictureSize, double multiplier);

    std::string description() const override;

    std::string className() const override { return "MNTImageClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTImageClip", "MNTElementClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    MNTLocked<std::shared_ptr<const MNTArchivedImage>> m_image;
    MNTLocked<std::optional<foundation::Color>> m_color;
    MNTLocked<foundation::Size> m_size;
    mutable std::mutex m_renderMutex;
    draw::ImagePtr m_renderedPicture;
    imaging::ImagePtr m_renderImage;
    double m_renderMultiplier { 0 };
};
