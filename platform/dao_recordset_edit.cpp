// Editing through a recordset: the edit buffer, optimistic locking against
// the row as read, and the writes to the table each field comes from.
#include "platform/dao_recordset_impl.h"

namespace dao {

namespace {

// Runs body as one write: in a transaction of its own (BEGIN IMMEDIATE)
// when the connection has none, else under a savepoint of the caller's. A
// failure undoes what body did; context (the write's statement) names the
// table of a lock error.
template <class F> void inWriteTransaction(sqlite3 *d, const QString &context, F body) {
    // A nonzero autocommit means no transaction is open, so this call owns one; otherwise the
    // write nests inside the caller's transaction as a savepoint.
    const bool outer = sqlite3_get_autocommit(d);
    auto run = [&](const char *sql) {
        const int rc = sqlite3_exec(d, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) ThrowSqlite(d, rc, context);
    };
    // BEGIN IMMEDIATE takes the write lock before body runs, so the check and the write in body
    // see no other writer in between.
    run(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT dao_write");
    try {
        body();
        run(outer ? "COMMIT" : "RELEASE dao_write");
    } catch (...) {
        // SQLite may have rolled the transaction back itself (a full disk).
        if (outer && !sqlite3_get_autocommit(d)) sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
        // Rolling back to the savepoint undoes only body's work, and RELEASE removes the savepoint
        // while the caller's transaction stays open. Errors from these cleanup calls are ignored,
        // so the exception that propagates is the one body threw.
        if (!outer) sqlite3_exec(d, "ROLLBACK TO dao_write; RELEASE dao_write", nullptr, nullptr, nullptr);
        throw;
    }
}

// What tells a row of a table from another besides its row id: the row id
// itself (an INTEGER PRIMARY KEY), the columns of its key (the primary key,
// the index <table>_PrimaryKey, else another unique index), or nothing.
const QString kRowidKey = QStringLiteral("rowid");

} // namespace

// A single primary-key column declared exactly "INTEGER" gives "rowid". Otherwise unique,
// non-partial indexes are ranked: <table>_PrimaryKey scores 3, the primary key's own index 2, and
// any other 1. An empty list means no usable key.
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
        // In index_list, column 2 is the unique flag, column 3 the origin and column 4 the partial
        // flag.
        if (sqlite3_column_int(list.st, 2) == 0 || sqlite3_column_int(list.st, 4) != 0) continue; // not unique, partial
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.st, 1)));
        const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.st, 3)));
        const int rank = name.compare(table + QStringLiteral("_PrimaryKey"), Qt::CaseInsensitive) == 0 ? 3
                         : origin == QLatin1String("pk")                                              ? 2
                                                                                                       : 1;
        // Only a strictly higher rank replaces the current best, so among equal ranks the first
        // index listed wins.
        if (rank <= bestRank) continue;
        Stmt info(db, QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdentifier(name)));
        QStringList cols;
        bool plain = true;
        while (sqlite3_step(info.st) == SQLITE_ROW) {
            const auto *col = reinterpret_cast<const char *>(sqlite3_column_text(info.st, 2));
            // Index_info gives a null column name for an expression; an index containing one is
            // skipped entirely.
            if (!col) plain = false; // an expression
            else cols << QString::fromUtf8(col);
        }
        if (!plain || cols.isEmpty()) continue;
        best = cols.join(QChar('\n'));
        bestRank = rank;
    }
    return best.isEmpty() ? QStringList() : best.split(QChar('\n'));
}

// This re-reads the stored values of table t's columns by the row id as read and compares them
// with the row read. A missing row or a different key means the record is treated as deleted. Any
// other difference, in any field of t and not only an edited one, throws DataChangedError.
void RecordsetImpl::checkStored(int t, const Row &read) {
    std::vector<int> mine;
    QStringList names;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].table != t) continue;
        mine.push_back(int(i));
        names << QuoteIdentifier(cols[i].origin);
    }
    // "1" is selected when no column of the recordset comes from t, so the query still tells
    // whether the row exists.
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
    // A row-id key was already matched by the lookup itself. A column key is compared only when
    // every one of its columns is in the recordset: a key (a, b) with only a selected is skipped.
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

