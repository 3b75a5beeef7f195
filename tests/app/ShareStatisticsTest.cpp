// Share statistics through a recording sink, and the review prompt after shares.
#include <gtest/gtest.h>

#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTShareRating.hpp"
#include "app/MNTShareStatistics.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "system/ReviewPrompter.hpp"

namespace {

// Keeps events in order of arrival and drops errors. named() returns the parameters of matching
// events in that same order, so an index matches the clip order in the project.
struct Sink : MNTAnalyticsManager::Sink {
    std::vector<std::pair<std::string, MNTAnalyticsManager::Parameters>> events;
    void event(const std::string& name, const MNTAnalyticsManager::Parameters& p) override { events.emplace_back(name, p); }
    void error(const std::string&, const std::string&) override {}
    std::vector<MNTAnalyticsManager::Parameters> named(const std::string& name) const {
        std::vector<MNTAnalyticsManager::Parameters> out;
        for (auto& e : events)
            if (e.first == name)
                out.push_back(e.second);
        return out;
    }
};

struct ShareStatisticsTest : testing::Test {
    std::shared_ptr<Sink> sink { std::make_shared<Sink>() };
    void SetUp() override { MNTAnalyticsManager::sharedManager().setSinkForTesting(sink); }
    // The manager is shared by the whole test program, so the sink is taken out after each test.
    void TearDown() override { MNTAnalyticsManager::sharedManager().setSinkForTesting(nullptr); }

    // start is the place on the project's timeline, while the trim range always begins at zero and
    // only sets the length.
    static std::shared_ptr<MNTVideoClip> clip(double start, double seconds, bool image) {
        auto c = std::make_shared<MNTVideoClip>();
        c->setStartTime(foundation::Time::makeWithSeconds(start, 600));
        c->setTrimTimeRange(foundation::TimeRange::make(foundation::Time::zero(), foundation::Time::makeWithSeconds(seconds, 600)));
        c->setIsCreatedFromImage(image);
        return c;
    }
};

TEST_F(ShareStatisticsTest, ProjectWalkSendsEventsInOrder) {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID("stats", ratio);
    // The clips follow each other without gaps: 4.3, 5 and 3 seconds make 12.3 in total, which
    // lands in the 10 to 15 second bucket below.
    project->setVideoClips({ clip(0, 4.3, false), clip(4.3, 5, false), clip(9.3, 3, true) });
    auto named = std::make_shared<MNTTransition>();
    named->setName("Dissolve");
    auto dissolve = std::make_shared<MNTTransitionClip>();
    dissolve->setTransition(named);
    // A transition without a name stands for no transition: it sends no event and is left out of
    // the transition count, so two clips give a count of 1.
    auto unnamed = std::make_shared<MNTTransitionClip>();
    unnamed->setTransition(std::make_shared<MNTTransition>());
    project->setTransitionClips({ { "0", dissolve }, { "1", unnamed } });
    auto music = std::make_shared<MNTMusicClip>();
    music->setName("Song");
    music->setProductID("pack.music");
    // With source type 0 the clip sends no music event of its own, yet it still appears in the
    // music clip count.
    music->setMusicClipSourceType(0);
    project->setMusicClips({ music });
    auto text = std::make_shared<MNTTextClip>();
    text->setFontName("Lato-Bold");
    // Type 1 is reported as Fade, while 9 ends up as None.
    text->setAnimateInType(1);
    text->setAnimateOutType(9);
    project->setTextClips({ text });

    share_statistics::logEventWithType(*project, "Gallery");
    ASSERT_FALSE(sink->events.empty());
    EXPECT_EQ(sink->events.front().first, "Share Screen Sharing Type");
    EXPECT_EQ(sink->events.front().second.at("Sharing Type"), "Gallery");
    auto clips = sink->named("Share Screen Shared Video Video Clip");
    ASSERT_EQ(clips.size(), 3u);
    // Clip lengths are given between whole seconds: 4.3 lies between 4 and 5, and exactly 5 gives
    // 5 at both ends. The whole video uses the wider buckets instead.
    EXPECT_EQ(clips[0].at("Clip Duration"), "4 - 5 Seconds");
    EXPECT_EQ(clips[1].at("Clip Duration"), "5 - 5 Seconds");
    EXPECT_EQ(clips[1].at("Clip Type"), "Video");
    EXPECT_EQ(clips[2].at("Clip Type"), "Image");
    EXPECT_TRUE(sink->named("Share Screen Shared Video Music Clip").empty());
    ASSERT_EQ(sink->named("Share Screen Shared Video Video Transition Clip").size(), 1u);
    auto texts = sink->named("Share Screen Shared Video Text Clip");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].at("AnimateIn Type"), "Fade");
    EXPECT_EQ(texts[0].at("AnimateOut Type"), "None");
    auto video = sink->named("Share Screen Shared Video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].at("Canvas Ratio"), "16:9");
    // No overlay or filter was set, so fixed placeholder texts are sent rather than missing keys.
    EXPECT_EQ(video[0].at("Overlay Name"), "No Overlay");
    EXPECT_EQ(video[0].at("Overlay Pack Name"), "No Overlay");
    EXPECT_EQ(video[0].at("Filter Name"), "No Filter");
    EXPECT_EQ(video[0].at("Video Duration"), "10 - 15 Seconds");
    auto counts = sink->named("Share Screen Shared Video Clip Count");
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].at("Video Clip Count"), "3");
    EXPECT_EQ(counts[0].at("Music Clip Count"), "1");
    EXPECT_EQ(counts[0].at("Transition Clip Count"), "1");
    // The sharing type opens the sequence and the clip counts close it.
    EXPECT_EQ(sink->events.back().first, "Share Screen Shared Video Clip Count");
}

