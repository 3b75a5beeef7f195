/*
 * Tests overlay and effect packs in MNTContentManager from their backend rows to the installed
 * files. The listing tests put JSON rows into the fake backend and check which become items, in
 * what order and with which values. The install tests build their items by hand, zip generated
 * movies and serve the archives from a second local server. They then compare three places: the
 * content folder, the temporary folder and the version kept in UserDefaults. Failed and cancelled
 * installs must leave the content folder and the version as they were.
 */
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ContentBackendFixture.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTVideoEffect.hpp"
#include "system/HttpClient.hpp"

using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;

namespace {

// Used for the files that go into an archive, for the finished archive and for installed movies. A
// file that can't be opened reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A zip archive of (name in the archive, file on disk) pairs, as zip tools write it.
std::string zipOf(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string path = folder + "/made.zip";
    // Each call reuses the name made.zip in the same folder, so the earlier archive is removed
    // first. Callers keep the returned bytes, not the file.
    std::filesystem::remove(path);
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, source] : entries) {
        zip_fileinfo info {};
        // Deflate at level 6, with the last argument leaving zip64 off for the entry. That suits
        // the short test movies, whose size also has to fit the unsigned length of the write call.
        zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        std::string bytes = readBytes(source);
        zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the central directory at the end of the archive, so the bytes may only be
    // read back after it.
    zipClose(zf, nullptr);
    return readBytes(path);
}

// The object ID and the product ID differ on purpose: pack("Sparkles") has the object ID
// "obj-Sparkles", while the rows sit under VideoEffects/Sparkles. A lookup by the wrong one would
// find nothing.
std::shared_ptr<MNTShopProduct> pack(const std::string& productID) {
    return std::make_shared<MNTShopProduct>("obj-" + productID, productID, "Pack", "", "video fx", 1, 1);
}

// The text the app shows for a pack that has to be downloaded again.
std::string downloadAgainText() {
    // Goes through the app's own error factory, so the comparison holds even if that changes the
    // text on its way.
    return MNTConstants::createErrorWithText(std::string("Error occured please download again")).message;
}

// With the error code, a folder that doesn't exist gives an empty set and no exception. A check
// for an empty result therefore accepts a missing folder as well as an empty one.
std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto& item : std::filesystem::directory_iterator(folder, ec))
        names.insert(item.path().filename().string());
    return names;
}

}  // namespace

