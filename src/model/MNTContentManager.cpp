/*
 * Supplies the app's selectable content by walking constant tables and copying each row into a
 * newly allocated model object, so callers can change what they receive without touching the
 * tables. Table order is result order throughout. Canvas ratios take another path: they are read
 * from a JSON resource, where bad entries are skipped or left partly filled instead of failing the
 * whole list. The name lookups are linear searches that fall back to null or 0. The two
 * completion-style getters differ in timing: fonts are delivered through the main queue,
 * transitions inside the call.
 */
#include "model/MNTContentManager.hpp"

#include <nlohmann/json.hpp>

#include "draw/Image.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/NRVUtilities.hpp"

namespace {

struct FontEntry {
    const char* name;
    const char* postScriptName;
    double listingSize;
};

// The shown name and the PostScript name can be unrelated, as with "Paradise" and "Edo", so a face
// has to be looked up by its PostScript name.
constexpr FontEntry kFonts[] = {
    { "Amatic", "Amatic-Bold", 24 },
    { "Bebas", "BebasNeueBold", 24 },
    { "Bebas Thin", "BebasNeueLight", 24 },
    { "ChunkFive", "Chunkfive", 21 },
    { "EXO", "Exo-Regular", 24 },
    { "Great Vibes", "GreatVibes-Regular", 24 },
    { "OpenSans", "OpenSans", 24 },
    { "Raleway", "Raleway-Black", 24 },
    { "Capture", "Captureit", 24 },
    { "Impact", "ImpactLabel", 24 },
    { "LEAGUE GOTHIC", "LeagueGothic-Italic", 30 },
    { "Typewriter", "MomsTypewriter", 18 },
    { "Monoton", "Monoton-Regular", 18 },
    { "Norwester", "Norwester-Regular", 24 },
    { "Pacifico", "Pacifico", 24 },
    { "Palitoon", "Palitoon-Regular", 30 },
    { "Marker", "PermanentMarker", 24 },
    { "Playfair", "PlayfairDisplay-Regular", 24 },
    { "Raleway Thin", "Raleway-Thin", 24 },
    { "Spicy Rice", "SpicyRice-Regular", 24 },
    { "Top Secret", "TopSecret-Bold", 24 },
    { "Komika", "KomikaAxis", 24 },
    { "Pricedown", "Pricedown", 24 },
    { "Paradise", "Edo", 24 },
    { "Desyrel", "Desyrel", 24 },
    { "Molot", "Molot", 24 },
    { "Gagalin", "Gagalin", 24 },
    { "Movie Letters", "MovieLetters", 30 },
    { "Christmas", "MountainsofChristmas-Regular", 24 },
    { "Star Wars", "DistantGalaxy", 18 },
    { "STAR TREK", "Trek-Classic-Credits", 24 },
    { "Battlestar", "Battlestar", 24 },
    { "TRANSFORMERS", "SFTransRobotics-BoldItalic", 24 },
    { "MISSION IMPOSSIBLE", "Impossible", 24 },
    { "Godfather", "Godfather", 30 },
    { "Terminator", "TerminatorRealNFI", 24 },
    { "Sincity", "SinCity-Regular", 15 },
    { "HarryPotter", "HarryP", 24 },
};

// Six hex digits without a leading "#", in either letter case. Position is the swatch's index in
// getColors, so inserting a row in the middle shifts the later ones.
constexpr const char* kPalette[] = {
    "000000", "FFFFFF", "cccccc", "999999", "424055", "c92a2e", "c90003", "970002",
    "650001", "f5e109", "fecf09", "fd9907", "ca6523", "986728", "653201", "cdd007",
    "9a9c03", "7bd104", "699d02", "366901", "6bcdcd", "1497d1", "075ed3", "30279f",
    "abbbdd", "fbaac8", "e6418a", "96229e", "64249f", "daca8f", "fcdfe1", "e75177",
    "654641", "2f455d", "0078ad", "924565", "54415f", "8a704d", "366378", "facdd0",
    "5a4739", "727155", "88697b", "61bfdb", "bca68e", "5c8158", "6da7bf", "999647",
    "d1c4b1", "e4a146", "cee0f4", "fed559", "fff9e9", "ae4a32", "99c1c3", "f38725",
    "b93d48", "8db173", "ef6a47", "9a3034", "cfce95", "ca1d30", "803f43", "ffde99",
};

// The flag is false only for "None" and "Fade"; the other rows need a video clip on both sides.
struct TransitionEntry {
    const char* name;
    const char* imageName;
    bool needsToBeBetweenTwoVideoClips;
};

constexpr TransitionEntry kTransitions[] = {
    { "None", "NoTransitionIcon", false },
    { "Fade", "FadeTransitionIcon", false },
    { "Dissolve", "AddTranxIcon", true },
    { "Swipe", "SwipeTransitionIcon", true },
    { "Bars", "BarsTransitionIcon", true },
    { "Flash", "FlashTransitionIcon", true },
    { "Ripple", "RippleTransitionIcon", true },
    { "Pixellate", "PixellateTransitionIcon", true },
    { "Blur", "BlurTransitionIcon", true },
    { "Zoom", "ZoomTransitionIcon", true },
};

// One row per animation kind, pairing what is shown with the MNTClipAnimation code that is stored
// in the type object.
struct AnimationEntry {
    const char* name;
    const char* imageName;  // none for "None"
    int32_t animation;
};

constexpr AnimationEntry kAnimations[] = {
    { "None", nullptr, MNTClipAnimationNone },
    { "Fade", "TextFadeIcon", MNTClipAnimationFade },
    { "Scale Up", "TextScaleUpIcon", MNTClipAnimationScaleUp },
    { "Scale Down", "TextScaleDownIcon", MNTClipAnimationScaleDown },
    { "Slide Left", "TextSlideLeftIcon", MNTClipAnimationSlideLeft },
    { "Slide Right", "TextSlideRightIcon", MNTClipAnimationSlideRight },
    { "Slide Up", "TextSlideUpIcon", MNTClipAnimationSlideUp },
    { "Slide Down", "TextSlideDownIcon", MNTClipAnimationSlideDown },
};

// The first argument is the name for display, the second the image filter's identifier, which
// getFilterWithFilterName matches. Filters without settings get an empty property set.
std::shared_ptr<MNTVideoFilter> makeFilter(const char* name, const char* filterName, MNTFilterProperties properties = {}) {
    auto filter = std::make_shared<MNTVideoFilter>();
    filter->setName(name);
    filter->setFilterName(filterName);
    filter->setProperties(std::move(properties));
    return filter;
}

// A picture of the resources' "images" folder (PNG), or none.
std::shared_ptr<const draw::Image> resourceImageNamed(const std::string& name) {
    // The name comes from file data and is spliced into a path, so it is checked before any path
    // is built. Since ".png" is appended below, the name must come without an extension: "a.png"
    // would look for "a.png.png". A refused name and a picture that fails to load both give null.
    if (!foundation::files::isSafeFileName(name))
        return nullptr;
    auto image = draw::loadImageFile(foundation::paths::resourcePath("images/" + name + ".png"));
    return image ? image.value() : nullptr;
}

}  // namespace

