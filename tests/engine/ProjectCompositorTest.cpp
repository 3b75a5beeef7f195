/*
 * Renders frames of small projects and checks the colours that come out. A test fills a
 * ProjectBuilder with clips on numbered tracks, commits it, and then asks for frames by time. The
 * media are plain colours, so a few pixels reveal which layers were drawn and with what weight.
 * Clip edits made after the commit show in later frames without another commit, and some tests
 * rely on that. The threading tests split a frame into fetching its sources and composing them, so
 * that composing alone can run on several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <thread>

#include "CompositorFixtures.hpp"
#include "draw/Image.hpp"
#include "engine/MNTCompositorRendering.hpp"
#include "engine/MNTImageFiltersHandler.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"

using namespace compositorfixtures;

namespace {

// Media colours are given by name or as a hex string. The grey is 128 of 255, about one half, so
// multiplying red by it gives (128, 0, 0).
const char* kGreenHex = "0x00ff00";
const char* kGreyHex = "0x808080";

// A time in seconds and the colour expected at the centre of that frame, with components from 0 to
// 255.
struct TimedColour {
    double t;
    RGB want;
};

// The builder must be committed first. A frame that fails ends this helper, but the calling test
// carries on; a wrong colour is recorded and the remaining times are still checked.
void expectFrames(ProjectBuilder& p, const std::vector<TimedColour>& cases) {
    for (auto& c : cases) {
        auto frame = p.frameAt(c.t);
        ASSERT_TRUE(frame.ok()) << "t=" << c.t << ": " << frame.error().description();
        EXPECT_TRUE(near(centre(**frame), c.want)) << "t=" << c.t;
    }
}

}  // namespace

TEST(ProjectCompositor, DrawsTheClipOfTheTableAtEachTimeAndTheNextOneAtACut) {
    ProjectBuilder p;
    // The numbers are start, length and track. Red covers 0 to 2 seconds, and 1 + 29/30 below is
    // the last step of 1/30 second before the cut.
    p.addMain("red", 0, 2, 1);
    p.addMain("blue", 2, 2, 2);
    p.commit();
    // At 2.0 both rows match; the clip that just ended has no frame and the next one shows.
    expectFrames(p, { { 0, kRed }, { 1.5, kRed }, { 1.0 + 29.0 / 30, kRed }, { 2.0, kBlue }, { 3.5, kBlue } });
}

TEST(ProjectCompositor, TransitionProgressRunsFromTheSecondClipsStart) {
    ProjectBuilder p;
    p.addMain("red", 0, 2, 1);
    p.addMain("blue", 1.5, 2, 2);
    // The key "0" places the transition after the first clip; "-1", used further down, places it
    // before that clip. The main clips overlap from 1.5 to 2.0, which is why they sit on different
    // tracks.
    p.addTransition("0", "Dissolve", 1.5, 0.5);
    p.commit();
    // Progress is (t - 1.5) / 0.5: 0 at 1.5, where red is still whole, and 0.5 at 1.75, where each
    // colour contributes half of 255.
    expectFrames(p, { { 1.0, kRed }, { 1.5, kRed }, { 1.75, { 128, 0, 128 } }, { 2.5, kBlue } });
    // Close to the first clip's end the target nearly covers the source.
    auto late = p.frameAt(1.0 + 29.0 / 30);
    ASSERT_TRUE(late.ok());
    RGB c = centre(**late);
    // Progress here is about 0.93, so blue should be near 238 and red near 17. The wide limits
    // allow for rounding and colour conversion.
    EXPECT_GT(c.b, 200);
    EXPECT_LT(c.r, 50);
}

TEST(ProjectCompositor, EveryTransitionNameDrawsBetweenSourceAndTarget) {
    // The middle frame is the named transition of the two canvases at progress 0.5, worked out by
    // the filter set on solid pictures of the render size.
    auto& f = MNTImageFiltersHandler::sharedManager();
    // The reference pictures, the centre point and the output buffer all use the size of the
    // composed frame, so the same coordinates can be compared directly.
    const foundation::Size R { 160, 90 };
    const foundation::Point middleOfFrame { 80, 45 };
    auto red = imaging::Image::withColor({ 1, 0, 0, 1 })->cropped(foundation::Rect::make(0, 0, 160, 90));
    auto blue = imaging::Image::withColor({ 0, 0, 1, 1 })->cropped(foundation::Rect::make(0, 0, 160, 90));
    const foundation::Color black { 0, 0, 0, 1 };
    const std::pair<const char*, imaging::ImagePtr> cases[] = {
        { "Dissolve", f.dissolveTransitionWithImage(red, blue, 0.5) },
        { "Swipe", f.swipeTransitionWithImage(red, blue, 0, R, 0.5) },
        { "Bars", f.barsSwipeTransitionWithImage(red, blue, 0, 0, 0, 0.5) },
        { "Flash", f.flashTransitionWithImage(red, blue, middleOfFrame, foundation::Size {}, black, 0.5) },
        { "Ripple", f.rippleTransitionWithImage(red, blue, middleOfFrame, 0.5) },
        { "Pixellate", f.pixellateTransitionImage(red, blue, middleOfFrame, 0.5) },
        { "Blur", f.blurTransitionImage(red, blue, 0.5) },
        { "Zoom", f.zoomBlurTransitionWithImage(red, blue, middleOfFrame, 0.5) },
        { "Fade", f.colorFadeTransitionWithImage(red, blue, black, 0.5) },
    };
    // A new project for each name keeps one transition from affecting the next.
    for (const auto& [name, formula] : cases) {
        SCOPED_TRACE(name);
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        p.addMain("blue", 1.5, 2, 2);
        p.addTransition("0", name, 1.5, 0.5);
        p.commit();
        auto middle = p.frameAt(1.75);
        ASSERT_TRUE(middle.ok());
        auto expected = av::PixelBuffer::create(av::PixelFormat::RGBA32, 160, 90);
        // The reference goes through the compositor's own render context into an 8-bit buffer, so
        // both sides of the comparison are rendered the same way.
        ASSERT_TRUE(mntcompositing::sharedRenderContext()->render(formula, *expected).ok());
        // Fifteen points spread over the frame, because transitions such as a swipe or bars vary
        // from place to place and the centre alone would not show their shape.
        for (int x : { 8, 40, 80, 120, 152 })
            for (int y : { 8, 45, 82 })
                EXPECT_TRUE(near(pixelAt(**middle, x, y), pixelAt(*expected, x, y), 16)) << x << "," << y;
        // Past the end of the transition only the target is left.
        expectFrames(p, { { 1.0, kRed }, { 2.0, kBlue } });
    }
}

TEST(ProjectCompositor, UnknownTransitionNameFailsTheFrame) {
    ProjectBuilder p;
    p.addMain("red", 0, 2, 1);
    p.addMain("blue", 1.5, 2, 2);
    p.addTransition("0", "Spin", 1.5, 0.5);
    p.commit();
    // The name matters only once a frame falls inside the transition: 1.0 still draws, while 1.75
    // reports an error instead of falling back to a plain cut.
    EXPECT_TRUE(p.frameAt(1.0).ok());
    EXPECT_FALSE(p.frameAt(1.75).ok());
}

TEST(ProjectCompositor, SingleClipFadesFromBlackAtTheStartAndIntoBlackAtTheEnd) {
    {
        // A transition that is the last element: the picture sinks into black at the end.
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        p.addTransition("0", "Dissolve", 1.5, 0.5);
        p.commit();
        // Confirms the arrangement before any colour is judged: nothing may follow the transition,
        // or the frames would not show the fade into black.
        ASSERT_EQ(p.project->videoAndTransitionClips().back(), p.transitions["0"]);
        // Black stands in for the absent second clip. At 1 + 29/30 the progress is about 0.933,
        // which leaves 255 * 0.067 = 17 of the red.
        expectFrames(p, { { 1.0, kRed }, { 1.75, { 128, 0, 0 } }, { 1.0 + 29.0 / 30, { 17, 0, 0 } } });
    }
    {
        // A transition before the first clip: the picture rises from black.
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        p.addTransition("-1", "Fade", 0, 0.5);
        p.commit();
        ASSERT_EQ(p.project->videoAndTransitionClips().front(), p.transitions["-1"]);
        // Here black is the source and red the target: progress is 0 at time 0 and 0.25 / 0.5 =
        // 0.5 at 0.25.
        expectFrames(p, { { 0, kBlack }, { 0.25, { 128, 0, 0 } }, { 1.0, kRed } });
    }
}

TEST(ProjectCompositor, VideoEffectsBlendByTheirModes) {
    struct Case {
        int32_t blendMode;
        std::string effect;
        std::string mask;  // alpha blend only
        RGB want;
    };
    // Screen adds green to red and gives yellow. Overlay keeps pure red, since a backdrop channel
    // at 0 or 1 stays there whatever is laid over it. For alpha blend, a white mask shows the
    // effect and a black one hides it.
    const Case cases[] = {
        { MNTVideoEffectBlendModeScreen, kGreenHex, "", { 255, 255, 0 } },
        { MNTVideoEffectBlendModeMultiply, kGreyHex, "", { 128, 0, 0 } },
        { MNTVideoEffectBlendModeOverlay, kGreenHex, "", { 255, 0, 0 } },
        { MNTVideoEffectBlendModeNone, kGreenHex, "", kRed },
        { MNTVideoEffectBlendModeChromaKey, kGreenHex, "", kRed },
        { MNTVideoEffectBlendModeAlphaBlend, "blue", "white", kBlue },
        { MNTVideoEffectBlendModeAlphaBlend, "blue", "black", kRed },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.blendMode);
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        auto effect = p.addEffect(c.effect, 0.5, 1, 3, c.blendMode);
        // The mask is a movie of its own, so it needs a track apart from the effect's track 3.
        if (!c.mask.empty())
            p.addMask(effect, c.mask, 4);
        p.commit();
        // The effect runs from 0.5 to 1.5. The frame at 0.25 must be plain red, which shows that
        // the effect does not leak out of its time range.
        expectFrames(p, { { 0.25, kRed }, { 1.0, c.want } });
    }
}

TEST(ProjectCompositor, EffectExposureIsAppliedBeforeTheBlend) {
    ProjectBuilder p;
    // Screening over black returns the upper picture unchanged, so the centre pixel shows the
    // effect's colour after its exposure.
    p.addMain("black", 0, 2, 1);
    auto effect = p.addEffect(kGreyHex, 0, 2, 3, MNTVideoEffectBlendModeScreen);
    effect->setExposure(1);
    p.commit();
    // One stop doubles the grey: 128 -> 255.
    expectFrames(p, { { 1.0, kWhite } });
}

TEST(ProjectCompositor, ProjectFilterStrengthMixesFilteredAndPlainPicture) {
    // Inverted red is (0, 255, 255). At strength 0.5 each channel is the mean of 0 and 255, so the
    // mix is mid grey.
    const std::pair<double, RGB> cases[] = { { 0, kRed }, { 1, { 0, 255, 255 } }, { 0.5, { 128, 128, 128 } } };
    for (auto& [strength, want] : cases) {
        SCOPED_TRACE(strength);
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        p.setFilter("CIColorInvert", strength);
        p.commit();
        expectFrames(p, { { 1.0, want } });
    }
}

TEST(ProjectCompositor, SepiaAtAStrengthIsTheMixOfThePlainFrameAndItsSepia) {
    // Full-frame clips hide their canvas; clips on the right half leave it showing. Each frame
    // with the filter is worked out from the same frame without it.
    struct Layout {
        const char* name;
        bool rightHalf;
        double time;  // 1.75: the middle of a dissolve
    };
    const Layout layouts[] = {
        { "full frame", false, 1.0 },
        { "full frame, dissolving", false, 1.75 },
        { "right half", true, 1.0 },
        { "right half, dissolving", true, 1.75 },
    };
    // Builds both the plain and the filtered project, so that the two differ in nothing but the
    // filter. The clips overlap from 1.5 to 2.0 for the dissolve, and both have a blue canvas.
    auto build = [](ProjectBuilder& p, const Layout& layout) {
        for (auto [colour, start, track] : { std::tuple { "red", 0.0, 1 }, std::tuple { "0x40c020", 1.5, 2 } }) {
            auto clip = p.addMain(colour, start, 2, track);
            clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 1, 1 });
            if (layout.rightHalf) {
                clip->setCropPosition({ 80, 0 });
                clip->setCropSize({ 80, 90 });
            }
        }
        p.addTransition("0", "Dissolve", 1.5, 0.5);
    };
    // Each matrix row yields one output channel, which is then mixed with the input by the
    // strength. For red at strength 1 the result is (100, 89, 69); at 0.5 it is (178, 44, 35).
    auto sepia = [](const RGB& c, double strength) {
        const double m[3][3] = { { 0.393, 0.769, 0.189 }, { 0.349, 0.686, 0.168 }, { 0.272, 0.534, 0.131 } };
        const double in[3] = { c.r / 255.0, c.g / 255.0, c.b / 255.0 };
        int out[3];
        for (int i = 0; i < 3; ++i) {
            double v = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
            // Bright input can exceed 1: for white the first row sums to 1.351. The clamp brings
            // the mix back into range before it is scaled to 255.
            out[i] = static_cast<int>(std::lround(255 * std::clamp(strength * v + (1 - strength) * in[i], 0.0, 1.0)));
        }
        return RGB { out[0], out[1], out[2] };
    };
    // One sample in each half: in the right-half layouts x = 40 lies on the canvas and x = 120 on
    // the picture.
    const int xs[] = { 40, 120 };
    for (const auto& layout : layouts) {
        // One unfiltered frame serves as the reference for all three strengths. Its pixels are
        // already rounded to 8 bits, hence the small tolerance of 2 in the comparison.
        ProjectBuilder plain;
        build(plain, layout);
        plain.commit();
        auto reference = plain.frameAt(layout.time);
        ASSERT_TRUE(reference.ok());
        for (double strength : { 0.0, 0.5, 1.0 }) {
            SCOPED_TRACE(std::string(layout.name) + ", strength " + std::to_string(strength));
            ProjectBuilder p;
            build(p, layout);
            p.setFilter("CISepiaTone", strength);
            p.commit();
            auto frame = p.frameAt(layout.time);
            ASSERT_TRUE(frame.ok());
            for (int x : xs)
                EXPECT_TRUE(near(pixelAt(**frame, x, 45), sepia(pixelAt(**reference, x, 45), strength), 2)) << "x " << x;
        }
        // Makes sure that the left sample really is the blue canvas, so the checks above covered
        // the filter's effect on it. It stays blue during the dissolve because both clips share
        // that canvas colour.
        if (layout.rightHalf)
            EXPECT_TRUE(near(pixelAt(**reference, 40, 45), kBlue, 2));
    }
}

TEST(ProjectCompositor, OverlayBlendsByItsCodeAndStrength) {
    struct Case {
        int32_t code;
        double strength;
        std::string overlay;
        RGB want;
    };
    // Strength mixes the blended picture with the plain one: a green screen at 0.5 is halfway from
    // red to yellow, (255, 128, 0). Exclusion with white inverts red to (0, 255, 255), and lighten
    // keeps the larger value of each channel.
    const Case cases[] = {
        { MNTOverlayBlendModeScreen, 1, kGreenHex, { 255, 255, 0 } },
        { MNTOverlayBlendModeScreen, 0.5, kGreenHex, { 255, 128, 0 } },
        { MNTOverlayBlendModeMultiply, 1, kGreyHex, { 128, 0, 0 } },
        { MNTOverlayBlendModeLighten, 1, kGreenHex, { 255, 255, 0 } },
        { MNTOverlayBlendModeExclusion, 1, "white", { 0, 255, 255 } },
        // Codes that only use the strength draw nothing of the movie.
        { MNTOverlayBlendModeBloom, 0.5, kGreenHex, kRed },
        { MNTOverlayBlendModeBlur, 0.5, kGreenHex, kRed },
        { MNTOverlayBlendModeNone, 1, kGreenHex, kRed },
        { MNTOverlayBlendModeChromaKey, 1, kGreenHex, kRed },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        p.setOverlay(c.overlay, c.code, c.strength);
        p.commit();
        expectFrames(p, { { 1.0, c.want } });
    }
}

TEST(ProjectCompositor, BloomAndBlurOverlaysSpreadThePictureIntoTheCanvas) {
    // A red picture in the top right quarter of a black canvas: just left of its edge the canvas
    // stays black without an effect and turns reddish under a bloom or blur at full strength.
    struct Case {
        int32_t code;
        bool spreads;
    };
    const Case cases[] = { { MNTOverlayBlendModeNone, false }, { MNTOverlayBlendModeBloom, true }, { MNTOverlayBlendModeBlur, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProjectBuilder p;
        auto clip = p.addMain("red", 0, 2, 1);
        // The picture covers x from 80 to 160 and y from 0 to 45. The sample at x = 77 is three
        // pixels outside its left edge, and y = 22 is about its middle, away from the corners.
        clip->setCropPosition({ 80, 0 });
        clip->setCropSize({ 80, 45 });
        p.setOverlay(kGreenHex, c.code, 1);
        p.commit();
        auto frame = p.frameAt(1.0);
        ASSERT_TRUE(frame.ok());
        RGB outside = pixelAt(**frame, 77, 22), inside = pixelAt(**frame, 120, 22);
        EXPECT_GT(inside.r, 200);
        if (c.spreads) {
            // The spill must be visible yet weaker than the picture itself, which tells a soft
            // spread from a picture that was merely enlarged.
            EXPECT_GT(outside.r, 30);
            EXPECT_LT(outside.r, inside.r);
        } else {
            EXPECT_LT(outside.r, 8);
        }
        EXPECT_LT(outside.g, 8);  // the overlay movie itself is not drawn
    }
}

TEST(ProjectCompositor, OverlayWithoutTrackIsLeftOut) {
    ProjectBuilder p;
    p.addMain("red", 0, 2, 1);
    // With track ID 0 the overlay is skipped and the frame still succeeds. A main clip whose track
    // has no frame is treated differently: it cancels the request, as a later test shows.
    p.setOverlay(kGreenHex, MNTOverlayBlendModeScreen, 1)->setVideoCompositionTrackID(0);
    p.commit();
    expectFrames(p, { { 1.0, kRed } });
}

TEST(ProjectCompositor, FrameWithoutRowFails) {
    ProjectBuilder p;
    p.addMain("red", 0, 2, 1);
    // The same clip committed with the default argument draws red at 1.0, so it is the false that
    // makes this frame fail.
    p.commit(false);
    auto frame = p.frameAt(1.0);
    EXPECT_FALSE(frame.ok());
}

TEST(ProjectCompositor, MissingMainTrackFrameCancelsTheRequest) {
    ProjectBuilder p;
    auto clip = p.addMain("red", 0, 2, 1);
    p.commit();
    // The clip claims a track with no media.
    clip->setVideoCompositionTrackID(7);
    // The track ID changed after the commit, so the composition still has its media on track 1
    // while the clip asks for track 7. Fetching the sources succeeds; the gap shows only when the
    // frame is composed.
    auto frames = p.frameSource();
    auto set = frames->sourceFrames(seconds(1.0));
    ASSERT_TRUE(set.ok());
    // Starts at -1 so that a callback that never ran cannot pass for a real outcome.
    std::atomic<int> outcome { -1 };
    // The outcome is read straight after this call, so the test depends on the completion running
    // before compose returns.
    frames->compose(std::move(*set), [&](av::RequestOutcome o, av::PixelBufferPtr, std::optional<foundation::Error>) { outcome = static_cast<int>(o); });
    EXPECT_EQ(outcome.load(), static_cast<int>(av::RequestOutcome::Cancelled));
}

TEST(ProjectCompositor, BackgroundCodeOneWithoutColourIsBlackAndCropPlacesThePicture) {
    ProjectBuilder p;
    auto clip = p.addMain("white", 0, 2, 1);
    // The right half of the canvas, top half, in preview units (y down).
    clip->setCropPosition({ 80, 0 });
    clip->setCropSize({ 80, 45 });
    // Without a colour the canvas must come out black, which the samples below and to the left of
    // the picture check.
    clip->setBackgroundCanvasColor(std::nullopt);
    p.commit();
    auto frame = p.frameAt(1.0);
    ASSERT_TRUE(frame.ok());
    EXPECT_TRUE(near(pixelAt(**frame, 120, 20), kWhite));
    EXPECT_TRUE(near(pixelAt(**frame, 120, 70), kBlack));
    EXPECT_TRUE(near(pixelAt(**frame, 40, 20), kBlack));
    // The colour canvas follows a colour change on the next frame.
    clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 1, 1 });
    // There is no second commit: the canvas colour is read from the clip when the frame is drawn.
    frame = p.frameAt(1.5);
    ASSERT_TRUE(frame.ok());
    EXPECT_TRUE(near(pixelAt(**frame, 40, 20), kBlue));
    // The compositor never writes its canvases into the clip.
    EXPECT_EQ(clip->backgroundCanvasImage(), nullptr);
}

TEST(ProjectCompositor, ColourAdjustmentsApplyOnlyOffNeutral) {
    // Exposure 0 must leave the grey exactly as it was, while one stop doubles 128 and clips at
    // 255.
    const std::pair<double, RGB> cases[] = { { 0, { 128, 128, 128 } }, { 1, kWhite } };
    for (auto& [exposure, want] : cases) {
        ProjectBuilder p;
        auto clip = p.addMain(kGreyHex, 0, 2, 1);
        clip->setExposure(exposure);
        p.commit();
        expectFrames(p, { { 1.0, want } });
    }
}

namespace {

// The position is the centre of the square, so (80, 45) puts it in the middle of a 160 x 90 frame.
// Both animation lengths are zero, which means no animation; tests that need one set it
// afterwards.
std::shared_ptr<MNTImageClip> whiteSquare(double start, double length) {
    auto clip = std::make_shared<MNTImageClip>();
    clip->setImage(draw::Image::filled(40, 40, foundation::Color { 1, 1, 1, 1 }));
    clip->setSize({ 40, 40 });
    clip->setPosition({ 80, 45 });
    clip->setOpacity(1);
    clip->setStartTime(seconds(start));
    clip->setDuration(seconds(length));
    clip->setAnimateInDuration(Time::zero());
    clip->setAnimateOutDuration(Time::zero());
    return clip;
}

// Looks at green and blue only, since red is already full in the red background. Pixels blended
// halfway, such as the soft edges of glyphs, stay below 200 and are not counted.
int countNearWhite(const av::PixelBuffer& b) {
    auto rgba = av::convertedPixelBuffer(b, av::PixelFormat::RGBA32, b.width(), b.height());
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // Rows are stepped by the stride, which may be larger than four bytes times the width.
            const uint8_t* px = rgba->plane(0) + rgba->stride(0) * y + 4 * x;
            n += px[1] > 200 && px[2] > 200;
        }
    return n;
}

}  // namespace

TEST(ProjectCompositor, ElementsAreDrawnOnlyWhenExporting) {
    for (int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        ProjectBuilder p;
        p.project->setRenderMode(mode);
        // Preview geometry equals the preview render size, so the element sits at the centre.
        p.project->setVideoPlayerSize(p.project->renderResolution());
        // A crop as large as the player lets the red clip fill the frame, so no canvas shows
        // around it.
        p.addMain("red", 0, 2, 1)->setCropSize(p.project->videoPlayerSize());
        auto square = whiteSquare(0, 2);
        square->setPosition({ p.project->videoPlayerSize().width / 2, p.project->videoPlayerSize().height / 2 });
        p.project->setImageClips({ square });
        auto text = std::make_shared<MNTTextClip>();
        text->setText("Hello");
        text->setFontSize(30);
        text->setTextColor(foundation::Color { 1, 1, 1, 1 });
        text->setPosition({ p.project->videoPlayerSize().width / 2, 15 });
        text->setOpacity(1);
        text->setStartTime(Time::zero());
        text->setDuration(seconds(2));
        text->setAnimateInDuration(Time::zero());
        text->setAnimateOutDuration(Time::zero());
        p.project->setTextClips({ text });
        p.commit();
        auto frame = p.frameAt(1.0);
        ASSERT_TRUE(frame.ok());
        auto& b = **frame;
        // Mode 0 is the preview, where the compositor leaves out the square and the text. Mode 1
        // is the export, which draws both.
        if (mode == 0) {
            EXPECT_TRUE(near(centre(b), kRed));
            EXPECT_EQ(countNearWhite(b), 0);
        } else {
            EXPECT_TRUE(near(centre(b), kWhite));
            EXPECT_TRUE(near(pixelAt(b, 10, 45), kRed));
            // The square plus the text's glyphs near the top.
            int square = 40 * 40;
            // The square alone gives 1600 near-white pixels. The extra 20 can come only from the
            // text, and the number is kept low because glyph shapes depend on the font.
            EXPECT_GT(countNearWhite(b), square + 20);
        }
    }
}

TEST(ProjectCompositor, ElementAnimationsAndEnds) {
    struct Case {
        const char* name;
        int32_t inType;
        double inLength;
        double opacity;
        double t;
        RGB want;
    };
    // A fade multiplies the opacity: halfway at opacity 0.5 the alpha is 0.25, and a quarter of
    // 255 is 64 in green and blue. A slide ignores the opacity until it ends: at 1/3 second the
    // square is opaque and less than two pixels from its place, and at 0.75 its opacity of 0.5
    // gives 128.
    const Case cases[] = {
        { "fade in halfway", 1, 1, 1, 0.5, { 255, 128, 128 } },
        { "fade in halfway at half opacity", 1, 1, 0.5, 0.5, { 255, 64, 64 } },
        { "after the fade", 1, 0.5, 1, 0.75, kWhite },
        { "slide left starts a width to the right", 4, 0.5, 1, 0, kRed },
        { "slide at full alpha with opacity 0.5", 4, 0.5, 0.5, 1.0 / 3, kWhite },
        { "half opacity after the slide", 4, 0.5, 0.5, 0.75, { 255, 128, 128 } },
        { "scale down starts transparent", 3, 0.5, 1, 0, kRed },
        { "zero-length fade is no animation", 1, 0, 1, 0, kWhite },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder p;
        p.addMain("red", 0, 2, 1);
        auto square = whiteSquare(0, 1.5);
        square->setAnimateInType(c.inType);
        square->setAnimateInDuration(seconds(c.inLength));
        square->setOpacity(c.opacity);
        p.project->setImageClips({ square });
        p.commit();
        expectFrames(p, { { c.t, c.want } });
    }
}

TEST(ProjectCompositor, ImageElementEndsBeforeItsEndTimeAndTextAtIt) {
    ProjectBuilder p;
    p.addMain("red", 0, 2, 1);
    p.project->setImageClips({ whiteSquare(0, 1) });
    auto title = std::make_shared<MNTTextClip>();
    title->setText("Hello");
    title->setFontSize(30);
    title->setTextColor(foundation::Color { 1, 1, 1, 1 });
    title->setPosition({ 80, 15 });
    title->setOpacity(1);
    title->setStartTime(Time::zero());
    title->setDuration(seconds(1));
    title->setAnimateInDuration(Time::zero());
    title->setAnimateOutDuration(Time::zero());
    p.project->setTextClips({ title });
    p.commit();
    // Both elements run from 0 to 1 second. At exactly 1.0 the square is gone, so the centre is
    // red again, while the title is still drawn: the image's end is exclusive and the text's
    // inclusive. The title sits near the top and does not touch the centre.
    expectFrames(p, { { 29.0 / 30, kWhite }, { 1.0, kRed } });
    auto atEnd = p.frameAt(1.0);
    ASSERT_TRUE(atEnd.ok());
    EXPECT_GT(countNearWhite(**atEnd), 10);

    // From here the placement methods are called directly and no frame is rendered. The project is
    // set first, and the expected values below are based on its 160 x 90 render size.
    auto compositor = std::make_shared<MNTVideoProjectCustomCompositor>();
    compositor->setVideoProject(p.project);
    // This clip has no text. It only supplies times, position and animation, and the picture to
    // place is passed separately.
    auto text = std::make_shared<MNTTextClip>();
    text->setStartTime(Time::zero());
    text->setDuration(seconds(1));
    // Centring puts the picture's centre at the position in output pixels, y up.
    auto picture = imaging::Image::withColor(foundation::Color::white())->cropped(foundation::Rect::make(0, 0, 20, 10));
    auto placed = compositor->centerTransformImage(picture, { 80, 45 }, 0);
    EXPECT_NEAR(placed->extent().midX(), 80, 1e-9);
    EXPECT_NEAR(placed->extent().midY(), 45, 1e-9);
    auto rotated = compositor->centerTransformImage(picture, { 40, 20 }, 45);
    // Turning by 45 degrees enlarges the box but must not move its centre. The y of 20 counts from
    // the top and becomes 70 from the bottom; the earlier y of 45 is the middle and could not show
    // that flip.
    EXPECT_NEAR(rotated->extent().midX(), 40, 1e-6);
    EXPECT_NEAR(rotated->extent().midY(), 90 - 20, 1e-6);
    // Slide left at p = 0 is a full width to the right.
    text->setPosition({ 80, 45 });
    text->setOpacity(1);
    text->setAnimateInType(4);
    text->setAnimateInDuration(seconds(0.5));
    auto sliding = compositor->createAnimationImageFromImage(picture, Time::zero(), *text, true);
    // The full width is that of the frame, 160, not the picture's 20, so the picture starts wholly
    // outside the right edge.
    EXPECT_NEAR(sliding->extent().midX(), 80 + 160, 1e-6);
}

TEST(ProjectCompositor, SeveralRequestsInFlightOnDifferentThreads) {
    ProjectBuilder p;
    p.addMain("red", 0, 2, 1);
    p.addMain("blue", 1.5, 2, 2);
    p.addTransition("0", "Dissolve", 1.5, 0.5);
    p.addEffect(kGreenHex, 0.5, 2, 3, MNTVideoEffectBlendModeScreen);
    p.setOverlay(kGreyHex, MNTOverlayBlendModeMultiply, 0.5);
    p.setFilter("CIColorInvert", 0.25);
    p.commit();
    auto frames = p.frameSource();
    const int count = 90;
    // All sources are fetched beforehand on this thread, so only composing runs in parallel later.
    std::vector<av::SourceFrameSet> sets;
    std::vector<av::PixelBufferPtr> sequential;
    for (int i = 0; i < count; ++i) {
        // The times run from 15/30 to 104/30 seconds, which takes in the first clip alone, the
        // dissolve, the second clip, and the end of the effect at 2.5.
        auto set = frames->sourceFrames(Time::make(i + 15, 30));
        ASSERT_TRUE(set.ok());
        sets.push_back(*set);
    }
    for (auto& set : sets) {
        // Each set is composed once in order to get a reference. The same set is used again by the
        // threads, so composing must leave it intact.
        av::PixelBufferPtr out;
        frames->compose(set, [&](av::RequestOutcome, av::PixelBufferPtr f, std::optional<foundation::Error>) { out = f; });
        ASSERT_TRUE(out);
        sequential.push_back(out);
    }
    // Sized in advance so that the threads write to separate elements and the vector never
    // reallocates under them.
    std::vector<av::PixelBufferPtr> parallel(count);
    std::vector<std::thread> threads;
    std::atomic<int> next { 0 };
    for (int w = 0; w < 6; ++w)
        threads.emplace_back([&] {
            // The atomic increment gives each index to exactly one thread, so every slot has a
            // single writer and needs no lock.
            for (int i; (i = next++) < count;)
                frames->compose(sets[i], [&, i](av::RequestOutcome, av::PixelBufferPtr f, std::optional<foundation::Error>) { parallel[i] = f; });
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(parallel[i]) << i;
        ASSERT_EQ(parallel[i]->byteSize(), sequential[i]->byteSize());
        // The match is byte for byte, with no tolerance: the result must not depend on what else
        // is being composed. The sizes are compared first because this reads the same number of
        // bytes from both buffers.
        EXPECT_EQ(0, std::memcmp(parallel[i]->plane(0), sequential[i]->plane(0), sequential[i]->byteSize())) << i;
    }
}

TEST(ProjectCompositor, RendersWhileTheMainThreadEditsTheClips) {
    ProjectBuilder p;
    auto a = p.addMain("red", 0, 2, 1);
    p.addMain("blue", 1.5, 2, 2);
    p.addTransition("0", "Dissolve", 1.5, 0.5);
    p.commit();
    auto frames = p.frameSource();
    std::vector<av::SourceFrameSet> sets;
    // Sixty frames from 1.0 to just before 3.0 seconds, covering the time before, during and after
    // the dissolve.
    for (int i = 30; i < 90; ++i)
        sets.push_back(*frames->sourceFrames(Time::make(i, 30)));
    std::atomic<bool> stop { false };
    std::atomic<int> composed { 0 };
    std::vector<std::thread> renderers;
    for (int w = 0; w < 4; ++w)
        renderers.emplace_back([&, w] {
            // Thread w takes every fourth frame starting at w, so the four threads share the sixty
            // frames without overlap, fifteen each.
            for (size_t i = w; i < sets.size(); i += 4)
                frames->compose(sets[i], [&](av::RequestOutcome o, av::PixelBufferPtr, std::optional<foundation::Error>) {
                    composed += o == av::RequestOutcome::Composed;
                });
        });
    // Changes clip values and replaces the project's text list for as long as frames are being
    // composed. The colours of a frame depend on timing, so the test checks only that requests
    // complete.
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            a->setExposure(i % 2 ? 0.5 : 0);
            a->setBackgroundCanvasColor(foundation::Color { i % 2 ? 1.0 : 0.0, 0, 0, 1 });
            a->setCropPosition({ static_cast<double>(i % 5), 0 });
            p.project->setTextClips({});
        }
    });
    // The order matters: the editor stops only after the renderers have finished, so edits go on
    // during the whole run. Joining the editor before setting stop would wait forever.
    for (auto& t : renderers)
        t.join();
    stop = true;
    editor.join();
    // A request that failed or was cancelled during an edit is not counted, so the total would
    // fall short of sixty.
    EXPECT_EQ(composed.load(), static_cast<int>(sets.size()));
}
