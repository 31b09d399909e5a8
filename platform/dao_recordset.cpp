// Recordsets: rows fetched as they are reached (a list of a million calls
// opens at once), navigation, bookmarks, finding, seeking on an index, and
// editing through the table each field comes from.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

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
    bool deleted = false;
    bool stale = false;     // added here: read back from the table when reached
};

[[noreturn]] void noCurrent() { throw Error(errNoCurrentRecord, QStringLiteral("No current record.")); }

bool isKeyword(const QString &w) {
    static const QSet<QString> kw = {"where", "order", "group", "having", "limit", "union", "on", "left", "right",
                                     "inner", "outer", "join", "cross", "natural", "as", "full", "using"};
    return kw.contains(w.toLower());
}

// Tokens of an SQLite text (after translation): enough to find the tables of
// the FROM clause.
struct SToken {
    QString text;
    bool ident;  // a word or a quoted identifier
    bool quoted;
    int depth;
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
            out.push_back({s.mid(i, j - i + 1), false, false, depth});
            i = j + 1;
        } else if (c == '"') {
            int j = i + 1;
            QString body;
            while (j < s.size()) {
                if (s[j] == '"' && j + 1 < s.size() && s[j + 1] == '"') { body += '"'; j += 2; continue; }
                if (s[j] == '"') break;
                body += s[j++];
            }
            out.push_back({body, true, true, depth});
            i = j + 1;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == '_')) ++j;
            out.push_back({s.mid(i, j - i), true, false, depth});
            i = j;
        } else {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            out.push_back({QString(c), false, false, c == ')' ? depth + 1 : depth});
            ++i;
        }
    }
    return out;
}

bool tokIs(const SToken &t, const char *w) { return t.ident && !t.quoted && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

// How a source is read: kept per connection, so opening the same source
// again needs no planning and no description of its columns.
struct Plan {
    int type;
    QString tableName, baseSql, sql;
    int hidden;
    std::vector<RsColumn> cols;
    std::vector<RsTable> tables;
    QHash<QString, int> byName;
};

} // namespace

// Bookmarks of records added while the list was still being fetched: they
// join the end of the list once it is fetched whole.
constexpr qint64 kPendingMark = qint64(1) << 40;

struct RecordsetImpl {
    ~RecordsetImpl() {
        live.reset();
        ReturnConnection(std::move(reader));
    }
    std::shared_ptr<DatabaseImpl> db;
    int type = dbOpenDynaset;
    QString source;     // as given
    QString baseSql;    // translated SELECT without hidden columns
    QString sql;        // with the hidden rowid columns first
    QString tableName;  // table-type: the table
    int hidden = 0;
    std::vector<RsColumn> cols;
    std::vector<RsTable> tables;
    QHash<QString, int> byName;

    std::vector<Row> rows;
    std::unique_ptr<Stmt> live;
    std::shared_ptr<Conn> reader; // the connection of the live statement
    bool done = true;
    // A recordset runs its query only when a record is first reached, so
    // one opened only to add rows reads nothing.
    bool unstarted = false;
    bool unpositioned = false;
    QString startQuery;        // what runs when the first record is reached
    QVariantList startBinds;

    void defer(const QString &query, const QVariantList &binds = {}) {
        live.reset();
        done = false;
        unstarted = true;
        startQuery = query;
        startBinds = binds;
    }
    QSet<qint64> appended; // rowids added here, skipped when the fetch meets them
    std::vector<Row> pending;       // added before the fetch was complete
    std::vector<long> pendingIndex; // where each one landed
    long pos = -1;
    bool bof = true, eof = true;
    long liveCount = 0;

    EditModeEnum edit = dbEditNone;
    QVector<QVariant> buf;
    QVector<bool> dirty;
    bool noMatch = false;
    QVariant lastModified;

    QString indexName;
    QStringList indexCols;
    bool closed = false;

