/*
 * Presents the content browsers and stock pickers with made-up data served from this machine. Each
 * builder first starts a fake backend and points the process-wide environments at it, and only
 * then creates its screen, so that the screen's first requests already go there. It then presents
 * the screen and steps the simulator until a load condition holds or the wait ends. Servers,
 * transition delegate and screen live in one session object, returned as an untyped handle that
 * the caller must keep while the screen is in use. The settings are global, so the latest
 * builder's values replace the earlier ones.
 */
#include "BrowserScreens.hpp"

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "foundation/Files.hpp"
#include "draw/Image.hpp"
#include "media/MNTAddImageViewController.hpp"
#include "media/MNTAddMusicViewController.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "media/MNTAddVideoEffectViewController.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "media/MNTPixabayVideoImportViewController.hpp"
#include "media/MNTStockSearch.hpp"
#include "support/LocalHttpServer.hpp"
#include "media/MNTFirebaseManager.hpp"
#include "media/MNTMusicLibrarySongs.hpp"
#include "support/FakeContentBackend.hpp"
#include "system/Reachability.hpp"
#include "ui/Simulator.hpp"

// POSIX leaves this declaration to the program; previewMovie passes it on so that ffmpeg runs with
// the tool's own environment.
extern char** environ;

namespace {

// One row of the Products table. The id is also the last part of the path that holds the pack's
// items: Impacts has its items under SoundEffects/Impacts.
nlohmann::json packRow(const std::string& id, const std::string& name, const std::string& type, int order) {
    return { { "productID", id }, { "name", name }, { "imageURL", "" }, { "type", type }, { "shopOrder", "1" }, { "order", order }, { "isActive", true } };
}

nlohmann::json itemRow(const std::string& name, const std::string& file, int order) {
    return { { "name", name }, { "filename", file }, { "order", order }, { "isActive", true } };
}

// Members are destroyed in reverse order, so the session lets go of the screen first and of the
// two servers last. The media server stays null for browsers that need only the backend.
struct BackendSession {
    std::unique_ptr<testsupport::FakeContentBackend> fake;
    std::unique_ptr<testsupport::LocalHttpServer> media;
    std::shared_ptr<MNTCustomTransitioningDelegate> transitions;
    std::shared_ptr<ui::ViewController> screen;
};

// Returns a session with only the backend running; the calling builder fills in the other members.
std::shared_ptr<BackendSession> startBackend() {
    auto session = std::make_shared<BackendSession>();
    session->fake = std::make_unique<testsupport::FakeContentBackend>();
    auto& fake = *session->fake;
    // Packs of all three types share this table. The order values may have gaps, such as 1 and 5
    // for the sounds. Cinema, Library and Dust get no item rows below.
    fake.setPath("Products", nlohmann::json { { "a", packRow("Impacts", "IMPACTS", "sounds", 1) }, { "b", packRow("Whooshes", "WHOOSHES", "sounds", 5) },
                                              { "c", packRow("Chill", "CHILL", "music", 2) }, { "d", packRow("Cinema", "CINEMATIC SCORES", "music", 3) },
                                              { "e", packRow("Library", "ITunes Library", "music", 9) },
                                              { "f", packRow("Light", "LIGHT LEAKS", "video fx", 1) }, { "g", packRow("Dust", "DUST & GRAIN", "video fx", 2) } });
    fake.setPath("Musics/Chill", nlohmann::json { { "1", itemRow("morning coffee", "coffee", 1) }, { "2", itemRow("slow waves", "waves", 2) },
                                                  { "3", itemRow("city lights at night", "city", 3) }, { "4", itemRow("lazy sunday", "sunday", 4) } });
    // Keys 0 to 3 hold the effects leak0 to leak3. Their archive address lies on the fake server
    // too, so a download attempt would not leave this machine.
    nlohmann::json effects = nlohmann::json::object();
    const char* names[] = { "Warm Leak", "Film Burn", "Soft Flare", "Rainbow Streak" };
    for (int i = 0; i < 4; ++i)
        effects[std::to_string(i)] = { { "objectId", "leak" + std::to_string(i) }, { "name", names[i] }, { "version", 1 }, { "order", i },
                                       { "videoEffectBlendType", "MNTBlendTypeScreen" }, { "videoEffectFileURL", fake.baseURL() + "/none.zip" },
                                       { "videoEffectFileName", "Leak" }, { "isActive", true } };
    fake.setPath("VideoEffects/Light", effects);
    fake.setPath("SoundEffects/Impacts", nlohmann::json { { "1", itemRow("heavy door slam", "door_slam", 1) }, { "2", itemRow("glass break", "glass", 2) },
                                                         { "3", itemRow("metal hit", "metal_hit", 3) }, { "4", itemRow("thunder clap", "thunder", 4) },
                                                         { "5", itemRow("punch", "punch", 5) } });
    fake.setPath("SoundEffects/Whooshes", nlohmann::json { { "1", itemRow("fast whoosh", "whoosh_fast", 1) } });
    sys::ContentBackendConfig config;
    config.baseURL = fake.baseURL();
    // The fake's own constants are used, so the sign-in data cannot drift apart from what it
    // expects.
    config.email = testsupport::FakeContentBackend::kEmail;
    config.password = testsupport::FakeContentBackend::kPassword;
    auto cache = std::make_shared<sys::DiskCache>(foundation::files::join(foundation::paths::cacheFolder(), "render-browsers"), 1 << 20);
    // The folder outlives a run, and an old answer left in it could otherwise stand in for the
    // rows set above.
    cache->removeAll();
    MNTFirebaseManager::setEnvironmentForTesting(MNTFirebaseEnvironment { std::make_shared<sys::ContentBackend>(config), cache, 5 });
    // Fixes the network status, so the screens do not depend on whether the machine is online.
    sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
    return session;
}

// Runs the interface until the condition holds or a few seconds passed.
void settle(ui::Simulator& sim, const std::function<bool()>& done) {
    // A steady clock is used because a change of the system time must not shorten or stretch the
    // wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested first, so a screen that is already loaded skips the loop. Running
    // out of time is not reported: the screen is then shown as it stands.
    while (!done() && std::chrono::steady_clock::now() < end) {
        sim.advance(1.0 / 60);
        // Gives the servers and loading threads real time; advancing the simulator moves only the
        // interface's clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs after a timeout as well, so that the presentation animation has ended in either case.
    sim.advance(1.0);
}

}  // namespace

namespace {

// Callers must name the screen type, as it cannot be deduced from a lambda passed for a
// std::function.
template <class Screen>
std::shared_ptr<void> presentBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root, const std::function<bool(Screen&)>& loaded) {
    auto session = startBackend();
    auto screen = std::make_shared<Screen>();
    session->transitions = std::make_shared<MNTCustomTransitioningDelegate>();
    screen->setTransitioningDelegate(session->transitions);
    session->screen = screen;
    root->presentViewController(screen, true);
    // Capturing by reference is fine here, because settle returns before the locals go away.
    settle(sim, [&] { return loaded(*screen); });
    // The untyped pointer still destroys a BackendSession, since the shared pointer's control
    // block remembers the real type.
    return session;
}

}  // namespace

