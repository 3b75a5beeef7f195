/*
 * Pins down the fixed values and small calculations of MNTConstants: folder paths, output sizes,
 * colours, texts, fonts and the push permission status. The path and permission tests use the real
 * data folder and the standard user defaults, and expect neither an app folder nor stored flags at
 * the start. The permission status is decided in steps: the two stored flags come first, and the
 * installed notification settings source is asked only when the asked flag is set and the rejected
 * flag is not. That source is global, so the PushPermissionTest fixture removes it after each
 * test.
 */
#include <atomic>
#include <gtest/gtest.h>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"

using foundation::Size;

namespace {
const std::vector<double> kLandscape { 16, 9 };
const std::vector<double> kPortrait { 9, 16 };
const std::vector<double> kSquare { 1, 1 };
}  // namespace

TEST(MNTConstantsTest, FolderLayout) {
    std::string docs = foundation::paths::dataFolder();
    EXPECT_EQ(MNTConstants::getDocumentsDirectory(), docs);
    EXPECT_EQ(MNTConstants::getApplicationDirectory(), docs + "/Montaro");
    EXPECT_EQ(MNTConstants::getApplicationTempDirectory(), docs + "/Montaro/Temp");
    EXPECT_EQ(MNTConstants::getApplicationExportDirectory(), docs + "/Montaro/Export");
    EXPECT_EQ(MNTConstants::getApplicationContentDirectory(), docs + "/Montaro/Content");
    EXPECT_EQ(MNTConstants::getProjectPathWithProjectID("P1"), docs + "/Montaro/Projects/P1");
    EXPECT_EQ(MNTConstants::getProjectAssetPathWithProjectID("P1"), docs + "/Montaro/Projects/P1/Assets");
    EXPECT_EQ(MNTConstants::getProjectAssetTempPathWithProjectID("P1"), docs + "/Montaro/Projects/P1/Assets/Temp");
    EXPECT_EQ(MNTConstants::getProjectThumbnailPhotoPathWithProjectID("P1"), docs + "/Montaro/Projects/P1/thumbnail.png");
    EXPECT_EQ(MNTConstants::getTemporarySoundFilePath(), docs + "/Montaro/Temp/tempFile.m4a");
    EXPECT_EQ(MNTConstants::getFinalVideoFilePath(), docs + "/Montaro/Export/export.mov");
    EXPECT_EQ(MNTConstants::getFinalVideoFilePathForWhatsApp(), docs + "/Montaro/Export/export.wam");
    EXPECT_FALSE(foundation::files::exists(MNTConstants::getApplicationDirectory()));  // paths are only computed
}

TEST(MNTConstantsTest, DeleteFilesInTMPEmptiesOnlyTheAppTempFolder) {
    namespace files = foundation::files;
    std::string temp = MNTConstants::getApplicationTempDirectory();
    // Temp gets a subfolder as well as a file, so the clearing must remove folders too, while Temp
    // itself and keep.txt one level above have to stay.
    ASSERT_TRUE(files::createDirectory(temp + "/sub").ok());
    ASSERT_TRUE(files::writeFileAtomically(temp + "/tempFile.mov", std::string("x")).ok());
    std::string outside = MNTConstants::getApplicationDirectory() + "/keep.txt";
    ASSERT_TRUE(files::writeFileAtomically(outside, std::string("x")).ok());
    MNTConstants::deleteFilesInTMP();
    EXPECT_TRUE(files::isDirectory(temp));
    EXPECT_TRUE(files::listDirectory(temp).value().empty());
    EXPECT_TRUE(files::exists(outside));
}

TEST(MNTConstantsTest, OutputSizeNames) {
    auto sizes = MNTConstants::getOutputResolutions();
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[1].width, 853.33);
    EXPECT_EQ(MNTConstants::getMaxOutputResolution(), (Size { 1920, 1080 }));
    // A name is found only for an exact match of both sides. 853.33 is the listed value, so the
    // more precise 2560/3 = 853.333... and the rounded 854 both find nothing, and neither does a
    // size with its sides swapped.
    struct Case {
        Size size;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        { { 640, 360 }, "VERY LOW" },   { { 853.33, 480 }, "LOW" },         { { 1280, 720 }, "MEDIUM" },
        { { 1920, 1080 }, "HIGH" },     { { 2560.0 / 3, 480 }, std::nullopt }, { { 360, 640 }, std::nullopt },
        { { 854, 480 }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MNTConstants::getOutputResolutionNameWithResolutionValue(c.size), c.name) << c.size.width;
}

