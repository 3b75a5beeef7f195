/*
 * Serves image and video requests by running the file work on a worker queue and passing the
 * outcome to the handler on the main queue. Each request gets a process-wide identifier and a
 * shared cancel flag, kept in a map inside the State until the answer is delivered. Image requests
 * also search the bytes they read for a JPEG's EXIF orientation and turn it into the platform's
 * code. Expected failures travel in the info's error, with the data left empty.
 */
#include "system/PhotoAssetRequests.hpp"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "foundation/Dispatch.hpp"
#include "system/PhotoLibrary.hpp"

namespace sys {

namespace {

std::mutex g_sharedMutex;
std::shared_ptr<PhotoAssetRequests> g_shared;
std::atomic<PhotoAssetRequestID> g_nextID { 1 };

// Hands out 1, 2, 3 and so on. The atomic add wraps without undefined behaviour, so after
// 2147483647 the next value is negative; that caller gets 1 and the counter goes on from 2. Zero
// and negative values are never returned, which keeps kInvalidPhotoAssetRequestID free.
PhotoAssetRequestID takeRequestID() {
    PhotoAssetRequestID id = g_nextID.fetch_add(1);
    if (id <= 0) {  // wrapped: start again at 1
        g_nextID = 2;
        id = 1;
    }
    return id;
}

// Joins up to four bytes, most significant first: 01 12 read as big-endian and 12 01 read as
// little-endian both give 0x0112. It checks no bounds, so the caller must make sure that at +
// bytes lies within d.
uint32_t readUnsigned(const std::string& d, size_t at, int bytes, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        uint32_t b = static_cast<uint8_t>(d[at + (bigEndian ? i : bytes - 1 - i)]);
        v = (v << 8) | b;
    }
    return v;
}

// The orientation entry of IFD0 in the TIFF block [start, start + size) of an APP1 segment.
int orientationInTiff(const std::string& d, size_t start, size_t size) {
    if (size < 8)
        return 1;
    bool big;
    if (d.compare(start, 2, "MM") == 0)
        big = true;
    else if (d.compare(start, 2, "II") == 0)
        big = false;
    else
        return 1;
    if (readUnsigned(d, start + 2, 2, big) != 42)
        return 1;
    // The offset comes from the file and can be as large as 0xFFFFFFFF. Holding it in 64 bits
    // keeps the sums below from wrapping past the size checks.
    uint64_t ifd = readUnsigned(d, start + 4, 4, big);
    if (ifd + 2 > size)
        return 1;
    uint32_t count = readUnsigned(d, start + ifd, 2, big);
    for (uint32_t i = 0; i < count; ++i) {
        // The entries follow the two-byte count and take 12 bytes each: with the directory at 8,
        // entry 1 starts at 8 + 2 + 12 = 22 and must end by 34.
        uint64_t entry = ifd + 2 + uint64_t(i) * 12;
        if (entry + 12 > size)
            break;
        if (readUnsigned(d, start + entry, 2, big) != 0x0112)
            continue;
        // A SHORT held in the first two bytes of the value field.
        if (readUnsigned(d, start + entry + 2, 2, big) != 3)
            return 1;
        uint32_t v = readUnsigned(d, start + entry + 8, 2, big);
        return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
    return 1;
}

}  // namespace

// Walks the JPEG segments from the start marker until it meets an Exif block, the picture data or
// malformed bytes. Everything but a valid Exif entry yields 1, the upright orientation.
int exifOrientationOfImageData(const std::string& d) {
    if (d.size() < 4 || static_cast<uint8_t>(d[0]) != 0xFF || static_cast<uint8_t>(d[1]) != 0xD8)
        return 1;
    size_t at = 2;
    while (at + 4 <= d.size()) {
        if (static_cast<uint8_t>(d[at]) != 0xFF)
            return 1;
        uint8_t marker = static_cast<uint8_t>(d[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)  // the picture data starts: no more metadata
            return 1;
        size_t length = readUnsigned(d, at + 2, 2, true);
        // The length counts its own two bytes, so less than 2 is malformed. The second test keeps
        // the whole segment inside the data, which the reads in orientationInTiff depend on.
        if (length < 2 || at + 2 + length > d.size())
            return 1;
        size_t body = at + 4, bodySize = length - 2;
        // APP1 can also carry other metadata, so the signature is compared and a segment without
        // it is stepped over. The explicit length of 6 keeps the two zero bytes, which would
        // otherwise end the string.
        if (marker == 0xE1 && bodySize >= 6 && d.compare(body, 6, std::string("Exif\0\0", 6)) == 0)
            return orientationInTiff(d, body + 6, bodySize - 6);
        // The marker's two bytes are not part of the length: a segment at 2 with length 16 is
        // followed by the next one at 20.
        at += 2 + length;
    }
    return 1;
}

// Values outside 2 to 8, and 1 itself, fall to 0 (up).
int imageOrientationForExif(int v) {
    switch (v) {
    case 2: return 4;  // up, mirrored
    case 3: return 1;  // down
    case 4: return 5;  // down, mirrored
    case 5: return 6;  // left, mirrored
    case 6: return 3;  // right
    case 7: return 7;  // right, mirrored
    case 8: return 2;  // left
    default: return 0;
    }
}

foundation::Time ComposedVideo::duration() const {
    foundation::Time total = foundation::Time::zero();
    for (const auto& s : segments)
        total = foundation::add(total, s.duration);
    return total;
}

std::shared_ptr<PhotoAssetRequests> PhotoAssetRequests::shared() {
    // Held while the instance is made, so that threads calling at once get the same one.
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = std::make_shared<LibraryAssetRequests>(PhotoLibrary::shared());
    return g_shared;
}

void PhotoAssetRequests::setSharedForTesting(std::shared_ptr<PhotoAssetRequests> requests) {
    std::lock_guard lock(g_sharedMutex);
    g_shared = std::move(requests);
}

PhotoAssetRequestID PhotoAssetRequests::nextRequestID() { return takeRequestID(); }

// ---- The library on the user's folders ----

struct LibraryAssetRequests::State {
    // Shared by the map, the worker and the main-queue answer. The flag is atomic because the
    // worker reads it without the mutex.
    struct Pending {
        std::atomic<bool> cancelled { false };
    };
    std::shared_ptr<PhotoLibrary> library;
    std::mutex mutex;
    std::map<PhotoAssetRequestID, std::shared_ptr<Pending>> pending;

    std::shared_ptr<Pending> begin(PhotoAssetRequestID id) {
        auto p = std::make_shared<Pending>();
        std::lock_guard lock(mutex);
        pending[id] = p;
        return p;
    }
    void end(PhotoAssetRequestID id) {
        std::lock_guard lock(mutex);
        pending.erase(id);
    }
    // Runs the work on a worker and answers on the main queue; a request cancelled before its
    // answer reports `cancelled` and nothing else.
    template <class T>
    PhotoAssetRequestID run(std::function<void(std::optional<T>&, PhotoAssetRequestInfo&)> work,
                            std::function<void(const std::optional<T>&, const PhotoAssetRequestInfo&)> handler,
                            const std::shared_ptr<State>& self) {
        PhotoAssetRequestID id = takeRequestID();
        // Registered before the work is queued; otherwise a fast answer could call end first and
        // leave the entry in the map for good.
        auto p = begin(id);
        foundation::dispatch::globalQueue(foundation::dispatch::Priority::High)->async([self, id, p, work = std::move(work), handler = std::move(handler)] {
            std::optional<T> result;
            PhotoAssetRequestInfo info;
            // A request cancelled while still queued skips the file work but goes on to the main
            // queue, because its handler must still be answered.
            if (!p->cancelled)
                work(result, info);
            foundation::dispatch::asyncMain([self, id, p, result = std::move(result), info = std::move(info), handler]() mutable {
                // The entry is removed before the flag is read. A cancelRequest from another
                // thread therefore either found the entry and is seen here, or finds nothing and
                // is ignored; in the other order it could set the flag too late and the data would
                // still be delivered.
                self->end(id);
                if (p->cancelled) {
                    result.reset();
                    info = PhotoAssetRequestInfo {};
                    info.cancelled = true;
                }
                if (handler)
                    handler(result, info);
            });
        });
        return id;
    }
};

LibraryAssetRequests::LibraryAssetRequests(std::shared_ptr<PhotoLibrary> library) : m_state(std::make_shared<State>()) {
    m_state->library = std::move(library);
}

// Only sets the flag. Work already under way runs to its end, and its result is then dropped on
// the main queue.
void LibraryAssetRequests::cancelRequest(PhotoAssetRequestID id) {
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->pending.find(id);
    if (it != m_state->pending.end())
        it->second->cancelled = true;
}

namespace {

// The library's own record of the file, when it is still one of its assets of that type.
std::optional<foundation::Error> checkLibraryFile(const std::shared_ptr<PhotoLibrary>& library, const PhotoAsset& asset, int mediaType) {
    // A null library is treated like a missing file and gives ENOENT.
    PhotoAssetPtr found = library ? library->assetForPath(asset.path) : nullptr;
    if (!found || found->mediaType != mediaType)
        return foundation::posixError(ENOENT, "The library has no such file");
    return std::nullopt;
}

foundation::Result<std::string> readImageFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return foundation::posixError(errno, "Cannot read the picture");
    // Checked before the buffer is allocated. The limit is 512 * 1048576 = 536870912 bytes, and a
    // file of exactly that size is accepted.
    if (static_cast<uint64_t>(st.st_size) > LibraryAssetRequests::kMaxImageDataBytes)
        return foundation::posixError(EFBIG, "The picture is too large");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return foundation::posixError(EIO, "Cannot read the picture");
    std::string data(static_cast<size_t>(st.st_size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (in.bad())
        return foundation::posixError(EIO, "Cannot read the picture");
    // The file may have shrunk since stat. A short read does not set bad, so the buffer is cut to
    // the bytes that arrived; bytes added beyond the first size are not read.
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

}  // namespace

PhotoAssetRequestID LibraryAssetRequests::requestImageData(const PhotoAsset& asset, const PhotoAssetRequestOptions&, ImageDataHandler handler) {
    auto library = m_state->library;
    // The asset is captured by value, since the caller's reference may be gone when the worker
    // runs.
    return m_state->run<std::string>(
        [library, asset](std::optional<std::string>& data, PhotoAssetRequestInfo& info) {
            if (auto e = checkLibraryFile(library, asset, PhotoAssetMediaTypeImage)) {
                info.error = e;
                return;
            }
            auto read = readImageFile(asset.path);
            if (!read.ok()) {
                info.error = read.error();
                return;
            }
            // The orientation must be worked out before the next line moves the bytes away. Bytes
            // that are no JPEG give EXIF 1 and so code 0.
            info.orientation = imageOrientationForExif(exifOrientationOfImageData(read.value()));
            data = std::move(read.value());
        },
        std::move(handler), m_state);
}

PhotoAssetRequestID LibraryAssetRequests::requestVideo(const PhotoAsset& asset, const PhotoAssetRequestOptions&, VideoHandler handler) {
    auto library = m_state->library;
    return m_state->run<PhotoVideoAsset>(
        [library, asset](std::optional<PhotoVideoAsset>& video, PhotoAssetRequestInfo& info) {
            // Tested before the library check, so that asking for an image's video does not turn
            // into an ENOENT error.
            if (asset.mediaType != PhotoAssetMediaTypeVideo)
                return;  // no video, no error
            if (auto e = checkLibraryFile(library, asset, PhotoAssetMediaTypeVideo)) {
                info.error = e;
                return;
            }
            // Only the path is handed over; the movie's contents are not loaded here.
            PhotoVideoAsset movie;
            movie.kind = PhotoVideoAsset::Kind::MovieFile;
            movie.path = asset.path;
            video = std::move(movie);
        },
        std::move(handler), m_state);
}

}  // namespace sys
