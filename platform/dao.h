// DAO over SQLite: databases, recordsets, table definitions and the Jet
// dialect of the queries the programs build.
//
// The programs were written against Jet's data-access objects; this layer
// offers the calls and behaviours they use under the same names. Objects are
// reference-counted handles like the COM objects they stand for: copying a
// Database or a Recordset copies the reference.
#pragma once

#include "platform/currency.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace dao {

// Jet error numbers the programs test.
enum ErrorNumber : long {
    errNoCurrentRecord = 3021,
    errRecordDeleted = 3167,
    errTableLocked = 3261,
    errItemNotFound = 3265,
    errObjectExists = 3012,
    errNoSuchTable = 3078,
    errUnrecognizedFormat = 3343,
    errNotValidPassword = 3031,
    errFileNotFound = 3024,
    errInvalidPath = 3044,
    errCannotOpenFile = 3051,
    errFileInUse = 3045,
    errReadOnly = 3027,
    errDiskFull = 3026,
    errDiskIO = 3043,
    errDuplicateKey = 3022,
    errFieldTooSmall = 3163,
    errTooFewParameters = 3061,
    errSyntax = 3075,
    errOperationInvalid = 3219,
    errUpdateWithoutEdit = 3020,
    errTypeConversion = 3421,
    errCanceled = 3059,
    errReserved = 3000,
    errDataChanged = 3197,
    errInvalidArgument = 3001,
};

// A data-access failure: the Jet number and Jet's English description.
struct Error : platform::RuntimeError {
    Error(long number, const QString &description) : platform::RuntimeError(number, description) {}
};

// The lock error (3261) for a table: "Table 'T' is exclusively locked ...".
Error TableLockedError(const QString &table);
// The error of a write whose row another user changed since it was read (3197).
Error DataChangedError();
// A full disk (3026 "Not enough space on disk.").
Error DiskFullError();
// Whether two values read from the database are the same: both Null, or of
// one type and equal (text exactly, case included).
bool SameValue(const QVariant &a, const QVariant &b);

enum RecordsetTypeEnum { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4, dbOpenForwardOnly = 8 };
enum EditModeEnum { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

class Recordset;
class OneState;
class TableDef;
class QueryCanceller;
struct DatabaseImpl;
struct RecordsetImpl;
struct CancelTarget;

// One field of the current record of a recordset.
class Field {
public:
    QString Name() const;
    QVariant Value() const;           // Null is an invalid QVariant
    void setValue(const QVariant &v); // only while editing or adding
    bool IsNull() const { return !Value().isValid() || Value().isNull(); }
    QString toString() const { return Value().toString(); }
    QString DeclaredType() const;     // the column's declared SQL type, upper case
    bool HoldsText() const;           // a text or memo column, or one of no declared type (an expression)
    int Size() const;                 // declared text length, 0 when none
    int OrdinalPosition() const { return index_; } // its place in the record

    Field &operator=(const QVariant &v) { setValue(v); return *this; }
    operator QVariant() const { return Value(); }

private:
    friend class Recordset;
    Field(std::shared_ptr<RecordsetImpl> rs, int index) : rs_(std::move(rs)), index_(index) {}
    std::shared_ptr<RecordsetImpl> rs_;
    int index_;
};

class Recordset {
public:
    Recordset() = default;
    bool isValid() const { return bool(d); }

    // Navigation. Moving past the last record sets EOF, before the first BOF.
    bool Eof() const;   // Jet's EOF
    bool BOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long rows);
    // Jet counts the records accessed so far; after MoveLast it is the total.
    long RecordCount() const;
    // Position of the current record from 0, -1 when there is none.
    long AbsolutePosition() const;
    void setAbsolutePosition(long pos);
    // Rows kept in memory (read a page at a time: an eighth of this).
    long CacheSize() const;
    void setCacheSize(long rows);

    // Fields of the current record.
    int FieldCount() const;
    Field Fields(int index) const;
    Field Fields(const QString &name) const; // 3265 when no such field
    Field operator[](const QString &name) const { return Fields(name); }
    QVariant Value(const QString &name) const { return Fields(name).Value(); }
    QStringList FieldNames() const;

