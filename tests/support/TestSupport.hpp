#pragma once
// Helpers shared by the tests: temporary folders, running commands, generated media, waiting for
// asynchronous work.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "montaro-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs argv without a shell; returns the exit status (or -1) and fills output with stdout+stderr.
int run(const std::vector<std::string>& argv, std::string* output = nullptr);

// Options for a generated test movie (ffmpeg lavfi sources, H.264 + AAC in a QuickTime file;
// 4:2:0, or 4:4:4 when a side is odd).
struct MovieOptions {
    int width { 160 };
    int height { 90 };
    double fps { 30 };
    double seconds { 2 };
    bool audio { true };
    int rotation { 0 };                // display-matrix rotation in degrees (0, 90, 180, 270)
    std::string color;                 // solid colour ("red", "0x00ff00") instead of a test pattern
    std::string videoSource;           // a full lavfi video source, overrides the above
    double audioFrequency { 440 };
    int sampleRate { 44100 };
    std::string container { "mov" };
};

// Writes the movie at path; returns false (and logs ffmpeg's output) on failure.
bool makeMovie(const std::string& path, const MovieOptions& options = {});
// A still picture (png or jpg by extension) of a solid colour.
bool makeImage(const std::string& path, int width, int height, const std::string& color);
// A sine tone as an audio file (m4a, mp3 or wav by extension).
bool makeAudio(const std::string& path, double seconds, double frequency = 440, int sampleRate = 44100);

// Collects the log lines written while it lives (from any thread) instead of standard error.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Whether a line holds the text.
    bool has(const std::string& text) const;
    std::vector<std::string> lines() const;

private:
    foundation::LogSink m_previous;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Pumps the main loop until the flag (a bool or an atomic one, set by a completion handler) is
// set; fails when the seconds pass first. Use as ASSERT_TRUE(waitFor(done, 10)).
template <class Flag>
[[nodiscard]] testing::AssertionResult waitFor(const Flag& flag, double seconds) {
    if (foundation::dispatch::runMainLoopUntil([&] { return static_cast<bool>(flag); }, seconds))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not done after " << seconds << " s";
}

}  // namespace testsupport
