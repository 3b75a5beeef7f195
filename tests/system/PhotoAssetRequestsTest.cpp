// Requests for library assets' data: the local library on its folders, and the cloud double the
// import tests use (downloads from the local server with progress, cancel, composed videos and
// failures).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Files.hpp"
#include "support/FakeCloudPhotoLibrary.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/Permissions.hpp"
#include "system/PhotoAssetRequests.hpp"
#include "system/PhotoLibrary.hpp"

namespace files = foundation::files;
using sys::PhotoAssetRequestInfo;
using sys::PhotoVideoAsset;

namespace {

// JPEG bytes with an EXIF block holding the orientation, in either byte order, after the SOI.
std::string withExifOrientation(const std::string& jpeg, int orientation, bool bigEndian = true) {
    // Writes two bytes in the chosen order: 6 becomes 00 06 in big-endian and 06 00 in
    // little-endian.
    auto u16 = [&](int v) {
        return bigEndian ? std::string { char((v >> 8) & 0xff), char(v & 0xff) } : std::string { char(v & 0xff), char((v >> 8) & 0xff) };
    };
    // Built from two halves, the high one first in big-endian: 8 becomes 00 00 00 08, or 08 00 00
    // 00 the other way round.
    auto u32 = [&](uint32_t v) { return bigEndian ? u16(int(v >> 16)) + u16(int(v & 0xffff)) : u16(int(v & 0xffff)) + u16(int(v >> 16)); };
    // The TIFF header is a byte order mark, the number 42 and the offset of the first directory.
    // Offsets count from this mark, and the header is 2 + 2 + 4 = 8 bytes long, so the directory
    // follows directly.
    std::string tiff = std::string(bigEndian ? "MM" : "II") + u16(42) + u32(8);
    // A first unrelated entry (ImageWidth), then the orientation.
    tiff += u16(2);
    // An entry has 12 bytes: tag, type (3 is a 16-bit number), count and a four byte value field.
    // A 16-bit value fills the first half of that field, so two zero bytes pad it.
    tiff += u16(0x0100) + u16(3) + u32(1) + u16(640) + u16(0);
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
    // A next-directory offset of zero ends the chain.
    tiff += u32(0);
    // The length of 6 keeps the two zero bytes that belong to the EXIF signature.
    std::string body = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. Here the TIFF part is 8 +
    // 2 + 24 + 4 = 38 bytes, the body 44 and the length 46.
    size_t length = body.size() + 2;
    // The segment length is big-endian in JPEG whatever order the TIFF part uses, so it does not
    // go through u16.
    std::string app1 = std::string { char(0xFF), char(0xE1), char((length >> 8) & 0xff), char(length & 0xff) } + body;
    // The first two bytes are the start marker, and the new segment goes right behind them. The
    // input needs at least those two bytes, because substr(2) throws on anything shorter.
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// A photo library over two fresh folders, with the request object on top. Members are initialised
// in the order of declaration, so dir has to stay ahead of the paths built from it.
struct Library {
    testsupport::TempDir dir;
    std::string pictures = dir.file("Pictures");
    std::string videos = dir.file("Videos");
    std::shared_ptr<sys::PhotoLibrary> library;
    std::shared_ptr<sys::LibraryAssetRequests> requests;
    Library() {
        // The folders are made first, so the library never starts on missing ones.
        EXPECT_TRUE(files::createDirectory(pictures).ok());
        EXPECT_TRUE(files::createDirectory(videos).ok());
        library = std::make_shared<sys::PhotoLibrary>(pictures, videos);
        requests = std::make_shared<sys::LibraryAssetRequests>(library);
    }
    // A path the library does not know is recorded as a failure and gives an empty asset, so the
    // test carries on without dereferencing nothing.
    sys::PhotoAsset asset(const std::string& path) {
        auto a = library->assetForPath(path);
        EXPECT_TRUE(a) << path;
        return a ? *a : sys::PhotoAsset {};
    }
};

// Gives false when the time runs out. Callers have to use the result, or they would go on to check
// answers that never came.
[[nodiscard]] bool waitUntil(const std::function<bool()>& done, double seconds) {
    return foundation::dispatch::runMainLoopUntil(done, seconds);
}

// Collects one request's answer. The handler keeps a pointer to this object, so it must stay in
// place until the answer has arrived and must not be shared by two requests whose answers are told
// apart.
template <class T>
struct Answer {
    std::atomic<int> calls { 0 };
    std::optional<T> value;
    PhotoAssetRequestInfo info;
    bool onMain { false };
    auto handler() {
        return [this](const std::optional<T>& v, const PhotoAssetRequestInfo& i) {
            value = v;
            info = i;
            onMain = foundation::dispatch::isMainThread();
            // Counted last, so a waiter that sees a call also finds the value, the info and the
            // thread already stored.
            ++calls;
        };
    }
};

}  // namespace

TEST(PhotoAssetRequests, ExifOrientationOfJpegBytes) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::makeImage(dir.file("plain.jpg"), 16, 8, "red"));
    ASSERT_TRUE(testsupport::makeImage(dir.file("plain.png"), 16, 8, "red"));
    const std::string jpeg = files::readFile(dir.file("plain.jpg")).value();
    const std::string png = files::readFile(dir.file("plain.png")).value();
    struct Case {
        std::string name;
        std::string bytes;
        int exif;
        int code;  // the platform's orientation code
    };
    // Twenty bytes are the start marker (2), the segment marker and length (4), the EXIF signature
    // (6) and the TIFF header (8). The cut falls just before the directory, so the header looks
    // valid but points past the end.
    std::string truncated = withExifOrientation(jpeg, 6).substr(0, 20);
    for (const Case& c : std::vector<Case> {
             { "no EXIF", jpeg, 1, 0 },
             { "up", withExifOrientation(jpeg, 1), 1, 0 },
             { "up mirrored", withExifOrientation(jpeg, 2), 2, 4 },
             { "down", withExifOrientation(jpeg, 3), 3, 1 },
             { "down mirrored", withExifOrientation(jpeg, 4), 4, 5 },
             { "left mirrored", withExifOrientation(jpeg, 5), 5, 6 },
             { "right (a phone held upright)", withExifOrientation(jpeg, 6), 6, 3 },
             { "right, little-endian", withExifOrientation(jpeg, 6, false), 6, 3 },
             { "right mirrored", withExifOrientation(jpeg, 7), 7, 7 },
             { "left", withExifOrientation(jpeg, 8), 8, 2 },
             { "out of range", withExifOrientation(jpeg, 9), 1, 0 },
             { "cut inside the EXIF block", truncated, 1, 0 },
             { "PNG", png, 1, 0 },
             { "empty", "", 1, 0 },
         }) {
        // Checked in two steps: bytes to an EXIF value from 1 to 8, then that value to the
        // platform's code. Bytes without a usable orientation count as 1, upright, so 9 gives 1
        // and then 0, while 6 gives 6 and then 3.
        int exif = sys::exifOrientationOfImageData(c.bytes);
        EXPECT_EQ(exif, c.exif) << c.name;
        EXPECT_EQ(sys::imageOrientationForExif(exif), c.code) << c.name;
    }
}