    // Editing. Update (of an edited record) and Delete first compare the
    // stored row with the values read, in the transaction that writes it:
    // the row is found by its table's key, the row id only together with it
    // (a table without a key: the row id and every value read). A row gone,
    // or another row under the same row id, is 3167; a changed one 3197.
    // Nothing is written then, and the record is read again.
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    EditModeEnum EditMode() const;
    QVariant LastModified() const;   // bookmark of the last added or changed record

    // Bookmarks: an opaque value that returns to a record of this recordset
    // (while the record stays in it, also after Requery).
    QVariant Bookmark() const;
    void setBookmark(const QVariant &bookmark);

    // Finding by a Jet criteria expression over the recordset's fields.
    void FindFirst(const QString &criteria);
    void FindLast(const QString &criteria);
    void FindNext(const QString &criteria);
    void FindPrevious(const QString &criteria);
    bool NoMatch() const;

    // Table-type recordsets: the index by its name and a seek on it.
    QString Index() const;
    void setIndex(const QString &name);
    // comparison is one of "=", ">=", ">", "<=", "<"; one key per index column.
    void Seek(const QString &comparison, const QVariantList &keys);
    void Seek(const QString &comparison, const QVariant &key) { Seek(comparison, QVariantList{key}); }

    int Type() const;
    QString Name() const;          // the source text the recordset was opened on
    bool Updatable() const;
    void Requery();
    void Close();

    // Reads the keys of the rest of the list (past its first page) through
    // one of the other connections of the state its database holds
    // (OneState), in a thread of its own, while the caller goes on: the
    // list then holds the records of that state, whatever other connections
    // commit meanwhile. The list takes the keys when it first needs a
    // record past its first page, waiting for them then; a Requery or Close
    // gives them up. Without such a connection the list is made whole at
    // once, here (in the state its database reads in, if any).
    void ReadRestInState();

private:
    friend class Database;
    friend class Field;
    std::shared_ptr<RecordsetImpl> d;
    void need() const;
};

// A table definition: a local table, or a link to a table of another database.
class TableDef {
public:
    TableDef() = default;
    explicit TableDef(const QString &name) : Name(name) {}
    QString Name;
    QString Connect;          // ";DATABASE=path;PWD=secret" for a linked table
    QString SourceTableName;  // the table in the linked database
    bool isLinked() const { return !Connect.isEmpty(); }
};

class TableDefs {
public:
    int Count() const;
    TableDef Item(int index) const;
    TableDef Item(const QString &name) const; // 3265 when absent
    bool Contains(const QString &name) const;
    void Append(const TableDef &def);  // linked tables only; 3012 when the name exists
    void Delete(const QString &name);  // 3265 when absent
    // Whether this connection reads a link now (attached at its opening or
    // since, an own link's empty stand-in too: SetOwnLink); asks nothing of
    // the file.
    bool Attached(const QString &name) const;
    // Reads the file's links again on this connection: a link another
    // program made since is attached, one it removed is no longer read.
    void Refresh();
private:
    friend class Database;
    explicit TableDefs(std::shared_ptr<DatabaseImpl> db) : db_(std::move(db)) {}
    std::shared_ptr<DatabaseImpl> db_;
};

enum { dbFailOnError = 128 };

struct CommandImpl;

// An action query in the Jet dialect prepared once and run many times, each
// run with its "?" parameters bound to the values given, in order: many rows
// written inside one transaction without a text built for each. Like the
// database it comes from it belongs to one thread; it holds nothing open
// between runs.
class Command {
public:
    Command() = default;
    bool isValid() const { return bool(d); }
    // Runs it once; returns the records affected.
    long Execute(const QVariantList &values);
private:
    friend class Database;
    std::shared_ptr<CommandImpl> d;
};

class Database {
public:
    Database() = default;
    bool isValid() const { return bool(d); }
    QString Name() const;   // the file's path
    // False when the file was opened read-only: asked so, or because this
    // user may not write the file or its folder (an archive on a CD, a file
    // of another user). Writes then fail with 3027.
    bool Updatable() const;

