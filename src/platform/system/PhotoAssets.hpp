#pragma once
// The photo library's browsing side: the images and movies under its folders (the pictures and
// videos folders, and any folder the user opened), read without following a link out of its
// folder and without hidden files. Each file's facts come from its header (pixel size, a movie's
// length and rotation, the "creation_time" tag) and are kept by path, size and modification
// time, so a listing probes a file once. Listings run on the caller's thread: call them off the
// main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.hpp"

namespace sys {

enum PhotoAssetMediaType : int {
    PhotoAssetMediaTypeUnknown = 0,
    PhotoAssetMediaTypeImage = 1,
    PhotoAssetMediaTypeVideo = 2,
};

struct PhotoAsset {
    // "<root>/<relative path>" as found: the root it was listed under and the path inside it.
    std::string localIdentifier;
    std::string root;
    std::string relativePath;
    std::string path;  // the file itself
    int mediaType { PhotoAssetMediaTypeUnknown };
    int pixelWidth { 0 };   // a movie's after its rotation
    int pixelHeight { 0 };
    double duration { 0 };  // seconds, movies only
    double creationDate { 0 };  // seconds since the epoch
    int mediaSubtypes { 0 };
};

using PhotoAssetPtr = std::shared_ptr<const PhotoAsset>;

// The media type of a file name by its extension (case-blind); unknown for anything else.
int photoAssetMediaTypeForName(const std::string& name);

class PhotoAssetIndex {
public:
    // Every image or movie under the roots, of the type (unknown: both), newest first.
    std::vector<PhotoAssetPtr> fetchAssets(const std::vector<std::string>& roots, int mediaType);
    // The asset of a file, looked up under the first root that holds it; none when the file is
    // no image or movie, or lies outside every root.
    PhotoAssetPtr assetForPath(const std::vector<std::string>& roots, const std::string& path);
    // The facts of one file (probed once per size and modification time).
    foundation::Result<PhotoAsset> probe(const std::string& path);

private:
    struct Key {
        uint64_t size;
        int64_t mtimeNanoseconds;
        bool operator==(const Key&) const = default;
    };
    std::mutex m_mutex;
    std::map<std::string, std::pair<Key, PhotoAsset>> m_cache;
};

}  // namespace sys