class PacksTest : public ContentBackendTest {
protected:
    // Turns a listing call with a completion block into a returned list. List can't be deduced
    // from the arguments, so callers name it, and the generic lambda they pass hands the
    // completion on to the real method. A missing list becomes an empty one.
    template <class List, class Call>
    List list(Call call) {
        bool done = false;
        List items;
        std::optional<foundation::Error> error;
        call([&](std::optional<List> l, std::optional<foundation::Error> e) {
            items = l.value_or(List {});
            error = e;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitFor(done, 10));
        // The streamed message is only evaluated when the check fails, and then error holds a
        // value.
        EXPECT_FALSE(error) << error->message;
        return items;
    }
    // Overlays are asked for without a product, unlike effects, whose rows are stored per product
    // ID.
    MNTOverlayList overlays() {
        return list<MNTOverlayList>([](auto c) { MNTContentManager::getOverlaysByVideoOverlayProduct(nullptr, c); });
    }
    MNTVideoEffectList effects(const std::string& productID) {
        return list<MNTVideoEffectList>(
            [&](auto c) { MNTContentManager::getVideoEffectByVideoEffectProduct(pack(productID), c); });
    }

    // What one install has reported so far. The cancel test reads it while the download is still
    // running.
    struct Install {
        bool done { false };
        bool success { false };
        std::optional<foundation::Error> error;
        std::vector<int32_t> percents;
    };
    // Starts an install and returns at once. Both callbacks hold the shared record by value, so a
    // late one still has somewhere to write after the caller has given up waiting.
    template <class Item, class Start>
    std::shared_ptr<Install> start(const std::shared_ptr<Item>& item, Start startFn) {
        auto run = std::make_shared<Install>();
        startFn(item, [run](int32_t p) { run->percents.push_back(p); },
                [run](bool ok, std::optional<foundation::Error> e) {
                    run->success = ok;
                    run->error = e;
                    run->done = true;
                });
        return run;
    }
    // Waits for the end, whether success or failure; the caller looks at the record to tell which.
    // A test that has to act during the download calls start directly.
    std::shared_ptr<Install> installOverlay(const std::shared_ptr<MNTOverlay>& o) {
        auto run = start(o, [](auto& item, auto p, auto c) { MNTContentManager::downloadOverlay(item, p, c); });
        EXPECT_TRUE(testsupport::waitFor(run->done, 20));
        return run;
    }
    std::shared_ptr<Install> installEffect(const std::shared_ptr<MNTVideoEffect>& e) {
        auto run = start(e, [](auto& item, auto p, auto c) { MNTContentManager::downloadVideoEffect(item, p, c); });
        EXPECT_TRUE(testsupport::waitFor(run->done, 20));
        return run;
    }
    // One second of picture without sound, which keeps the archives small. Callers pass a new name
    // for each movie.
    std::string movie(const std::string& name) {
        std::string path = dir.file(name);
        testsupport::MovieOptions options;
        options.seconds = 1;
        options.audio = false;
        EXPECT_TRUE(testsupport::makeMovie(path, options));
        return path;
    }

    // Serves the archives only, so its request count isn't mixed with traffic to the fake backend.
    LocalHttpServer files;
};

TEST_F(PacksTest, OverlayRowsBecomeOverlaysByTheirTables) {
    auto& defaults = foundation::UserDefaults::standard();
    // Sets up the ways an earlier install can be recorded: a version number, only a date, and a
    // version of 0. The date-only entries stand for version 1, as the checks at the end show.
    defaults.setInteger("kMNTLastDownloadVersionForOverlayID_installed3", 3);
    defaults.setString("kMNTLastDownloadDateForOverlayID_legacy1", "2019-01-01");
    defaults.setString("kMNTLastDownloadDateForOverlayID_legacy2", "2019-01-01");
    defaults.setInteger("kMNTLastDownloadVersionForOverlayID_zero", 0);
    auto row = [](const std::string& id, int order, const std::string& blend, int version) {
        return nlohmann::json { { "objectId", id }, { "name", "N " + id }, { "filename", "movie_" + id },
                                { "imageURL", "https://img.invalid/" + id }, { "imageFilename", id + ".png" },
                                { "overlayFileURL", "https://files.invalid/" + id + ".zip" }, { "blendMode", blend },
                                { "version", version }, { "order", order }, { "isActive", true } };
    };
    // Two rows share order 1, and "Screen" lacks the prefix the other blend names have. Row h has
    // an identifier that would lead out of its folder.
    nlohmann::json rows = {
        { "a", row("blur", 2, "MNTBlendModeBlur", 1) },
        { "b", row("exclusion", 1, "MNTBlendModeExclusion", 1) },
        { "c", row("plainScreen", 1, "Screen", 1) },
        { "d", row("installed3", 4, "MNTBlendModeScreen", 4) },
        { "e", row("legacy1", 5, "MNTBlendModeScreen", 1) },
        { "f", row("legacy2", 6, "MNTBlendModeScreen", 2) },
        { "g", row("zero", 7, "MNTBlendModeScreen", 0) },
        { "h", row("../x", 8, "MNTBlendModeScreen", 1) },
        { "i", row("subfolder", 9, "MNTBlendModeScreen", 1) },
    };
    // Row i gets a file name with a folder in it, and row j loses its archive URL. Together with
    // row h that makes three of the ten rows unusable, which leaves the seven expected below.
    rows["i"]["filename"] = "a/b";
    rows["j"] = row("nourl", 3, "MNTBlendModeScreen", 1);
    rows["j"].erase("overlayFileURL");
    fake.setPath("VideoOverlays", rows);

    auto listed = overlays();
    std::vector<std::string> ids;
    for (auto& o : listed)
        ids.push_back(o->identifier());
    // Equal orders stay next to each other; unusable names and rows without an archive are left out.
    ASSERT_EQ(ids.size(), 7u);
    // Exclusion and plainScreen both have order 1, so either may come first and they are compared
    // as a set. The other five have orders 2, 4, 5, 6 and 7 and must match exactly.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.begin() + 2), (std::set<std::string> { "exclusion", "plainScreen" }));
    EXPECT_EQ(std::vector<std::string>(ids.begin() + 2, ids.end()),
              (std::vector<std::string> { "blur", "installed3", "legacy1", "legacy2", "zero" }));
    std::map<std::string, std::shared_ptr<MNTOverlay>> byId;
    for (auto& o : listed)
        byId[o->identifier()] = o;
    EXPECT_EQ(byId["blur"]->blendMode(), 9);
    EXPECT_EQ(byId["exclusion"]->blendMode(), 7);
    // The name without the prefix isn't recognised and gives 0.
    EXPECT_EQ(byId["plainScreen"]->blendMode(), 0);
    EXPECT_EQ(byId["blur"]->fileExtension(), "mov");
    EXPECT_EQ(byId["blur"]->fileName(), "movie_blur");
    EXPECT_EQ(byId["blur"]->imageName(), "blur.png");
    EXPECT_FALSE(byId["installed3"]->isDownloaded());  // stored 3, row 4
    EXPECT_TRUE(byId["legacy1"]->isDownloaded());      // date only: version 1
    // The date alone counts as version 1, and the row offers version 2, so the pack has to be
    // fetched again.
    EXPECT_FALSE(byId["legacy2"]->isDownloaded());
    // The stored version and the row are both 0, yet equal numbers are not enough: 0 means nothing
    // is installed.
    EXPECT_FALSE(byId["zero"]->isDownloaded());
    // By now the date-only record has also been written out as a version number.
    EXPECT_EQ(defaults.integerForKey("kMNTLastDownloadVersionForOverlayID_legacy2"), 1);
}

TEST_F(PacksTest, EffectRowsBecomeEffectsSortedByOrder) {
    // Row r1 sends its version and order as strings, which must be read as numbers. Row r2 has an
    // unknown blend type and no content mode, so both fall back to 0. Rows r3 and r4 have no
    // archive URL and a file name that leaves the folder; with order 0 they would come first if
    // they were listed.
    nlohmann::json rows = {
        { "r1", { { "objectId", "fx2" }, { "name", "Two" }, { "version", "2" }, { "order", "2" },
                  { "videoEffectBlendType", "MNTBlendTypeAlphaBlend" }, { "contentMode", "MNTContentModeFit" },
                  { "videoEffectFileURL", "https://files.invalid/fx2.zip" }, { "videoEffectFileName", "Sparks" },
                  { "isActive", true } } },
        { "r2", { { "objectId", "fx1" }, { "name", "One" }, { "version", 1 }, { "order", 1 },
                  { "videoEffectBlendType", "Sparkle" }, { "videoEffectFileURL", "https://files.invalid/fx1.zip" },
                  { "videoEffectFileName", "Dust" }, { "isActive", true } } },
        { "r3", { { "objectId", "fx3" }, { "name", "No file" }, { "order", 0 }, { "videoEffectFileName", "X" },
                  { "isActive", true } } },
        { "r4", { { "objectId", "fx4" }, { "order", 0 }, { "videoEffectFileName", "../up" },
                  { "videoEffectFileURL", "https://files.invalid/fx4.zip" }, { "isActive", true } } },
    };
    fake.setPath("VideoEffects/Sparkles", rows);
    auto listed = effects("Sparkles");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->identifier(), "fx1");
    EXPECT_EQ(listed[0]->blendMode(), 0);
    EXPECT_EQ(listed[0]->contentMode(), 0);
    EXPECT_EQ(listed[1]->identifier(), "fx2");
    EXPECT_EQ(listed[1]->blendMode(), 5);
    EXPECT_EQ(listed[1]->contentMode(), 2);
    EXPECT_EQ(listed[1]->version(), 2);
    // No row field holds this name; it is the file name "Sparks" with "_Mask" added.
    EXPECT_EQ(listed[1]->maskFileName(), "Sparks_Mask");
    EXPECT_EQ(listed[1]->productID(), "Sparkles");
    // Asks with a newly made product, so the cached query has to be matched by its values and not
    // by the object.
    EXPECT_TRUE(MNTContentManager::isGetVideoEffectByVideoEffectProductQueryCached(pack("Sparkles")));
}

