// Archived forms of the clips and catalogue items: full round trips and archives with keys
// missing or misnamed.
#include <gtest/gtest.h>

#include <functional>

#include "ArchiveFixtures.hpp"
#include "draw/Image.hpp"
#include "model/MNTArchiving.hpp"
#include "model/MNTClipRegistry.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVoiceClip.hpp"

using foundation::Color;
using foundation::Time;
using foundation::TimeRange;

namespace {

// The clip classes are registered before each test because the unarchiver picks the class to build
// from the name in the archive. This is what lets a round trip asked for as MNTClip return the
// derived class.
class ClipArchive : public testing::Test {
protected:
    void SetUp() override { MNTRegisterClipClasses(); }
};

using archivetest::decodeRaw;
using archivetest::f32;
using archivetest::RawObject;
using archivetest::roundTrip;

// Non-default values in every archived field, chosen so that a float32 narrowing shows.
void fillClip(MNTClip& clip) {
    clip.setClipID("abcDEF1234-UNIQUE");
    clip.setProjectID("20261231-P");
    clip.setStartTime(Time::make(1234, 600));
    // The qualified call sets the base field even where a derived class has a duration of its own.
    // The transition row depends on this: its base field holds 777 ticks while its own duration is
    // set to 300.
    clip.MNTClip::setDuration(Time::make(777, 600));
}

void expectClip(const MNTClip& in, const MNTClip& out) {
    EXPECT_EQ(out.clipID(), in.clipID());
    EXPECT_EQ(out.projectID(), in.projectID());
    EXPECT_EQ(out.startTime(), in.startTime());
    // 1234/600 and 617/300 are the same instant, so equal times alone would not prove that the
    // scale survived.
    EXPECT_EQ(out.startTime().timescale, 600);
    // Compares the stored field and not duration(), which a derived class may answer from other
    // data.
    EXPECT_EQ(out.storedDuration(), in.storedDuration());
}

// 0.3 and 1.1 have no exact binary form, so a pass through float32 changes them: 0.3 comes back as
// about 0.3000000119. The trim length of 2401 ticks shares no factor with 600, so storing it at
// any coarser scale that divides 600 would have to round it.
void fillAssetClip(MNTAssetClip& clip) {
    fillClip(clip);
    clip.setName("Holiday");
    clip.setProductID("pack.one");
    clip.setHasSound(true);
    clip.setVolume(0.3);
    clip.setAudioCompositionTrackID(4);
    clip.setResolution({ 1920, 1080 });
    clip.setTrimTimeRange(TimeRange::make(Time::make(90, 600), Time::make(2401, 600)));
    clip.setVideoTimeScaleFactor(1.1);
    clip.setAssetURLString("/not/archived.mov");
}

// Expected values go through f32() where the archive narrows them, here the volume and the time
// scale factor. Passing the original double would fail even when the decoder is right.
void expectAssetClip(const MNTAssetClip& in, const MNTAssetClip& out) {
    expectClip(in, out);
    EXPECT_EQ(out.storedName(), in.storedName());
    EXPECT_EQ(out.productID(), in.productID());
    EXPECT_EQ(out.hasSound(), in.hasSound());
    EXPECT_EQ(out.volume(), f32(in.volume()));
    EXPECT_EQ(out.audioCompositionTrackID(), in.audioCompositionTrackID());
    EXPECT_EQ(out.resolution(), in.resolution());
    EXPECT_EQ(out.trimTimeRange(), in.trimTimeRange());
    // Compares the raw tick count as well, so a duration that was rescaled to an equal time still
    // shows.
    EXPECT_EQ(out.trimTimeRange().duration.value, in.trimTimeRange().duration.value);
    EXPECT_EQ(out.videoTimeScaleFactor(), f32(in.videoTimeScaleFactor()));
    // The URL string was filled in beforehand, so the empty result proves that it is left out of
    // the archive. A decoded clip has no location for its media yet and starts out neither loaded
    // nor loading.
    EXPECT_EQ(out.assetURLString(), "");
    EXPECT_FALSE(out.isAssetLoaded());
    EXPECT_FALSE(out.isAssetLoading());
}

// The crop values have fractions such as 7.1 and 390.3 that float32 cannot hold, so their exact
// comparison later proves that they are kept in full. The angle of 270 and the factor of -1 are
// exact in either width.
void fillVideoClip(MNTVideoClip& clip) {
    fillAssetClip(clip);
    clip.setContentMode(2);
    clip.setCropPosition({ -12.25, 7.1 });
    clip.setCropSize({ 390.3, 219.4 });
    clip.setRotationAngle(270);
    clip.setSx(-1);
    clip.setSy(0.7);
    clip.setBrightness(0.1);
    clip.setContrast(1.3);
    clip.setSaturation(0.2);
    clip.setExposure(-0.4);
    clip.setVibrancy(0.9);
    clip.setBackgroundCanvasColor(Color { 0.2, 0.4, 0.6, 0.8 });
    clip.setIsCreatedFromImage(true);
    clip.setBackgroundEffect(5);
}

void expectVideoClip(const MNTVideoClip& in, const MNTVideoClip& out) {
    expectAssetClip(in, out);
    EXPECT_EQ(out.contentMode(), in.contentMode());
    // Crop position and size are compared without f32(), unlike the angle and the scale factors
    // below: narrowing them in the archive would break this check.
    EXPECT_EQ(out.cropPosition(), in.cropPosition());
    EXPECT_EQ(out.cropSize(), in.cropSize());
    EXPECT_EQ(out.rotationAngle(), f32(in.rotationAngle()));
    EXPECT_EQ(out.sx(), f32(in.sx()));
    EXPECT_EQ(out.sy(), f32(in.sy()));
    // Stored as double numbers, read back as floats.
    EXPECT_EQ(out.brightness(), f32(in.brightness()));
    EXPECT_EQ(out.contrast(), f32(in.contrast()));
    EXPECT_EQ(out.saturation(), f32(in.saturation()));
    EXPECT_EQ(out.exposure(), f32(in.exposure()));
    EXPECT_EQ(out.vibrancy(), f32(in.vibrancy()));
    EXPECT_EQ(out.backgroundCanvasColor(), in.backgroundCanvasColor());
    EXPECT_EQ(out.isCreatedFromImage(), in.isCreatedFromImage());
    EXPECT_EQ(out.backgroundEffect(), in.backgroundEffect());
    // The video clip row sets this track to 2, so the 0 shows that a plain video clip does not
    // keep it. A transition clip does, as its row checks.
    EXPECT_EQ(out.videoCompositionTrackID(), 0);
}

// Every field gets a value other than its default, including those that are not archived. Without
// that, a field lost by mistake and a field dropped on purpose would look the same after decoding.
std::shared_ptr<MNTVideoEffect> makeEffect() {
    auto effect = std::make_shared<MNTVideoEffect>();
    effect->setName("Sparkle");
    effect->setPackName("Glitter");
    effect->setChromaKeyColorToRemove(Color { 0, 1, 0, 1 });
    effect->setChromaKeyThreshold(0.3);
    effect->setChromaKeySmoothing(0.15);
    effect->setBlendMode(5);
    // Not archived:
    effect->setIdentifier("fx1");
    effect->setFileName("sparkle");
    effect->setMaskFileName("sparkle_Mask");
    effect->setFileExtension("mov");
    effect->setContentMode(2);
    effect->setVersion(3);
    effect->setProductID("fx.pack");
    effect->setOrder(9);
    effect->setIsDownloaded(true);
    return effect;
}

void expectEffect(const MNTVideoEffect& in, const MNTVideoEffect& out) {
    EXPECT_EQ(out.name(), in.name());
    EXPECT_EQ(out.packName(), in.packName());
    EXPECT_EQ(out.chromaKeyColorToRemove(), in.chromaKeyColorToRemove());
    EXPECT_EQ(out.chromaKeyThreshold(), f32(in.chromaKeyThreshold()));
    EXPECT_EQ(out.chromaKeySmoothing(), f32(in.chromaKeySmoothing()));
    EXPECT_EQ(out.blendMode(), in.blendMode());
    // From here on the fields must come back at their defaults although the source had them set. A
    // decoded effect knows its name, pack and blending, but neither its identifier nor its files.
    EXPECT_EQ(out.identifier(), "");
    EXPECT_EQ(out.fileName(), "");
    EXPECT_EQ(out.maskFileName(), "");
    EXPECT_EQ(out.fileExtension(), "");
    EXPECT_EQ(out.contentMode(), 0);
    EXPECT_EQ(out.version(), 0);
    EXPECT_EQ(out.productID(), "");
    EXPECT_EQ(out.order(), 0);
    EXPECT_FALSE(out.isDownloaded());
}

// An overlay keeps more than an effect does: its identifier and file name are archived too. The
// download state, version, both URLs and the order are filled in to show that they are dropped.
std::shared_ptr<MNTOverlay> makeOverlay() {
    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setIdentifier("ov7");
    overlay->setName("Dust");
    overlay->setImageName("dust.png");
    overlay->setFileName("dust");
    overlay->setFileExtension("mov");
    overlay->setBlendMode(6);
    overlay->setIsDownloaded(true);
    overlay->setVersion(2);
    overlay->setDownloadURL("https://example.invalid/dust.zip");
    overlay->setImageURL("https://example.invalid/dust.png");
    overlay->setOrder(4);
    return overlay;
}

void expectOverlay(const MNTOverlay& in, const MNTOverlay& out) {
    EXPECT_EQ(out.identifier(), in.identifier());
    EXPECT_EQ(out.name(), in.name());
    EXPECT_EQ(out.imageName(), in.imageName());
    EXPECT_EQ(out.fileName(), in.fileName());
    EXPECT_EQ(out.fileExtension(), in.fileExtension());
    EXPECT_EQ(out.blendMode(), in.blendMode());
    // The source is marked as downloaded, yet the decoded overlay is not, so this flag cannot be
    // taken from a saved project.
    EXPECT_FALSE(out.isDownloaded());
    EXPECT_EQ(out.version(), 0);
    EXPECT_EQ(out.downloadURL(), "");
    EXPECT_EQ(out.imageURL(), "");
    EXPECT_EQ(out.order(), 0);
}

std::shared_ptr<MNTTransition> makeTransition() {
    auto transition = std::make_shared<MNTTransition>();
    transition->setName("Ripple");
    transition->setImageName("RippleTransitionIcon");
    transition->setNeedsToBeBetweenTwoVideoClips(true);
    return transition;
}

// One row per class, used by two tests. The name is both the expected class name and the label on
// failures, `make` returns a clip with its fields filled, and `expect` receives the source first
// and the decoded clip second.
struct ClipRow {
    const char* name;
    std::function<std::shared_ptr<MNTClip>()> make;
    std::function<void(const MNTClip& in, const MNTClip& out)> expect;
};

template <class T>
const T& as(const MNTClip& clip) {
    // The rows share one signature on the base class, so each comparison gets back to its own type
    // here. The class name in the message tells which object had the wrong type.
    auto typed = dynamic_cast<const T*>(&clip);
    EXPECT_NE(typed, nullptr) << clip.className();
    return *typed;
}

// A clip class gets its round-trip and repeat-archive checks by having a row here, so a new class
// needs one as well. Each row fills the inherited fields through the helper for its base and then
// adds its own.
std::vector<ClipRow> clipRows() {
    return {
        { "MNTClip",
            [] { auto c = std::make_shared<MNTClip>(); fillClip(*c); return c; },
            [](const MNTClip& in, const MNTClip& out) { expectClip(in, out); } },
        { "MNTAssetClip",
            [] { auto c = std::make_shared<MNTAssetClip>(); fillAssetClip(*c); return c; },
            [](const MNTClip& in, const MNTClip& out) { expectAssetClip(as<MNTAssetClip>(in), as<MNTAssetClip>(out)); } },
        { "MNTVideoClip",
            [] { auto c = std::make_shared<MNTVideoClip>(); fillVideoClip(*c); c->setVideoCompositionTrackID(2); return c; },
            [](const MNTClip& in, const MNTClip& out) { expectVideoClip(as<MNTVideoClip>(in), as<MNTVideoClip>(out)); } },
        { "MNTVideoEffectClip",
            [] {
                auto c = std::make_shared<MNTVideoEffectClip>();
                fillVideoClip(*c);
                c->setVideoEffect(makeEffect());
                c->setScale(1.7);
                c->setMaskAssetURLString("/not/archived_Mask.mov");
                return c;
            },
            [](const MNTClip& in, const MNTClip& out) {
                auto& i = as<MNTVideoEffectClip>(in);
                auto& o = as<MNTVideoEffectClip>(out);
                expectVideoClip(i, o);
                // A failed ASSERT returns from this lambda alone, which avoids reading through a
                // null effect and lets the calling loop go on to the next row.
                ASSERT_TRUE(o.videoEffect());
                expectEffect(*i.videoEffect(), *o.videoEffect());
                EXPECT_EQ(o.scale(), f32(i.scale()));
                EXPECT_EQ(o.maskAssetURLString(), "");
                // The clip was filled with the name "Holiday", and expectVideoClip() has already
                // found that in storedName(). The public name() answers with the effect's name
                // instead.
                EXPECT_EQ(o.name(), "Sparkle");
                EXPECT_EQ(o.packName(), "Glitter");
            } },
        { "MNTOverlayClip",
            [] {
                auto c = std::make_shared<MNTOverlayClip>();
                fillVideoClip(*c);
                c->setOverlay(makeOverlay());
                c->setStrength(0.35);
                return c;
            },
            [](const MNTClip& in, const MNTClip& out) {
                auto& i = as<MNTOverlayClip>(in);
                auto& o = as<MNTOverlayClip>(out);
                expectVideoClip(i, o);
                ASSERT_TRUE(o.overlay());
                expectOverlay(*i.overlay(), *o.overlay());
                EXPECT_EQ(o.strength(), f32(i.strength()));
                // As with effects, the overlay's name takes the place of the stored "Holiday".
                EXPECT_EQ(o.name(), "Dust");
            } },
        { "MNTSoundClip",
            [] { auto c = std::make_shared<MNTSoundClip>(); fillAssetClip(*c); return c; },
            [](const MNTClip& in, const MNTClip& out) { expectAssetClip(as<MNTSoundClip>(in), as<MNTSoundClip>(out)); } },
        { "MNTMusicClip",
            [] {
                auto c = std::make_shared<MNTMusicClip>();
                fillAssetClip(*c);
                c->setMusicClipSourceType(2);
                c->setFadeIn(true);
                c->setFadeOut(true);
                return c;
            },
            [](const MNTClip& in, const MNTClip& out) {
                auto& o = as<MNTMusicClip>(out);
                expectAssetClip(as<MNTMusicClip>(in), o);
                EXPECT_EQ(o.musicClipSourceType(), 2);
                EXPECT_TRUE(o.fadeIn());
                EXPECT_TRUE(o.fadeOut());
            } },
        { "MNTVoiceClip",
            [] {
                auto c = std::make_shared<MNTVoiceClip>();
                fillAssetClip(*c);
                c->setFadeIn(true);
                c->setFadeOut(true);
                return c;
            },
            [](const MNTClip& in, const MNTClip& out) {
                auto& o = as<MNTVoiceClip>(out);
                expectAssetClip(as<MNTVoiceClip>(in), o);
                EXPECT_TRUE(o.fadeIn());
                EXPECT_TRUE(o.fadeOut());
            } },
        { "MNTTransitionClip",
            [] {
                auto c = std::make_shared<MNTTransitionClip>();
                fillAssetClip(*c);
                c->setTransition(makeTransition());
                c->setVideoCompositionTrackID(2);
                c->setPlacedBetweenTwoVideoClips(true);
                // Set after fillAssetClip(), which put 777 ticks into the base field, so the two
                // durations differ before archiving.
                c->setDuration(Time::make(300, 600));
                return c;
            },
            [](const MNTClip& in, const MNTClip& out) {
                auto& o = as<MNTTransitionClip>(out);
                // The archive holds the transition's own duration under "duration", so the
                // stored base field reads it back too.
                EXPECT_EQ(o.duration(), Time::make(300, 600));
                EXPECT_EQ(o.storedDuration(), Time::make(300, 600));
                // The end follows from the transition's own duration: 1234 + 300 = 1534 ticks of
                // 1/600 s. With the base field's 777 ticks it would be 2011.
                EXPECT_EQ(o.endTime(), in.startTime() + Time::make(300, 600));
                // The base fields are checked one at a time because expectClip() would compare the
                // stored durations, and those differ here: 777 ticks going in, 300 coming out.
                EXPECT_EQ(o.clipID(), in.clipID());
                EXPECT_EQ(o.videoCompositionTrackID(), 2);
                EXPECT_TRUE(o.placedBetweenTwoVideoClips());
                ASSERT_TRUE(o.transition());
                EXPECT_EQ(o.transition()->name(), "Ripple");
                EXPECT_EQ(o.transition()->imageName(), "RippleTransitionIcon");
                EXPECT_TRUE(o.transition()->needsToBeBetweenTwoVideoClips());
                EXPECT_EQ(o.trimTimeRange(), as<MNTTransitionClip>(in).trimTimeRange());
            } },
        { "MNTVideoFilterClip",
            [] {
                auto c = std::make_shared<MNTVideoFilterClip>();
                // Uses the basic filler because this row checks a filter clip for the base clip
                // fields plus its filter and strength, with no media fields.
                fillClip(*c);
                auto filter = std::make_shared<MNTVideoFilter>();
                filter->setName("Sepia");
                filter->setFilterName("CISepiaTone");
                c->setVideoFilter(filter);
                c->setStrength(60);
                return c;
            },
            [](const MNTClip& in, const MNTClip& out) {
                auto& o = as<MNTVideoFilterClip>(out);
                expectClip(in, o);
                EXPECT_EQ(o.strength(), 60);
                ASSERT_TRUE(o.videoFilter());
                EXPECT_EQ(o.videoFilter()->name(), "Sepia");
                EXPECT_EQ(o.videoFilter()->filterName(), "CISepiaTone");
            } },
    };
}

}  // namespace

