#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

#include "CompositorFixtures.hpp"
#include "engine/MNTVideoClipCustomCompositor.hpp"
#include "engine/MNTVideoEffectPreviewCustomCompositor.hpp"

using namespace compositorfixtures;
using foundation::AffineTransform;
using foundation::Size;

namespace {

// A composition of the movies on tracks 1 (and 2) drawn by compositor C at 160x90.
template <class C>
std::unique_ptr<av::CompositionFrameSource> previewSource(ProjectBuilder& p) {
    auto vc = av::VideoComposition::make();
    vc->setRenderSize({ 160, 90 });
    // The effect preview's composition carries its own instruction class.
    av::InstructionPtr instruction;
    if constexpr (std::is_same_v<C, MNTVideoEffectPreviewCustomCompositor>)
        instruction = MNTVideoEffectPreviewCompositionInstruction::make();
    else
        instruction = av::VideoCompositionInstruction::make();
    instruction->setTimeRange(TimeRange::make(Time::zero(), p.composition->duration()));
    instruction->setLayerInstructions({ av::VideoCompositionLayerInstruction::make(1) });
    vc->setInstructions({ instruction });
    vc->setCustomVideoCompositorClass<C>();
    auto made = av::CompositionFrameSource::make(p.composition, vc);
    EXPECT_TRUE(made.ok());
    return std::move(made.value());
}

}  // namespace

TEST(VideoClipCompositor, DrawsTheStoreClipOnItsCanvas) {
    ProjectBuilder p;
    auto clip = p.placed("red", 0, 2, 1);
    clip->setCropPosition({ 40, 0 });
    clip->setCropSize({ 80, 45 });
    clip->setBackgroundCanvasColor(foundation::Color { 1, 1, 1, 1 });
    MNTVideoProjectHandler::sharedManager().setVideoClip(clip);
    auto frames = previewSource<MNTVideoClipCustomCompositor>(p);
    auto frame = frames->frameAtTime(seconds(1));
    ASSERT_TRUE(frame.ok()) << frame.error().description();
    EXPECT_TRUE(near(pixelAt(**frame, 80, 20), kRed));
    EXPECT_TRUE(near(pixelAt(**frame, 80, 70), kWhite));
    EXPECT_TRUE(near(pixelAt(**frame, 10, 20), kWhite));

    // The next frame shows the clip screen's edits: exposure, then a black canvas.
    clip->setExposure(-1);
    clip->setBackgroundCanvasColor(std::nullopt);
    frame = frames->frameAtTime(seconds(1.5));
    ASSERT_TRUE(frame.ok());
    EXPECT_TRUE(near(pixelAt(**frame, 80, 20), { 128, 0, 0 }));
    EXPECT_TRUE(near(pixelAt(**frame, 10, 20), kBlack));

    // A blurred copy of the picture fills the canvas around it.
    clip->setExposure(0);
    clip->setBackgroundEffect(2);
    frame = frames->frameAtTime(seconds(1.2));
    ASSERT_TRUE(frame.ok());
    EXPECT_GT(pixelAt(**frame, 80, 80).r, 120);
}

TEST(VideoClipCompositor, MissingClipFailsWithAnError) {
    ProjectBuilder p;
    p.placed("red", 0, 2, 1);
    MNTVideoProjectHandler::sharedManager().setVideoClip(nullptr);
    auto frames = previewSource<MNTVideoClipCustomCompositor>(p);
    EXPECT_FALSE(frames->frameAtTime(seconds(1)).ok());
}

