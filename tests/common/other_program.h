// Another program at a database file, as the drills need it: a lock it
// holds (for writing, as a desk does while it writes, or one that refuses
// readers too), the rows it counts without writing anything back, and a
// program of its own that commits transactions one after another while
// this one reads.
#pragma once

#include "platform/dao.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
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

// Another program (Python's SQLite, a process of its own) that commits one
// transaction after another at a file while it lives: each runs the
// statements given, in order, with :k bound to the transaction's number
// (0, 1, ...), then pauses the seconds given, so that other programs' writes
// find the file free too. It has begun once Started() is true (its first
// transaction committed); Stop() ends it after its transaction and gives the
// number it committed (-1 when it failed).
class Writer {
public:
    Writer(const QString &file, const QStringList &transaction, double pause) {
        static const char *const kScript = R"(
import sqlite3, sys, threading, time
path, pause, statements = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
stop = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
db = sqlite3.connect(path, timeout=60, isolation_level=None)
db.execute("PRAGMA synchronous=OFF")
k = 0
while not stop.is_set():
    db.execute("BEGIN IMMEDIATE")
    for s in statements:
        db.execute(s, {"k": k} if ":k" in s else {})
    db.execute("COMMIT")
    k += 1
    if k == 1:
        print("started", flush=True)
    if pause > 0:
        time.sleep(pause)
db.close()
print(k, flush=True)
)";
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript), file, QString::number(pause)} + transaction);
    }
    ~Writer() { Stop(); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    bool Started() {
        return QTest::qWaitFor(
            [this] {
                output_ += process_.readAllStandardOutput();
                return output_.contains("started") || process_.state() == QProcess::NotRunning;
            },
            60000) &&
               output_.contains("started");
    }
    long Stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            process_.waitForFinished(60000);
        }
        output_ += process_.readAllStandardOutput();
        const QList<QByteArray> lines = output_.trimmed().split('\n');
        bool ok = false;
        const long n = lines.isEmpty() ? -1 : lines.last().trimmed().toLong(&ok);
        return process_.exitCode() == 0 && ok ? n : -1;
    }
    QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace other_program