TEST_F(ClipArchive, EveryClipClassRoundTripsItsFields) {
    for (const auto& row : clipRows()) {
        SCOPED_TRACE(row.name);
        auto clip = row.make();
        EXPECT_EQ(clip->className(), row.name);
        // Asks for the base class, so the class name and type checked next prove that the archive
        // itself selected the derived class.
        auto decoded = roundTrip<MNTClip>(*clip);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->className(), row.name);
        EXPECT_EQ(decoded->type(), clip->type());
        row.expect(*clip, *decoded);
    }
}

TEST_F(ClipArchive, AReloadedClipArchivesToTheSameBytes) {
    for (const auto& row : clipRows()) {
        SCOPED_TRACE(row.name);
        // The first reload settles everything that archiving changes: doubles narrowed to float32,
        // fields left out, and the transition's base duration replaced by its own. From then on
        // another round must change nothing, since narrowing 0.3 a second time gives the same
        // value. Comparing with the original clip's archive would mix those changes in.
        auto loaded = roundTrip<MNTClip>(*row.make());
        ASSERT_TRUE(loaded);
        auto first = foundation::KeyedArchiver::archivedData(*loaded);
        ASSERT_TRUE(first.ok());
        auto again = roundTrip<MNTClip>(*loaded);
        ASSERT_TRUE(again);
        auto second = foundation::KeyedArchiver::archivedData(*again);
        ASSERT_TRUE(second.ok());
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing two binary archives
        // into the log.
        EXPECT_TRUE(first.value() == second.value());
    }
}

