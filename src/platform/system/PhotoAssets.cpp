/*
 * Finds images and movies under a set of root folders and gathers their facts with stat and
 * libavformat. fetchAssets resolves each root, collects the paths below it, filters them by
 * extension and probes what is left; assetForPath does the same for a single file. Both go through
 * probe, whose cache is shared under m_mutex. Probe results carry no root, so both callers fill in
 * the root, relative path and identifier on a copy of their own.
 */
#include "system/PhotoAssets.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace sys {

namespace {

std::string lowercase(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // bytes above 127 may be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Resolves links and dot segments into an absolute path. An empty string means failure, for
// instance because the path does not exist, and callers must test for it.
std::string canonical(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Compares text only, so both paths must already be canonical. The slash test keeps siblings out:
// /a/pics2/x starts with /a/pics, but its next character is 2.
bool isInside(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// "2024-05-01T12:00:00.000000Z" and the like, as UTC seconds.
std::optional<double> parseCreationTime(const char* text) {
    if (!text)
        return std::nullopt;
    std::tm tm {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Three fields are enough, so a date alone counts as midnight. The %*c skips whatever
    // separates date and time, be it a T or a space. Years before 1971 are refused, and the caller
    // then keeps the file's date.
    if (std::sscanf(text, "%d-%d-%d%*c%d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 3 || year < 1971)
        return std::nullopt;
    // struct tm counts years from 1900 and months from 0: 2024-05-01 becomes 124, 4, 1. With
    // 12:00:00, timegm reads the fields as UTC and gives 1714564800.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    time_t t = timegm(&tm);
    return t < 0 ? std::nullopt : std::optional<double>(double(t));
}

// Birth time where the file system keeps one, else the modification time.
double fileDate(const std::string& path, const struct stat& st) {
    struct statx sx {};
    // A successful call is not enough: the mask tells whether the file system really supplied the
    // birth time.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return double(sx.stx_btime.tv_sec) + double(sx.stx_btime.tv_nsec) * 1e-9;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
}

// Lets unique_ptr close the demuxer on every way out. avformat_close_input wants the pointer's
// address so that it can null it, and the by-value parameter provides one.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

foundation::Error probeError(const std::string& what) { return foundation::Error("PhotoLibrary", 2, what); }

}  // namespace

// Only the text after the last dot counts, so a.b.JPG is an image. Without an extension, a dot in
// a folder's name leaves something like d/file, which matches nothing.
int photoAssetMediaTypeForName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return PhotoAssetMediaTypeUnknown;
    const std::string ext = lowercase(name.substr(dot + 1));
    static const char* images[] = { "jpg", "jpeg", "png", "heic", "heif", "gif", "webp", "bmp", "tif", "tiff" };
    static const char* movies[] = { "mov", "mp4", "m4v", "3gp", "avi", "mkv", "webm", "mts", "mpg", "mpeg" };
    for (auto* e : images)
        if (ext == e)
            return PhotoAssetMediaTypeImage;
    for (auto* e : movies)
        if (ext == e)
            return PhotoAssetMediaTypeVideo;
    return PhotoAssetMediaTypeUnknown;
}

// Returns the cached facts while size and modification time are unchanged, and otherwise reads the
// header again. It fails only when the path cannot be examined or is no regular file. The mutex is
// not held during the reading, so two threads may probe the same file at once; each stores its own
// result.
foundation::Result<PhotoAsset> PhotoAssetIndex::probe(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return probeError("The file cannot be read");
    // Taken before the file is read. If the file changes meanwhile, the entry is stored under the
    // old key, and the next call sees the difference and probes again.
    const Key key { static_cast<uint64_t>(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.find(path);
        if (it != m_cache.end() && it->second.first == key)
            return it->second.second;
    }
    PhotoAsset asset;
    asset.path = path;
    asset.mediaType = photoAssetMediaTypeForName(path);
    // A starting value, replaced below when the file carries a usable creation_time tag.
    asset.creationDate = fileDate(path, st);
    // A file the demuxer cannot read still lists, with a 0 x 0 size: the picker refuses it.
    AVFormatContext* raw = nullptr;
    // When opening fails, libavformat leaves no context to close, so the closer is attached only
    // after success.
    if (st.st_size > 0 && avformat_open_input(&raw, path.c_str(), nullptr, nullptr) == 0) {
        std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
        if (avformat_find_stream_info(fmt.get(), nullptr) >= 0) {
            int index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (index >= 0) {
                AVStream* stream = fmt->streams[index];
                int w = stream->codecpar->width;
                int h = stream->codecpar->height;
                if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
                    double rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
                    // Only odd quarter turns swap the sides: 90 and -90 give 1, while 180 gives 2
                    // and keeps them. A 1920 x 1080 stream turned by 90 is thus listed as 1080 x
                    // 1920. NaN, which stands for an invalid matrix, is left out.
                    if (!std::isnan(rotation) && (std::lround(std::fabs(rotation)) / 90) % 2 == 1)
                        std::swap(w, h);
                }
                asset.pixelWidth = std::max(0, w);
                asset.pixelHeight = std::max(0, h);
            }
            // The container's duration is in AV_TIME_BASE units, a millionth of a second: 2500000
            // becomes 2.5. An unknown length is not positive and stays 0.
            if (asset.mediaType == PhotoAssetMediaTypeVideo && fmt->duration > 0)
                asset.duration = double(fmt->duration) / AV_TIME_BASE;
            if (auto* tag = av_dict_get(fmt->metadata, "creation_time", nullptr, 0))
                if (auto when = parseCreationTime(tag->value))
                    asset.creationDate = *when;
        }
    }
    std::lock_guard lock(m_mutex);
    m_cache[path] = { key, asset };
    return asset;
}

namespace {

// Files under the folder, hidden ones left out; links are taken only when they lead to a file
// inside the root, and folders are never entered through a link.
void collect(const std::string& folder, const std::string& root, int depth, std::vector<std::string>& out) {
    // The root is depth 0, so folders down to depth 32 are read. Each level keeps its directory
    // open while it descends.
    if (depth > 32)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        // This also drops the . and .. entries, without which the recursion would enter the same
        // folder again and climb out of the root.
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat describes the link itself. With stat, a link to a folder would look like a folder
        // and be entered, which could loop or leave the root.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            collect(path, root, depth + 1, out);
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(path);
        } else if (S_ISLNK(st.st_mode)) {
            // The target is judged by its resolved path, but the link's own path is listed, so the
            // asset appears where the user put it.
            std::string target = canonical(path);
            struct stat ts {};
            if (!target.empty() && isInside(target, root) && ::stat(target.c_str(), &ts) == 0 && S_ISREG(ts.st_mode))
                out.push_back(path);
        }
    }
    ::closedir(dir);
}

}  // namespace

std::vector<PhotoAssetPtr> PhotoAssetIndex::fetchAssets(const std::vector<std::string>& roots, int mediaType) {
    std::vector<PhotoAssetPtr> out;
    std::vector<std::string> seen;
    for (const auto& rootIn : roots) {
        const std::string root = canonical(rootIn);
        // Roots are compared after resolving, so the same folder given twice or through a link is
        // listed once. Missing roots are skipped.
        if (root.empty() || std::find(seen.begin(), seen.end(), root) != seen.end())
            continue;
        seen.push_back(root);
        std::vector<std::string> paths;
        collect(root, root, 0, paths);
        for (auto& path : paths) {
            int type = photoAssetMediaTypeForName(path);
            if (type == PhotoAssetMediaTypeUnknown || (mediaType != PhotoAssetMediaTypeUnknown && type != mediaType))
                continue;
            auto probed = probe(path);
            // A file that vanished since it was collected is left out, and the rest of the listing
            // goes on.
            if (!probed.ok())
                continue;
            auto asset = std::make_shared<PhotoAsset>(probed.value());
            asset->root = root;
            // The extra 1 skips the slash: for root /a/pics and path /a/pics/x/y.jpg the rest is
            // x/y.jpg.
            asset->relativePath = path.substr(root.size() + 1);
            asset->localIdentifier = root + "/" + asset->relativePath;
            out.push_back(asset);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const PhotoAssetPtr& a, const PhotoAssetPtr& b) {
        if (a->creationDate != b->creationDate)
            return a->creationDate > b->creationDate;
        // Equal dates fall back to the identifier, so the order does not depend on how readdir
        // returns the entries.
        return a->localIdentifier < b->localIdentifier;
    });
    return out;
}

// Resolves the path first, so a link is judged by where it leads, and the asset carries the
// resolved path instead of the link's.
PhotoAssetPtr PhotoAssetIndex::assetForPath(const std::vector<std::string>& roots, const std::string& pathIn) {
    const std::string path = canonical(pathIn);
    if (path.empty() || photoAssetMediaTypeForName(pathIn) == PhotoAssetMediaTypeUnknown)
        return nullptr;
    for (const auto& rootIn : roots) {
        const std::string root = canonical(rootIn);
        if (root.empty() || !isInside(path, root) || path == root)
            continue;
        auto probed = probe(path);
        // The first root that holds the file decides; a failed probe ends the search, as another
        // root would lead to the same file.
        if (!probed.ok())
            return nullptr;
        auto asset = std::make_shared<PhotoAsset>(probed.value());
        asset->root = root;
        asset->relativePath = path.substr(root.size() + 1);
        asset->localIdentifier = root + "/" + asset->relativePath;
        return asset;
    }
    return nullptr;
}

}  // namespace sys
