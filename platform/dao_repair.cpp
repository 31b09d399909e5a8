// Repair and compaction on SQLite's own means: the header of a damaged file
// is mended in place, and compaction salvages every readable row of every
// table into a new file, stepping over damaged pages.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace dao {

namespace {

// SQLite's lock bytes: the pending byte, the reserved byte and the shared range.
constexpr off_t kLockStart = 0x40000000;
constexpr off_t kLockLength = 512;

const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

[[noreturn]] void inUse(const QString &path) {
    throw Error(errFileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(path));
}

// The header fields the repair mends, with the values every file holds in
// them (the format version bytes may also read 2, as in a WAL file).
struct MendedByte { int offset; char fixed; };
constexpr MendedByte kMended[] = {{18, 1}, {19, 1}, {21, 64}, {22, 32}, {23, 32}};

bool mendedOffset(qint64 offset) {
    for (const MendedByte &m : kMended)
        if (m.offset == offset) return true;
    return false;
}

// Mends the fixed fields of the file header: the format version bytes, the
// reserved space and the payload fractions. The magic text is never written:
// a file without it is refused before (checkFileHeader). Returns false when
// the file cannot be read or written.
bool mendHeader(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray h = f.read(100);
    if (h.size() < 100) return false;
    bool changed = false;
    for (const MendedByte &m : kMended) {
        const bool version = m.offset == 18 || m.offset == 19;
        if (h[m.offset] == m.fixed || (version && h[m.offset] == 2)) continue;
        h[m.offset] = m.fixed;
        changed = true;
    }
    if (!changed) return true;
    f.seek(0);
    return f.write(h) == h.size() && f.flush();
}

void refuseUnlessDatabase(const QByteArray &head, const QString &path) {
    if (head != QByteArray::fromRawData(kMagic, sizeof kMagic))
        throw Error(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
}

// The check of CheckDatabaseFile for a file no connection of this process
// uses: the repair's, under its lock, and the compaction's private copy of
// the file named in the error.
void checkFileHeader(const QString &path, const QString &named) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) refuseUnlessDatabase(f.read(sizeof kMagic).leftJustified(sizeof kMagic, '\0'), named);
}

QString text(sqlite3_stmt *st, int i) {
    const unsigned char *t = sqlite3_column_text(st, i);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString();
}

// A statement, or none when it cannot be prepared (on a damaged file).
StatementHandle tryPrepare(sqlite3 *db, const QString &sql) {
    sqlite3_stmt *st = nullptr;
    const QByteArray b = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, b.constData(), int(b.size()), &st, nullptr);
    StatementHandle owner(st);
    if (rc != SQLITE_OK) owner.reset();
    return owner;
}

// Whether reading the table from a rowid on works.
bool readableFrom(sqlite3 *src, const QString &table, qint64 after) {
    const StatementHandle st =
        tryPrepare(src, QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1").arg(QuoteIdentifier(table)));
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, after);
    const int rc = sqlite3_step(st.get());
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Copies the readable rows of one table, in rowid order. A damaged page makes
// the read fail; the copy then finds the first rowid after it that can be
// read and goes on from there.
qint64 salvageTable(sqlite3 *src, sqlite3 *dst, const QString &table) {
    const std::vector<ColumnInfo> cols = ReadTableColumns(dst, table);
    QStringList names, marks;
    names << QStringLiteral("rowid");
    marks << QStringLiteral("?");
    QStringList selected;
    for (const ColumnInfo &c : cols) {
        if (c.autoNumber) continue; // the rowid carries it
        names << QuoteIdentifier(c.name);
        marks << QStringLiteral("?");
        selected << QuoteIdentifier(c.name);
    }
    Stmt ins(dst, QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)").arg(QuoteIdentifier(table), names.join(", "), marks.join(", ")));
    const QString select = QStringLiteral("SELECT rowid%1 FROM %2 WHERE rowid > ? ORDER BY rowid")
                               .arg(selected.isEmpty() ? QString() : ", " + selected.join(", "), QuoteIdentifier(table));
    qint64 last = std::numeric_limits<qint64>::min();
    qint64 copied = 0;
    for (int attempts = 0; attempts < 100000; ++attempts) {
        const StatementHandle owner = tryPrepare(src, select);
        if (!owner) return copied;
        sqlite3_stmt *st = owner.get();
        sqlite3_bind_int64(st, 1, last);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            sqlite3_reset(ins.st);
            for (int i = 0; i < sqlite3_column_count(st); ++i) sqlite3_bind_value(ins.st, i + 1, sqlite3_column_value(st, i));
            if (sqlite3_step(ins.st) == SQLITE_DONE) ++copied;
            last = sqlite3_column_int64(st, 0);
        }
        if (rc == SQLITE_DONE) return copied;
        // A damaged page: look ahead in growing steps for a readable start,
        // then back for the first one.
        qint64 lo = last == std::numeric_limits<qint64>::min() ? -1 : last;
        qint64 hi = lo;
        bool found = false;
        for (int k = 0; k < 62; ++k) {
            hi = lo + (qint64(1) << k);
            if (readableFrom(src, table, hi)) { found = true; break; }
        }
        if (!found) return copied;
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (readableFrom(src, table, mid)) hi = mid;
            else lo = mid;
        }
        last = hi;
    }
    return copied;
}