TEST_F(ClipArchive, AbsentKeysOfAMediaClip) {
    // The archive holds the identifier and nothing else. The decode must still succeed, and each
    // missing key falls back to a value of its own.
    auto clip = decodeRaw<MNTAssetClip>("MNTAssetClip", [](foundation::KeyedArchiver& coder) {
        coder.encodeString("clipID", std::string("old-clip"));
    });
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->clipID(), "old-clip");
    // The time scale factor falls back to 1, while the missing volume below becomes 0, so the
    // fallback is not the same for all numbers.
    EXPECT_EQ(clip->videoTimeScaleFactor(), 1);
    EXPECT_FALSE(clip->hasSound());
    EXPECT_EQ(clip->volume(), 0);
    EXPECT_EQ(clip->audioCompositionTrackID(), 0);
    // A missing time decodes as invalid and not as zero, so code that takes a clip from such an
    // archive has to test isValid() before calculating with it.
    EXPECT_FALSE(clip->trimTimeRange().start.isValid());
    EXPECT_FALSE(clip->startTime().isValid());
    EXPECT_FALSE(clip->storedDuration().isValid());
    EXPECT_EQ(clip->projectID(), "");
    EXPECT_EQ(clip->name(), "");
    EXPECT_FALSE(clip->isAssetLoaded());
}