    Recordset OpenRecordset(const QString &source) { return openOfType(source, dbOpenDynaset); }
    // The type is a whole number or a RecordsetTypeEnum, never a braced
    // list: OpenRecordset(sql, {3}) binds 3 through the overload below.
    template <class Type>
        requires(std::is_integral_v<Type> || std::is_enum_v<Type>)
    Recordset OpenRecordset(const QString &source, Type type) {
        return openOfType(source, int(type));
    }
    // The same for a query in the Jet dialect with "?" parameters, bound to
    // the values given, in order, for the recordset's life (Requery too): a
    // value typed by a user reaches the engine as a value, never as SQL.
    Recordset OpenRecordset(const QString &sql, const QVariantList &values, int type = dbOpenDynaset);
    // Runs an action query in the Jet dialect; returns the records affected.
    long Execute(const QString &sql, int options = 0);
    long RecordsAffected() const;
    // An action query to run again and again with bound values (see Command).
    Command Prepare(const QString &sql);
    TableDefs TableDefs_() const;
    TableDef CreateTableDef(const QString &name) const { return TableDef(name); }
    QStringList TableNames() const;   // tables and views, links included
    bool HasTable(const QString &name) const;
    QStringList ColumnNames(const QString &table) const; // 3078 when no such table
    void Close();

    // Transactions of the workspace.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Another connection to the same file, with this one's password and
    // mode: for work on another thread (a connection belongs to the thread
    // that uses it). Opened on the calling thread.
    Database Another() const;

    // Cancelling a long query or count: see QueryCanceller.
    QueryCanceller Canceller() const;
    // Called on the database's thread every so often while a query runs;
    // returning true cancels it (the call running fails with 3059). An empty
    // function removes the handler.
    void SetProgressHandler(std::function<bool()> handler);
    // Keeps the planner's statistics current, once per connection: a file
    // without statistics is analysed (sampled, so it costs little on a
    // large table), one with statistics gets SQLite's PRAGMA optimize. A
    // failure (the file busy or read-only) leaves the statistics as they were.
    void Optimize();
    // SQLite's data version of this connection: it changes when another
    // connection (of this process or another) has committed a change to
    // the file, or to a file a linked table of it reads, since the last
    // reading. Compares only with earlier values of the same connection; its
    // own writes leave it as it was.
    qint64 DataVersion() const;
    // Whether the connection reads in a read transaction now (a
    // ReadTransaction or a OneState held on it): one state of the file.
    bool ReadsOneState() const;
    // The other connections of the OneState held on the database, in its
    // state: none when it holds none, or one that could give none.
    std::vector<Database> StateConnections() const;
private:
    friend class ReadTransaction;
    friend class OneState;
    Recordset openOfType(const QString &source, int type);
    friend Database OpenDatabase(const QString &, bool, bool, const QString &);
    friend class Recordset;
    friend class TableDefs;
    friend long RoundCurrencyColumns(Database &);
    friend long UseJetTextOrder(Database &, const QList<QPair<QString, QString>> &);
    friend long ChangeColumnType(Database &, const QString &, const QString &, const QString &);
    std::shared_ptr<DatabaseImpl> d;
};

