// The render tool draws a named screen and a scripted session to valid PNG files.
#include <gtest/gtest.h>

#include <fstream>

#include "draw/Image.hpp"
#include "support/TestSupport.hpp"

#ifdef MONTARO_RENDER_TOOL

namespace {
// Turns a failed load into null, so callers can assert on the pointer before they read pixels.
draw::ImagePtr load(const std::string& path) {
    auto img = draw::loadImageFile(path);
    return img.ok() ? img.value() : nullptr;
}
}  // namespace

TEST(RenderTool, RendersANamedScreenToAValidPNG) {
    testsupport::TempDir dir;
    std::string out = dir.file("card.png"), log;
    // The tool runs as its own process: exit code 0 is the success signal, and the collected
    // output is printed when the code is anything else.
    ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--screen", "card", "--out", out, "--scale", "1" }, &log), 0) << log;
    auto img = load(out);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 390);
    EXPECT_EQ(img->pixelHeight(), 844);
    // The card's face and the dimmed margin beside it.
    auto card = img->pixelAt(195, 400).value();
    auto margin = img->pixelAt(5, 400).value();
    EXPECT_NEAR(card.r, 0.12, 0.03);
    // A sum below 1.2 means the three channels average under 0.4, which checks the dimming without
    // fixing the exact colour behind it.
    EXPECT_LT(margin.r + margin.g + margin.b, 1.2);
}

TEST(RenderTool, RunsAScriptAndRefusesBadInput) {
    testsupport::TempDir dir;
    std::string script = dir.file("session.txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(script) << "# a short session\nscreen controls\ntapid field\ntype !\nwait 0.2\nshot a.png\n";
    std::string log;
    ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--script", script, "--out-dir", dir.path(), "--scale", "1" }, &log), 0) << log;
    EXPECT_TRUE(load(dir.file("a.png")));
    EXPECT_NE(testsupport::run({ MONTARO_RENDER_TOOL, "--screen", "no-such-screen", "--out", dir.file("x.png") }, &log), 0);
    // A refusal has to be explained in the output, not just signalled by the exit code.
    EXPECT_NE(log.find("no screen called"), std::string::npos);
    // Opening the same path again truncates it, so the script is now a single tap with no screen
    // line before it.
    std::ofstream(script) << "tap 1 2\n";
    EXPECT_NE(testsupport::run({ MONTARO_RENDER_TOOL, "--script", script }, &log), 0);
}

TEST(RenderTool, TheTimelineSessionScrubsDragsAnIconAndReordersAClip) {
    testsupport::TempDir dir;
    std::string log;
    ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--script", MONTARO_SOURCE_DIR "/tools/scripts/timeline-session.txt", "--out-dir",
                                 dir.path(), "--scale", "1" },
                               &log),
              0)
        << log;
    for (const char* shot : { "timeline-start.png", "timeline-scrubbed.png", "timeline-icon-at-edge.png", "timeline-icon-dropped.png",
                              "strip-start.png", "strip-dragging.png", "strip-reordered.png" })
        EXPECT_TRUE(load(dir.file(shot))) << shot;
    // The last clip (purple) left its place to the second (orange-brown).
    auto before = load(dir.file("strip-start.png")), after = load(dir.file("strip-reordered.png"));
    // Both pictures are dereferenced next, so a missing one must stop the test here.
    ASSERT_TRUE(before && after);
    auto was = before->pixelAt(225, 680).value(), now = after->pixelAt(225, 680).value();
    // Comparing channels within one pixel, rather than exact colours, lets the shades change as
    // long as the clip at this spot goes from more blue than green to more red than blue.
    EXPECT_GT(was.b, was.g + 0.1);
    EXPECT_GT(now.r, now.b + 0.1);
}

TEST(RenderTool, TheEditorScriptOpensTheEditorOnEveryClipKindAndGoesFullScreen) {
    testsupport::TempDir dir;
    std::string log;
    ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--script", MONTARO_SOURCE_DIR "/tools/scripts/editor.txt", "--out-dir", dir.path(),
                                 "--scale", "1" },
                               &log),
              0)
        << log;
    // The log is searched as well, so this message fails the test even when the tool exits with 0.
    EXPECT_EQ(log.find("could not be made"), std::string::npos) << log;
    auto opened = load(dir.file("editor-0.png")), full = load(dir.file("editor-1.png")), back = load(dir.file("editor-2.png"));
    ASSERT_TRUE(opened && full && back);
    // The tolerance of 0.03 is between 7 and 8 steps of 255 on each channel, measured around the
    // colour (9, 18, 39).
    auto isBackground = [](const draw::Image& png, int x, int y) {
        auto c = png.pixelAt(x, y).value();
        return std::abs(c.r - 9 / 255.0) < 0.03 && std::abs(c.g - 18 / 255.0) < 0.03 && std::abs(c.b - 39 / 255.0) < 0.03;
    };
    // Beside the preview the editor's blue; in full screen the turned preview covers it.
    EXPECT_TRUE(isBackground(*opened, 195, 250));
    EXPECT_FALSE(isBackground(*opened, 100, 418));
    EXPECT_FALSE(isBackground(*full, 195, 250));
    EXPECT_FALSE(isBackground(*full, 195, 700));
    // Repeats both checks made on the first picture, so leaving full screen has to bring back the
    // background and the preview at the same places.
    EXPECT_TRUE(isBackground(*back, 195, 250));
    EXPECT_FALSE(isBackground(*back, 100, 418));
}

#endif