    sqlite3 *h() const {
        if (closed) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
        return db->db();
    }

    bool readOnly() const { return type == dbOpenSnapshot || type == dbOpenForwardOnly; }

    // ---- fetching
    void start(const QString &query, const QVariantList &binds = {}) {
        unstarted = false;
        live.reset();
        sqlite3 *d = h();
        // Inside a transaction the list must see its own changes; otherwise
        // it reads on a connection of its own.
        if (db->transDepth == 0) {
            if (!reader) reader = ReaderConnection(*db->conn);
            d = reader->db;
        } else {
            ReturnConnection(std::move(reader));
        }
        live = std::make_unique<Stmt>(d, query);
        for (int i = 0; i < binds.size(); ++i) live->bind(i + 1, binds[i]);
        done = false;
    }

    bool fetchOne() {
        if (unstarted) {
            unstarted = false;
            start(startQuery, startBinds);
        }
        while (!done) {
            const int rc = sqlite3_step(live->st);
            if (rc == SQLITE_ROW) {
                Row r;
                r.rowids.resize(static_cast<int>(tables.size()));
                for (size_t t = 0; t < tables.size(); ++t)
                    r.rowids[t] = tables[t].rowidCol >= 0 ? sqlite3_column_int64(live->st, tables[t].rowidCol) : 0;
                if (!appended.isEmpty() && !r.rowids.isEmpty() && appended.contains(r.rowids[0])) continue;
                r.v.resize(static_cast<int>(cols.size()));
                for (size_t i = 0; i < cols.size(); ++i) r.v[i] = ColumnValue(live->st, hidden + int(i), cols[i].decl);
                rows.push_back(std::move(r));
                ++liveCount;
                return true;
            }
            done = true;
            live.reset(); // ends the read transaction
            sqlite3 *d = reader ? reader->db : db->db();
            if (rc != SQLITE_DONE) {
                Error e = SqliteError(d, rc, source);
                ReturnConnection(std::move(reader));
                throw e;
            }
            ReturnConnection(std::move(reader));
            for (Row &p : pending) {
                pendingIndex.push_back(long(rows.size()));
                rows.push_back(std::move(p));
            }
            pending.clear();
        }
        return false;
    }

    bool have(long k) {
        while (static_cast<long>(rows.size()) <= k && fetchOne()) {}
        return static_cast<long>(rows.size()) > k;
    }
    void fetchAll() {
        while (fetchOne()) {}
    }

    long firstFrom(long k) {
        for (; have(k); ++k)
            if (!rows[k].deleted) return k;
        return -1;
    }
    long lastBefore(long k) {
        for (k = std::min<long>(k, long(rows.size()) - 1); k >= 0; --k)
            if (!rows[k].deleted) return k;
        return -1;
    }

    void reset() {
        rows.clear();
        appended.clear();
        pending.clear();
        pendingIndex.clear();
        liveCount = 0;
        edit = dbEditNone;
        noMatch = false;
    }

    void settle() {
        if (!unpositioned) return;
        unpositioned = false;
        positionFirst();
    }

    void positionFirst() {
        unpositioned = false;
        const long k = firstFrom(0);
        if (k < 0) {
            pos = -1;
            bof = eof = true;
        } else {
            pos = k;
            bof = eof = false;
        }
    }

    Row &current() {
        settle();
        if (bof || eof || pos < 0 || pos >= long(rows.size())) noCurrent();
        Row &r = rows[pos];
        if (r.deleted) throw Error(errRecordDeleted, QStringLiteral("Record is deleted."));
        if (r.stale) {
            const int base = baseTable();
            if (auto re = reread(base, r.rowids[base])) r.v = re->v;
            r.stale = false;
        }
        return r;
    }

    int column(const QString &name) const {
        auto it = byName.find(name.toLower());
        if (it == byName.end()) throw Error(errItemNotFound, QStringLiteral("Item not found in this collection."));
        return it.value();
    }