// One state of the file for a job: a read transaction on a database's
// connection. Every read through that connection while it is held (its
// recordsets, counts and aggregates, its linked tables too) sees the files as
// they were when it began, whatever other connections commit meanwhile;
// they write on (the log keeps what this one reads) and their changes show
// once it ends. Recordsets still page their rows in and keep no statement
// between calls. Holders of one database share one transaction, which the
// last to go ends. While it is held the connection writes nothing: a write
// through it fails with 3027, and BeginTrans fails. A connection inside a
// transaction of its own already is refused with 3219.
class ReadTransaction {
public:
    explicit ReadTransaction(const Database &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;
private:
    std::shared_ptr<DatabaseImpl> d;
};

// One state of a file on several connections at once: a read transaction
// (as ReadTransaction) on a database's connection and on others to its
// file, all begun on one committed state of it, so that what they read,
// on whatever threads, adds up to that one state whatever other
// connections (of this program or another) commit meanwhile. SQLite as
// the system has it shares no snapshot between connections: the
// transactions are begun between two readings of the file's data version
// on a connection of their own, and begun again when the file moved in
// between. Where it moves at every try, or where the database reads in a
// transaction already (a job's state, begun earlier, which no connection
// begun now can share), no other connection is given, and everything is
// read through the database's one transaction. While it lives the
// database gives its other connections (Database::StateConnections) to
// work that is handed the database alone. An other connection belongs to
// no thread: one thread at a time uses it. The transactions end with it.
class OneState {
public:
    OneState(const Database &db, int others);
    ~OneState();
    OneState(const OneState &) = delete;
    OneState &operator=(const OneState &) = delete;
    const std::vector<Database> &Others() const { return others_; }

private:
    friend struct RecordsetImpl;
    // Takes the last of the other connections for work of its own; the
    // database gives it no more, and the state lasts on it as long as what
    // is handed back lives. Nothing (an empty database) when there is none.
    std::pair<std::shared_ptr<DatabaseImpl>, std::unique_ptr<ReadTransaction>> take();
    std::shared_ptr<DatabaseImpl> d;
    std::optional<ReadTransaction> own_;
    std::vector<std::unique_ptr<ReadTransaction>> reads_;
    std::vector<Database> others_;
    bool given_ = false; // the database gives others_ while this lives
};

// Cancels what the database it came from is running: the call fails with
// 3059 "Operation canceled by user.". Cancel may be called from any thread;
// it does nothing once the database is closed.
class QueryCanceller {
public:
    void Cancel() const;
private:
    friend class Database;
    std::shared_ptr<CancelTarget> target_;
};

// Opens a database file. connect is the Jet connect text (";PWD=secret").
// Errors: 3024 missing file, 3044 bad path, 3343 not a database or damaged,
// 3031 wrong password, 3051 unreadable, 3045 in use by a repair.
Database OpenDatabase(const QString &path, bool exclusive = false, bool readOnly = false,
                      const QString &connect = QString());

// Repair on SQLite's own means. RepairDatabase mends what it can of the file in
// place; CompactDatabase salvages every readable row of src into a new file dst
// (which must not exist), keeping the password. Both need the file unused by
// any other connection: they take an exclusive lock first (3045 when refused).
// A file whose first 16 bytes are not SQLite's header (an empty file, a text
// file) is no database either can mend: both refuse it with 3343 and leave it
// as it was.
void RepairDatabase(const QString &path);
void CompactDatabase(const QString &src, const QString &dst, const QString &srcConnect = QString());
// Whether changed is original with nothing altered but the header fields
// RepairDatabase mends: a file an unfinished repair changed, of which original
// is the copy taken before.
bool DiffersOnlyInMendedHeader(const QString &original, const QString &changed);

// Holds every other connection off a database file while a repair replaces
// it: SQLite's own lock bytes are taken for writing. Closes this process's
// idle connections to the file first; 3045 when the file is in use.
class FileLock {
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
private:
    int fd_ = -1;
    QString path_; // canonical
};

// A start that must read its databases on a full disk. SQLite reads a file
// in WAL mode only through a shared-memory file beside it; on a full disk
// none can be made, and an opening fails with 3026 "Not enough space on
// disk.". While one of these is held, an opening that meets that, on a file
// whose log is empty (every committed change is in the file, and nobody has
// it open), reads the file as it stands instead. Such a connection never
// sees later changes: it serves what it was opened for and is never kept
// for a later opening; a write through it fails with 3026. Process-wide.
class FullDiskReading {
public:
    FullDiskReading();
    ~FullDiskReading();
    FullDiskReading(const FullDiskReading &) = delete;
    FullDiskReading &operator=(const FullDiskReading &) = delete;
};

// Closes the idle connections this process keeps to a file (before a file is
// replaced or deleted).
void ReleaseConnections(const QString &path = QString());

// Closes every connection of this process, pooled or in use, when the
// program ends: each gives up its statements and rolls back an open
// transaction, then the log of each file is written back into the file
// (waiting up to EndCheckpointWaitMs for another program's reader or
// writer) and the connection closed. The last connection of any program to
// a file removes its -wal and -shm files. A database still held afterwards
// reports 3420; a later opening opens anew.
constexpr int EndCheckpointWaitMs = 1000;
void CloseEveryConnection();

// Sets or clears (empty) the password of a database file.
void SetPassword(const QString &path, const QString &password);

// Builds a new database file from SQLite scripts (run in order) and sets its
// password. The file must not exist.
void CreateDatabase(const QString &path, const QStringList &scriptFiles, const QString &password);

// The Jet dialect: translates a Jet SQL text to SQLite. Exposed for tests.
// isText tells whether a column (table qualifier or "", name) holds text;
// only then a prefix pattern "column LIKE 'lit*'" becomes an index range.
// isBoolean tells whether it is a Yes/No column: sorted by it, True (stored
// as 1, Jet's -1) comes before False in ascending order, as in Jet.
using TextColumnTest = std::function<bool(const QString &qualifier, const QString &column)>;
QString TranslateJet(const QString &jetSql, const TextColumnTest &isText = {}, const TextColumnTest &isBoolean = {});

// The engine's password argument taken from a connect text (";PWD=x").
QString PasswordFromConnect(const QString &connect);
// The database path of a link's connect text (";DATABASE=path;...").
QString DatabaseFromConnect(const QString &connect);

// A link this process reads in a database file in place of what the file
// defines under that name: every connection of the process to the file
// attaches the name to the table of the file the definition's connect text
// names (";DATABASE=path;PWD=secret", the password remembered as an
// opening's), whether the file defines the name as a link to any file or
// not at all; other programs go on reading what the file defines. A table
// or view of the file's own under the name keeps it. It is no member of the
// file's TableDefs, is written nowhere and lasts for the process's run;
// giving it again costs a look-up. While its file cannot be read (missing,
// unreadable, its password refused), the name reads as an empty table of
// the columns given (declared as in CREATE TABLE), so that queries joining
// it run and find nothing there; OwnLinkFailure tells why, and each opening
// that reads the file's links tries the file again.
void SetOwnLink(const QString &file, const TableDef &def, const QStringList &columnsWhenUnreadable);
// Why the process's own link of a name in a file read as its stand-in at
// its last attempt; nothing once it read its file.
std::optional<Error> OwnLinkFailure(const QString &file, const QString &name);

// Jet's LIKE: * ? # [list] [!list], case-insensitive with Unicode folding.
bool JetLike(const QString &text, const QString &pattern);

// Busy timeout for the connections opened from now on, in milliseconds.
void SetBusyTimeout(int ms);
int BusyTimeout();
// Another busy timeout while it exists; the former one afterwards.
class BusyTimeoutFor {
public:
    explicit BusyTimeoutFor(int ms) : former_(BusyTimeout()) { SetBusyTimeout(ms); }
    ~BusyTimeoutFor() { SetBusyTimeout(former_); }
    BusyTimeoutFor(const BusyTimeoutFor &) = delete;
    BusyTimeoutFor &operator=(const BusyTimeoutFor &) = delete;
private:
    int former_;
};

// The cache size of the recordsets opened from now on (rows, 1024 unless set).
void SetDefaultCacheSize(long rows);

// Rounds the values stored in the CURRENCY columns of a database's tables to
// four decimal places, as a value written through a field is. Each column is
// rounded once per file (recorded in the layer's table dao_meta); later calls
// cost one look at that table. Returns the number of values changed.
long RoundCurrencyColumns(Database &db);

// Gives the named columns (table, column) of a database Jet's text order,
// the collation JET that every connection of this layer knows: sorted and
// compared without regard to case, Latin letters before Cyrillic ones. A
// column that names a collation already (one made so, or changed before) is
// left as it is, as are tables and columns the file does not have; indexes
// over a changed column are made again. One transaction; nothing happens on a
// file opened read-only. Returns the number of columns changed.
long UseJetTextOrder(Database &db, const QList<QPair<QString, QString>> &columns);

// Gives a column of a table another declared type (CURRENCY for FLOAT): the
// table's text in the schema is changed in one transaction, the stored values
// stay as they are and read in the new type from then on; indexes over the
// column are made again. A column that has the type already, or a table or
// column the file does not have, is left alone; nothing happens on a file
// opened read-only. Returns the number of columns changed (0 or 1).
long ChangeColumnType(Database &db, const QString &table, const QString &column, const QString &type);

// Whether a declared SQL type (upper case) is one of text: TEXT, a CHAR
// type or LONGTEXT.
bool IsTextType(const QString &declaredType);

// A value as a CURRENCY field takes it: a Currency as it is, a whole number
// or a Boolean (-1, 0), text read exactly, any other number rounded to four
// decimal places (halves away from zero); 3421 when it is no number or does
// not fit. For values written through a prepared Command, which binds them
// as given (a Currency as its REAL).
platform::Currency ToCurrency(const QVariant &v);

} // namespace dao
