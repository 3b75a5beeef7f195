#pragma once
// Unpacking downloaded zip archives (content packs) safely.
//
// Every central-directory entry is checked before anything is written; then the archive's
// top-level files are extracted into a new owner-only staging folder beside the target, each
// opened exclusively and never through a link. A refused archive leaves nothing behind.
//
// Refused: names that are not valid UTF-8, longer than 255 bytes, absolute, with a "." or ".."
// component, a backslash or a NUL; two entries of one name; a local header whose name differs
// from the central one; links and devices; encrypted entries; methods other than stored and
// deflated; zip64 archives and entries; more entries or more unpacked bytes than the limits (on
// the declared sizes and on the bytes written); an entry whose bytes differ from its declared size
// or CRC. Skipped: folder entries, entries inside folders and names starting with ".".
#include <cstdint>
#include <string>

#include "foundation/Error.hpp"

namespace sys {

inline constexpr const char* kZipErrorDomain = "zip";

struct ZipLimits {
    uint64_t maxEntries { 64 };
    uint64_t maxUnpackedBytes { 256ull << 20 };
    // "zip.maxEntries" and "zip.maxUnpackedBytes", with the defaults above.
    static ZipLimits fromSettings();
};

// Unpacks into a new folder beside `target` (named after it, owner-only) and returns its path.
foundation::Result<std::string> unpackZipBeside(const std::string& archivePath, const std::string& target,
                                                const ZipLimits& limits = ZipLimits::fromSettings());

// Puts `staging` in place of `target`: an earlier target is set aside, the staging folder renamed
// in, and the old one removed only then. On failure the earlier target is back in place.
foundation::Status replaceFolderWithStaged(const std::string& staging, const std::string& target);

}  // namespace sys
