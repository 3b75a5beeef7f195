/*
 * Checks AudioPlayer without a sound device: samples are pulled by hand from a null output, and a
 * manual clock replaces real time where positions matter. A player's feeder fills its buffer on
 * another thread, so tests that listen have to give it time first. The finish handler is delivered
 * through the main loop, which the tests must run themselves. The last test covers the shared
 * output that a player falls back on when it is given none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

#include "av/AudioPlayer.hpp"
#include "foundation/Log.hpp"
#include "support/TestSupport.hpp"

using namespace av;
namespace dispatch = foundation::dispatch;

namespace {

// Pulls from the null sink until the sound arrives (the feeder runs on its own thread); the RMS
// of the next frames.
double loudness(AudioOutput& out, int frames = 4096) {
    // Two floats per frame, as the output is interleaved stereo.
    std::vector<float> buf(size_t(frames) * 2);
    for (int tries = 0; tries < 500; ++tries) {
        out.pull(buf.data(), frames);
        double sum = 0;
        for (float v : buf)
            sum += double(v) * v;
        double rms = std::sqrt(sum / double(buf.size()));
        // Buffers of pure silence are thrown away and the first one with sound is measured. After
        // 500 tries with 2 ms pauses, about a second, the result is 0.
        if (rms > 0)
            return rms;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

}  // namespace

TEST(AudioPlayer, UnreadableFilesGiveAnError) {
    testsupport::TempDir dir;
    // The cases are a missing file, a text file with an audio extension and a real movie without a
    // sound track.
    std::string text = dir.file("a.m4a"), silent = dir.file("v.mov");
    std::ofstream(text) << "no sound here";
    testsupport::MovieOptions o;
    o.audio = false;
    ASSERT_TRUE(testsupport::makeMovie(silent, o));
    for (const std::string& path : { dir.file("missing.m4a"), text, silent }) {
        auto made = AudioPlayer::make(path, { makeNullAudioOutput(), nullptr });
        EXPECT_FALSE(made.ok()) << path;
    }
}

TEST(AudioPlayer, PlaysSeeksAndFinishesOnTheClock) {
    testsupport::TempDir dir;
    std::string path = dir.file("tone.m4a");
    ASSERT_TRUE(testsupport::makeAudio(path, 1.0));
    // Playing time moves only through advance. The position reaches 0.4, the second spent paused
    // doesn't count, and from 0.8 another 0.5 would give 1.3, past the end at about 1.0. Playback
    // therefore finishes and the position stops at the duration.
    auto clock = std::make_shared<ManualPlayerClock>();
    auto made = AudioPlayer::make(path, { makeNullAudioOutput(), clock });
    ASSERT_TRUE(made.ok());
    auto player = made.value();
    EXPECT_NEAR(player->duration(), 1.0, 0.05);
    int finished = 0;
    // Adds 1 for a successful finish and 0 for a failed one, so the expected 1 means one success.
    player->didFinishPlaying = [&](AudioPlayer&, bool ok) { finished += ok; };
    player->play();
    clock->advance(0.4);
    EXPECT_NEAR(player->currentTime(), 0.4, 1e-6);
    player->pause();
    clock->advance(1);
    EXPECT_NEAR(player->currentTime(), 0.4, 1e-6);
    player->setCurrentTime(0.8);
    player->play();
    clock->advance(0.5);
    dispatch::runMainLoopUntil([&] { return finished > 0; }, 5);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), player->duration(), 1e-6);
    player->stop();
    EXPECT_EQ(player->currentTime(), 0);
}

TEST(AudioPlayer, SourcesMixWithTheirGains) {
    testsupport::TempDir dir;
    std::string path = dir.file("tone.m4a");
    ASSERT_TRUE(testsupport::makeAudio(path, 2.0));
    // One player alone, and two on one output at gains 1 and 2, each buffered before the first
    // pull so that they play in step.
    auto alone = makeNullAudioOutput(), shared = makeNullAudioOutput();
    auto a = AudioPlayer::make(path, { alone, nullptr }).value();
    auto b = AudioPlayer::make(path, { shared, nullptr }).value();
    auto c = AudioPlayer::make(path, { shared, nullptr }).value();
    c->setVolume(2);
    for (auto& p : { a, b, c })
        p->play();
    // Gives the feeder threads real time to fill the buffers before the first pull.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    double one = loudness(*alone), three = loudness(*shared);
    ASSERT_GT(one, 0.01);
    // The same tone in step adds up by amplitude, 1 + 2 = 3, and the RMS grows by the same factor.
    // Players out of step would partly cancel each other.
    EXPECT_NEAR(three / one, 3.0, 0.1);
    c->pause();
    b->setVolume(0);
    std::vector<float> buf(4096 * 2);
    shared->pull(buf.data(), 4096);
    // Exact zeros are required although both players still have sound buffered: a pause or a
    // volume of 0 must act on the next pull.
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](float v) { return v == 0; }));
}

TEST(AudioOutput, NoDeviceGivesTheNullSinkWithOneLogLineAndPlaybackGoesOn) {
    // Has to be set before the shared output is first created, as the same object is returned from
    // then on. That is also why two calls leave one log line.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<std::string> lines;
    auto old = foundation::setLogSink([&](const std::string& line) { lines.push_back(line); });
    auto out = AudioOutput::shared();
    auto again = AudioOutput::shared();
    // The sink writes to a local vector, so the old one is restored before any check can fail.
    foundation::setLogSink(old);
    EXPECT_TRUE(out->isNull());
    EXPECT_EQ(out, again);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Audio"), std::string::npos);
    testsupport::TempDir dir;
    std::string path = dir.file("tone.m4a");
    ASSERT_TRUE(testsupport::makeAudio(path, 0.3));
    auto player = AudioPlayer::make(path).value();
    int finished = 0;
    player->didFinishPlaying = [&](AudioPlayer&, bool) { ++finished; };
    player->play();
    EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return finished == 1; }, 5));
}