TEST_F(ClipArchive, AbsentKeysOfAVideoClipKeepNeutralAdjustments) {
    auto clip = decodeRaw<MNTVideoClip>("MNTVideoClip", [](foundation::KeyedArchiver& coder) {
        coder.encodeString("clipID", std::string("v"));
        // The field's own spelling is not the stored key.
        coder.encodeColor("backgroundCanvasColor", Color { 1, 0, 0, 1 });
    });
    ASSERT_TRUE(clip);
    // Factors fall back to 1 and offsets to 0, so a clip archived without adjustments looks
    // unchanged. A contrast or saturation that fell back to 0 would alter the picture. The
    // background effect also defaults to 1, not 0.
    EXPECT_EQ(clip->sx(), 1);
    EXPECT_EQ(clip->sy(), 1);
    EXPECT_EQ(clip->backgroundEffect(), 1);
    EXPECT_EQ(clip->contrast(), 1);
    EXPECT_EQ(clip->saturation(), 1);
    EXPECT_EQ(clip->brightness(), 0);
    EXPECT_EQ(clip->exposure(), 0);
    EXPECT_EQ(clip->vibrancy(), 0);
    EXPECT_EQ(clip->rotationAngle(), 0);
    EXPECT_EQ(clip->contentMode(), 0);
    // The red colour was written under a key the decoder does not read. It is ignored without an
    // error, and the clip has no colour at all.
    EXPECT_FALSE(clip->backgroundCanvasColor().has_value());
    EXPECT_FALSE(clip->isCreatedFromImage());
    EXPECT_EQ(clip->cropSize(), foundation::Size {});
    EXPECT_EQ(clip->videoTimeScaleFactor(), 1);
}

