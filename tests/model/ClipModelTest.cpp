// Clip identity, new-clip defaults, derived durations and content paths.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "foundation/Files.hpp"
#include "model/MNTClipPaths.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVoiceClip.hpp"

using foundation::Time;
using foundation::TimeRange;

// The set keeps each identifier already met, so insert returns false in its second member as soon
// as one comes back. Two hundred clips are made to give a repeat a chance to show.
TEST(Clip, NewIdentifierHasTenLettersOrDigitsThenAUniqueString) {
    std::set<std::string> seen;
    // The pattern asks only for something after the hyphen. Whether that part is unique is left to
    // the set.
    std::regex shape("^[A-Za-z0-9]{10}-.+$");
    for (int i = 0; i < 200; ++i) {
        MNTClip clip;
        EXPECT_TRUE(std::regex_match(clip.clipID(), shape)) << clip.clipID();
        // The identifier becomes the name of the clip's media file, as the ClipPaths tests show,
        // so a path separator in it would break the path.
        EXPECT_TRUE(foundation::files::isSafeFileName(clip.clipID())) << clip.clipID();
        EXPECT_TRUE(seen.insert(clip.clipID()).second) << "repeated " << clip.clipID();
    }
}

// Codes are not unique to a class: plain, asset and filter clips share 0, and effect and overlay
// clips share 2. Code that must tell these apart cannot rely on type() alone.
TEST(Clip, TypeCodesFollowTheClass) {
    struct Row {
        std::shared_ptr<MNTClip> clip;
        int32_t type;
    };
    Row rows[] = {
        { std::make_shared<MNTClip>(), 0 },
        { std::make_shared<MNTAssetClip>(), 0 },
        { std::make_shared<MNTVideoFilterClip>(), 0 },
        { std::make_shared<MNTVideoClip>(), 1 },
        { std::make_shared<MNTVideoEffectClip>(), 2 },
        { std::make_shared<MNTOverlayClip>(), 2 },
        { std::make_shared<MNTSoundClip>(), 3 },
        { std::make_shared<MNTMusicClip>(), 4 },
        { std::make_shared<MNTTransitionClip>(), 7 },
        { std::make_shared<MNTVoiceClip>(), 8 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.clip->type(), row.type) << row.clip->className();
}

// Times that were never set are invalid, not zero, which keeps an unplaced clip apart from one
// placed at time zero.
TEST(Clip, NewClipHasInvalidTimesAndNoProject) {
    MNTClip clip;
    EXPECT_FALSE(clip.startTime().isValid());
    EXPECT_FALSE(clip.duration().isValid());
    EXPECT_TRUE(clip.projectID().empty());
}

TEST(AssetClip, MadeFromPathSetsProjectPathAndNormalSpeed) {
    MNTAssetClip clip("/some/movie.mov", "P1");
    EXPECT_EQ(clip.projectID(), "P1");
    EXPECT_EQ(clip.assetURLString(), "/some/movie.mov");
    EXPECT_EQ(clip.videoTimeScaleFactor(), 1);
    EXPECT_EQ(clip.volume(), 0);
    EXPECT_FALSE(clip.isAssetLoaded());
    EXPECT_FALSE(clip.isAssetLoading());
    EXPECT_FALSE(clip.hasSound());
    // The invalid start marks a trim range that was never set. Preparing the clip relies on this
    // to put in the length of the whole movie.
    EXPECT_FALSE(clip.trimTimeRange().start.isValid());
}

// The duration is the trim length in seconds times the factor, counted in 1/600 s with the
// fraction dropped. A trim of 30/30 is 1 s, and with factor 0.5 it gives 300. A larger factor
// makes the clip longer.
TEST(AssetClip, DurationIsTrimLengthTimesSpeedTruncatedAt600) {
    struct Row {
        Time trim;
        double factor;
        int64_t expected;
    };
    const Row rows[] = {
        { Time::make(600, 600), 1.5, 900 },
        { Time::make(600, 600), 1, 600 },
        { Time::make(8999, 6000), 1, 899 },    // 899.9 truncates, not rounds
        { Time::make(1, 3), 1, 200 },
        { Time::make(30, 30), 0.5, 300 },
        { Time::make(2, 1), 0.999, 1198 },      // 1198.8 truncates
    };
    for (const auto& row : rows) {
        MNTAssetClip clip("/x.mov", "P");
        clip.setTrimTimeRange(TimeRange::make(Time::zero(), row.trim));
        clip.setVideoTimeScaleFactor(row.factor);
        EXPECT_EQ(clip.duration().value, row.expected) << row.trim.description() << " x " << row.factor;
        // The result has timescale 600 even where the trim came in with 6000, 30, 3 or 1.
        EXPECT_EQ(clip.duration().timescale, 600);
    }
}

// duration() is worked out from the trim range, so a value given to setDuration shows up only in
// storedDuration(). The end time follows the derived value: 600 + 1200 = 1800, not 600 + 60.
TEST(AssetClip, SettingDurationStoresTheBaseFieldOnly) {
    MNTAssetClip clip("/x.mov", "P");
    clip.setStartTime(Time::make(600, 600));
    clip.setTrimTimeRange(TimeRange::make(Time::zero(), Time::make(1200, 600)));
    clip.setDuration(Time::make(60, 600));
    EXPECT_EQ(clip.duration(), Time::make(1200, 600));
    EXPECT_EQ(clip.storedDuration(), Time::make(60, 600));
    EXPECT_EQ(clip.endTime(), Time::make(1800, 600));
}

// Here setDuration does count, unlike in the other asset clips above. The trim range and the
// factor would give 6000 x 3 = 18000, but the duration stays 300 and the end is 1200 + 300 = 1500.
TEST(TransitionClip, KeepsItsOwnDuration) {
    MNTTransitionClip clip;
    clip.setStartTime(Time::make(1200, 600));
    clip.setTrimTimeRange(TimeRange::make(Time::zero(), Time::make(6000, 600)));
    clip.setVideoTimeScaleFactor(3);
    clip.setDuration(Time::make(300, 600));
    EXPECT_EQ(clip.duration(), Time::make(300, 600));
    EXPECT_EQ(clip.endTime(), Time::make(1500, 600));
    clip.setDuration(Time::make(600, 600));
    // The end time is not fixed by the first setDuration: after the second one it is 1200 + 600.
    EXPECT_EQ(clip.endTime(), Time::make(1800, 600));
}

TEST(VideoClip, NewClipDefaults) {
    MNTVideoClip clip("/x.mov", "P");
    EXPECT_EQ(clip.contrast(), 1);
    EXPECT_EQ(clip.saturation(), 1);
    EXPECT_EQ(clip.brightness(), 0);
    EXPECT_EQ(clip.exposure(), 0);
    EXPECT_EQ(clip.vibrancy(), 0);
    EXPECT_EQ(clip.sx(), 1);
    EXPECT_EQ(clip.sy(), 1);
    EXPECT_EQ(clip.rotationAngle(), 0);
    EXPECT_EQ(clip.backgroundEffect(), 1);
    EXPECT_EQ(clip.contentMode(), 0);
    // This must be an ASSERT, because the next line dereferences the optional and would have
    // undefined behaviour on an empty one.
    ASSERT_TRUE(clip.backgroundCanvasColor().has_value());
    EXPECT_EQ(*clip.backgroundCanvasColor(), foundation::Color::white());
    EXPECT_EQ(clip.videoTimeScaleFactor(), 1);
    EXPECT_FALSE(clip.isCreatedFromImage());
}

// The effect's identifier is the folder and its file name and extension make the file. The mask
// has a name of its own but shares the folder and the extension.
TEST(VideoEffectClip, PathsComeFromTheEffectPack) {
    auto effect = std::make_shared<MNTVideoEffect>();
    effect->setIdentifier("fx01");
    effect->setName("Sparkle");
    effect->setPackName("Pack");
    effect->setFileName("sparkle");
    effect->setMaskFileName("sparkle_Mask");
    effect->setFileExtension("mov");
    MNTVideoEffectClip clip(effect, "P");
    auto content = foundation::paths::dataFolder() + "/Montaro/Content";
    EXPECT_EQ(clip.assetURLString(), content + "/VideoEffects/fx01/sparkle.mov");
    EXPECT_EQ(clip.maskAssetURLString(), content + "/VideoEffects/fx01/sparkle_Mask.mov");
    EXPECT_EQ(clip.name(), "Sparkle");
    EXPECT_EQ(clip.packName(), "Pack");
    EXPECT_EQ(clip.exposure(), 0);
    EXPECT_EQ(clip.contrast(), 1);
    EXPECT_EQ(clip.projectID(), "P");
}

// The identifier and the file name both become parts of a path, so either could climb out of the
// content folder with "..". The result is then an empty string, which callers have to check for.
TEST(VideoEffectClip, BackendNamesThatLeaveThePackGiveNoPath) {
    auto effect = std::make_shared<MNTVideoEffect>();
    effect->setIdentifier("..");
    effect->setFileName("x");
    effect->setFileExtension("mov");
    EXPECT_EQ(MNTVideoEffectClip::contentMediaPath(*effect), "");
    // The identifier is made valid first, so only the file name can cause the second empty result.
    effect->setIdentifier("ok");
    effect->setFileName("../../secret");
    EXPECT_EQ(MNTVideoEffectClip::contentMediaPath(*effect), "");
}

TEST(OverlayClip, PathAndStrength) {
    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setIdentifier("ov1");
    overlay->setName("Dust");
    overlay->setFileName("dust");
    overlay->setFileExtension("mov");
    MNTOverlayClip clip(overlay, "P");
    EXPECT_EQ(clip.assetURLString(), MNTConstants::getApplicationContentDirectory() + "/Overlays/ov1/dust.mov");
    EXPECT_EQ(clip.strength(), 0.5);
    EXPECT_EQ(clip.name(), "Dust");
    // An overlay clip made without an overlay has to answer with an empty name.
    MNTOverlayClip bare;
    EXPECT_EQ(bare.name(), "");
}

// The class of the clip picks the extension, except for music, where the source type does: 1 gives
// .mp3, 2 gives .m4a, and 0 or 3 gives no path.
TEST(ClipPaths, MediaFileByKind) {
    auto music = [](int32_t source) {
        auto clip = std::make_shared<MNTMusicClip>();
        clip->setMusicClipSourceType(source);
        return clip;
    };
    struct Row {
        std::shared_ptr<MNTClip> clip;
        // No value means that this kind of clip has no media file.
        std::optional<std::string> extension;
    };
    Row rows[] = {
        { std::make_shared<MNTSoundClip>(), ".mp3" },
        { music(1), ".mp3" },
        { music(2), ".m4a" },
        { music(0), std::nullopt },
        { music(3), std::nullopt },
        { std::make_shared<MNTVideoClip>(), ".mov" },
        { std::make_shared<MNTVideoEffectClip>(), ".mov" },
        { std::make_shared<MNTOverlayClip>(), ".mov" },
        { std::make_shared<MNTVoiceClip>(), ".m4a" },
        { std::make_shared<MNTTransitionClip>(), std::nullopt },
        { std::make_shared<MNTVideoFilterClip>(), std::nullopt },
        { std::make_shared<MNTClip>(), std::nullopt },
    };
    for (const auto& row : rows) {
        auto path = MNTClipMediaPath("/A", *row.clip);
        if (!row.extension) {
            EXPECT_FALSE(path.has_value()) << row.clip->className();
            continue;
        }
        ASSERT_TRUE(path.has_value()) << row.clip->className();
        // The file is named after the clip's identifier, not after the file it was made from, so
        // two clips of one movie get separate files.
        EXPECT_EQ(*path, "/A/" + row.clip->clipID() + *row.extension);
    }
}

TEST(ClipPaths, MediaFileLivesInTheProjectAssetsFolder) {
    MNTVideoClip clip;
    // The project identifier is passed in, so the clip itself needs none. A kind without media
    // gives no value here too.
    auto path = MNTConstants::getAssetPathWithProjectID("P7", clip);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, foundation::paths::dataFolder() + "/Montaro/Projects/P7/Assets/" + clip.clipID() + ".mov");
    MNTTransitionClip transition;
    EXPECT_FALSE(MNTConstants::getAssetPathWithProjectID("P7", transition).has_value());
}