    // ---- opening
    void describe(sqlite3_stmt *st) {
        const int n = sqlite3_column_count(st);
        std::vector<std::vector<ColumnInfo>> tableCols(tables.size());
        for (size_t t = 0; t < tables.size(); ++t) tableCols[t] = TableColumns(db->db(), tables[t].name);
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
        return SchemaFact(h(), "object\n" + name.toLower(), [&] {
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

    // Finds the tables of the outermost FROM clause of a SELECT and adds
    // their rowids as hidden leading columns, so that edits reach them.
    void planSelect(const QString &translated) {
        baseSql = translated;
        tables.clear();
        hidden = 0;
        const auto toks = sqlTokens(translated);
        bool updatable = !readOnly() && !toks.empty() && tokIs(toks[0], "SELECT");
        size_t fromAt = 0;
        for (size_t i = 0; i < toks.size(); ++i) {
            const SToken &t = toks[i];
            if (t.depth != 0) continue;
            if (tokIs(t, "DISTINCT") || tokIs(t, "GROUP") || tokIs(t, "UNION") || tokIs(t, "HAVING")) updatable = false;
            if (tokIs(t, "FROM") && fromAt == 0) fromAt = i;
        }
        if (updatable && fromAt) {
            bool expectTable = true;
            for (size_t i = fromAt + 1; i < toks.size(); ++i) {
                const SToken &t = toks[i];
                if (t.depth == 0 && (tokIs(t, "WHERE") || tokIs(t, "ORDER") || tokIs(t, "GROUP") || tokIs(t, "LIMIT") ||
                                     tokIs(t, "HAVING") || tokIs(t, "UNION")))
                    break;
                if (tokIs(t, "SELECT")) { updatable = false; break; } // a subquery in FROM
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
                    if (isRealTable(rt.name)) tables.push_back(rt);
                    expectTable = false;
                }
            }
        }
        if (!updatable) tables.clear();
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
        } else {
            sql = translated;
        }
    }

    QString orderedTableSql() const {
        QString q = QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1").arg(QuoteIdentifier(tableName));
        if (!indexCols.isEmpty()) {
            QStringList parts;
            for (const QString &c : indexCols) parts << QuoteIdentifier(c);
            q += " ORDER BY " + parts.join(", ") + ", rowid";
        }
        return q;
    }

    void open(const QString &src, int t) {
        source = src;
        type = t;
        const QString key = QString::number(t) + QChar('\n') + src;
        if (auto cached = std::static_pointer_cast<const Plan>(CachedPlan(h(), key))) {
            type = cached->type;
            tableName = cached->tableName;
            baseSql = cached->baseSql;
            sql = cached->sql;
            hidden = cached->hidden;
            cols = cached->cols;
            tables = cached->tables;
            byName = cached->byName;
        } else {
            plan(src);
            CachePlan(h(), key, std::make_shared<const Plan>(Plan{type, tableName, baseSql, sql, hidden, cols, tables, byName}));
        }
        defer(sql);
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
                baseSql = QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(name));
                sql = orderedTableSql();
            } else {
                if (type == dbOpenTable) type = dbOpenDynaset;
                baseSql = sql = QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(name));
                tables.clear();
                hidden = 0;
            }
        } else {
            if (type == dbOpenTable) throw Error(errOperationInvalid, QStringLiteral("Invalid operation."));
            planSelect(TranslateJet(src));
        }
        Stmt probe(h(), sql);
        describe(probe.st);
    }

    // ---- editing helpers
    QVariant reserveAutoNumber(int col) {
        const RsTable &t = tables[cols[col].table];
        sqlite3 *d = h();
        const bool outer = sqlite3_get_autocommit(d);
        if (outer) Exec(d, QStringLiteral("BEGIN IMMEDIATE"));
        try {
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
            const qint64 id = seq + 1;
            Exec(d, QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = %2").arg(id).arg(QuoteLiteral(t.name)));
            if (sqlite3_changes(d) == 0)
                Exec(d, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)").arg(QuoteLiteral(t.name)).arg(id));
            if (outer) Exec(d, QStringLiteral("COMMIT"));
            return QVariant(static_cast<qlonglong>(id));
        } catch (...) {
            if (outer) sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    int baseTable() const {
        for (const RsColumn &c : cols)
            if (c.table >= 0) return c.table;
        return tables.empty() ? -1 : 0;
    }

    std::optional<Row> reread(int table, qint64 rowid) {
        if (table < 0) return std::nullopt;
        QString q;
        if (!tableName.isEmpty()) q = QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(tableName));
        else q = QStringLiteral("SELECT * FROM (%1) WHERE __dao_r%2 = ?").arg(sql).arg(table);
        Stmt st(h(), q);
        st.bind(1, rowid);
        if (sqlite3_step(st.st) != SQLITE_ROW) return std::nullopt;
        Row r;
        r.rowids.resize(int(tables.size()));
        for (size_t t = 0; t < tables.size(); ++t) r.rowids[t] = sqlite3_column_int64(st.st, tables[t].rowidCol);
        r.v.resize(int(cols.size()));
        for (size_t i = 0; i < cols.size(); ++i) r.v[i] = ColumnValue(st.st, hidden + int(i), cols[i].decl);
        return r;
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
    d->fetchAll();
    const long k = d->lastBefore(long(d->rows.size()) - 1);
    if (k < 0) noCurrent();
    d->pos = k;
    d->bof = d->eof = false;
}

void Recordset::MoveNext() {
    need();
    d->settle();
    if (d->eof) noCurrent();
    d->edit = dbEditNone;
    const long k = d->firstFrom(d->pos + 1);
    if (k < 0) {
        d->pos = long(d->rows.size());
        d->eof = true;
        if (d->liveCount == 0) d->bof = true;
    } else {
        d->pos = k;
        d->bof = false;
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
        if (d->liveCount == 0) d->eof = true;
    } else {
        d->pos = k;
        d->eof = false;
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
    return d->liveCount;
}

long Recordset::AbsolutePosition() const {
    need();
    d->settle();
    if (d->bof || d->eof) return -1;
    long n = 0;
    for (long k = 0; k < d->pos; ++k)
        if (!d->rows[k].deleted) ++n;
    return n;
}

void Recordset::setAbsolutePosition(long p) {
    need();
    long n = -1;
    for (long k = 0; d->have(k); ++k) {
        if (d->rows[k].deleted) continue;
        if (++n == p) {
            d->unpositioned = false;
            d->pos = k;
            d->bof = d->eof = false;
            return;
        }
    }
    throw Error(3001, QStringLiteral("Invalid argument."));
}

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

void Recordset::AddNew() {
    need();
    if (!Updatable()) throw Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    d->edit = dbEditAdd;
    d->buf = QVector<QVariant>(int(d->cols.size()));
    d->dirty = QVector<bool>(int(d->cols.size()), false);
    for (size_t i = 0; i < d->cols.size(); ++i)
        if (d->cols[i].deflt.isValid()) d->buf[i] = ToStorage(d->cols[i].deflt, d->cols[i].decl, 0, d->cols[i].name);
}

void Recordset::Edit() {
    need();
    if (!Updatable()) throw Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    d->buf = d->current().v;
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
            if (!r.dirty[i] && !(c.autoNumber && r.buf[i].isValid()) && !r.buf[i].isValid()) continue;
            names << QuoteIdentifier(c.origin);
            marks << QStringLiteral("?");
            values << r.buf[i];
        }
        const QString q = names.isEmpty()
                              ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(r.tables[base].name))
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QuoteIdentifier(r.tables[base].name), names.join(", "), marks.join(", "));
        CachedStmt st(*r.db->conn, q);
        for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
        const int rc = sqlite3_step(st.st);
        if (rc != SQLITE_DONE) ThrowSqlite(h, rc, q);
        const qint64 rowid = sqlite3_last_insert_rowid(h);
        // The new record is read back from the table only when it is reached.
        Row row;
        row.v = r.buf;
        row.rowids = QVector<qint64>(int(r.tables.size()), 0);
        row.rowids[base] = rowid;
        row.stale = true;
        for (size_t i = 0; i < r.cols.size(); ++i)
            if (r.cols[i].autoNumber && r.cols[i].table == base) row.v[int(i)] = QVariant(static_cast<qlonglong>(rowid));
        r.appended.insert(rowid);
        // Added records join the end of the list; while it is still being
        // fetched they wait behind the rows not fetched yet.
        ++r.liveCount;
        if (r.done) {
            r.rows.push_back(row);
            r.lastModified = QVariant(static_cast<qlonglong>(r.rows.size() - 1));
        } else {
            r.pending.push_back(row);
            r.lastModified = QVariant(static_cast<qlonglong>(kPendingMark + qint64(r.pendingIndex.size() + r.pending.size() - 1)));
        }
    } else {
        Row &cur = r.current();
        QHash<int, QStringList> sets;
        QHash<int, QVariantList> vals;
        for (size_t i = 0; i < r.cols.size(); ++i) {
            if (!r.dirty[i]) continue;
            const int t = r.cols[i].table;
            sets[t] << QStringLiteral("%1 = ?").arg(QuoteIdentifier(r.cols[i].origin));
            vals[t] << r.buf[i];
        }
        for (auto it = sets.begin(); it != sets.end(); ++it) {
            const int t = it.key();
            const QString q = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(QuoteIdentifier(r.tables[t].name), it.value().join(", "));
            Stmt st(h, q);
            const QVariantList &v = vals[t];
            for (int i = 0; i < v.size(); ++i) st.bind(i + 1, v[i]);
            st.bind(v.size() + 1, cur.rowids[t]);
            const int rc = sqlite3_step(st.st);
            if (rc != SQLITE_DONE) ThrowSqlite(h, rc, q);
        }
        const int base = r.baseTable();
        if (auto re = (base >= 0 ? r.reread(base, cur.rowids[base]) : std::nullopt)) cur.v = re->v;
        else cur.v = r.buf;
        r.lastModified = QVariant(static_cast<qlonglong>(r.pos));
    }
    r.edit = dbEditNone;
}

