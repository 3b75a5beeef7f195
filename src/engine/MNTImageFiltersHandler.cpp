/*
 * Builds the steps of the picture pipeline by translating each request into calls on the imaging
 * library. Adjustments, blends and simple effects are single calls with the unused parameters held
 * at neutral values. The larger transitions are composed: they dissolve the two pictures first,
 * then apply an effect whose strength rises to the middle of the transition and falls again.
 * Results are handed from one operation to the next as image pointers, and some operations return
 * null when a picture they need is null.
 */
#include "engine/MNTImageFiltersHandler.hpp"

#include <cmath>

#include "engine/CIImageExtensions.hpp"
#include "imaging/Filter.hpp"
#include "imaging/Filters.hpp"
#include "model/MNTVideoFilter.hpp"

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using foundation::Color;
using imaging::ImagePtr;

namespace {

// 0 at both ends of a transition, 1 at its midpoint.
double midpointWeight(double t) { return 1 - 2 * std::fabs(t - 0.5); }

}  // namespace

MNTImageFiltersHandler& MNTImageFiltersHandler::sharedManager() {
    // A function-local static is initialised once even when several threads arrive together. The
    // object is held by pointer, so no destructor runs at exit while a render thread might still
    // use it.
    static MNTImageFiltersHandler* shared = new MNTImageFiltersHandler();
    return *shared;
}

ImagePtr MNTImageFiltersHandler::applyBrightness(double value, const ImagePtr& image) const {
    // colorControls takes saturation, brightness and contrast in that order, with 1, 0 and 1 as
    // the neutral values. The three adjustments here differ only in which slot receives the value,
    // so keep the positions in step when editing them.
    return imaging::colorControls(image, 1, value, 1);
}

ImagePtr MNTImageFiltersHandler::applyContrast(double value, const ImagePtr& image) const {
    return imaging::colorControls(image, 1, 0, value);
}

ImagePtr MNTImageFiltersHandler::applySaturation(double value, const ImagePtr& image) const {
    return imaging::colorControls(image, value, 0, 1);
}

ImagePtr MNTImageFiltersHandler::applyExposure(double value, const ImagePtr& image) const {
    return imaging::exposureAdjust(image, value);
}

ImagePtr MNTImageFiltersHandler::applyVibrancy(double value, const ImagePtr& image) const {
    return imaging::vibrance(image, value);
}

ImagePtr MNTImageFiltersHandler::applyOpacity(double value, const ImagePtr& image) const {
    // The first three rows pass red, green and blue through, the fourth scales alpha and the last
    // adds nothing. A value of 0.5 turns an alpha of 0.8 into 0.4.
    return imaging::colorMatrix(image, { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, value }, { 0, 0, 0, 0 });
}

ImagePtr MNTImageFiltersHandler::darkenImage(const ImagePtr& image, double amount) const {
    // The amount is handed on as the exposure value with its sign unchanged, exactly as in
    // applyExposure.
    return imaging::exposureAdjust(image, amount);
}

ImagePtr MNTImageFiltersHandler::blackAndWhiteImage(const ImagePtr& image) const {
    // Saturation 0 removes the colour, while brightness and contrast stay neutral.
    return imaging::colorControls(image, 0, 0, 1);
}

ImagePtr MNTImageFiltersHandler::applyFilterWithName(const std::string& filterName, const ImagePtr& image) const {
    imaging::Filter filter(filterName);
    filter.setValue(imaging::kInputImageKey, image);
    return filter.outputImage();
}

ImagePtr MNTImageFiltersHandler::applyVideoFilter(const MNTVideoFilter& videoFilter, const ImagePtr& image) const {
    imaging::Filter filter(videoFilter.filterName());
    // Unlike applyFilterWithName, an unknown name gives null here, so the caller can tell that no
    // filter was applied.
    if (!filter.isKnown())
        return nullptr;
    filter.setValue(imaging::kInputImageKey, image);
    // Whole numbers are widened to double, so a stored 5 is set as 5.0. A property holding some
    // other type is skipped, and the filter is left without a value from the catalogue for that
    // key.
    for (auto& [key, value] : videoFilter.properties()) {
        if (auto i = std::get_if<int64_t>(&value))
            filter.setValue(key, static_cast<double>(*i));
        else if (auto d = std::get_if<double>(&value))
            filter.setValue(key, *d);
        else if (auto c = std::get_if<foundation::Color>(&value))
            filter.setValue(key, *c);
    }
    return filter.outputImage();
}

