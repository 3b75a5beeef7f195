/*
 * Runs projects through the real composition builder and checks the colours of the frames that
 * come out, for a whole project and for a single clip. The fixture installs the builder and the
 * compositors, then creates a project; each test sets its clips, calls build, which waits for the
 * asynchronous result, and only then reads the compositions.
 */
#include <gtest/gtest.h>

#include "CompositorFixtures.hpp"
#include "PreparedClips.hpp"
#include "engine/MNTCompositionBuilder.hpp"
#include "engine/MNTVideoClipComposition.hpp"
#include "engine/MNTVideoClipCustomCompositor.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"

using namespace compositorfixtures;
using foundation::Error;

namespace {

class ThroughBuilder : public testing::Test {
protected:
    void SetUp() override {
        MNTInstallCompositionBuilder();
        MNTInstallCompositors();
        auto ratio = std::make_shared<MNTCanvasRatio>();
        ratio->setRatioUnitsArray({ 16, 9 });
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 320, 180 });
        ASSERT_TRUE(project);
        project->setRenderMode(MNTRenderModeExport);
        project->setRenderResolution({ 320, 180 });
    }
    // Waits up to 10 s for pending saves, so that none is still running when the next test starts.
    void TearDown() override { EXPECT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(10)); }

    std::shared_ptr<MNTVideoClip> mainClip(const std::string& colour, double length) {
        auto c = preparedclips::preparedClip<MNTVideoClip>(project, preparedclips::copyOf(colourMovie(colour, length)));
        // The crop covers the whole player size, so by default the clip fills the picture.
        c->setCropPosition({ 0, 0 });
        c->setCropSize(project->videoPlayerSize());
        return c;
    }

    void build() {
        bool done = false;
        // The callback sets done even when it reports an error, so a failed build ends the wait at
        // once instead of running into the 30 s limit.
        MNTCompositionBuilder::createClipsComposition(project, [&](const std::optional<Error>& e) {
            EXPECT_FALSE(e);
            done = true;
        });
        ASSERT_TRUE(testsupport::waitFor(done, 30));
    }

    std::shared_ptr<MNTVideoProject> project;
};

}  // namespace

TEST_F(ThroughBuilder, BuiltProjectDrawsClipsAndTheDissolve) {
    project->setVideoClips({ mainClip("red", 2), mainClip("blue", 3) });
    auto kind = std::make_shared<MNTTransition>();
    kind->setName("Dissolve");
    auto transition = std::make_shared<MNTTransitionClip>();
    transition->setTransition(kind);
    // Only a duration is given. With clips of 2 s and 3 s, a dissolve of 1 s overlaps them from 1
    // s to 2 s.
    transition->setDuration(seconds(1));
    project->setTransitionClips({ { "0", transition } });
    build();
    auto frames = av::CompositionFrameSource::make(project->composition(), project->videoComposition());
    ASSERT_TRUE(frames.ok());
    EXPECT_EQ((*frames)->renderSize(), (foundation::Size { 320, 180 }));
    // At 1.5 s the mix is even, 127.5 of red and of blue. The last frame of the dissolve is 29/30
    // through: red is 255 / 30 = 8.5 and blue 246.5, rounded to 9 and 247.
    const std::pair<double, RGB> cases[] = { { 0.5, kRed }, { 1.0, kRed }, { 1.5, { 128, 0, 128 } }, { 1.0 + 29.0 / 30, { 9, 0, 247 } }, { 3.0, kBlue } };
    for (auto& [t, want] : cases) {
        auto frame = (*frames)->frameAtTime(seconds(t));
        ASSERT_TRUE(frame.ok()) << t << ": " << frame.error().description();
        EXPECT_TRUE(near(centre(**frame), want)) << t;
    }
}

TEST_F(ThroughBuilder, SingleClipCompositionUsesTheClipCompositor) {
    auto clip = mainClip("red", 2);
    clip->setBackgroundCanvasColor(foundation::Color { 1, 1, 1, 1 });
    // The crop keeps its origin but has half the width, so the clip covers the left half and the
    // white canvas shows on the right.
    clip->setCropSize({ project->videoPlayerSize().width / 2, project->videoPlayerSize().height });
    project->setVideoClips({ clip });
    build();
    auto single = MNTVideoClipComposition::initWithVideoClip(clip, project);
    ASSERT_TRUE(single);
    ASSERT_TRUE(single->videoComposition()->customVideoCompositorFactory());
    auto frames = av::CompositionFrameSource::make(single->composition(), single->videoComposition());
    ASSERT_TRUE(frames.ok());
    auto frame = (*frames)->frameAtTime(seconds(1));
    ASSERT_TRUE(frame.ok()) << frame.error().description();
    // The size is taken from the frame, and the samples at a quarter and three quarters of the
    // width stay well away from the edge between the halves.
    int w = (*frame)->width(), h = (*frame)->height();
    EXPECT_TRUE(near(pixelAt(**frame, w / 4, h / 2), kRed));
    EXPECT_TRUE(near(pixelAt(**frame, 3 * w / 4, h / 2), kWhite));
}
