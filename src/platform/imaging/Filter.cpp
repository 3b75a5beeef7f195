/*
 * Looks up an image operation by name in a fixed table and runs it on inputs held in a map from
 * key to value. A Filter starts with a copy of its table entry's defaults, callers overwrite or
 * add values, and outputImage wraps both maps in an Inputs reader that the entry's maker pulls
 * typed arguments from. Setting a value therefore computes nothing; missing images and mistyped
 * values only show their effect when the output is asked for. The table is constant once built, so
 * lookups take no lock, while the record of unknown names already logged is shared and guarded by
 * a mutex.
 */
#include "imaging/Filter.hpp"
#include "foundation/Log.hpp"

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
// Reads the vector as x, y, width, height, so vec(0, 0, 300, 300) is a 300 by 300 rectangle at the
// origin.
Rect rectOf(const Vector4& v) { return Rect::make(v.x, v.y, v.z, v.w); }
// z and w are dropped, which is why point defaults in the table give two numbers only.
Point pointOf(const Vector4& v) { return { v.x, v.y }; }

// A filter's inputs as its maker reads them: a value set with the wrong type reads as the default.
class Inputs {
public:
    // Keeps references, not copies: both maps must outlive the reader. It is meant to live for one
    // maker call.
    Inputs(const Defaults& values, const Defaults& defaults) : m_values(values), m_defaults(defaults) {}

    // Zero is the last resort, reached when neither map holds a number under the key. A key
    // misspelled in a maker thus reads as 0 without any error, so it has to match the table's
    // spelling exactly.
    double number(const std::string& key) const { return get<double>(key).value_or(0); }
    Vector4 vector(const std::string& key) const { return get<Vector4>(key).value_or(Vector4 {}); }
    Point point(const std::string& key) const { return pointOf(vector(key)); }
    Rect rect(const std::string& key) const { return rectOf(vector(key)); }
    Color color(const std::string& key) const { return get<Color>(key).value_or(Color {}); }
    AffineTransform transform(const std::string& key) const { return get<AffineTransform>(key).value_or(AffineTransform {}); }
    // The table gives no image defaults, so an unset image, or a key holding another type, comes
    // out as nullptr. Makers test for that.
    ImagePtr image(const std::string& key) const { return get<ImagePtr>(key).value_or(nullptr); }
    ImagePtr input() const { return image(kInputImageKey); }
    ImagePtr background() const { return image(kInputBackgroundImageKey); }
    ImagePtr target() const { return image(kInputTargetImageKey); }
    double time() const { return number(kInputTimeKey); }

private:
    template <typename T>
    std::optional<T> get(const std::string& key) const {
        // Tests that a value of type T was found, not what it is: a stored 0 or a null image
        // counts as found and hides the default.
        if (auto found = find<T>(m_values, key))
            return found;
        return find<T>(m_defaults, key);
    }
    template <typename T>
    static std::optional<T> find(const Defaults& map, const std::string& key) {
        auto it = map.find(key);
        if (it == map.end())
            return std::nullopt;
        // get_if gives null when the variant holds another type, which sends get on to the
        // defaults. With CIBoxBlur, a Vector4 stored under inputRadius is skipped here and the
        // radius reads as 10.
        if (auto* v = std::get_if<T>(&it->second))
            return *v;
        return std::nullopt;
    }

    const Defaults& m_values;
    const Defaults& m_defaults;
};

using Maker = ImagePtr (*)(const Inputs&);

// One row of the table. It is an aggregate filled in the order defaults, make, needsInputImage, so
// reordering the members breaks the table's initialisers.
struct FilterEntry {
    Defaults defaults;
    // A plain function pointer, so the table's lambdas can't capture anything; whatever varies
    // between makers has to come from Inputs or from a template argument.
    Maker make;
    // Most filters give no image without an input image; a generator needs none.
    bool needsInputImage { true };
};

// A two-image blend: none without the background.
template <ImagePtr (*blend)(const ImagePtr&, const ImagePtr&)>
ImagePtr blendMaker(const Inputs& in) {
    // Only the background is tested, because outputImage has already turned away a missing input
    // image.
    ImagePtr background = in.background();
    return background ? blend(in.input(), background) : nullptr;
}

// The effect is a template argument because a Maker has no room for extra data; each effect gets
// its own function.
template <PhotoEffect effect>
ImagePtr photoEffectMaker(const Inputs& in) {
    return photoEffect(in.input(), effect);
}

// Sets every field, so the defaults written in SwipeParameters never reach a named filter; the
// table's defaults do. The other transition makers work the same way, so a changed default has to
// be edited in both places to keep the two routes equal.
ImagePtr swipeMaker(const Inputs& in) {
    SwipeParameters p;
    p.extent = in.rect(kInputExtentKey);
    p.color = in.color(kInputColorKey);
    p.time = in.time();
    p.angle = in.number(kInputAngleKey);
    p.width = in.number(kInputWidthKey);
    p.opacity = in.number("inputOpacity");
    return swipeTransition(in.input(), in.target(), p);
}