void Recordset::Delete() {
    need();
    RecordsetImpl &r = *d;
    if (!Updatable()) throw Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    r.edit = dbEditNone;
    Row &cur = r.current();
    const int base = r.baseTable();
    const QString q = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(r.tables[base].name));
    Stmt st(r.h(), q);
    st.bind(1, cur.rowids[base]);
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_DONE) ThrowSqlite(r.h(), rc, q);
    cur.deleted = true;
    --r.liveCount;
}

QVariant Recordset::LastModified() const { need(); return d->lastModified; }

QVariant Recordset::Bookmark() const {
    need();
    d->settle();
    d->current();
    return QVariant(static_cast<qlonglong>(d->pos));
}

void Recordset::setBookmark(const QVariant &bookmark) {
    need();
    bool ok = false;
    qint64 mark = bookmark.toLongLong(&ok);
    if (ok && mark >= kPendingMark) {
        d->fetchAll();
        const qint64 p = mark - kPendingMark;
        mark = p < qint64(d->pendingIndex.size()) ? d->pendingIndex[p] : -1;
    }
    const long k = long(mark);
    if (!ok || k < 0 || !d->have(k)) throw Error(3159, QStringLiteral("Not a valid bookmark."));
    if (d->rows[k].deleted) throw Error(errRecordDeleted, QStringLiteral("Record is deleted."));
    d->edit = dbEditNone;
    d->unpositioned = false;
    d->pos = k;
    d->bof = d->eof = false;
}

