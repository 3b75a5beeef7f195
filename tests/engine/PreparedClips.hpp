#pragma once
// A media clip of a project with its file in place and prepared, as the add operation leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "support/TestSupport.hpp"

namespace preparedclips {

// Writes the clip's media file at the path; false on failure.
using MediaMaker = std::function<bool(const std::string& path)>;

inline MediaMaker copyOf(const std::string& source) {
    return [source](const std::string& path) { return foundation::files::copyItem(source, path).ok(); };
}

inline MediaMaker movieWith(const testsupport::MovieOptions& options) {
    return [options](const std::string& path) { return testsupport::makeMovie(path, options); };
}

// A new clip of kind C in the project, starting at 0 (a music clip from a pack), whose media is
// made at its place in the project's Assets folder and then prepared. The test fails when the
// media cannot be made or the preparation reports an error.
template <class C>
std::shared_ptr<C> preparedClip(const std::shared_ptr<MNTVideoProject>& project, const MediaMaker& makeMedia, const std::string& clipID = {}) {
    auto clip = std::make_shared<C>();
    if (!clipID.empty())
        clip->setClipID(clipID);
    clip->setProjectID(project->projectID());
    clip->setStartTime(foundation::Time::zero());
    if constexpr (std::is_same_v<C, MNTMusicClip>)
        clip->setMusicClipSourceType(MNTMusicClipSourceTypePack);
    auto path = MNTConstants::getAssetPathWithProjectID(project->projectID(), *clip);
    if (!path) {
        ADD_FAILURE() << "no media path";
        return clip;
    }
    EXPECT_TRUE(foundation::files::createDirectory(foundation::files::parentPath(*path)).ok());
    EXPECT_TRUE(makeMedia(*path)) << *path;
    clip->setAssetURLString(*path);
    bool done = false;
    clip->prepareAssetWithCompletionBlock([&](const std::optional<foundation::Error>& e) {
        EXPECT_FALSE(e) << (e ? e->description() : "");
        done = true;
    });
    EXPECT_TRUE(testsupport::waitFor(done, 30));
    return clip;
}

}  // namespace preparedclips