ImagePtr barsSwipeMaker(const Inputs& in) {
    BarsSwipeParameters p;
    p.angle = in.number(kInputAngleKey);
    p.width = in.number(kInputWidthKey);
    p.barOffset = in.number("inputBarOffset");
    p.time = in.time();
    return barsSwipeTransition(in.input(), in.target(), p);
}

ImagePtr flashMaker(const Inputs& in) {
    FlashParameters p;
    p.center = in.point(kInputCenterKey);
    p.extent = in.rect(kInputExtentKey);
    p.color = in.color(kInputColorKey);
    p.time = in.time();
    p.maxStriationRadius = in.number("inputMaxStriationRadius");
    p.striationStrength = in.number("inputStriationStrength");
    p.striationContrast = in.number("inputStriationContrast");
    p.fadeThreshold = in.number("inputFadeThreshold");
    return flashTransition(in.input(), in.target(), p);
}

ImagePtr rippleMaker(const Inputs& in) {
    RippleParameters p;
    p.center = in.point(kInputCenterKey);
    p.extent = in.rect(kInputExtentKey);
    // Optional, unlike the target: null is passed on and means no shading.
    p.shadingImage = in.image("inputShadingImage");
    p.time = in.time();
    p.width = in.number(kInputWidthKey);
    p.scale = in.number(kInputScaleKey);
    return rippleTransition(in.input(), in.target(), p);
}

// A transition: none without the target image.
template <Maker make>
ImagePtr transitionMaker(const Inputs& in) {
    // Runs before the wrapped maker, so the transition makers can use the target without testing
    // it themselves.
    return in.target() ? make(in) : nullptr;
}

// Gives dissolveTransition the Maker signature so that transitionMaker can wrap it with the target
// check.
ImagePtr dissolveMaker(const Inputs& in) { return dissolveTransition(in.input(), in.target(), in.time()); }