TEST_F(ClipArchive, StoredKeysAreReadUnderTheirStoredNames) {
    auto clip = decodeRaw<MNTVideoEffectClip>("MNTVideoEffectClip", [](foundation::KeyedArchiver& coder) {
        // Several stored keys differ from the member names: the capital in "ProjectID",
        // "videoScaleFactor" for the time scale factor, "backroundCanvasColor" without its g, and
        // "blendType" and "packname" in the effect. They are part of the archive format, so
        // correcting a spelling in the decoder would make it miss these values.
        coder.encodeString("ProjectID", std::string("P9"));
        coder.encodeString("clipID", std::string("c9"));
        coder.encodeFloatNumber("videoScaleFactor", 2.5f);
        coder.encodeFloatNumber("volume", 0.5f);
        coder.encodeBoolNumber("hasSound", true);
        coder.encodeColor("backroundCanvasColor", Color { 0, 0, 1, 1 });
        // A zero that is present must stay zero. Contrast and background effect both fall back to
        // 1 when absent, so a decoder that treated 0 as missing would return 1 here.
        coder.encodeRealNumber("contrast", 0.0);
        coder.encodeInt32("backgroundEffect", 0);
        coder.encodeFloat("sx", -1);
        RawObject effect("MNTVideoEffect", [](foundation::KeyedArchiver& c) {
            c.encodeIntegerNumber("blendType", 5);
            c.encodeString("packname", std::string("Pack"));
            c.encodeRealNumber("chromaKeyThreshold", 0.3);
        });
        // The empty deleter lets the shared pointer refer to the local object without owning it; a
        // normal one would try to delete an object on the stack. The pointer must not be used
        // after this writer returns.
        coder.encodeObject("videoEffect", std::shared_ptr<const foundation::Archivable>(&effect, [](auto*) {}));
    });
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->projectID(), "P9");
    EXPECT_EQ(clip->videoTimeScaleFactor(), 2.5);
    EXPECT_EQ(clip->volume(), 0.5);
    EXPECT_TRUE(clip->hasSound());
    EXPECT_EQ(clip->backgroundCanvasColor(), (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(clip->contrast(), 0);
    EXPECT_EQ(clip->backgroundEffect(), 0);
    EXPECT_EQ(clip->sx(), -1);
    ASSERT_TRUE(clip->videoEffect());
    EXPECT_EQ(clip->videoEffect()->blendMode(), 5);
    EXPECT_EQ(clip->videoEffect()->packName(), "Pack");
    // The threshold was written as a double but is read as a float, so the expected value is 0.3f
    // widened again and not 0.3.
    EXPECT_EQ(clip->videoEffect()->chromaKeyThreshold(), static_cast<double>(0.3f));
}

TEST_F(ClipArchive, AbsentItemsAndDurations) {
    // An archive without any keys still decodes. The nested item is then null, so callers have to
    // check it before use.
    auto transition = decodeRaw<MNTTransitionClip>("MNTTransitionClip", [](foundation::KeyedArchiver&) {});
    ASSERT_TRUE(transition);
    EXPECT_FALSE(transition->transition());
    EXPECT_FALSE(transition->duration().isValid());
    auto effect = decodeRaw<MNTVideoEffectClip>("MNTVideoEffectClip", [](foundation::KeyedArchiver&) {});
    ASSERT_TRUE(effect);
    EXPECT_FALSE(effect->videoEffect());
    // Without an effect to take the name from, name() gives an empty string and does not read
    // through the null pointer.
    EXPECT_EQ(effect->name(), "");
    auto overlay = decodeRaw<MNTOverlayClip>("MNTOverlayClip", [](foundation::KeyedArchiver&) {});
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->overlay());
    EXPECT_EQ(overlay->strength(), 0);
    auto voice = decodeRaw<MNTVoiceClip>("MNTVoiceClip", [](foundation::KeyedArchiver&) {});
    ASSERT_TRUE(voice);
    EXPECT_FALSE(voice->fadeIn());
}