// Files this process holds with a FileLock, by canonical path.
std::mutex gLockedMutex;
QSet<QString> gLocked;

bool lockedHere(const QString &path) {
    std::lock_guard<std::mutex> lock(gLockedMutex);
    return gLocked.contains(QFileInfo(path).canonicalFilePath());
}

// Copies a database through SQLite's online backup: one snapshot of the
// file with every row committed into its log, whatever other programs write
// meanwhile. Closing the reader leaves the source and its log as they are.
// False, and nothing left at dst, when SQLite cannot read the source as a
// database (a damaged header) or the copy fails.
bool backupInto(const QString &src, const QString &dst) {
    const auto removeCopy = [&] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(dst + suffix);
    };
    try {
        const ConnectionHandle from = OpenHandle(src, SQLITE_OPEN_READONLY, src);
        sqlite3_db_config(from.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(from.get(), BusyTimeout());
        int rc = SQLITE_ERROR;
        {
            const ConnectionHandle to = OpenHandle(dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst);
            if (sqlite3_backup *b = sqlite3_backup_init(to.get(), "main", from.get(), "main")) {
                rc = sqlite3_backup_step(b, -1);
                const int finished = sqlite3_backup_finish(b);
                if (rc == SQLITE_DONE && finished != SQLITE_OK) rc = finished;
            }
        }
        if (rc == SQLITE_DONE) return true;
    } catch (const Error &) {
    }
    removeCopy();
    return false;
}

} // namespace

void CheckDatabaseFile(sqlite3 *db, const QString &path) {
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods) return;
    char head[sizeof kMagic] = {}; // a short read leaves zeros
    const int rc = file->pMethods->xRead(file, head, sizeof head, 0);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) refuseUnlessDatabase(QByteArray(head, sizeof head), path);
}

bool DiffersOnlyInMendedHeader(const QString &original, const QString &changed) {
    QFile a(original), b(changed);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) return false;
    qint64 at = 0;
    while (!a.atEnd()) {
        const QByteArray x = a.read(1 << 20), y = b.read(1 << 20);
        if (x.size() != y.size() || x.isEmpty()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (x[i] != y[i] && !mendedOffset(at + i)) return false;
        at += x.size();
    }
    return true;
}

FileLock::FileLock(const QString &path) {
    ReleaseConnections(path);
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        if (!QFileInfo::exists(path)) throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
        inUse(path);
    }
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockStart;
    fl.l_len = kLockLength;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        // The descriptor stays open: closing it would drop the record locks
        // that connections of this process hold on the file.
        fd_ = -1;
        inUse(path);
    }
    path_ = QFileInfo(path).canonicalFilePath();
    std::lock_guard<std::mutex> lock(gLockedMutex);
    gLocked.insert(path_);
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    {
        std::lock_guard<std::mutex> lock(gLockedMutex);
        gLocked.remove(path_);
    }
    ::close(fd_); // closing the descriptor drops its lock
}

