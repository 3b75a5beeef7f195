/*
 * Builds a picture folder and a video folder in a temporary directory, puts the import screen over
 * them and drives it by taps. A test writes its media first and then calls open(), which shows the
 * picker for the current project and keeps the picker and its list for the helpers. tab() and
 * choose() work on that list, next() runs the import, and the delegate's counts together with the
 * progress overlay tell how it ended. The library and the permission are process-wide settings, so
 * SetUp installs them and TearDown clears them for the next test.
 */
#pragma once
// The media import screen in a headless window over a generated library (pictures and videos
// folders in a temporary folder) and a fresh project.
#include <filesystem>

#include "BrowserFixture.hpp"
#include "av/Asset.hpp"
#include "draw/Context.hpp"
#include "engine/MNTEngine.hpp"
#include "draw/Image.hpp"
#include "foundation/Files.hpp"
#include "media/MNTAssetPickerController.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "system/Permissions.hpp"
#include "system/PhotoLibrary.hpp"
#include "support/TestSupport.hpp"

// Counts the picker's answers. Nothing in here resets them, so a test with several imports zeroes
// finished itself or compares it with the value before.
struct PickerAnswers : MNTAssetPickerControllerDelegate {
    int finished { 0 };
    int cancelled { 0 };
    void assetPickerControllerFinishedPickingAssets(MNTAssetPickerController&) override { ++finished; }
    void assetPickerControllerCanceled(MNTAssetPickerController&) override { ++cancelled; }
};

// A JPEG whose left half is red and right half blue, optionally with an EXIF orientation.
inline std::string halvesJpeg(int w, int h, int exifOrientation = 0) {
    auto ctx = draw::BitmapContext::create(w, h);
    ctx->setFillColor({ 1, 0, 0, 1 });
    ctx->fillRect(foundation::Rect::make(0, 0, w / 2, h));
    ctx->setFillColor({ 0, 0, 1, 1 });
    // The right half takes what integer division leaves, so an odd width is fully covered: 5 gives
    // 2 and 3.
    ctx->fillRect(foundation::Rect::make(w / 2, 0, w - w / 2, h));
    std::string jpeg = *draw::encodeJPEG(*ctx->makeImage(), 0.95);
    if (exifOrientation) {
        const unsigned char app1[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                       0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<unsigned char>(exifOrientation), 0, 0, 0, 0, 0, 0, 0, 0 };
        // Goes in right behind the two bytes of the JPEG start marker. The length is passed
        // because the data contains zero bytes, at which a C string would end.
        jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    }
    return jpeg;
}

// Sets a file's modification time that many days back.
inline void ageFile(const std::string& path, int days) {
    // Counts back from the file's present time, not from now, so two calls add up: 3 days and then
    // 2 give 5.
    auto t = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, t - std::chrono::hours(24 * days));
}

class ImportTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(foundation::files::createDirectory(pictures()).ok());
        ASSERT_TRUE(foundation::files::createDirectory(videos()).ok());
        library = std::make_shared<sys::PhotoLibrary>(pictures(), videos());
        MNTAssetListViewController::setPhotoLibraryForTesting(library);
        sys::permissions::setPhotoLibraryStatusForTesting(sys::permissions::AuthorizationStatus::Authorized);
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(MNTContentManager::canvasRatios().front(), { 390, 524 });
        ASSERT_TRUE(project);
    }
    void TearDown() override {
        // picker is null in a test that did not open the screen. The screen is dismissed and
        // released before the static settings are cleared, so it does not lose its library while
        // it is still up.
        if (picker && root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        picker.reset();
        list.reset();
        BrowserTest::TearDown();
        MNTAssetListViewController::setPhotoLibraryForTesting(nullptr);
        MNTAssetListViewController::setAlbumChooserFactory(nullptr);
        sys::permissions::setPhotoLibraryStatusForTesting(std::nullopt);
    }
    std::string pictures() const { return dir.file("Pictures"); }
    std::string videos() const { return dir.file("Videos"); }
    // Follows the current project: once a test replaces it, this names the new project's folder.
    std::string assetsFolder() const { return MNTConstants::getProjectAssetPathWithProjectID(project->projectID()); }

    // Takes whatever project is current, so a new one has to be set before the call. Each call
    // replaces picker and list. A failed ASSERT in here or in tab() returns from the helper alone,
    // and the calling test goes on.
    void open() {
        picker = MNTAssetPickerController::initWithVideoProject(project, "video");
        picker->setPickerDelegate(answers);
        picker->setTransitioningDelegate(transitions);
        list = picker->assetListViewController();
        root->presentViewController(picker, true);
        rest();
        ASSERT_TRUE(settle([&] { return list->isViewLoaded() && !list->isListing(); }));
        sim->advance(0.1);
    }
    void tab(int sourceType) {
        sim->tapView(list->sourceButton(sourceType));
        ASSERT_TRUE(settle([&] { return !list->isListing(); }));
        sim->advance(0.1);
    }
    // The index of the listed file of that name.
    int indexOf(const std::string& name) {
        auto& assets = list->assetsFetchResults();
        for (size_t i = 0; i < assets.size(); ++i)
            if (foundation::files::lastComponent(assets[i]->path) == name)
                return int(i);
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    void choose(const std::string& name) { list->tapItem(indexOf(name)); }
    // NEXT, then waits for the run's end: the delegate told, or an error shown.
    bool next() {
        // Compares with the count before the tap, so earlier runs need no reset. True says that
        // the run ended, by success or by error; the caller has to check which.
        int before = answers->finished;
        sim->tapView(list->doneButton());
        return settle([&] { return !list->isImporting() && (answers->finished > before || ui::ProgressOverlay::isShowingError()); }, 120);
    }
    // The files in the project's Assets (its Temp folder aside).
    std::vector<std::string> assetFiles() const {
        std::vector<std::string> out;
        if (auto names = foundation::files::listDirectory(assetsFolder()))
            for (auto& n : *names)
                if (foundation::files::isRegularFile(assetsFolder() + "/" + n))
                    out.push_back(n);
        return out;
    }
    static foundation::Size movieSize(const std::string& path) {
        auto asset = av::URLAsset::make(path);
        return av::videoTrackDimensions(*asset);
    }
    static std::string clipPath(const std::shared_ptr<MNTVideoClip>& clip) {
        return MNTConstants::getAssetPathWithProjectID(clip->projectID(), *clip).value_or("");
    }

    std::shared_ptr<sys::PhotoLibrary> library;
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTAssetPickerController> picker;
    std::shared_ptr<MNTAssetListViewController> list;
    // One object for the whole test: reopening the screen keeps its counts.
    std::shared_ptr<PickerAnswers> answers { std::make_shared<PickerAnswers>() };
};
