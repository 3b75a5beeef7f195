// The built-in catalogue tables.
#include <gtest/gtest.h>

#include <fstream>

#include "draw/Image.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTContentManager.hpp"
#include "model/NRVUtilities.hpp"
#include "support/TestSupport.hpp"

// The font list has to arrive in two steps: nothing runs during the call, then the completion
// comes on the main thread. A list handed over at once would have set called already and failed
// the check that follows the call.
TEST(ContentManager, FontsArriveLaterOnTheMainQueueInTableOrder) {
    bool called = false;
    std::vector<std::shared_ptr<MNTFont>> fonts;
    MNTContentManager::getFontsWithCompletionBlock([&](std::vector<std::shared_ptr<MNTFont>> list) {
        EXPECT_TRUE(foundation::dispatch::isMainThread());
        called = true;
        fonts = std::move(list);
    });
    EXPECT_FALSE(called) << "the completion must not run inside the call";
    ASSERT_TRUE(testsupport::waitFor(called, 5));
    // A wrong count ends the test here, because the rows below index straight into the vector, up
    // to 37.
    ASSERT_EQ(fonts.size(), 38u);
    struct Row {
        size_t index;
        const char* name;
        const char* postScriptName;
        double listingSize;
    };
    // The rows sample the table with its first and last entries, so a font inserted between them
    // shows up as a mismatch further down. The two names can be unrelated: index 23 is listed as
    // Paradise but has the PostScript name Edo.
    const Row rows[] = {
        { 0, "Amatic", "Amatic-Bold", 24 },
        { 1, "Bebas", "BebasNeueBold", 24 },
        { 3, "ChunkFive", "Chunkfive", 21 },
        { 10, "LEAGUE GOTHIC", "LeagueGothic-Italic", 30 },
        { 11, "Typewriter", "MomsTypewriter", 18 },
        { 23, "Paradise", "Edo", 24 },
        { 29, "Star Wars", "DistantGalaxy", 18 },
        { 36, "Sincity", "SinCity-Regular", 15 },
        { 37, "HarryPotter", "HarryP", 24 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(fonts[row.index]->name(), row.name);
        EXPECT_EQ(fonts[row.index]->postScriptName(), row.postScriptName);
        EXPECT_EQ(fonts[row.index]->listingSize(), row.listingSize) << row.name;
        EXPECT_EQ(fonts[row.index]->packName(), "");
    }
    // An unconfigured font also has size 24, so it is the rows with 15, 18, 21 and 30 that show
    // the table's own sizes being applied.
    EXPECT_EQ(MNTFont().listingSize(), 24);
}

TEST(ContentManager, TwelveFiltersWithTheirParameters) {
    auto filters = MNTContentManager::getFilters();
    ASSERT_EQ(filters.size(), 12u);
    const char* names[] = { "No-Filter", "Instant", "Fade", "Noir", "Transfer", "Chrome", "Tonal", "Process",
        "Vignette", "Sepia", "Posterize", "Matrix" };
    const char* filterNames[] = { "None", "CIPhotoEffectInstant", "CIPhotoEffectFade", "CIPhotoEffectNoir",
        "CIPhotoEffectTransfer", "CIPhotoEffectChrome", "CIPhotoEffectTonal", "CIPhotoEffectProcess", "CIVignette",
        "CISepiaTone", "CIColorPosterize", "CIColorMonochrome" };
    // Position i must agree in both arrays. Parameters begin at index 8, Vignette; the eight
    // entries before it, No-Filter included, must have an empty property map.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(filters[i]->name(), names[i]);
        EXPECT_EQ(filters[i]->filterName(), filterNames[i]);
        EXPECT_EQ(filters[i]->properties().empty(), i < 8) << names[i];
    }
    const auto& vignette = filters[8]->properties();
    // std::get throws when the variant holds another type, so these lines fix the stored type as
    // well as the value. The radius is an integer while intensities and levels are doubles: a
    // radius stored as 70.0 would fail.
    EXPECT_EQ(std::get<int64_t>(vignette.at("inputRadius")), 70);
    EXPECT_EQ(std::get<double>(vignette.at("inputIntensity")), 1.0);
    EXPECT_EQ(std::get<double>(filters[9]->properties().at("inputIntensity")), 1.0);
    EXPECT_EQ(std::get<double>(filters[10]->properties().at("inputLevels")), 6.0);
    const auto& matrix = filters[11]->properties();
    EXPECT_EQ(std::get<foundation::Color>(matrix.at("inputColor")), (foundation::Color { 0, 1, 0, 0.5 }));
    EXPECT_EQ(std::get<double>(matrix.at("inputIntensity")), 0.4);
}