void RepairDatabase(const QString &path) {
    if (!QFileInfo::exists(path)) throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    checkFileHeader(path, path);
    if (!mendHeader(path)) inUse(path);
}

void CompactDatabase(const QString &src, const QString &dst, const QString &srcConnect) {
    if (!QFileInfo::exists(src)) throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(src));
    if (QFileInfo::exists(dst)) throw Error(3204, QStringLiteral("Database already exists."));
    checkFileHeader(src, src);
    // Work on a private copy, so the source is never changed: SQLite's
    // online backup of it. A file this process holds with a FileLock (which
    // keeps every other connection out, so file and log stand still and
    // SQLite could not take its own read lock), or one SQLite cannot read as
    // it is, is copied as its bytes together with its write-ahead log.
    const QString work = dst + QStringLiteral(".salvage");
    QFile::remove(work);
    QFile::remove(work + "-wal");
    QFile::remove(work + "-shm");
    if (lockedHere(src) || !backupInto(src, work)) {
        if (!QFile::copy(src, work)) inUse(src);
        if (QFileInfo::exists(src + "-wal")) QFile::copy(src + "-wal", work + "-wal");
    }
    auto cleanup = [&] {
        QFile::remove(work);
        QFile::remove(work + "-wal");
        QFile::remove(work + "-shm");
    };
    try {
        checkFileHeader(work, src);
        mendHeader(work);
        const ConnectionHandle inHandle = OpenHandle(work, SQLITE_OPEN_READWRITE, src);
        sqlite3 *in = inHandle.get();
        int rc;
        struct Obj { QString type, name, sql; };
        std::vector<Obj> objs;
        {
            Stmt st(in, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                       "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END"));
            while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) objs.push_back({text(st.st, 0), text(st.st, 1), text(st.st, 2)});
            if (rc != SQLITE_DONE) ThrowSqlite(in, rc, src);
        }
        // The copy keeps the password: check it as an opening would.
        {
            const StatementHandle st = tryPrepare(in, QStringLiteral("SELECT value FROM dao_meta WHERE key = 'password'"));
            if (st && sqlite3_step(st.get()) == SQLITE_ROW) {
                const QString stored = text(st.get(), 0);
                if (!stored.isEmpty()) {
                    // Reuses the check of OpenDatabase through a scratch opening
                    // of the header-mended copy.
                    Database probe = OpenDatabase(work, false, true, srcConnect);
                    probe.Close();
                    ReleaseConnections(work);
                }
            }
        }
        ConnectionHandle outHandle;
        try {
            outHandle = OpenHandle(dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst);
        } catch (const Error &) {
            throw Error(errCannotOpenFile, QStringLiteral("The Microsoft Jet database engine cannot open the file '%1'.").arg(dst));
        }
        sqlite3 *out = outHandle.get();
        Exec(out, QStringLiteral("BEGIN"));
        for (const Obj &o : objs)
            if (o.type == "table" && !o.name.startsWith(QLatin1String("sqlite_"))) Exec(out, o.sql);
        for (const Obj &o : objs)
            if (o.type == "table" && !o.name.startsWith(QLatin1String("sqlite_"))) salvageTable(in, out, o.name);
        // AutoNumber counters go on where they were.
        {
            if (const StatementHandle st = tryPrepare(in, QStringLiteral("SELECT name, seq FROM sqlite_sequence"))) {
                while (sqlite3_step(st.get()) == SQLITE_ROW) {
                    Stmt up(out, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
                    up.bind(1, static_cast<qlonglong>(sqlite3_column_int64(st.get(), 1)));
                    up.bind(2, text(st.get(), 0));
                    sqlite3_step(up.st);
                }
            }
        }
        for (const Obj &o : objs) {
            if (o.type == "table") continue;
            // An index that the salvaged rows no longer satisfy is left out
            // rather than failing the whole salvage.
            sqlite3_exec(out, o.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        Exec(out, QStringLiteral("COMMIT"));
        Exec(out, QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (...) {
        cleanup();
        QFile::remove(dst);
        throw;
    }
    cleanup();
}

} // namespace dao
