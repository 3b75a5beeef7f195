// Loads project files through the project store: a project of 20,000 distinct main-track clips;
// then decodes main tracks of 1,000 to 100,000 list entries (10 clips listed again and again) and
// prints the time per entry and the ratio of the largest to the smallest (flat is 1); then a file
// past the archive's bounds, which must be refused at once.
//
//   bench_project_load [clips]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/KeyedArchive.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

namespace files = foundation::files;

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::shared_ptr<MNTVideoClip> clip(const std::string& projectID, int index) {
    auto c = std::make_shared<MNTVideoClip>();
    c->setProjectID(projectID);
    c->setName(foundation::format("Clip %d", index));
    c->setTrimTimeRange(foundation::TimeRange::make(foundation::Time::make(0, 600), foundation::Time::make(1200, 600)));
    c->setStartTime(foundation::Time::make(1200LL * index, 600));
    c->setResolution({ 1920, 1080 });
    c->setVolume(1);
    return c;
}

// Writes a project whose main track lists `entries` clips, made of `distinct` different ones.
std::string writeProject(const std::string& id, size_t distinct, size_t entries) {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setName(std::string("16:9"));
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID(id, ratio);
    std::vector<std::shared_ptr<MNTVideoClip>> made;
    for (size_t i = 0; i < distinct; ++i)
        made.push_back(clip(id, static_cast<int>(i)));
    MNTVideoProject::VideoClips listed;
    listed.reserve(entries);
    for (size_t i = 0; i < entries; ++i)
        listed.push_back(made[i % distinct]);
    project->setVideoClips(listed);
    auto bytes = foundation::KeyedArchiver::archivedData(*project);
    if (!bytes) {
        std::fprintf(stderr, "archiving failed: %s\n", bytes.error().description().c_str());
        std::exit(1);
    }
    std::string path = MNTVideoProjectHandler::projectFilePath(id);
    (void)files::createDirectory(files::parentPath(path));
    if (!files::writeFileAtomically(path, bytes.value()).ok())
        std::exit(1);
    return bytes.value();
}

// Seconds to decode the project's bytes (best of five).
double timeDecode(const std::string& bytes, size_t expected) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        double t0 = now();
        auto project = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoProject>(bytes);
        double t = now() - t0;
        if (!project || static_cast<size_t>(project.value()->videoClipCount()) != expected) {
            std::fprintf(stderr, "the project of %zu entries did not decode\n", expected);
            std::exit(1);
        }
        best = std::min(best, t);
    }
    return best;
}

// Seconds to load the project (best of three), and its main-track count.
double timeLoad(const std::string& id, size_t expected) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        double t0 = now();
        auto project = MNTVideoProjectHandler::loadVideoProjectWithProjectID(id);
        double t = now() - t0;
        if (!project || static_cast<size_t>(project->videoClipCount()) != expected) {
            std::fprintf(stderr, "project %s did not load with %zu clips\n", id.c_str(), expected);
            std::exit(1);
        }
        best = std::min(best, t);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    foundation::dispatch::bindMainThread();
    char folder[] = "/tmp/montaro-bench-load-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("MONTARO_HOME", folder, 1);
    size_t clips = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;

    std::string bytes = writeProject("bench-distinct", clips, clips);
    double t = timeLoad("bench-distinct", clips);
    std::printf("%zu distinct clips (%.1f MB): load %.3f s (%.1f us per clip)\n", clips, bytes.size() / 1e6, t, t / clips * 1e6);

    std::vector<size_t> sizes = { 1000, 10000, 100000 };
    std::vector<double> perEntry;
    for (size_t n : sizes) {
        std::string id = foundation::format("bench-entries-%zu", n);
        std::string b = writeProject(id, 10, n);
        double s = timeDecode(b, n);
        perEntry.push_back(s / n);
        std::printf("%7zu list entries (%.2f MB): decode %.4f s (%.3f us per entry)\n", n, b.size() / 1e6, s, s / n * 1e6);
    }
    std::printf("time per entry, %zu against %zu entries: ratio %.2f\n", sizes.back(), sizes.front(), perEntry.back() / perEntry.front());

    // Past the bounds: refused before the objects are decoded.
    size_t over = foundation::ArchiveLimits {}.maxListEntries + 1;
    std::string big = writeProject("bench-over", 1, over);
    double t0 = now();
    auto refused = foundation::KeyedUnarchiver::unarchiveObject(big);
    double refusal = now() - t0;
    std::printf("%zu list entries (%.1f MB): %s in %.3f s: %s\n", over, big.size() / 1e6, refused.ok() ? "LOADED" : "refused", refusal,
                refused.ok() ? "" : refused.error().message.c_str());
    (void)files::removeItem(folder);
    return refused.ok() ? 1 : 0;
}
