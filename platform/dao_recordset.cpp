// Recordsets over results of any size. A list knows its records by the row
// ids of its driving table in result order (the keyset, read only when a
// record past the first page is wanted), reads rows a page at a time by key
// into a small cache, and leaves no statement open between calls, so an open
// list never holds a read snapshot (nor the log's checkpoint) back. Results
// whose rows no row id names (views, DISTINCT, GROUP BY, UNION) are read by
// position. Finding runs the criteria as one query over the result; Seek
// uses the table's index; edits go to the table each field comes from.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <list>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace dao {

namespace {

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

struct Row {
    QVector<QVariant> v;
    QVector<qint64> rowids; // one per RsTable, 0 when the join gave no row
    bool gone = false;      // deleted, here or by another program
};

[[noreturn]] void noCurrent() { throw Error(errNoCurrentRecord, QStringLiteral("No current record.")); }
[[noreturn]] void recordDeleted() { throw Error(errRecordDeleted, QStringLiteral("Record is deleted.")); }

bool isKeyword(const QString &w) {
    static const QSet<QString> kw = {"where", "order", "group", "having", "limit", "union", "on", "left", "right",
                                     "inner", "outer", "join", "cross", "natural", "as", "full", "using"};
    return kw.contains(w.toLower());
}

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

std::vector<SToken> sqlTokens(const QString &s) {
    std::vector<SToken> out;
    int depth = 0;
    for (int i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == '\'') {
            int j = i + 1;
            while (j < s.size()) {
                if (s[j] == '\'' && j + 1 < s.size() && s[j + 1] == '\'') { j += 2; continue; }
                if (s[j] == '\'') break;
                ++j;
            }
            out.push_back({s.mid(i, j - i + 1), false, false, depth, i, j + 1});
            i = j + 1;
        } else if (c == '"') {
            int j = i + 1;
            QString body;
            while (j < s.size()) {
                if (s[j] == '"' && j + 1 < s.size() && s[j + 1] == '"') { body += '"'; j += 2; continue; }
                if (s[j] == '"') break;
                body += s[j++];
            }
            out.push_back({body, true, true, depth, i, j + 1});
            i = j + 1;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == '_')) ++j;
            out.push_back({s.mid(i, j - i), true, false, depth, i, j});
            i = j;
        } else {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            out.push_back({QString(c), false, false, c == ')' ? depth + 1 : depth, i, i + 1});
            ++i;
        }
    }
    return out;
}

bool tokIs(const SToken &t, const char *w) { return t.ident && !t.quoted && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

// A SELECT whose ORDER BY ends with a row id: its order completed by that
// key, or that key alone when it has no ORDER BY. Equal keys (two calls in
// the same second) and results without an order then come in one order
// whichever plan SQLite takes, so the first page, the keyset and every page
// read later agree. The row id follows the direction of the last key, so an
// index that serves the order (its last column is the row id) still does.
QString withRowidLast(const QString &sql, const QString &rowid) {
    const auto toks = sqlTokens(sql);
    int orderAt = -1, endAt = int(sql.size()), lastTerm = -1;
    for (size_t i = 0; i < toks.size(); ++i) {
        const SToken &t = toks[i];
        if (t.depth != 0) continue;
        if (tokIs(t, "ORDER") && i + 1 < toks.size() && tokIs(toks[i + 1], "BY")) {
            orderAt = int(i);
            lastTerm = int(i) + 2;
        } else if (tokIs(t, "LIMIT") || t.text == ";") {
            endAt = t.pos;
            break;
        } else if (orderAt >= 0 && t.text == ",") {
            lastTerm = int(i) + 1;
        }
    }
    QString key = rowid;
    if (orderAt >= 0) {
        for (size_t i = size_t(lastTerm); i < toks.size() && toks[i].pos < endAt; ++i)
            if (toks[i].depth == 0 && tokIs(toks[i], "DESC")) key += QStringLiteral(" DESC");
        key = QStringLiteral(", ") + key;
    } else {
        key = QStringLiteral(" ORDER BY ") + key;
    }
    QString head = sql.left(endAt);
    while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
    return head + key + (endAt < int(sql.size()) ? QStringLiteral(" ") + sql.mid(endAt) : QString());
}

// How a source is read: kept per connection, so opening the same source
// again needs no planning and no description of its columns.
struct Plan {
    int type;
    QString tableName, baseSql, sql;
    int hidden;
    bool drivingFirst;
    std::vector<RsColumn> cols;
    std::vector<RsTable> tables;
    QHash<QString, int> byName;
};

qint64 intColumn(sqlite3_stmt *st, int i) { return sqlite3_column_int64(st, i); }

// Steps a statement to its end, calling row() for each row; a failure is
// thrown as Jet's error.
template <class F> void eachRow(sqlite3_stmt *st, const QString &context, F row) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row();
    if (rc != SQLITE_DONE) ThrowSqlite(sqlite3_db_handle(st), rc, context);
}

// Runs body as one write: in a transaction of its own (BEGIN IMMEDIATE)
// when the connection has none, else under a savepoint of the caller's. A
// failure undoes what body did; context (the write's statement) names the
// table of a lock error.
template <class F> void inWriteTransaction(sqlite3 *d, const QString &context, F body) {
    const bool outer = sqlite3_get_autocommit(d);
    auto run = [&](const char *sql) {
        const int rc = sqlite3_exec(d, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) ThrowSqlite(d, rc, context);
    };
    run(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT dao_write");
    try {
        body();
        run(outer ? "COMMIT" : "RELEASE dao_write");
    } catch (...) {
        // SQLite may have rolled the transaction back itself (a full disk).
        if (outer && !sqlite3_get_autocommit(d)) sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!outer) sqlite3_exec(d, "ROLLBACK TO dao_write; RELEASE dao_write", nullptr, nullptr, nullptr);
        throw;
    }
}

// What tells a row of a table from another besides its row id: the row id
// itself (an INTEGER PRIMARY KEY), the columns of its key (the primary key,
// the index <table>_PrimaryKey, else another unique index), or nothing.
const QString kRowidKey = QStringLiteral("rowid");

QStringList readTableKey(sqlite3 *db, const std::vector<ColumnInfo> &columns, const QString &table) {
    QStringList pk;
    for (const ColumnInfo &c : columns)
        if (c.pk) pk << c.name;
    if (pk.size() == 1) {
        for (const ColumnInfo &c : columns)
            if (c.pk && c.type == QLatin1String("INTEGER")) return {kRowidKey};
    }
    QString best;
    int bestRank = 0;
    Stmt list(db, QStringLiteral("PRAGMA index_list(%1)").arg(QuoteIdentifier(table)));
    while (sqlite3_step(list.st) == SQLITE_ROW) {
        if (sqlite3_column_int(list.st, 2) == 0 || sqlite3_column_int(list.st, 4) != 0) continue; // not unique, partial
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.st, 1)));
        const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.st, 3)));
        const int rank = name.compare(table + QStringLiteral("_PrimaryKey"), Qt::CaseInsensitive) == 0 ? 3
                         : origin == QLatin1String("pk")                                              ? 2
                                                                                                       : 1;
        if (rank <= bestRank) continue;
        Stmt info(db, QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdentifier(name)));
        QStringList cols;
        bool plain = true;
        while (sqlite3_step(info.st) == SQLITE_ROW) {
            const auto *col = reinterpret_cast<const char *>(sqlite3_column_text(info.st, 2));
            if (!col) plain = false; // an expression
            else cols << QString::fromUtf8(col);
        }
        if (!plain || cols.isEmpty()) continue;
        best = cols.join(QChar('\n'));
        bestRank = rank;
    }
    return best.isEmpty() ? QStringList() : best.split(QChar('\n'));
}

} // namespace

