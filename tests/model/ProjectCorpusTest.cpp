// Real project files for the unarchiver's fuzzing corpus: projects made through the model,
// archived as the store writes them. MONTARO_WRITE_FUZZ_CORPUS=1 writes them into the corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVoiceClip.hpp"
#include "ProjectTestSupport.hpp"

using namespace projecttest;
namespace files = foundation::files;

namespace {

// The corpus lies in the source tree, beside the foundation tests, so a run that writes it changes
// source files and not the test's data folder.
const std::string kCorpus = std::string(MONTARO_SOURCE_DIR) + "/tests/foundation/corpus";

// Sound, music and voice clips share these setters, so C has to offer identifiers, a start, a trim
// range and a volume. No media file is attached; the clip is only data to archive. The trim is
// counted in the source's own time, so it stays 0 to 1.5 s whatever start is passed.
template <class C>
std::shared_ptr<C> mediaClip(const std::string& projectID, const std::string& clipID, double start) {
    auto clip = std::make_shared<C>();
    clip->setProjectID(projectID);
    clip->setClipID(clipID);
    clip->setStartTime(sec(start));
    clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(1.5)));
    clip->setVolume(0.8);
    return clip;
}

std::shared_ptr<MNTVideoProject> mainTrackOnly() {
    auto project = MNTVideoProject::initWithVideoID("20260101120000-corpus-main", ratio(16, 9));
    auto clip = videoClip(3, project->projectID());
    clip->setClipID("main0");
    project->setVideoClips({ clip });
    return project;
}

// Every list, a transition table, the overlay and the filter.
std::shared_ptr<MNTVideoProject> everyKind() {
    // The main-track, sound, music, voice, effect, text and overlay clips all carry this one
    // identifier. The transitions and the filter clip are given none.
    const std::string id = "20260101120000-corpus-full";
    auto project = MNTVideoProject::initWithVideoID(id, ratio(9, 16, "9:16"));
    project->setName(std::string("Every kind"));
    project->setFps(60);
    MNTVideoProject::VideoClips main;
    for (int i = 0; i < 3; ++i) {
        // Each clip is 2 s long and starts at 0, 2 or 4 s, so they lie end to end. The rebuild and
        // re-timing calls made in the editing tests are left out here.
        auto clip = videoClip(2, id, 2 * i);
        clip->setClipID("main" + std::to_string(i));
        clip->setBrightness(0.25);
        clip->setRotationAngle(90);
        // 390 wide at 16:9 gives 390 * 9 / 16 = 219.375, so the archive also holds a size with a
        // fraction.
        clip->setCropSize({ 390, 219.375 });
        main.push_back(clip);
    }
    project->setVideoClips(main);
    // A key is the index of the clip that the transition follows, and "-1" stands for the place
    // before the first clip. With clips 0, 1 and 2 this fills each place except the one after the
    // last clip. The leading one passes false because it has no clip before it.
    project->setTransitionClips({ { "-1", transition(0.5, false) }, { "0", transition(1) }, { "1", transition(0.5) } });
    project->setSoundFXClips({ mediaClip<MNTSoundClip>(id, "sound0", 1) });
    auto music = mediaClip<MNTMusicClip>(id, "music0", 0);
    music->setMusicClipSourceType(MNTMusicClipSourceTypePack);
    music->setFadeIn(true);
    project->setMusicClips({ music });
    project->setVoiceClips({ mediaClip<MNTVoiceClip>(id, "voice0", 2) });
    auto item = std::make_shared<MNTVideoEffect>();
    item->setName(std::string("Sparks"));
    item->setBlendMode(MNTVideoEffectBlendModeChromaKey);
    item->setChromaKeyThreshold(0.3);
    auto effect = std::make_shared<MNTVideoEffectClip>(item, id);
    effect->setClipID("effect0");
    project->setVideoFXclips({ effect });
    // The text clip gets no start or timing of its own, so those fields are archived with the
    // values the constructor leaves.
    auto text = std::make_shared<MNTTextClip>();
    text->setProjectID(id);
    text->setClipID("text0");
    text->setText(std::string("Hello"));
    text->setFontName(std::string("BebasNeueBold"));
    text->setTextColor(foundation::Color { 1, 0.5, 0, 1 });
    project->setTextClips({ text });
    auto overlayItem = std::make_shared<MNTOverlay>();
    overlayItem->setName(std::string("Dust"));
    overlayItem->setBlendMode(1);
    auto overlay = std::make_shared<MNTOverlayClip>(overlayItem, id);
    overlay->setClipID("overlay0");
    project->setOverlayClip(overlay);
    auto filterItem = std::make_shared<MNTVideoFilter>();
    filterItem->setName(std::string("Mono"));
    filterItem->setFilterName(std::string("CIPhotoEffectMono"));
    auto filter = std::make_shared<MNTVideoFilterClip>();
    filter->setClipID("filter0");
    filter->setVideoFilter(filterItem);
    filter->setStrength(0.5);
    project->setVideoFilterClip(filter);
    return project;
}

}  // namespace

// What gets decoded is the file on disk, not the archive just made. In a run that does not write,
// the new bytes are checked for success and size only and are never compared with the file, so a
// corpus file that differs from today's archive still passes as long as it decodes.
TEST(ProjectCorpus, ProjectFilesInTheFuzzCorpusDecodeThroughTheModel) {
    // Registration comes before the loop, because decoding needs the model's classes to be known
    // to the archive code.
    MNTVideoProject::registerArchivableClasses();
    // The table holds functions, so each project is built inside the loop, under the trace that
    // names its file.
    const std::pair<const char*, std::function<std::shared_ptr<MNTVideoProject>()>> projects[] = {
        { "project-main-track.bplist", mainTrackOnly },
        { "project-every-kind.bplist", everyKind },
    };
    const char* write = std::getenv("MONTARO_WRITE_FUZZ_CORPUS");
    for (const auto& [name, make] : projects) {
        SCOPED_TRACE(name);
        auto bytes = foundation::KeyedArchiver::archivedData(*make());
        ASSERT_TRUE(bytes.ok());
        // The fuzzer reads inputs of at most 64 KB.
        EXPECT_LT(bytes.value().size(), 65536u);
        const std::string path = kCorpus + "/" + name;
        // The null check has to come first, since a std::string cannot be made from a null
        // pointer. Only the exact value 1 writes; 0 or an empty value leaves the corpus as it is.
        if (write && std::string(write) == "1") {
            ASSERT_TRUE(files::writeFileAtomically(path, bytes.value()).ok());
        }
        auto committed = files::readFile(path);
        ASSERT_TRUE(committed.ok()) << "write the corpus with MONTARO_WRITE_FUZZ_CORPUS=1";
        auto decoded = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoProject>(committed.value());
        ASSERT_TRUE(decoded.ok()) << decoded.error().description();
        // One clip is expected from the first file and three from the second; the check asks only
        // that the main track did not come back empty.
        EXPECT_GT(decoded.value()->videoClipCount(), 0);
    }
}