std::shared_ptr<void> buildMusicBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    // An empty music folder of its own, so the library pack shows the same on every machine.
    std::string folder = foundation::files::join(foundation::paths::cacheFolder(), "render-music-library");
    // Removed and made again, so songs left by an earlier run cannot show up.
    foundation::files::removeItem(folder);
    foundation::files::createDirectory(folder);
    // Must come before the screen is made, so that it meets this library and not the user's own.
    mntSetMusicLibraryForTesting(std::make_shared<sys::MusicLibrary>(folder));
    return presentBrowser<MNTAddMusicViewController>(sim, root, [](MNTAddMusicViewController& s) { return !s.musics().empty(); });
}

std::shared_ptr<void> buildVideoEffectBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    return presentBrowser<MNTAddVideoEffectViewController>(sim, root, [](MNTAddVideoEffectViewController& s) { return !s.videoEffects().empty(); });
}

// Takes the same steps as presentBrowser, written out: backend, screen, delegate, presentation,
// then the wait for a first sound effect.
std::shared_ptr<void> buildSoundEffectBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    auto session = startBackend();
    auto screen = std::make_shared<MNTAddSoundEffectViewController>();
    session->transitions = std::make_shared<MNTCustomTransitioningDelegate>();
    screen->setTransitioningDelegate(session->transitions);
    session->screen = screen;
    root->presentViewController(screen, true);
    settle(sim, [&] { return !screen->soundEffects().empty(); });
    return session;
}

