// Packs, pack items, built-in packs, remote settings and the terms version over the fake backend.
#include "ContentBackendFixture.hpp"

#include "media/MNTCatalogueRows.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"

namespace {

// Order is passed as JSON because tests need it as a number, as text and as nonsense; shopOrder is
// text throughout.
nlohmann::json row(const std::string& productID, const std::string& type, nlohmann::json order) {
    nlohmann::json r = { { "productID", productID }, { "name", productID + " name" }, { "imageURL", "https://img/" + productID },
                         { "type", type }, { "shopOrder", "7" }, { "isActive", true } };
    // A null order leaves the key out altogether, which is how a row without an order is made.
    if (!order.is_null())
        r["order"] = order;
    return r;
}

// The optional list keeps two outcomes apart: an empty list is an answer, while no list goes with
// a refusal.
struct Listed {
    bool called { false };
    bool synchronous { false };
    std::optional<std::vector<std::string>> ids;
    std::optional<foundation::Error> error;
};

class CatalogueTest : public ContentBackendTest {
protected:
    template <class Call>
    Listed listProducts(Call call) {
        // Both objects are shared with the callback, so an answer that comes after the wait has
        // given up does not write into a frame that is gone.
        auto listed = std::make_shared<Listed>();
        auto returned = std::make_shared<bool>(false);
        call([listed, returned](std::optional<MNTProductList> products, std::optional<foundation::Error> error) {
            listed->called = true;
            // The flag is raised only after the call has returned. A callback that still finds it
            // down is running inside the call, so the answer was synchronous.
            listed->synchronous = !*returned;
            listed->error = error;
            if (products) {
                listed->ids.emplace();
                for (const auto& p : *products)
                    listed->ids->push_back(p->productID());
            }
        });
        *returned = true;
        EXPECT_TRUE(testsupport::waitFor(listed->called, 10));
        return *listed;
    }
    struct Items {
        bool called { false };
        bool synchronous { false };
        std::optional<MNTSoundList> items;
        std::optional<foundation::Error> error;
    };
    // Works like listProducts, but for the items of one pack. The music flag picks the query, not
    // the pack's own type, so a test can send the same pack through both.
    Items listItems(const std::shared_ptr<MNTShopProduct>& pack, bool music) {
        auto out = std::make_shared<Items>();
        auto returned = std::make_shared<bool>(false);
        auto completion = [out, returned](std::optional<MNTSoundList> items, std::optional<foundation::Error> error) {
            out->called = true;
            out->synchronous = !*returned;
            out->items = std::move(items);
            out->error = std::move(error);
        };
        if (music)
            MNTContentManager::getMusicByMusicProduct(pack, completion);
        else
            MNTContentManager::getSoundEffectBySoundEffectProduct(pack, completion);
        *returned = true;
        EXPECT_TRUE(testsupport::waitFor(out->called, 10));
        return *out;
    }
    // Builds a pack by hand with its id used as the name too, so item queries can be tested
    // without fetching the product list first.
    static std::shared_ptr<MNTShopProduct> pack(const std::string& id, const std::string& type = "sounds") {
        return std::make_shared<MNTShopProduct>(id, id, id, "", type, 1, 1);
    }
};

// The expected lists are sorted by type in byte order, then by order: "Sounds", "music", "sound",
// "sounds" in the fourth case. A missing or unreadable order comes before 1, and the text "10"
// counts as ten. The tie goes to TieA although TieB has the earlier key. Built-in packs appear
// only beside at least one active row; an empty, missing or inactive list stays empty.
TEST_F(CatalogueTest, PackListsByCase) {
    using Ids = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<nlohmann::json> products;
        Ids all;
        Ids sounds;
        Ids music;
    };
    // The built-in sound packs in the order they are listed, which is not alphabetical. The exact
    // type "sounds" decides what joins them: "Sounds" and "sound" appear in the full list only.
    const Ids builtInSounds { "CinematicSoundFX", "AmbientSoundFX", "SirensSoundFX" };
    for (const auto& c : std::vector<Case> {
             { "OneVideoFx", nlohmann::json { { "k1", row("FX1", "video fx", 3) } },
               { "UpliftingMusicPack", "CinematicSoundFX", "AmbientSoundFX", "SirensSoundFX", "FX1" }, builtInSounds, { "UpliftingMusicPack" } },
             { "Empty", nlohmann::json::object(), {}, {}, {} },
             { "Missing", std::nullopt, {}, {}, {} },
             { "InactiveOnly", nlohmann::json { { "k1", [] { auto r = row("FX1", "video fx", 3); r["isActive"] = false; return r; }() } }, {}, {}, {} },
             { "CaseOfTypeMatters",
               nlohmann::json { { "k1", row("Big", "Sounds", 1) }, { "k2", row("Small", "sound", 1) }, { "k3", row("Real", "sounds", "1") } },
               { "Big", "UpliftingMusicPack", "Small", "Real", "CinematicSoundFX", "AmbientSoundFX", "SirensSoundFX" },
               { "Real", "CinematicSoundFX", "AmbientSoundFX", "SirensSoundFX" }, { "UpliftingMusicPack" } },
             { "OrdersAsNumbersAndTexts",
               nlohmann::json { { "k1", row("NoOrder", "music", nullptr) }, { "k2", row("Ten", "music", "10") }, { "k3", row("TieB", "music", 1) },
                                { "k4", row("TieA", "music", 1) }, { "k5", row("Junk", "music", "abc") } },
               { "Junk", "NoOrder", "TieA", "TieB", "UpliftingMusicPack", "Ten", "CinematicSoundFX", "AmbientSoundFX", "SirensSoundFX" },
               builtInSounds, { "Junk", "NoOrder", "TieA", "TieB", "UpliftingMusicPack", "Ten" } },
         }) {
        SCOPED_TRACE(c.name);
        // Without this the list remembered from the previous case would answer in place of the new
        // rows.
        cache->removeAll();
        fake.setPath("Products", c.products);
        auto all = listProducts([](auto done) { MNTContentManager::getProductsWithCompletionBlock(done); });
        ASSERT_FALSE(all.error);
        // An optional without a list never equals a vector, so a missing path has to be answered
        // with an empty list and not with nothing.
        EXPECT_EQ(all.ids, c.all);
        auto sounds = listProducts([](auto done) { MNTContentManager::getSoundEffectProductWithCompletionBlock(done); });
        EXPECT_EQ(sounds.ids, c.sounds);
        auto music = listProducts([](auto done) { MNTContentManager::getMusicPacksWithCompletionBlock(done); });
        EXPECT_EQ(music.ids, c.music);
    }
}