TEST_F(ClipArchive, WrongKindUnderAKeyFailsTheDecode) {
    // A key holding the wrong kind of value is an error, unlike a missing key, which gets a
    // fallback: text under "volume" fails the whole clip instead of giving 0.
    RawObject raw("MNTAssetClip", [](foundation::KeyedArchiver& coder) { coder.encodeString("volume", std::string("loud")); });
    auto bytes = foundation::KeyedArchiver::archivedData(raw);
    ASSERT_TRUE(bytes.ok());
    // Calls the unarchiver directly, because the shared helpers record a test failure when a
    // decode fails, and here failing is the right result.
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(bytes.value()).ok());
    RawObject wrongItem("MNTOverlayClip", [](foundation::KeyedArchiver& coder) {
        // The nested object is well formed and of a registered kind, but a transition stands where
        // an overlay belongs. Archiving accepts it, and the mismatch comes out when the clip is
        // decoded.
        coder.encodeObject("overlay", makeTransition());
    });
    bytes = foundation::KeyedArchiver::archivedData(wrongItem);
    ASSERT_TRUE(bytes.ok());
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(bytes.value()).ok());
}

TEST_F(ClipArchive, IdentifiersThatAreNotSafeFileNamesFailTheDecode) {
    // Tries each value under each key, eight archives in all. They cover a path that climbs
    // upwards, a separator inside a name, the parent folder alone and a space. Identifiers with
    // letters, digits and hyphens, such as "old-clip", decode in the tests above.
    for (const char* key : { "ProjectID", "clipID" }) {
        for (const char* value : { "../../etc", "a/b", "..", "x y" }) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            // The writer captures the key and value by reference, which works because
            // archivedData() runs it within the same pass of the loop.
            RawObject raw("MNTSoundClip", [&](foundation::KeyedArchiver& coder) { coder.encodeString(key, std::string(value)); });
            auto bytes = foundation::KeyedArchiver::archivedData(raw);
            ASSERT_TRUE(bytes.ok());
            EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(bytes.value()).ok());
        }
    }
}

