/*
 * Keeps in an SQLite file which clip covers which span of seconds, and finds the rows for a given
 * time. A Writer starts its transaction in begin(), takes one insert() per row and makes the rows
 * visible with commit(); destroyed before that, it rolls back. A Reader prepares its query once
 * and reuses it under a mutex. Stored and requested times pass through the same rounding to
 * milliseconds, so they compare at equal precision.
 */
#include "engine/MNTTrackTable.hpp"

#include <sqlite3.h>

#include "foundation/Format.hpp"

namespace {

const char* kCreate = "CREATE TABLE IF NOT EXISTS tracksTable (id INTEGER PRIMARY KEY AUTOINCREMENT, clipID TEXT, trackID INTEGER, startTime REAL, endTime REAL);";
const char* kDelete = "DELETE FROM tracksTable";
const char* kInsert = "INSERT INTO tracksTable (clipID, trackID, startTime, endTime) VALUES (?,?,?,?);";
const char* kQuery = "SELECT * FROM tracksTable WHERE ?1 >= startTime AND ?1 <= endTime ORDER BY id";

// SQLite describes the latest call on the connection, so this has to run before anything else uses
// db.
foundation::Error tableError(const char* text, sqlite3* db) {
    foundation::Error e("com.company", 0, text);
    if (db)
        e = e.withUnderlying(foundation::Error("SQLite", sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
    return e;
}

// NOMUTEX leaves the connection without a lock of its own, so two threads must not use it at once.
// When another connection holds the file's lock, calls wait up to 5 s before failing.
sqlite3* openDatabase(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// A row starting at 1.0004 s is stored as 1.000, and a frame at 1.0003 s also asks for 1.000 and
// finds it.
std::string secondsText(double seconds) { return foundation::format("%.3f", seconds); }

MNTTrackTable::Row readRow(sqlite3_stmt* stmt) {
    MNTTrackTable::Row row;
    int columns = sqlite3_column_count(stmt);
    for (int i = 0; i < columns; ++i) {
        std::string name = sqlite3_column_name(stmt, i);
        if (name == "id")
            row.id = sqlite3_column_int64(stmt, i);
        else if (name == "clipID") {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.clipID = text ? reinterpret_cast<const char*>(text) : "";
        } else if (name == "trackID")
            row.trackID = sqlite3_column_int64(stmt, i);
        else if (name == "startTime")
            row.startTime = sqlite3_column_double(stmt, i);
        else if (name == "endTime")
            row.endTime = sqlite3_column_double(stmt, i);
    }
    return row;
}

}  // namespace

foundation::Result<std::unique_ptr<MNTTrackTable::Writer>> MNTTrackTable::Writer::begin(const std::string& path) {
    std::unique_ptr<Writer> w(new Writer());
    w->m_db = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!w->m_db)
        return tableError("Cannot create DB", nullptr);
    // The journal mode cannot be switched to WAL inside a transaction, so this comes before BEGIN.
    sqlite3_exec(w->m_db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(w->m_db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK)
        return tableError("Cannot create table", w->m_db);
    // IMMEDIATE takes the write lock now, so a competing writer is met here and not halfway
    // through the rewrite.
    if (sqlite3_exec(w->m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return tableError("Cannot delete records on tracks", w->m_db);
    // Set before the next steps can fail, so that destroying w on an early return rolls back the
    // deletion.
    w->m_open = true;
    if (sqlite3_exec(w->m_db, kDelete, nullptr, nullptr, nullptr) != SQLITE_OK)
        return tableError("Cannot delete records on tracks", w->m_db);
    if (sqlite3_prepare_v2(w->m_db, kInsert, -1, &w->m_insert, nullptr) != SQLITE_OK)
        return tableError("Cannot create table", w->m_db);
    return w;
}

MNTTrackTable::Writer::~Writer() {
    // SQLite refuses to close a connection that still has unfinalized statements, so this comes
    // first. Finalizing or closing null, as after a failed begin(), does nothing.
    sqlite3_finalize(m_insert);
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

bool MNTTrackTable::Writer::insert(const std::string& clipID, int64_t trackID, double startSeconds, double endSeconds) {
    if (!m_insert)
        return false;
    std::string start = secondsText(startSeconds), end = secondsText(endSeconds);
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    sqlite3_bind_text(m_insert, 1, clipID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(m_insert, 2, trackID);
    sqlite3_bind_text(m_insert, 3, start.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insert, 4, end.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(m_insert) == SQLITE_DONE;
}

foundation::Status MNTTrackTable::Writer::commit() {
    if (!m_open)
        return foundation::success();
    if (sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return tableError("Cannot create table", m_db);
    // Cleared only after success, so the destructor still rolls back a failed commit. Calling
    // commit() again after a success does nothing and succeeds.
    m_open = false;
    return foundation::success();
}

foundation::Result<std::unique_ptr<MNTTrackTable::Reader>> MNTTrackTable::Reader::open(const std::string& path) {
    std::unique_ptr<Reader> r(new Reader());
    r->m_db = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!r->m_db)
        return tableError("Cannot create DB", nullptr);
    // The reader may come first (a compositor made before the first build): make the table so
    // that the query can be prepared; it simply finds no rows.
    sqlite3_exec(r->m_db, kCreate, nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(r->m_db, kQuery, -1, &r->m_query, nullptr) != SQLITE_OK)
        return tableError("Cannot create table", r->m_db);
    return r;
}

MNTTrackTable::Reader::~Reader() {
    sqlite3_finalize(m_query);
    sqlite3_close(m_db);
}

std::vector<MNTTrackTable::Row> MNTTrackTable::Reader::rowsAtTime(double seconds) {
    // Callers share one connection and one prepared query, so binding, stepping and resetting stay
    // under a single lock.
    std::lock_guard lock(m_mutex);
    std::vector<Row> rows;
    std::string t = secondsText(seconds);
    sqlite3_reset(m_query);
    // The REAL columns make SQLite convert this text to a number before comparing.
    sqlite3_bind_text(m_query, 1, t.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(m_query) == SQLITE_ROW)
        rows.push_back(readRow(m_query));
    sqlite3_reset(m_query);
    return rows;
}

std::vector<std::string> MNTTrackTable::Reader::clipIDsAtTime(double seconds) {
    std::vector<std::string> ids;
    for (auto& row : rowsAtTime(seconds))
        ids.push_back(std::move(row.clipID));
    return ids;
}

foundation::Result<std::vector<MNTTrackTable::Row>> MNTTrackTable::allRows(const std::string& path) {
    // Without the create flag a missing file is an error, while a file without the table gives an
    // empty list.
    sqlite3* db = openDatabase(path, SQLITE_OPEN_READONLY);
    if (!db)
        return tableError("Cannot create DB", nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::vector<Row> rows;
    if (sqlite3_prepare_v2(db, "SELECT * FROM tracksTable ORDER BY id", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.push_back(readRow(stmt));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}