// The mask name is the media name with "_Mask" before the extension, so both files of one clip sit
// together and cannot clash with those of another clip.
TEST(ClipPaths, MaskFileIsBesideTheClipMedia) {
    MNTVideoEffectClip clip;
    EXPECT_EQ(MNTClipMaskPath("/A", clip), "/A/" + clip.clipID() + "_Mask.mov");
}

// The text is compared exactly, uneven spaces included. Times print in seconds: start 600/600 = 1,
// duration 1200/600 = 2, end 1 + 2 = 3, trim start 300/600 = 0.5.
TEST(Clip, DescriptionsNameIdentifierAndTimes) {
    MNTAssetClip clip("/x.mov", "P");
    clip.setStartTime(Time::make(600, 600));
    clip.setTrimTimeRange(TimeRange::make(Time::make(300, 600), Time::make(1200, 600)));
    EXPECT_EQ(clip.description(), "ID: " + clip.clipID() +
        " - \nStart Time:1.000000 \nDuration:2.000000 \nEndTime: 3.000000 \nTrim Start: 0.500000 - \nTrim Duration: 2.000000");
    // A transition has a shorter text, without identifier, end or trim, and takes its name from
    // the transition set on it.
    MNTTransitionClip transition;
    auto kind = std::make_shared<MNTTransition>();
    kind->setName("Fade");
    transition.setTransition(kind);
    transition.setStartTime(Time::make(600, 600));
    transition.setDuration(Time::make(300, 600));
    EXPECT_EQ(transition.description(), "Name: Fade - \nStart Time: 1.000000 \nDuration: 0.500000");
}
