// Video-effect and overlay lists from the content backend, and their pack installs.
#include <algorithm>

#include "av/Asset.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "media/MNTFirebaseManager.hpp"
#include "media/MNTPackInstall.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTVideoEffect.hpp"

namespace {

// In minutes, so a fetched list is kept for one day.
constexpr int64_t kListCacheMinutes = 1440;
// The same kind text starts an install and cancels it, so both calls must use these constants.
constexpr const char* kVideoEffectsKind = "VideoEffects";
constexpr const char* kOverlaysKind = "Overlays";

// A field that is absent or not a string reads as empty, which spares the row builders their own
// type checks.
std::string text(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An explicit null counts as absent. The type is not looked at, so a number under the key still
// counts as present.
bool has(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && !it->is_null();
}

// Numbers, or numbers written as text; 0 for anything else.
int64_t integer(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end())
        return 0;
    if (it->is_number_integer())
        return it->get<int64_t>();
    // Reached only by numbers with a fraction part in their JSON form, which are cut toward zero:
    // 2.7 gives 2.
    if (it->is_number())
        return static_cast<int64_t>(it->get<double>());
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        char* end = nullptr;
        // strtoll stops at the first character it cannot use, so "3b" gives 3. When it read no
        // digits, end still equals the start and the result is 0.
        long long v = std::strtoll(s.c_str(), &end, 10);
        return end && end != s.c_str() ? v : 0;
    }
    return 0;
}

// The version installed for an identifier, after moving an install recorded only by date (an
// older form of the app) to version 1.
int32_t installedVersion(const std::string& versionKey, const std::string& legacyDateKey) {
    auto& defaults = foundation::UserDefaults::standard();
    // Runs once for each identifier, since the version is no longer 0 afterwards. An effect
    // recorded only by date becomes version 1, so it counts as downloaded if the backend lists
    // version 1 and as outdated if it lists 2.
    if (defaults.objectForKey(legacyDateKey) && defaults.integerForKey(versionKey) == 0) {
        defaults.setInteger(versionKey, 1);
        (void)defaults.synchronize();
    }
    return static_cast<int32_t>(defaults.integerForKey(versionKey));
}

// The row builder reads the installed version under this key, and the download passes the same key
// to the installer. Changing the format would leave existing records unread, and the effects would
// appear as not downloaded.
std::string videoEffectVersionKey(const std::string& id) {
    return NRVStringWithFormat("kMNTLastDownloadVersionForVideoEffectID_%s", id.c_str());
}
std::string videoEffectDateKey(const std::string& id) {
    return NRVStringWithFormat("kMNTLastDownloadDateForVideoEffectID_%s", id.c_str());
}
// Overlays have key names of their own, so an overlay and a video effect with the same identifier
// do not share a record.
std::string overlayVersionKey(const std::string& id) {
    return NRVStringWithFormat("kMNTLastDownloadVersionForOverlayID_%s", id.c_str());
}
std::string overlayDateKey(const std::string& id) { return NRVStringWithFormat("kMNTLastDownloadDateForOverlayID_%s", id.c_str()); }

// Stable, so items with equal order keep the order in which their rows were enumerated.
template <class Item>
void sortByOrder(std::vector<std::shared_ptr<Item>>& items) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// Rows whose identifier or file name would not stay one path component are never listed (they
// name folders and files of the install).
bool safeRow(const std::string& identifier, const std::string& fileName, const char* what) {
    if (foundation::files::isSafeFileName(identifier) && foundation::files::isSafeFileName(fileName))
        return true;
    foundation::logFormat("content: a %s row with an unusable identifier or file name is left out", what);
    return false;
}

