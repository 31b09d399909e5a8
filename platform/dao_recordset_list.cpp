// A recordset's list of records: the keyset or the count of positions, read
// when first needed, and the pages of rows read into the cache by key or by
// position.
#include "platform/dao_recordset_impl.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace dao {

// Wraps the query as a subquery. When records were added here, their rowids are listed after NOT
// IN against the hidden column __dao_r0, so the query's own rows leave them out. For example,
// appended {7, 9} gives "SELECT * FROM (q) WHERE __dao_r0 NOT IN (7,9)". With none added, the
// query is still wrapped, so callers can append LIMIT or OFFSET in the same way.
QString RecordsetImpl::withoutAppended(const QString &q) const {
    if (appended.empty()) return QStringLiteral("SELECT * FROM (%1)").arg(q);
    QStringList ids;
    for (qint64 id : appended) ids << QString::number(id);
    return QStringLiteral("SELECT * FROM (%1) WHERE __dao_r0 NOT IN (%2)").arg(q, ids.join(','));
}

// Requires a statement whose hidden rowid columns come first, as sql and listSql build them. Each
// table's rowid is read from its rowidCol. Visible column i is read at hidden + i and converted by
// its declared type.
Row RecordsetImpl::readRow(sqlite3_stmt *st) const {
    Row r;
    r.rowids.resize(int(tables.size()));
    for (size_t t = 0; t < tables.size(); ++t) r.rowids[t] = intColumn(st, tables[t].rowidCol);
    r.v.resize(int(cols.size()));
    for (size_t i = 0; i < cols.size(); ++i) r.v[i] = ColumnValue(st, hidden + int(i), cols[i].decl);
    return r;
}

namespace {

// The reads of keys under way, for the program's end.
std::mutex gReadingsMutex;
// Each KeysReading adds itself here in its constructor and removes itself in its destructor, under
// gReadingsMutex, so EndKeysReadings can reach every read still running.
std::unordered_set<KeysReading *> gReadings;

// Used as an SQLite progress handler. A nonzero return interrupts the running statement, so
// setting the flag stops a background read within one handler interval.
int stopAsked(void *stop) { return static_cast<std::atomic<bool> *>(stop)->load() ? 1 : 0; }

// The driving rowids of a keyset query in result order.
std::vector<qint64> keysOf(sqlite3 *h, const QString &keySql, const QVariantList &binds, const QString &context) {
    // Values bind from index 1 in order, and column 0 of each row is collected. A failed step is
    // thrown by eachRow with the context given.
    std::vector<qint64> out;
    Stmt st(h, keySql);
    for (int i = 0; i < binds.size(); ++i) BindValue(st.st, i + 1, binds[i]);
    eachRow(st.st, context, [&] { out.push_back(intColumn(st.st, 0)); });
    return out;
}

} // namespace

// Registered at once, before any read is started, so EndKeysReadings sees even a reading whose
// future is still unset.
KeysReading::KeysReading() {
    std::lock_guard<std::mutex> lock(gReadingsMutex);
    gReadings.insert(this);
}

// end() runs first, so the thread has finished before the object leaves the registry.
KeysReading::~KeysReading() {
    end();
    std::lock_guard<std::mutex> lock(gReadingsMutex);
    gReadings.erase(this);
}

// An invalid future means no read was started or its result was already taken by get(). Otherwise
// the flag is raised and the call waits; the result stays in the future.
void KeysReading::end() {
    if (!keys.valid()) return;
    *stop = true;
    keys.wait();
}

// All flags are raised before any wait, so the reads are interrupted together rather than one by
// one. The mutex is held throughout, so no reading can be created or destroyed meanwhile.
void EndKeysReadings() {
    std::lock_guard<std::mutex> lock(gReadingsMutex);
    for (KeysReading *r : gReadings) *r->stop = true;
    for (KeysReading *r : gReadings)
        if (r->keys.valid()) r->keys.wait();
}

// Reads with the list's own values and uses the source as the error context.
std::vector<qint64> RecordsetImpl::readKeys(sqlite3 *h) const { return keysOf(h, keySql, binds, source); }