// A list of exclusions compared as whole strings: "iPhone6,1" is refused, but "iPhone6,10" would
// pass. A model not listed, even an empty one, counts as supported.
bool MNTContentManager::is60fpsSupportedOnDeviceModel(const std::string& model) {
    for (const char* slow : { "i386", "x86_64", "iPhone6,1", "iPhone6,2", "iPod7,1" })
        if (model == slow)
            return false;
    return true;
}

std::string MNTContentManager::currentDeviceModel() {
    // A desktop, not the machine's architecture (which the list counts as a simulator).
    return nrv_machineIdentifier();
}

bool MNTContentManager::is60fpsSupportedOnCurrentDevice() {
    return is60fpsSupportedOnDeviceModel(currentDeviceModel());
}

std::vector<std::shared_ptr<MNTCanvasRatio>> MNTContentManager::canvasRatios() {
    return canvasRatiosFromFile(foundation::paths::resourcePath("CropRatios.json"));
}

// Each JSON object yields one ratio even when its fields are missing or of the wrong type; other
// entries are skipped. For example, [{"Name":"Square","Ratio":[1,1]}, 5, {}] gives two ratios, the
// second with no name set and no units.
std::vector<std::shared_ptr<MNTCanvasRatio>> MNTContentManager::canvasRatiosFromFile(const std::string& path) {
    std::vector<std::shared_ptr<MNTCanvasRatio>> ratios;
    auto bytes = foundation::files::readFile(path, 1 << 20);
    if (!bytes)
        return ratios;
    // With exceptions turned off, malformed text gives a discarded value, which is not an array.
    // The single check below therefore covers both bad syntax and a top level of another kind.
    auto json = nlohmann::json::parse(bytes.value(), nullptr, false);
    if (!json.is_array())
        return ratios;
    for (const auto& entry : json) {
        if (!entry.is_object())
            continue;
        auto ratio = std::make_shared<MNTCanvasRatio>();
        // The type is tested before get, because get throws on a mismatch even though parsing was
        // told not to throw.
        if (auto name = entry.find("Name"); name != entry.end() && name->is_string())
            ratio->setName(name->get<std::string>());
        if (auto icon = entry.find("ThumbnailImageName"); icon != entry.end() && icon->is_string())
            ratio->setImage(resourceImageNamed(icon->get<std::string>()));
        // Elements that are not numbers are dropped and later ones move up, so [16, "x", 9]
        // becomes 16, 9. With fewer than two positive units left, MNTConstants treats the ratio as
        // square.
        std::vector<double> units;
        if (auto list = entry.find("Ratio"); list != entry.end() && list->is_array())
            for (const auto& unit : *list)
                if (unit.is_number())
                    units.push_back(unit.get<double>());
        ratio->setRatioUnitsArray(std::move(units));
        ratios.push_back(std::move(ratio));
    }
    return ratios;
}

