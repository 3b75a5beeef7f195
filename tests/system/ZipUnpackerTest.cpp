/*
 * Builds zip archives in memory, valid or broken in one chosen field, and runs them through the
 * unpacker on a real temporary folder. The path is the same in the archive tests: makeZip turns
 * ZipEntry records into bytes, writeBytes puts them on disk, unpackZipBeside extracts into a
 * staging folder next to the target, and replaceFolderWithStaged moves that folder into place.
 * Extraction and replacement are separate calls, so a refused archive can be shown to leave the
 * installed folder as it was. A Sandbox gives each case its own folder, and walk compares what is
 * on disk before and after.
 */
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"
#include "system/ZipUnpacker.hpp"

using sys::ZipLimits;

namespace {

// A zip writer that can also write what no zip tool would, one field at a time.
struct ZipEntry {
    // The central directory carries this name; the local header uses it too unless localName is
    // set.
    std::string name;
    std::string data;
    bool deflate { true };
    std::string localName;        // when set, the local header names another file
    uint16_t method { 0xFFFF };   // when set, written as is
    uint16_t flags { 0 };
    bool streamed { false };      // sizes and CRC in a data descriptor after the data
    // Octal file type and permission bits, so 0100644 is a regular file, 040755 a folder and
    // 0120777 a symbolic link. They end up in the upper half of the entry's external attributes.
    uint32_t unixMode { 0100644 };
    // Any negative value means the real size is used, so 0 can be claimed as well. The claim goes
    // into the headers only; the data itself stays whole.
    int64_t declaredSize { -1 };  // uncompressed size claimed, when not the real one
    int64_t crcOverride { -1 };
    // Writes 0xFFFFFFFF for both sizes, the value that tells a reader to look in a zip64 extra
    // field. No such field is written, and declaredSize is overridden.
    bool zip64Marker { false };
};

// Zip numbers are little-endian whatever the host is, so the bytes are pushed one by one, low byte
// first. Bits above the sixteenth are dropped.
void put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
// The low half goes first: 0x04034b50 becomes the bytes 50 4b 03 04, which begin with "PK".
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Zip method 8 holds a bare deflate stream, and the negative window size of -15 is what makes zlib
// leave out its own header and checksum. The buffer is sized from deflateBound, so a single
// deflate call with Z_FINISH can take all the input, and total_out then trims the unused tail.
std::string rawDeflate(const std::string& data) {
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Local headers with their data collect in body while the matching directory records collect in
// central, then both are joined and closed by the end record. Both copies of an entry are written
// in one pass from the same values, so they agree except where a ZipEntry field asks for a
// difference.
std::string makeZip(const std::vector<ZipEntry>& entries) {
    std::string body, central;
    for (const ZipEntry& e : entries) {
        uint16_t method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
        // Only method 8 is really compressed. With any other override, such as 12, the plain bytes
        // are written under that method number.
        std::string packed = method == 8 ? rawDeflate(e.data) : e.data;
        // A zip checksum covers the unpacked data, so it is taken from e.data and not from packed.
        uint32_t crc = e.crcOverride >= 0 ? uint32_t(e.crcOverride)
                                          : uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        uint32_t size = e.declaredSize >= 0 ? uint32_t(e.declaredSize) : uint32_t(e.data.size());
        uint32_t packedSize = uint32_t(packed.size());
        if (e.zip64Marker)
            size = packedSize = 0xFFFFFFFF;
        // Bit 0x800 marks the names as UTF-8 and bit 8 announces a data descriptor. The entry's
        // own flags are added to these, so a case with flags 1 also keeps the UTF-8 bit.
        uint16_t flags = e.flags | (e.streamed ? 8 : 0) | 0x800;
        const std::string& localName = e.localName.empty() ? e.name : e.localName;
        // Taken before the local header is appended, so it points at the header's first byte.
        // Since body opens the finished file, a position in body is also a position in the
        // archive.
        uint32_t offset = uint32_t(body.size());
        put32(body, 0x04034b50);
        put16(body, 20);
        put16(body, flags);
        put16(body, method);
        put32(body, 0);
        put32(body, e.streamed ? 0 : crc);
        put32(body, e.streamed ? 0 : packedSize);
        put32(body, e.streamed ? 0 : size);
        put16(body, uint16_t(localName.size()));
        put16(body, 0);
        body += localName;
        body += packed;
        // The local header of a streamed entry has zeros for checksum and sizes, so the real
        // values follow the data here. The central record below has them in any case.
        if (e.streamed) {
            put32(body, 0x08074b50);
            put32(body, crc);
            put32(body, packedSize);
            put32(body, size);
        }
        put32(central, 0x02014b50);
        // The 3 in the upper byte names Unix as the creating system, which is what gives the mode
        // bits in the external attributes their meaning.
        put16(central, (3 << 8) | 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put32(central, 0);
        put32(central, crc);
        put32(central, packedSize);
        put32(central, size);
        put16(central, uint16_t(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.unixMode << 16);
        put32(central, offset);
        central += e.name;
    }
    std::string zip = body + central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // The format wants the entry count twice, for this disk and for the whole archive; with a
    // single disk they are equal. An empty list gives just the 22 bytes of this end record.
    put16(zip, uint16_t(entries.size()));
    put16(zip, uint16_t(entries.size()));
    put32(zip, uint32_t(central.size()));
    put32(zip, uint32_t(body.size()));
    put16(zip, 0);
    return zip;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// are on disk before the next call reads them.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, so a test for an empty file also needs
// walk or stat to show that it exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every path below the folder, relative.
std::set<std::string> walk(const std::string& folder) {
    // Folders are listed as well as files, so a stray empty folder shows up in a comparison. The
    // set gives a fixed order whatever order the file system uses.
    std::set<std::string> paths;
    for (auto& item : std::filesystem::recursive_directory_iterator(folder))
        paths.insert(std::filesystem::relative(item.path(), folder).string());
    return paths;
}

// The default gives 5011 bytes, 5000 of the fill and 11 of the ending. The declared sizes in the
// tests, 100 and 9000, lie on either side of that.
std::string movie(char fill, size_t n = 5000) { return std::string(n, fill) + "movie-bytes"; }

// The declaration order matters: dir must be built first because the two paths are made from it.
// The stamp is a bystander beside the target that must survive, and old.mov stands for an earlier
// install, so its presence or absence tells whether the target was replaced.
struct Sandbox {
    testsupport::TempDir dir;
    std::string archive = dir.file("pack.zip");
    std::string target = dir.file("Pack");
    Sandbox() {
        writeBytes(dir.file("stamp"), "stamp");
        std::filesystem::create_directory(target);
        writeBytes(target + "/old.mov", "installed");
    }
};

}  // namespace

struct GoodArchive {
    const char* label;
    std::vector<ZipEntry> entries;
    std::set<std::string> extracted;
};

// Entries inside folders and .DS_Store are passed over without failing the archive, so "junk
// folders" extracts just a.mov. Each case then goes on through the replacement.
TEST(ZipUnpacker, GoodArchivesExtractOnlyTheirTopLevelFiles) {
    std::vector<GoodArchive> cases = {
        { "deflated", { { "a.mov", movie('a') }, { "b.mov", movie('b') } }, { "a.mov", "b.mov" } },
        { "stored", { { "a.mov", movie('a'), false } }, { "a.mov" } },
        { "streamed", { { .name = "a.mov", .data = movie('a'), .streamed = true } }, { "a.mov" } },
        { "utf-8 name", { { "caf\xc3\xa9.mov", movie('c') } }, { "caf\xc3\xa9.mov" } },
        { "junk folders",
          { { "a.mov", movie('a') },
            { .name = "Pack/", .data = "", .unixMode = 040755 },
            { "Pack/b.mov", movie('b') },
            { "__MACOSX/._a.mov", "junk" },
            { ".DS_Store", "junk" } },
          { "a.mov" } },
        { "empty file", { { "empty.txt", "" } }, { "empty.txt" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Sandbox box;
        writeBytes(box.archive, makeZip(c.entries));
        auto staging = sys::unpackZipBeside(box.archive, box.target, ZipLimits {});
        ASSERT_TRUE(staging.ok()) << staging.error().message;
        EXPECT_EQ(foundation::files::parentPath(staging.value()), box.dir.path());
        EXPECT_EQ(walk(staging.value()), c.extracted);
        // Entries that should be skipped have no file to read, so they are left out here; the walk
        // comparison has already shown their absence.
        for (const auto& e : c.entries) {
            if (c.extracted.count(e.name)) {
                EXPECT_EQ(readBytes(staging.value() + "/" + e.name), e.data);
                struct stat st {};
                ASSERT_EQ(::stat((staging.value() + "/" + e.name).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0644u);
            }
        }
        struct stat folder {};
        ASSERT_EQ(::stat(staging.value().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        ASSERT_TRUE(sys::replaceFolderWithStaged(staging.value(), box.target).ok());
        EXPECT_EQ(walk(box.target), c.extracted);
        EXPECT_EQ(walk(box.dir.path()).count("stamp"), 1u);
        // Only the archive, the stamp and the installed folder remain beside each other.
        std::set<std::string> top;
        for (auto& item : std::filesystem::directory_iterator(box.dir.path()))
            top.insert(item.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string> { "pack.zip", "stamp", "Pack" }));
    }
}

struct RefusedArchive {
    const char* label;
    std::string bytes;
    ZipLimits limits {};
};

// Each case takes a refusal through the same checks: an error of the zip domain with a message,
// and an unchanged folder tree.
TEST(ZipUnpacker, RefusedArchivesWriteNothingAndKeepTheInstalledFolder) {
    std::string big = movie('x', 40000);
    // Most cases spoil one property of an archive that is otherwise good. The name with a NUL
    // needs its explicit length of 13, or the string would end at "a.mov". In "declared bomb" each
    // file of 40011 bytes fits the limit of 50000, but the two together make 80022. The truncated
    // archive stops after 60 bytes, inside the first entry's data.
    std::vector<RefusedArchive> cases = {
        { "absolute", makeZip({ { "/tmp/evil.mov", movie('a') } }) },
        { "parent", makeZip({ { "../evil.mov", movie('a') } }) },
        { "inner parent", makeZip({ { "a/../../evil.mov", movie('a') } }) },
        { "dot component", makeZip({ { "./a.mov", movie('a') } }) },
        { "backslash", makeZip({ { "..\\evil.mov", movie('a') } }) },
        { "nul in name", makeZip({ { std::string("a.mov\0../../x", 13), movie('a') } }) },
        { "not utf-8", makeZip({ { "\xff\xfe.mov", movie('a') } }) },
        { "overlong name", makeZip({ { std::string(256, 'n'), movie('a') } }) },
        { "twice one name", makeZip({ { "a.mov", movie('a') }, { "a.mov", movie('b') } }) },
        { "local name differs", makeZip({ { .name = "a.mov", .data = movie('a'), .localName = "b.mov" } }) },
        { "symlink", makeZip({ { .name = "a.mov", .data = "/etc/passwd", .unixMode = 0120777 } }) },
        { "device", makeZip({ { .name = "a.mov", .data = "", .unixMode = 020644 } }) },
        { "encrypted", makeZip({ { .name = "a.mov", .data = movie('a'), .flags = 1 } }) },
        { "bzip2", makeZip({ { .name = "a.mov", .data = movie('a'), .method = 12 } }) },
        { "zip64 sizes", makeZip({ { .name = "a.mov", .data = movie('a'), .zip64Marker = true } }) },
        { "bad crc", makeZip({ { .name = "a.mov", .data = movie('a'), .crcOverride = 1234 } }) },
        { "shorter than declared", makeZip({ { .name = "a.mov", .data = movie('a'), .declaredSize = 9000 } }) },
        { "longer than declared (stored)",
          makeZip({ { .name = "a.mov", .data = movie('a'), .deflate = false, .declaredSize = 100 } }) },
        { "too many entries", makeZip({ { "a.mov", "1" }, { "b.mov", "2" }, { "c.mov", "3" } }), { 2, 1 << 20 } },
        { "declared bomb", makeZip({ { "a.mov", big }, { "b.mov", big } }), { 64, 50000 } },
        { "html body", "<html><body>404 Not Found</body></html>" },
        { "empty archive", makeZip({}) },
        { "truncated", makeZip({ { "a.mov", movie('a') } }).substr(0, 60) },
        { "nothing", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Sandbox box;
        writeBytes(box.archive, c.bytes);
        auto before = walk(box.dir.path());
        auto staging = sys::unpackZipBeside(box.archive, box.target, c.limits);
        ASSERT_FALSE(staging.ok());
        EXPECT_EQ(staging.error().domain, sys::kZipErrorDomain);
        EXPECT_FALSE(staging.error().message.empty());
        // Equal listings mean that no staging folder is left behind either. They compare names
        // only, so the content of old.mov is read separately.
        EXPECT_EQ(walk(box.dir.path()), before);
        EXPECT_EQ(readBytes(box.target + "/old.mov"), "installed");
    }
}

// The settings file is found through an environment variable. The variable is removed before the
// last check, where 64 comes back, so the limits are read on each call and not kept from the
// first.
TEST(ZipUnpacker, LimitsComeFromTheSettings) {
    testsupport::TempDir dir;
    writeBytes(dir.file("settings.json"), R"({"zip": {"maxEntries": 3, "maxUnpackedBytes": 1000}})");
    setenv("MONTARO_SETTINGS_FILE", dir.file("settings.json").c_str(), 1);
    auto limits = ZipLimits::fromSettings();
    unsetenv("MONTARO_SETTINGS_FILE");
    EXPECT_EQ(limits.maxEntries, 3u);
    EXPECT_EQ(limits.maxUnpackedBytes, 1000u);
    EXPECT_EQ(ZipLimits::fromSettings().maxEntries, 64u);
}

TEST(ZipUnpacker, ReplacingPutsTheNewFolderInPlaceAndTheOldOneAway) {
    Sandbox box;
    writeBytes(box.archive, makeZip({ { "new.mov", movie('n') } }));
    auto staging = sys::unpackZipBeside(box.archive, box.target, ZipLimits {});
    ASSERT_TRUE(staging.ok());
    ASSERT_TRUE(sys::replaceFolderWithStaged(staging.value(), box.target).ok());
    EXPECT_EQ(walk(box.target), (std::set<std::string> { "new.mov" }));
    EXPECT_FALSE(foundation::files::exists(staging.value()));
    // A first install has nothing to set aside.
    std::string fresh = box.dir.file("Fresh");
    // The same archive is unpacked a second time, which relies on the first unpacking having left
    // it in place. The target does not exist yet.
    auto again = sys::unpackZipBeside(box.archive, fresh, ZipLimits {});
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(sys::replaceFolderWithStaged(again.value(), fresh).ok());
    EXPECT_EQ(readBytes(fresh + "/new.mov"), movie('n'));
    // A staging folder that is gone fails and keeps the installed folder.
    EXPECT_FALSE(sys::replaceFolderWithStaged(box.dir.file("missing"), box.target).ok());
    EXPECT_EQ(walk(box.target), (std::set<std::string> { "new.mov" }));
}
