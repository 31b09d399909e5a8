// Recordsets over results of any size. A list knows its records by the row
// ids of its driving table in result order (the keyset, read only when a
// record past the first page is wanted), reads rows a page at a time by key
// into a small cache, and leaves no statement open between calls, so an open
// list never holds a read snapshot (nor the log's checkpoint) back. Results
// whose rows no row id names (views, DISTINCT, GROUP BY, UNION) are read by
// position. Finding runs the criteria as one query over the result; Seek
// uses the table's index; edits go to the table each field comes from.
#include "platform/dao_recordset_impl.h"

namespace dao {

std::atomic<long> gDefaultCacheSize{1024};

// ---------------------------------------------------------------------------

Recordset Database::openOfType(const QString &source, int type) {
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
    for (long part : d->deletedPos) {
        if (part <= k) ++k;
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
bool Field::HoldsText() const {
    const QString &t = rs_->cols[index_].decl;
    return t.isEmpty() || IsTextType(t);
}
int Field::Size() const { return rs_->cols[index_].size; }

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