TEST_F(PacksTest, AnEffectPackInstallsItsMoviesAndVersion) {
    // The third entry is a movie stored under the name readme.txt. The effect doesn't refer to it,
    // yet it must be unpacked along with the other two.
    std::string archive = zipOf(dir.path(), { { "Sparks.mov", movie("a.mov") }, { "Sparks_Mask.mov", movie("b.mov") },
                                              { "readme.txt", movie("c.mov") } });
    // A fifth of the size plus one gives at most five chunks: 1000 bytes would go out as four of
    // 201 and one of 196. The delay between them lets progress arrive in several steps.
    files.enqueue({ .status = 200, .body = archive, .contentType = "application/zip", .chunkBytes = archive.size() / 5 + 1,
                    .chunkDelaySeconds = 0.05 });
    auto effect = std::make_shared<MNTVideoEffect>();
    effect->setIdentifier("fx2");
    effect->setFileName("Sparks");
    effect->setMaskFileName("Sparks_Mask");
    effect->setFileExtension("mov");
    // This is the number that the alpha blend type maps to in the listing test, and it makes the
    // mask movie a required part of the pack.
    effect->setBlendMode(5);
    effect->setVersion(2);
    effect->setDownloadURL(files.baseURL() + "/fx2.zip");
    auto run = installEffect(effect);
    ASSERT_TRUE(run->success) << (run->error ? run->error->message : "");
    std::string folder = MNTConstants::getApplicationContentDirectory() + "/VideoEffects/fx2";
    EXPECT_EQ(filesIn(folder), (std::set<std::string> { "Sparks.mov", "Sparks_Mask.mov", "readme.txt" }));
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("kMNTLastDownloadVersionForVideoEffectID_fx2"), 2);
    EXPECT_TRUE(filesIn(MNTConstants::getApplicationTempDirectory() + "/VideoEffects").empty());
    ASSERT_FALSE(run->percents.empty());
    // Repeated values are allowed here, but the next checks want 100 exactly once and at the end.
    EXPECT_TRUE(std::is_sorted(run->percents.begin(), run->percents.end()));
    EXPECT_EQ(std::count(run->percents.begin(), run->percents.end(), 100), 1);
    EXPECT_EQ(run->percents.back(), 100);

    // A pack without the mask its blend needs does not replace the installed one.
    std::string noMask = zipOf(dir.path(), { { "Sparks.mov", movie("d.mov") } });
    files.enqueue({ 200, noMask, "application/zip" });
    // The installed version is 2, so a stored 3 after the failure would show that the number was
    // written too early.
    effect->setVersion(3);
    auto second = installEffect(effect);
    EXPECT_FALSE(second->success);
    ASSERT_TRUE(second->error);
    EXPECT_EQ(second->error->message, downloadAgainText());
    // Still the full set of three, so the old folder was neither emptied nor mixed with the
    // rejected archive.
    EXPECT_EQ(filesIn(folder), (std::set<std::string> { "Sparks.mov", "Sparks_Mask.mov", "readme.txt" }));
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("kMNTLastDownloadVersionForVideoEffectID_fx2"), 2);
}

