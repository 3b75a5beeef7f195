#pragma once
// The image operations of the frame pipeline: colour adjustments, blend modes, background
// effects, transitions and a few geometric steps. Every operation takes lazy images and returns
// a new one; nothing is rendered here. The object holds no filter state (each call builds its
// own filter step), so every operation may run on several render threads at once.
#include <memory>
#include <string>

#include "foundation/Geometry.hpp"
#include "foundation/Color.hpp"
#include "imaging/Image.hpp"

class MNTVideoFilter;

class MNTImageFiltersHandler {
public:
    // The one instance of the process (created on first use, never released).
    static MNTImageFiltersHandler& sharedManager();

    // Colour adjustments; each applies exactly one adjustment.
    imaging::ImagePtr applyBrightness(double value, const imaging::ImagePtr& image) const;  // neutral 0
    imaging::ImagePtr applyContrast(double value, const imaging::ImagePtr& image) const;    // neutral 1
    imaging::ImagePtr applySaturation(double value, const imaging::ImagePtr& image) const;  // neutral 1
    imaging::ImagePtr applyExposure(double value, const imaging::ImagePtr& image) const;    // neutral 0
    imaging::ImagePtr applyVibrancy(double value, const imaging::ImagePtr& image) const;    // neutral 0
    // Multiplies the alpha channel by value.
    imaging::ImagePtr applyOpacity(double value, const imaging::ImagePtr& image) const;
    imaging::ImagePtr darkenImage(const imaging::ImagePtr& image, double amount) const;
    imaging::ImagePtr blackAndWhiteImage(const imaging::ImagePtr& image) const;
    // A filter of that name with only its input image set; an unknown name is the identity.
    imaging::ImagePtr applyFilterWithName(const std::string& filterName, const imaging::ImagePtr& image) const;
    // A catalogue filter with its own parameters; none for a name that no filter has.
    imaging::ImagePtr applyVideoFilter(const MNTVideoFilter& videoFilter, const imaging::ImagePtr& image) const;

    // Blends (foreground, background).
    imaging::ImagePtr placeCIImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background) const;
    imaging::ImagePtr screenBlendImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background) const;
    imaging::ImagePtr multiplyBlendImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background) const;
    imaging::ImagePtr overlayBlendImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background) const;
    imaging::ImagePtr exclusionBlendImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background) const;
    imaging::ImagePtr lightenBlendImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background) const;
    // Where the mask's grey value is 1 the foreground shows, where it is 0 the background.
    imaging::ImagePtr alphaMaskBlendImage(const imaging::ImagePtr& foreground, const imaging::ImagePtr& background,
                                          const imaging::ImagePtr& alphaMask) const;

    // Effects and geometry. Method 1: plain affine scale; any other: Lanczos.
    imaging::ImagePtr scaleImage(const imaging::ImagePtr& image, double amount, int method) const;
    imaging::ImagePtr applyDisplacementDistortionToImage(const imaging::ImagePtr& image,
                                                         const imaging::ImagePtr& displacementImage, double scale) const;
    imaging::ImagePtr blurImage(const imaging::ImagePtr& image, double radius) const;
    imaging::ImagePtr pixellateImage(const imaging::ImagePtr& image, const foundation::Point& centerPoint, double scale) const;
    imaging::ImagePtr bloomImage(const imaging::ImagePtr& image, double radius, double intensity) const;
    imaging::ImagePtr applyVignetteToImage(const imaging::ImagePtr& image, double radius, double intensity) const;
    imaging::ImagePtr gradientBlendImage(const imaging::ImagePtr& image, const foundation::Point& gradientStartPoint,
                                         const foundation::Point& gradientEndPoint, const foundation::Color& startColor,
                                         const foundation::Color& endColor, double intensity) const;

    // Transitions: time 0 shows the source, 1 the target.
    imaging::ImagePtr dissolveTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                                  double time) const;
    // The angle is not used (the swipe keeps its default angle).
    imaging::ImagePtr swipeTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                               double angle, const foundation::Size& size, double time) const;
    // Angle, width and bar offset are not used (the filter's defaults).
    imaging::ImagePtr barsSwipeTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                                   double angle, double width, double barOffset, double time) const;
    // Extent and colour are not used (the filter's defaults).
    imaging::ImagePtr flashTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                               const foundation::Point& centerPoint, const foundation::Size& extent,
                                               const foundation::Color& color, double time) const;
    imaging::ImagePtr rippleTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                                const foundation::Point& centerPoint, double time) const;
    imaging::ImagePtr pixellateTransitionImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                               const foundation::Point& centerPoint, double time) const;
    imaging::ImagePtr blurTransitionImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                          double time) const;
    imaging::ImagePtr zoomBlurTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                                  const foundation::Point& centerPoint, double time) const;
    // targetImage may be null: a single picture fading in from the colour.
    imaging::ImagePtr colorFadeTransitionWithImage(const imaging::ImagePtr& image, const imaging::ImagePtr& targetImage,
                                                   const foundation::Color& color, double time) const;

private:
    MNTImageFiltersHandler() = default;
};