// Any earlier read is dropped first; its destructor stops it and waits. Only a keyed list that is
// still incomplete after the first page reaches the background read.
void Recordset::ReadRestInState() {
    need();
    RecordsetImpl &r = *d;
    r.rest.reset();
    if (!r.started) r.start();
    if (r.complete) return;
    r.derive();
    // Only a keyed list takes a spare connection; otherwise the pair stays empty and the list is
    // completed at once.
    auto [other, read] = r.keyed ? r.stateConnection() : decltype(r.stateConnection())();
    // A list by position, or no connection to spare: whole now.
    if (!other) return r.completeList();
    // The task owns the connection and its read transaction. It copies keySql, binds and source,
    // so it never touches this RecordsetImpl while it runs. std::launch::async gives it a thread
    // of its own.
    auto reading = std::make_unique<KeysReading>();
    reading->keys = std::async(std::launch::async, [other = std::move(other), read = std::move(read), stop = reading->stop,
                                                    sql = r.keySql, binds = r.binds, source = r.source]() mutable {
        std::optional<std::vector<qint64>> keys;
        sqlite3 *h = nullptr;
        try {
            h = other->db();
            // Every 20000 virtual machine steps SQLite checks the stop flag, so completeList or
            // the destructor can cut a long read short.
            sqlite3_progress_handler(h, 20000, stopAsked, stop.get());
            keys = keysOf(h, sql, binds, source);
        } catch (const std::exception &) {
            // Read on the list's own connection when it needs them.
        }
        // The handler is removed before the connection is released, so no later statement on that
        // connection calls it with this task's flag.
        if (h) sqlite3_progress_handler(h, 0, nullptr, nullptr);
        // The state ends here, on the thread that read in it.
        read.reset();
        other.reset();
        // An empty result means the read failed or was stopped; completeList then reads the keys
        // on the list's own connection.
        return keys;
    });
    r.rest = std::move(reading);
}

// Stopping the background read comes first, since it reads the old list. Everything learned about
// the list is then forgotten, and generation is bumped so holders of old positions notice. With
// derived false, derive() recomputes the keyset and page texts from the current listSql.
void RecordsetImpl::resetList() {
    rest.reset();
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

// Works on depth-0 tokens only. fromAt is the first FROM; whereAt is the first WHERE before any
// tail clause; tailAt is the first ORDER, LIMIT, GROUP, HAVING, UNION or WINDOW; a comma between
// FROM and WHERE marks a comma join. A list is keyed only when it has tables and a real table
// leads its FROM clause.
void RecordsetImpl::derive() {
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
        // Once a tail clause is met, a later WHERE (as in a part after UNION) is not taken as the
        // list's condition.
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
            // inOrder follows the last tail keyword, so a number after LIMIT is not taken as an
            // order term.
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
    // The list's parameters ("?") in a part of its text, counted as the
    // statement numbers them: a part taken out keeps its own values.
    auto params = [&](int from, int to) {
        int n = 0;
        for (const SToken &t : toks)
            if (t.pos >= from && t.end <= to && !t.ident && !t.quoted && t.text.startsWith(QLatin1Char('?'))) ++n;
        return n;
    };
    const int selectParams = params(0, fromAt);
    const QString rowid = QuoteIdentifier(tables[0].ref) + QStringLiteral(".rowid");
    const QString from = listSql.mid(fromAt, (whereAt >= 0 ? whereAt : tailAt) - fromAt);
    const QString where = whereAt >= 0 ? listSql.mid(whereEnd, tailAt - whereEnd) : QString();
    // The FROM clause, WHERE and tail of the list under the driving rowid alone. For example
    // "SELECT __dao_r0, x FROM t WHERE c ORDER BY x" gives "SELECT "t".rowid FROM t WHERE c ORDER
    // BY x".
    const QString direct = QStringLiteral("SELECT %1 %2%3 %4")
                               .arg(rowid, from, whereAt >= 0 ? QStringLiteral(" WHERE ") + where : QString(),
                                    listSql.mid(tailAt));
    // Fallback: the whole list wrapped, reading its hidden driving rowid __dao_r0.
    keySql = QStringLiteral("SELECT __dao_r0 FROM (%1)").arg(listSql);
    // The direct form leaves the select list out: only without parameters
    // there do the list's values bind to it in order.
    if (!numericOrder && selectParams == 0) {
        // ORDER BY may name a result column: then only the whole query serves.
        try {
            // Preparing is the test. If it throws, for example because ORDER BY names a
            // select-list alias, the wrapped form stays.
            Stmt probe(h(), direct);
            keySql = direct;
        } catch (const Error &) {
        }
    }
    // Rows keep their membership of a dynaset once it is built: the page
    // query leaves the conditions out, unless they join tables.
    pageHead = listSql.left(fromAt) + from + QStringLiteral(" WHERE ") + rowid + QStringLiteral(" IN (");
    // With a comma join the conditions hold the join itself, so they come back after the marks, in
    // parentheses.
    pageTail = comma && whereAt >= 0 ? QStringLiteral(") AND (") + where + QStringLiteral(")") : QStringLiteral(")");
    // fetchKeys binds the first pageHeadParams values before the marks and the next pageTailParams
    // values after them.
    pageHeadParams = params(0, whereAt >= 0 ? whereAt : tailAt);
    pageTailParams = comma && whereAt >= 0 ? params(whereEnd, tailAt) : 0;
    keyed = true;
}

// Reads pageSize + 1 rows: the extra row only shows whether more exist. With pageSize 128, 129
// rows mean incomplete and 128 are kept; 100 rows mean a complete list of 100.
void RecordsetImpl::start() {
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
            // A repeated driving rowid in a complete first page switches to reading by position.
            // The rows read are not stored, so page 0 is read again by position.
            if (!unique(keys)) return byPosition(long(rows.size()));
            // Records added here go at the end, since withoutAppended left them out of the query.
            keys.insert(keys.end(), appended.begin(), appended.end());
        }
    } else {
        baseCount = long(rows.size());
    }
    rows.resize(std::min<long>(long(rows.size()), pageSize));
    // A complete list with added records may need those rows on page 0, and this query left them
    // out. The page is then read later through page().
    const bool firstPageWhole = !complete || appended.empty();
    if (firstPageWhole) pages.store(0, std::move(rows));
}

