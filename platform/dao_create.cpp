// Creating database files from scripts, and their passwords.
#include "platform/dao.h"
#include "platform/crypto.h"
#include "platform/dao_internal.h"

#include <QFile>
#include <QFileInfo>

namespace dao {

// ---------------------------------------------------------------------------
// Creating files and passwords

void SetPassword(const QString &path, const QString &password) {
    // Any connections held for this path are released before a fresh read-write handle is opened
    // to update the password row.
    ReleaseConnections(path);
    const ConnectionHandle handle = OpenHandle(path, SQLITE_OPEN_READWRITE, path);
    sqlite3 *db = handle.get();
    // With a busy timeout, a locked file is waited on for that time instead of failing at once.
    sqlite3_busy_timeout(db, BusyTimeout());
    // An empty password stores a null value rather than a hash. Any other password is stored as
    // its hash, made with the database iteration count.
    SetMetaValue(db, QStringLiteral("password"),
                 password.isEmpty() ? QString() : platform::HashSecret(password, platform::DatabaseHashIterations));
}

void CreateDatabase(const QString &path, const QStringList &scriptFiles, const QString &password) {
    // An existing file is refused, so a database is never overwritten.
    if (QFileInfo::exists(path)) throw Error(3204, QStringLiteral("Database already exists."));
    ConnectionHandle handle;
    try {
        // Any failure to open or create the file is replaced by the cannot-open error that names
        // the path.
        handle = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path);
    } catch (const Error &) {
        throw Error(errCannotOpenFile, QStringLiteral("The Microsoft Jet database engine cannot open the file '%1'.").arg(path));
    }
    sqlite3 *db = handle.get();
    int rc;
    try {
        // WAL is set before BEGIN because SQLite cannot switch into WAL mode inside a transaction.
        Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Exec(db, QStringLiteral("BEGIN"));
        // The two bookkeeping tables share the scripts' transaction, so a failing script leaves
        // none of them behind.
        Exec(db, QStringLiteral("CREATE TABLE dao_meta (key TEXT PRIMARY KEY, value TEXT);"
                                "CREATE TABLE dao_links (name TEXT PRIMARY KEY COLLATE NOCASE, dbpath TEXT NOT NULL, source TEXT NOT NULL);"));
        for (const QString &file : scriptFiles) {
            QFile f(file);
            // Script files that do not exist are skipped without error. Only a file that exists
            // but cannot be opened throws.
            if (!f.exists()) continue;
            if (!f.open(QIODevice::ReadOnly)) throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(file));
            const QByteArray sql = f.readAll();
            char *err = nullptr;
            // sqlite3_exec runs every statement in the file in turn and stops at the first
            // failure.
            rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
            if (rc != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err ? err : "");
                sqlite3_free(err);
                // The SQLite message is prefixed with the script's file name, e.g. "schema.sql:
                // near ...".
                throw Error(errReserved, QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), msg));
            }
        }
        Exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The handle is closed before the half-built file is removed, and the original error is
        // then rethrown.
        handle.reset();
        QFile::remove(path);
        throw;
    }
    // The creating handle is released first because SetPassword opens its own connection to the
    // same path.
    handle.reset();
    SetPassword(path, password);
}

} // namespace dao
