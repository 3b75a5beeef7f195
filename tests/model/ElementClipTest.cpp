// Element clips: animation limits, archived forms, renderings and their caches.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ArchiveFixtures.hpp"
#include "draw/Context.hpp"
#include "draw/Font.hpp"
#include "draw/Screen.hpp"
#include "imaging/Context.hpp"
#include "model/MNTArchiving.hpp"
#include "model/MNTClipRegistry.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"

using foundation::Color;
using foundation::Time;

namespace {

// Decoding finds clip classes through their registration, and text rendering needs the app's
// fonts, so both are set up before each test. If the fonts fail to load, the fatal assertion keeps
// the test body from running.
class ElementClips : public testing::Test {
protected:
    void SetUp() override {
        MNTRegisterClipClasses();
        ASSERT_TRUE(draw::loadAppFonts().ok());
    }
};

using archivetest::archive;
using archivetest::f32;
using archivetest::RawObject;
using archivetest::unarchive;

void fillElement(MNTElementClip& clip) {
    clip.setClipID("abcDEF1234-UNIQUE");
    clip.setProjectID("20261231-P");
    clip.setStartTime(Time::make(600, 600));
    // The qualified call stores the length through the base class and so passes by the element
    // clip's own setDuration, which also limits the animation lengths. Those set below, 0.5 s and
    // 0.75 s, are well under half of this 5 s clip.
    clip.MNTClip::setDuration(Time::make(3000, 600));
    clip.setPosition({ 120.25, 333.3 });
    // Values such as 1.1, 0.7 and 12.3 have no exact binary form, so a 32-bit copy of them differs
    // from the double. That makes the archive's narrowing visible to expectElement.
    clip.setScale(1.1);
    clip.setOpacity(0.7);
    clip.setRotationAngle(12.3);
    clip.setAnimateInType(2);
    clip.setAnimateOutType(7);
    clip.setAnimateInDuration(Time::make(300, 600));
    clip.setAnimateOutDuration(Time::make(450, 600));
}

// Scale, opacity and angle are archived as 32-bit floats, so the expected value is narrowed with
// f32 first: 1.1 returns as roughly 1.10000002. Position is compared unnarrowed, so 333.3 has to
// keep its full double precision.
void expectElement(const MNTElementClip& in, const MNTElementClip& out) {
    EXPECT_EQ(out.clipID(), in.clipID());
    EXPECT_EQ(out.projectID(), in.projectID());
    EXPECT_EQ(out.startTime(), in.startTime());
    EXPECT_EQ(out.duration(), in.duration());
    EXPECT_EQ(out.position(), in.position());
    EXPECT_EQ(out.scale(), f32(in.scale()));
    EXPECT_EQ(out.opacity(), f32(in.opacity()));
    EXPECT_EQ(out.rotationAngle(), f32(in.rotationAngle()));
    EXPECT_EQ(out.animateInType(), in.animateInType());
    EXPECT_EQ(out.animateOutType(), in.animateOutType());
    EXPECT_EQ(out.animateInDuration(), in.animateInDuration());
    // The timescale is checked by itself, so an equal span expressed in other units, such as 1/2
    // instead of 300/600, can't pass.
    EXPECT_EQ(out.animateInDuration().timescale, 600);
    EXPECT_EQ(out.animateOutDuration(), in.animateOutDuration());
}

std::shared_ptr<MNTTextClip> textClip(const std::string& text = "Hello\nMontaro") {
    auto clip = std::make_shared<MNTTextClip>();
    fillElement(*clip);
    clip->setText(text);
    clip->setFontName("BebasNeueBold");
    clip->setFontSize(36.6);
    clip->setTextColor(Color { 1, 0.5, 0.25, 1 });
    clip->setTextAlignment(MNTTextAlignmentCenter);
    clip->setHasShadow(true);
    return clip;
}

// The left half is opaque red and the right half blue at half opacity. The two colours reveal a
// flipped or turned picture, and the translucent half reveals alpha that was lost or applied
// twice.
draw::ImagePtr picture(int w, int h) {
    auto ctx = draw::BitmapContext::create(w, h);
    ctx->setFillColor(Color { 1, 0, 0, 1 });
    ctx->fillRect(foundation::Rect::make(0, 0, w / 2.0, h));
    ctx->setFillColor(Color { 0, 0, 1, 0.5 });
    ctx->fillRect(foundation::Rect::make(w / 2.0, 0, w / 2.0, h));
    return ctx->makeImage();
}

}  // namespace

