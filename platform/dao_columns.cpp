// Changes to the columns of tables in files that exist: money rounded to
// whole hundredths, Jet's text order, a column's declared type.
#include "platform/dao.h"
#include "platform/dao_internal.h"


namespace dao {

// ---------------------------------------------------------------------------
// Money columns

long RoundCurrencyColumns(Database &database) {
    if (!database.d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    sqlite3 *db = database.d->db();
    std::vector<std::pair<QString, QString>> columns; // table, column
    {
        Stmt st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                   "AND name NOT LIKE 'dao\\_%' ESCAPE '\\'"));
        QStringList tables;
        while (sqlite3_step(st.st) == SQLITE_ROW) tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
        for (const QString &table : tables)
            for (const ColumnInfo &c : TableColumns(*database.d->conn, table))
                if (c.type == QLatin1String("CURRENCY")) columns.emplace_back(table, c.name);
    }
    if (columns.empty()) return 0;
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS dao_meta (key TEXT PRIMARY KEY, value TEXT)"));
    long changed = 0;
    for (const auto &[table, column] : columns) {
        const QString key = QStringLiteral("currency rounded\n%1.%2").arg(table, column);
        Stmt seen(db, QStringLiteral("SELECT 1 FROM dao_meta WHERE key = ?"));
        seen.bind(1, key);
        if (sqlite3_step(seen.st) == SQLITE_ROW) continue;
        // One transaction per column: the rounding and its record go together.
        const bool outer = sqlite3_get_autocommit(db);
        if (outer) Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            const QString c = QuoteIdentifier(column);
            Exec(db, QStringLiteral("UPDATE %1 SET %2 = round(%2 * 10000.0) / 10000.0 WHERE typeof(%2) = 'real' "
                                    "AND %2 <> round(%2 * 10000.0) / 10000.0").arg(QuoteIdentifier(table), c));
            changed += sqlite3_changes(db);
            Stmt mark(db, QStringLiteral("INSERT INTO dao_meta (key, value) VALUES (?, '1')"));
            mark.bind(1, key);
            const int rc = sqlite3_step(mark.st);
            if (rc != SQLITE_DONE) ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
            if (outer) Exec(db, QStringLiteral("COMMIT"));
        } catch (...) {
            if (outer) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Jet's text order on named columns

namespace {

// The column definitions of a CREATE TABLE text: for each, its name and the
// offset just past its last token (where a clause can be appended), and
// whether it already names a collation. Quoted text, bracketed names and
// comments are skipped whole.
struct ColumnDefinition {
    QString name;
    int end = 0;
    bool collated = false;
    // The declared type: its words and a bracketed size, [typeBegin, typeEnd)
    // (empty, just past the name, when the column declares none).
    int typeBegin = 0, typeEnd = 0;
};

std::vector<ColumnDefinition> columnDefinitions(const QString &sql) {
    std::vector<ColumnDefinition> out;
    const int n = int(sql.size());
    int depth = 0, i = 0;
    bool atStart = false;
    ColumnDefinition cur;
    // Where the type stands: after the name (0), in its words (1), in its
    // size (2), past it (3).
    int typeState = 3;
    auto finish = [&] {
        if (!cur.name.isEmpty()) out.push_back(cur);
        cur = ColumnDefinition();
        typeState = 3;
    };
    auto isConstraint = [](const QString &w) {
        static const QStringList words{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                       QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
        return words.contains(w, Qt::CaseInsensitive);
    };
    // The words that end a column's type: its constraints.
    auto endsType = [](const QString &w) {
        static const QStringList words{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("NOT"),
                                       QStringLiteral("NULL"), QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                       QStringLiteral("DEFAULT"), QStringLiteral("COLLATE"), QStringLiteral("REFERENCES"),
                                       QStringLiteral("GENERATED"), QStringLiteral("AS")};
        return words.contains(w, Qt::CaseInsensitive);
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int e = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            continue;
        }
        // One token: [start, j).
        int j = i + 1;
        QString word;
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const QChar close = c == '[' ? QChar(']') : c;
            while (j < n && sql[j] != close) ++j;
            word = sql.mid(i + 1, j - i - 1);
            j = std::min(n, j + 1);
        } else if (c.isLetterOrNumber() || c == '_') {
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
            word = sql.mid(i, j - i);
        }
        if (c == '(') {
            if (++depth == 1) atStart = true;
            else cur.end = j;
            if (depth == 2) typeState = typeState == 1 ? 2 : 3;
        } else if (c == ')') {
            if (--depth == 0) finish();
            else cur.end = j;
            if (depth == 1 && typeState == 2) {
                cur.typeEnd = j;
                typeState = 3;
            }
        } else if (c == ',' && depth == 1) {
            finish();
            atStart = true;
        } else if (depth >= 1) {
            if (atStart) {
                atStart = false;
                if (!isConstraint(word)) {
                    cur.name = word;
                    cur.typeBegin = cur.typeEnd = j;
                    typeState = 0;
                }
            } else {
                if (depth == 1 && word.compare(QLatin1String("COLLATE"), Qt::CaseInsensitive) == 0 && c != '\'' && c != '"')
                    cur.collated = true;
                if (depth == 1 && typeState <= 1) {
                    // A type is plain words before the first constraint.
                    if ((c.isLetterOrNumber() || c == '_') && !endsType(word)) {
                        if (typeState == 0) cur.typeBegin = i;
                        cur.typeEnd = j;
                        typeState = 1;
                    } else {
                        typeState = 3;
                    }
                }
            }
            cur.end = j;
        }
        i = j;
    }
    return out;
}

} // namespace

namespace {

// A table's new definition and the columns whose definitions it changes.
struct TableChange {
    QString table, sql;
    QStringList columns;
};

// Writes new definitions of tables into the schema in one transaction
// (under writable_schema): the rows stay where they are, and an index over
// a changed column is made again after the change. Nothing happens on a
// file opened read-only. Returns the number of columns changed.
long rewriteTables(Database &database, DatabaseImpl &impl, const std::vector<TableChange> &changes) {
    if (changes.empty()) return 0;
    if (!database.Updatable()) return 0;
    sqlite3 *db = impl.db();
    const bool outer = sqlite3_get_autocommit(db);
    if (outer) Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    long changed = 0;
    try {
        QStringList indexes, dropped;
        for (const TableChange &ch : changes) {
            Stmt ix(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"));
            ix.bind(1, ch.table);
            while (sqlite3_step(ix.st) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ix.st, 0)));
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(ix.st, 1));
                Stmt info(db, QStringLiteral("SELECT name FROM pragma_index_info(?)"));
                info.bind(1, name);
                bool covers = false;
                while (sqlite3_step(info.st) == SQLITE_ROW)
                    covers = covers || ch.columns.contains(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.st, 0))),
                                                          Qt::CaseInsensitive);
                if (!covers) continue;
                // An index of a constraint cannot be made again apart from its table.
                if (!text) throw Error(errOperationInvalid, QStringLiteral("Invalid operation."));
                indexes << QString::fromUtf8(text);
                dropped << name;
            }
            changed += ch.columns.size();
        }
        for (const QString &name : dropped) Exec(db, QStringLiteral("DROP INDEX %1").arg(QuoteIdentifier(name)));
        Stmt version(db, QStringLiteral("PRAGMA schema_version"));
        sqlite3_step(version.st);
        const qint64 v = sqlite3_column_int64(version.st, 0);
        Exec(db, QStringLiteral("PRAGMA writable_schema = ON"));
        for (const TableChange &ch : changes) {
            Stmt up(db, QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"));
            up.bind(1, ch.sql);
            up.bind(2, ch.table);
            const int rc = sqlite3_step(up.st);
            if (rc != SQLITE_DONE) ThrowSqlite(db, rc, QStringLiteral("sqlite_master"));
        }
        Exec(db, QStringLiteral("PRAGMA schema_version = %1").arg(v + 1));
        Exec(db, QStringLiteral("PRAGMA writable_schema = OFF"));
        for (const QString &sql : indexes) Exec(db, sql);
        if (outer) Exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
        if (outer) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        ForgetSchema(*impl.conn);
        throw;
    }
    ForgetSchema(*impl.conn);
    return changed;
}

