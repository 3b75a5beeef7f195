#pragma once
// The content catalogue's built-in tables: fonts, colour filters, animation kinds, the colour
// palette, canvas ratios, transitions, the blend and content-mode names of backend records and
// the 60 fps test. Every call builds new objects; nothing is cached between calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTClipAnimationType.hpp"
#include "foundation/Color.hpp"
#include "model/MNTFont.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTVideoFilter.hpp"

class MNTContentManager {
public:
    MNTContentManager() = delete;

    // Whether exports at 60 frames per second are offered; the device model is the setting
    // "device.model" (a desktop by default).
    static bool is60fpsSupportedOnCurrentDevice();
    static bool is60fpsSupportedOnDeviceModel(const std::string& model);
    static std::string currentDeviceModel();

    // One ratio per entry of the built-in "CropRatios" list, in file order; empty when the list
    // is missing or unreadable.
    static std::vector<std::shared_ptr<MNTCanvasRatio>> canvasRatios();
    static std::vector<std::shared_ptr<MNTCanvasRatio>> canvasRatiosFromFile(const std::string& path);

    // The 38 fonts; the completion runs later on the main queue, never inside the call.
    static void getFontsWithCompletionBlock(std::function<void(std::vector<std::shared_ptr<MNTFont>>)> completion);
    static std::vector<std::shared_ptr<MNTFont>> fonts();

    // The 12 colour filters; the first ("None") stands for no filter.
    static std::vector<std::shared_ptr<MNTVideoFilter>> getFilters();
    // The built-in entry with that image filter name, or none.
    static std::shared_ptr<MNTVideoFilter> getFilterWithFilterName(const std::string& filterName);

    // The 8 in and out animation kinds in code order.
    static std::vector<std::shared_ptr<MNTClipAnimationType>> getClipAnimationTypes();

    // The 64 palette swatches.
    static std::vector<foundation::Color> getColors();

    // The ten transition kinds; the completion runs at once, before the call returns.
    static void getTransitionsWithCompletionBlock(
        const std::function<void(std::vector<std::shared_ptr<MNTTransition>>, std::optional<foundation::Error>)>& completion);
    static std::vector<std::shared_ptr<MNTTransition>> transitions();

    // Blend and content-mode names of the backend's records; anything else gives 0.
    static int32_t overlayBlendModeFromString(const std::string& text);
    static int32_t videoEffectBlendModeFromString(const std::string& text);
    static int32_t videoEffectContentModeFromString(const std::string& text);
};
