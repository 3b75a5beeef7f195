/*
 * Unpacks the top-level files of a zip archive into a new folder beside the target, then swaps
 * that folder in by renaming. unpackZipBeside first runs checkEntries over the whole archive, so a
 * refused entry ends the call before anything is created on disk; extractEntry then goes back to
 * the saved positions and writes the files. The caller gets the staging folder's path and hands it
 * to replaceFolderWithStaged.
 */
#include "system/ZipUnpacker.hpp"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "foundation/Files.hpp"
#include "foundation/Settings.hpp"
#include "foundation/Utf8.hpp"

namespace sys {

namespace {

using foundation::Error;
using foundation::Result;
using foundation::Status;

constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
// In a zip header, a 32-bit field with all bits set says that the real value is in a zip64 extra
// field.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr size_t kMaxNameBytes = 255;
constexpr unsigned kUnixHost = 3;

Error zipError(long code, const std::string& message) { return Error(kZipErrorDomain, code, message); }

enum ZipErrorCode : long {
    kUnreadable = 1,
    kUnsafeName = 2,
    kUnsupportedEntry = 3,
    kTooLarge = 4,
    kCorrupt = 5,
    kWriteFailed = 6,
};

// Zip headers are little-endian; putting the bytes together by hand works on any host and at
// unaligned addresses.
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Fd {
    int fd { -1 };
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Fills the whole buffer or fails: short reads continue where they stopped, and reaching the end
// of the file counts as failure, so a cut-off header is never used half-filled.
bool readAt(int fd, uint64_t offset, void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

struct UnzClose {
    void operator()(void* z) const { unzClose(z); }
};
using UnzHandle = std::unique_ptr<void, UnzClose>;

// One central-directory entry as checked in the first pass.
struct Entry {
    std::string name;
    bool write { false };  // a top-level file (others are skipped)
    uint64_t size { 0 };
    unz64_file_pos position {};
};

enum class NameKind { File, Skipped };

// An unsafe name is an error that refuses the whole archive, even for an entry that would only be
// skipped. raw must end in a NUL, because strlen runs over it.
Result<NameKind> checkName(const char* raw, size_t reportedLength) {
    std::string_view name(raw, reportedLength);
    // A name cut short by a NUL would write another file than the archive names.
    if (std::strlen(raw) != reportedLength || name.find('\0') != std::string_view::npos)
        return zipError(kUnsafeName, "The archive holds a file name with a NUL character");
    if (name.empty() || name.size() > kMaxNameBytes)
        return zipError(kUnsafeName, "The archive holds an empty or overlong file name");
    if (!foundation::utf8::isValid(name))
        return zipError(kUnsafeName, "The archive holds a file name that is not UTF-8");
    if (name.front() == '/' || name.find('\\') != std::string_view::npos)
        return zipError(kUnsafeName, "The archive holds an absolute or backslashed file name");
    size_t start = 0;
    // Looks at each part between slashes: "a/../b" is refused at its second part, while "a..b"
    // passes. With <= a trailing slash yields one last empty part, which is harmless.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "." || part == "..")
            return zipError(kUnsafeName, "The archive holds a file name leading out of its folder");
        start = end + 1;
    }
    // Folders, files inside folders and dot files are left out: "b.txt" is written, "a/b.txt" and
    // ".b" are not.
    if (name.back() == '/' || name.find('/') != std::string_view::npos || name.front() == '.')
        return NameKind::Skipped;
    return NameKind::File;
}

// The central and local headers of the current entry, read by hand: minizip neither compares
// the two names nor reads zip64 fields.
Status checkHeaders(int fd, const unz64_file_pos& position, const std::string& name) {
    unsigned char central[kCentralHeaderSize];
    if (!readAt(fd, position.pos_in_zip_directory, central, sizeof central) ||
        le32(central) != kCentralHeaderSignature)
        return zipError(kCorrupt, "The archive's directory is damaged");
    // Offsets 20, 24 and 42 of a central header hold the compressed size, the unpacked size and
    // the position of the local header. The marker has to be ruled out before the last one is used
    // as a position.
    if (le32(central + 20) == kZip64Marker || le32(central + 24) == kZip64Marker ||
        le32(central + 42) == kZip64Marker)
        return zipError(kUnsupportedEntry, "Archives in the zip64 format are not supported");
    uint64_t localOffset = le32(central + 42);
    unsigned char local[kLocalHeaderSize];
    if (!readAt(fd, localOffset, local, sizeof local) || le32(local) != kLocalHeaderSignature)
        return zipError(kCorrupt, "The archive's file headers are damaged");
    // The name length is at offset 26 of the local header and the name follows its 30 fixed bytes.
    // Comparing lengths first keeps the read to the 255 bytes checkName allows.
    uint16_t localNameLength = le16(local + 26);
    std::string localName(localNameLength, '\0');
    if (localNameLength != name.size() || !readAt(fd, localOffset + kLocalHeaderSize, localName.data(), localNameLength) ||
        localName != name)
        return zipError(kUnsafeName, "The archive names a file differently in two places");
    return foundation::Ok {};
}

Status checkKind(const unz_file_info64& info) {
    if (info.flag & 1)
        return zipError(kUnsupportedEntry, "Encrypted archives are not supported");
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return zipError(kUnsupportedEntry, "The archive uses an unsupported compression method");
    // The high byte of the version names the system that made the entry. Only for Unix do the
    // upper 16 bits of the attributes hold a file mode: 0xA1FF0000 gives 0xA1FF, octal 120777, a
    // symbolic link.
    if ((info.version >> 8) == kUnixHost) {
        mode_t mode = static_cast<mode_t>(info.external_fa >> 16);
        if (S_ISLNK(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode))
            return zipError(kUnsupportedEntry, "The archive holds a link or a device");
    }
    if (info.compressed_size == kZip64Marker || info.uncompressed_size == kZip64Marker)
        return zipError(kUnsupportedEntry, "Archives in the zip64 format are not supported");
    return foundation::Ok {};
}

// First pass: every entry checked, nothing written.
Result<std::vector<Entry>> checkEntries(unzFile zip, int fd, const ZipLimits& limits) {
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK || global.number_entry == 0)
        return zipError(kUnreadable, "The archive is empty or damaged");
    // Counts skipped entries too, and is tested before the loop so that an oversized directory
    // costs no further work.
    if (global.number_entry > limits.maxEntries)
        return zipError(kTooLarge, "The archive holds too many files");
    std::vector<Entry> entries;
    std::set<std::string> names;
    uint64_t total = 0;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info {};
        // Two bytes longer than the longest name and zeroed; minizip is told of one byte less, so
        // the text ends in a NUL even when the name is cut.
        char name[kMaxNameBytes + 2] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return zipError(kCorrupt, "The archive's directory is damaged");
        // Must come before checkName and the assign below: a reported length of 300 would make
        // both read past the 257-byte buffer.
        if (info.size_filename > kMaxNameBytes)
            return zipError(kUnsafeName, "The archive holds an empty or overlong file name");
        auto kind = checkName(name, info.size_filename);
        if (!kind.ok())
            return kind.error();
        Entry entry;
        entry.name.assign(name, info.size_filename);
        // Covers skipped entries as well. Names are compared byte by byte, so "A" and "a" count as
        // two.
        if (!names.insert(entry.name).second)
            return zipError(kUnsafeName, "The archive holds two files of one name");
        if (auto s = checkKind(info); !s.ok())
            return s.error();
        if (unzGetFilePos64(zip, &entry.position) != UNZ_OK)
            return zipError(kCorrupt, "The archive's directory is damaged");
        if (auto s = checkHeaders(fd, entry.position, entry.name); !s.ok())
            return s.error();
        entry.write = kind.value() == NameKind::File;
        entry.size = info.uncompressed_size;
        if (entry.write) {
            total += entry.size;
            // Tested after each addition, not once at the end, so the sum stops growing as soon as
            // it passes the limit. Skipped entries add nothing, as they are never unpacked.
            if (total > limits.maxUnpackedBytes)
                return zipError(kTooLarge, "The archive unpacks to more than the allowed size");
        }
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(zip);
    }
    // The loop also ends when minizip fails to step on; only the end-of-list status proves that
    // all entries were seen.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return zipError(kCorrupt, "The archive's directory is damaged");
    return entries;
}

Status writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return foundation::posixError(errno, "write");
        data += n;
        size -= static_cast<size_t>(n);
    }
    return foundation::Ok {};
}

