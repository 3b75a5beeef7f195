#pragma once
// A main-track clip: a movie (or a photo made into a short movie) placed on the canvas with a
// crop, rotation, flips, five colour adjustments and a background around it.
#include <mutex>
#include <optional>

#include "model/MNTAssetClip.hpp"
#include "foundation/Color.hpp"

namespace draw {
class Image;
}
namespace imaging {
class Image;
}

class MNTVideoClip : public MNTAssetClip {
public:
    // New-clip defaults: contrast and saturation 1, sx and sy 1, a white canvas, background 1.
    MNTVideoClip();
    explicit MNTVideoClip(MNTDecoding tag) : MNTAssetClip(tag) {}
    MNTVideoClip(const std::string& assetURLString, const std::string& projectID);

    int32_t type() const override { return MNTClipTypeVideo; }

    bool isCreatedFromImage() const { return m_isCreatedFromImage.get(); }
    void setIsCreatedFromImage(bool value) { m_isCreatedFromImage.set(value); }
    int32_t videoCompositionTrackID() const { return m_videoCompositionTrackID.get(); }
    void setVideoCompositionTrackID(int32_t value) { m_videoCompositionTrackID.set(value); }
    int32_t maskVideoCompositionTrackID() const { return m_maskVideoCompositionTrackID.get(); }
    void setMaskVideoCompositionTrackID(int32_t value) { m_maskVideoCompositionTrackID.set(value); }
    int32_t contentMode() const { return m_contentMode.get(); }
    void setContentMode(int32_t value) { m_contentMode.set(value); }
    int32_t backgroundEffect() const { return m_backgroundEffect.get(); }
    void setBackgroundEffect(int32_t value) { std::lock_guard lock(m_renderMutex); m_backgroundEffect.set(value); }
    double rotationAngle() const { return m_rotationAngle.get(); }
    void setRotationAngle(double value) { std::lock_guard lock(m_renderMutex); m_rotationAngle.set(value); }
    std::optional<foundation::Color> backgroundCanvasColor() const { return m_backgroundCanvasColor.get(); }
    // Drops the cached canvas image first, so the next frame rebuilds it in the new colour.
    void setBackgroundCanvasColor(std::optional<foundation::Color> value);
    std::shared_ptr<const draw::Image> thumbnailImage() const { return m_thumbnailImage.get(); }
    void setThumbnailImage(std::shared_ptr<const draw::Image> value) { m_thumbnailImage.set(std::move(value)); }
    double sx() const { return m_sx.get(); }
    void setSx(double value) { std::lock_guard lock(m_renderMutex); m_sx.set(value); }
    double sy() const { return m_sy.get(); }
    void setSy(double value) { std::lock_guard lock(m_renderMutex); m_sy.set(value); }
    double brightness() const { return m_brightness.get(); }
    void setBrightness(double value) { std::lock_guard lock(m_renderMutex); m_brightness.set(value); }
    double contrast() const { return m_contrast.get(); }
    void setContrast(double value) { std::lock_guard lock(m_renderMutex); m_contrast.set(value); }
    double saturation() const { return m_saturation.get(); }
    void setSaturation(double value) { std::lock_guard lock(m_renderMutex); m_saturation.set(value); }
    double exposure() const { return m_exposure.get(); }
    void setExposure(double value) { std::lock_guard lock(m_renderMutex); m_exposure.set(value); }
    double vibrancy() const { return m_vibrancy.get(); }
    void setVibrancy(double value) { std::lock_guard lock(m_renderMutex); m_vibrancy.set(value); }
    std::shared_ptr<const imaging::Image> backgroundCanvasImage() const { return m_backgroundCanvasImage.get(); }
    void setBackgroundCanvasImage(std::shared_ptr<const imaging::Image> value) { m_backgroundCanvasImage.set(std::move(value)); }
    foundation::Point cropPosition() const { return m_cropPosition.get(); }
    void setCropPosition(const foundation::Point& value) { std::lock_guard lock(m_renderMutex); m_cropPosition.set(value); }
    foundation::Size cropSize() const { return m_cropSize.get(); }
    void setCropSize(const foundation::Size& value) { std::lock_guard lock(m_renderMutex); m_cropSize.set(value); }

    // What a compositor draws the clip with, read as one consistent set: the main thread edits
    // these fields while frames render, and a frame must never mix an old and a new crop.
    struct RenderParameters {
        foundation::Point cropPosition;
        foundation::Size cropSize;
        double rotationAngle { 0 };
        double sx { 1 };
        double sy { 1 };
        double brightness { 0 };
        double contrast { 1 };
        double saturation { 1 };
        double exposure { 0 };
        double vibrancy { 0 };
        int32_t backgroundEffect { 0 };
        std::optional<foundation::Color> backgroundCanvasColor;
    };
    RenderParameters renderParameters() const;
    // Crop position and size in one step, so no frame sees one without the other.
    void setCrop(const foundation::Point& position, const foundation::Size& size);

    // A clip made from a photo keeps its trim range, which may be longer than its movie.
    void prepareAssetWithCompletionBlock(MNTPrepareCompletion completion) override;

    std::string className() const override { return "MNTVideoClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTVideoClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    // Held by the setters of the render fields and by renderParameters().
    mutable std::mutex m_renderMutex;
    MNTAtomic<bool> m_isCreatedFromImage { false };
    MNTAtomic<int32_t> m_videoCompositionTrackID { 0 };
    MNTAtomic<int32_t> m_maskVideoCompositionTrackID { 0 };
    MNTAtomic<int32_t> m_contentMode { 0 };
    MNTAtomic<int32_t> m_backgroundEffect { 0 };
    MNTAtomic<double> m_rotationAngle { 0 };
    MNTLocked<std::optional<foundation::Color>> m_backgroundCanvasColor;
    MNTLocked<std::shared_ptr<const draw::Image>> m_thumbnailImage;
    MNTAtomic<double> m_sx { 0 };
    MNTAtomic<double> m_sy { 0 };
    MNTAtomic<double> m_brightness { 0 };
    MNTAtomic<double> m_contrast { 0 };
    MNTAtomic<double> m_saturation { 0 };
    MNTAtomic<double> m_exposure { 0 };
    MNTAtomic<double> m_vibrancy { 0 };
    MNTLocked<std::shared_ptr<const imaging::Image>> m_backgroundCanvasImage;
    MNTLocked<foundation::Point> m_cropPosition;
    MNTLocked<foundation::Size> m_cropSize;
};