// Small spreads use a bitmap with one bit per value between min and max, allowed while it needs at
// most one 64-bit word per key. For keys {5, 7, 5}: lo 5, range 3, one word; the third key finds
// bit 0 set, so false. Wider spreads sort a copy instead.
bool RecordsetImpl::unique(const std::vector<qint64> &ks) {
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

// The keyed pages and find results are dropped, and the firstPage rows read count as known.
// complete is left as it was.
void RecordsetImpl::byPosition(long firstPage) {
    keyed = false;
    keys.clear();
    keys.shrink_to_fit();
    dropPages();
    forgetFind();
    baseCount = firstPage;
    ++generation;
}

void RecordsetImpl::completeList() {
    derive();
    if (!started) start();
    if (complete) return;
    if (keyed) {
        // The keys read in the state the list was opened in, when they were
        // (ReadRestIn); else read now.
        std::optional<std::vector<qint64>> read;
        // get() blocks until the background thread has ended.
        if (rest && rest->keys.valid()) read = rest->keys.get();
        rest.reset();
        std::vector<qint64> fresh = read ? std::move(*read) : readKeys(h());
        // Records added here are now in their tables, so the fresh read may hold them. They come
        // out here and go back at the end.
        std::erase_if(fresh, [&](qint64 k) { return appendedSet.contains(k); });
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
            // Page sizes depend on known(), so every cached page is dropped. The bump tells
            // holders of the old list.
            dropPages();
            ++generation;
            return;
        }
        // Repeats over the whole list: read by position, with only the first page's rows (at most
        // pageSize) counted until the count below.
        byPosition(std::min<long>(pageSize, long(keys.size())));
    }
    // The query no longer returns rows deleted here, but their positions remain. For example, 98
    // rows counted with 2 deleted positions gives baseCount 100.
    Stmt st(h(), QStringLiteral("SELECT count(*) FROM (%1)").arg(withoutAppended(listSql)));
    bindAll(st.st);
    eachRow(st.st, source, [&] { baseCount = long(intColumn(st.st, 0)) + long(deletedPos.size()); });
    complete = true;
}

// Answers from the known positions where it can. Only a position past them in an incomplete list
// completes the whole list. A negative k is false without starting the list.
bool RecordsetImpl::exists(long k) {
    if (k < 0) return false;
    if (!started) start();
    if (k < known()) return true;
    if (complete) return false;
    completeList();
    return k < known();
}