// Second pass, one entry: exactly its declared bytes, its CRC checked when it is closed.
Status extractEntry(unzFile zip, const Entry& entry, const std::string& folder, uint64_t& written,
                    const ZipLimits& limits) {
    if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return zipError(kCorrupt, "The archive's file \"" + entry.name + "\" cannot be read");
    std::string path = foundation::files::join(folder, entry.name);
    // O_EXCL makes the open fail if the name is already there, for instance when the file system
    // treats two names as equal that differ in their bytes.
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.fd < 0) {
        unzCloseCurrentFile(zip);
        return zipError(kWriteFailed, "The file \"" + entry.name + "\" cannot be created");
    }
    std::vector<char> buffer(1 << 16);
    uint64_t produced = 0;
    for (;;) {
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(zip);
            return zipError(kCorrupt, "The archive's file \"" + entry.name + "\" is damaged");
        }
        if (n == 0)
            break;
        produced += static_cast<uint64_t>(n);
        written += static_cast<uint64_t>(n);
        // Tested before the block is written, so a file never gets more than its declared size:
        // with 100 declared bytes, a first block of 101 fails with nothing written. written runs
        // on across all entries and holds the total to the limit, whatever the headers declared.
        if (produced > entry.size || written > limits.maxUnpackedBytes) {
            unzCloseCurrentFile(zip);
            return zipError(kTooLarge, "The archive's file \"" + entry.name + "\" is larger than it claims");
        }
        if (auto s = writeAll(out.fd, buffer.data(), static_cast<size_t>(n)); !s.ok()) {
            unzCloseCurrentFile(zip);
            return zipError(kWriteFailed, "The file \"" + entry.name + "\" cannot be written: " + s.error().message);
        }
    }
    // minizip compares the CRC here, and only when all declared bytes have been read. A stream
    // that ends early can therefore close without an error and is caught by the size comparison
    // that follows.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        return zipError(kCorrupt, "The archive's file \"" + entry.name + "\" fails its checksum");
    if (produced != entry.size)
        return zipError(kCorrupt, "The archive's file \"" + entry.name + "\" is shorter than it claims");
    // Brings the data to disk before the caller can rename the folder into place, and shows write
    // errors that the system reports late.
    if (::fsync(out.fd) != 0)
        return zipError(kWriteFailed, "The file \"" + entry.name + "\" cannot be written");
    return foundation::Ok {};
}

}  // namespace