// ---------------------------------------------------------------------------
// Finding

namespace {

// Tests rows against a criteria expression: the row's values are bound as
// the columns of a one-row subquery.
struct Finder {
    Stmt st;
    int n;
    Finder(RecordsetImpl &r, const QString &criteria) : n(int(r.cols.size())) {
        QStringList cols;
        for (int i = 0; i < n; ++i) cols << QStringLiteral("?%1 AS %2").arg(i + 1).arg(QuoteIdentifier(r.cols[i].name));
        const QString q = QStringLiteral("SELECT 1 FROM (SELECT %1) WHERE %2")
                              .arg(cols.join(", "), TranslateJetTokens(criteria, true));
        st = Stmt(r.h(), q);
    }
    bool matches(const Row &row) {
        sqlite3_reset(st.st);
        for (int i = 0; i < n; ++i) BindValue(st.st, i + 1, row.v[i]);
        const int rc = sqlite3_step(st.st);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) ThrowSqlite(sqlite3_db_handle(st.st), rc, QStringLiteral("criteria"));
        return false;
    }
};

} // namespace

// Looks for the next record that meets the criteria from position k in
// steps of +1 or -1; no match leaves the current record.
static void findFrom(RecordsetImpl &r, const QString &criteria, long k, int step) {
    Finder f(r, criteria);
    for (; k >= 0 && r.have(k); k += step) {
        if (!r.rows[k].deleted && f.matches(r.rows[k])) {
            r.pos = k;
            r.bof = r.eof = false;
            r.noMatch = false;
            return;
        }
    }
    r.noMatch = true;
}