TEST_F(ElementClips, NewClipsAndTypes) {
    MNTTextClip text;
    EXPECT_EQ(text.type(), MNTClipTypeText);
    EXPECT_EQ(text.textAlignment(), MNTTextAlignmentCenter);
    EXPECT_EQ(text.scale(), 1);
    EXPECT_FALSE(text.hasShadow());
    EXPECT_EQ(text.fontSize(), 0);
    EXPECT_FALSE(text.textColor().has_value());
    EXPECT_EQ(text.renderedSize(), foundation::Size {});
    EXPECT_EQ(MNTImageClip().type(), MNTClipTypeImage);
    EXPECT_EQ(MNTElementClip().type(), MNTClipTypeNone);
    // An animation length that was never set is invalid rather than zero, the same state that
    // archives without these values decode to.
    EXPECT_FALSE(MNTElementClip().animateInDuration().isValid());
}

TEST_F(ElementClips, DurationLimitsAnimationsToHalf) {
    struct Case {
        double animation, expected;
    } cases[] = { { 2, 1.5 }, { 0.2, 0.2 }, { 1.5, 1.5 } };
    for (const auto& c : cases) {
        MNTTextClip clip;
        // The animation lengths must be set before the duration, because setDuration is what trims
        // them. The clip lasts 1800/600 = 3 s, so the cap is 1.5 s: 2 s is cut to 1.5, 0.2 s
        // stays, and exactly 1.5 s is left alone.
        clip.setAnimateInDuration(Time::makeWithSeconds(c.animation, 600));
        clip.setAnimateOutDuration(Time::makeWithSeconds(c.animation, 600));
        clip.setDuration(Time::make(1800, 600));
        EXPECT_EQ(clip.duration(), Time::make(1800, 600));
        EXPECT_DOUBLE_EQ(clip.animateInDuration().seconds(), c.expected) << c.animation;
        EXPECT_DOUBLE_EQ(clip.animateOutDuration().seconds(), c.expected) << c.animation;
        EXPECT_EQ(clip.animateInDuration().timescale, 600);
    }
}

TEST_F(ElementClips, AnimationTimes) {
    MNTImageClip clip;
    fillElement(clip);
    // The clip starts at 600 and lasts 3000 units of 1/600 s. The animation in ends at 600 + 300 =
    // 900, and the animation out starts at 600 + 3000 - 450 = 3150.
    EXPECT_EQ(clip.animateInEndTime(), Time::make(900, 600));
    EXPECT_EQ(clip.animateOutStartTime(), Time::make(3150, 600));
}

TEST_F(ElementClips, TextClipRoundTrip) {
    auto in = textClip();
    in->setTextAlignment(MNTTextAlignmentSlab);
    in->setScale(0.7);
    auto out = unarchive<MNTTextClip>(archive(*in));
    ASSERT_TRUE(out);
    expectElement(*in, *out);
    EXPECT_EQ(out->text(), in->text());
    EXPECT_EQ(out->fontName(), "BebasNeueBold");
    EXPECT_EQ(out->fontSize(), f32(36.6));
    EXPECT_EQ(out->textColor(), in->textColor());
    EXPECT_EQ(out->textAlignment(), MNTTextAlignmentSlab);  // archived, not the new clip's 2
    EXPECT_EQ(out->scale(), f32(0.7));
    EXPECT_TRUE(out->hasShadow());
    // Renderings are not part of the archive; a decoded clip has none until it is asked to render.
    EXPECT_EQ(out->renderImage(), nullptr);
    // An unchanged clip archives to the same bytes.
    EXPECT_EQ(archive(*out), archive(*unarchive<MNTTextClip>(archive(*out))));
}