// Each table's name and definition, or only the named table's.
std::vector<std::pair<QString, QString>> tableDefinitions(sqlite3 *db, const QString &only = QString()) {
    std::vector<std::pair<QString, QString>> out;
    Stmt st(db, only.isEmpty() ? QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL")
                               : QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL "
                                                "AND name = ? COLLATE NOCASE"));
    if (!only.isEmpty()) st.bind(1, only);
    while (sqlite3_step(st.st) == SQLITE_ROW)
        out.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 1))));
    return out;
}

} // namespace

long UseJetTextOrder(Database &database, const QList<QPair<QString, QString>> &columns) {
    if (!database.d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    std::vector<TableChange> changes;
    for (auto &[table, definition] : tableDefinitions(database.d->db())) {
        QString sql = definition;
        TableChange ch{table, QString(), {}};
        std::vector<ColumnDefinition> defs = columnDefinitions(sql);
        // From the last definition back, so that earlier offsets hold.
        for (auto d = defs.rbegin(); d != defs.rend(); ++d) {
            if (d->collated) continue;
            for (const auto &[t, c] : columns)
                if (t.compare(table, Qt::CaseInsensitive) == 0 && c.compare(d->name, Qt::CaseInsensitive) == 0) {
                    sql.insert(d->end, QStringLiteral(" COLLATE JET"));
                    ch.columns << d->name;
                }
        }
        ch.sql = sql;
        if (!ch.columns.isEmpty()) changes.push_back(ch);
    }
    // An index over a changed column is made again in the new order.
    return rewriteTables(database, *database.d, changes);
}

long ChangeColumnType(Database &database, const QString &table, const QString &column, const QString &type) {
    if (!database.d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    std::vector<TableChange> changes;
    for (auto &[name, definition] : tableDefinitions(database.d->db(), table)) {
        for (const ColumnDefinition &d : columnDefinitions(definition)) {
            if (d.name.compare(column, Qt::CaseInsensitive) != 0) continue;
            const QString declared = definition.mid(d.typeBegin, d.typeEnd - d.typeBegin);
            if (declared.compare(type, Qt::CaseInsensitive) == 0) break;
            QString sql = definition;
            sql.replace(d.typeBegin, d.typeEnd - d.typeBegin, declared.isEmpty() ? ' ' + type : type);
            changes.push_back({name, sql, {d.name}});
            break;
        }
    }
    return rewriteTables(database, *database.d, changes);
}

} // namespace dao