TEST(EffectPreviewCompositor, FitsOrStretchesIntoTheArea) {
    struct Case {
        Size source;
        Size area;
        int32_t contentMode;
        double sx, sy;
    };
    const Case cases[] = {
        // The height test wins over the width test.
        { { 1920, 1080 }, { 750, 422 }, 2, 422.0 / 1080, 422.0 / 1080 },
        { { 1080, 1920 }, { 750, 422 }, 2, 750.0 / 1080, 422.0 / 1920 },
        { { 1920, 1080 }, { 750, 422 }, 1, 750.0 / 1920, 422.0 / 1080 },
        { { 1920, 1080 }, { 750, 422 }, 0, 750.0 / 1920, 422.0 / 1080 },
        { { 1000, 1000 }, { 750, 422 }, 2, 0.422, 0.422 },
        { { 1000, 300 }, { 750, 422 }, 2, 0.75, 0.75 },
        // Already fits: scaled up to fit.
        { { 300, 100 }, { 750, 422 }, 2, 2.5, 2.5 },
    };
    for (auto& c : cases) {
        AffineTransform t = MNTVideoEffectPreviewCustomCompositor::previewTransform(c.source, c.area, c.contentMode);
        EXPECT_NEAR(t.a, c.sx, 1e-9);
        EXPECT_NEAR(t.d, c.sy, 1e-9);
        // Centred in the area.
        EXPECT_NEAR(t.tx, (c.area.width - c.source.width * c.sx) / 2, 1e-9);
        EXPECT_NEAR(t.ty, (c.area.height - c.source.height * c.sy) / 2, 1e-9);
    }
}

TEST(EffectPreviewCompositor, AlphaBlendShowsTheCheckerboardWhereTheMaskIsBlack) {
    for (const char* mask : { "black", "white" }) {
        SCOPED_TRACE(mask);
        ProjectBuilder p;
        p.placed("blue", 0, 2, 1);
        p.placed(mask, 0, 2, 2);
        auto effect = std::make_shared<MNTVideoEffect>();
        effect->setBlendMode(MNTVideoEffectBlendModeAlphaBlend);
        effect->setContentMode(1);
        MNTVideoProjectHandler::sharedManager().setVideoEffect(effect);
        MNTVideoProjectHandler::sharedManager().setPreviewAreaSize({ 160, 90 });
        auto frames = previewSource<MNTVideoEffectPreviewCustomCompositor>(p);
        auto frame = frames->frameAtTime(seconds(1));
        ASSERT_TRUE(frame.ok());
        RGB c = pixelAt(**frame, 10, 10);
        if (std::string(mask) == "white") {
            EXPECT_TRUE(near(c, kBlue));
        } else {
            // The top-left tile is the dark grey one; the next one along is white.
            EXPECT_TRUE(near(c, { 201, 209, 211 }, 20)) << c;
            EXPECT_TRUE(near(pixelAt(**frame, 60, 10), kWhite));
        }
    }
}

// The clip screens write the clip on the main thread while frames render on other threads: each
// frame draws one consistent set of values (checked for races by the ThreadSanitizer pass).
TEST(VideoClipCompositor, FramesRenderWhileTheClipIsEdited) {
    ProjectBuilder p;
    auto clip = p.placed("red", 0, 2, 1);
    clip->setBackgroundCanvasColor(foundation::Color { 1, 1, 1, 1 });
    MNTVideoProjectHandler::sharedManager().setVideoClip(clip);
    auto frames = previewSource<MNTVideoClipCustomCompositor>(p);
    std::atomic<bool> stop { false };
    std::atomic<int> rendered { 0 }, mixed { 0 };
    std::thread renderer([&] {
        for (int i = 0; !stop && i < 200; ++i) {
            auto frame = frames->frameAtTime(seconds(0.1 + (i % 10) * 0.1));
            if (!frame.ok())
                continue;
            rendered++;
            // The whole canvas, or its right half on white. Half of one and half of the other (the
            // old position with the new size) would leave the left half red and the right white.
            const RGB left = pixelAt(**frame, 20, 45), right = pixelAt(**frame, 140, 45);
            const bool whole = near(left, kRed) && near(right, kRed);
            const bool rightHalf = near(left, kWhite) && near(right, kRed);
            if (!whole && !rightHalf)
                mixed++;
        }
    });
    for (int i = 0; i < 2000 && rendered < 40; ++i) {
        if (i % 2)
            clip->setCrop({ 0, 0 }, { 160, 90 });
        else
            clip->setCrop({ 80, 0 }, { 80, 90 });
        clip->setBrightness((i % 3) * 0.01);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    renderer.join();
    EXPECT_GT(rendered.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}