TEST(PhotoAssetRequests, LocalFilesAnswerOnTheMainQueueWithoutNetworkOrProgress) {
    Library lib;
    ASSERT_TRUE(testsupport::makeImage(lib.pictures + "/raw.jpg", 32, 24, "blue"));
    // Orientation 6 is written into the bytes here and has to come back as code 3 in the answer's
    // info.
    const std::string photoBytes = withExifOrientation(files::readFile(lib.pictures + "/raw.jpg").value(), 6);
    ASSERT_TRUE(files::writeFileAtomically(lib.pictures + "/phone.jpg", photoBytes).ok());
    testsupport::MovieOptions o;
    o.seconds = 1;
    ASSERT_TRUE(testsupport::makeMovie(lib.videos + "/clip.mov", o));

    // Atomic because progress handlers may run away from the main thread, as the cloud downloads
    // further down do.
    std::atomic<int> progressCalls { 0 };
    sys::PhotoAssetRequestOptions options;
    options.networkAccessAllowed = true;  // never needed for local files
    options.progressHandler = [&](double, bool&) { ++progressCalls; };

    Answer<std::string> image;
    auto imageID = lib.requests->requestImageData(lib.asset(lib.pictures + "/phone.jpg"), options, image.handler());
    EXPECT_EQ(image.calls, 0);  // never inside the call
    Answer<PhotoVideoAsset> movie;
    auto movieID = lib.requests->requestVideo(lib.asset(lib.videos + "/clip.mov"), options, movie.handler());
    Answer<PhotoVideoAsset> photoAsVideo;
    // Asks for the video of a still picture, a mismatch that is answered and not ignored.
    lib.requests->requestVideo(lib.asset(lib.pictures + "/phone.jpg"), options, photoAsVideo.handler());
    EXPECT_NE(imageID, sys::kInvalidPhotoAssetRequestID);
    // Image and video requests draw on the same ids, so either kind can be cancelled by id alone.
    EXPECT_NE(imageID, movieID);

    ASSERT_TRUE(waitUntil([&] { return image.calls && movie.calls && photoAsVideo.calls; }, 10));
    ASSERT_TRUE(image.value);
    // The file's bytes come back unchanged, with the EXIF block still in them; the orientation is
    // reported beside them and not applied.
    EXPECT_EQ(*image.value, photoBytes);
    EXPECT_EQ(image.info.orientation, 3);
    EXPECT_FALSE(image.info.inCloud || image.info.cancelled || image.info.error);
    EXPECT_TRUE(image.onMain);

    ASSERT_TRUE(movie.value);
    EXPECT_FALSE(movie.value->isComposed());
    EXPECT_EQ(movie.value->path, lib.videos + "/clip.mov");
    EXPECT_FALSE(movie.info.error);
    EXPECT_TRUE(movie.onMain);

    // No video and no error: asking a picture for its video counts as an empty answer and not as a
    // failure.
    EXPECT_FALSE(photoAsVideo.value);
    EXPECT_FALSE(photoAsVideo.info.error);
    EXPECT_EQ(progressCalls, 0);
    // Three requests and three calls in total, so none was answered twice.
    EXPECT_EQ(image.calls + movie.calls + photoAsVideo.calls, 3);
}