TEST_F(ElementClips, TextRenderingHasTheSameSizeAfterReload) {
    for (int32_t alignment : { 1, 2, 3, 4 }) {
        auto in = textClip();
        in->setFontSize(40);  // a size a 32-bit float holds exactly
        in->setTextAlignment(alignment);
        auto before = in->renderAsImageWithMultiplier(2, true);
        ASSERT_TRUE(before);
        auto out = unarchive<MNTTextClip>(archive(*in));
        ASSERT_TRUE(out);
        auto after = out->renderAsImageWithMultiplier(2, true);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->extent(), before->extent()) << alignment;
        // The picture and its size are read only after both clips have rendered, since a clip that
        // hasn't rendered reports a zero size. Comparing bytes catches changes in the drawing that
        // equal extents would hide.
        EXPECT_EQ(out->renderedPicture()->rgbaBytes(), in->renderedPicture()->rgbaBytes()) << alignment;
        EXPECT_EQ(out->renderedSize(), in->renderedSize());
    }
}

TEST_F(ElementClips, OldArchivesHaveInvalidAnimationDurations) {
    // RawObject writes chosen keys under the clip's class name, which gives an archive the present
    // encoder wouldn't produce. The two fade times are not taken over as animation lengths, so
    // those stay invalid, while the archived alignment replaces the new clip's centre.
    RawObject raw("MNTTextClip", [](foundation::KeyedArchiver& c) {
        c.encodeString("clipID", std::string("old-1"));
        c.encodeTime("fadeInTime", Time::make(600, 600));
        c.encodeTime("fadeOutTime", Time::make(600, 600));
        c.encodeFloat("scale", 1.5f);
        c.encodeInt32("textAlignment", 3);
    });
    auto bytes = foundation::KeyedArchiver::archivedData(raw);
    ASSERT_TRUE(bytes.ok());
    auto clip = unarchive<MNTTextClip>(*bytes);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->animateInDuration().isValid());
    EXPECT_FALSE(clip->animateOutDuration().isValid());
    EXPECT_EQ(clip->textAlignment(), 3);
    EXPECT_EQ(clip->scale(), 1.5);
}

TEST_F(ElementClips, TextRenderCacheIsKeyedByMultiplierAndShadow) {
    auto clip = textClip();
    auto first = clip->renderAsImageWithMultiplier(1, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(clip->renderImage(), first);
    // These are pointer comparisons: the same multiplier and shadow flag must return the same
    // image object, not an equal one drawn again. Changing either value gives another image; at
    // multiplier 1 the shadow adds 30 to the width.
    EXPECT_EQ(clip->renderAsImageWithMultiplier(1, false), first);
    auto shadowed = clip->renderAsImageWithMultiplier(1, true);
    EXPECT_NE(shadowed, first);
    EXPECT_EQ(shadowed->extent().width(), first->extent().width() + 30);
    auto doubled = clip->renderAsImageWithMultiplier(2, true);
    EXPECT_GT(doubled->extent().width(), shadowed->extent().width());
    // A style change shows after the cache is dropped.
    clip->setText("Hello");
    // Setting the text does not drop the cache, so the same multiplier and flag still return the
    // old two-line image. Whoever changes the style has to call clearRenderCache before the change
    // can be seen.
    EXPECT_EQ(clip->renderAsImageWithMultiplier(2, true), doubled);
    clip->clearRenderCache();
    EXPECT_EQ(clip->renderImage(), nullptr);
    EXPECT_LT(clip->renderAsImageWithMultiplier(2, true)->extent().height(), doubled->extent().height());
}

TEST_F(ElementClips, TextAttributesAreBuiltFromTheFields) {
    auto clip = textClip("ab\ncd");
    auto a = clip->textAttributes();
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->name(), "BebasNeueBold");
    EXPECT_DOUBLE_EQ(a.font->pointSize(), 36.6);
    EXPECT_EQ(a.color, clip->textColor());
    EXPECT_EQ(a.alignment, draw::TextAlignment::Center);
    EXPECT_EQ(clip->attributedText().string(), "ab\ncd");
    clip->setTextAlignment(MNTTextAlignmentSlab);
    // Slab alignment turns the drawn text into capitals and keeps the line break. With centre
    // alignment the same text came through unchanged.
    EXPECT_EQ(clip->attributedText().string(), "AB\nCD");
}

