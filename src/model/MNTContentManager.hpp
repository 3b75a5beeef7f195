#pragma once
// The content catalogue's built-in tables: fonts, colour filters, animation kinds, the colour
// palette, canvas ratios, transitions, the blend and content-mode names of backend records and
// the 60 fps test. Every call builds new objects; nothing is cached between calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Error.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTClipAnimationType.hpp"
#include "foundation/Color.hpp"
#include "model/MNTFont.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTVideoFilter.hpp"

class MNTShopProduct;
class MNTSound;
class MNTiTunesMusic;

using MNTProductList = std::vector<std::shared_ptr<MNTShopProduct>>;
using MNTProductsCompletion = std::function<void(std::optional<MNTProductList>, std::optional<foundation::Error>)>;
using MNTSoundList = std::vector<std::shared_ptr<MNTSound>>;
using MNTSoundsCompletion = std::function<void(std::optional<MNTSoundList>, std::optional<foundation::Error>)>;
using MNTJSONCompletion = std::function<void(std::optional<nlohmann::json>, std::optional<foundation::Error>)>;
class MNTVideoEffect;
class MNTOverlay;

using MNTVideoEffectList = std::vector<std::shared_ptr<MNTVideoEffect>>;
using MNTVideoEffectsCompletion = std::function<void(std::optional<MNTVideoEffectList>, std::optional<foundation::Error>)>;
using MNTOverlayList = std::vector<std::shared_ptr<MNTOverlay>>;
using MNTOverlaysCompletion = std::function<void(std::optional<MNTOverlayList>, std::optional<foundation::Error>)>;
using MNTDownloadProgress = std::function<void(int32_t percent)>;
using MNTDownloadCompletion = std::function<void(bool success, std::optional<foundation::Error> error)>;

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

    // ---- Backend catalogue, settings and stock search ----
    // Defined by the media library (src/media), which reaches the content backend; completions
    // run on the main thread (at once for cache hits, offline refusals and built-in packs).

    // The packs of "Products" (active rows, a day's cache) plus the four built-in packs when
    // at least one row came, sorted by type, order and product identifier.
    static void getProductsWithCompletionBlock(MNTProductsCompletion completion);
    static void getSoundEffectProductWithCompletionBlock(MNTProductsCompletion completion);
    static void getMusicPacksWithCompletionBlock(MNTProductsCompletion completion);
    static bool isGetSoundEffectProductQueryCached();
    static bool isGetMusicProductQueryCached();
    static bool isGetSoundEffectBySoundEffectProductQueryCached(const std::shared_ptr<MNTShopProduct>& pack);
    static bool isGetMusicByMusicProductQueryCached(const std::shared_ptr<MNTShopProduct>& pack);
    // A pack's items sorted by order; built-in packs from their fixed rows (refused offline),
    // others from "SoundEffects/<id>" or "Musics/<id>". Rows naming no plain file are dropped.
    static void getSoundEffectBySoundEffectProduct(const std::shared_ptr<MNTShopProduct>& pack, MNTSoundsCompletion completion);
    static void getMusicByMusicProduct(const std::shared_ptr<MNTShopProduct>& pack, MNTSoundsCompletion completion);

    // The value of "Settings/<name>" (minutes clamped to 32 bits, no active filter).
    static void getSettingWithName(const std::string& name, int64_t cacheDurationMinutes, MNTJSONCompletion completion);
    // "Version" of the setting "PrivacyPolicyAndToU" (a week's cache): 0 without one, -1 on error.
    static void getPrivacyPolicyAndToUVersionWithCompletionBlock(std::function<void(int32_t, std::optional<foundation::Error>)> completion);

    // The songs of the user's music folder, sorted by title; an undecodable file has no asset
    // address and drmStatus YES. Scanned off the main thread; the completion runs on main.
    static void getiTunesMusicWithCompletionBlock(std::function<void(std::vector<std::shared_ptr<MNTiTunesMusic>>)> completion);

    // Stock-media searches (images: type 1 photo, 2 illustration, 3 vector, else all; videos:
    // 1 film, 2 animation, else all). The term goes into the query as given: escape it with
    // escapedSearchTerm. The page number is not used. Results are cached for a day; a failure
    // is (none, error) and is not cached.
    static void searchImageWithSearchTerm(const std::string& term, int32_t imageType, int32_t pageNumber, int32_t resultNumber,
                                          MNTJSONCompletion completion);
    static void searchVideoWithSearchTerm(const std::string& term, int32_t videoType, int32_t pageNumber, int32_t resultNumber,
                                          MNTJSONCompletion completion);
    // A term as one query value: letters, digits and "-._~" kept, space as "+", the rest %XX.
    static std::string escapedSearchTerm(const std::string& term);

    // Blend and content-mode names of the backend's records; anything else gives 0.
    static int32_t overlayBlendModeFromString(const std::string& text);
    static int32_t videoEffectBlendModeFromString(const std::string& text);
    static int32_t videoEffectContentModeFromString(const std::string& text);

    // ---- Video-effect and overlay packs ----
    // Defined by the media library (src/media). Lists answer on the main thread like the
    // backend reader; a download reports whole percents (rising, 100 only when installed) and
    // ends on the main thread. Rows whose identifier or file name is not one safe file name are
    // never listed, downloaded or deleted.

    // The packs of type "video fx" (the pack filter above).
    static void getVideoEffectPacksWithCompletionBlock(MNTProductsCompletion completion);
    static bool isGetVideoEffectProductQueryCached();
    // The effects of "VideoEffects/<productID>" with a download address, sorted by order.
    static void getVideoEffectByVideoEffectProduct(const std::shared_ptr<MNTShopProduct>& pack,
                                                   MNTVideoEffectsCompletion completion);
    static bool isGetVideoEffectByVideoEffectProductQueryCached(const std::shared_ptr<MNTShopProduct>& pack);
    static std::string videoEffectListPath(const std::shared_ptr<MNTShopProduct>& pack);
    // Downloads, unpacks and checks the archive (the movie, and its mask for blend mode 5), then
    // swaps it in for the earlier install and records the version; a failure keeps both.
    static void downloadVideoEffect(const std::shared_ptr<MNTVideoEffect>& effect, MNTDownloadProgress progress,
                                    MNTDownloadCompletion completion);
    static void cancelDownloadVideoEffect();

    // The overlays of "VideoOverlays" with a download address, sorted by order (the pack is not used).
    static void getOverlaysByVideoOverlayProduct(const std::shared_ptr<MNTShopProduct>& product, MNTOverlaysCompletion completion);
    static bool isGetOverlayByVideoOverlayProductQueryCached(const std::shared_ptr<MNTShopProduct>& product);
    // As for effects; the overlay's movie must open with a video track.
    static void downloadOverlay(const std::shared_ptr<MNTOverlay>& overlay, MNTDownloadProgress progress,
                                MNTDownloadCompletion completion);
    static void cancelDownloadOverlay();
};
