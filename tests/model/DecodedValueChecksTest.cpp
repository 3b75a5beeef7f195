// Values read from a project file are checked as their types require before anything uses them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ProjectTestSupport.hpp"

using namespace projecttest;
using foundation::Time;
namespace files = foundation::files;

namespace {

// Writes the project as the file of its folder and opens it through the store.
std::shared_ptr<MNTVideoProject> writeAndLoad(const MNTVideoProject& project) {
    // The checks here are EXPECT because a fatal assertion can't be used in a function that
    // returns a value. After a failed encoding, valueOr supplies an empty string and the helper
    // carries on, with the failure already recorded.
    auto bytes = foundation::KeyedArchiver::archivedData(project);
    EXPECT_TRUE(bytes.ok());
    std::string path = MNTVideoProjectHandler::projectFilePath(project.projectID());
    // The project's folder has to exist before the file is written into it.
    EXPECT_TRUE(files::createDirectory(files::parentPath(path)).ok());
    EXPECT_TRUE(files::writeFileAtomically(path, bytes.valueOr("")).ok());
    return MNTVideoProjectHandler::loadVideoProjectWithProjectID(project.projectID());
}

}  // namespace

// A time flagged valid must have a timescale above zero, or the whole project is refused and the
// loader returns null. Invalid, infinite and indefinite times have timescale 0 and still load. A
// timescale of 2147483648 doesn't fit in 32 bits and wraps to the smallest int32_t, which is
// refused as negative.
TEST(DecodedValueChecks, TimesNeedATimescaleWhenTheyAreNumbers) {
    constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* name;
        Time start;
        bool loads;
    };
    const Case cases[] = {
        { "valid, timescale 600", Time::make(1200, 600), true },
        { "valid, timescale 0", Time { 1200, 0, foundation::kTimeFlagsValid, 0 }, false },
        { "valid, negative timescale", Time { 1200, -600, foundation::kTimeFlagsValid, 0 }, false },
        { "valid, timescale past 32 bits", Time { 1200, std::numeric_limits<int32_t>::min(), foundation::kTimeFlagsValid, 0 }, false },
        { "invalid, timescale 0", Time::invalid(), true },
        { "positive infinity, timescale 0", Time::positiveInfinity(), true },
        { "indefinite, timescale 0", Time::indefinite(), true },
        { "huge value", Time::make(kHuge, 600), true },
        { "huge negative value, timescale 1", Time::make(-kHuge, 1), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MNTVideoProject::initWithVideoID("times", ratio(16, 9));
        auto clip = videoClip(2, "times");
        clip->setStartTime(c.start);
        auto second = videoClip(2, "times");
        project->setVideoClips({ clip, second });
        auto loaded = writeAndLoad(*project);
        ASSERT_EQ(loaded != nullptr, c.loads);
        if (loaded) {
            // What decodes can be used: re-timing and arithmetic do not trap.
            auto decoded = loaded->videoClips().front();
            // The start is compared before the clips are rearranged below, since re-timing may
            // move it.
            EXPECT_EQ(decoded->startTime(), c.start);
            (void)decoded->endTime().convertScale(600).seconds();
            loaded->rearrangeVideoAndTransitionArrays();
            (void)loaded->duration().seconds();
        }
    }
}

// With three clips the keys run from -1 to the last clip's index, 2. A key must also be spelled
// exactly as its number prints: "01", "+1" and " 1" all read as 1 but are refused, as is "-0". "3"
// and "-2" are well spelled but out of range.
TEST(DecodedValueChecks, TransitionKeysAreCanonicalIndicesOfTheMainTrack) {
    struct Case {
        const char* key;
        bool loads;
    };
    // Three main-track clips: keys -1 to 2.
    const Case cases[] = {
        { "-1", true }, { "0", true },  { "2", true },  { "3", false },          { "01", false }, { "x", false },
        { "", false },  { "+1", false }, { "-0", false }, { "-2", false }, { " 1", false }, { "99999999999", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto project = MNTVideoProject::initWithVideoID("keys", ratio(16, 9));
        project->setVideoClips({ videoClip(2, "keys"), videoClip(2, "keys", 2), videoClip(2, "keys", 4) });
        project->setTransitionClips({ { c.key, transition(1) } });
        auto loaded = writeAndLoad(*project);
        EXPECT_EQ(loaded != nullptr, c.loads);
    }
    // Spellings of one index can no longer stand side by side and collide when keys shift.
    auto project = MNTVideoProject::initWithVideoID("twins", ratio(16, 9));
    project->setVideoClips({ videoClip(2, "twins"), videoClip(2, "twins", 2), videoClip(2, "twins", 4) });
    // As map keys "1" and "01" are different strings, so both entries are written although they
    // mean the same index. The one bad spelling is enough to refuse the whole project.
    project->setTransitionClips({ { "1", transition(1) }, { "01", transition(1) } });
    EXPECT_FALSE(writeAndLoad(*project));
}
