// Inside of the data-access layer: connections, recordset state and the
// translation of SQLite failures into Jet's errors.
#pragma once

#include "platform/dao.h"

#include <QDateTime>
#include <QHash>
#include <QTime>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <sys/types.h>
#include <unordered_map>

namespace dao {

struct Conn;
struct CancelTarget;
QString TranslateJetTokens(const QString &jetSql, bool stripQualifiers, const TextColumnTest &isText = {},
                           const TextColumnTest &isBoolean = {});
// Whether a column name (with its table qualifier, empty when none) names a
// text column on a connection: every table of the file that has a column of
// that name declares it with text affinity.
bool IsTextColumn(Conn &c, const QString &qualifier, const QString &column);
// A Jet text translated with what the connection's schema tells of its
// columns (which hold text, which are Yes/No).
QString TranslateFor(Conn &c, const QString &jetSql);
QTime ParseTimeText(const QString &text);
void RegisterJetFunctions(sqlite3 *db);
// Jet's text order as the collation JET: registered on every handle the
// layer opens, before anything reads the schema.
void RegisterJetCollation(sqlite3 *db);
// Jet's text order of two UTF-8 texts, as SQLite calls a collation.
int CompareJetText(void *, int na, const void *a, int nb, const void *b);
QString QuoteIdentifier(const QString &name);
QString QuoteLiteral(const QString &text);

// Finalizes a statement for its owner, unless CloseEveryConnection has
// finalized it already (its owner was still alive when the program ended).
void FinalizeOwned(sqlite3_stmt *st);

// Closes a connection. SQLite writes a file's log back and removes it (with
// the shared-memory file) when the file's last connection closes, but only
// where that connection may write. After one that only read, a short
// writing connection removes an empty log (the file's bytes stay as they
// are); a log that holds changes is written back only after a connection
// that was asked to write and read only (see ReadsInsteadOfWriting), and
// only where the file's own mode lets this process write it. The writing
// connection leaves the log alone while any other connection (of this
// program or another) still has the file open.
void CloseHandle(sqlite3 *db);
// Marks a handle opened for reading where writing was asked: the file or
// its folder could not be written then, or (fullDisk) its disk was full and
// the file is read as it stands (FullDiskReading). Forgotten when it closes.
void ReadsInsteadOfWriting(sqlite3 *db, bool fullDisk);
// Whether a handle reads its file as it stood on a full disk: its writes
// are refused as a full disk's, 3026.
bool ReadsAsItStoodOnAFullDisk(sqlite3 *db);

// Owners of SQLite's handles: a connection is closed, a statement finalized
// when its owner goes.
struct CloseConnection {
    void operator()(sqlite3 *db) const { CloseHandle(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt *st) const { FinalizeOwned(st); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, CloseConnection>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opens a file with SQLite's flags; on failure the handle (which SQLite
// gives even then) is closed and Jet's error thrown, named after context.
ConnectionHandle OpenHandle(const QString &path, int flags, const QString &context);

// Column of a table as declared.
struct ColumnInfo {
    QString name;
    QString type;      // declared type, upper case
    int size = 0;      // TEXT(n)
    bool pk = false;
    bool autoNumber = false;
    QVariant deflt;
};

// An open SQLite connection to one file. It is used by one thread at a time
// (the thread of the database it serves), so what it keeps needs no lock.
// Every connection is known to CloseEveryConnection while it exists; once
// that closed it, its handle is empty and the database it serves reports
// 3420.
struct Conn {
    Conn();
    ~Conn();
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;
    ConnectionHandle handle;
    sqlite3 *db() const { return handle.get(); }
    QString path;      // canonical path
    dev_t dev = 0;
    ino_t ino = 0;
    bool readOnly = false;
    QHash<QString, QString> attached;     // link name -> schema name
    QHash<QString, QString> attachedFrom; // link name -> the file it reads ("" for a stand-in)
    QHash<QString, QString> attachedWith; // link name -> the password the file was read with
    // What this connection has learnt of the file: the password it was
    // opened with, accepted against the stored hash passwordHash, and the
    // link generation it has attached.
    bool passwordChecked = false;
    QString password;
    QString passwordHash;
    quint64 linksGeneration = 0;
    bool optimized = false;   // Database::Optimize ran on this connection
    // What it knows of the schema (see ForgetSchema).
    QHash<QString, std::vector<ColumnInfo>> columns;
    QHash<QString, QStringList> facts;
    QHash<QString, std::shared_ptr<const void>> plans;
    // Statements the layer runs again and again (inserts, seeks), prepared
    // once per connection; finalized before the connection closes.
    std::unordered_map<QString, StatementHandle> statements;
    // The canceller of the database this connection serves now.
    std::weak_ptr<CancelTarget> cancel;
};

// A statement from the connection's cache, reset for the next use when it
// goes out of scope (so it holds no read transaction open).
struct CachedStmt {
    sqlite3_stmt *st = nullptr;
    CachedStmt(Conn &c, const QString &sql);
    ~CachedStmt();
    CachedStmt(const CachedStmt &) = delete;
    CachedStmt &operator=(const CachedStmt &) = delete;
    void bind(int i, const QVariant &v);
};

// Table layouts are read once per connection: the programs never change a
// table's layout while they run, and the layer forgets what it knows of a
// connection whenever it changes the schema itself (an action query that
// creates, drops or alters, a table definition appended or deleted).
void ForgetSchema(Conn &c);
// How a recordset source is read on a connection (its query, tables and
// columns), kept under a key while the schema stands.
std::shared_ptr<const void> CachedPlan(Conn &c, const QString &key);
void CachePlan(Conn &c, const QString &key, std::shared_ptr<const void> plan);
// Any other fact of the schema, read once per connection under a key.
QStringList SchemaFact(Conn &c, const QString &key, const std::function<QStringList()> &read);

// What a canceller reaches: the connection while its database is open.
struct CancelTarget {
    std::mutex mutex;
    sqlite3 *db = nullptr;
};

struct DatabaseImpl {
    std::shared_ptr<Conn> conn;
    std::shared_ptr<CancelTarget> cancel = std::make_shared<CancelTarget>();
    std::function<bool()> progress;
    QString name;          // the path as given
    long recordsAffected = 0;
    bool closed = false;
    int transDepth = 0;
    int readHolders = 0;   // ReadTransaction objects held on it
    std::vector<Database> stateOthers; // the other connections of its OneState
    OneState *oneState = nullptr;      // that OneState, while it lives
    ~DatabaseImpl();
    sqlite3 *db() const;
};

// The columns of a table, as the connection knows them; ReadTableColumns
// reads them from any handle.
std::vector<ColumnInfo> TableColumns(Conn &c, const QString &table);
std::vector<ColumnInfo> ReadTableColumns(sqlite3 *db, const QString &table);
// A declared SQL type in upper case without its size, which goes to *size.
QString DeclaredType(const char *decl, int *size);

// Turns the last failure of a connection into a Jet error and throws it.
[[noreturn]] void ThrowSqlite(sqlite3 *db, int rc, const QString &context = QString());
// The Jet error of a failure, without throwing.
Error SqliteError(sqlite3 *db, int rc, const QString &context);

// A prepared statement that finalizes itself.
struct Stmt {
    StatementHandle owner;
    sqlite3_stmt *st = nullptr;
    Stmt() = default;
    Stmt(sqlite3 *db, const QString &sql);
    void bind(int i, const QVariant &v);
};
void BindValue(sqlite3_stmt *st, int i, const QVariant &v);
QVariant ColumnValue(sqlite3_stmt *st, int i, const QString &declType);
// A value converted for storage in a column of a declared type (3421 when it
// cannot be converted, 3163 when a text is too long).
QVariant ToStorage(const QVariant &v, const QString &declType, int size, const QString &field);

// Runs statements that return no rows.
void Exec(sqlite3 *db, const QString &sql);

// Refuses with 3343, before anything reads or changes it, a file that does
// not begin with SQLite's header (an empty file, a text file). The header is
// read through the connection's own descriptor: closing another descriptor
// of the file would drop the locks this process's connections hold on it. A
// file that cannot be read is left to the first read to report.
void CheckDatabaseFile(sqlite3 *db, const QString &path);

// Connections: a pooled or new connection to a file; linked tables.
std::shared_ptr<Conn> OpenConnection(const QString &path, bool readOnly);
// Gives a connection back for the next opening.
void ReturnConnection(std::shared_ptr<Conn> conn);
// That a linked file is there and takes the password, as an opening of it
// would check (3024, 3031).
void CheckLinkedFile(const QString &path, const QString &password);
// Attaches a link to a connection under its name, in place of what it read
// under that name (once the file has been read).
void AttachLink(Conn &c, const QString &name, const QString &path, const QString &source, const QString &password);
void DetachLink(Conn &c, const QString &name);
QString KnownPassword(const QString &path);
// The layer's own values in a file's table dao_meta: read (empty when absent;
// *hasMeta tells whether the table exists), and written (the table made when
// missing).
QString MetaValue(sqlite3 *db, const QString &key, bool *hasMeta = nullptr);
void SetMetaValue(sqlite3 *db, const QString &key, const QString &value);
// A link appended or deleted through a connection: the others look at the
// file's links again.
void LinksChangedHere(Conn &c);
// Reads the file's links again on a connection, whatever it attached before.
void ReadLinksAgain(Conn &c);
// Whether this process reads a link of its own under a name in a file (by
// its canonical path; SetOwnLink).
bool HasOwnLink(const QString &file, const QString &name);
void RememberPassword(const QString &path, const QString &password);

// Stops and waits for every read of a list's keys under way on a thread of
// its own (Recordset::ReadRestIn), before the program's end closes the
// connections they read through.
void EndKeysReadings();

// Busy timeout in milliseconds for new connections.
int BusyTimeout();

} // namespace dao