TEST(ShareStatisticsBuckets, BoundsOpenTheNextBucket) {
    struct Case {
        double seconds;
        const char* bucket;
    } cases[] = { { 0, "0 - 5 Seconds" },          { 5.0, "5 - 10 Seconds" },       { 59.99, "45 - 60 Seconds" },
                  { 299.99, "240 - 300 Seconds" }, { 300.0, "More than 300 Seconds" } };
    for (const auto& c : cases)
        EXPECT_EQ(share_statistics::durationBucket(c.seconds), c.bucket) << c.seconds;
}

// Runs `visits` visits from a fresh store (or the given starting count) and lists those that
// requested a review (1-based).
std::vector<int> promptedVisits(int frequency, int visits, std::optional<int64_t> startCount = std::nullopt, bool rated = false) {
    foundation::UserDefaults::resetStandardForTesting();
    auto& defaults = foundation::UserDefaults::standard();
    // The keys are also removed one by one, so a run starts without a share count, a prompt count
    // or a rated flag whatever the reset leaves.
    for (const char* key : { "numberOfTimeShared", "numberOfTimeRatingAsked", "AppRated" })
        defaults.removeObjectForKey(key);
    if (startCount)
        defaults.setInteger("numberOfTimeShared", *startCount);
    if (rated)
        defaults.setBool("AppRated", true);
    // The request counter is global, so each run starts it afresh.
    sys::ReviewPrompter::resetForTesting();
    std::vector<int> prompted;
    for (int visit = 1; visit <= visits; ++visit) {
        int before = sys::ReviewPrompter::requestCount();
        bool asked = share_rating::checkRating(defaults, frequency);
        // Ties the return value to the effect: true must go with exactly one new request, and
        // false with none.
        EXPECT_EQ(asked, sys::ReviewPrompter::requestCount() == before + 1);
        if (asked)
            prompted.push_back(visit);
    }
    return prompted;
}

TEST(ShareRating, PromptTable) {
    // A positive frequency prompts on its multiples, so 3 gives visits 3, 6 and 9, and 0 never
    // prompts.
    EXPECT_EQ(promptedVisits(3, 10), (std::vector<int> { 3, 6, 9 }));
    EXPECT_TRUE(promptedVisits(0, 30).empty());
    // With -1 the first visit is let pass and each later one prompts until ten requests are made,
    // so visits 12 to 20 stay quiet.
    EXPECT_EQ(promptedVisits(-1, 20), (std::vector<int> { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    // These runs start at a stored count of 60. Frequency 61 then prompts ten times in twelve
    // visits, while frequency 2 does not prompt in five, although the count passes the multiples
    // 62 and 64.
    EXPECT_EQ(promptedVisits(61, 12, 60).size(), 10u);
    EXPECT_TRUE(promptedVisits(2, 5, 60).empty());
    EXPECT_TRUE(promptedVisits(-1, 10, std::nullopt, true).empty());
    // Reads the store left by the run just above, so it must come right after it. Ten visits of a
    // user who has already rated bring no prompt but are still counted.
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("numberOfTimeShared"), 10);
}

}  // namespace
