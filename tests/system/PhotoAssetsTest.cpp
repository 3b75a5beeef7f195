// Browsing the photo library folders: what lists, in which order, with which facts.
#include <gtest/gtest.h>

#include <unistd.h>

#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"
#include "system/PhotoAssets.hpp"
#include "system/PhotoLibrary.hpp"

namespace files = foundation::files;

namespace {

// A generated movie with a creation time tag (and a rotation when asked).
bool datedMovie(const testsupport::TempDir& dir, const std::string& out, const std::string& when, int rotation) {
    testsupport::MovieOptions o;
    o.seconds = 1;
    o.rotation = rotation;
    o.audio = false;
    // The untagged movie goes to the top of the temporary folder, outside Pictures and Videos, so
    // the index never lists it. For "Videos/old.mov" it is "raw-old.mov".
    const std::string raw = dir.file("raw-" + files::lastComponent(out));
    if (!testsupport::makeMovie(raw, o))
        return false;
    // Streams are copied without re-encoding, so only the container and its tags are rewritten.
    // The input's own tags are carried over first and creation_time is set on top. Exit code 0 is
    // the only success.
    return testsupport::run({ "ffmpeg", "-v", "error", "-y", "-i", raw, "-c", "copy", "-map_metadata", "0", "-metadata", "creation_time=" + when, out }) == 0;
}

}  // namespace

TEST(PhotoAssets, MediaTypesByName) {
    struct Case {
        std::string name;
        int type;
    };
    // Mixed-case extensions must match as well, and a name without an extension is Unknown rather
    // than an error.
    for (const Case& c : std::vector<Case> {
             { "a.JPG", sys::PhotoAssetMediaTypeImage }, { "b.png", sys::PhotoAssetMediaTypeImage }, { "c.HEIC", sys::PhotoAssetMediaTypeImage },
             { "d.mov", sys::PhotoAssetMediaTypeVideo }, { "x.3GP", sys::PhotoAssetMediaTypeVideo }, { "e.mp4", sys::PhotoAssetMediaTypeVideo },
             { "notes.txt", sys::PhotoAssetMediaTypeUnknown }, { "noext", sys::PhotoAssetMediaTypeUnknown },
         })
        EXPECT_EQ(sys::photoAssetMediaTypeForName(c.name), c.type) << c.name;
}