TEST_F(CatalogueTest, PackFieldsComeFromTheRow) {
    fake.setPath("Products", nlohmann::json { { "k1", row("FX1", "video fx", "3") } });
    std::optional<MNTProductList> products;
    bool done = false;
    MNTContentManager::getProductsWithCompletionBlock([&](auto list, auto) {
        products = list;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    ASSERT_TRUE(products);
    // The type "video fx" sorts after "music" and "sounds", so the one row from the backend ends
    // up last.
    const auto& fx = products->back();
    EXPECT_EQ(fx->objectID(), "FX1");
    EXPECT_EQ(fx->name(), "FX1 name");
    EXPECT_EQ(fx->imageURL(), "https://img/FX1");
    // Both orders are stored as text, "3" and "7", and have to arrive as numbers.
    EXPECT_EQ(fx->order(), 3);
    EXPECT_EQ(fx->shopOrder(), 7);
    // The music pack is at 0 and the three sound packs follow, so index 3 is the sirens pack. Its
    // fields come from the app and not from a row, hence the empty image address.
    const auto& sirens = (*products)[3];
    EXPECT_EQ(sirens->name(), "SIRENS & SCANNERS");
    EXPECT_EQ(sirens->shopOrder(), 22);
    EXPECT_EQ(sirens->imageURL(), "");
    // One fetch of the whole product list is enough for both the sound and the music query to
    // count as cached.
    EXPECT_TRUE(MNTContentManager::isGetSoundEffectProductQueryCached());
    EXPECT_TRUE(MNTContentManager::isGetMusicProductQueryCached());
}

// Items of built-in packs are answered inside the call and without a request. The connection still
// decides: with none, the same kind of call is refused, even though nothing would have to be
// fetched.
TEST_F(CatalogueTest, BuiltInPacksAreLocalButRefusedOffline) {
    auto cinematic = listItems(pack("CinematicSoundFX"), false);
    EXPECT_TRUE(cinematic.synchronous);
    ASSERT_TRUE(cinematic.items);
    ASSERT_EQ(cinematic.items->size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        const auto& item = (*cinematic.items)[i];
        // Orders start at 1 and follow the list without gaps, so the item at index 3 has order 4.
        EXPECT_EQ(item->order(), static_cast<int64_t>(i + 1));
        EXPECT_EQ(item->fileExtension(), "mp3");
        EXPECT_EQ(item->productID(), "CinematicSoundFX");
        // Built-in items are bundle music even in a sound effect pack; items from the backend get
        // their class from the query instead.
        EXPECT_NE(std::dynamic_pointer_cast<MNTBundleMusic>(item), nullptr);
    }
    // The number in the name and the one in the file name differ, so neither can be worked out
    // from the other.
    EXPECT_EQ((*cinematic.items)[3]->name(), "Dark Atmosphere 3");
    EXPECT_EQ((*cinematic.items)[3]->fileName(), "0026_dark_atmos_4_Premiumbeat");
    EXPECT_EQ((*cinematic.items)[7]->fileName(), "0026_dark_slam_4_Premiumbeat");
    EXPECT_EQ(listItems(pack("SirensSoundFX"), false).items->size(), 28u);
    EXPECT_EQ(listItems(pack("AmbientSoundFX"), false).items->size(), 7u);
    auto uplifting = listItems(pack("UpliftingMusicPack", "music"), true);
    ASSERT_EQ(uplifting.items->size(), 10u);
    EXPECT_EQ(uplifting.items->front()->fileName(), "Dog_on_a_Wall");
    EXPECT_EQ(fake.server().requestCount(), 0u);
    // The pack was listed just above, yet its query does not count as cached, because a built-in
    // list does not pass through the cache.
    EXPECT_FALSE(MNTContentManager::isGetSoundEffectBySoundEffectProductQueryCached(pack("CinematicSoundFX")));
    // The sum of the four packs: 20 + 28 + 7 + 10.
    EXPECT_EQ(mntBuiltInFileNames().size(), 65u);

    setOffline();
    for (bool music : { false, true }) {
        auto refused = listItems(pack(music ? "UpliftingMusicPack" : "AmbientSoundFX"), music);
        // The refusal has to come inside the call as well, with an error and no list.
        EXPECT_TRUE(refused.synchronous);
        EXPECT_FALSE(refused.items);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->code, 100);
    }
}

TEST_F(CatalogueTest, PackItemsFromTheBackendAreSortedAndCheckedForFileNames) {
    // Three of the seven rows remain. A file name with a slash or one that is not text drops its
    // row, and so does isActive false. A row without a file name stays and gets an empty one.
    // Sorted by order this gives NoOrder, which has none, then NoFile with the text "2", then
    // Third with 3.
    nlohmann::json rows = {
        { "a", { { "name", "Third" }, { "filename", "third_file" }, { "order", 3 }, { "isActive", true } } },
        { "b", { { "name", "NoOrder" }, { "filename", "no_order" }, { "isActive", true } } },
        { "c", { { "name", "Sneaky" }, { "filename", "../../etc/passwd" }, { "order", 1 }, { "isActive", true } } },
        { "d", { { "name", "Slash" }, { "filename", "sub/file" }, { "order", 1 }, { "isActive", true } } },
        { "e", { { "name", "NoFile" }, { "order", "2" }, { "isActive", true } } },
        { "f", { { "name", "Number" }, { "filename", 5 }, { "order", 4 }, { "isActive", true } } },
        { "g", { { "name", "Off" }, { "filename", "off" }, { "order", 0 }, { "isActive", false } } },
    };
    // The same rows lie under both paths, so any difference in the items comes from the query
    // alone.
    fake.setPath("SoundEffects/Pack One", rows);
    fake.setPath("Musics/Pack One", rows);
    for (bool music : { false, true }) {
        auto listed = listItems(pack("Pack One"), music);
        ASSERT_TRUE(listed.items);
        std::vector<std::string> names;
        for (const auto& item : *listed.items) {
            names.push_back(item->name());
            EXPECT_EQ(item->productID(), "Pack One");
            EXPECT_EQ(item->fileExtension(), "mp3");
            // The two class checks are opposites: sound effects from one query, bundle music from
            // the other.
            EXPECT_EQ(std::dynamic_pointer_cast<MNTSoundEffect>(item) != nullptr, !music);
            EXPECT_EQ(std::dynamic_pointer_cast<MNTBundleMusic>(item) != nullptr, music);
        }
        EXPECT_EQ(names, (std::vector<std::string> { "NoOrder", "NoFile", "Third" }));
        // Index 1 is NoFile, the row that was kept without a file name.
        EXPECT_EQ((*listed.items)[1]->fileName(), "");
    }
    // These packs are new objects with the same id, so the cache has to go by the pack's values
    // and not by the object.
    EXPECT_TRUE(MNTContentManager::isGetSoundEffectBySoundEffectProductQueryCached(pack("Pack One")));
    EXPECT_TRUE(MNTContentManager::isGetMusicByMusicProductQueryCached(pack("Pack One")));
    // The space in the pack id has to be escaped in the request path, and the list is fetched only
    // once.
    EXPECT_EQ(fake.count("/db/SoundEffects/Pack%20One.json"), 1u);
}

// A version may be stored as a number or as text. If it is missing, the answer is 0 without an
// error, and 1e12 is held at the largest 32-bit value, 2147483647.
TEST_F(CatalogueTest, SettingsAndTermsVersion) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> stored;
        int32_t version;
    };
    for (const auto& c : std::vector<Case> {
             { "Number", nlohmann::json { { "Version", 7 } }, 7 },
             { "Text", nlohmann::json { { "Version", "12" } }, 12 },
             { "NoVersion", nlohmann::json { { "Other", 1 } }, 0 },
             { "Nothing", std::nullopt, 0 },
             { "TooLarge", nlohmann::json { { "Version", 1e12 } }, 2147483647 },
         }) {
        SCOPED_TRACE(c.name);
        // Each case stores its value under the same path, so a remembered answer would hide the
        // new one.
        cache->removeAll();
        fake.setPath("Settings/PrivacyPolicyAndToU", c.stored);
        std::optional<int32_t> version;
        std::optional<foundation::Error> error;
        bool answered = false;
        MNTContentManager::getPrivacyPolicyAndToUVersionWithCompletionBlock([&](int32_t v, auto e) {
            version = v;
            error = e;
            answered = true;
        });
        ASSERT_TRUE(testsupport::waitFor(answered, 10));
        EXPECT_EQ(*version, c.version);
        EXPECT_FALSE(error);
    }
    // The duration is remembered in seconds: 10,080 minutes, which is seven days, times 60 gives
    // 604,800.
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(
                  MNTFirebaseManager::rememberedDurationKey("Settings/PrivacyPolicyAndToU")),
              10080 * 60);
    EXPECT_EQ(fake.server().requests().back().target, "/db/Settings/PrivacyPolicyAndToU.json?auth=tok.en-123");

    // With the cache emptied, a remembered version cannot answer for the missing connection.
    cache->removeAll();
    setOffline();
    std::optional<int32_t> offline;
    std::optional<foundation::Error> error;
    // Nothing waits after this call, so the callback has to run before it returns. The version -1
    // marks a failure and stays distinct from 0, which means that no version is stored.
    MNTContentManager::getPrivacyPolicyAndToUVersionWithCompletionBlock([&](int32_t v, auto e) {
        offline = v;
        error = e;
    });
    ASSERT_TRUE(offline);  // at once
    EXPECT_EQ(*offline, -1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 100);

    // The status set by setOffline is held in a shared object and lasts until it is changed, so
    // the next request needs it put back.
    sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
    fake.setPath("Settings/Huge", nlohmann::json { { "x", 1 } });
    bool done = false;
    // The duration is in minutes, and 2 to the power of 40 does not fit in 32 bits. It is held at
    // 2147483647 minutes before being turned into seconds, and that product needs 64 bits.
    MNTContentManager::getSettingWithName("Huge", int64_t(1) << 40, [&](auto value, auto e) {
        EXPECT_EQ(value, (nlohmann::json { { "x", 1 } }));
        EXPECT_FALSE(e);
        done = true;
    });
    // The checks inside the callback run only if it is called, so the wait also proves that they
    // took place.
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(MNTFirebaseManager::rememberedDurationKey("Settings/Huge")),
              int64_t(2147483647) * 60);
}

}  // namespace
