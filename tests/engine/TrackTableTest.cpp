/*
 * Writes clip rows to a table file and reads them back, either by time through a Reader or as a
 * whole through allRows. The writeRows helper runs the begin, insert and commit steps in order,
 * and a Reader is opened after a first commit. The cases cover row boundaries, replaced rows, odd
 * identifiers, a path that cannot be opened and a query thread running during rewrites.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/MNTTrackTable.hpp"
#include "support/TestSupport.hpp"

namespace {

void writeRows(const std::string& path, const std::vector<MNTTrackTable::Row>& rows) {
    auto writer = MNTTrackTable::Writer::begin(path);
    ASSERT_TRUE(writer.ok()) << writer.error().description();
    // The row's own id is not passed on. The table numbers the rows itself, so the tests leave
    // that field 0.
    for (auto& r : rows)
        ASSERT_TRUE((*writer)->insert(r.clipID, r.trackID, r.startTime, r.endTime));
    ASSERT_TRUE((*writer)->commit().ok());
}

}  // namespace

TEST(TrackTable, ClosedQueryFindsTheNextClipAtABoundary) {
    testsupport::TempDir dir;
    std::string path = dir.file("tmp.db");
    writeRows(path, { { 0, "a", 1, 0.0, 1.999 }, { 0, "b", 2, 2.0, 5.0 }, { 0, "fx", MNTTrackTable::kVideoEffectTrackID, 3.0, 5.0 } });
    auto reader = MNTTrackTable::Reader::open(path);
    ASSERT_TRUE(reader.ok());
    struct Case {
        double t;
        std::vector<std::string> ids;
    };
    // Both ends of a row belong to it. 1.9994 still finds a, which ends at 1.999, but 5.001 lies
    // past 5.0, so times count to the millisecond.
    const Case cases[] = {
        { 0.0, { "a" } }, { 1.999, { "a" } }, { 1.9994, { "a" } }, { 2.0, { "b" } }, { 3.0, { "b", "fx" } }, { 5.0, { "b", "fx" } }, { 5.001, {} },
    };
    for (auto& c : cases)
        EXPECT_EQ((*reader)->clipIDsAtTime(c.t), c.ids) << c.t;
    auto rows = MNTTrackTable::allRows(path);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_DOUBLE_EQ((*rows)[0].endTime, 1.999);
    // The row was written with kVideoEffectTrackID, so this also pins that constant's value.
    EXPECT_EQ((*rows)[2].trackID, 42);
}

TEST(TrackTable, RewriteReplacesRowsAndIdsKeepRising) {
    testsupport::TempDir dir;
    std::string path = dir.file("tmp.db");
    writeRows(path, { { 0, "a", 1, 0, 1 }, { 0, "b", 2, 1, 2 } });
    writeRows(path, { { 0, "c", 1, 0, 3 } });
    auto rows = MNTTrackTable::allRows(path);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].clipID, "c");
    // The first write used up ids 1 and 2. Its rows are gone, but the numbering goes on with 3.
    EXPECT_EQ((*rows)[0].id, 3);
}

TEST(TrackTable, ClipIdentifiersAreBoundNotSpliced) {
    testsupport::TempDir dir;
    std::string path = dir.file("tmp.db");
    // Pasted into the statement, the quote would end the literal and the rest would run as SQL. As
    // a bound value the text comes back unchanged.
    std::string hostile = "x'); DROP TABLE tracksTable; --";
    writeRows(path, { { 0, hostile, 1, 0, 1 } });
    auto reader = MNTTrackTable::Reader::open(path);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ((*reader)->clipIDsAtTime(0.5), std::vector<std::string> { hostile });
}

TEST(TrackTable, UnopenableFileReportsCannotCreateDB) {
    auto writer = MNTTrackTable::Writer::begin("/nonexistent-folder/tmp.db");
    ASSERT_FALSE(writer.ok());
    EXPECT_EQ(writer.error().message, "Cannot create DB");
}

TEST(TrackTable, ReaderSeesOldOrNewRowsNeverAMix) {
    testsupport::TempDir dir;
    std::string path = dir.file("tmp.db");
    writeRows(path, { { 0, "old1", 1, 0, 10 }, { 0, "old2", 2, 0, 10 } });
    auto reader = MNTTrackTable::Reader::open(path);
    ASSERT_TRUE(reader.ok());
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::thread t([&] {
        while (!stop) {
            auto ids = (*reader)->clipIDsAtTime(5);
            bool old = ids == std::vector<std::string> { "old1", "old2" };
            bool fresh = ids == std::vector<std::string> { "new1", "new2", "new3" };
            // Both sets of rows cover time 5, so an empty, short or mixed list means that a query
            // saw a half-finished rewrite.
            if (!old && !fresh)
                ++bad;
        }
    });
    for (int i = 0; i < 20; ++i) {
        writeRows(path, { { 0, "new1", 1, 0, 10 }, { 0, "new2", 2, 0, 10 }, { 0, "new3", 42, 0, 10 } });
        writeRows(path, { { 0, "old1", 1, 0, 10 }, { 0, "old2", 2, 0, 10 } });
    }
    stop = true;
    // The thread uses the reader and both atomics by reference, so it is joined before the count
    // is read and before they go out of scope.
    t.join();
    EXPECT_EQ(bad.load(), 0);
}
