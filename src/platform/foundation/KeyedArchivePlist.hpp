#pragma once
// Pieces shared by the keyed archiver and unarchiver: how our keys sit beside the archive's own
// "$" keys, and ownership of libplist nodes.
#include <memory>
#include <string>

#include <plist/plist.h>

#include "foundation/BinaryPlistCheck.hpp"

namespace foundation::detail {

inline constexpr const char* kArchiveNull = "$null";
inline constexpr const char* kArchiveArrayClass = "NSMutableArray";
inline constexpr const char* kArchiveDictionaryClass = "NSMutableDictionary";
inline constexpr const char* kArchiveColorClass = "UIColor";

// Keys of our own that start with '$' would collide with the archive's own keys.
inline std::string escapeArchiveKey(const std::string& key) {
    std::string safe = plistSafeString(key);
    return !safe.empty() && safe[0] == '$' ? "$" + safe : safe;
}

struct PlistDeleter {
    void operator()(void* p) const {
        if (p)
            plist_free(static_cast<plist_t>(p));
    }
};
using PlistOwner = std::unique_ptr<void, PlistDeleter>;

}  // namespace foundation::detail