std::vector<std::shared_ptr<MNTFont>> MNTContentManager::fonts() {
    std::vector<std::shared_ptr<MNTFont>> list;
    for (const auto& entry : kFonts) {
        auto font = std::make_shared<MNTFont>();
        font->setName(entry.name);
        font->setPostScriptName(entry.postScriptName);
        font->setListingSize(entry.listingSize);
        list.push_back(std::move(font));
    }
    return list;
}

// The list is built on the caller's thread; only its delivery waits for the main queue.
void MNTContentManager::getFontsWithCompletionBlock(std::function<void(std::vector<std::shared_ptr<MNTFont>>)> completion) {
    auto list = fonts();
    // The lambda is mutable so that the captured list can be moved into the completion; a const
    // capture would be copied. An empty completion is tested only when the block runs, so it still
    // queues one.
    foundation::dispatch::asyncMain([completion = std::move(completion), list = std::move(list)]() mutable {
        if (completion)
            completion(std::move(list));
    });
}

// Property values keep their type: the vignette radius is a 64-bit integer, the other numbers are
// doubles, and "inputColor" is a colour. Code that reads the properties has to handle all three.
std::vector<std::shared_ptr<MNTVideoFilter>> MNTContentManager::getFilters() {
    return {
        makeFilter("No-Filter", "None"),
        makeFilter("Instant", "CIPhotoEffectInstant"),
        makeFilter("Fade", "CIPhotoEffectFade"),
        makeFilter("Noir", "CIPhotoEffectNoir"),
        makeFilter("Transfer", "CIPhotoEffectTransfer"),
        makeFilter("Chrome", "CIPhotoEffectChrome"),
        makeFilter("Tonal", "CIPhotoEffectTonal"),
        makeFilter("Process", "CIPhotoEffectProcess"),
        makeFilter("Vignette", "CIVignette", { { "inputRadius", int64_t { 70 } }, { "inputIntensity", 1.0 } }),
        makeFilter("Sepia", "CISepiaTone", { { "inputIntensity", 1.0 } }),
        makeFilter("Posterize", "CIColorPosterize", { { "inputLevels", 6.0 } }),
        makeFilter("Matrix", "CIColorMonochrome",
            { { "inputColor", foundation::Color { 0, 1, 0, 0.5 } }, { "inputIntensity", 0.4 } }),
    };
}

// Matches the identifier, not the shown name: "CISepiaTone" finds the sepia entry, "Sepia" gives
// null, and "None" gives the "No-Filter" entry. The whole list is rebuilt for each lookup, so two
// calls return different objects; compare filters by name, not by pointer.
std::shared_ptr<MNTVideoFilter> MNTContentManager::getFilterWithFilterName(const std::string& filterName) {
    for (auto& filter : getFilters())
        if (filter->filterName() == filterName)
            return filter;
    return nullptr;
}