namespace {

// A short streamable movie for the previews, made once with ffmpeg; empty when it cannot be.
std::string previewMovie() {
    const std::string path = foundation::files::join(foundation::paths::cacheFolder(), "render-stock-preview.mp4");
    // An existing clip is reused, so ffmpeg runs only when the cache folder does not hold one.
    if (!foundation::files::exists(path)) {
        // The faststart flag moves the movie's index to the front, so a player can begin before
        // the whole file has arrived.
        std::vector<std::string> args { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3",
                                        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", path };
        // These pointers lead into the strings of args, which must therefore stay unchanged until
        // the process is started.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // The spawn call finds the end of the arguments by this null.
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return {};
        int status = 0;
        // Waits for ffmpeg to end, so the file is not read while it is still being written. The
        // read then decides the result: an unreadable file gives an empty string.
        waitpid(pid, &status, 0);
    }
    return foundation::files::readFile(path).valueOr(std::string());
}

}  // namespace

std::shared_ptr<void> buildStockVideoScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    auto session = startBackend();
    session->media = std::make_unique<testsupport::LocalHttpServer>();
    auto& media = *session->media;
    // Thumbnails in a few colours, by the number in their name; every movie is the same clip.
    const std::string movie = previewMovie();
    // The movie is captured by value because the handler is still called after this function has
    // returned.
    media.setHandler([movie](const testsupport::RecordedRequest& r) {
        // The length is tested first, as size() - 4 would wrap around for a shorter target.
        if (r.target.size() > 4 && r.target.compare(r.target.size() - 4, 4, ".mp4") == 0)
            return testsupport::ScriptedReply { 200, movie, "video/mp4" };
        static const draw::Color colours[] = { { 0.85, 0.35, 0.30, 1 }, { 0.25, 0.55, 0.80, 1 }, { 0.35, 0.70, 0.40, 1 },
                                               { 0.90, 0.70, 0.25, 1 }, { 0.55, 0.40, 0.75, 1 }, { 0.30, 0.65, 0.65, 1 } };
        // The first number in the name picks the colour: /thumb13.png gives 13, and 13 % 6 = 1 is
        // the second one. A name without digits gets the first colour.
        size_t digits = r.target.find_first_of("0123456789");
        int n = digits == std::string::npos ? 0 : std::atoi(r.target.c_str() + digits);
        auto image = draw::Image::filled(128, 72, colours[n % 6]);
        return testsupport::ScriptedReply { 200, draw::encodePNG(*image).value(), "image/png" };
    });
    nlohmann::json hits = nlohmann::json::array();
    // Fourteen results with three renditions each, such as /large3.mp4 and /small3.mp4. All three
    // name the same thumbnail, so it does not matter which rendition the screen takes it from.
    for (int k = 0; k < 14; ++k) {
        auto rendition = [&](const std::string& size) {
            return nlohmann::json { { "url", media.baseURL() + "/" + size + std::to_string(k) + ".mp4" }, { "height", 360 },
                                    { "thumbnail", media.baseURL() + "/thumb" + std::to_string(k) + ".png" } };
        };
        hits.push_back({ { "videos", { { "large", rendition("large") }, { "medium", rendition("medium") }, { "small", rendition("small") } } } });
    }
    session->fake->setStockReply({ 200, nlohmann::json { { "hits", hits } }.dump() });
    // Starts from the standard settings and changes only the address, the cache and the language.
    MNTStockEnvironment e = MNTStockEnvironment::standard();
    e.baseURL = session->fake->baseURL() + "/";
    e.cache = std::make_shared<sys::DiskCache>(foundation::files::join(foundation::paths::cacheFolder(), "render-stock"), 1 << 20);
    e.cache->removeAll();
    // A fixed language keeps the search request the same whatever the machine's locale is.
    e.languageCode = [] { return std::string("en"); };
    mntSetStockEnvironmentForTesting(e);
    auto images = std::make_shared<sys::DiskCache>(foundation::files::join(foundation::paths::cacheFolder(), "render-stock-images"), 1 << 22);
    // Emptied so that the thumbnails really come from the server of this session.
    images->removeAll();
    MNTNetworkHandler::setImageCache(images);