// One way for an install to fail. When archive is empty, reply is sent as it stands; otherwise
// reply is ignored and a zip is built from the listed entries.
struct FailedInstall {
    const char* label;
    ScriptedReply reply;
    std::vector<std::pair<std::string, bool>> archive;  // name, has a video track
    std::string expectedText;                           // "" when any error will do
};

TEST_F(PacksTest, AFailedOverlayInstallKeepsTheEarlierInstallAndVersion) {
    // The first two cases fail on the reply or the archive itself: an error page, and bytes that
    // start with the zip signature but hold no readable entry. The last two are intact archives
    // with unusable contents: one has Glow.mov a folder too deep, the other has it in the right
    // place without a picture.
    std::vector<FailedInstall> cases = {
        { "html 404", { 404, "<html>Not Found</html>", "text/html" }, {}, "" },
        { "broken archive", { 200, "PK\x03\x04 broken", "application/zip" }, {}, "" },
        { "movie in a subfolder", {}, { { "Glow/Glow.mov", true } }, "Error occured please download again" },
        { "movie without a picture", {}, { { "Glow.mov", false } }, "Error occured please download again" },
    };
    // Stored as Glow.mov in the last case, so that the name fits and only the missing video track
    // can give it away.
    std::string sound = dir.file("sound.m4a");
    ASSERT_TRUE(testsupport::makeAudio(sound, 1));
    std::string picture = movie("glow.mov");
    // The installed version 1.
    files.enqueue({ 200, zipOf(dir.path(), { { "Glow.mov", picture } }), "application/zip" });
    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setIdentifier("glow");
    overlay->setFileName("Glow");
    overlay->setFileExtension("mov");
    overlay->setVersion(1);
    overlay->setDownloadURL(files.baseURL() + "/glow.zip");
    ASSERT_TRUE(installOverlay(overlay)->success);
    std::string folder = MNTConstants::getApplicationContentDirectory() + "/Overlays/glow";
    // The bytes are kept for comparison, as a replaced movie could have the same name.
    std::string installed = readBytes(folder + "/Glow.mov");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedReply reply = c.reply;
        if (!c.archive.empty()) {
            std::vector<std::pair<std::string, std::string>> entries;
            for (auto& [name, video] : c.archive)
                entries.emplace_back(name, video ? picture : sound);
            reply = { 200, zipOf(dir.path(), entries), "application/zip" };
        }
        files.enqueue(reply);
        // Every case offers version 2 over the installed 1, so the stored number must still be 1
        // after each.
        overlay->setVersion(2);
        auto run = installOverlay(overlay);
        EXPECT_FALSE(run->success);
        ASSERT_TRUE(run->error);
        if (!c.expectedText.empty()) {
            EXPECT_EQ(run->error->message, MNTConstants::createErrorWithText(c.expectedText).message);
        }
        EXPECT_EQ(readBytes(folder + "/Glow.mov"), installed);
        EXPECT_EQ(filesIn(folder), (std::set<std::string> { "Glow.mov" }));
        EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("kMNTLastDownloadVersionForOverlayID_glow"), 1);
        // Nothing may be left beside the glow folder either, such as a half-unpacked or set-aside
        // copy.
        EXPECT_EQ(filesIn(MNTConstants::getApplicationContentDirectory() + "/Overlays"), (std::set<std::string> { "glow" }));
    }
}