// In all the blends the first picture lies on top; swapping the arguments changes the result of
// those that are not symmetric, such as source-over and overlay.
ImagePtr MNTImageFiltersHandler::placeCIImage(const ImagePtr& fg, const ImagePtr& bg) const { return imaging::sourceOver(fg, bg); }
ImagePtr MNTImageFiltersHandler::screenBlendImage(const ImagePtr& fg, const ImagePtr& bg) const { return imaging::screenBlend(fg, bg); }
ImagePtr MNTImageFiltersHandler::multiplyBlendImage(const ImagePtr& fg, const ImagePtr& bg) const { return imaging::multiplyBlend(fg, bg); }
ImagePtr MNTImageFiltersHandler::overlayBlendImage(const ImagePtr& fg, const ImagePtr& bg) const { return imaging::overlayBlend(fg, bg); }
ImagePtr MNTImageFiltersHandler::exclusionBlendImage(const ImagePtr& fg, const ImagePtr& bg) const { return imaging::exclusionBlend(fg, bg); }
ImagePtr MNTImageFiltersHandler::lightenBlendImage(const ImagePtr& fg, const ImagePtr& bg) const { return imaging::lightenBlend(fg, bg); }

ImagePtr MNTImageFiltersHandler::alphaMaskBlendImage(const ImagePtr& fg, const ImagePtr& bg, const ImagePtr& mask) const {
    return imaging::blendWithMask(fg, bg, mask);
}

ImagePtr MNTImageFiltersHandler::scaleImage(const ImagePtr& image, double amount, int method) const {
    // The affine branch calls a method on the image, so null has to be caught first.
    if (!image)
        return nullptr;
    // An affine scale works about the origin, not the picture's centre: with amount 2, a picture
    // starting at x = 100 starts at x = 200 afterwards.
    if (method == 1)
        return image->transformed(foundation::AffineTransform::makeScale(amount, amount));
    return imaging::lanczosScale(image, amount, 1);
}

ImagePtr MNTImageFiltersHandler::applyDisplacementDistortionToImage(const ImagePtr& image, const ImagePtr& displacement,
                                                                    double scale) const {
    return imaging::displacementDistortion(image, displacement, scale);
}

ImagePtr MNTImageFiltersHandler::blurImage(const ImagePtr& image, double radius) const { return imaging::boxBlur(image, radius); }

ImagePtr MNTImageFiltersHandler::pixellateImage(const ImagePtr& image, const Point& center, double scale) const {
    return imaging::pixellate(image, center, scale);
}

ImagePtr MNTImageFiltersHandler::bloomImage(const ImagePtr& image, double radius, double intensity) const {
    return imaging::bloom(image, radius, intensity);
}

ImagePtr MNTImageFiltersHandler::applyVignetteToImage(const ImagePtr& image, double radius, double intensity) const {
    return imaging::vignette(image, radius, intensity);
}

ImagePtr MNTImageFiltersHandler::gradientBlendImage(const ImagePtr& image, const Point& start, const Point& end,
                                                    const Color& startColor, const Color& endColor, double intensity) const {
    if (!image)
        return nullptr;
    ImagePtr gradient = imaging::linearGradient(start, end, startColor, endColor);
    // The gradient is infinite; kept to the picture's extent so the result keeps its frame.
    if (!image->isInfinite())
        gradient = gradient->cropped(image->extent());
    // Intensity fades only the gradient, before the blend, so the picture keeps its own alpha. At
    // 0 the gradient is fully transparent.
    gradient = applyOpacity(intensity, gradient);
    return imaging::screenBlend(gradient, image);
}

ImagePtr MNTImageFiltersHandler::dissolveTransitionWithImage(const ImagePtr& image, const ImagePtr& target, double time) const {
    return imaging::dissolveTransition(image, target, time);
}