ZipLimits ZipLimits::fromSettings() {
    auto& settings = foundation::Settings::shared();
    ZipLimits limits;
    // Negative settings become 0 before the cast; otherwise -1 would turn into the largest
    // uint64_t and lift the limit. With 0 entries allowed, every archive is refused.
    limits.maxEntries = static_cast<uint64_t>(std::max<int64_t>(0, settings.integerValue("zip.maxEntries", 64)));
    limits.maxUnpackedBytes =
        static_cast<uint64_t>(std::max<int64_t>(0, settings.integerValue("zip.maxUnpackedBytes", 256ll << 20)));
    return limits;
}

Result<std::string> unpackZipBeside(const std::string& archivePath, const std::string& target,
                                    const ZipLimits& limits) {
    // This descriptor serves the raw reads of checkHeaders, while minizip reads through a handle
    // of its own. Both are closed by their destructors on every return.
    Fd fd(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0)
        return zipError(kUnreadable, "The archive cannot be opened");
    UnzHandle zip(unzOpen64(archivePath.c_str()));
    if (!zip)
        return zipError(kUnreadable, "The file is not a zip archive or it is damaged");
    auto entries = checkEntries(zip.get(), fd.fd, limits);
    if (!entries.ok())
        return entries.error();

    // The staging folder shares the target's parent because rename cannot cross file systems. For
    // a target named "fonts" it is called ".fonts.unpack-" plus six characters chosen by mkdtemp.
    std::string pattern = foundation::files::join(foundation::files::parentPath(target),
                                                  "." + foundation::files::lastComponent(target) + ".unpack-XXXXXX");
    // mkdtemp writes the chosen name into its argument, so it needs a writable copy that ends in a
    // NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return zipError(kWriteFailed, "No folder can be made beside \"" + foundation::files::lastComponent(target) + "\"");
    std::string staging(name.data());
    uint64_t written = 0;
    for (const Entry& entry : entries.value()) {
        if (!entry.write)
            continue;
        // A failure takes the whole staging folder with it, including files already unpacked, so
        // the caller gets a complete folder or none. On success the folder is the caller's to
        // install or remove. An archive with nothing but skipped entries gives an empty folder.
        if (auto s = extractEntry(zip.get(), entry, staging, written, limits); !s.ok()) {
            (void)foundation::files::removeItem(staging);
            return s.error();
        }
    }
    return staging;
}

// On an error the staging folder stays where it is, for the caller to remove. After the swap the
// mode is widened to 0755, because mkdtemp creates folders that only their owner can enter.
Status replaceFolderWithStaged(const std::string& staging, const std::string& target) {
    std::string aside;
    // rename cannot replace a folder that has content, so the installed one first moves to a free
    // name beside it. With no installed folder, aside stays empty and the later steps for it are
    // skipped.
    if (foundation::files::exists(target)) {
        aside = foundation::files::uniqueTemporaryPath(foundation::files::parentPath(target),
                                                       "." + foundation::files::lastComponent(target) + ".old-", "");
        if (::rename(target.c_str(), aside.c_str()) != 0)
            return foundation::posixError(errno, "set aside the installed folder");
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        // Saved first, because the rename that puts the old folder back may overwrite errno.
        int err = errno;
        if (!aside.empty())
            (void)::rename(aside.c_str(), target.c_str());
        return foundation::posixError(err, "put the new folder in place");
    }
    (void)::chmod(target.c_str(), 0755);
    // The old folder goes only once the new one is in place. Failing to remove it is no error, as
    // the swap has already succeeded.
    if (!aside.empty())
        (void)foundation::files::removeItem(aside);
    return foundation::Ok {};
}

}  // namespace sys