// A page holds min(pageSize, known() - first) rows. With pageSize 128 and 300 known, page 2 holds
// 44. A cached page is reused only when its size still matches. A page past the end gives an empty
// vector.
std::vector<Row> &RecordsetImpl::page(long pg) {
    const long first = pg * pageSize;
    const long n = std::min(pageSize, known() - first);
    if (std::vector<Row> *held = pages.find(pg); held && long(held->size()) == n) {
        pages.touch(pg);
        return *held;
    }
    std::vector<Row> rows(std::max(0L, n));
    if (keyed) fetchByKey(first, rows);
    else fetchByPosition(first, rows);
    return pages.store(pg, std::move(rows));
}

// Always uses pageSize marks, the unused ones bound to NULL, so one cached statement serves every
// page. Rows start gone, and each result row is placed by its driving rowid in column 0. A key
// that no longer matches a row therefore stays gone, and the result order does not matter.
void RecordsetImpl::fetchKeys(const qint64 *ks, std::vector<Row> &rows) {
    derive();
    QString marks;
    for (long i = 0; i < pageSize; ++i) marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    const QString q = pageHead + marks + pageTail;
    CachedStmt st(conn(), q);
    // The list's values where its parts stand: those before the keys, the
    // keys, then those of its conditions.
    const int keysFrom = pageHeadParams + 1;
    for (int i = 0; i < pageHeadParams && i < binds.size(); ++i) BindValue(st.st, i + 1, binds[i]);
    for (int i = 0; i < pageTailParams && pageHeadParams + i < binds.size(); ++i)
        BindValue(st.st, keysFrom + int(pageSize) + i, binds[pageHeadParams + i]);
    QHash<qint64, int> at;
    for (long i = 0; i < long(rows.size()); ++i) {
        sqlite3_bind_int64(st.st, keysFrom + int(i), ks[i]);
        at.insert(ks[i], int(i));
        rows[i].gone = true;
    }
    for (long i = long(rows.size()); i < pageSize; ++i) sqlite3_bind_null(st.st, keysFrom + int(i));
    eachRow(st.st, source, [&] {
        auto it = at.find(intColumn(st.st, 0));
        if (it == at.end()) return;
        rows[*it] = readRow(st.st);
        at.erase(it);
    });
    // A record deleted here shows as gone even when its row is still found.
    for (long i = 0; i < long(rows.size()); ++i)
        if (deletedKeys.contains(ks[i])) rows[i].gone = true;
}

// Positions at or past baseCount are records added here, and positions deleted here are skipped.
// OFFSET is the number of live query rows before the first needed position. With deletedPos {2},
// positions 0 to 4 read 4 rows from offset 0, and slot 2 stays gone.
void RecordsetImpl::fetchByPosition(long first, std::vector<Row> &rows) {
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

// A k past the known positions completes the list first, so the true last record counts. The
// search runs down from min(k, last), skipping deleted and gone records. A negative k gives -1.
long RecordsetImpl::lastBefore(long k) {
    if (k >= 0 && !exists(k)) completeList();
    for (k = std::min<long>(k, known() - 1); k >= 0; --k)
        if (!deletedPos.count(k) && !gone(k)) return k;
    return -1;
}

// reachedTop counts position k as reached; liveCount reads it.
void RecordsetImpl::setPos(long k) {
    unpositioned = false;
    pos = k;
    bof = eof = false;
    reachedTop = std::max(reachedTop, k + 1);
}

// With no live record, both BOF and EOF are set.
void RecordsetImpl::positionFirst() {
    unpositioned = false;
    const long k = firstFrom(0);
    if (k < 0) {
        pos = -1;
        bof = eof = true;
    } else {
        setPos(k);
    }
}

// settle() moves an unpositioned recordset to its first record first. Then either a
// no-current-record error or a record-deleted error is thrown when the position holds no live
// record.
Row &RecordsetImpl::current() {
    settle();
    if (bof || eof || pos < 0 || !exists(pos)) noCurrent();
    Row &r = rowAt(pos);
    if (r.gone || deletedPos.count(pos)) recordDeleted();
    return r;
}

// An uncached page needs nothing: its next read fetches fresh rows. In a keyed list only the row
// of that key is read again. Otherwise the whole page is dropped.
void RecordsetImpl::refresh(long k) {
    std::vector<Row> *held = pages.find(k / pageSize);
    if (!held) return;
    const size_t at = size_t(k % pageSize);
    if (keyed && k < long(keys.size()) && at < held->size()) {
        std::vector<Row> one(1);
        fetchKeys(&keys[size_t(k)], one);
        (*held)[at] = std::move(one[0]);
        return;
    }
    pages.drop(k / pageSize);
}

} // namespace dao
