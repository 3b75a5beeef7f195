// The import of chosen items on generated media in a temporary library: what each kind becomes,
// copy or move, the transcode above 1920 x 1080, the order across tabs, a failed run and its
// continuation, bad files, the stock movie and a long run.
#include "ImportFixture.hpp"

#include <cstdio>

#include "engine/MNTVideoHandler.hpp"
#include "foundation/Format.hpp"

namespace files = foundation::files;

namespace {

// A movie of any size (odd ones too, as 4:4:4).
bool makeOddMovie(const std::string& path, int w, int h, double seconds = 1) {
    // The test pattern is made at the next lower even size and then scaled to the exact one: 1921
    // x 1080 starts as 1920 x 1080. Without setsar=1 the scaling would leave pixels that are not
    // quite square. 4:4:4 keeps colour at full resolution, so an odd width needs no half colour
    // sample.
    std::string out;
    int rc = testsupport::run({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                foundation::format("testsrc2=size=%dx%d:rate=30:duration=%g", w & ~1, h & ~1, seconds), "-vf",
                                foundation::format("scale=%d:%d,setsar=1", w, h), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p", path },
                              &out);
    if (rc != 0)
        ADD_FAILURE() << out;
    return rc == 0;
}

std::string temporaryMovie(const std::string& base) { return MNTAssetListViewController::temporaryMoviePath(base); }

// The "k of n" of an import status; none for other texts.
std::optional<std::pair<int, int>> counter(const std::string& status) {
    // Only the last line is read: a status ending in "\n3 of 20" gives (3, 20). The word between
    // the numbers may be any single word, as it can be translated, and is cut at 15 characters to
    // fit the buffer with its terminator. A last line such as "TAP TO CANCEL" has no leading
    // number and gives none.
    auto nl = status.rfind('\n');
    if (nl == std::string::npos)
        return std::nullopt;
    int k = 0, n = 0;
    char word[16] = {};
    if (std::sscanf(status.c_str() + nl + 1, "%d %15s %d", &k, word, &n) != 3)
        return std::nullopt;
    return std::make_pair(k, n);
}

class ImportPipelineTest : public ImportTest {
protected:
    // The old screen and its error go first, and the new project is set before open(), which hands
    // it to the picker. The finished count is left alone, so a caller that expects exactly one
    // finish per pass resets it.
    void reopenOnFreshProject() {
        if (root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        sim->advance(0.5);
        ui::ProgressOverlay::dismiss();
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(MNTContentManager::canvasRatios().front(), { 390, 524 });
        open();
    }
    std::shared_ptr<const draw::Image> frameOf(const std::string& path) {
        // 15/30 is half a second, the middle of the one-second movies made from pictures.
        return MNTVideoHandler::getUIImageOfVideoAsset(av::URLAsset::make(path), foundation::Time::make(15, 30), { 400, 400 });
    }
};

TEST_F(ImportPipelineTest, EachKindOfItemBecomesOneClipCopiedOrMovedAsItsSourceAllows) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/hd.mov", { .width = 1920, .height = 1080, .seconds = 1, .audio = false }));
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/tall.mov", { .width = 1080, .height = 1920, .seconds = 1, .audio = false }));
    ASSERT_TRUE(makeOddMovie(videos() + "/wide.mov", 1921, 1080));
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/phone.mov", { .width = 320, .height = 180, .seconds = 1, .rotation = 90 }));
    // The name contains "tempFile" like the app's own temporary movies, yet this is a library file
    // and has to be copied, not moved away.
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/my tempFile.mov", { .width = 320, .height = 180, .seconds = 1 }));
    ASSERT_TRUE(files::writeFileAtomically(pictures() + "/turned.jpg", halvesJpeg(160, 90, 6)).ok());

    // One item to import and what its clip must be. A width of 0 means that the exact size is not
    // compared; such items get checks of their own further down.
    struct Case {
        int tab;
        std::string name;  // empty: colour swatch 0
        double width, height;
        bool sameBytes;    // the library file copied as it is
        bool fromImage;
    };
    const Case cases[] = {
        { MNTAssetListViewController::kSourceVideos, "hd.mov", 1920, 1080, true, false },
        { MNTAssetListViewController::kSourceVideos, "tall.mov", 1080, 1920, true, false },
        { MNTAssetListViewController::kSourceVideos, "wide.mov", 0, 0, false, false },
        { MNTAssetListViewController::kSourceVideos, "phone.mov", 180, 320, true, false },
        { MNTAssetListViewController::kSourceVideos, "my tempFile.mov", 320, 180, true, false },
        { MNTAssetListViewController::kSourcePhotos, "turned.jpg", 0, 0, false, true },
        { MNTAssetListViewController::kSourceColors, "", 1080, 1080, false, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        reopenOnFreshProject();
        if (c.tab != MNTAssetListViewController::kSourceVideos)
            tab(c.tab);
        // A swatch has no file, so its source stays empty and the checks on the library file are
        // skipped.
        std::string source = c.name.empty() ? "" : (c.tab == MNTAssetListViewController::kSourcePhotos ? pictures() : videos()) + "/" + c.name;
        uint64_t sourceSize = source.empty() ? 0 : *files::fileSize(source);
        if (c.name.empty())
            list->tapItem(0);
        else
            choose(c.name);
        ASSERT_EQ(list->selectedAssets().size(), 1u);
        ASSERT_TRUE(next());
        ASSERT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
        // The count carries over to the next pass, which again expects exactly 1.
        answers->finished = 0;
        auto clips = project->videoClips();
        ASSERT_EQ(clips.size(), 1u);
        auto clip = clips[0];
        const std::string path = clipPath(clip);
        ASSERT_TRUE(files::isRegularFile(path)) << path;
        // rfind with position 0 can match at the start alone, so this asks whether the path begins
        // with the project's folder.
        EXPECT_EQ(path.rfind(assetsFolder(), 0), 0u);
        EXPECT_EQ(clip->isCreatedFromImage(), c.fromImage);
        // The project is new, so its one clip has nothing before it.
        EXPECT_EQ(clip->startTime().seconds(), 0);
        EXPECT_TRUE(clip->thumbnailImage());
        auto size = movieSize(path);
        if (c.width > 0) {
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
        // A library file stays where it is, unchanged.
        if (!source.empty()) {
            ASSERT_TRUE(files::isRegularFile(source));
            EXPECT_EQ(*files::fileSize(source), sourceSize);
        }
        // An equal size stands for a plain copy; a transcode would hardly give the same number of
        // bytes.
        if (c.sameBytes)
            EXPECT_EQ(*files::fileSize(path), sourceSize);
        if (c.name == "wide.mov") {
            // Re-encoded within 1920 x 1080.
            EXPECT_LE(size.width, 1920);
            EXPECT_LE(size.height, 1080);
            // The lower bound shows that the movie was fitted closely to the limit: one pixel too
            // many must not cost much of the width.
            EXPECT_GT(size.width, 1900);
        }
        if (c.fromImage) {
            // Moved into the project: the temporary movie is gone.
            EXPECT_FALSE(files::exists(temporaryMovie("imageVideoTempFile")));
            EXPECT_NEAR(clip->asset()->duration().seconds(), 1.0, 0.05);
        }
        if (c.name == "turned.jpg") {
            // Upright: turned a quarter clockwise, so the red left half is on top.
            EXPECT_GT(size.height, size.width);
            // The longer side of a picture's movie is 1080. Stored as 160 x 90, the photo is 90 x
            // 160 once turned, so the height gets the 1080.
            EXPECT_EQ(std::max(size.width, size.height), 1080);
            auto frame = frameOf(path);
            ASSERT_TRUE(frame);
            // Sampled 4 pixels in from the edge and compared with wide margins, because both the
            // JPEG and the movie are lossy and the colours do not come back as exact 1 and 0.
            auto top = frame->unpremultipliedPixelAt(frame->pixelWidth() / 2, 4);
            auto bottom = frame->unpremultipliedPixelAt(frame->pixelWidth() / 2, frame->pixelHeight() - 4);
            ASSERT_TRUE(top && bottom);
            EXPECT_GT(top->r, 0.7);
            EXPECT_LT(top->b, 0.3);
            EXPECT_GT(bottom->b, 0.7);
        }
    }
}

TEST_F(ImportPipelineTest, ItemsChosenAcrossTabsBecomeClipsInChoosingOrderAndAFailedRunGoesOnWithTheRest) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/a.mov", { .seconds = 2 }));
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/c.mov", { .seconds = 1 }));
    // Twice as wide as high, so its movie has to be 1080 x 540, unlike the square one of a swatch.
    ASSERT_TRUE(testsupport::makeImage(pictures() + "/b.png", 200, 100, "green"));
    open();
    choose("a.mov");
    tab(MNTAssetListViewController::kSourcePhotos);
    choose("b.png");
    tab(MNTAssetListViewController::kSourceColors);
    list->tapItem(3);
    tab(MNTAssetListViewController::kSourceVideos);
    choose("c.mov");
    ASSERT_EQ(list->selectedAssets().size(), 4u);

    // The fourth item's file breaks after it was chosen: the run stops there.
    const std::string good = *files::readFile(videos() + "/c.mov");
    // Cut to 200 bytes only after all four were chosen, so the failure falls in the run and not in
    // the choosing.
    ASSERT_TRUE(files::writeFileAtomically(videos() + "/c.mov", good.substr(0, 200)).ok());
    // True here means the run ended with an error; the finished count below tells it from a
    // success.
    ASSERT_TRUE(next());
    EXPECT_EQ(answers->finished, 0);
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    auto clips = project->videoClips();
    // The failure does not undo what came before it: the three clips already made stay in the
    // project.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(files::lastComponent(clips[0]->assetURLString()).empty(), false);
    EXPECT_FALSE(clips[0]->isCreatedFromImage());
    EXPECT_TRUE(clips[1]->isCreatedFromImage());
    EXPECT_TRUE(clips[2]->isCreatedFromImage());
    // Each starts at the end of the one before.
    double end = 0;
    for (auto& clip : clips) {
        // The durations are summed as the clips are walked: 2 s, 1 s and 1 s give starts of 0, 2
        // and 3. The sum, 4, is kept as the place where the fourth clip has to start after the
        // second run.
        EXPECT_NEAR(clip->startTime().seconds(), end, 0.05);
        end += clip->asset()->duration().seconds();
    }
    EXPECT_NEAR(clips[0]->asset()->duration().seconds(), 2, 0.1);
    EXPECT_EQ(movieSize(clipPath(clips[1])), (foundation::Size { 1080, 540 }));
    EXPECT_EQ(movieSize(clipPath(clips[2])), (foundation::Size { 1080, 1080 }));
    // All four stay chosen, imported or not, so the next run itself has to know which ones are
    // already clips.
    EXPECT_EQ(list->selectedAssets().size(), 4u);
    // The screen goes on watching the library after a failed run, since the user is still on it;
    // the watching ends with the run that succeeds.
    EXPECT_TRUE(list->isObservingLibraryChanges());

    // Mended, NEXT adds only what is missing.
    ASSERT_TRUE(files::writeFileAtomically(videos() + "/c.mov", good).ok());
    ui::ProgressOverlay::dismiss();
    ASSERT_TRUE(next());
    EXPECT_EQ(answers->finished, 1);
    clips = project->videoClips();
    // Four and not seven: the three finished items are not imported a second time.
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_NEAR(clips[3]->startTime().seconds(), end, 0.05);
    // The mended file is copied whole, so nothing of the 200-byte version remains in the project.
    EXPECT_EQ(*files::fileSize(clipPath(clips[3])), good.size());
    EXPECT_FALSE(list->isObservingLibraryChanges());
}

TEST_F(ImportPipelineTest, BadFilesEndWithAnErrorAndLeaveNothingInTheAssets) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/clip.mov", { .seconds = 1 }));
    ASSERT_TRUE(files::writeFileAtomically(pictures() + "/photo.jpg", halvesJpeg(64, 32)).ok());
    // The good contents are kept in memory to restore both files before each pass.
    const std::string movie = *files::readFile(videos() + "/clip.mov");
    const std::string photo = *files::readFile(pictures() + "/photo.jpg");
    testsupport::TempDir scratch;
    ASSERT_TRUE(testsupport::makeAudio(scratch.file("sound.m4a"), 1));
    // Valid media with sound but no picture track. Written under a movie's name, it can be opened
    // and has to be refused for the missing track.
    const std::string soundOnly = *files::readFile(scratch.file("sound.m4a"));

    const std::string cannotLoad = "Video can't be loaded. Error: ";
    struct Case {
        std::string what;
        int tab;
        std::string name;
        std::string content;
        // Compared as a prefix, since the text after "Error: " comes from the failure itself and
        // is not fixed here.
        std::string message;  // the error's start
    };
    const Case cases[] = {
        { "zero-byte movie", MNTAssetListViewController::kSourceVideos, "clip.mov", "", cannotLoad },
        { "truncated movie", MNTAssetListViewController::kSourceVideos, "clip.mov", movie.substr(0, movie.size() / 3), cannotLoad },
        { "not a movie", MNTAssetListViewController::kSourceVideos, "clip.mov", "plain words, no media", cannotLoad },
        { "movie without a picture", MNTAssetListViewController::kSourceVideos, "clip.mov", soundOnly,
          MNTConstants::getLocalizedString("Asset does not have valid track") },
        { "zero-byte photo", MNTAssetListViewController::kSourcePhotos, "photo.jpg", "", MNTConstants::getLocalizedString("No Image Data Found!") },
        { "truncated photo", MNTAssetListViewController::kSourcePhotos, "photo.jpg", photo.substr(0, 40),
          MNTConstants::getLocalizedString("No Image Data Found!") },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are whole again while the screen lists them and the item is chosen; the bad
        // content replaces the chosen one just before NEXT. So the import itself has to find the
        // damage, not the list.
        ASSERT_TRUE(files::writeFileAtomically(videos() + "/clip.mov", movie).ok());
        ASSERT_TRUE(files::writeFileAtomically(pictures() + "/photo.jpg", photo).ok());
        reopenOnFreshProject();
        if (c.tab != MNTAssetListViewController::kSourceVideos)
            tab(c.tab);
        choose(c.name);
        ASSERT_EQ(list->selectedAssets().size(), 1u);
        const std::string folder = c.tab == MNTAssetListViewController::kSourcePhotos ? pictures() : videos();
        ASSERT_TRUE(files::writeFileAtomically(folder + "/" + c.name, c.content).ok());
        ASSERT_TRUE(next());
        // No pass may finish, so the count stays 0 throughout and is not reset.
        EXPECT_EQ(answers->finished, 0);
        EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
        EXPECT_EQ(ui::ProgressOverlay::status().rfind(c.message, 0), 0u) << ui::ProgressOverlay::status();
        EXPECT_EQ(project->videoClipCount(), 0);
        // Having no clip is not enough: a copy begun before the error must not stay behind as a
        // file without an owner.
        EXPECT_TRUE(assetFiles().empty());
    }
}

TEST_F(ImportPipelineTest, NextWithNothingChosenAsksForAPick) {
    open();
    sim->tapView(list->doneButton());
    // Checked right after the tap with no waiting, so the refusal has to come at once and without
    // starting a run.
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString("Pick at least one photo, video or color"));
    EXPECT_FALSE(list->isImporting());
}

TEST_F(ImportPipelineTest, AStockMovieIsRetimedAndAddedCountingOneOfOne) {
    open();
    tab(MNTAssetListViewController::kSourceStock);
    rest();
    // The stock tab shows a screen of its own over the list, and the test needs that object to
    // pass to the delegate call below.
    auto stock = std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(list->presentedViewController());
    ASSERT_TRUE(stock);
    // The download as the stock screen leaves it: above 1920 x 1080, so it is transcoded too.
    const std::string downloaded = temporaryMovie("downloadedTempFile");
    ASSERT_TRUE(testsupport::makeMovie(downloaded, { .width = 2560, .height = 1440, .seconds = 1, .audio = false }));
    // Called directly in place of a search and a download, so the test needs no network. The file
    // must already lie at the temporary path.
    list->pixabayVideoImportViewControllerFinishedPickingAssetsSelectedVideoURLString(*stock, downloaded);
    std::vector<std::string> statuses;
    bool started = false;
    ASSERT_TRUE(settle([&] {
        // The counter is on the overlay for a short time, so each poll records the text and the
        // check runs over the whole record afterwards.
        statuses.push_back(ui::ProgressOverlay::status());
        started |= list->isImporting();
        // An error counts as the end only after the run was seen working. Before that,
        // isImporting() is false simply because nothing has begun.
        return answers->finished == 1 || (started && ui::ProgressOverlay::isShowingError() && !list->isImporting());
    }, 120));
    ASSERT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
    EXPECT_FALSE(list->presentedViewController());
    // The transcode's counter has no selection to count: its one movie is "1 of 1".
    bool counted = false;
    for (auto& s : statuses)
        if (auto k = counter(s)) {
            EXPECT_EQ(*k, std::make_pair(1, 1)) << s;
            counted = true;
        }
    // Guards the loop above, which would pass without a single comparison if no counter had been
    // recorded.
    EXPECT_TRUE(counted);
    auto clips = project->videoClips();
    ASSERT_EQ(clips.size(), 1u);
    auto size = movieSize(clipPath(clips[0]));
    // Both sides shrink by the same factor, 0.75: 2560 x 1440 becomes exactly 1920 x 1080.
    EXPECT_EQ(size, (foundation::Size { 1920, 1080 }));
    // The download and the re-timed movie are ours: both are gone from the temporary folder.
    EXPECT_FALSE(files::exists(downloaded));
    EXPECT_FALSE(files::exists(temporaryMovie("tempFile")));
}

TEST_F(ImportPipelineTest, ALongRunImportsOneItemAtATimeWithNoProbeOnTheMainThread) {
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(testsupport::makeImage(pictures() + foundation::format("/p%02d.png", i), 48, 32, i % 2 ? "red" : "blue"));
        // Gives the pictures different modification times, one to ten days back, so no two of them
        // tie.
        ageFile(pictures() + foundation::format("/p%02d.png", i), i + 1);
    }
    open();
    tab(MNTAssetListViewController::kSourcePhotos);
    ASSERT_EQ(list->assetsFetchResults().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // Each tab lists its items anew, while the choice is kept across tabs. Going back and
        // forth gives the order photo, colour, photo, colour, which the sizes are checked against
        // at the end.
        tab(MNTAssetListViewController::kSourcePhotos);
        list->tapItem(i);
        tab(MNTAssetListViewController::kSourceColors);
        list->tapItem(i);
    }
    ASSERT_EQ(list->selectedAssets().size(), 20u);
    // The count belongs to the class and runs on across tests, so it is the difference that
    // matters, not the value.
    const int probesBefore = MNTAssetListViewController::mainThreadProbeCount();
    sim->tapView(list->doneButton());
    // While item k is in work, exactly the k - 1 before it are clips.
    bool overlapped = false;
    int highest = 0;
    ASSERT_TRUE(settle([&] {
        if (auto k = counter(ui::ProgressOverlay::status()); k && k->second == 20 && list->isImporting()) {
            int clips = project->videoClipCount();
            // With item 5 on the overlay, 4 clips are normal, and 5 are allowed for the moment
            // when the clip is added but the text has not moved on. Other numbers mean that items
            // ran side by side or out of step.
            overlapped |= clips != k->first - 1 && clips != k->first;
            highest = std::max(highest, k->first);
        }
        return answers->finished == 1 || (ui::ProgressOverlay::isShowingError() && !list->isImporting());
    }, 240));
    ASSERT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
    EXPECT_FALSE(overlapped);
    // Shows that polling did see the run advance; otherwise the overlap check could pass without
    // having looked at anything.
    EXPECT_GT(highest, 1);
    auto clips = project->videoClips();
    ASSERT_EQ(clips.size(), 20u);
    for (size_t i = 0; i < clips.size(); ++i) {
        // Photos and colours alternate as chosen: a 48 x 32 photo gives a 3:2 movie.
        auto size = movieSize(clipPath(clips[i]));
        // Odd places hold the swatches, whose movies are square; even ones hold the photos, which
        // are wider than high.
        EXPECT_EQ(size.width == size.height, i % 2 == 1) << i;
        if (i > 0)
            EXPECT_GT(clips[i]->startTime().seconds(), clips[i - 1]->startTime().seconds());
    }
    // Read after the whole run, so a single probe on the main thread for one of the twenty items
    // would show here.
    EXPECT_EQ(MNTAssetListViewController::mainThreadProbeCount(), probesBefore);
}

}  // namespace