TEST(PhotoAssetRequests, LocalFilesThatAreGoneOrNotLibraryFilesAreErrors) {
    Library lib;
    testsupport::TempDir elsewhere;
    ASSERT_TRUE(testsupport::makeImage(lib.pictures + "/gone.png", 8, 8, "red"));
    ASSERT_TRUE(testsupport::makeImage(elsewhere.file("outside.png"), 8, 8, "red"));
    testsupport::MovieOptions o;
    o.seconds = 1;
    ASSERT_TRUE(testsupport::makeMovie(lib.videos + "/clip.mov", o));
    // Looked up while the file still exists, since the library could not give an asset for it
    // afterwards.
    auto gone = lib.asset(lib.pictures + "/gone.png");
    ASSERT_TRUE(files::removeItem(lib.pictures + "/gone.png").ok());
    // A copy of a real asset whose path now leads to an existing image outside both folders. The
    // error therefore has to come from the path not belonging to the library, not from a missing
    // file.
    sys::PhotoAsset outside = gone;
    outside.path = elsewhere.file("outside.png");

    struct Case {
        std::string name;
        sys::PhotoAsset asset;
        bool video;
    };
    for (const Case& c : std::vector<Case> {
             { "deleted after listing", gone, false },
             { "outside every folder", outside, false },
             { "a movie asked for as a picture", lib.asset(lib.videos + "/clip.mov"), false },
         }) {
        Answer<std::string> a;
        lib.requests->requestImageData(c.asset, {}, a.handler());
        ASSERT_TRUE(testsupport::waitFor(a.calls, 10)) << c.name;
        EXPECT_FALSE(a.value) << c.name;
        ASSERT_TRUE(a.info.error) << c.name;
        EXPECT_EQ(a.info.error->domain, foundation::kPOSIXErrorDomain) << c.name;
        // All three rows end in the same code, also the movie that does exist but is not a
        // picture.
        EXPECT_EQ(a.info.error->code, ENOENT) << c.name;
    }
    // Handled apart from the table because a video answer has another type. The asset is again
    // taken before its file goes.
    auto goneMovie = lib.asset(lib.videos + "/clip.mov");
    ASSERT_TRUE(files::removeItem(lib.videos + "/clip.mov").ok());
    Answer<PhotoVideoAsset> v;
    lib.requests->requestVideo(goneMovie, {}, v.handler());
    ASSERT_TRUE(testsupport::waitFor(v.calls, 10));
    EXPECT_FALSE(v.value);
    ASSERT_TRUE(v.info.error);
    EXPECT_EQ(v.info.error->code, ENOENT);
}