// Expects a row that has passed safeRow, because the identifier and file name are used later for
// the install. Besides filling the object it may write user defaults, through the move of an old
// date record in installedVersion.
std::shared_ptr<MNTVideoEffect> videoEffectFromRow(const nlohmann::json& row, const std::string& productID) {
    auto effect = std::make_shared<MNTVideoEffect>();
    effect->setIdentifier(text(row, "objectId"));
    effect->setName(text(row, "name"));
    effect->setVersion(static_cast<int32_t>(integer(row, "version")));
    effect->setOrder(integer(row, "order"));
    effect->setBlendMode(MNTContentManager::videoEffectBlendModeFromString(text(row, "videoEffectBlendType")));
    effect->setContentMode(MNTContentManager::videoEffectContentModeFromString(text(row, "contentMode")));
    effect->setDownloadURL(text(row, "videoEffectFileURL"));
    effect->setFileName(text(row, "videoEffectFileName"));
    // The mask has no field of its own in the row. A file name "Smoke" gives "Smoke_Mask", which
    // the download later looks for as "Smoke_Mask.mov".
    effect->setMaskFileName(effect->fileName() + "_Mask");
    effect->setFileExtension("mov");
    effect->setProductID(productID);
    int32_t installed = installedVersion(videoEffectVersionKey(effect->identifier()), videoEffectDateKey(effect->identifier()));
    // Only an exact match counts. With 2 installed and 3 listed, the effect shows as not
    // downloaded. The test against 0 keeps an effect listed as version 0 from matching a missing
    // record.
    effect->setIsDownloaded(installed != 0 && installed == effect->version());
    return effect;
}

// Works like videoEffectFromRow, but an overlay gets no product ID and no mask name. Its picture
// name and movie name come from separate fields.
std::shared_ptr<MNTOverlay> overlayFromRow(const nlohmann::json& row) {
    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setIdentifier(text(row, "objectId"));
    overlay->setName(text(row, "name"));
    overlay->setImageName(text(row, "imageFilename"));
    overlay->setFileName(text(row, "filename"));
    overlay->setImageURL(text(row, "imageURL"));
    overlay->setVersion(static_cast<int32_t>(integer(row, "version")));
    overlay->setOrder(integer(row, "order"));
    overlay->setFileExtension("mov");
    int32_t installed = installedVersion(overlayVersionKey(overlay->identifier()), overlayDateKey(overlay->identifier()));
    // The same rule as for video effects: a record must exist and equal the listed version.
    overlay->setIsDownloaded(installed != 0 && installed == overlay->version());
    overlay->setDownloadURL(text(row, "overlayFileURL"));
    overlay->setBlendMode(MNTContentManager::overlayBlendModeFromString(text(row, "blendMode")));
    return overlay;
}

// An empty result means the file is there. Callers can therefore return whatever this yields as
// their own verdict.
std::optional<foundation::Error> requireFile(const std::string& folder, const std::string& name) {
    if (foundation::files::isRegularFile(foundation::files::join(folder, name)))
        return std::nullopt;
    return packInstallError();
}

}  // namespace

// The cache check and the list query both build their path here, so they refer to the same cache
// entry.
std::string MNTContentManager::videoEffectListPath(const std::shared_ptr<MNTShopProduct>& pack) {
    return NRVStringWithFormat("VideoEffects/%s", pack ? pack->productID().c_str() : "");
}

bool MNTContentManager::isGetVideoEffectByVideoEffectProductQueryCached(const std::shared_ptr<MNTShopProduct>& pack) {
    return MNTFirebaseManager::isQueryCachedWithClassName(videoEffectListPath(pack));
}

// A cached list or an offline error reaches completion before this call returns, while a list read
// from the network arrives later on the main queue. Callers should not rely on either order.
void MNTContentManager::getVideoEffectByVideoEffectProduct(const std::shared_ptr<MNTShopProduct>& pack,
                                                           MNTVideoEffectsCompletion completion) {
    std::string productID = pack ? pack->productID() : std::string();
    MNTFirebaseManager::cachedQueryWithClassName(
        videoEffectListPath(pack), kListCacheMinutes, true,
        [productID, completion](std::optional<nlohmann::json> value, std::optional<foundation::Error> error) {
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            MNTVideoEffectList effects;
            // No value at all ends as an empty list without an error.
            if (value && value->is_object()) {
                for (auto& [key, row] : value->items()) {
                    // A row with no movie address could not be installed, so it is not listed.
                    if (!row.is_object() || !has(row, "videoEffectFileURL"))
                        continue;
                    // Must come before the row is turned into an effect, as that step already uses
                    // the identifier in user defaults keys.
                    if (!safeRow(text(row, "objectId"), text(row, "videoEffectFileName"), "video effect"))
                        continue;
                    effects.push_back(videoEffectFromRow(row, productID));
                }
            }
            sortByOrder(effects);
            completion(effects, std::nullopt);
        });
}

