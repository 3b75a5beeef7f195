// The clip edit screen's render-tool script runs and its gestures show in the pictures.
#include <gtest/gtest.h>

#include <sstream>

#include "draw/Image.hpp"
#include "support/TestSupport.hpp"

#ifdef MONTARO_RENDER_TOOL

TEST(ClipEditScript, ThePinchDragAndPanelsShowInThePictures) {
    testsupport::TempDir dir;
    std::string log;
    ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--script", MONTARO_SOURCE_DIR "/tools/scripts/clip-edit.txt", "--out-dir", dir.path(), "--scale", "1" },
                               &log),
              0)
        << log;
    std::vector<std::shared_ptr<const draw::Image>> shots;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 4 || line.compare(line.size() - 4, 4, ".png") != 0)
            continue;
        auto img = draw::loadImageFile(line);
        ASSERT_TRUE(img.ok()) << line;
        shots.push_back(img.value());
    }
    ASSERT_EQ(shots.size(), 10u);
    // The clip sits left of the canvas at first; pinched, it reaches further right.
    auto at = [&](size_t shot, int x, int y) { return shots[shot]->pixelAt(x, y).value(); };
    const auto before = at(0, 300, 300), after = at(1, 300, 300);
    EXPECT_LT(before.r + before.g + before.b, 0.1);
    EXPECT_GT(after.r + after.g + after.b, 0.5);
    // The colour grid's first cells (black, then white) over the panels.
    const auto white = at(7, 85, 740);
    EXPECT_GT(white.r + white.g + white.b, 2.8);
}

// From the editor's EDIT CLIP through the screen and back: every step of the script is found
// on screen (a missing button fails the tool).
TEST(ClipEditScript, TheEditorOpensTheScreenAndDoneReturnsToIt) {
    testsupport::TempDir dir;
    std::string log;
    ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--script", MONTARO_SOURCE_DIR "/tools/scripts/editor-clip-edit.txt", "--out-dir", dir.path(),
                                 "--scale", "1" },
                               &log),
              0)
        << log;
    int shots = 0;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".png") == 0 && draw::loadImageFile(line).ok())
            shots++;
    EXPECT_EQ(shots, 6);
}

#endif