    auto screen = std::make_shared<MNTPixabayVideoImportViewController>();
    session->transitions = std::make_shared<MNTCustomTransitioningDelegate>();
    screen->setTransitioningDelegate(session->transitions);
    session->screen = screen;
    root->presentViewController(screen, true);
    // Every shown cell with its thumbnail, as a user sees the page once it has loaded.
    settle(sim, [&] {
        if (screen->videoArray().empty())
            return false;
        for (size_t k = 0; k < screen->videoArray().size(); ++k) {
            auto cell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(
                screen->searchResultsCollectionView()->cellForItem(ui::IndexPath::make(static_cast<int>(k))));
            // A null cell counts as an item outside the visible part and does not hold up the
            // wait. Only the first must exist: without it the grid has not been laid out yet, and
            // the loop would otherwise pass with no cell checked.
            if ((k == 0 && !cell) || (cell && !cell->imageView()->image()))
                return false;
        }
        return true;
    });
    return session;
}

// Differs from the stock-video builder in its data and its wait: the results are pictures only,
// and the first cell's image is enough.
std::shared_ptr<void> buildImagePicker(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    auto session = startBackend();
    session->media = std::make_unique<testsupport::LocalHttpServer>();
    auto& media = *session->media;
    // Pictures in a few colours, by the number in their name.
    media.setHandler([](const testsupport::RecordedRequest& r) {
        static const draw::Color colours[] = { { 0.85, 0.35, 0.30, 1 }, { 0.25, 0.55, 0.80, 1 }, { 0.35, 0.70, 0.40, 1 },
                                               { 0.90, 0.70, 0.25, 1 }, { 0.55, 0.40, 0.75, 1 }, { 0.30, 0.65, 0.65, 1 } };
        size_t digits = r.target.find_first_of("0123456789");
        int n = digits == std::string::npos ? 0 : std::atoi(r.target.c_str() + digits);
        auto image = draw::Image::filled(120, 120, colours[n % 6]);
        return testsupport::ScriptedReply { 200, draw::encodePNG(*image).value(), "image/png" };
    });
    nlohmann::json hits = nlohmann::json::array();
    // The preview and the full picture of a result carry the same number, so /thumb7.png and
    // /full7.png come out in the same colour.
    for (int k = 0; k < 22; ++k)
        hits.push_back({ { "previewURL", media.baseURL() + "/thumb" + std::to_string(k) + ".png" },
                         { "fullHDURL", media.baseURL() + "/full" + std::to_string(k) + ".png" } });
    session->fake->setStockReply({ 200, nlohmann::json { { "hits", hits } }.dump() });
    MNTStockEnvironment e = MNTStockEnvironment::standard();
    e.baseURL = session->fake->baseURL() + "/";
    // The same folder as in buildStockVideoScreen, so emptying it also drops replies kept by that
    // screen.
    e.cache = std::make_shared<sys::DiskCache>(foundation::files::join(foundation::paths::cacheFolder(), "render-stock"), 1 << 20);
    e.cache->removeAll();
    e.languageCode = [] { return std::string("en"); };
    mntSetStockEnvironmentForTesting(e);
    auto images = std::make_shared<sys::DiskCache>(foundation::files::join(foundation::paths::cacheFolder(), "render-stock-images"), 1 << 22);
    images->removeAll();
    // Like the stock environment, the image cache is set before the screen exists.
    MNTNetworkHandler::setImageCache(images);

    auto screen = std::make_shared<MNTAddImageViewController>();
    session->transitions = std::make_shared<MNTCustomTransitioningDelegate>();
    screen->setTransitioningDelegate(session->transitions);
    session->screen = screen;
    root->presentViewController(screen, true);
    settle(sim, [&] {
        // The results arrive before the cells do, so an empty list means there is no point in
        // asking the grid yet.
        if (screen->imageArray().empty())
            return false;
        auto cell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(screen->searchResultsCollectionView()->cellForItem(ui::IndexPath::make(0)));
        return cell && cell->imageView()->image() != nullptr;
    });
    return session;
}