TEST_F(ClipArchive, FilterGetsItsParametersBackFromTheBuiltInTable) {
    auto vignette = std::make_shared<MNTVideoFilter>();
    vignette->setName("Vignette");
    vignette->setFilterName("CIVignette");
    // Sets a radius that differs from the built-in one and leaves the intensity out. After the
    // round trip the radius is 70 and not 12, and there are two entries, so the parameters come
    // from the filter name and a customised value does not survive.
    vignette->setProperties({ { "inputRadius", int64_t { 12 } } });
    auto decoded = roundTrip<MNTVideoFilter>(*vignette);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(), "Vignette");
    EXPECT_EQ(decoded->filterName(), "CIVignette");
    ASSERT_EQ(decoded->properties().size(), 2u);
    // std::get throws if the variant holds another type, so these lines also fix the types: the
    // radius is an integer and the intensity a double.
    EXPECT_EQ(std::get<int64_t>(decoded->properties().at("inputRadius")), 70);
    EXPECT_EQ(std::get<double>(decoded->properties().at("inputIntensity")), 1.0);

    // A filter name that the table does not have still decodes, but its parameters are lost:
    // "inputX" goes in and an empty set comes back.
    auto unknown = std::make_shared<MNTVideoFilter>();
    unknown->setName("Mine");
    unknown->setFilterName("CIUnknownFilter");
    unknown->setProperties({ { "inputX", 1.0 } });
    decoded = roundTrip<MNTVideoFilter>(*unknown);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->properties().empty());
}

