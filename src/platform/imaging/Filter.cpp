#include "imaging/Filter.hpp"

#include <cstdio>
#include <mutex>
#include <set>

namespace imaging {

using foundation::Color;

using foundation::AffineTransform;
using foundation::Point;
using foundation::Rect;

namespace {

using Defaults = std::map<std::string, FilterValue>;

Vector4 vec(double x, double y, double z = 0, double w = 0) { return { x, y, z, w }; }

const std::map<std::string, Defaults>& table() {
    static const std::map<std::string, Defaults> t = {
        { "CISourceOverCompositing", {} },
        { "CIColorMatrix",
          { { "inputRVector", vec(1, 0, 0, 0) },
            { "inputGVector", vec(0, 1, 0, 0) },
            { "inputBVector", vec(0, 0, 1, 0) },
            { "inputAVector", vec(0, 0, 0, 1) },
            { "inputBiasVector", vec(0, 0, 0, 0) } } },
        { "CIColorControls", { { kInputSaturationKey, 1.0 }, { kInputBrightnessKey, 0.0 }, { kInputContrastKey, 1.0 } } },
        { "CIExposureAdjust", { { kInputEVKey, 0.0 } } },
        { "CIVibrance", { { kInputAmountKey, 0.0 } } },
        { "CIScreenBlendMode", {} },
        { "CIMultiplyBlendMode", {} },
        { "CIOverlayBlendMode", {} },
        { "CILightenBlendMode", {} },
        { "CIExclusionBlendMode", {} },
        { "CIBlendWithMask", {} },
        { "CIDisplacementDistortion", { { kInputScaleKey, 50.0 } } },
        { "CIBoxBlur", { { kInputRadiusKey, 10.0 } } },
        { "CIBloom", { { kInputRadiusKey, 10.0 }, { kInputIntensityKey, 0.5 } } },
        { "CIVignette", { { kInputRadiusKey, 1.0 }, { kInputIntensityKey, 0.0 } } },
        { "CILinearGradient",
          { { "inputPoint0", vec(0, 0) }, { "inputPoint1", vec(200, 200) }, { "inputColor0", Color::white() }, { "inputColor1", Color::black() } } },
        { "CIPixellate", { { kInputCenterKey, vec(150, 150) }, { kInputScaleKey, 8.0 } } },
        { "CIZoomBlur", { { kInputCenterKey, vec(150, 150) }, { kInputAmountKey, 20.0 } } },
        { "CIColorInvert", {} },
        { "CISepiaTone", { { kInputIntensityKey, 1.0 } } },
        { "CIColorPosterize", { { "inputLevels", 6.0 } } },
        { "CIColorMonochrome", { { kInputColorKey, Color { 0.6, 0.45, 0.3, 1 } }, { kInputIntensityKey, 1.0 } } },
        { "CIAffineTransform", { { kInputTransformKey, AffineTransform::identity() } } },
        { "CILanczosScaleTransform", { { kInputScaleKey, 1.0 }, { kInputAspectRatioKey, 1.0 } } },
        { "CICrop", { { "inputRectangle", vec(0, 0, 300, 300) } } },
        { "CIDissolveTransition", { { kInputTimeKey, 0.0 } } },
        { "CISwipeTransition",
          { { kInputExtentKey, vec(0, 0, 300, 300) },
            { kInputColorKey, Color::white() },
            { kInputTimeKey, 0.0 },
            { kInputAngleKey, 0.0 },
            { kInputWidthKey, 300.0 },
            { "inputOpacity", 0.0 } } },
        { "CIBarsSwipeTransition",
          { { kInputAngleKey, 3.14 }, { kInputWidthKey, 30.0 }, { "inputBarOffset", 10.0 }, { kInputTimeKey, 0.0 } } },
        { "CIFlashTransition",
          { { kInputCenterKey, vec(150, 150) },
            { kInputExtentKey, vec(0, 0, 300, 300) },
            { kInputColorKey, Color { 1, 0.8, 0.6, 1 } },
            { kInputTimeKey, 0.0 },
            { "inputMaxStriationRadius", 2.58 },
            { "inputStriationStrength", 0.5 },
            { "inputStriationContrast", 1.375 },
            { "inputFadeThreshold", 0.85 } } },
        { "CIRippleTransition",
          { { kInputCenterKey, vec(150, 150) },
            { kInputExtentKey, vec(0, 0, 300, 300) },
            { kInputTimeKey, 0.0 },
            { kInputWidthKey, 100.0 },
            { kInputScaleKey, 50.0 } } },
        { "CIPhotoEffectChrome", {} },
        { "CIPhotoEffectFade", {} },
        { "CIPhotoEffectInstant", {} },
        { "CIPhotoEffectMono", {} },
        { "CIPhotoEffectNoir", {} },
        { "CIPhotoEffectProcess", {} },
        { "CIPhotoEffectTonal", {} },
        { "CIPhotoEffectTransfer", {} },
    };
    return t;
}

void logUnknownOnce(const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard lock(mutex);
    if (logged.insert(name).second)
        std::fprintf(stderr, "imaging: unknown filter \"%s\", passing the image through\n", name.c_str());
}

Rect rectOf(const Vector4& v) { return Rect::make(v.x, v.y, v.z, v.w); }
Point pointOf(const Vector4& v) { return { v.x, v.y }; }

}  // namespace

Filter::Filter(std::string name) : m_name(std::move(name)) {
    m_known = table().count(m_name) > 0;
    setDefaults();
}

bool Filter::isKnownName(const std::string& name) { return table().count(name) > 0; }

std::vector<std::string> Filter::knownNames() {
    std::vector<std::string> names;
    for (auto& [name, defaults] : table())
        names.push_back(name);
    return names;
}

std::map<std::string, FilterValue> Filter::defaults(const std::string& name) {
    auto it = table().find(name);
    return it == table().end() ? Defaults {} : it->second;
}

void Filter::setDefaults() {
    // Images stay; every other input returns to its default.
    std::map<std::string, FilterValue> images;
    for (auto& [key, value] : m_values)
        if (std::holds_alternative<ImagePtr>(value))
            images.emplace(key, value);
    m_values = defaults(m_name);
    m_values.insert(images.begin(), images.end());
}

void Filter::setValue(const std::string& key, FilterValue value) { m_values[key] = std::move(value); }

std::optional<FilterValue> Filter::value(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

double Filter::number(const std::string& key, double fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    if (auto* d = std::get_if<double>(&it->second))
        return *d;
    return fallback;
}

Vector4 Filter::vector(const std::string& key, const Vector4& fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    if (auto* v = std::get_if<Vector4>(&it->second))
        return *v;
    return fallback;
}

Color Filter::color(const std::string& key, const Color& fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    if (auto* c = std::get_if<Color>(&it->second))
        return *c;
    return fallback;
}

ImagePtr Filter::image(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return nullptr;
    if (auto* i = std::get_if<ImagePtr>(&it->second))
        return *i;
    return nullptr;
}

ImagePtr Filter::outputImage() const {
    const std::string& n = m_name;
    ImagePtr in = image(kInputImageKey);
    if (!m_known) {
        logUnknownOnce(n);
        return in;
    }
    if (n == "CILinearGradient")
        return linearGradient(pointOf(vector("inputPoint0", {})), pointOf(vector("inputPoint1", { 200, 200 })),
                              color("inputColor0", Color::white()), color("inputColor1", Color::black()));
    if (!in)
        return nullptr;
    ImagePtr bg = image(kInputBackgroundImageKey);
    ImagePtr target = image(kInputTargetImageKey);
    double time = number(kInputTimeKey, 0);

    if (n == "CISourceOverCompositing")
        return bg ? sourceOver(in, bg) : nullptr;
    if (n == "CIScreenBlendMode")
        return bg ? screenBlend(in, bg) : nullptr;
    if (n == "CIMultiplyBlendMode")
        return bg ? multiplyBlend(in, bg) : nullptr;
    if (n == "CIOverlayBlendMode")
        return bg ? overlayBlend(in, bg) : nullptr;
    if (n == "CILightenBlendMode")
        return bg ? lightenBlend(in, bg) : nullptr;
    if (n == "CIExclusionBlendMode")
        return bg ? exclusionBlend(in, bg) : nullptr;
    if (n == "CIBlendWithMask") {
        ImagePtr mask = image(kInputMaskImageKey);
        return bg && mask ? blendWithMask(in, bg, mask) : nullptr;
    }
    if (n == "CIColorMatrix")
        return colorMatrix(in, vector("inputRVector", {}), vector("inputGVector", {}), vector("inputBVector", {}),
                           vector("inputAVector", {}), vector("inputBiasVector", {}));
    if (n == "CIColorControls")
        return colorControls(in, number(kInputSaturationKey, 1), number(kInputBrightnessKey, 0), number(kInputContrastKey, 1));
    if (n == "CIExposureAdjust")
        return exposureAdjust(in, number(kInputEVKey, 0));
    if (n == "CIVibrance")
        return vibrance(in, number(kInputAmountKey, 0));
    if (n == "CIDisplacementDistortion") {
        ImagePtr d = image("inputDisplacementImage");
        return d ? displacementDistortion(in, d, number(kInputScaleKey, 50)) : in;
    }
    if (n == "CIBoxBlur")
        return boxBlur(in, number(kInputRadiusKey, 10));
    if (n == "CIBloom")
        return bloom(in, number(kInputRadiusKey, 10), number(kInputIntensityKey, 0.5));
    if (n == "CIVignette")
        return vignette(in, number(kInputRadiusKey, 1), number(kInputIntensityKey, 0));
    if (n == "CIPixellate")
        return pixellate(in, pointOf(vector(kInputCenterKey, { 150, 150 })), number(kInputScaleKey, 8));
    if (n == "CIZoomBlur")
        return zoomBlur(in, pointOf(vector(kInputCenterKey, { 150, 150 })), number(kInputAmountKey, 20));
    if (n == "CIColorInvert")
        return colorInvert(in);
    if (n == "CISepiaTone")
        return sepiaTone(in, number(kInputIntensityKey, 1));
    if (n == "CIColorPosterize")
        return colorPosterize(in, number("inputLevels", 6));
    if (n == "CIColorMonochrome")
        return colorMonochrome(in, color(kInputColorKey, { 0.6, 0.45, 0.3, 1 }), number(kInputIntensityKey, 1));
    if (n == "CIAffineTransform") {
        auto it = m_values.find(kInputTransformKey);
        AffineTransform t;
        if (it != m_values.end())
            if (auto* v = std::get_if<AffineTransform>(&it->second))
                t = *v;
        return affineTransform(in, t);
    }
    if (n == "CILanczosScaleTransform")
        return lanczosScale(in, number(kInputScaleKey, 1), number(kInputAspectRatioKey, 1));
    if (n == "CICrop")
        return crop(in, rectOf(vector("inputRectangle", { 0, 0, 300, 300 })));
    if (n == "CIDissolveTransition")
        return target ? dissolveTransition(in, target, time) : nullptr;
    if (n == "CISwipeTransition") {
        if (!target)
            return nullptr;
        SwipeParameters p;
        p.extent = rectOf(vector(kInputExtentKey, { 0, 0, 300, 300 }));
        p.color = color(kInputColorKey, Color::white());
        p.time = time;
        p.angle = number(kInputAngleKey, 0);
        p.width = number(kInputWidthKey, 300);
        p.opacity = number("inputOpacity", 0);
        return swipeTransition(in, target, p);
    }
    if (n == "CIBarsSwipeTransition") {
        if (!target)
            return nullptr;
        BarsSwipeParameters p;
        p.angle = number(kInputAngleKey, 3.14);
        p.width = number(kInputWidthKey, 30);
        p.barOffset = number("inputBarOffset", 10);
        p.time = time;
        return barsSwipeTransition(in, target, p);
    }
    if (n == "CIFlashTransition") {
        if (!target)
            return nullptr;
        FlashParameters p;
        p.center = pointOf(vector(kInputCenterKey, { 150, 150 }));
        p.extent = rectOf(vector(kInputExtentKey, { 0, 0, 300, 300 }));
        p.color = color(kInputColorKey, { 1, 0.8, 0.6, 1 });
        p.time = time;
        p.maxStriationRadius = number("inputMaxStriationRadius", 2.58);
        p.striationStrength = number("inputStriationStrength", 0.5);
        p.striationContrast = number("inputStriationContrast", 1.375);
        p.fadeThreshold = number("inputFadeThreshold", 0.85);
        return flashTransition(in, target, p);
    }
    if (n == "CIRippleTransition") {
        if (!target)
            return nullptr;
        RippleParameters p;
        p.center = pointOf(vector(kInputCenterKey, { 150, 150 }));
        p.extent = rectOf(vector(kInputExtentKey, { 0, 0, 300, 300 }));
        p.shadingImage = image("inputShadingImage");
        p.time = time;
        p.width = number(kInputWidthKey, 100);
        p.scale = number(kInputScaleKey, 50);
        return rippleTransition(in, target, p);
    }
    static const std::map<std::string, PhotoEffect> effects = {
        { "CIPhotoEffectChrome", PhotoEffect::Chrome }, { "CIPhotoEffectFade", PhotoEffect::Fade },
        { "CIPhotoEffectInstant", PhotoEffect::Instant }, { "CIPhotoEffectMono", PhotoEffect::Mono },
        { "CIPhotoEffectNoir", PhotoEffect::Noir }, { "CIPhotoEffectProcess", PhotoEffect::Process },
        { "CIPhotoEffectTonal", PhotoEffect::Tonal }, { "CIPhotoEffectTransfer", PhotoEffect::Transfer },
    };
    auto e = effects.find(n);
    if (e != effects.end())
        return photoEffect(in, e->second);
    return in;
}

}  // namespace imaging