TEST(ContentManager, EightAnimationKindsInCodeOrder) {
    auto kinds = MNTContentManager::getClipAnimationTypes();
    ASSERT_EQ(kinds.size(), 8u);
    const char* names[] = { "None", "Fade", "Scale Up", "Scale Down", "Slide Left", "Slide Right", "Slide Up", "Slide Down" };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(kinds[i]->name(), names[i]);
        // A kind's code equals its position, so Slide Down at index 7 has code 7. A kind inserted
        // in the middle would change the code of those after it.
        EXPECT_EQ(kinds[i]->animation(), i);
    }
    EXPECT_EQ(kinds[0]->imageName(), "");
    EXPECT_EQ(kinds[1]->imageName(), "TextFadeIcon");
    EXPECT_EQ(kinds[7]->imageName(), "TextSlideDownIcon");
}

TEST(ContentManager, PaletteIsSixtyFourSwatchesAndEachCallIsFresh) {
    auto colors = MNTContentManager::getColors();
    ASSERT_EQ(colors.size(), 64u);
    EXPECT_EQ(colors[0], foundation::Color::black());
    EXPECT_EQ(colors[1], foundation::Color::white());
    // Channels are byte values divided by 255.0: 0xc9 is 201, which gives about 0.788. The outer
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(colors[5], (foundation::Color { 0xc9 / 255.0, 0x2a / 255.0, 0x2e / 255.0, 1 }));
    EXPECT_EQ(colors[63], (foundation::Color { 1, 0xde / 255.0, 0x99 / 255.0, 1 }));
    colors.clear();
    EXPECT_EQ(MNTContentManager::getColors().size(), 64u);
    // Items are new objects on every call; changing one leaves the next call's result alone.
    MNTContentManager::getFilters()[8]->setName("changed");
    EXPECT_EQ(MNTContentManager::getFilters()[8]->name(), "Vignette");
}

TEST(ContentManager, TransitionsComeAtOnceInTableOrder) {
    bool called = false;
    // Unlike the font list, this one is delivered before the call returns, so called is checked
    // afterwards without a wait. A fatal assertion in the lambda leaves only the lambda, not the
    // test.
    MNTContentManager::getTransitionsWithCompletionBlock([&](auto list, auto error) {
        called = true;
        EXPECT_FALSE(error.has_value());
        ASSERT_EQ(list.size(), 10u);
        const char* names[] = { "None", "Fade", "Dissolve", "Swipe", "Bars", "Flash", "Ripple", "Pixellate", "Blur", "Zoom" };
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(list[i]->name(), names[i]);
            // None and Fade, at 0 and 1, do not need a clip on both sides; from Dissolve at index
            // 2 onward a transition does.
            EXPECT_EQ(list[i]->needsToBeBetweenTwoVideoClips(), i >= 2) << names[i];
        }
        EXPECT_EQ(list[0]->imageName(), "NoTransitionIcon");
        EXPECT_EQ(list[2]->imageName(), "AddTranxIcon");
        EXPECT_EQ(list[9]->imageName(), "ZoomTransitionIcon");
    });
    EXPECT_TRUE(called);
}

TEST(ContentManager, CanvasRatiosFromTheBuiltInList) {
    auto ratios = MNTContentManager::canvasRatios();
    ASSERT_EQ(ratios.size(), 3u);
    std::vector<std::vector<double>> units;
    for (const auto& ratio : ratios) {
        EXPECT_FALSE(ratio->name().empty());
        ASSERT_TRUE(ratio->image()) << ratio->name();
        units.push_back(ratio->ratioUnitsArray());
    }
    EXPECT_EQ(units, (std::vector<std::vector<double>> { { 16, 9 }, { 1, 1 }, { 9, 16 } }));
    EXPECT_GT(ratios[0]->image()->size().width, ratios[0]->image()->size().height);
    EXPECT_LT(ratios[2]->image()->size().width, ratios[2]->image()->size().height);
}

TEST(ContentManager, UnreadableRatioListGivesNoRatios) {
    testsupport::TempDir dir;
    EXPECT_TRUE(MNTContentManager::canvasRatiosFromFile(dir.file("missing.json")).empty());
    for (const char* text : { "", "{ not json", "{\"Name\": \"x\"}", "\"text\"" }) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is read back. The last two texts are valid JSON with an object or a
        // string at the top level, and they give the same empty list as a missing file.
        std::ofstream(dir.file("bad.json")) << text;
        EXPECT_TRUE(MNTContentManager::canvasRatiosFromFile(dir.file("bad.json")).empty()) << text;
    }
}

