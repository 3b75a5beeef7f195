// The backend catalogue of the content manager: packs, the sound and music lists of a pack, the
// built-in packs, remote settings and the terms version.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "media/MNTFirebaseManager.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"
#include "system/Reachability.hpp"

namespace {

constexpr const char* kProductsPath = "Products";
// Lifetimes are in minutes: 1440 is one day, 10080 is seven days. The query turns them into
// seconds.
constexpr int64_t kCatalogueMinutes = 1440;
constexpr int64_t kTermsMinutes = 10080;

// A missing key or a value that is not a string reads as empty text, so a badly typed field cannot
// make the JSON library throw.
std::string text(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Rows of the collection in enumeration order; values that are not rows are skipped.
std::vector<const nlohmann::json*> rowsOf(const std::optional<nlohmann::json>& value) {
    // The pointers lead into value itself, so they hold only while the caller keeps value alive
    // and unchanged.
    std::vector<const nlohmann::json*> rows;
    // No value, or one that is not an object, means no rows and is not treated as an error.
    if (!value || !value->is_object())
        return rows;
    for (const auto& [key, row] : value->items())
        if (row.is_object())
            rows.push_back(&row);
    return rows;
}

std::optional<foundation::Error> offlineError() {
    return MNTConstants::createErrorWithText(std::string(kMNTOfflineErrorText));
}

// type is captured as a bare pointer and read when the answer comes, possibly after this call has
// returned. It must point to text that lives that long, as the literals passed by the callers do.
// Filtering keeps the order of the full list, which is already sorted within each type.
void listPacks(const char* type, MNTProductsCompletion completion) {
    MNTContentManager::getProductsWithCompletionBlock([type, completion](auto products, auto error) {
        if (error || !products) {
            completion(std::nullopt, error);
            return;
        }
        MNTProductList kept;
        for (const auto& product : *products)
            if (product->type() == type)
                kept.push_back(product);
        completion(std::move(kept), std::nullopt);
    });
}

// Lists the items of one pack as objects of type Item. Built-in packs are answered from the app's
// own rows, others from the collection at pathPrefix plus the product ID. Item needs the setters
// used below and an order() to sort by.
template <class Item>
void listPackItems(const std::shared_ptr<MNTShopProduct>& pack, const char* pathPrefix, MNTSoundsCompletion completion) {
    const std::string productID = pack ? pack->productID() : std::string();
    if (mntBuiltInPackRows(productID)) {
        // A built-in pack is refused while offline. Otherwise it is answered before this function
        // returns, so callers must be ready for a completion that runs inside their own call.
        if (!sys::Reachability::shared().isReachable()) {
            completion(std::nullopt, offlineError());
            return;
        }
        completion(mntBuiltInPackItems(productID), std::nullopt);
        return;
    }
    MNTFirebaseManager::cachedQueryWithClassName(
        std::string(pathPrefix) + productID, kCatalogueMinutes, true, [productID, completion](auto value, auto error) {
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            MNTSoundList items;
            for (const nlohmann::json* row : rowsOf(value)) {
                // The file name picks a resource of the app: anything but one plain name is dropped.
                auto fileName = row->find("filename");
                // A row with no filename key passes this test and gives an item with an empty file
                // name. A null or a number under that key drops the row.
                if (fileName != row->end() && !(fileName->is_string() && foundation::files::isSafeFileName(fileName->get<std::string>())))
                    continue;
                auto item = std::make_shared<Item>();
                item->setName(text(*row, "name"));
                item->setFileName(text(*row, "filename"));
                item->setFileExtension("mp3");
                item->setProductID(productID);
                // The row is const, and reading a missing key of a const JSON object with [] is
                // undefined, hence the contains test. A missing order becomes a null value, which
                // reads as 0.
                item->setOrder(mntIntegerValue(row->contains("order") ? (*row)["order"] : nlohmann::json()));
                items.push_back(std::move(item));
            }
            // The sort is stable, so items with equal order stay in the order in which the rows
            // were enumerated.
            std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->order() < b->order(); });
            completion(std::move(items), std::nullopt);
        });
}

}  // namespace

// Reads a whole number from whatever type the backend holds, without throwing. Null, arrays and
// objects give 0, true gives 1, 3.9 gives 3, and values too large for 64 bits stop at the nearest
// limit.
int64_t mntIntegerValue(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Only NaN differs from itself. It has to be caught here because both range tests below
        // are false for it and the cast would be undefined.
        if (!(d == d))
            return 0;
        // The 64-bit limit is about 9.223e18. Stopping slightly below it keeps the cast at the end
        // of this branch within range.
        if (d >= 9.2e18)
            return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        // A numeric string: leading white space, a sign and digits; anything else reads as 0.
        const std::string& s = value.get_ref<const std::string&>();
        std::size_t i = s.find_first_not_of(" \t\n\r");
        if (i == std::string::npos)
            return 0;
        bool negative = false;
        if (s[i] == '+' || s[i] == '-') {
            negative = s[i] == '-';
            ++i;
        }
        int64_t n = 0;
        // Reading stops at the first character that is not a digit, so "12abc" gives 12 and "abc"
        // gives 0.
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            int digit = s[i] - '0';
            // Tested before multiplying, as signed overflow is undefined. With n at
            // 922337203685477580, a digit 7 still fits and gives the maximum, while a digit 8
            // returns the limit for the sign.
            if (n > (std::numeric_limits<int64_t>::max() - digit) / 10)
                return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
            n = n * 10 + digit;
        }
        return negative ? -n : n;
    }
    return 0;
}

