// Another program at a database file, as the drills need it: a lock it
// holds (for writing, as a desk does while it writes, or one that refuses
// readers too), and the rows it counts without writing anything back.
#pragma once

#include "platform/dao.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace other_program {

class Lock {
public:
    enum Kind { Writers, ReadersToo };
    explicit Lock(const QString &path, Kind kind = Writers) {
        // This program's idle connections would keep a lock on readers off.
        if (kind == ReadersToo) dao::ReleaseConnections();
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        if (kind == ReadersToo) sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        held_ = sqlite3_exec(db_, kind == ReadersToo ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Lock() { release(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool held() const { return held_; }
    void release() {
        if (db_) sqlite3_close(db_); // the transaction rolled back
        db_ = nullptr;
    }

private:
    sqlite3 *db_ = nullptr;
    bool held_ = false;
};

// The rows of a table, counted through a connection that only reads; -1
// when the file cannot be read.
inline int RowsOf(const QString &file, const char *table) {
    sqlite3 *h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

} // namespace other_program