std::vector<std::shared_ptr<MNTClipAnimationType>> MNTContentManager::getClipAnimationTypes() {
    std::vector<std::shared_ptr<MNTClipAnimationType>> list;
    for (const auto& entry : kAnimations) {
        auto type = std::make_shared<MNTClipAnimationType>();
        type->setName(entry.name);
        // "None" has a null image name. Skipping the setter leaves the type's initial image name
        // in place.
        if (entry.imageName)
            type->setImageName(entry.imageName);
        type->setAnimation(entry.animation);
        list.push_back(std::move(type));
    }
    return list;
}

std::vector<foundation::Color> MNTContentManager::getColors() {
    std::vector<foundation::Color> colors;
    // A string that does not parse becomes black instead of being left out, so the list keeps its
    // length and every swatch its index.
    for (const char* hex : kPalette)
        colors.push_back(foundation::colorFromHexString(hex).value_or(foundation::Color::black()));
    return colors;
}

std::vector<std::shared_ptr<MNTTransition>> MNTContentManager::transitions() {
    std::vector<std::shared_ptr<MNTTransition>> list;
    for (const auto& entry : kTransitions) {
        auto transition = std::make_shared<MNTTransition>();
        transition->setName(entry.name);
        transition->setImageName(entry.imageName);
        transition->setNeedsToBeBetweenTwoVideoClips(entry.needsToBeBetweenTwoVideoClips);
        list.push_back(std::move(transition));
    }
    return list;
}

// The error argument is always empty here, as the table cannot fail to load. The completion is not
// kept after the call, so a const reference is enough.
void MNTContentManager::getTransitionsWithCompletionBlock(
    const std::function<void(std::vector<std::shared_ptr<MNTTransition>>, std::optional<foundation::Error>)>& completion) {
    if (completion)
        completion(transitions(), std::nullopt);
}

// Exact, case-sensitive match. Only the "None" name has the "MNTBlendType" prefix; the rest use
// "MNTBlendMode", so "MNTBlendTypeScreen" gives 0 here but 1 in videoEffectBlendModeFromString. An
// unknown name cannot be told apart from "None".
int32_t MNTContentManager::overlayBlendModeFromString(const std::string& text) {
    static const std::pair<const char*, int32_t> kNames[] = {
        { "MNTBlendTypeNone", 0 },
        { "MNTBlendModeScreen", 1 },
        { "MNTBlendModeOverlay", 2 },
        { "MNTBlendModeChromaKey", 3 },
        { "MNTBlendModeMultiply", 4 },
        { "MNTBlendModeAlphaBlend", 5 },
        { "MNTBlendModeDisplacementDistortion", 6 },
        { "MNTBlendModeExclusion", 7 },
        { "MNTBlendModeLighten", 8 },
        { "MNTBlendModeBlur", 9 },
        { "MNTBlendModeBloom", 10 },
        { "MNTBlendModeVignette", 11 },
        { "MNTBlendModeGradient", 12 },
    };
    for (const auto& [name, code] : kNames)
        if (text == name)
            return code;
    return 0;
}

// Every name here has the "MNTBlendType" prefix, and the codes agree with the overlay codes 0 to
// 5. Code 5 also matters to downloadVideoEffect, which expects a mask beside the movie for that
// mode, so the numbers must not be reordered.
int32_t MNTContentManager::videoEffectBlendModeFromString(const std::string& text) {
    static const std::pair<const char*, int32_t> kNames[] = {
        { "MNTBlendTypeNone", 0 },
        { "MNTBlendTypeScreen", 1 },
        { "MNTBlendTypeOverlay", 2 },
        { "MNTBlendTypeChromaKey", 3 },
        { "MNTBlendTypeMultiply", 4 },
        { "MNTBlendTypeAlphaBlend", 5 },
    };
    for (const auto& [name, code] : kNames)
        if (text == name)
            return code;
    return 0;
}

// 1 is fill and 2 is fit; 0 covers an empty or unrecognised name, so callers must be ready for a
// third value.
int32_t MNTContentManager::videoEffectContentModeFromString(const std::string& text) {
    if (text == "MNTContentModeFill")
        return 1;
    if (text == "MNTContentModeFit")
        return 2;
    return 0;
}