TEST(PhotoAssetRequests, ACancelledLocalRequestAnswersCancelledOnce) {
    Library lib;
    ASSERT_TRUE(testsupport::makeImage(lib.pictures + "/a.png", 8, 8, "red"));
    Answer<std::string> a;
    auto id = lib.requests->requestImageData(lib.asset(lib.pictures + "/a.png"), {}, a.handler());
    // The main loop has not run since the request, so its answer cannot have been delivered yet
    // and the cancel is certain to come first.
    lib.requests->cancelRequest(id);
    lib.requests->cancelRequest(id + 1000);  // unknown: ignored
    ASSERT_TRUE(testsupport::waitFor(a.calls, 10));
    EXPECT_TRUE(a.info.cancelled);
    EXPECT_FALSE(a.value);
    EXPECT_FALSE(a.info.error);
    // Runs the main loop a little longer, so a late second answer would show up in the count.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(a.calls, 1);
    lib.requests->cancelRequest(id);  // finished: ignored
}

namespace {

// A cloud library whose items are served by a local server. One default reply serves both
// addresses, so photo and movie downloads deliver the same bytes.
struct Cloud {
    testsupport::TempDir dir;
    testsupport::LocalHttpServer server;
    std::shared_ptr<testsupport::FakeCloudPhotoLibrary> library = std::make_shared<testsupport::FakeCloudPhotoLibrary>(dir.path());
    std::string body = std::string(64 * 1024, 'x');
    // The delay sets how long a download lasts: 65,536 bytes in chunks of 4096 make 16 chunks,
    // about 0.3 seconds in all at 0.02 and about 1.6 seconds at 0.1.
    Cloud(double chunkDelay = 0.02) {
        // The letters repeat every 23 bytes, which does not divide the chunk size (4096 leaves 2),
        // so swapped or missing chunks change the content.
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char('a' + i % 23);
        testsupport::ScriptedReply reply;
        reply.body = body;
        reply.contentType = "application/octet-stream";
        reply.chunkBytes = 4096;
        reply.chunkDelaySeconds = chunkDelay;
        server.setDefaultReply(reply);
        library->addCloudItem("cloud/photo.jpg", server.baseURL() + "/photo");
        library->addCloudItem("cloud/movie.mov", server.baseURL() + "/movie");
    }
    // Fills in only the identifier and the type, which is what these cloud requests go by; there
    // is no local path.
    static sys::PhotoAsset asset(const std::string& id, int type) {
        sys::PhotoAsset a;
        a.localIdentifier = id;
        a.mediaType = type;
        return a;
    }
};

}  // namespace

TEST(FakeCloudPhotoLibrary, CloudItemsSayInCloudThenDownloadWithRisingProgress) {
    Cloud cloud;
    auto photo = Cloud::asset("cloud/photo.jpg", sys::PhotoAssetMediaTypeImage);
    auto movie = Cloud::asset("cloud/movie.mov", sys::PhotoAssetMediaTypeVideo);

    Answer<std::string> probe;
    // Default options do not allow network access, so the answer only says that the item is in the
    // cloud, and the server must see no request.
    cloud.library->requestImageData(photo, {}, probe.handler());
    ASSERT_TRUE(testsupport::waitFor(probe.calls, 10));
    EXPECT_TRUE(probe.info.inCloud);
    EXPECT_FALSE(probe.value || probe.info.error);
    EXPECT_EQ(cloud.server.requestCount(), 0u);

    // Guards the list and the flag, because both downloads report into them from outside the main
    // thread.
    std::mutex mutex;
    std::vector<double> reports;
    bool progressOnMain = false;
    sys::PhotoAssetRequestOptions options;
    options.networkAccessAllowed = true;
    options.progressHandler = [&](double p, bool&) {
        std::lock_guard lock(mutex);
        reports.push_back(p);
        // Once true it stays true, so a single report on the main thread is enough to fail the
        // check below.
        progressOnMain = progressOnMain || foundation::dispatch::isMainThread();
    };
    Answer<std::string> image;
    cloud.library->requestImageData(photo, options, image.handler());
    Answer<PhotoVideoAsset> video;
    cloud.library->requestVideo(movie, options, video.handler());
    ASSERT_TRUE(waitUntil([&] { return image.calls && video.calls; }, 20));

    ASSERT_TRUE(image.value);
    EXPECT_EQ(*image.value, cloud.body);
    EXPECT_TRUE(image.onMain);
    ASSERT_TRUE(video.value);
    EXPECT_FALSE(video.value->isComposed());
    // A failed read turns into an empty string and so fails the comparison without throwing.
    EXPECT_EQ(files::readFile(video.value->path).valueOr(""), cloud.body);
    // Only the two downloads count; the probe without network access does not.
    EXPECT_EQ(cloud.library->networkRequestCount(), 2);
    std::lock_guard lock(mutex);
    EXPECT_FALSE(progressOnMain);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_GT(reports.front(), -1e-9);
    // The reports of two downloads are mixed in one list, so the last one need not be the highest.
    // The test looks for the maximum.
    EXPECT_DOUBLE_EQ(*std::max_element(reports.begin(), reports.end()), 1.0);
}

