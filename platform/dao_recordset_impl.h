// Inside of a recordset: what it knows of its source, its list of records,
// the cache of pages it reads them into, the record being edited and the
// records a criteria met. Its jobs live in dao_recordset*.cpp.
#pragma once

#include "platform/dao.h"
#include "platform/dao_internal.h"
#include "platform/dao_pagecache.h"

#include <QSet>
#include <atomic>
#include <future>
#include <list>
#include <optional>
#include <set>
#include <unordered_map>

namespace dao {

struct RsColumn {
    QString name;      // as the query names it
    QString qualified; // table.origin, when the column comes from a table
    QString decl;      // declared type, upper case
    int size = 0;
    int table = -1;    // index into RecordsetImpl::tables, -1 for an expression
    QString origin;    // the column's name in that table
    bool autoNumber = false;
    QVariant deflt;
};

struct RsTable {
    QString name;      // real table name
    QString ref;       // how the query refers to it (alias or name)
    int rowidCol = -1; // index of its hidden rowid column in the result
};

[[noreturn]] inline void noCurrent() { throw Error(errNoCurrentRecord, QStringLiteral("No current record.")); }
[[noreturn]] inline void recordDeleted() { throw Error(errRecordDeleted, QStringLiteral("Record is deleted.")); }

// Tokens of an SQLite text (after translation): enough to find the tables of
// the FROM clause and the clauses of the outermost SELECT.
struct SToken {
    QString text;
    bool ident;  // a word or a quoted identifier
    bool quoted;
    int depth;
    int pos;     // where it starts in the text
    int end;     // just after it
};

std::vector<SToken> sqlTokens(const QString &s);

inline bool tokIs(const SToken &t, const char *w) { return t.ident && !t.quoted && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

inline qint64 intColumn(sqlite3_stmt *st, int i) { return sqlite3_column_int64(st, i); }

// Steps a statement to its end, calling row() for each row; a failure is
// thrown as Jet's error.
template <class F> void eachRow(sqlite3_stmt *st, const QString &context, F row) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row();
    if (rc != SQLITE_DONE) ThrowSqlite(sqlite3_db_handle(st), rc, context);
}

// The columns of the key of a table (see kRowidKey).
QStringList readTableKey(sqlite3 *db, const std::vector<ColumnInfo> &columns, const QString &table);

// Rows kept in the cache: this many pages of PageSize rows.
constexpr int kCachePages = 8;
extern std::atomic<long> gDefaultCacheSize;

// The keys of a list past its first page, read through another connection
// of the state the list was opened in, in a thread of its own
// (Recordset::ReadRestIn). Going, it stops the read and waits for it.
struct KeysReading {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::future<std::optional<std::vector<qint64>>> keys; // nothing: the read failed
    KeysReading();
    ~KeysReading();
    KeysReading(const KeysReading &) = delete;
    KeysReading &operator=(const KeysReading &) = delete;
    void end();
};

struct RecordsetImpl {
    std::shared_ptr<DatabaseImpl> db;
    int type = dbOpenDynaset;
    QString source;     // as given
    QString baseSql;    // translated SELECT without hidden columns
    QString sql;        // with the hidden rowid columns first
    QString tableName;  // table-type: the table
    int hidden = 0;
    bool drivingFirst = false; // tables[0] is the first table of the FROM clause
    std::vector<RsColumn> cols;
    std::vector<RsTable> tables;
    QHash<QString, int> byName;

    // The query the list runs now (sql, or a Seek's continuation) and its
    // parameters, and what is derived from it.
    QString listSql;
    QVariantList binds;
    QVariantList params;     // the query's own parameters, bound whenever it runs
    bool derived = false;    // keyed, keySql and the page texts are set
    bool keyed = false;      // records known by the driving table's rowid
    QString keySql;          // the driving rowids in result order
    QString pageHead, pageTail; // rows of a page of keys: head + marks + tail
    int pageHeadParams = 0, pageTailParams = 0; // the list's parameters in each, in the list's order
    long pageSize = 128;

    // The list.
    bool started = false;    // first page read
    bool complete = false;   // every position known
    std::vector<qint64> keys;     // keyed: the driving rowid at each known position
    long baseCount = 0;           // by position: rows of the query known
    std::vector<qint64> appended; // rowids of the records added here, in order
    QSet<qint64> appendedSet;
    QSet<qint64> deletedKeys;     // keyed: records deleted here, or found deleted by a write
    std::set<long> deletedPos;    // positions of the records deleted here
    long added = 0;
    long reachedTop = 0;          // positions reached so far

    // The keys of the rest of the list, being read (ReadRestIn).
    std::unique_ptr<KeysReading> rest;

    // The cache: pages of pageSize rows by number.
    PageCache pages{kCachePages};

    long pos = -1;
    bool bof = true, eof = true;
    bool unpositioned = false;

    EditModeEnum edit = dbEditNone;
    Row editing;             // the record as read when Edit began
    QVector<QVariant> buf;
    QVector<bool> dirty;
    bool noMatch = false;
    QVariant lastModified;

    QString indexName;
    QStringList indexCols;
    bool closed = false;

    // The records that met a criteria, kept while nothing changes.
    QString findCriteria;
    quint64 findStamp = 0;
    std::vector<qint64> findKeys;   // keyed: sorted rowids
    std::vector<char> findFlags;    // by position: one per query row
    quint64 generation = 0;         // bumped whenever the list is rebuilt

    sqlite3 *h() const {
        if (closed) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
        return db->db();
    }
    Conn &conn() const {
        h();
        return *db->conn;
    }

    bool readOnly() const { return type == dbOpenSnapshot || type == dbOpenForwardOnly; }
    bool updatable() const { return !readOnly() && !tables.empty(); }