TEST_F(ElementClips, Descriptions) {
    auto text = textClip("Hi");
    std::string d = text->description();
    // Only part of the description is matched. The end of the animation in is the start at 1 s
    // plus 0.5 s, printed as 1.500000.
    EXPECT_NE(d.find("\nText: Hi - \nPosition: {120.25, 333.3} \nAnimateIn End: 1.500000 AnimateOut Start: "),
              std::string::npos)
        << d;
    MNTImageClip image;
    fillElement(image);
    image.setSize({ 100, 50 });
    std::string di = image.description();
    EXPECT_NE(di.find(" \n- \nPosition: {120.25, 333.3}\nSize: {100, 50}\nFadeIn End: 1.500000"), std::string::npos)
        << di;
}

TEST_F(ElementClips, ImageClipPictureSurvivesTheArchive) {
    MNTImageClip in;
    fillElement(in);
    // Scale 2 and a turned orientation differ from a plain picture's, so losing either in the
    // archive would show. The half-transparent pixels must come back byte for byte as well.
    in.setImage(picture(40, 30)->withScale(2, draw::ImageOrientation::Right));
    in.setColor(Color { 0, 1, 0, 1 });
    in.setSize({ 150.5, 80 });
    std::string bytes = archive(in);
    auto out = unarchive<MNTImageClip>(bytes);
    ASSERT_TRUE(out);
    expectElement(in, *out);
    ASSERT_TRUE(out->image());
    EXPECT_EQ(out->image()->rgbaBytes(), in.image()->rgbaBytes());
    EXPECT_EQ(out->image()->scale(), 2);
    EXPECT_EQ(out->image()->orientation(), draw::ImageOrientation::Right);
    EXPECT_EQ(out->color(), in.color());
    EXPECT_EQ(out->size(), in.size());
    EXPECT_EQ(archive(*out), bytes);
    auto before = in.renderAsImageWithMultiplier(1.5);
    auto after = out->renderAsImageWithMultiplier(1.5);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->extent(), before->extent());
    EXPECT_EQ(out->renderedPicture()->rgbaBytes(), in.renderedPicture()->rgbaBytes());
}

TEST_F(ElementClips, ImageClipWithoutPictureArchives) {
    MNTImageClip in;
    fillElement(in);
    auto out = unarchive<MNTImageClip>(archive(in));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->image(), nullptr);
    EXPECT_FALSE(out->color().has_value());
    // With no picture there is nothing to draw, and the result is null rather than an empty image,
    // so callers must check it.
    EXPECT_EQ(out->renderAsImageWithMultiplier(1), nullptr);
}

TEST_F(ElementClips, BrokenOrHugePicturesFailTheDecode) {
    std::string png = *draw::encodePNG(*picture(4, 4));
    std::string huge = png;
    for (int i = 0; i < 4; ++i) {
        // In a PNG the width starts at byte 16 and the height at byte 20, after the 8-byte
        // signature and the header chunk's length and type. Both are four bytes, highest first.
        huge[16 + i] = "\x00\x00\xea\x60"[i];  // 60000 x 60000
        huge[20 + i] = "\x00\x00\xea\x60"[i];
    }
    std::string cases[] = { "garbage bytes", png.substr(0, png.size() / 2), huge };
    for (const auto& data : cases) {
        auto image = std::make_shared<RawObject>("UIImage", [data](foundation::KeyedArchiver& c) {
            c.encodeData("UIImageData", foundation::Data(data.begin(), data.end()));
            c.encodeDouble("UIScale", 1);
        });
        RawObject clip("MNTImageClip", [image](foundation::KeyedArchiver& c) {
            c.encodeString("clipID", std::string("img-1"));
            c.encodeObject("image", image);
        });
        auto bytes = foundation::KeyedArchiver::archivedData(clip);
        ASSERT_TRUE(bytes.ok());
        auto decoded = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTImageClip>(*bytes);
        // The inner image's failure has to fail the whole clip. A clip without a picture is legal,
        // so dropping the bad image quietly would look like a clip that never had one.
        EXPECT_FALSE(decoded.ok());
    }
}