TEST(PhotoAssets, ListsImagesAndMoviesNewestFirstInsideTheirFolders) {
    testsupport::TempDir dir;
    // A separate temporary folder outside both roots, which only the links made below lead to.
    testsupport::TempDir elsewhere;
    const std::string pictures = dir.file("Pictures");
    const std::string videos = dir.file("Videos");
    // Pictures does not exist yet, so this one call has to create it together with Trip.
    ASSERT_TRUE(files::createDirectory(pictures + "/Trip").ok());
    ASSERT_TRUE(files::createDirectory(videos).ok());
    ASSERT_TRUE(datedMovie(dir, videos + "/old.mov", "2020-03-01T10:00:00Z", 90));
    ASSERT_TRUE(datedMovie(dir, videos + "/newer.mp4", "2023-06-01T10:00:00Z", 0));
    ASSERT_TRUE(testsupport::makeImage(pictures + "/Trip/beach.png", 40, 30, "red"));
    ASSERT_TRUE(testsupport::makeImage(pictures + "/.hidden.png", 40, 30, "red"));
    ASSERT_TRUE(testsupport::makeImage(elsewhere.file("secret.png"), 40, 30, "red"));
    ASSERT_TRUE(files::writeFileAtomically(pictures + "/notes.txt", "text").ok());
    // A file of zero bytes is still listed by its name; its size is then reported as 0.
    ASSERT_TRUE(files::writeFileAtomically(pictures + "/empty.jpg", "").ok());
    ASSERT_EQ(::symlink(elsewhere.file("secret.png").c_str(), (pictures + "/outside.png").c_str()), 0);
    // This link ends inside the root, so it counts as a picture of its own beside the file it
    // points to.
    ASSERT_EQ(::symlink((pictures + "/Trip/beach.png").c_str(), (pictures + "/again.png").c_str()), 0);
    // A linked folder must not be entered, or elsewhere's secret.png would turn up below
    // linked-folder.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (pictures + "/linked-folder").c_str()), 0);

    sys::PhotoAssetIndex index;
    const std::vector<std::string> roots { pictures, videos };
    auto movies = index.fetchAssets(roots, sys::PhotoAssetMediaTypeVideo);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(movies.size(), 2u);
    EXPECT_EQ(movies[0]->relativePath, "newer.mp4");
    EXPECT_EQ(movies[1]->relativePath, "old.mov");
    EXPECT_EQ(movies[1]->pixelWidth, 90);  // 160 x 90 turned a quarter
    EXPECT_EQ(movies[1]->pixelHeight, 160);
    EXPECT_NEAR(movies[1]->duration, 1.0, 0.1);
    EXPECT_EQ(movies[1]->mediaType, sys::PhotoAssetMediaTypeVideo);
    EXPECT_EQ(movies[1]->localIdentifier, files::join(movies[1]->root, "old.mov"));

    auto images = index.fetchAssets(roots, sys::PhotoAssetMediaTypeImage);
    std::vector<std::string> names;
    for (auto& a : images)
        names.push_back(a->relativePath);
    // The pictures are written moments apart, so the test sorts by name instead of relying on
    // their order. Capitals sort first, which puts "Trip/beach.png" ahead of "again.png".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Trip/beach.png", "again.png", "empty.jpg" }));
    for (auto& a : images) {
        // again.png reports 40 too: the facts are read through the link.
        EXPECT_EQ(a->pixelWidth, a->relativePath == "empty.jpg" ? 0 : 40) << a->relativePath;
        EXPECT_EQ(a->mediaSubtypes, 0);
    }

    // Today's files come before the dated movies.
    auto all = index.fetchAssets(roots, sys::PhotoAssetMediaTypeUnknown);
    // Unknown means no filter here: three pictures and two movies make five. notes.txt stays out
    // although its own type is Unknown.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3]->relativePath, "newer.mp4");
    EXPECT_EQ(all[4]->relativePath, "old.mov");

    EXPECT_TRUE(index.assetForPath(roots, pictures + "/Trip/beach.png"));
    EXPECT_FALSE(index.assetForPath(roots, elsewhere.file("secret.png")));
    // The path lies below Pictures by name, but its target does not, and the target decides.
    EXPECT_FALSE(index.assetForPath(roots, pictures + "/outside.png"));
    EXPECT_FALSE(index.assetForPath(roots, pictures + "/notes.txt"));
}

TEST(PhotoAssets, AFolderTheUserOpenedJoinsTheLibrary) {
    testsupport::TempDir dir;
    testsupport::TempDir opened;
    ASSERT_TRUE(testsupport::makeImage(opened.file("found.jpg"), 32, 24, "blue"));
    sys::PhotoLibrary library(dir.file("Pictures"), dir.file("Videos"));
    // The test has created neither folder at this point; the listing must simply be empty.
    EXPECT_TRUE(library.fetchAssetsWithMediaType(sys::PhotoAssetMediaTypeUnknown).empty());
    EXPECT_FALSE(library.assetForPath(opened.file("found.jpg")));
    library.addFolder(opened.path());
    // Adding the same folder again must change nothing: two folders from the constructor plus one
    // opened folder give three roots, and the picture is listed once.
    library.addFolder(opened.path());
    EXPECT_EQ(library.roots().size(), 3u);
    auto assets = library.fetchAssetsWithMediaType(sys::PhotoAssetMediaTypeImage);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->pixelWidth, 32);
    EXPECT_EQ(assets[0]->pixelHeight, 24);
    auto picked = library.assetForPath(opened.file("found.jpg"));
    ASSERT_TRUE(picked);
    // Looking up a path and listing the folder must give the same identifier, so that a picked
    // file can be matched to its entry in a listing.
    EXPECT_EQ(picked->localIdentifier, assets[0]->localIdentifier);
}
