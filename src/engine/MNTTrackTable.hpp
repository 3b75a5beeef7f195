#pragma once
// The temporary track table "tmp.db": the composition builder writes one row per placed
// main-track clip and video effect; the project compositor asks it which clips are visible at a
// frame time. Every build rewrites the rows inside one transaction and the file is in WAL mode, so
// a reader on its own connection sees either the previous or the new rows, never a mix.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Error.hpp"

struct sqlite3;
struct sqlite3_stmt;

class MNTTrackTable {
public:
    // The track number stored for a video effect; only a marker.
    static constexpr int64_t kVideoEffectTrackID = 42;

    struct Row {
        int64_t id { 0 };
        std::string clipID;
        int64_t trackID { 0 };
        double startTime { 0 };
        double endTime { 0 };
    };

    // One build's rewrite of the table. Nothing is visible to readers until commit().
    class Writer {
    public:
        // Opens the file, creates the table and deletes the old rows. The error's message is
        // "Cannot create DB", "Cannot create table" or "Cannot delete records on tracks".
        static foundation::Result<std::unique_ptr<Writer>> begin(const std::string& path);
        ~Writer();
        // Times are seconds; they are stored as "%.3f" texts, which the REAL columns keep as
        // numbers. A failed insert leaves that row out, as the compositor then draws nothing.
        bool insert(const std::string& clipID, int64_t trackID, double startSeconds, double endSeconds);
        foundation::Status commit();

    private:
        Writer() = default;
        sqlite3* m_db { nullptr };
        sqlite3_stmt* m_insert { nullptr };
        bool m_open { false };
    };

    // The compositor's own connection. Safe to query from several render threads.
    class Reader {
    public:
        static foundation::Result<std::unique_ptr<Reader>> open(const std::string& path);
        ~Reader();
        // Rows with startTime <= t <= endTime, in insertion order; t is formatted with "%.3f".
        std::vector<Row> rowsAtTime(double seconds);
        std::vector<std::string> clipIDsAtTime(double seconds);

    private:
        Reader() = default;
        std::mutex m_mutex;
        sqlite3* m_db { nullptr };
        sqlite3_stmt* m_query { nullptr };
    };

    // Every row of the table in insertion order (for tests and diagnostics).
    static foundation::Result<std::vector<Row>> allRows(const std::string& path);
};
