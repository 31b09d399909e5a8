// Finding in a recordset (the criteria run as one query over the result), and
// Seek on a table's index.
#include "platform/dao_recordset_impl.h"

#include <QMap>

namespace dao {

// shrink_to_fit releases the memory a large result's keys or flags held.
void RecordsetImpl::forgetFind() {
    findCriteria.clear();
    findKeys.clear();
    findKeys.shrink_to_fit();
    findFlags.clear();
    findFlags.shrink_to_fit();
}

// The list is completed first so that results cover every record. Results are reused only for the
// same non-empty criteria with an unchanged stamp. A keyed list collects the matching driving row
// ids, sorted for binary search. An unkeyed list gets one flag per result row in order, followed
// by one per appended record.
void RecordsetImpl::matchCriteria(const QString &criteria) {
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
        // Appended rows are left out of this query so that the base flags line up with result
        // offsets; each appended record is then tested on its own below.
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

// For an appended record, the flag comes after the base flags. For example, with 5 flags, 2
// appended records and baseCount 3, k = 4 gives i = 5 - 2 + 1 = 4. A deleted position never
// matches.
bool RecordsetImpl::meets(long k) const {
    if (keyed) return std::binary_search(findKeys.begin(), findKeys.end(), keys[k]);
    if (k >= baseCount) {
        const size_t i = size_t(findFlags.size() - appended.size() + (k - baseCount));
        return i < findFlags.size() && findFlags[i];
    }
    if (deletedPos.count(k)) return false;
    const size_t i = size_t(offsetOf(k));
    return i < findFlags.size() - appended.size() && findFlags[i];
}

// The search walks from k by step (+1 or -1), skipping deleted, gone and non-matching records.
// When nothing matches, only noMatch changes and the position stays where it was.
void RecordsetImpl::findFrom(const QString &criteria, long k, int step) {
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
    // From BOF the search starts at the first record; at EOF, pos + 1 is past the known records,
    // so nothing is found.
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
    // At EOF the search starts from the last record.
    d->findFrom(criteria, (d->eof ? d->known() : d->pos) - 1, -1);
}

bool Recordset::NoMatch() const { need(); return d->noMatch; }

// ---------------------------------------------------------------------------
// Index and Seek

QString Recordset::Index() const { need(); return d->indexName; }

// This works only on a table recordset. "PrimaryKey" means the primary-key columns; otherwise
// <table>_<name> is tried before the plain name, and the lookup is cached by SchemaFact under
// table and name. The list is rebuilt in index order and left unpositioned.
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
    // Keys beyond the index's columns are ignored, and fewer keys compare a prefix: for an index
    // (a, b), the keys {5} with ">=" give (a) >= (5).
    const int n = std::min<int>(keys.size(), r.indexCols.size());
    if (n == 0) throw Error(3001, QStringLiteral("Invalid argument."));
    QStringList lhs, marks, order;
    for (int i = 0; i < n; ++i) {
        lhs << QuoteIdentifier(r.indexCols[i]);
        marks << QStringLiteral("?");
    }
    // "<" and "<=" search descending, so LIMIT 1 picks the nearest record below the key. The
    // trailing rowid decides between equal index values.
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
                // When a key cannot be converted, it is bound as given.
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
        // When nothing matches, the recordset's list and position are left as they were.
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
    // The list continues ascending from the found record's (index columns..., rowid), so the found
    // record comes first and the rest runs in index order, even after a backward Seek.
    r.listSql = QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 WHERE (%2) >= (%3) ORDER BY %4")
                    .arg(QuoteIdentifier(r.tableName), allCols.join(", "), cont.join(", "), ascOrder.join(", "));
    r.binds = after;
    r.resetList();
    // The record found is the first of the list; the rest is read when it
    // is reached.
    r.started = true;
    r.keyed = true;
    r.keys = {found.rowids[0]};
    // Page 0 holds only the record found; later records are read by key when they are reached.
    r.pages.store(0, {found});
    r.setPos(0);
    r.noMatch = false;
}

int Recordset::Type() const { need(); return d->type; }

} // namespace dao