ImagePtr MNTImageFiltersHandler::swipeTransitionWithImage(const ImagePtr& image, const ImagePtr& target, double /*angle*/,
                                                          const Size& size, double time) const {
    imaging::SwipeParameters p;
    // The extent starts at 0, 0 and comes from the size passed in, not from the picture's own
    // extent. The width stays 100 for every size.
    p.extent = Rect::make(0, 0, size.width, size.height);
    p.width = 100;
    p.time = time;
    return imaging::swipeTransition(image, target, p);
}

ImagePtr MNTImageFiltersHandler::barsSwipeTransitionWithImage(const ImagePtr& image, const ImagePtr& target, double /*angle*/,
                                                              double /*width*/, double /*barOffset*/, double time) const {
    imaging::BarsSwipeParameters p;
    p.time = time;
    return imaging::barsSwipeTransition(image, target, p);
}

ImagePtr MNTImageFiltersHandler::flashTransitionWithImage(const ImagePtr& image, const ImagePtr& target, const Point& center,
                                                          const Size& /*extent*/, const Color& /*color*/, double time) const {
    imaging::FlashParameters p;
    p.center = center;
    p.time = time;
    return imaging::flashTransition(image, target, p);
}

ImagePtr MNTImageFiltersHandler::rippleTransitionWithImage(const ImagePtr& image, const ImagePtr& target, const Point& center,
                                                           double time) const {
    // The source's extent is read below, and a ripple needs both pictures, so either one missing
    // ends the call.
    if (!image || !target)
        return nullptr;
    imaging::RippleParameters p;
    p.center = center;
    p.time = time;
    const Rect& e = image->extent();
    // The shading picture is fully clear and matches the source's size. An infinite source has no
    // usable size, so an empty one is passed instead.
    p.shadingImage = CIImageExtensions::imageWithSize(e.isInfinite() ? Size {} : e.size, Color::clear());
    return imaging::rippleTransition(image, target, p);
}

ImagePtr MNTImageFiltersHandler::pixellateTransitionImage(const ImagePtr& image, const ImagePtr& target, const Point& center,
                                                          double time) const {
    // The dissolve comes first, so the blocks are formed from the mixed picture. At time 0.25 the
    // weight is 0.5 and the scale 25; the peak is 50 at time 0.5.
    return imaging::pixellate(dissolveTransitionWithImage(image, target, time), center, midpointWeight(time) * 50);
}

ImagePtr MNTImageFiltersHandler::blurTransitionImage(const ImagePtr& image, const ImagePtr& target, double time) const {
    // The radius follows the same rise and fall: 50 at time 0.25, 100 at time 0.5 and 0 at both
    // ends.
    return imaging::boxBlur(dissolveTransitionWithImage(image, target, time), midpointWeight(time) * 100);
}

ImagePtr MNTImageFiltersHandler::zoomBlurTransitionWithImage(const ImagePtr& image, const ImagePtr& target, const Point& center,
                                                             double time) const {
    return imaging::zoomBlur(dissolveTransitionWithImage(image, target, time), center, midpointWeight(time) * 100);
}

ImagePtr MNTImageFiltersHandler::colorFadeTransitionWithImage(const ImagePtr& image, const ImagePtr& target, const Color& color,
                                                              double time) const {
    if (!image)
        return nullptr;
    double opacity;
    ImagePtr background;
    // With a target, the background switches from source to target just after 0.5, where the
    // colour layer is at its strongest; an opaque colour hides the cut. At time 0.75 the colour
    // lies at half opacity over the target.
    if (target) {
        opacity = midpointWeight(time);
        background = time > 0.5 ? target : image;
    } else {
        // With a single picture the colour only fades away: opacity 0.8 at time 0.2, and 0 at time
        // 1.
        opacity = 1 - time;
        background = image;
    }
    const Rect& e = image->extent();
    // The colour layer takes its size from the source even while the target is the background. An
    // infinite source gives an empty size.
    ImagePtr solid = CIImageExtensions::imageWithSize(e.isInfinite() ? Size {} : e.size, color);
    return placeCIImage(applyOpacity(opacity, solid), background);
}
