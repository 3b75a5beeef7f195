// Every panel script of the render tool runs and gives pictures with the panel drawn in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "draw/Image.hpp"
#include "support/TestSupport.hpp"

#ifdef MONTARO_RENDER_TOOL

// Runs the render tool once per script and treats the tool's log as the list of pictures it wrote.
TEST(MenuScripts, EachScriptGivesValidPicturesOfThePanel) {
    std::vector<std::string> scripts;
    for (auto& entry : std::filesystem::directory_iterator(std::string(MONTARO_SOURCE_DIR) + "/tools/scripts"))
        if (entry.path().filename().string().rfind("menu-", 0) == 0)
            scripts.push_back(entry.path().string());
    // With an empty folder the loop below would pass without checking anything.
    ASSERT_GE(scripts.size(), 8u);
    for (const auto& script : scripts) {
        SCOPED_TRACE(script);
        testsupport::TempDir dir;
        std::string log;
        ASSERT_EQ(testsupport::run({ MONTARO_RENDER_TOOL, "--script", script, "--out-dir", dir.path(), "--scale", "1" }, &log), 0) << log;
        std::istringstream lines(log);
        std::string line;
        int shots = 0;
        while (std::getline(lines, line)) {
            // Log lines that do not end in .png are skipped. The length test comes first because
            // size() - 4 would wrap around on a shorter line.
            if (line.size() < 4 || line.compare(line.size() - 4, 4, ".png") != 0)
                continue;
            auto img = draw::loadImageFile(line);
            ASSERT_TRUE(img.ok()) << line;
            EXPECT_EQ(img.value()->pixelWidth(), 390);
            EXPECT_EQ(img.value()->pixelHeight(), 844);
            // The bar's area is not one flat colour.
            auto a = img.value()->pixelAt(30, 844 - 30).value();
            bool varied = false;
            // Samples every third pixel of the bottom 170 rows (y from 674) and stops at the first
            // that differs from pixel (30, 814) by more than 0.3, summed over red, green and blue.
            for (int x = 0; x < 390 && !varied; x += 3)
                for (int y = 844 - 170; y < 844 && !varied; y += 3) {
                    auto p = img.value()->pixelAt(x, y).value();
                    varied = std::abs(p.r - a.r) + std::abs(p.g - a.g) + std::abs(p.b - a.b) > 0.3;
                }
            EXPECT_TRUE(varied) << line;
            ++shots;
        }
        // A script that exits with 0 but names no picture fails here.
        EXPECT_GT(shots, 0);
    }
}

#endif
