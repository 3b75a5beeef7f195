// A real project built by the engine and exported to a movie.
#include <gtest/gtest.h>

#include "av/Asset.hpp"
#include "engine/MNTEngine.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "PreparedClips.hpp"

using foundation::Error;
using foundation::Time;
namespace files = foundation::files;
namespace dispatch = foundation::dispatch;

namespace {

std::shared_ptr<MNTVideoClip> preparedClip(const std::shared_ptr<MNTVideoProject>& project, const testsupport::MovieOptions& options,
                                           const std::string& name) {
    return preparedclips::preparedClip<MNTVideoClip>(project, preparedclips::movieWith(options), name);
}

}  // namespace

TEST(ProjectExport, BuiltProjectExportsWithItsDurationRateSizeAndSound) {
    // The build step below calls through MNTVideoProject::engine(), whose functions are put in
    // place by this call, so it has to come first.
    MNTInstallEngine();
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 320, 180 });
    ASSERT_TRUE(project);
    testsupport::MovieOptions first, second;
    first.seconds = 2;
    second.seconds = 1;
    second.audioFrequency = 660;
    auto a = preparedClip(project, first, "clipA");
    auto b = preparedClip(project, second, "clipB");
    // Clip b begins where a ends, at 2 s. With its own length of 1 s the project lasts 3 s, the
    // figure checked below.
    b->setStartTime(a->endTime());
    project->setVideoClips({ a, b });

    bool built = false;
    std::optional<Error> buildError;
    MNTVideoProject::engine().createClipsComposition(project, [&](const std::optional<Error>& e) {
        // The error is stored before the flag is set, since the wait below ends as soon as the
        // flag is true and the error is read right after it.
        buildError = e;
        built = true;
    });
    ASSERT_TRUE(testsupport::waitFor(built, 30));
    ASSERT_FALSE(buildError) << buildError->description();
    ASSERT_TRUE(project->composition() && project->videoComposition());

    std::string out = files::join(MNTConstants::getApplicationExportDirectory(), "180_30_3_.mov");
    // The export folder is made before the writer starts, as the output path lies inside it.
    ASSERT_TRUE(files::createDirectory(MNTConstants::getApplicationExportDirectory()).ok());
    bool done = false;
    std::optional<std::string> url;
    std::optional<Error> error;
    MNTVideoHandler::writeCompositionToPath(out, project->composition(), project->videoComposition(), project->audioMix(), project->duration(),
                                            [](float) {}, [&](auto u, auto e) {
                                                url = u;
                                                error = e;
                                                done = true;
                                            });
    ASSERT_TRUE(testsupport::waitFor(done, 120));
    ASSERT_TRUE(url) << (error ? error->description() : "");

    auto movie = av::URLAsset::make(*url);
    // A written file can differ from the project by part of a frame or of a sound packet, so 0.05
    // s is allowed here. The project's own arithmetic has to match to a millisecond.
    EXPECT_NEAR(movie->duration().seconds(), project->duration().seconds(), 0.05);
    EXPECT_NEAR(project->duration().seconds(), 3.0, 1e-3);
    auto video = movie->firstTrackWithMediaType(av::MediaType::Video);
    ASSERT_TRUE(video);
    auto renderSize = project->videoComposition()->renderSize();
    // The movie's sides are the render size cut to a whole number and then to an even one: 319.5
    // becomes 319, and clearing the lowest bit gives 318.
    EXPECT_EQ(video->naturalSize().width, static_cast<int>(renderSize.width) & ~1);
    EXPECT_EQ(video->naturalSize().height, static_cast<int>(renderSize.height) & ~1);
    // The rate is the inverse of the frame duration, so 1/30 s per frame means 30 frames a second.
    EXPECT_NEAR(video->nominalFrameRate(), 1.0 / project->videoComposition()->frameDuration().seconds(), 0.5);
    auto audio = movie->firstTrackWithMediaType(av::MediaType::Audio);
    ASSERT_TRUE(audio);
    EXPECT_NEAR(audio->timeRange().duration.seconds(), 3.0, 0.05);
    // Saves still under way must finish before the test ends, so that none runs on into a later
    // test.
    EXPECT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(10));
}
