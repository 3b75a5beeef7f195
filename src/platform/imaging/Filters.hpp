#pragma once
// The image operations, one function per filter. Each returns a new lazy image and is safe to
// call from any thread. Parameters mean what the matching named filter's inputs mean (see
// Filter.hpp for the names and the defaults). Colour operations work on premultiplied pixels;
// where a formula is defined on straight colour, it is applied to the unpremultiplied colour.
#include "foundation/Geometry.hpp"
#include "foundation/Color.hpp"
#include "imaging/Image.hpp"

namespace imaging {

struct Vector4 {
    double x { 0 }, y { 0 }, z { 0 }, w { 0 };
    bool operator==(const Vector4&) const = default;
};

// Compositing and blend modes (foreground over background; extents are united).
ImagePtr sourceOver(const ImagePtr& foreground, const ImagePtr& background);
ImagePtr screenBlend(const ImagePtr& foreground, const ImagePtr& background);
ImagePtr multiplyBlend(const ImagePtr& foreground, const ImagePtr& background);
ImagePtr overlayBlend(const ImagePtr& foreground, const ImagePtr& background);
ImagePtr lightenBlend(const ImagePtr& foreground, const ImagePtr& background);
ImagePtr exclusionBlend(const ImagePtr& foreground, const ImagePtr& background);
// Where the mask's green is 1 the foreground shows, where it is 0 the background.
ImagePtr blendWithMask(const ImagePtr& foreground, const ImagePtr& background, const ImagePtr& mask);

// Colour. Consecutive linear colour steps are merged into one matrix.
// out = (r·R + g·G + b·B + a·A + bias) on straight colour, per output channel vector.
ImagePtr colorMatrix(const ImagePtr& image, const Vector4& red, const Vector4& green, const Vector4& blue,
                     const Vector4& alpha, const Vector4& bias);
// Multiplies every component (alpha included) by the factor: the alpha vector (0, 0, 0, factor).
ImagePtr multiplyAlpha(const ImagePtr& image, double factor);
ImagePtr colorControls(const ImagePtr& image, double saturation, double brightness, double contrast);
ImagePtr exposureAdjust(const ImagePtr& image, double ev);
ImagePtr vibrance(const ImagePtr& image, double amount);
ImagePtr colorInvert(const ImagePtr& image);
ImagePtr sepiaTone(const ImagePtr& image, double intensity);
ImagePtr colorPosterize(const ImagePtr& image, double levels);
ImagePtr colorMonochrome(const ImagePtr& image, const foundation::Color& color, double intensity);
ImagePtr vignette(const ImagePtr& image, double radius, double intensity);

enum class PhotoEffect { Chrome = 1, Fade, Instant, Mono, Noir, Process, Tonal, Transfer };
ImagePtr photoEffect(const ImagePtr& image, PhotoEffect effect);

// Generators (infinite extent).
ImagePtr linearGradient(const foundation::Point& point0, const foundation::Point& point1, const foundation::Color& color0,
                        const foundation::Color& color1);

// Geometry.
ImagePtr affineTransform(const ImagePtr& image, const foundation::AffineTransform& transform);
ImagePtr lanczosScale(const ImagePtr& image, double scale, double aspectRatio = 1);
ImagePtr crop(const ImagePtr& image, const foundation::Rect& rect);

// Neighbourhood effects.
ImagePtr boxBlur(const ImagePtr& image, double radius);
ImagePtr bloom(const ImagePtr& image, double radius, double intensity);
ImagePtr pixellate(const ImagePtr& image, const foundation::Point& center, double scale);
ImagePtr zoomBlur(const ImagePtr& image, const foundation::Point& center, double amount);
ImagePtr displacementDistortion(const ImagePtr& image, const ImagePtr& displacement, double scale);

// Transitions: time 0 shows the source, 1 the target.
ImagePtr dissolveTransition(const ImagePtr& source, const ImagePtr& target, double time);

struct SwipeParameters {
    foundation::Rect extent { foundation::Rect::make(0, 0, 300, 300) };
    foundation::Color color { foundation::Color::white() };
    double time { 0 };
    double angle { 0 };
    double width { 300 };
    double opacity { 0 };
};
ImagePtr swipeTransition(const ImagePtr& source, const ImagePtr& target, const SwipeParameters& parameters);

struct BarsSwipeParameters {
    double angle { 3.14 };
    double width { 30 };
    double barOffset { 10 };
    double time { 0 };
};
ImagePtr barsSwipeTransition(const ImagePtr& source, const ImagePtr& target, const BarsSwipeParameters& parameters);

struct FlashParameters {
    foundation::Point center { 150, 150 };
    foundation::Rect extent { foundation::Rect::make(0, 0, 300, 300) };
    foundation::Color color { 1, 0.8, 0.6, 1 };
    double time { 0 };
    double maxStriationRadius { 2.58 };
    double striationStrength { 0.5 };
    double striationContrast { 1.375 };
    double fadeThreshold { 0.85 };
};
ImagePtr flashTransition(const ImagePtr& source, const ImagePtr& target, const FlashParameters& parameters);

struct RippleParameters {
    foundation::Point center { 150, 150 };
    foundation::Rect extent { foundation::Rect::make(0, 0, 300, 300) };
    ImagePtr shadingImage;  // none: no shading
    double time { 0 };
    double width { 100 };
    double scale { 50 };
};
ImagePtr rippleTransition(const ImagePtr& source, const ImagePtr& target, const RippleParameters& parameters);

}  // namespace imaging