    // ---- the list
    long known() const { return keyed ? long(keys.size()) : baseCount + (complete ? long(appended.size()) : 0); }

    // A wrapper that leaves out the records added here, which stand at the
    // end of the list instead of their place in the order.
    QString withoutAppended(const QString &q) const;

    void bindAll(sqlite3_stmt *st, int from = 1) const {
        for (int i = 0; i < binds.size(); ++i) BindValue(st, from + i, binds[i]);
    }

    Row readRow(sqlite3_stmt *st) const;

    void dropPages() { pages.clear(); }

    void resetList();

    void forgetFind();

    // Splits the list's query into its clauses to build the keyset query
    // (the driving rowid alone, so the lookups of the join are left out) and
    // the page query (rows by rowid, without the order).
    void derive();

    // Reads the first page; the list is complete when it holds every row.
    void start();

    static bool unique(const std::vector<qint64> &ks);

    // The driving rowid repeats (a join that is not one to one): the list is
    // read by position instead.
    void byPosition(long firstPage);

    // Makes every position known: builds the keyset, or counts the rows.
    void completeList();
    // The driving rowids of the whole list in result order, read through a
    // connection (the list's own, or another of its state).
    std::vector<qint64> readKeys(sqlite3 *h) const;
    // One of the other connections of the state the database holds, taken
    // with its read transaction (OneState); nothing when there is none.
    std::pair<std::shared_ptr<DatabaseImpl>, std::unique_ptr<ReadTransaction>> stateConnection() const {
        if (!db->oneState) return {};
        return db->oneState->take();
    }

    bool exists(long k);

    std::vector<Row> &page(long pg);

    void fetchByKey(long first, std::vector<Row> &rows) { fetchKeys(keys.data() + first, rows); }

    // The rows of rows.size() keys (at most a page), gone where none is.
    void fetchKeys(const qint64 *ks, std::vector<Row> &rows);

    long offsetOf(long p) const { return p - long(std::distance(deletedPos.begin(), deletedPos.lower_bound(p))); }

    void fetchByPosition(long first, std::vector<Row> &rows);

    Row &rowAt(long k) { return page(k / pageSize)[k % pageSize]; }
    bool gone(long k) { return rowAt(k).gone; }

    long firstFrom(long k) {
        for (; exists(k); ++k)
            if (!deletedPos.count(k) && !gone(k)) return k;
        return -1;
    }
    long lastBefore(long k);

    void setPos(long k);

    // Records reached so far, as Jet counts them: the added ones count at
    // once, the deleted ones no more.
    long liveCount() const {
        long base = reachedTop;
        if (complete) base = std::min(base, keyed ? long(keys.size()) - long(appended.size()) : baseCount);
        return base + added - long(deletedPos.size());
    }

    void settle() {
        if (!unpositioned) return;
        positionFirst();
    }

    void positionFirst();

    Row &current();

    // Forgets the cached copy of a position's row: it is read again. A
    // keyed list reads that row alone, so the others keep the values read
    // (which their own writes compare with).
    void refresh(long k);

    // ---- optimistic locking
    QStringList tableKey(int t) {
        const QString &name = tables[size_t(t)].name;
        return SchemaFact(conn(), "key\n" + name.toLower(), [&] { return readTableKey(h(), TableColumns(conn(), name), name); });
    }

    // Compares the stored row of table t with the values of it in read
    // (a record as read): 3167 when the row is gone or another row took its
    // row id (its key differs), 3197 when another value differs. Runs inside
    // the write's transaction, so nothing comes between it and the write.
    void checkStored(int t, const Row &read);

    // After a write refused by checkStored: the record at position k shows
    // what is stored now; one gone (or replaced by another row) shows as
    // deleted.
    void refused(long k, const Error &e);

    // The cached copy of a position's row shows it deleted.
    void markGone(long k) {
        std::vector<Row> *held = pages.find(k / pageSize);
        if (held && size_t(k % pageSize) < held->size()) (*held)[size_t(k % pageSize)].gone = true;
    }

    int column(const QString &name) const {
        auto it = byName.find(name.toLower());
        if (it == byName.end()) throw Error(errItemNotFound, QStringLiteral("Item not found in this collection."));
        return it.value();
    }

    // A stamp that changes whenever the file may have: a commit by another
    // connection, a change by this one, a rebuilt list.
    quint64 stamp();

    // ---- opening
    void describe(sqlite3_stmt *st);

    // The name and kind ("table", "view") of a table or query; empty when
    // there is none.
    QStringList object(const QString &name);

    bool isRealTable(const QString &name) {
        const QStringList o = object(name);
        return o.size() == 2 && o[1] == QLatin1String("table");
    }

    // Whether SQLite sorts a query's rows for its ORDER BY (rather than
    // walking an index in that order).
    bool sortsWhole(const QString &q);

    // Finds the tables of the outermost FROM clause of a SELECT and adds
    // their rowids as hidden leading columns, so that edits reach them.
    void planSelect(const QString &translated);

    QString orderedTableSql() const;

    void open(const QString &src, int t);

    void plan(const QString &src);

    // ---- editing helpers
    QVariant reserveAutoNumber(int col);

    int baseTable() const {
        for (const RsColumn &c : cols)
            if (c.table >= 0) return c.table;
        return tables.empty() ? -1 : 0;
    }

    // ---- finding
    // Runs the criteria once over the whole result and keeps what met it
    // while nothing changes, so a FindNext loop reads the result once.
    void matchCriteria(const QString &criteria);

    bool meets(long k) const;

    // Looks for the next record that meets the criteria from position k in
    // steps of +1 or -1; no match leaves the current record.
    void findFrom(const QString &criteria, long k, int step);
};

} // namespace dao