TEST_F(ClipArchive, CatalogueItemsRoundTrip) {
    auto effect = makeEffect();
    auto decodedEffect = roundTrip<MNTVideoEffect>(*effect);
    ASSERT_TRUE(decodedEffect);
    expectEffect(*effect, *decodedEffect);

    auto overlay = makeOverlay();
    auto decodedOverlay = roundTrip<MNTOverlay>(*overlay);
    ASSERT_TRUE(decodedOverlay);
    expectOverlay(*overlay, *decodedOverlay);

    // Both values are tried, since a decoder that ignored the key and used a fixed default would
    // still pass with one of them.
    for (bool needs : { true, false }) {
        auto transition = makeTransition();
        transition->setNeedsToBeBetweenTwoVideoClips(needs);
        auto decoded = roundTrip<MNTTransition>(*transition);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->name(), "Ripple");
        EXPECT_EQ(decoded->imageName(), "RippleTransitionIcon");
        EXPECT_EQ(decoded->needsToBeBetweenTwoVideoClips(), needs);
    }

    // The ratio is archived first without an image and then with one, as the image is optional and
    // its absence must not fail the decode.
    MNTCanvasRatio ratio;
    ratio.setName("9:16");
    ratio.setRatioUnitsArray({ 9, 16 });
    auto decodedRatio = roundTrip<MNTCanvasRatio>(ratio);
    ASSERT_TRUE(decodedRatio);
    EXPECT_EQ(decodedRatio->name(), "9:16");
    EXPECT_EQ(decodedRatio->ratioUnitsArray(), (std::vector<double> { 9, 16 }));
    EXPECT_FALSE(decodedRatio->image());

    // Width and height differ so that swapping them on the way through the archive would show.
    ratio.setImage(draw::Image::filled(3, 2, foundation::Color { 1, 0, 0, 1 }));
    decodedRatio = roundTrip<MNTCanvasRatio>(ratio);
    ASSERT_TRUE(decodedRatio);
    ASSERT_TRUE(decodedRatio->image());
    EXPECT_EQ(decodedRatio->image()->pixelWidth(), 3);
    EXPECT_EQ(decodedRatio->image()->pixelHeight(), 2);
}