TEST(FakeCloudPhotoLibrary, ADownloadStopsFromItsProgressOrByCancel) {
    for (bool byProgress : { true, false }) {
        // Slower chunks stretch the download to about 1.6 seconds, which leaves time to stop it
        // halfway. A new library each round also starts the count of cancelled downloads at zero.
        Cloud cloud(0.1);
        std::atomic<int> reports { 0 };
        sys::PhotoAssetRequestOptions options;
        options.networkAccessAllowed = true;
        // Setting stop from inside the handler ends the download just as cancelRequest does, and
        // both ways must give the same answer.
        options.progressHandler = [&](double, bool& stop) {
            ++reports;
            if (byProgress)
                stop = true;
        };
        Answer<PhotoVideoAsset> video;
        auto id = cloud.library->requestVideo(Cloud::asset("cloud/movie.mov", sys::PhotoAssetMediaTypeVideo), options, video.handler());
        if (!byProgress) {
            // Waits for a first report, so that a running download is cancelled and not one that
            // has yet to start.
            ASSERT_TRUE(waitUntil([&] { return reports.load() > 0; }, 10));
            cloud.library->cancelRequest(id);
        }
        ASSERT_TRUE(testsupport::waitFor(video.calls, 10)) << byProgress;
        EXPECT_TRUE(video.info.cancelled) << byProgress;
        EXPECT_FALSE(video.value) << byProgress;
        EXPECT_EQ(cloud.library->cancelledDownloadCount(), 1) << byProgress;
        foundation::dispatch::runMainLoopUntil([] { return false; }, 0.3);
        EXPECT_EQ(video.calls, 1) << byProgress;
    }
}

