// What a connection knows of the schema: table layouts, plans and facts read
// once and forgotten when the layer changes the schema.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <unistd.h>

namespace dao {

void ForgetSchema(Conn &c) {
    c.columns.clear();
    c.facts.clear();
    c.plans.clear();
}

std::shared_ptr<const void> CachedPlan(Conn &c, const QString &key) { return c.plans.value(key); }

void CachePlan(Conn &c, const QString &key, std::shared_ptr<const void> plan) {
    if (c.plans.size() > 200) c.plans.clear(); // a program that builds many different queries
    c.plans.insert(key, std::move(plan));
}

QStringList SchemaFact(Conn &c, const QString &key, const std::function<QStringList()> &read) {
    auto it = c.facts.constFind(key);
    if (it != c.facts.constEnd()) return *it;
    const QStringList value = read();
    c.facts.insert(key, value);
    return value;
}

namespace {

// Whether the columns of a name (in the table its qualifier names, or else
// in every table that has one) are all of one kind, by their declared type.
bool columnOfKind(Conn &c, const QString &qualifier, const QString &column, const QString &kind,
                  const std::function<bool(const QString &)> &ofKind) {
    const QString key = kind + "\n" + qualifier.toLower() + "\n" + column.toLower();
    return !SchemaFact(c, key, [&] {
        QStringList tables;
        Stmt st(c.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                       "UNION ALL SELECT name FROM sqlite_temp_master WHERE type IN ('table','view')"));
        while (sqlite3_step(st.st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
        // A qualifier that names a table narrows the look to it; an alias
        // leaves every table that has such a column.
        for (const QString &t : tables)
            if (!qualifier.isEmpty() && t.compare(qualifier, Qt::CaseInsensitive) == 0) {
                tables = QStringList{t};
                break;
            }
        bool found = false;
        for (const QString &t : tables)
            for (const ColumnInfo &ci : TableColumns(c, t)) {
                if (ci.name.compare(column, Qt::CaseInsensitive) != 0) continue;
                if (!ofKind(ci.type)) return QStringList();
                found = true;
            }
        return found ? QStringList{QStringLiteral("1")} : QStringList();
    }).isEmpty();
}

} // namespace

bool IsTextColumn(Conn &c, const QString &qualifier, const QString &column) {
    // SQLite's affinity rules: INT first, then CHAR, CLOB or TEXT.
    return columnOfKind(c, qualifier, column, QStringLiteral("textcolumn"), [](const QString &type) {
        return !type.contains("INT") && (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"));
    });
}

QString TranslateFor(Conn &c, const QString &jetSql) {
    return TranslateJet(
        jetSql, [&c](const QString &q, const QString &col) { return IsTextColumn(c, q, col); },
        [&c](const QString &q, const QString &col) {
            return columnOfKind(c, q, col, QStringLiteral("bitcolumn"), [](const QString &type) { return type == QLatin1String("BIT"); });
        });
}

std::vector<ColumnInfo> TableColumns(Conn &c, const QString &table) {
    const QString key = table.toLower();
    auto it = c.columns.constFind(key);
    if (it != c.columns.constEnd()) return *it;
    std::vector<ColumnInfo> cols = ReadTableColumns(c.db(), table);
    if (!cols.empty()) c.columns.insert(key, cols);
    return cols;
}

QString DeclaredType(const char *decl, int *size) {
    *size = 0;
    if (!decl) return QString();
    // "TEXT(8)" is TEXT of 8 characters; the rest stands as it is.
    QString t = QString::fromUtf8(decl).toUpper().trimmed();
    const int open = t.indexOf('(');
    if (open > 0 && t.endsWith(')')) {
        bool ok = false;
        const int n = t.mid(open + 1, t.size() - open - 2).trimmed().toInt(&ok);
        if (ok) {
            *size = n;
            t = t.left(open).trimmed();
        }
    }
    return t;
}

std::vector<ColumnInfo> ReadTableColumns(sqlite3 *db, const QString &table) {
    std::vector<ColumnInfo> cols;
    Stmt st(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
    int pkCount = 0;
    while (sqlite3_step(st.st) == SQLITE_ROW) {
        ColumnInfo c;
        c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 1)));
        c.type = DeclaredType(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 2)), &c.size);
        if (sqlite3_column_type(st.st, 4) != SQLITE_NULL) {
            QString d = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 4)));
            if (d.size() >= 2 && d.startsWith('\'') && d.endsWith('\'')) c.deflt = d.mid(1, d.size() - 2).replace("''", "'");
            else if (d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) {
                bool ok = false;
                const double n = d.toDouble(&ok);
                if (ok) c.deflt = n;
            }
        }
        c.pk = sqlite3_column_int(st.st, 5) > 0;
        if (c.pk) ++pkCount;
        cols.push_back(c);
    }
    for (auto &c : cols)
        if (c.pk && pkCount == 1 && c.type == QLatin1String("INTEGER")) c.autoNumber = true;
    return cols;
}

} // namespace dao