void Recordset::FindFirst(const QString &criteria) {
    need();
    d->settle();
    findFrom(*d, criteria, 0, 1);
}

void Recordset::FindNext(const QString &criteria) {
    need();
    d->settle();
    findFrom(*d, criteria, d->bof ? 0 : d->pos + 1, 1);
}

void Recordset::FindLast(const QString &criteria) {
    need();
    d->settle();
    d->fetchAll();
    findFrom(*d, criteria, long(d->rows.size()) - 1, -1);
}

void Recordset::FindPrevious(const QString &criteria) {
    need();
    d->settle();
    if (d->eof) d->fetchAll();
    findFrom(*d, criteria, std::min<long>(d->pos, long(d->rows.size())) - 1, -1);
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
        for (const ColumnInfo &c : TableColumns(r.h(), r.tableName))
            if (c.pk) cols << c.name;
    }
    if (cols.isEmpty()) {
        // Index names are kept as <table>_<name>; a plain name is accepted too.
        cols = SchemaFact(r.h(), "index\n" + r.tableName.toLower() + "\n" + name.toLower(), [&] {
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
    r.reset();
    r.sql = r.orderedTableSql();
    // Run in index order from the first record, once a record is reached.
    r.defer(r.sql);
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
    const auto tcols = TableColumns(r.h(), r.tableName);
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
    r.reset();
    r.rows.push_back(found);
    r.liveCount = 1;
    r.defer(QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 WHERE (%2) > (%3) ORDER BY %4")
                .arg(QuoteIdentifier(r.tableName), allCols.join(", "), cont.join(", "), ascOrder.join(", ")),
            after);
    r.unpositioned = false;
    r.pos = 0;
    r.bof = r.eof = false;
    r.noMatch = false;
}

int Recordset::Type() const { need(); return d->type; }
QString Recordset::Name() const { need(); return d->source; }
bool Recordset::Updatable() const { need(); return !d->readOnly() && !d->tables.empty(); }

void Recordset::Requery() {
    need();
    d->reset();
    d->start(d->sql);
    d->positionFirst();
}

void Recordset::Close() {
    if (!d) return;
    d->live.reset();
    ReturnConnection(std::move(d->reader));
    d->closed = true;
    d.reset();
}

} // namespace dao