// After a refused write, edit mode and the find results are dropped. A data-changed refusal
// re-reads record k. A deleted record is marked gone, and its driving row id is kept in
// deletedKeys.
void RecordsetImpl::refused(long k, const Error &e) {
    edit = dbEditNone;
    forgetFind();
    if (e.Number != errRecordDeleted) return refresh(k);
    if (keyed && k < long(keys.size())) deletedKeys.insert(keys[size_t(k)]);
    markGone(k);
}

quint64 RecordsetImpl::stamp() {
    CachedStmt st(conn(), QStringLiteral("PRAGMA data_version"));
    quint64 v = 0;
    eachRow(st.st, source, [&] { v = quint64(intColumn(st.st, 0)); });
    return (v << 40) ^ (quint64(sqlite3_total_changes64(h())) << 8) ^ generation;
}

// The next id is one more than the larger of the sqlite_sequence entry and max(rowid): with seq 10
// and max rowid 12 it is 13. Writing that id back keeps a later AUTOINCREMENT insert from taking
// it.
QVariant RecordsetImpl::reserveAutoNumber(int col) {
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
            // max(rowid) is NULL on an empty table, and sqlite3_column_int64 reads NULL as 0.
            if (sqlite3_step(s.st) == SQLITE_ROW) seq = std::max<qint64>(seq, sqlite3_column_int64(s.st, 0));
        }
        id = seq + 1;
        Exec(d, QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = %2").arg(id).arg(QuoteLiteral(t.name)));
        // No row changed means the table had no sqlite_sequence entry yet, so one is inserted.
        if (sqlite3_changes(d) == 0)
            Exec(d, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)").arg(QuoteLiteral(t.name)).arg(id));
    });
    return QVariant(static_cast<qlonglong>(id));
}
// During AddNew, reading an AutoNumber field that is still unset reserves its id at that moment,
// and the reservation is itself a committed write. Outside an edit, the value comes from the
// current record.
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
    // The value is converted to the column's stored form first, so a conversion that throws leaves
    // the buffer and its dirty flag unchanged.
    r.buf[index_] = ToStorage(v, c.decl, c.size, c.name);
    r.dirty[index_] = true;
}

[[noreturn]] static void readOnlyError() { throw Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only.")); }

// The buffer starts with each column's default in stored form. Fields without a default stay
// invalid and are left out of the INSERT unless they are set.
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
    // The row as read is kept so that Update can check it against the stored row through
    // checkStored.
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
            // Only the base table's columns are inserted. A field that was neither set nor
            // defaulted is omitted, so the table's own default or row id applies.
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
        // LastModified is the new row id when the list is keyed or not yet started; otherwise it
        // is the position of the last known record.
        r.lastModified = r.keyed || !r.started ? QVariant(static_cast<qlonglong>(rowid))
                                               : QVariant(static_cast<qlonglong>(r.known() - 1));
        return;
    }
    r.current();
    const Row &read = r.editing;
    // A QMap updates the tables in ascending index order, and its first key names the table
    // reported in a lock error.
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
                    // Each table's row is checked just before its UPDATE, inside the same
                    // transaction, so a change found in a later table also undoes the earlier
                    // tables' updates.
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
            // Only a deleted or changed record ends the edit here. Other errors, such as a lock,
            // keep the edit buffer, so Update can be called again.
            if (e.Number == errRecordDeleted || e.Number == errDataChanged) r.refused(r.pos, e);
            throw;
        }
    }
    // The record is re-read even when no field was dirty.
    r.refresh(r.pos);
    r.lastModified = Bookmark();
    r.edit = dbEditNone;
}

void Recordset::Delete() {
    need();
    RecordsetImpl &r = *d;
    if (!Updatable()) readOnlyError();
    r.edit = dbEditNone;
    // This copy is the row as read, which checkStored compares against the stored row.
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
    // The position stays on the deleted record; deletedPos makes AbsolutePosition, finding and
    // bookmarks skip or refuse it.
    r.markGone(r.pos);
    r.deletedPos.insert(r.pos);
    if (r.keyed) r.deletedKeys.insert(r.keys[r.pos]);
}

QVariant Recordset::LastModified() const { need(); return d->lastModified; }

} // namespace dao