void MNTContentManager::getProductsWithCompletionBlock(MNTProductsCompletion completion) {
    MNTFirebaseManager::cachedQueryWithClassName(kProductsPath, kCatalogueMinutes, true, [completion](auto value, auto error) {
        if (error) {
            completion(std::nullopt, error);
            return;
        }
        MNTProductList products;
        for (const nlohmann::json* row : rowsOf(value)) {
            std::string productID = text(*row, "productID");
            products.push_back(std::make_shared<MNTShopProduct>(
                productID, productID, text(*row, "name"), text(*row, "imageURL"), text(*row, "type"),
                mntIntegerValue(row->contains("order") ? (*row)["order"] : nlohmann::json()),
                mntIntegerValue(row->contains("shopOrder") ? (*row)["shopOrder"] : nlohmann::json())));
        }
        // Built-in packs are added only when the backend returned at least one row. An empty
        // catalogue therefore stays empty.
        if (!products.empty())
            for (auto& pack : mntBuiltInPacks())
                products.push_back(std::move(pack));
        // Ties keep no defined order in the Part; productID makes them stable.
        std::stable_sort(products.begin(), products.end(), [](const auto& a, const auto& b) {
            // Type comes first, so packs of one type stand together and listPacks can filter
            // without sorting again.
            if (a->type() != b->type())
                return a->type() < b->type();
            if (a->order() != b->order())
                return a->order() < b->order();
            return a->productID() < b->productID();
        });
        completion(std::move(products), std::nullopt);
    });
}

void MNTContentManager::getSoundEffectProductWithCompletionBlock(MNTProductsCompletion completion) { listPacks("sounds", std::move(completion)); }

void MNTContentManager::getMusicPacksWithCompletionBlock(MNTProductsCompletion completion) { listPacks("music", std::move(completion)); }

void MNTContentManager::getVideoEffectPacksWithCompletionBlock(MNTProductsCompletion completion) {
    listPacks("video fx", std::move(completion));
}

// Packs of all types come from one query under one path, so this check and the two below give the
// same answer.
bool MNTContentManager::isGetVideoEffectProductQueryCached() { return MNTFirebaseManager::isQueryCachedWithClassName(kProductsPath); }

bool MNTContentManager::isGetSoundEffectProductQueryCached() { return MNTFirebaseManager::isQueryCachedWithClassName(kProductsPath); }

bool MNTContentManager::isGetMusicProductQueryCached() { return MNTFirebaseManager::isQueryCachedWithClassName(kProductsPath); }

bool MNTContentManager::isGetSoundEffectBySoundEffectProductQueryCached(const std::shared_ptr<MNTShopProduct>& pack) {
    // The path must match the one listPackItems builds for the same pack, otherwise the check
    // looks at a different cache entry. A null pack counts as not cached.
    return pack && MNTFirebaseManager::isQueryCachedWithClassName("SoundEffects/" + pack->productID());
}

bool MNTContentManager::isGetMusicByMusicProductQueryCached(const std::shared_ptr<MNTShopProduct>& pack) {
    return pack && MNTFirebaseManager::isQueryCachedWithClassName("Musics/" + pack->productID());
}

void MNTContentManager::getSoundEffectBySoundEffectProduct(const std::shared_ptr<MNTShopProduct>& pack, MNTSoundsCompletion completion) {
    listPackItems<MNTSoundEffect>(pack, "SoundEffects/", std::move(completion));
}

void MNTContentManager::getMusicByMusicProduct(const std::shared_ptr<MNTShopProduct>& pack, MNTSoundsCompletion completion) {
    listPackItems<MNTBundleMusic>(pack, "Musics/", std::move(completion));
}

void MNTContentManager::getSettingWithName(const std::string& name, int64_t cacheDurationMinutes, MNTJSONCompletion completion) {
    // The bounds keep the later multiplication by 60 far inside 64 bits: 2147483647 minutes become
    // 128849018820 seconds.
    const int64_t minutes = std::clamp<int64_t>(cacheDurationMinutes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // Passing false reads the setting without the active-row filter that the pack and item lists
    // ask for.
    MNTFirebaseManager::cachedQueryWithClassName("Settings/" + name, minutes, false, [completion](auto value, auto error) {
        if (error)
            completion(std::nullopt, error);
        else
            completion(std::move(value), std::nullopt);
    });
}

// Reports -1 together with an error. Without an error, a setting that is absent, is not an object
// or has no Version gives 0, so callers can tell a failed read from a missing version.
void MNTContentManager::getPrivacyPolicyAndToUVersionWithCompletionBlock(std::function<void(int32_t, std::optional<foundation::Error>)> completion) {
    getSettingWithName("PrivacyPolicyAndToU", kTermsMinutes, [completion](auto value, auto error) {
        if (error) {
            completion(-1, error);
            return;
        }
        int64_t version = 0;
        if (value && value->is_object() && value->contains("Version"))
            version = mntIntegerValue((*value)["Version"]);
        // Clamped before narrowing, so a stored 3000000000 becomes 2147483647 and does not wrap to
        // a negative version.
        completion(static_cast<int32_t>(std::clamp<int64_t>(version, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())),
                   std::nullopt);
    });
}