TEST(FakeCloudPhotoLibrary, ComposedVideosAndFailingDownloads) {
    Cloud cloud;
    sys::ComposedVideo slowMotion;
    // One second of source is stretched over four seconds, a quarter of normal speed. The duration
    // counts the stretched time, hence 4.0 below.
    slowMotion.segments.push_back({ "/movies/a.mov", foundation::TimeRange::make(foundation::Time::zero(), foundation::Time::make(1, 1)),
                                    foundation::Time::make(4, 1) });
    cloud.library->addComposedVideo("cloud/slomo.mov", slowMotion);
    Answer<PhotoVideoAsset> composed;
    // Default options are enough, since a composed video is answered without network access.
    cloud.library->requestVideo(Cloud::asset("cloud/slomo.mov", sys::PhotoAssetMediaTypeVideo), {}, composed.handler());
    ASSERT_TRUE(testsupport::waitFor(composed.calls, 10));
    ASSERT_TRUE(composed.value);
    ASSERT_TRUE(composed.value->isComposed());
    EXPECT_EQ(composed.value->composition.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(composed.value->composition.duration().seconds(), 4.0);

    cloud.library->addFailingItem("cloud/full.mov", testsupport::FakeCloudPhotoLibrary::lowDiskError());
    cloud.library->addFailingItem("cloud/offline.mov", testsupport::FakeCloudPhotoLibrary::connectionError());
    cloud.library->addCloudItem("cloud/broken.mov", cloud.server.baseURL() + "/broken");
    cloud.library->addCloudItem("cloud/broken.jpg", cloud.server.baseURL() + "/broken");
    testsupport::ScriptedReply refused;
    refused.status = 500;
    refused.body = "server error";
    // Only the /broken address fails; any other path still gets the full body.
    cloud.server.setHandler([&](const testsupport::RecordedRequest& r) {
        if (r.target == "/broken")
            return refused;
        testsupport::ScriptedReply ok;
        ok.body = cloud.body;
        return ok;
    });
    struct Case {
        std::string id;
        long code;
        // Empty means that the row does not check the underlying error, not that there must be
        // none.
        std::optional<long> underlyingCode;
    };
    for (const Case& c : std::vector<Case> {
             { "cloud/full.mov", 256, std::nullopt },
             { "cloud/offline.mov", testsupport::FakeCloudPhotoLibrary::kDownloadFailedCode, 3 },
             { "cloud/broken.mov", testsupport::FakeCloudPhotoLibrary::kDownloadFailedCode, std::nullopt },
             { "cloud/broken.jpg", testsupport::FakeCloudPhotoLibrary::kDownloadFailedCode, std::nullopt },
         }) {
        // The extension alone decides which kind of request the row uses.
        const bool photo = c.id.ends_with(".jpg");
        auto asset = Cloud::asset(c.id, photo ? sys::PhotoAssetMediaTypeImage : sys::PhotoAssetMediaTypeVideo);
        // Asks without and then with network access; the answer's data, if any, and its info.
        auto ask = [&](bool network, bool& gotData, PhotoAssetRequestInfo& info) {
            sys::PhotoAssetRequestOptions options;
            options.networkAccessAllowed = network;
            std::atomic<int> calls { 0 };
            // Image and video answers differ in type, so each is reduced to whether it held data,
            // plus its info.
            auto note = [&](bool data, const PhotoAssetRequestInfo& i) {
                gotData = data;
                info = i;
                ++calls;
            };
            if (photo)
                cloud.library->requestImageData(asset, options, [&](const auto& v, const auto& i) { note(v.has_value(), i); });
            else
                cloud.library->requestVideo(asset, options, [&](const auto& v, const auto& i) { note(v.has_value(), i); });
            return testsupport::waitFor(calls, 10);
        };
        // Starts as true, so the final check passes only if an answer really reported no data.
        bool gotData = true;
        PhotoAssetRequestInfo info;
        // Without network access even an item that is bound to fail just says that it is in the
        // cloud. Its error appears only once the download is allowed.
        ASSERT_TRUE(ask(false, gotData, info)) << c.id;
        EXPECT_TRUE(info.inCloud) << c.id;
        ASSERT_TRUE(ask(true, gotData, info)) << c.id;
        EXPECT_FALSE(gotData) << c.id;
        EXPECT_FALSE(info.cancelled) << c.id;
        ASSERT_TRUE(info.error) << c.id;
        EXPECT_EQ(info.error->domain, testsupport::FakeCloudPhotoLibrary::kErrorDomain) << c.id;
        EXPECT_EQ(info.error->code, c.code) << c.id;
        if (c.underlyingCode) {
            // Asserted before the next line, because that line dereferences the underlying error.
            ASSERT_TRUE(info.error->underlying) << c.id;
            EXPECT_EQ(info.error->underlying->code, *c.underlyingCode) << c.id;
        }
    }
}

TEST(PhotoLibraryAccess, AuthorisedWhenTheFoldersCanBeListed) {
    testsupport::TempDir dir;
    const std::string readable = dir.file("Pictures");
    const std::string locked = dir.file("Locked");
    const std::string plainFile = dir.file("Videos");
    ASSERT_TRUE(files::createDirectory(readable).ok());
    ASSERT_TRUE(files::createDirectory(locked).ok());
    // Mode 0 takes away the right to list the folder, even for its owner. It is given back after
    // the loop.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    ASSERT_TRUE(files::writeFileAtomically(plainFile, "not a folder").ok());
    using sys::permissions::AuthorizationStatus;
    struct Case {
        std::string name;
        std::vector<std::string> folders;
        AuthorizationStatus status;
        bool needsRights;  // root lists any folder
    };
    // A single folder that exists but cannot be listed is enough for Denied, whether it comes
    // first or last. A folder that does not exist yet does not count against the access.
    for (const Case& c : std::vector<Case> {
             { "readable", { readable }, AuthorizationStatus::Authorized, false },
             { "not made yet", { readable, dir.file("Missing") }, AuthorizationStatus::Authorized, false },
             { "a plain file", { readable, plainFile }, AuthorizationStatus::Denied, false },
             { "no rights", { locked, readable }, AuthorizationStatus::Denied, true },
         }) {
        // The mode does not hold root back, so the row would give Authorized there and is left
        // out.
        if (c.needsRights && ::geteuid() == 0)
            continue;
        EXPECT_EQ(sys::permissions::photoLibraryStatusForFolders(c.folders), c.status) << c.name;
    }
    ::chmod(locked.c_str(), 0700);
    // A test's answer wins over the folders.
    for (auto s : { AuthorizationStatus::Denied, AuthorizationStatus::Restricted, AuthorizationStatus::NotDetermined }) {
        sys::permissions::setPhotoLibraryStatusForTesting(s);
        EXPECT_EQ(sys::permissions::photoLibraryStatus(), s);
    }
    // Removes the override, which is shared by the whole process; otherwise later tests would
    // still see NotDetermined.
    sys::permissions::setPhotoLibraryStatusForTesting(std::nullopt);
}