// Every filter the pipeline knows: its name, its inputs' defaults and how its image is made.
const std::map<std::string, FilterEntry>& table() {
    // Built on the first call, which C++ makes safe between threads, and never changed afterwards.
    // Each default must have the type its maker asks for, or it reads as zero or an empty value. A
    // row that leaves out the last member needs an input image; CILinearGradient passes false
    // because it draws from its points and colours alone.
    static const std::map<std::string, FilterEntry> t = {
        { "CISourceOverCompositing", { {}, blendMaker<sourceOver> } },
        { "CIColorMatrix",
          { { { "inputRVector", vec(1, 0, 0, 0) },
              { "inputGVector", vec(0, 1, 0, 0) },
              { "inputBVector", vec(0, 0, 1, 0) },
              { "inputAVector", vec(0, 0, 0, 1) },
              { "inputBiasVector", vec(0, 0, 0, 0) } },
            [](const Inputs& in) {
                // The default vectors form the identity, so each can be set by itself: changing
                // only inputBiasVector to (0.1, 0, 0, 0) adds 0.1 to red and leaves the other
                // channels as they were.
                return colorMatrix(in.input(), in.vector("inputRVector"), in.vector("inputGVector"), in.vector("inputBVector"),
                                   in.vector("inputAVector"), in.vector("inputBiasVector"));
            } } },
        { "CIColorControls",
          { { { kInputSaturationKey, 1.0 }, { kInputBrightnessKey, 0.0 }, { kInputContrastKey, 1.0 } },
            [](const Inputs& in) {
                return colorControls(in.input(), in.number(kInputSaturationKey), in.number(kInputBrightnessKey), in.number(kInputContrastKey));
            } } },
        { "CIExposureAdjust", { { { kInputEVKey, 0.0 } }, [](const Inputs& in) { return exposureAdjust(in.input(), in.number(kInputEVKey)); } } },
        { "CIVibrance", { { { kInputAmountKey, 0.0 } }, [](const Inputs& in) { return vibrance(in.input(), in.number(kInputAmountKey)); } } },
        { "CIScreenBlendMode", { {}, blendMaker<screenBlend> } },
        { "CIMultiplyBlendMode", { {}, blendMaker<multiplyBlend> } },
        { "CIOverlayBlendMode", { {}, blendMaker<overlayBlend> } },
        { "CILightenBlendMode", { {}, blendMaker<lightenBlend> } },
        { "CIExclusionBlendMode", { {}, blendMaker<exclusionBlend> } },
        { "CIBlendWithMask",
          { {},
            [](const Inputs& in) {
                ImagePtr background = in.background(), mask = in.image(kInputMaskImageKey);
                // Both images are required; with either one missing there is no output, not the
                // bare foreground.
                return background && mask ? blendWithMask(in.input(), background, mask) : nullptr;
            } } },
        { "CIDisplacementDistortion",
          { { { kInputScaleKey, 50.0 } },
            [](const Inputs& in) {
                // Without a displacement image the input passes through.
                ImagePtr displacement = in.image("inputDisplacementImage");
                return displacement ? displacementDistortion(in.input(), displacement, in.number(kInputScaleKey)) : in.input();
            } } },
        { "CIBoxBlur", { { { kInputRadiusKey, 10.0 } }, [](const Inputs& in) { return boxBlur(in.input(), in.number(kInputRadiusKey)); } } },
        { "CIBloom",
          { { { kInputRadiusKey, 10.0 }, { kInputIntensityKey, 0.5 } },
            [](const Inputs& in) { return bloom(in.input(), in.number(kInputRadiusKey), in.number(kInputIntensityKey)); } } },
        { "CIVignette",
          { { { kInputRadiusKey, 1.0 }, { kInputIntensityKey, 0.0 } },
            [](const Inputs& in) { return vignette(in.input(), in.number(kInputRadiusKey), in.number(kInputIntensityKey)); } } },
        { "CILinearGradient",
          { { { "inputPoint0", vec(0, 0) }, { "inputPoint1", vec(200, 200) }, { "inputColor0", Color::white() }, { "inputColor1", Color::black() } },
            [](const Inputs& in) { return linearGradient(in.point("inputPoint0"), in.point("inputPoint1"), in.color("inputColor0"), in.color("inputColor1")); },
            false } },
        { "CIPixellate",
          { { { kInputCenterKey, vec(150, 150) }, { kInputScaleKey, 8.0 } },
            [](const Inputs& in) { return pixellate(in.input(), in.point(kInputCenterKey), in.number(kInputScaleKey)); } } },
        { "CIZoomBlur",
          { { { kInputCenterKey, vec(150, 150) }, { kInputAmountKey, 20.0 } },
            [](const Inputs& in) { return zoomBlur(in.input(), in.point(kInputCenterKey), in.number(kInputAmountKey)); } } },
        { "CIColorInvert", { {}, [](const Inputs& in) { return colorInvert(in.input()); } } },
        { "CISepiaTone", { { { kInputIntensityKey, 1.0 } }, [](const Inputs& in) { return sepiaTone(in.input(), in.number(kInputIntensityKey)); } } },
        { "CIColorPosterize", { { { "inputLevels", 6.0 } }, [](const Inputs& in) { return colorPosterize(in.input(), in.number("inputLevels")); } } },
        { "CIColorMonochrome",
          { { { kInputColorKey, Color { 0.6, 0.45, 0.3, 1 } }, { kInputIntensityKey, 1.0 } },
            [](const Inputs& in) { return colorMonochrome(in.input(), in.color(kInputColorKey), in.number(kInputIntensityKey)); } } },
        { "CIAffineTransform",
          { { { kInputTransformKey, AffineTransform::identity() } },
            [](const Inputs& in) { return affineTransform(in.input(), in.transform(kInputTransformKey)); } } },
        { "CILanczosScaleTransform",
          { { { kInputScaleKey, 1.0 }, { kInputAspectRatioKey, 1.0 } },
            [](const Inputs& in) { return lanczosScale(in.input(), in.number(kInputScaleKey), in.number(kInputAspectRatioKey)); } } },
        { "CICrop", { { { "inputRectangle", vec(0, 0, 300, 300) } }, [](const Inputs& in) { return crop(in.input(), in.rect("inputRectangle")); } } },
        { "CIDissolveTransition", { { { kInputTimeKey, 0.0 } }, transitionMaker<dissolveMaker> } },
        { "CISwipeTransition",
          { { { kInputExtentKey, vec(0, 0, 300, 300) },
              { kInputColorKey, Color::white() },
              { kInputTimeKey, 0.0 },
              { kInputAngleKey, 0.0 },
              { kInputWidthKey, 300.0 },
              { "inputOpacity", 0.0 } },
            transitionMaker<swipeMaker> } },
        { "CIBarsSwipeTransition",
          { { { kInputAngleKey, 3.14 }, { kInputWidthKey, 30.0 }, { "inputBarOffset", 10.0 }, { kInputTimeKey, 0.0 } }, transitionMaker<barsSwipeMaker> } },
        { "CIFlashTransition",
          { { { kInputCenterKey, vec(150, 150) },
              { kInputExtentKey, vec(0, 0, 300, 300) },
              { kInputColorKey, Color { 1, 0.8, 0.6, 1 } },
              { kInputTimeKey, 0.0 },
              { "inputMaxStriationRadius", 2.58 },
              { "inputStriationStrength", 0.5 },
              { "inputStriationContrast", 1.375 },
              { "inputFadeThreshold", 0.85 } },
            transitionMaker<flashMaker> } },
        { "CIRippleTransition",
          { { { kInputCenterKey, vec(150, 150) },
              { kInputExtentKey, vec(0, 0, 300, 300) },
              { kInputTimeKey, 0.0 },
              { kInputWidthKey, 100.0 },
              { kInputScaleKey, 50.0 } },
            transitionMaker<rippleMaker> } },
        { "CIPhotoEffectChrome", { {}, photoEffectMaker<PhotoEffect::Chrome> } },
        { "CIPhotoEffectFade", { {}, photoEffectMaker<PhotoEffect::Fade> } },
        { "CIPhotoEffectInstant", { {}, photoEffectMaker<PhotoEffect::Instant> } },
        { "CIPhotoEffectMono", { {}, photoEffectMaker<PhotoEffect::Mono> } },
        { "CIPhotoEffectNoir", { {}, photoEffectMaker<PhotoEffect::Noir> } },
        { "CIPhotoEffectProcess", { {}, photoEffectMaker<PhotoEffect::Process> } },
        { "CIPhotoEffectTonal", { {}, photoEffectMaker<PhotoEffect::Tonal> } },
        { "CIPhotoEffectTransfer", { {}, photoEffectMaker<PhotoEffect::Transfer> } },
    };
    return t;
}