TEST(ContentManager, SixtyFpsByDeviceModel) {
    for (const char* slow : { "i386", "x86_64", "iPhone6,1", "iPhone6,2", "iPod7,1" })
        EXPECT_FALSE(MNTContentManager::is60fpsSupportedOnDeviceModel(slow)) << slow;
    // Only recognised slow models are refused, so an unfamiliar name, and even an empty one, gives
    // true.
    for (const char* fast : { "iPhone10,3", "Desktop", "aarch64", "" })
        EXPECT_TRUE(MNTContentManager::is60fpsSupportedOnDeviceModel(fast)) << fast;
    // The desktop default offers 60 fps.
    EXPECT_TRUE(MNTContentManager::is60fpsSupportedOnCurrentDevice());
}

TEST(ContentManager, SixtyFpsReadsTheDeviceModelSetting) {
    testsupport::TempDir dir;
    std::ofstream(dir.file("settings.json")) << R"({"device": {"model": "iPhone6,2"}})";
    // The variable belongs to the whole process, so its value is kept for the end of the test. It
    // is copied into a string because a later setenv may invalidate the pointer that getenv
    // returned.
    std::string saved = getenv("MONTARO_SETTINGS_FILE") ? getenv("MONTARO_SETTINGS_FILE") : "";
    setenv("MONTARO_SETTINGS_FILE", dir.file("settings.json").c_str(), 1);
    EXPECT_EQ(MNTContentManager::currentDeviceModel(), "iPhone6,2");
    EXPECT_FALSE(MNTContentManager::is60fpsSupportedOnCurrentDevice());
    // One setting names the device everywhere, also in the support mail's device line.
    EXPECT_EQ(nrv_machineIdentifier(), "iPhone6,2");
    EXPECT_NE(nrv_detailedDeviceInfo().find("(" + nrv_deviceModelNameForIdentifier("iPhone6,2") + ")"), std::string::npos);
    setenv("MONTARO_SETTINGS_FILE", saved.c_str(), 1);
}

TEST(ContentManager, BlendAndContentModeNames) {
    struct Row {
        const char* text;
        int32_t overlay;
        int32_t effect;
    };
    // Each text goes through both parsers. The overlay parser answers to MNTBlendMode names and
    // the effect parser to MNTBlendType names, and a name of the other family gives 0 instead of
    // an error: MNTBlendModeScreen is 1 for overlays and 0 for effects. Unknown, empty and wrongly
    // cased texts give 0 too, the same result as MNTBlendTypeNone.
    const Row rows[] = {
        { "MNTBlendTypeNone", 0, 0 },
        { "MNTBlendModeScreen", 1, 0 },
        { "MNTBlendTypeScreen", 0, 1 },
        { "MNTBlendModeOverlay", 2, 0 },
        { "MNTBlendTypeOverlay", 0, 2 },
        { "MNTBlendModeChromaKey", 3, 0 },
        { "MNTBlendTypeChromaKey", 0, 3 },
        { "MNTBlendModeMultiply", 4, 0 },
        { "MNTBlendTypeMultiply", 0, 4 },
        { "MNTBlendModeAlphaBlend", 5, 0 },
        { "MNTBlendTypeAlphaBlend", 0, 5 },
        { "MNTBlendModeDisplacementDistortion", 6, 0 },
        { "MNTBlendModeExclusion", 7, 0 },
        { "MNTBlendModeLighten", 8, 0 },
        { "MNTBlendModeBlur", 9, 0 },
        { "MNTBlendModeBloom", 10, 0 },
        { "MNTBlendModeVignette", 11, 0 },
        { "MNTBlendModeGradient", 12, 0 },
        { "mntblendmodescreen", 0, 0 },
        { "", 0, 0 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MNTContentManager::overlayBlendModeFromString(row.text), row.overlay) << row.text;
        EXPECT_EQ(MNTContentManager::videoEffectBlendModeFromString(row.text), row.effect) << row.text;
    }
    EXPECT_EQ(MNTContentManager::videoEffectContentModeFromString("MNTContentModeFill"), 1);
    EXPECT_EQ(MNTContentManager::videoEffectContentModeFromString("MNTContentModeFit"), 2);
    EXPECT_EQ(MNTContentManager::videoEffectContentModeFromString("Fit"), 0);
    EXPECT_EQ(MNTContentManager::videoEffectContentModeFromString(""), 0);
}
