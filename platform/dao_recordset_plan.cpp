// Opening a recordset: its source planned once per connection, its columns
// described, and the hidden row id columns that make its records known by key.
#include "platform/dao_recordset_impl.h"

#include <QRegularExpression>

namespace dao {

namespace {

// Words that end a table name or stand where an alias could go; planSelect takes none of them as a
// table or an alias. Compared in lower case.
bool isKeyword(const QString &w) {
    static const QSet<QString> kw = {"where", "order", "group", "having", "limit", "union", "on", "left", "right",
                                     "inner", "outer", "join", "cross", "natural", "as", "full", "using"};
    return kw.contains(w.toLower());
}

// Tokens of an SQLite text (after translation): enough to find the tables of

// A SELECT whose ORDER BY ends with a row id: its order completed by that
// key, or that key alone when it has no ORDER BY. Equal keys (two calls in
// the same second) and results without an order then come in one order
// whichever plan SQLite takes, so the first page, the keyset and every page
// read later agree. The row id follows the direction of the last key, so an
// index that serves the order (its last column is the row id) still does.
QString withRowidLast(const QString &sql, const QString &rowid) {
    // Only depth-0 tokens count. The last ORDER BY sets where its terms start, each comma after it
    // moves lastTerm to the next term, and LIMIT or ";" ends the order.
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
    // For example "SELECT x FROM t ORDER BY a, b DESC LIMIT 5" gives "... ORDER BY a, b DESC,
    // "t".rowid DESC LIMIT 5"; with no ORDER BY, " ORDER BY "t".rowid" is added.
    QString key = rowid;
    if (orderAt >= 0) {
        for (size_t i = size_t(lastTerm); i < toks.size() && toks[i].pos < endAt; ++i)
            if (toks[i].depth == 0 && tokIs(toks[i], "DESC")) key += QStringLiteral(" DESC");
        key = QStringLiteral(", ") + key;
    } else {
        key = QStringLiteral(" ORDER BY ") + key;
    }
    // Trailing spaces are cut so the key follows the last term directly, and the text from LIMIT
    // on is kept after it.
    QString head = sql.left(endAt);
    while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
    return head + key + (endAt < int(sql.size()) ? QStringLiteral(" ") + sql.mid(endAt) : QString());
}

// How a source is read: kept per connection, so opening the same source
// again needs no planning and no description of its columns.
struct Plan {
    // The type after planning, which may differ from the one asked for: a table type on a view
    // becomes a dynaset.
    int type;
    QString tableName, baseSql, sql;
    int hidden;
    bool drivingFirst;
    std::vector<RsColumn> cols;
    std::vector<RsTable> tables;
    QHash<QString, int> byName;
};

} // namespace

// A single-quoted string is one token with its quotes, with '' inside it. A double-quoted name
// gives its body with "" unescaped, marked ident and quoted. Words are letters, digits and
// underscores. Every other character is a token of its own, digits included, so "12" is two
// tokens. Both parentheses carry the depth inside them.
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

// Starts at column hidden. Each table's columns are read once. A column is matched by its origin
// table name, case-insensitively, to the first matching entry in tables, which gives its table,
// origin, autonumber, default, and size when the declared type had none. Expression columns keep
// table -1.
void RecordsetImpl::describe(sqlite3_stmt *st) {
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
        // When names repeat, the first column wins.
        if (!byName.contains(c.name.toLower())) byName.insert(c.name.toLower(), idx);
    }
    // Qualified "table.origin" names are added only after every plain name, so a plain name keeps
    // precedence.
    for (size_t i = 0; i < cols.size(); ++i)
        if (!cols[i].qualified.isEmpty() && !byName.contains(cols[i].qualified.toLower()))
            byName.insert(cols[i].qualified.toLower(), int(i));
}

// Cached per connection. Searches the main schema, then the temp one, and the first row wins. The
// name comes back as stored, and an empty list means none.
QStringList RecordsetImpl::object(const QString &name) {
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

// Column 3 of EXPLAIN QUERY PLAN is the detail text. A query that fails to prepare counts as not
// sorting.
bool RecordsetImpl::sortsWhole(const QString &q) {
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

// Keyable only when it starts with SELECT and has no depth-0 DISTINCT, GROUP, UNION or HAVING. In
// FROM, a table name is expected after FROM, JOIN, a comma or "("; after ON none is expected until
// the next of those. A name may be followed by an alias, with or without AS. Only real tables are
// kept, and a subquery in FROM makes nothing keyable.
void RecordsetImpl::planSelect(const QString &translated) {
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
                // firstTableEnd is set by the first name even when it is a view, so drivingFirst
                // holds only when a real table leads.
                if (real && firstTableEnd < 0) drivingFirst = true;
                if (real) tables.push_back(rt);
                if (firstTableEnd < 0) firstTableEnd = t.end;
                expectTable = false;
            }
        }
    }
    if (!keyable) tables.clear();
    QString hiddenCols;
    // Table N gets hidden column __dao_rN at index N, so "__dao_r0" is always the first kept
    // table's rowid.
    for (size_t t = 0; t < tables.size(); ++t) {
        tables[t].rowidCol = int(t);
        hiddenCols += QStringLiteral("%1.rowid AS __dao_r%2, ").arg(QuoteIdentifier(tables[t].ref)).arg(t);
    }
    hidden = int(tables.size());
    if (hidden) {
        // After the leading SELECT.
        static const QRegularExpression lead(QStringLiteral("^\\s*SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
        // A keyable text starts with SELECT, so the match exists and its end falls just after
        // "SELECT ".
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

// Table-type order: the current index's columns, then rowid, so equal index values still come in
// one order. With no index, rowid order alone.
QString RecordsetImpl::orderedTableSql() const {
    QStringList parts;
    for (const QString &c : indexCols) parts << QuoteIdentifier(c);
    parts << QStringLiteral("rowid");
    return QStringLiteral("SELECT rowid AS __dao_r0, * FROM %1 ORDER BY %2").arg(QuoteIdentifier(tableName), parts.join(", "));
}

// The plan is cached per connection under "type\nsource", and its type replaces the one asked for.
// pageSize is the default cache size spread over kCachePages pages, at least 1: 1024 gives 128.
// Parameters set before open are the ones bound. unpositioned makes the first access move to the
// first record.
void RecordsetImpl::open(const QString &src, int t) {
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

// Surrounding brackets come off the name. A name must name a table or a view. A real table opened
// for writing reads in rowid order through orderedTableSql. A view, or a table opened read-only,
// is planned as SELECT *. SQL text cannot open as a table. The final probe describes the columns;
// if it throws, no plan is cached.
void RecordsetImpl::plan(const QString &src) {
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
            // A view cannot be opened as a table, so it opens as a dynaset.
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

} // namespace dao