TEST(MNTConstantsTest, RenderSizePerRatio) {
    // For a listed output size only the direction of the ratio counts: landscape keeps the sides,
    // portrait swaps them, square takes the short side twice. So 4:5 at 1280 x 720 gives 720 x
    // 1280, not the 720 x 900 of its true proportions.
    struct Case {
        Size output;
        std::vector<double> ratio;
        Size expected;
    };
    const Case cases[] = {
        { { 640, 360 }, kLandscape, { 640, 360 } },
        { { 640, 360 }, kPortrait, { 360, 640 } },
        { { 640, 360 }, kSquare, { 360, 360 } },
        { { 853.33, 480 }, kPortrait, { 480, 853.33 } },
        { { 853.33, 480 }, kSquare, { 480, 480 } },
        { { 1280, 720 }, { 4, 5 }, { 720, 1280 } },
        { { 1920, 1080 }, kSquare, { 1080, 1080 } },
        // Unknown sizes: the largest output size fitted to the ratio.
        { { 2560.0 / 3, 480 }, kLandscape, { 1920, 1080 } },
        { { 100, 100 }, kPortrait, { 1080, 1920 } },
        { { 100, 100 }, kSquare, { 1080, 1080 } },
        // No usable units count as square.
        { { 640, 360 }, {}, { 360, 360 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MNTConstants::getActualRenderResolutionWithResolution(c.output, c.ratio), c.expected)
            << c.output.width << "x" << c.output.height << " ratio " << c.ratio.size();
}

TEST(MNTConstantsTest, PlayerFitSize) {
    // The result is the largest box of the ratio inside the area. At 16:9 the width limits it: 390
    // * 9 / 16 = 219.375. At 9:16 the full width would need a height of 693, more than 500, so the
    // height limits it: 500 * 9 / 16 = 281.25.
    EXPECT_EQ(MNTConstants::calculatePlayerViewSizeForCanvasRatio(kLandscape, { 390, 500 }), (Size { 390, 219.375 }));
    EXPECT_EQ(MNTConstants::calculatePlayerViewSizeForCanvasRatio(kPortrait, { 390, 500 }), (Size { 281.25, 500 }));
    EXPECT_EQ(MNTConstants::calculatePlayerViewSizeForCanvasRatio(kSquare, { 390, 500 }), (Size { 390, 390 }));
    // An area of exactly the ratio's proportions is the result itself.
    EXPECT_EQ(MNTConstants::calculatePlayerViewSizeForCanvasRatio(kLandscape, { 320, 180 }), (Size { 320, 180 }));
    // An empty area must give zero and not the NaN of 0 / 0.
    EXPECT_EQ(MNTConstants::calculatePlayerViewSizeForCanvasRatio(kLandscape, { 0, 0 }), (Size { 0, 0 }));
}

TEST(MNTConstantsTest, AppColours) {
    EXPECT_EQ(MNTConstants::getAppColorWithType(0), foundation::colorFromHexString("9c9c9c"));
    EXPECT_EQ(MNTConstants::getAppColorWithType(2), (foundation::Color { 0x49 / 255.0, 0xdd / 255.0, 0xce / 255.0, 1 }));
    EXPECT_EQ(MNTConstants::getAppColorWithType(3), foundation::Color::black());
    EXPECT_EQ(MNTConstants::getAppColorWithType(5), foundation::colorFromHexString("ff9f1c"));
    // Numbers on either side of the tested types 0 to 5 give no colour instead of a default.
    EXPECT_FALSE(MNTConstants::getAppColorWithType(6));
    EXPECT_FALSE(MNTConstants::getAppColorWithType(-1));
}

TEST(MNTConstantsTest, LocalizedTextsAndErrorValues) {
    EXPECT_EQ(MNTConstants::getLocalizedString("VERY LOW"), "Very Low");
    EXPECT_EQ(MNTConstants::getLocalizedString("not translated here"), "Not Translated Here");
    // White space starts a new word but a hyphen does not, so the m of mail stays small. The
    // double space and the tab survive, and ü has to be raised as a Unicode letter, not byte by
    // byte.
    EXPECT_EQ(MNTConstants::getLocalizedString("e-mail  ünd\tmore"), "E-mail  Ünd\tMore");
    EXPECT_EQ(MNTConstants::getLocalizedString1("VERY LOW"), "VERY LOW");

    auto offline = MNTConstants::createErrorWithText(std::string(kMNTOfflineErrorText));
    EXPECT_EQ(offline.domain, "com.company");
    EXPECT_EQ(offline.code, 100);
    EXPECT_EQ(offline.message, "The Internet Connection Appears To Be Offline.");
    // Differs from the message above only in its capitals, yet gets code 0: code 100 hangs on the
    // exact text.
    EXPECT_EQ(MNTConstants::createErrorWithText(std::string("The Internet connection appears to be offline.")).code, 0);
    auto none = MNTConstants::createErrorWithText(std::nullopt);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.domain, "com.company");
}

namespace {
// Answers at once on the calling thread. The count shows whether the stored flags settled the
// status without asking the system.
class FakeNotificationSettings : public MNTNotificationSettingsSource {
public:
    explicit FakeNotificationSettings(AuthorizationStatus s) : status(s) {}
    void getNotificationSettings(std::function<void(AuthorizationStatus)> completion) override {
        ++asked;
        completion(status);
    }
    AuthorizationStatus status;
    int asked { 0 };
};

class PushPermissionTest : public testing::Test {
protected:
    // Null brings back the built-in desktop answer, which
    // DesktopAnswersAuthorisedOffTheCallerThread relies on, and keeps a fake from leaking into the
    // next test.
    void TearDown() override { MNTConstants::setNotificationSettingsSource(nullptr); }
    // Usable only where the block runs before the call returns, since it writes to a local by
    // reference. No answer leaves the optional empty, which equals no number and so fails the
    // comparison.
    std::optional<unsigned long> status() {
        std::optional<unsigned long> result;
        MNTConstants::notificationAuthorizationStatusWithCompletionBlock([&](unsigned long s) { result = s; });
        return result;
    }
};
}  // namespace

TEST_F(PushPermissionTest, AbsentKeysAreStoredAsNoAndGiveZero) {
    auto fake = std::make_shared<FakeNotificationSettings>(MNTNotificationSettingsSource::AuthorizationStatus::Authorized);
    MNTConstants::setNotificationSettingsSource(fake);
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(fake->asked, 0);
    // A second UserDefaults object reads the file afresh, so values held only in memory would not
    // pass. Presence is tested apart from the value: the query above must have written both keys,
    // with false in the asked flag.
    foundation::UserDefaults stored(foundation::UserDefaults::standardFilePath());  // synchronised to the file
    ASSERT_TRUE(stored.objectForKey("PermissionForRemoteNotificationsAsked"));
    ASSERT_TRUE(stored.objectForKey("RemoteNotificationsAskRejected"));
    EXPECT_FALSE(stored.boolForKey("PermissionForRemoteNotificationsAsked"));
}

TEST_F(PushPermissionTest, RejectedWinsWithoutAskingTheSystem) {
    auto fake = std::make_shared<FakeNotificationSettings>(MNTNotificationSettingsSource::AuthorizationStatus::Authorized);
    MNTConstants::setNotificationSettingsSource(fake);
    // Both flags are set and the fake would say Authorized, which maps to 2; the answer 1 thus
    // shows that the rejected flag takes precedence.
    foundation::UserDefaults::standard().setBool("RemoteNotificationsAskRejected", true);
    foundation::UserDefaults::standard().setBool("PermissionForRemoteNotificationsAsked", true);
    EXPECT_EQ(status(), 1u);
    EXPECT_EQ(fake->asked, 0);
}

TEST_F(PushPermissionTest, AskedMapsTheSystemStatus) {
    using S = MNTNotificationSettingsSource::AuthorizationStatus;
    foundation::UserDefaults::standard().setBool("PermissionForRemoteNotificationsAsked", true);
    // Only Denied and Authorized have numbers of their own; Provisional and Ephemeral fall
    // together with NotDetermined at 0.
    const std::pair<S, unsigned long> cases[] = { { S::NotDetermined, 0 }, { S::Denied, 1 }, { S::Authorized, 2 }, { S::Provisional, 0 }, { S::Ephemeral, 0 } };
    for (auto [system, expected] : cases) {
        auto fake = std::make_shared<FakeNotificationSettings>(system);
        MNTConstants::setNotificationSettingsSource(fake);
        EXPECT_EQ(status(), expected);
        EXPECT_EQ(fake->asked, 1);
    }
}

TEST_F(PushPermissionTest, DesktopAnswersAuthorisedOffTheCallerThread) {
    foundation::UserDefaults::standard().setBool("PermissionForRemoteNotificationsAsked", true);
    // -1 marks that no answer has come yet, as the real values start at 0. It is atomic because
    // the block can run on another thread while this one polls the value.
    std::atomic<int> result { -1 };
    MNTConstants::notificationAuthorizationStatusWithCompletionBlock([&](unsigned long s) { result = static_cast<int>(s); });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return result.load() >= 0; }, 5));
    EXPECT_EQ(result.load(), 2);
}

TEST(MNTConstantsTest, FreeDiskSpace) {
    EXPECT_GT(MNTConstants::getFreeDiskspaceInBytes(), 0u);
}

TEST(MNTConstantsTest, AppFontsByName) {
    auto regular = MNTConstants::getDefaultAppFontWithSize(17);
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->name(), "SFProText-Regular");
    EXPECT_EQ(regular->pointSize(), 17);
    ASSERT_TRUE(MNTConstants::getNewAppFontWithSize(12));
    auto old = MNTConstants::getOldDefaultAppFontWithSize(20);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name(), "NorvaleAlternateGotNo3D");
    // A font found under the wanted name is required here; a substitute would not do.
    EXPECT_FALSE(old->isFallback());
}