TEST_F(ElementClips, ImageRenderingScale) {
    struct Case {
        foundation::Size size;
        double multiplier, factor;
    } cases[] = {
        { { 50, 25 }, 1, 0.5 },                   // a quarter of the area
        { { 100 * 0.33333, 50 * 0.33333 }, 1, 0.334 },
        { { 50, 25 }, 2, 1 },
    };
    // The factor scales lengths, not area: 50 x 25 against 100 x 50 is a quarter of the area but
    // gives 0.5, and multiplier 2 doubles that to 1. The middle case shows rounding up to the next
    // thousandth, from 0.33333 to 0.334.
    for (const auto& c : cases)
        EXPECT_NEAR(MNTImageClip::renderScaleFactor(c.size, { 100, 50 }, c.multiplier), c.factor, 1e-6);
    MNTImageClip clip;
    clip.setImage(picture(100, 50));
    clip.setSize({ 50, 25 });
    auto rendered = clip.renderAsImageWithMultiplier(1);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->extent(), foundation::Rect::make(0, 0, 50, 25));
    EXPECT_EQ(clip.renderAsImageWithMultiplier(1), rendered);
    // The filter-pipeline image holds the scaled picture: red left half, half-transparent blue right.
    imaging::Bitmap out;
    out.width = 50;
    out.height = 25;
    // A row is 50 pixels of 4 bytes, so 200 bytes, and the buffer holds 25 such rows.
    out.rowBytes = 200;
    out.data.resize(200 * 25);
    ASSERT_TRUE(imaging::Context::create()->render(rendered, out).ok());
    // Pixels 10 and 40 of the middle row lie well away from the colour edge at 25, where scaling
    // may blend. Blue reads about 128 and not 255 because the colour is already multiplied by its
    // alpha of one half.
    EXPECT_EQ(out.row(12)[4 * 10], 255);
    EXPECT_EQ(out.row(12)[4 * 10 + 3], 255);
    EXPECT_NEAR(out.row(12)[4 * 40 + 2], 128, 2);
    EXPECT_NEAR(out.row(12)[4 * 40 + 3], 128, 2);
    EXPECT_EQ(clip.renderAsImageWithMultiplier(2)->extent().width(), 100);
    clip.clearRenderCache();
    EXPECT_EQ(clip.renderImage(), nullptr);
}

TEST_F(ElementClips, RenderingFromSeveralThreads) {
    // Compositor threads render while the main thread edits and drops caches.
    std::vector<std::shared_ptr<MNTTextClip>> clips;
    for (int i = 0; i < 4; ++i)
        clips.push_back(textClip("Line " + std::to_string(i) + "\nsecond"));
    std::vector<std::thread> threads;
    std::atomic<int> rendered { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Threads 0 and 2 use multiplier 1, threads 1 and 3 use 2, and the shadow flag
            // alternates by round. Different cache keys are therefore requested from the same
            // clips while the main thread clears them.
            for (int k = 0; k < 5; ++k)
                for (auto& clip : clips)
                    if (clip->renderAsImageWithMultiplier(1 + (t % 2), k % 2 == 0))
                        ++rendered;
        });
    for (int k = 0; k < 10; ++k)
        for (auto& clip : clips) {
            clip->setPosition({ double(k), double(k) });
            clip->clearRenderCache();
        }
    // Joining comes before the count is read and before the clips and the counter, which the
    // threads use by reference, go out of scope. Destroying a thread that is still joinable would
    // end the program.
    for (auto& t : threads)
        t.join();
    // Four threads, five rounds and four clips make 80 renderings. Each must yield an image, even
    // when the cache is dropped in the meantime.
    EXPECT_EQ(rendered.load(), 4 * 5 * 4);
}
