// The 1920 x 1080 export preset (sizes judged after the track's transform) and the low-disk test
// of export errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "av/Asset.hpp"
#include "av/ExportSession.hpp"
#include "support/TestSupport.hpp"

using namespace av;

TEST(ExportPreset1920x1080, FitsThePictureInItsOwnOrientationWithEvenSides) {
    struct Case {
        Size in, out;
    };
    // The expected scale is the smaller of 1920 over the long side and 1080 over the short side,
    // at most 1, and each side is then taken down to an even number. 1921 x 1080 is scaled by 1920
    // / 1921, which makes the height 1079.4 and so 1078; 4032 x 3024 is scaled by 1080 / 3024 to
    // 1440 x 1080.
    for (const Case& c : std::vector<Case> {
             { { 1921, 1080 }, { 1920, 1078 } },
             { { 1080, 1921 }, { 1078, 1920 } },
             { { 3840, 2160 }, { 1920, 1080 } },
             { { 2160, 3840 }, { 1080, 1920 } },
             { { 4032, 3024 }, { 1440, 1080 } },  // 4:3 photo-sized video: the short side limits
             { { 1000, 3000 }, { 640, 1920 } },
             { { 2000, 2000 }, { 1080, 1080 } },
             { { 1920, 1080 }, { 1920, 1080 } },
             { { 161, 91 }, { 160, 90 } },  // never scaled up, only made even
         }) {
        Size got = exportPresetOutputSize(kExportPreset1920x1080, c.in);
        EXPECT_EQ(got.width, c.out.width) << c.in.width << "x" << c.in.height;
        EXPECT_EQ(got.height, c.out.height) << c.in.width << "x" << c.in.height;
    }
    // The highest quality preset sets no such bounds, so a picture larger than 1920 x 1080 keeps
    // its size.
    Size kept = exportPresetOutputSize(kExportPresetHighestQuality, { 3840, 2160 });
    EXPECT_EQ(kept.width, 3840);
    EXPECT_EQ(kept.height, 2160);
}

TEST(ExportPreset1920x1080, WritesH264AndAacWithinTheSizeAfterTheTransform) {
    testsupport::TempDir dir;
    struct Case {
        std::string name;
        int width, height, rotation;
        Size shown;  // the output's size after its transform
    };
    // The last two cases show the same 1078 x 1920 picture, one stored that way and one stored as
    // 1920 x 1078 with a turn in its metadata.
    for (const Case& c : std::vector<Case> {
             { "landscape", 1921, 1080, 0, { 1920, 1078 } },
             { "portrait", 1080, 1921, 0, { 1078, 1920 } },
             { "phone movie turned a quarter", 1921, 1080, 90, { 1078, 1920 } },
         }) {
        testsupport::MovieOptions o;
        o.width = c.width;
        o.height = c.height;
        o.rotation = c.rotation;
        o.fps = 10;
        o.seconds = 0.5;
        const std::string src = dir.file(c.name + ".mov"), out = dir.file(c.name + "-out.mov");
        ASSERT_TRUE(testsupport::makeMovie(src, o)) << c.name;
        auto session = ExportSession::make(URLAsset::make(src), kExportPreset1920x1080);
        ASSERT_TRUE(session) << c.name;
        session->setOutputPath(out);
        std::atomic<bool> done { false };
        session->exportAsynchronously([&] { done = true; });
        ASSERT_TRUE(testsupport::waitFor(done, 120)) << c.name;
        ASSERT_EQ(session->status(), ExportStatus::Completed) << c.name << ": " << (session->error() ? session->error()->description() : "");

        auto result = URLAsset::make(out);
        auto video = result->firstTrackWithMediaType(MediaType::Video);
        auto audio = result->firstTrackWithMediaType(MediaType::Audio);
        ASSERT_TRUE(video && audio) << c.name;
        EXPECT_EQ(video->codecName(), "h264") << c.name;
        EXPECT_EQ(audio->codecName(), "aac") << c.name;
        Size natural = video->naturalSize();
        // Evenness is checked on the stored size, the one the encoder works with, because 4:2:0
        // chroma has half the samples in each direction.
        EXPECT_EQ(int(natural.width) % 2, 0) << c.name;
        EXPECT_EQ(int(natural.height) % 2, 0) << c.name;
        // Turning the stored rectangle gives the size a viewer sees: 1920 x 1078 with a quarter
        // turn becomes 1078 x 1920. Half a pixel of slack covers rounding in the transform.
        auto shown = foundation::applyTransform(foundation::Rect::make(0, 0, natural.width, natural.height), video->preferredTransform());
        EXPECT_NEAR(shown.size.width, c.shown.width, 0.5) << c.name;
        EXPECT_NEAR(shown.size.height, c.shown.height, 0.5) << c.name;
        // A turned movie stays turned by its metadata; its pictures are stored as they came.
        EXPECT_EQ(std::fabs(video->preferredTransform().b) > 0.5, c.rotation == 90) << c.name;
        // The slack is a little over one frame, which lasts 0.1 s here.
        EXPECT_NEAR(result->duration().seconds(), 0.5, 0.11) << c.name;
    }
}

TEST(ExportErrors, LowDiskIsAFullDiskOrQuotaAnywhereUnderTheError) {
    auto posix = [](long code) { return foundation::Error(foundation::kPOSIXErrorDomain, code, "posix"); };
    // The shared outer error is const, so wrapping a cause yields a new error and leaves this one
    // bare for the last case.
    const foundation::Error exportFailed(kAVErrorDomain, kAVErrorWriteFailed, "The video could not be written");
    struct Case {
        std::string name;
        foundation::Error error;
        bool lowDisk;
    };
    // A match needs both the POSIX domain and a matching code, and it may lie deeper in the chain:
    // EDQUOT is found two levels down, whereas 28 in the FFmpeg domain and EACCES in the POSIX
    // domain do not count.
    for (const Case& c : std::vector<Case> {
             { "28 under the export error", exportFailed.withUnderlying(posix(28)), true },
             { "34 under the export error", exportFailed.withUnderlying(posix(34)), true },
             { "ENOSPC itself", posix(ENOSPC), true },
             { "EDQUOT two levels down", exportFailed.withUnderlying(exportFailed.withUnderlying(posix(EDQUOT))), true },
             { "another POSIX error", exportFailed.withUnderlying(posix(EACCES)), false },
             { "28 of another domain", exportFailed.withUnderlying(foundation::Error("FFmpeg", 28, "x")), false },
             { "no underlying error", exportFailed, false },
         })
        EXPECT_EQ(isLowDiskError(c.error), c.lowDisk) << c.name;
}