const FilterEntry* entryNamed(const std::string& name) {
    auto it = table().find(name);
    // The pointer leads into the static table, so callers may keep it without owning or freeing
    // it.
    return it == table().end() ? nullptr : &it->second;
}

void logUnknownOnce(const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    // Held through the log call as well, so the logging code must not come back into this
    // function.
    std::lock_guard lock(mutex);
    // insert reports true only when the name was not yet in the set, so later filters with the
    // same unknown name stay quiet.
    if (logged.insert(name).second)
        foundation::logFormat("imaging: unknown filter \"%s\", passing the image through", name.c_str());
}

}  // namespace

Filter::Filter(std::string name) : m_name(std::move(name)) {
    // Reads m_name, since the parameter has been moved from by now. The answer can be stored
    // because the table never changes.
    m_known = entryNamed(m_name) != nullptr;
    setDefaults();
}

bool Filter::isKnownName(const std::string& name) { return entryNamed(name) != nullptr; }

// Names come out in sorted order, as the map keeps them, not in the order the table lists them.
std::vector<std::string> Filter::knownNames() {
    std::vector<std::string> names;
    for (auto& [name, entry] : table())
        names.push_back(name);
    return names;
}

// Returns a copy the caller may change. An empty map does not prove the name unknown:
// CIColorInvert has no defaults either, so isKnownName is the test for that.
std::map<std::string, FilterValue> Filter::defaults(const std::string& name) {
    const FilterEntry* entry = entryNamed(name);
    return entry ? entry->defaults : Defaults {};
}

void Filter::setDefaults() {
    // Images stay; every other input returns to its default.
    std::map<std::string, FilterValue> images;
    for (auto& [key, value] : m_values)
        if (std::holds_alternative<ImagePtr>(value))
            images.emplace(key, value);
    // Replaces the whole map, so non-image values under keys the filter doesn't use disappear too.
    // The images had to be collected before this.
    m_values = defaults(m_name);
    // insert never overwrites, so a default wins over an image stored under the same key: an image
    // put under inputRadius of CIBoxBlur is dropped and 10 stays.
    m_values.insert(images.begin(), images.end());
}

// Neither key nor type is checked. A value of the wrong type is kept and value() returns it,
// though outputImage then works with the default.
void Filter::setValue(const std::string& key, FilterValue value) { m_values[key] = std::move(value); }

std::optional<FilterValue> Filter::value(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

// Looks the entry up again by name, then lets its maker read the current values. A null result can
// come from the check below or from a maker that lacks its background, mask or target.
ImagePtr Filter::outputImage() const {
    const FilterEntry* entry = entryNamed(m_name);
    if (!entry) {
        logUnknownOnce(m_name);
        // The empty defaults map is a temporary that lasts until the end of this statement, long
        // enough because input() returns its own ImagePtr. The result is null if no input image
        // was set.
        return Inputs(m_values, {}).input();
    }
    // m_values already began as a copy of these defaults; passing them again matters when a value
    // was since replaced by one of another type.
    Inputs inputs(m_values, entry->defaults);
    // Makers rely on this check and pass in.input() on without testing it.
    if (entry->needsInputImage && !inputs.input())
        return nullptr;
    return entry->make(inputs);
}

}  // namespace imaging