TEST_F(PacksTest, ACancelledDownloadEndsCancelledAndChangesNothing) {
    // 200 chunks of 1000 bytes at 0.05 seconds take about 10 seconds, which leaves plenty of time
    // to cancel. The body is no zip, but the download is meant to end before that matters.
    files.enqueue({ .status = 200, .body = std::string(200000, 'z'), .contentType = "application/zip", .chunkBytes = 1000,
                    .chunkDelaySeconds = 0.05 });
    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setIdentifier("slow");
    overlay->setFileName("Slow");
    overlay->setFileExtension("mov");
    overlay->setVersion(4);
    overlay->setDownloadURL(files.baseURL() + "/slow.zip");
    MNTContentManager::cancelDownloadOverlay();  // nothing started yet: nothing happens
    auto run = start(overlay, [](auto& item, auto p, auto c) { MNTContentManager::downloadOverlay(item, p, c); });
    ASSERT_TRUE(files.waitForRequests(1, 5));
    // Waits for the first progress value, so the cancel meets a transfer that is already
    // delivering and not one still being set up.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return !run->percents.empty(); }, 10));
    MNTContentManager::cancelDownloadOverlay();
    ASSERT_TRUE(testsupport::waitFor(run->done, 10));
    EXPECT_FALSE(run->success);
    ASSERT_TRUE(run->error);
    EXPECT_EQ(run->error->code, sys::kURLErrorCancelled);
    // A finished install would have stored the overlay's version, 4.
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("kMNTLastDownloadVersionForOverlayID_slow"), 0);
    // Both folder checks also pass when the folder was never created.
    EXPECT_TRUE(filesIn(MNTConstants::getApplicationTempDirectory() + "/Overlays").empty());
    EXPECT_TRUE(filesIn(MNTConstants::getApplicationContentDirectory() + "/Overlays/slow").empty());
    // Ends the pacing of the cancelled reply, which could have many chunks left, before the
    // fixture takes the server down.
    files.stopDelays();
}

TEST_F(PacksTest, AnUnsafeIdentifierIsNeverDownloaded) {
    auto overlay = std::make_shared<MNTOverlay>();
    // Installs go into a folder named after the identifier, so "../x" would land outside Overlays.
    overlay->setIdentifier("../x");
    overlay->setFileName("X");
    overlay->setFileExtension("mov");
    overlay->setDownloadURL(files.baseURL() + "/x.zip");
    auto run = installOverlay(overlay);
    EXPECT_FALSE(run->success);
    // The completion must still arrive with a failure, but the item has to be turned down before
    // any request goes out. Checking the name after the download would fail here.
    EXPECT_EQ(files.requestCount(), 0u);
}