// effect must not be null. The names needed for checking are copied into the verify block, so
// later changes to the effect do not alter a running install.
void MNTContentManager::downloadVideoEffect(const std::shared_ptr<MNTVideoEffect>& effect, MNTPackProgress progress,
                                            MNTPackCompletion completion) {
    MNTPackInstallRequest request;
    request.kind = kVideoEffectsKind;
    request.identifier = effect->identifier();
    request.downloadURL = effect->downloadURL();
    request.versionKey = videoEffectVersionKey(effect->identifier());
    request.version = effect->version();
    std::string movie = effect->fileName() + "." + effect->fileExtension();
    std::string mask = effect->maskFileName() + "." + effect->fileExtension();
    // Only alpha blending needs the separate mask movie. For the other blend modes a pack without
    // one is accepted.
    bool needsMask = effect->blendMode() == MNTVideoEffectBlendModeAlphaBlend;
    // The names are judged now, but a bad one is reported only when verify runs, as the general
    // pack error.
    bool safeNames = foundation::files::isSafeFileName(movie) && foundation::files::isSafeFileName(mask);
    // Receives the staging folder and decides whether its content is acceptable: an empty result
    // accepts it, an error refuses it.
    request.verify = [movie, mask, needsMask, safeNames](const std::string& staging) -> std::optional<foundation::Error> {
        if (!safeNames)
            return packInstallError();
        if (auto missing = requireFile(staging, movie))
            return missing;
        return needsMask ? requireFile(staging, mask) : std::nullopt;
    };
    startPackInstall(std::move(request), std::move(progress), std::move(completion));
}

// The kind is all that is given, so no effect has to be named to cancel.
void MNTContentManager::cancelDownloadVideoEffect() { cancelPackInstall(kVideoEffectsKind); }

// The pack is ignored, because all overlays come from one shared list.
bool MNTContentManager::isGetOverlayByVideoOverlayProductQueryCached(const std::shared_ptr<MNTShopProduct>&) {
    return MNTFirebaseManager::isQueryCachedWithClassName("VideoOverlays");
}

void MNTContentManager::getOverlaysByVideoOverlayProduct(const std::shared_ptr<MNTShopProduct>&, MNTOverlaysCompletion completion) {
    MNTFirebaseManager::cachedQueryWithClassName(
        "VideoOverlays", kListCacheMinutes, true, [completion](std::optional<nlohmann::json> value, std::optional<foundation::Error> error) {
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            MNTOverlayList overlays;
            if (value && value->is_object()) {
                for (auto& [key, row] : value->items()) {
                    if (!row.is_object() || !has(row, "overlayFileURL"))
                        continue;
                    // Checked before overlayFromRow, which reads and may write user defaults under
                    // the identifier.
                    if (!safeRow(text(row, "objectId"), text(row, "filename"), "overlay"))
                        continue;
                    overlays.push_back(overlayFromRow(row));
                }
            }
            sortByOrder(overlays);
            completion(overlays, std::nullopt);
        });
}

// overlay must not be null. Everything verify needs is captured by value, so the block does not
// hold on to the overlay.
void MNTContentManager::downloadOverlay(const std::shared_ptr<MNTOverlay>& overlay, MNTPackProgress progress,
                                        MNTPackCompletion completion) {
    MNTPackInstallRequest request;
    request.kind = kOverlaysKind;
    request.identifier = overlay->identifier();
    request.downloadURL = overlay->downloadURL();
    request.versionKey = overlayVersionKey(overlay->identifier());
    request.version = overlay->version();
    std::string movie = overlay->fileName() + "." + overlay->fileExtension();
    request.verify = [movie](const std::string& staging) -> std::optional<foundation::Error> {
        // The name is checked before it is joined to the staging folder, so an unusable name never
        // forms a path.
        if (!foundation::files::isSafeFileName(movie))
            return packInstallError();
        if (auto missing = requireFile(staging, movie))
            return missing;
        // The movie must open with a picture to loop over the frames.
        auto asset = av::URLAsset::make(foundation::files::join(staging, movie));
        // Being present is not enough: a movie that holds only sound is refused as well.
        if (!asset || asset->tracksWithMediaType(av::MediaType::Video).empty())
            return packInstallError();
        return std::nullopt;
    };
    startPackInstall(std::move(request), std::move(progress), std::move(completion));
}

void MNTContentManager::cancelDownloadOverlay() { cancelPackInstall(kOverlaysKind); }