// Rows kept in the cache: this many pages of PageSize rows.
constexpr int kCachePages = 8;
std::atomic<long> gDefaultCacheSize{1024};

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

    // The cache: pages by number, least recently used first.
    std::unordered_map<long, std::vector<Row>> pages;
    std::list<long> lru;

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
    QString withoutAppended(const QString &q) const {
        if (appended.empty()) return QStringLiteral("SELECT * FROM (%1)").arg(q);
        QStringList ids;
        for (qint64 id : appended) ids << QString::number(id);
        return QStringLiteral("SELECT * FROM (%1) WHERE __dao_r0 NOT IN (%2)").arg(q, ids.join(','));
    }

    void bindAll(sqlite3_stmt *st, int from = 1) const {
        for (int i = 0; i < binds.size(); ++i) BindValue(st, from + i, binds[i]);
    }

    Row readRow(sqlite3_stmt *st) const {
        Row r;
        r.rowids.resize(int(tables.size()));
        for (size_t t = 0; t < tables.size(); ++t) r.rowids[t] = intColumn(st, tables[t].rowidCol);
        r.v.resize(int(cols.size()));
        for (size_t i = 0; i < cols.size(); ++i) r.v[i] = ColumnValue(st, hidden + int(i), cols[i].decl);
        return r;
    }

    void dropPages() {
        pages.clear();
        lru.clear();
    }

    void resetList() {
        started = complete = false;
        keys.clear();
        keys.shrink_to_fit();
        baseCount = 0;
        appended.clear();
        appendedSet.clear();
        deletedKeys.clear();
        deletedPos.clear();
        added = 0;
        reachedTop = 0;
        dropPages();
        edit = dbEditNone;
        noMatch = false;
        forgetFind();
        ++generation;
        derived = false;
    }

    void forgetFind() {
        findCriteria.clear();
        findKeys.clear();
        findKeys.shrink_to_fit();
        findFlags.clear();
        findFlags.shrink_to_fit();
    }

    // Splits the list's query into its clauses to build the keyset query
    // (the driving rowid alone, so the lookups of the join are left out) and
    // the page query (rows by rowid, without the order).
    void derive() {
        if (derived) return;
        derived = true;
        keyed = false;
        keySql.clear();
        pageHead.clear();
        pageTail.clear();
        if (tables.empty() || !drivingFirst) return;
        keyed = true; // a table, or a query whose driving table leads
        const auto toks = sqlTokens(listSql);
        int fromAt = -1, whereAt = -1, whereEnd = -1, tailAt = int(listSql.size());
        bool comma = false, numericOrder = false, inOrder = false;
        for (size_t i = 0; i < toks.size(); ++i) {
            const SToken &t = toks[i];
            if (t.depth != 0) continue;
            const bool tail = tailAt < int(listSql.size());
            if (fromAt < 0) {
                if (tokIs(t, "FROM")) fromAt = t.pos;
                continue;
            }
            if (!tail && whereAt < 0 && tokIs(t, "WHERE")) {
                whereAt = t.pos;
                whereEnd = t.end;
            } else if (tokIs(t, "ORDER") || tokIs(t, "LIMIT") || tokIs(t, "GROUP") || tokIs(t, "HAVING") ||
                       tokIs(t, "UNION") || tokIs(t, "WINDOW")) {
                if (!tail) tailAt = t.pos;
                inOrder = tokIs(t, "ORDER");
            } else if (!tail && whereAt < 0 && t.text == ",") {
                comma = true;
            }
            // ORDER BY 2 names a result column by its number.
            if (inOrder && !t.ident && t.text.size() == 1 && t.text[0].isDigit() && i > 0 &&
                (tokIs(toks[i - 1], "BY") || toks[i - 1].text == ","))
                numericOrder = true;
        }
        if (fromAt < 0) {
            keyed = false;
            return;
        }
        const QString rowid = QuoteIdentifier(tables[0].ref) + QStringLiteral(".rowid");
        const QString from = listSql.mid(fromAt, (whereAt >= 0 ? whereAt : tailAt) - fromAt);
        const QString where = whereAt >= 0 ? listSql.mid(whereEnd, tailAt - whereEnd) : QString();
        const QString direct = QStringLiteral("SELECT %1 %2%3 %4")
                                   .arg(rowid, from, whereAt >= 0 ? QStringLiteral(" WHERE ") + where : QString(),
                                        listSql.mid(tailAt));
        keySql = QStringLiteral("SELECT __dao_r0 FROM (%1)").arg(listSql);
        if (!numericOrder) {
            // ORDER BY may name a result column: then only the whole query serves.
            try {
                Stmt probe(h(), direct);
                keySql = direct;
            } catch (const Error &) {
            }
        }
        // Rows keep their membership of a dynaset once it is built: the page
        // query leaves the conditions out, unless they join tables.
        pageHead = listSql.left(fromAt) + from + QStringLiteral(" WHERE ") + rowid + QStringLiteral(" IN (");
        pageTail = comma && whereAt >= 0 ? QStringLiteral(") AND (") + where + QStringLiteral(")") : QStringLiteral(")");
        keyed = true;
    }

    // Reads the first page; the list is complete when it holds every row.
    void start() {
        derive();
        started = true;
        const QString q = withoutAppended(listSql) + QStringLiteral(" LIMIT %1").arg(pageSize + 1);
        Stmt st(h(), q);
        bindAll(st.st);
        std::vector<Row> rows;
        eachRow(st.st, source, [&] { rows.push_back(readRow(st.st)); });
        complete = long(rows.size()) <= pageSize;
        if (!complete) rows.pop_back();
        if (keyed) {
            keys.clear();
            for (const Row &r : rows) keys.push_back(r.rowids[0]);
            if (complete) {
                if (!unique(keys)) return byPosition(long(rows.size()));
                keys.insert(keys.end(), appended.begin(), appended.end());
            }
        } else {
            baseCount = long(rows.size());
        }
        rows.resize(std::min<long>(long(rows.size()), pageSize));
        const bool firstPageWhole = !complete || appended.empty();
        if (firstPageWhole) store(0, std::move(rows));
    }

    static bool unique(const std::vector<qint64> &ks) {
        if (ks.size() < 2) return true;
        const auto [lo, hi] = std::minmax_element(ks.begin(), ks.end());
        const quint64 range = quint64(*hi - *lo) + 1;
        if (range <= quint64(ks.size()) * 64) {
            std::vector<quint64> seen((range + 63) / 64);
            for (qint64 k : ks) {
                const quint64 b = quint64(k - *lo);
                if (seen[b / 64] & (quint64(1) << (b % 64))) return false;
                seen[b / 64] |= quint64(1) << (b % 64);
            }
            return true;
        }
        std::vector<qint64> sorted(ks);
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }

    // The driving rowid repeats (a join that is not one to one): the list is
    // read by position instead.
    void byPosition(long firstPage) {
        keyed = false;
        keys.clear();
        keys.shrink_to_fit();
        dropPages();
        forgetFind();
        baseCount = firstPage;
        ++generation;
    }

    // Makes every position known: builds the keyset, or counts the rows.
    void completeList() {
        derive();
        if (!started) start();
        if (complete) return;
        if (keyed) {
            std::vector<qint64> fresh;
            {
                Stmt st(h(), keySql);
                bindAll(st.st);
                eachRow(st.st, source, [&] {
                    const qint64 k = intColumn(st.st, 0);
                    if (!appendedSet.contains(k)) fresh.push_back(k);
                });
            }
            if (unique(fresh)) {
                // The records known so far keep their places, so a walk, its
                // deletions and its bookmarks go on from them; records that
                // came or went since the first page was read (here or by
                // another program) do not shift them.
                if (fresh.size() < keys.size() || !std::equal(keys.begin(), keys.end(), fresh.begin())) {
                    const std::unordered_set<qint64> before(keys.begin(), keys.end());
                    std::erase_if(fresh, [&](qint64 k) { return before.count(k) != 0; });
                    fresh.insert(fresh.begin(), keys.begin(), keys.end());
                }
                fresh.insert(fresh.end(), appended.begin(), appended.end());
                fresh.shrink_to_fit();
                keys.swap(fresh);
                complete = true;
                dropPages();
                ++generation;
                return;
            }
            byPosition(std::min<long>(pageSize, long(keys.size())));
        }
        Stmt st(h(), QStringLiteral("SELECT count(*) FROM (%1)").arg(withoutAppended(listSql)));
        bindAll(st.st);
        eachRow(st.st, source, [&] { baseCount = long(intColumn(st.st, 0)) + long(deletedPos.size()); });
        complete = true;
    }

    bool exists(long k) {
        if (k < 0) return false;
        if (!started) start();
        if (k < known()) return true;
        if (complete) return false;
        completeList();
        return k < known();
    }

    void store(long pg, std::vector<Row> rows) {
        auto it = pages.find(pg);
        if (it != pages.end()) {
            it->second = std::move(rows);
            lru.remove(pg);
        } else {
            pages.emplace(pg, std::move(rows));
        }
        lru.push_back(pg);
        while (long(lru.size()) > kCachePages) {
            pages.erase(lru.front());
            lru.pop_front();
        }
    }

    std::vector<Row> &page(long pg) {
        const long first = pg * pageSize;
        const long n = std::min(pageSize, known() - first);
        auto it = pages.find(pg);
        if (it != pages.end() && long(it->second.size()) == n) {
            if (lru.back() != pg) {
                lru.remove(pg);
                lru.push_back(pg);
            }
            return it->second;
        }
        std::vector<Row> rows(std::max(0L, n));
        if (keyed) fetchByKey(first, rows);
        else fetchByPosition(first, rows);
        store(pg, std::move(rows));
        return pages.at(pg);
    }

    void fetchByKey(long first, std::vector<Row> &rows) { fetchKeys(keys.data() + first, rows); }

    // The rows of rows.size() keys (at most a page), gone where none is.
    void fetchKeys(const qint64 *ks, std::vector<Row> &rows) {
        derive();
        QString marks;
        for (long i = 0; i < pageSize; ++i) marks += i ? QStringLiteral(",?") : QStringLiteral("?");
        const QString q = pageHead + marks + pageTail;
        CachedStmt st(conn(), q);
        QHash<qint64, int> at;
        for (long i = 0; i < long(rows.size()); ++i) {
            sqlite3_bind_int64(st.st, int(i) + 1, ks[i]);
            at.insert(ks[i], int(i));
            rows[i].gone = true;
        }
        for (long i = long(rows.size()); i < pageSize; ++i) sqlite3_bind_null(st.st, int(i) + 1);
        eachRow(st.st, source, [&] {
            auto it = at.find(intColumn(st.st, 0));
            if (it == at.end()) return;
            rows[*it] = readRow(st.st);
            at.erase(it);
        });
        for (long i = 0; i < long(rows.size()); ++i)
            if (deletedKeys.contains(ks[i])) rows[i].gone = true;
    }

    long offsetOf(long p) const { return p - long(std::distance(deletedPos.begin(), deletedPos.lower_bound(p))); }

    void fetchByPosition(long first, std::vector<Row> &rows) {
        long from = -1, count = 0;
        for (long i = 0; i < long(rows.size()); ++i) {
            const long p = first + i;
            rows[i].gone = true;
            if (p >= baseCount || deletedPos.count(p)) continue;
            if (from < 0) from = offsetOf(p);
            ++count;
        }
        if (count) {
            Stmt st(h(), withoutAppended(listSql) + QStringLiteral(" LIMIT %1 OFFSET %2").arg(count).arg(from));
            bindAll(st.st);
            long i = 0;
            eachRow(st.st, source, [&] {
                while (i < long(rows.size()) && (first + i >= baseCount || deletedPos.count(first + i))) ++i;
                if (i < long(rows.size())) rows[i++] = readRow(st.st);
            });
        }
        // Records added here, after the query's rows.
        for (long i = 0; i < long(rows.size()); ++i) {
            const long p = first + i;
            if (p < baseCount || deletedPos.count(p)) continue;
            Stmt st(h(), QStringLiteral("SELECT * FROM (%1) WHERE __dao_r0 = ? LIMIT 1").arg(listSql));
            bindAll(st.st);
            sqlite3_bind_int64(st.st, binds.size() + 1, appended[p - baseCount]);
            eachRow(st.st, source, [&] { rows[i] = readRow(st.st); });
        }
    }

    Row &rowAt(long k) { return page(k / pageSize)[k % pageSize]; }
    bool gone(long k) { return rowAt(k).gone; }

    long firstFrom(long k) {
        for (; exists(k); ++k)
            if (!deletedPos.count(k) && !gone(k)) return k;
        return -1;
    }
    long lastBefore(long k) {
        if (k >= 0 && !exists(k)) completeList();
        for (k = std::min<long>(k, known() - 1); k >= 0; --k)
            if (!deletedPos.count(k) && !gone(k)) return k;
        return -1;
    }

    void setPos(long k) {
        unpositioned = false;
        pos = k;
        bof = eof = false;
        reachedTop = std::max(reachedTop, k + 1);
    }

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

    void positionFirst() {
        unpositioned = false;
        const long k = firstFrom(0);
        if (k < 0) {
            pos = -1;
            bof = eof = true;
        } else {
            setPos(k);
        }
    }

    Row &current() {
        settle();
        if (bof || eof || pos < 0 || !exists(pos)) noCurrent();
        Row &r = rowAt(pos);
        if (r.gone || deletedPos.count(pos)) recordDeleted();
        return r;
    }

    // Forgets the cached copy of a position's row: it is read again. A
    // keyed list reads that row alone, so the others keep the values read
    // (which their own writes compare with).
    void refresh(long k) {
        auto it = pages.find(k / pageSize);
        if (it == pages.end()) return;
        const size_t at = size_t(k % pageSize);
        if (keyed && k < long(keys.size()) && at < it->second.size()) {
            std::vector<Row> one(1);
            fetchKeys(&keys[size_t(k)], one);
            pages[k / pageSize][at] = std::move(one[0]);
            return;
        }
        pages.erase(it);
        lru.remove(k / pageSize);
    }

    // ---- optimistic locking
    QStringList tableKey(int t) {
        const QString &name = tables[size_t(t)].name;
        return SchemaFact(conn(), "key\n" + name.toLower(), [&] { return readTableKey(h(), TableColumns(conn(), name), name); });
    }

    // Compares the stored row of table t with the values of it in read
    // (a record as read): 3167 when the row is gone or another row took its
    // row id (its key differs), 3197 when another value differs. Runs inside
    // the write's transaction, so nothing comes between it and the write.
    void checkStored(int t, const Row &read) {
        std::vector<int> mine;
        QStringList names;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].table != t) continue;
            mine.push_back(int(i));
            names << QuoteIdentifier(cols[i].origin);
        }
        const QString q = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                              .arg(names.isEmpty() ? QStringLiteral("1") : names.join(", "), QuoteIdentifier(tables[size_t(t)].name));
        QVector<QVariant> stored(int(mine.size()));
        bool found = false;
        {
            CachedStmt st(conn(), q);
            sqlite3_bind_int64(st.st, 1, read.rowids[t]);
            eachRow(st.st, q, [&] {
                found = true;
                for (size_t j = 0; j < mine.size(); ++j) stored[int(j)] = ColumnValue(st.st, int(j), cols[size_t(mine[j])].decl);
            });
        }
        if (!found) recordDeleted();
        // The key read against the key stored: another row under this row id.
        const QStringList key = tableKey(t);
        if (!key.isEmpty() && key.front() != kRowidKey) {
            std::vector<int> keyAt;
            for (const QString &k : key)
                for (size_t j = 0; j < mine.size(); ++j)
                    if (cols[size_t(mine[j])].origin.compare(k, Qt::CaseInsensitive) == 0) {
                        keyAt.push_back(int(j));
                        break;
                    }
            if (keyAt.size() == size_t(key.size()))
                for (int j : keyAt)
                    if (!SameValue(stored[j], read.v[mine[size_t(j)]])) recordDeleted();
        }
        for (size_t j = 0; j < mine.size(); ++j)
            if (!SameValue(stored[int(j)], read.v[mine[j]])) throw DataChangedError();
    }

    // After a write refused by checkStored: the record at position k shows
    // what is stored now; one gone (or replaced by another row) shows as
    // deleted.
    void refused(long k, const Error &e) {
        edit = dbEditNone;
        forgetFind();
        if (e.Number != errRecordDeleted) return refresh(k);
        if (keyed && k < long(keys.size())) deletedKeys.insert(keys[size_t(k)]);
        markGone(k);
    }

    // The cached copy of a position's row shows it deleted.
    void markGone(long k) {
        auto it = pages.find(k / pageSize);
        if (it != pages.end() && size_t(k % pageSize) < it->second.size()) it->second[size_t(k % pageSize)].gone = true;
    }

    int column(const QString &name) const {
        auto it = byName.find(name.toLower());
        if (it == byName.end()) throw Error(errItemNotFound, QStringLiteral("Item not found in this collection."));
        return it.value();
    }

    // A stamp that changes whenever the file may have: a commit by another
    // connection, a change by this one, a rebuilt list.
    quint64 stamp() {
        CachedStmt st(conn(), QStringLiteral("PRAGMA data_version"));
        quint64 v = 0;
        eachRow(st.st, source, [&] { v = quint64(intColumn(st.st, 0)); });
        return (v << 40) ^ (quint64(sqlite3_total_changes64(h())) << 8) ^ generation;
    }
    // ---- opening
    void describe(sqlite3_stmt *st) {
        const int n = sqlite3_column_count(st);
        std::vector<std::vector<ColumnInfo>> tableCols(tables.size());
        for (size_t t = 0; t < tables.size(); ++t) tableCols[t] = TableColumns(conn(), tables[t].name);
        cols.clear();
        byName.clear();
        for (int i = hidden; i < n; ++i) {
            RsColumn c;
            c.name = QString::fromUtf8(sqlite3_column_name(st, i));
            const char *dt = sqlite3_column_decltype(st, i);
            c.decl = DeclaredType(dt, &c.size);
            const char *tn = sqlite3_column_table_name(st, i);
            const char *on = sqlite3_column_origin_name(st, i);
            if (tn && on) {
                const QString tname = QString::fromUtf8(tn), oname = QString::fromUtf8(on);
                c.qualified = tname + '.' + oname;
                for (size_t t = 0; t < tables.size(); ++t) {
                    if (tables[t].name.compare(tname, Qt::CaseInsensitive) != 0) continue;
                    c.table = int(t);
                    c.origin = oname;
                    for (const ColumnInfo &ci : tableCols[t]) {
                        if (ci.name.compare(oname, Qt::CaseInsensitive) != 0) continue;
                        c.autoNumber = ci.autoNumber;
                        c.deflt = ci.deflt;
                        if (c.size == 0) c.size = ci.size;
                    }
                    break;
                }
            }
            const int idx = int(cols.size());
            cols.push_back(c);
            if (!byName.contains(c.name.toLower())) byName.insert(c.name.toLower(), idx);
        }
        for (size_t i = 0; i < cols.size(); ++i)
            if (!cols[i].qualified.isEmpty() && !byName.contains(cols[i].qualified.toLower()))
                byName.insert(cols[i].qualified.toLower(), int(i));
    }

    // The name and kind ("table", "view") of a table or query; empty when
    // there is none.
    QStringList object(const QString &name) {
        return SchemaFact(conn(), "object\n" + name.toLower(), [&] {
            Stmt st(h(), QStringLiteral("SELECT name, type FROM sqlite_master WHERE name = ? COLLATE NOCASE "
                                        "UNION ALL SELECT name, type FROM sqlite_temp_master WHERE name = ? COLLATE NOCASE"));
            st.bind(1, name);
            st.bind(2, name);
            if (sqlite3_step(st.st) != SQLITE_ROW) return QStringList();
            return QStringList{QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))),
                               QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 1)))};
        });
    }

    bool isRealTable(const QString &name) {
        const QStringList o = object(name);
        return o.size() == 2 && o[1] == QLatin1String("table");
    }

    // Whether SQLite sorts a query's rows for its ORDER BY (rather than
    // walking an index in that order).
    bool sortsWhole(const QString &q) {
        bool sorts = false;
        try {
            Stmt st(h(), QStringLiteral("EXPLAIN QUERY PLAN ") + q);
            eachRow(st.st, q, [&] {
                const auto detail = QLatin1String(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 3)));
                if (detail.startsWith(QLatin1String("USE TEMP B-TREE FOR")) && detail.contains(QLatin1String("ORDER BY")))
                    sorts = true;
            });
        } catch (const Error &) {
        }
        return sorts;
    }

    // Finds the tables of the outermost FROM clause of a SELECT and adds
    // their rowids as hidden leading columns, so that edits reach them.
    void planSelect(const QString &translated) {
        baseSql = translated;
        tables.clear();
        hidden = 0;
        const auto toks = sqlTokens(translated);
        bool keyable = !toks.empty() && tokIs(toks[0], "SELECT");
        drivingFirst = false;
        size_t fromAt = 0;
        for (size_t i = 0; i < toks.size(); ++i) {
            const SToken &t = toks[i];
            if (t.depth != 0) continue;
            if (tokIs(t, "DISTINCT") || tokIs(t, "GROUP") || tokIs(t, "UNION") || tokIs(t, "HAVING")) keyable = false;
            if (tokIs(t, "FROM") && fromAt == 0) fromAt = i;
        }
        if (keyable && fromAt) {
            bool expectTable = true;
            int firstTableEnd = -1;
            for (size_t i = fromAt + 1; i < toks.size(); ++i) {
                const SToken &t = toks[i];
                if (t.depth == 0 && (tokIs(t, "WHERE") || tokIs(t, "ORDER") || tokIs(t, "GROUP") || tokIs(t, "LIMIT") ||
                                     tokIs(t, "HAVING") || tokIs(t, "UNION")))
                    break;
                if (tokIs(t, "SELECT")) { keyable = false; break; } // a subquery in FROM
                if (tokIs(t, "JOIN") || t.text == "," || t.text == "(") { expectTable = true; continue; }
                if (tokIs(t, "ON")) { expectTable = false; continue; }
                if (expectTable && t.ident && (t.quoted || !isKeyword(t.text))) {
                    RsTable rt;
                    rt.name = t.text;
                    rt.ref = t.text;
                    size_t j = i + 1;
                    if (j < toks.size() && tokIs(toks[j], "AS")) ++j;
                    if (j < toks.size() && toks[j].ident && (toks[j].quoted || !isKeyword(toks[j].text))) {
                        rt.ref = toks[j].text;
                        i = j;
                    }
                    const bool real = isRealTable(rt.name);
                    if (real && firstTableEnd < 0) drivingFirst = true;
                    if (real) tables.push_back(rt);
                    if (firstTableEnd < 0) firstTableEnd = t.end;
                    expectTable = false;
                }
            }
        }
        if (!keyable) tables.clear();
        QString hiddenCols;
        for (size_t t = 0; t < tables.size(); ++t) {
            tables[t].rowidCol = int(t);
            hiddenCols += QStringLiteral("%1.rowid AS __dao_r%2, ").arg(QuoteIdentifier(tables[t].ref)).arg(t);
        }
        hidden = int(tables.size());
        if (hidden) {
            // After the leading SELECT.
            static const QRegularExpression lead(QStringLiteral("^\\s*SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
            auto m = lead.match(translated);
            sql = translated.left(m.capturedEnd()) + hiddenCols + translated.mid(m.capturedEnd());
            if (drivingFirst) {
                // Where the order needs a sort anyway, the row id is written
                // as an expression: as a plain column it made SQLite walk an
                // index and look every row up (a million calls sorted by
                // duration: 3.4 s instead of 0.35 s).
                const QString rowid = QuoteIdentifier(tables[0].ref) + QStringLiteral(".rowid");
                const QString plain = withRowidLast(sql, rowid);
                sql = sortsWhole(plain) ? withRowidLast(sql, QStringLiteral("+") + rowid) : plain;
            }
        } else {
            sql = translated;
        }
    }

    QString orderedTableSql() const {
        QStringList parts;
        for (const QString &c : indexCols) parts << QuoteIdentifier(c);
        parts << QStringLiteral("rowid");
        return QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 ORDER BY %2").arg(QuoteIdentifier(tableName), parts.join(", "));
    }

    void open(const QString &src, int t) {
        source = src;
        type = t;
        const QString key = QString::number(t) + QChar('\n') + src;
        if (auto cached = std::static_pointer_cast<const Plan>(CachedPlan(conn(), key))) {
            type = cached->type;
            tableName = cached->tableName;
            baseSql = cached->baseSql;
            sql = cached->sql;
            hidden = cached->hidden;
            drivingFirst = cached->drivingFirst;
            cols = cached->cols;
            tables = cached->tables;
            byName = cached->byName;
        } else {
            plan(src);
            CachePlan(conn(), key, std::make_shared<const Plan>(Plan{type, tableName, baseSql, sql, hidden, drivingFirst, cols, tables, byName}));
        }
        pageSize = std::max(1L, gDefaultCacheSize.load() / kCachePages);
        listSql = sql;
        binds = params;
        resetList();
        unpositioned = true;
    }

    void plan(const QString &src) {
        QString name = src.trimmed();
        if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
        static const QRegularExpression sqlStart(QStringLiteral("^\\s*(SELECT|TRANSFORM|PARAMETERS|WITH)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const bool isSql = sqlStart.match(src).hasMatch();
        if (!isSql) {
            const QStringList o = object(name);
            const bool found = o.size() == 2;
            const bool real = found && o[1] == QLatin1String("table");
            if (found) name = o[0];
            if (!found)
                throw Error(errNoSuchTable, QStringLiteral("The Microsoft Jet database engine cannot find the input table "
                                                           "or query '%1'. Make sure it exists and that its name is spelled "
                                                           "correctly.").arg(name));
            if (real && type != dbOpenSnapshot && type != dbOpenForwardOnly) {
                tableName = name;
                RsTable rt;
                rt.name = rt.ref = name;
                rt.rowidCol = 0;
                tables = {rt};
                hidden = 1;
                drivingFirst = true;
                baseSql = QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(name));
                sql = orderedTableSql();
            } else {
                if (type == dbOpenTable) type = dbOpenDynaset;
                planSelect(QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(name)));
            }
        } else {
            if (type == dbOpenTable) throw Error(errOperationInvalid, QStringLiteral("Invalid operation."));
            planSelect(TranslateFor(conn(), src));
        }
        Stmt probe(h(), sql);
        describe(probe.st);
    }

    // ---- editing helpers
    QVariant reserveAutoNumber(int col) {
        const RsTable &t = tables[cols[col].table];
        sqlite3 *d = h();
        qint64 id = 0;
        inWriteTransaction(d, QStringLiteral("INSERT INTO %1").arg(QuoteIdentifier(t.name)), [&] {
            qint64 seq = 0;
            {
                Stmt s(d, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
                s.bind(1, t.name);
                if (sqlite3_step(s.st) == SQLITE_ROW) seq = sqlite3_column_int64(s.st, 0);
            }
            {
                Stmt s(d, QStringLiteral("SELECT max(rowid) FROM %1").arg(QuoteIdentifier(t.name)));
                if (sqlite3_step(s.st) == SQLITE_ROW) seq = std::max<qint64>(seq, sqlite3_column_int64(s.st, 0));
            }
            id = seq + 1;
            Exec(d, QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = %2").arg(id).arg(QuoteLiteral(t.name)));
            if (sqlite3_changes(d) == 0)
                Exec(d, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)").arg(QuoteLiteral(t.name)).arg(id));
        });
        return QVariant(static_cast<qlonglong>(id));
    }

    int baseTable() const {
        for (const RsColumn &c : cols)
            if (c.table >= 0) return c.table;
        return tables.empty() ? -1 : 0;
    }

    // ---- finding
    // Runs the criteria once over the whole result and keeps what met it
    // while nothing changes, so a FindNext loop reads the result once.
    void matchCriteria(const QString &criteria) {
        completeList();
        const quint64 now = stamp();
        if (criteria == findCriteria && now == findStamp && !findCriteria.isEmpty()) return;
        forgetFind();
        const QString cond = TranslateJetTokens(criteria, true);
        if (keyed) {
            Stmt st(h(), QStringLiteral("SELECT __dao_r0 FROM (%1) WHERE %2").arg(listSql, cond));
            bindAll(st.st);
            eachRow(st.st, criteria, [&] { findKeys.push_back(intColumn(st.st, 0)); });
            std::sort(findKeys.begin(), findKeys.end());
        } else {
            Stmt st(h(), QStringLiteral("SELECT CASE WHEN %2 THEN 1 ELSE 0 END FROM (%1)").arg(withoutAppended(listSql), cond));
            bindAll(st.st);
            findFlags.reserve(size_t(std::max(0L, baseCount)));
            eachRow(st.st, criteria, [&] { findFlags.push_back(char(sqlite3_column_int(st.st, 0))); });
            for (qint64 id : appended) {
                Stmt one(h(), QStringLiteral("SELECT 1 FROM (%1) WHERE __dao_r0 = ? AND (%2)").arg(listSql, cond));
                bindAll(one.st);
                sqlite3_bind_int64(one.st, binds.size() + 1, id);
                bool hit = false;
                eachRow(one.st, criteria, [&] { hit = true; });
                findFlags.push_back(hit ? 2 : 0);
            }
        }
        findCriteria = criteria;
        findStamp = stamp();
    }

    bool meets(long k) const {
        if (keyed) return std::binary_search(findKeys.begin(), findKeys.end(), keys[k]);
        if (k >= baseCount) {
            const size_t i = size_t(findFlags.size() - appended.size() + (k - baseCount));
            return i < findFlags.size() && findFlags[i];
        }
        if (deletedPos.count(k)) return false;
        const size_t i = size_t(offsetOf(k));
        return i < findFlags.size() - appended.size() && findFlags[i];
    }

    // Looks for the next record that meets the criteria from position k in
    // steps of +1 or -1; no match leaves the current record.
    void findFrom(const QString &criteria, long k, int step) {
        matchCriteria(criteria);
        for (; k >= 0 && k < known(); k += step) {
            if (deletedPos.count(k) || !meets(k) || gone(k)) continue;
            edit = dbEditNone;
            setPos(k);
            noMatch = false;
            return;
        }
        noMatch = true;
    }
};

// ---------------------------------------------------------------------------

Recordset Database::OpenRecordset(const QString &source, int type) {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    Recordset rs;
    rs.d = std::make_shared<RecordsetImpl>();
    rs.d->db = d;
    rs.d->open(source, type);
    return rs;
}

Recordset Database::OpenRecordset(const QString &sql, const QVariantList &values, int type) {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    Recordset rs;
    rs.d = std::make_shared<RecordsetImpl>();
    rs.d->db = d;
    rs.d->params = values;
    rs.d->open(sql, type);
    return rs;
}

void Recordset::need() const {
    if (!d) throw Error(91, QStringLiteral("Object variable or With block variable not set"));
    if (d->closed) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
}

bool Recordset::Eof() const {
    need();
    d->settle();
    return d->eof;
}
bool Recordset::BOF() const {
    need();
    d->settle();
    return d->bof;
}

void Recordset::MoveFirst() {
    need();
    d->edit = dbEditNone;
    d->positionFirst();
    if (d->pos < 0) noCurrent();
}

void Recordset::MoveLast() {
    need();
    d->settle();
    d->edit = dbEditNone;
    d->completeList();
    const long k = d->lastBefore(d->known() - 1);
    if (k < 0) noCurrent();
    d->setPos(k);
    d->reachedTop = std::max(d->reachedTop, d->known());
}

void Recordset::MoveNext() {
    need();
    d->settle();
    if (d->eof) noCurrent();
    d->edit = dbEditNone;
    const long k = d->firstFrom(d->pos + 1);
    if (k < 0) {
        d->pos = d->known();
        d->eof = true;
        d->reachedTop = std::max(d->reachedTop, d->known());
        if (d->liveCount() == 0) d->bof = true;
    } else {
        d->setPos(k);
    }
}

void Recordset::MovePrevious() {
    need();
    d->settle();
    if (d->bof) noCurrent();
    d->edit = dbEditNone;
    const long k = d->lastBefore(d->pos - 1);
    if (k < 0) {
        d->pos = -1;
        d->bof = true;
        if (d->liveCount() == 0) d->eof = true;
    } else {
        d->setPos(k);
    }
}

void Recordset::Move(long n) {
    need();
    d->settle();
    if (n == 0) {
        d->current();
        return;
    }
    if (d->bof && n < 0) noCurrent();
    if (d->eof && n > 0) noCurrent();
    for (long i = 0; i < n && !d->eof; ++i) MoveNext();
    for (long i = 0; i > n && !d->bof; --i) MovePrevious();
}

long Recordset::RecordCount() const {
    need();
    d->settle();
    if (d->type == dbOpenTable && !d->tableName.isEmpty()) {
        Stmt st(d->h(), QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdentifier(d->tableName)));
        if (sqlite3_step(st.st) == SQLITE_ROW) return long(sqlite3_column_int64(st.st, 0));
    }
    return d->liveCount();
}

long Recordset::AbsolutePosition() const {
    need();
    d->settle();
    if (d->bof || d->eof) return -1;
    return d->pos - long(std::distance(d->deletedPos.begin(), d->deletedPos.lower_bound(d->pos)));
}

void Recordset::setAbsolutePosition(long p) {
    need();
    if (p < 0) throw Error(3001, QStringLiteral("Invalid argument."));
    long k = p;
    for (long del : d->deletedPos) {
        if (del <= k) ++k;
        else break;
    }
    if (!d->exists(k)) throw Error(3001, QStringLiteral("Invalid argument."));
    d->edit = dbEditNone;
    d->setPos(k);
}

long Recordset::CacheSize() const { need(); return d->pageSize * kCachePages; }

void Recordset::setCacheSize(long rows) {
    need();
    const long size = std::max(1L, rows / kCachePages);
    if (size == d->pageSize) return;
    d->pageSize = size;
    d->dropPages();
}

void SetDefaultCacheSize(long rows) { gDefaultCacheSize = std::max<long>(kCachePages, rows); }

int Recordset::FieldCount() const { need(); return int(d->cols.size()); }

QStringList Recordset::FieldNames() const {
    need();
    QStringList names;
    for (const auto &c : d->cols) names << c.name;
    return names;
}

Field Recordset::Fields(int index) const {
    need();
    if (index < 0 || index >= int(d->cols.size())) throw Error(errItemNotFound, QStringLiteral("Item not found in this collection."));
    return Field(d, index);
}

Field Recordset::Fields(const QString &name) const {
    need();
    return Field(d, d->column(name));
}

QString Field::Name() const { return rs_->cols[index_].name; }
QString Field::DeclaredType() const { return rs_->cols[index_].decl; }
int Field::Size() const { return rs_->cols[index_].size; }

QVariant Field::Value() const {
    RecordsetImpl &r = *rs_;
    if (r.closed) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    if (r.edit != dbEditNone) {
        if (r.edit == dbEditAdd && r.cols[index_].autoNumber && !r.buf[index_].isValid())
            r.buf[index_] = r.reserveAutoNumber(index_);
        return r.buf[index_];
    }
    return r.current().v[index_];
}

void Field::setValue(const QVariant &v) {
    RecordsetImpl &r = *rs_;
    if (r.closed) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    if (r.edit == dbEditNone) throw Error(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const RsColumn &c = r.cols[index_];
    if (c.table < 0) throw Error(3164, QStringLiteral("Field cannot be updated."));
    r.buf[index_] = ToStorage(v, c.decl, c.size, c.name);
    r.dirty[index_] = true;
}

[[noreturn]] static void readOnlyError() { throw Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only.")); }

void Recordset::AddNew() {
    need();
    if (!Updatable()) readOnlyError();
    d->edit = dbEditAdd;
    d->buf = QVector<QVariant>(int(d->cols.size()));
    d->dirty = QVector<bool>(int(d->cols.size()), false);
    for (size_t i = 0; i < d->cols.size(); ++i)
        if (d->cols[i].deflt.isValid()) d->buf[i] = ToStorage(d->cols[i].deflt, d->cols[i].decl, 0, d->cols[i].name);
}

void Recordset::Edit() {
    need();
    if (!Updatable()) readOnlyError();
    d->editing = d->current();
    d->buf = d->editing.v;
    d->dirty = QVector<bool>(int(d->cols.size()), false);
    d->edit = dbEditInProgress;
}

void Recordset::CancelUpdate() {
    need();
    if (d->edit == dbEditNone) throw Error(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->edit = dbEditNone;
}

EditModeEnum Recordset::EditMode() const { need(); return d->edit; }

void Recordset::Update() {
    need();
    RecordsetImpl &r = *d;
    sqlite3 *h = r.h();
    if (r.edit == dbEditNone) throw Error(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (r.edit == dbEditAdd) {
        const int base = r.baseTable();
        QStringList names, marks;
        QVariantList values;
        for (size_t i = 0; i < r.cols.size(); ++i) {
            const RsColumn &c = r.cols[i];
            if (c.table != base) continue;
            if (!r.dirty[i] && !r.buf[i].isValid()) continue;
            names << QuoteIdentifier(c.origin);
            marks << QStringLiteral("?");
            values << r.buf[i];
        }
        const QString q = names.isEmpty()
                              ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(r.tables[base].name))
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QuoteIdentifier(r.tables[base].name), names.join(", "), marks.join(", "));
        CachedStmt st(r.conn(), q);
        for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
        const int rc = sqlite3_step(st.st);
        if (rc != SQLITE_DONE) ThrowSqlite(h, rc, q);
        const qint64 rowid = sqlite3_last_insert_rowid(h);
        r.edit = dbEditNone;
        // Added records join the end of the list, read from the table when
        // they are reached.
        if (r.started) {
            r.derive();
            if (!r.keyed) r.completeList();
        }
        r.appended.push_back(rowid);
        r.appendedSet.insert(rowid);
        ++r.added;
        if (r.keyed && r.complete) r.keys.push_back(rowid);
        r.lastModified = r.keyed || !r.started ? QVariant(static_cast<qlonglong>(rowid))
                                               : QVariant(static_cast<qlonglong>(r.known() - 1));
        return;
    }
    r.current();
    const Row &read = r.editing;
    QMap<int, QStringList> sets;
    QHash<int, QVariantList> vals;
    for (size_t i = 0; i < r.cols.size(); ++i) {
        if (!r.dirty[i]) continue;
        const int t = r.cols[i].table;
        sets[t] << QStringLiteral("%1 = ?").arg(QuoteIdentifier(r.cols[i].origin));
        vals[t] << r.buf[i];
    }
    if (!sets.isEmpty()) {
        const QString first = QStringLiteral("UPDATE %1").arg(QuoteIdentifier(r.tables[sets.firstKey()].name));
        try {
            inWriteTransaction(h, first, [&] {
                for (auto it = sets.begin(); it != sets.end(); ++it) {
                    const int t = it.key();
                    r.checkStored(t, read);
                    const QString q = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                          .arg(QuoteIdentifier(r.tables[t].name), it.value().join(", "));
                    CachedStmt st(r.conn(), q);
                    const QVariantList &v = vals[t];
                    for (int i = 0; i < v.size(); ++i) st.bind(i + 1, v[i]);
                    sqlite3_bind_int64(st.st, v.size() + 1, read.rowids[t]);
                    const int rc = sqlite3_step(st.st);
                    if (rc != SQLITE_DONE) ThrowSqlite(h, rc, q);
                }
            });
        } catch (const Error &e) {
            if (e.Number == errRecordDeleted || e.Number == errDataChanged) r.refused(r.pos, e);
            throw;
        }
    }
    r.refresh(r.pos);
    r.lastModified = Bookmark();
    r.edit = dbEditNone;
}

void Recordset::Delete() {
    need();
    RecordsetImpl &r = *d;
    if (!Updatable()) readOnlyError();
    r.edit = dbEditNone;
    const Row read = r.current();
    const int base = r.baseTable();
    const QString q = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(r.tables[base].name));
    try {
        inWriteTransaction(r.h(), q, [&] {
            r.checkStored(base, read);
            CachedStmt st(r.conn(), q);
            sqlite3_bind_int64(st.st, 1, read.rowids[base]);
            const int rc = sqlite3_step(st.st);
            if (rc != SQLITE_DONE) ThrowSqlite(r.h(), rc, q);
        });
    } catch (const Error &e) {
        if (e.Number == errRecordDeleted || e.Number == errDataChanged) r.refused(r.pos, e);
        throw;
    }
    r.markGone(r.pos);
    r.deletedPos.insert(r.pos);
    if (r.keyed) r.deletedKeys.insert(r.keys[r.pos]);
}

QVariant Recordset::LastModified() const { need(); return d->lastModified; }

QVariant Recordset::Bookmark() const {
    need();
    d->current();
    return d->keyed ? QVariant(static_cast<qlonglong>(d->keys[d->pos])) : QVariant(static_cast<qlonglong>(d->pos));
}

void Recordset::setBookmark(const QVariant &bookmark) {
    need();
    RecordsetImpl &r = *d;
    bool ok = false;
    const qint64 mark = bookmark.toLongLong(&ok);
    if (!r.started) r.start();
    long k = -1;
    if (ok && r.keyed) {
        // A bookmark names its record: it stays good when records come or go.
        auto it = std::find(r.keys.begin(), r.keys.end(), mark);
        if (it == r.keys.end() && !r.complete) {
            r.completeList();
            if (r.keyed) it = std::find(r.keys.begin(), r.keys.end(), mark);
        }
        if (r.keyed && it != r.keys.end()) k = long(it - r.keys.begin());
    } else if (ok) {
        k = long(mark);
    }
    if (k < 0 || !r.exists(k)) throw Error(3159, QStringLiteral("Not a valid bookmark."));
    if (r.deletedPos.count(k) || r.gone(k)) recordDeleted();
    r.edit = dbEditNone;
    r.setPos(k);
}

// ---------------------------------------------------------------------------
// Finding

void Recordset::FindFirst(const QString &criteria) {
    need();
    d->settle();
    d->findFrom(criteria, 0, 1);
}

void Recordset::FindNext(const QString &criteria) {
    need();
    d->settle();
    d->findFrom(criteria, d->bof ? 0 : d->pos + 1, 1);
}

void Recordset::FindLast(const QString &criteria) {
    need();
    d->settle();
    d->completeList();
    d->findFrom(criteria, d->known() - 1, -1);
}

void Recordset::FindPrevious(const QString &criteria) {
    need();
    d->settle();
    d->completeList();
    d->findFrom(criteria, (d->eof ? d->known() : d->pos) - 1, -1);
}

bool Recordset::NoMatch() const { need(); return d->noMatch; }

// ---------------------------------------------------------------------------
// Index and Seek

QString Recordset::Index() const { need(); return d->indexName; }

void Recordset::setIndex(const QString &name) {
    need();
    RecordsetImpl &r = *d;
    if (r.type != dbOpenTable || r.tableName.isEmpty()) throw Error(errOperationInvalid, QStringLiteral("Invalid operation."));
    QStringList cols;
    if (name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0) {
        for (const ColumnInfo &c : TableColumns(r.conn(), r.tableName))
            if (c.pk) cols << c.name;
    }
    if (cols.isEmpty()) {
        // Index names are kept as <table>_<name>; a plain name is accepted too.
        cols = SchemaFact(r.conn(), "index\n" + r.tableName.toLower() + "\n" + name.toLower(), [&] {
            QStringList found;
            for (const QString &candidate : {r.tableName + '_' + name, name}) {
                Stmt st(r.h(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE AND name = ? COLLATE NOCASE"));
                st.bind(1, r.tableName);
                st.bind(2, candidate);
                if (sqlite3_step(st.st) != SQLITE_ROW) continue;
                const QString idx = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
                Stmt info(r.h(), QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdentifier(idx)));
                while (sqlite3_step(info.st) == SQLITE_ROW)
                    found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.st, 2)));
                break;
            }
            return found;
        });
    }
    if (cols.isEmpty()) throw Error(3800, QStringLiteral("'%1' is not an index in this table.").arg(name));
    r.indexName = name;
    r.indexCols = cols;
    r.sql = r.orderedTableSql();
    // Run in index order from the first record, once a record is reached.
    r.listSql = r.sql;
    r.binds.clear();
    r.resetList();
    r.unpositioned = true;
}

void Recordset::Seek(const QString &comparison, const QVariantList &keys) {
    need();
    RecordsetImpl &r = *d;
    if (r.indexCols.isEmpty()) throw Error(3019, QStringLiteral("Operation invalid without a current index."));
    const QString op = comparison.trimmed();
    if (op != "=" && op != ">=" && op != ">" && op != "<=" && op != "<")
        throw Error(3001, QStringLiteral("Invalid argument."));
    const int n = std::min<int>(keys.size(), r.indexCols.size());
    if (n == 0) throw Error(3001, QStringLiteral("Invalid argument."));
    QStringList lhs, marks, order;
    for (int i = 0; i < n; ++i) {
        lhs << QuoteIdentifier(r.indexCols[i]);
        marks << QStringLiteral("?");
    }
    const bool backwards = op.startsWith('<');
    for (const QString &c : r.indexCols) order << QuoteIdentifier(c) + (backwards ? " DESC" : "");
    order << QStringLiteral("rowid") + (backwards ? " DESC" : "");
    // Keys take the column's stored form, as the index compares them.
    QVariantList binds;
    const auto tcols = TableColumns(r.conn(), r.tableName);
    for (int i = 0; i < n; ++i) {
        QVariant k = keys[i];
        for (const ColumnInfo &c : tcols)
            if (c.name.compare(r.indexCols[i], Qt::CaseInsensitive) == 0) {
                try {
                    k = ToStorage(k, c.type, 0, c.name);
                } catch (const Error &) {
                }
            }
        binds << k;
    }
    const QString where = QStringLiteral("(%1) %2 (%3)").arg(lhs.join(", "), op, marks.join(", "));
    const QString q = QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 WHERE %2 ORDER BY %3 LIMIT 1")
                          .arg(QuoteIdentifier(r.tableName), where, order.join(", "));
    r.h();
    CachedStmt st(*r.db->conn, q);
    for (int i = 0; i < binds.size(); ++i) st.bind(i + 1, binds[i]);
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) ThrowSqlite(r.h(), rc, q);
        r.noMatch = true;
        return;
    }
    // The recordset continues in index order from the record found.
    Row found;
    found.rowids = {sqlite3_column_int64(st.st, 0)};
    found.v.resize(int(r.cols.size()));
    for (size_t i = 0; i < r.cols.size(); ++i) found.v[i] = ColumnValue(st.st, 1 + int(i), r.cols[i].decl);
    QVariantList after;
    QStringList allCols;
    for (const QString &c : r.indexCols) {
        allCols << QuoteIdentifier(c);
        after << found.v[r.column(c)];
    }
    allCols << QStringLiteral("rowid");
    after << found.rowids[0];
    QStringList cont;
    for (int i = 0; i < after.size(); ++i) cont << QStringLiteral("?");
    QStringList ascOrder;
    for (const QString &c : r.indexCols) ascOrder << QuoteIdentifier(c);
    ascOrder << QStringLiteral("rowid");
    r.listSql = QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 WHERE (%2) >= (%3) ORDER BY %4")
                    .arg(QuoteIdentifier(r.tableName), allCols.join(", "), cont.join(", "), ascOrder.join(", "));
    r.binds = after;
    r.resetList();
    // The record found is the first of the list; the rest is read when it
    // is reached.
    r.started = true;
    r.keyed = true;
    r.keys = {found.rowids[0]};
    r.store(0, {found});
    r.setPos(0);
    r.noMatch = false;
}

int Recordset::Type() const { need(); return d->type; }
QString Recordset::Name() const { need(); return d->source; }
bool Recordset::Updatable() const { need(); return d->updatable(); }

void Recordset::Requery() {
    need();
    d->listSql = d->sql;
    d->binds = d->params;
    d->resetList();
    d->positionFirst();
}

void Recordset::Close() {
    if (!d) return;
    d->closed = true;
    d->resetList();
    d.reset();
}

} // namespace dao
