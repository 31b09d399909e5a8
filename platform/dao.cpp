// Databases: opening with the password check, the connections kept between
// openings, action queries, table definitions and linked tables, and the
// failures of SQLite as Jet's errors.
#include "platform/dao.h"
#include "platform/crypto.h"
#include "platform/dao_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace dao {

// ---------------------------------------------------------------------------
// Errors

namespace {

QString hostName() {
    static const QString h = [] {
        char buf[256] = {};
        return ::gethostname(buf, sizeof buf - 1) == 0 ? QString::fromLocal8Bit(buf) : QStringLiteral("localhost");
    }();
    return h;
}

// The table an SQL text writes to, for the text of a lock error.
QString targetTable(const QString &sql) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM|SELECT\\b.*?\\bFROM)\\s+\"?([^\\s\"(]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

Error TableLockedError(const QString &table) {
    return Error(errTableLocked,
                 QStringLiteral("Table '%1' is exclusively locked by user 'Admin' on machine '%2'.").arg(table, hostName()));
}

Error DataChangedError() {
    return Error(errDataChanged, QStringLiteral("The database engine stopped the process because you and another user are "
                                                "attempting to change the same data at the same time."));
}

bool SameValue(const QVariant &a, const QVariant &b) {
    const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
    if (aNull || bNull) return aNull == bNull;
    return a.metaType() == b.metaType() && a == b;
}

Error SqliteError(sqlite3 *db, int rc, const QString &context) {
    const int primary = rc & 0xff;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        QString table = targetTable(context);
        if (table.isEmpty()) table = context;
        return TableLockedError(table);
    }
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.")
                                                .arg(db ? QString::fromUtf8(sqlite3_db_filename(db, "main")) : context));
    case SQLITE_READONLY:
        return Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    case SQLITE_INTERRUPT:
        return Error(errCanceled, QStringLiteral("Operation canceled by user."));
    case SQLITE_FULL:
        return Error(3026, QStringLiteral("Not enough space on disk."));
    case SQLITE_IOERR:
        return Error(3043, QStringLiteral("Disk or network error."));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return Error(errCannotOpenFile, QStringLiteral("The Microsoft Jet database engine cannot open the file '%1'. "
                                                       "It is already opened exclusively by another user, or you need "
                                                       "permission to view its data.").arg(context));
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Error(errDuplicateKey,
                         QStringLiteral("The changes you requested to the table were not successful because they "
                                        "would create duplicate values in the index, primary key, or relationship. "
                                        "Change the data in the field or fields that contain duplicate data, remove "
                                        "the index, or redefine the index to permit duplicate entries and try again."));
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            static const QRegularExpression nn(QStringLiteral("NOT NULL constraint failed: \\w+\\.(\\w+)"));
            auto m = nn.match(msg);
            return Error(3314, QStringLiteral("The field '%1' can't contain a Null value because the Required property "
                                              "for this field is set to True.  Enter a value in this field.")
                                   .arg(m.hasMatch() ? m.captured(1) : QString()));
        }
        return Error(3317, QStringLiteral("One or more values are prohibited by the validation rule set for the table."));
    default:
        break;
    }
    static const QRegularExpression noTable(QStringLiteral("^no such (?:table|view): (?:\\w+\\.)?(.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    if (auto m = noTable.match(msg); m.hasMatch())
        return Error(errNoSuchTable, QStringLiteral("The Microsoft Jet database engine cannot find the input table or "
                                                    "query '%1'. Make sure it exists and that its name is spelled "
                                                    "correctly.").arg(m.captured(1)));
    if (auto m = noColumn.match(msg); m.hasMatch())
        return Error(errTooFewParameters, QStringLiteral("Too few parameters. Expected 1."));
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("unrecognized token")))
        return Error(errSyntax, QStringLiteral("Syntax error in query expression '%1'.").arg(context));
    return Error(errReserved, QStringLiteral("Reserved error (%1); there is no message for this error. %2").arg(rc).arg(msg));
}

void ThrowSqlite(sqlite3 *db, int rc, const QString &context) { throw SqliteError(db, rc, context); }

// ---------------------------------------------------------------------------
// Statements and values

Stmt::Stmt(sqlite3 *db, const QString &sql) {
    const QByteArray b = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, b.constData(), b.size(), &st, nullptr);
    owner.reset(st);
    if (rc != SQLITE_OK) {
        owner.reset();
        st = nullptr;
        ThrowSqlite(db, rc, sql);
    }
}

namespace {
void forgetOrphans();
} // namespace

ConnectionHandle OpenHandle(const QString &path, int flags, const QString &context) {
    forgetOrphans();
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    ConnectionHandle h(raw);
    if (rc != SQLITE_OK) ThrowSqlite(nullptr, rc, context);
    RegisterJetCollation(raw);
    return h;
}

void Stmt::bind(int i, const QVariant &v) { BindValue(st, i, v); }

CachedStmt::CachedStmt(Conn &c, const QString &sql) {
    auto it = c.statements.find(sql);
    if (it != c.statements.end()) {
        st = it->second.get();
        return;
    }
    const QByteArray b = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(c.db(), b.constData(), b.size(), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    StatementHandle owner(st);
    if (rc != SQLITE_OK) {
        st = nullptr;
        ThrowSqlite(c.db(), rc, sql);
    }
    // A program that builds many different texts does not fill the cache.
    if (c.statements.size() > 64) c.statements.clear();
    c.statements.emplace(sql, std::move(owner));
}

CachedStmt::~CachedStmt() {
    if (!st) return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

void CachedStmt::bind(int i, const QVariant &v) { BindValue(st, i, v); }

void BindValue(sqlite3_stmt *st, int i, const QVariant &v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    if (v.metaType() == QMetaType::fromType<platform::Currency>()) {
        // Stored as REAL, as every CURRENCY value is.
        sqlite3_bind_double(st, i, v.value<platform::Currency>().toDouble());
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::SChar:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); break;
    case QMetaType::QDate: {
        const QByteArray b = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QTime: {
        const QByteArray b = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        const QByteArray b = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    }
}

namespace {

// A whole number stored in a CURRENCY column (out-of-range values clamped).
platform::Currency CurrencyOfInteger(qint64 n) {
    const auto c = platform::Currency::FromWhole(n);
    return c ? *c : platform::Currency::FromUnits(n < 0 ? std::numeric_limits<qint64>::min()
                                                         : std::numeric_limits<qint64>::max());
}

int Digits(const char *p, int n) {
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9') return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

// The stored forms of dates ("yyyy-MM-dd", and whatever follows it, a time,
// left out) and times ("HH:mm:ss"), read without a format parser; invalid
// for any other text.
QDate CanonicalDate(const char *text, int bytes) {
    if (bytes < 10 || text[4] != '-' || text[7] != '-') return QDate();
    const int y = Digits(text, 4), m = Digits(text + 5, 2), d = Digits(text + 8, 2);
    if (y < 1 || m < 0 || d < 0) return QDate();
    return QDate(y, m, d);
}

QTime CanonicalTime(const char *text, int bytes) {
    if (bytes != 8 || text[2] != ':' || text[5] != ':') return QTime();
    const int h = Digits(text, 2), m = Digits(text + 3, 2), sec = Digits(text + 6, 2);
    if (h < 0 || m < 0 || sec < 0) return QTime();
    return QTime(h, m, sec);
}

} // namespace

QVariant ColumnValue(sqlite3_stmt *st, int i, const QString &declType) {
    const int t = sqlite3_column_type(st, i);
    if (t == SQLITE_NULL) return QVariant();
    if (declType == QLatin1String("BIT")) return QVariant(sqlite3_column_int64(st, i) != 0);
    if (declType == QLatin1String("CURRENCY") && (t == SQLITE_FLOAT || t == SQLITE_INTEGER))
        return QVariant::fromValue(t == SQLITE_FLOAT ? platform::Currency::FromStored(sqlite3_column_double(st, i))
                                                     : CurrencyOfInteger(sqlite3_column_int64(st, i)));
    if (t == SQLITE_INTEGER) return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    if (t == SQLITE_FLOAT) return QVariant(sqlite3_column_double(st, i));
    if (t == SQLITE_BLOB)
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    const int bytes = sqlite3_column_bytes(st, i);
    // The stored forms first; any other text the long way.
    if (declType == QLatin1String("DATE")) {
        if (const QDate d = CanonicalDate(text, bytes); d.isValid()) return QVariant(d);
        const QString s = QString::fromUtf8(text, bytes);
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant(s);
    }
    if (declType == QLatin1String("TIME")) {
        if (const QTime tm = CanonicalTime(text, bytes); tm.isValid()) return QVariant(tm);
        const QString s = QString::fromUtf8(text, bytes);
        const QTime tm = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        return tm.isValid() ? QVariant(tm) : QVariant(s);
    }
    const QString s = QString::fromUtf8(text, bytes);
    if (declType == QLatin1String("DATETIME")) {
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    return QVariant(s);
}

namespace {

[[noreturn]] void conversionError() { throw Error(errTypeConversion, QStringLiteral("Data type conversion error.")); }

QDate toDate(const QVariant &v) {
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
        static const QRegularExpression eu(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"));
        if (auto m = us.match(s); m.hasMatch()) d = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        else if (auto m2 = eu.match(s); m2.hasMatch())
            d = QDate(m2.captured(3).toInt(), m2.captured(2).toInt(), m2.captured(1).toInt());
    }
    return d;
}

bool isIntegerType(const QString &t) { return t.contains(QLatin1String("INT")) || t == QLatin1String("COUNTER"); }

constexpr double kSingleMax = 3.402823466e38;

// Whether a whole number fits a column of an integer type: Byte, Integer,
// Long (AutoNumber too); BIGINT takes SQLite's whole range.
bool inIntegerRange(const QString &t, double d) {
    if (!std::isfinite(d)) return false;
    if (t == QLatin1String("TINYINT")) return d >= 0 && d <= 255;
    if (t == QLatin1String("SMALLINT")) return d >= -32768 && d <= 32767;
    if (t == QLatin1String("BIGINT")) return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
    return d >= -2147483648.0 && d <= 2147483647.0;
}

// A number from a value of any type; 3421 when it is none, or not finite.
double numberOf(const QVariant &v) {
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) conversionError();
    return d;
}
bool isWholeNumber(const QVariant &v) {
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Long;
}
bool isRealType(const QString &t) {
    return t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("REAL") ||
           t == QLatin1String("CURRENCY") || t.startsWith(QLatin1String("NUMERIC")) || t.startsWith(QLatin1String("DECIMAL"));
}

} // namespace

platform::Currency ToCurrency(const QVariant &v) {
    using platform::Currency;
    std::optional<Currency> c;
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>();
    if (v.typeId() == QMetaType::Bool) c = Currency::FromWhole(v.toBool() ? -1 : 0);
    else if (v.typeId() == QMetaType::QString) c = Currency::FromText(v.toString()); // exactly, no double between
    else if (isWholeNumber(v)) c = Currency::FromWhole(v.toLongLong());
    else c = Currency::FromDouble(numberOf(v));
    if (!c) conversionError();
    return *c;
}

QVariant ToStorage(const QVariant &v, const QString &t, int size, const QString &field) {
    if (!v.isValid() || v.isNull()) return QVariant();
    if (t == QLatin1String("BIT")) {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok) conversionError();
            return d != 0;
        }
        return v.toDouble() != 0 || v.toBool();
    }
    if (t == QLatin1String("DATE")) {
        const QDate d = toDate(v);
        if (!d.isValid()) conversionError();
        return d;
    }
    if (t == QLatin1String("TIME")) {
        QTime tm = v.typeId() == QMetaType::QTime       ? v.toTime()
                   : v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                                                        : ParseTimeText(v.toString());
        if (!tm.isValid()) conversionError();
        return tm;
    }
    if (t == QLatin1String("DATETIME")) {
        if (v.typeId() == QMetaType::QDateTime) return v;
        const QDate d = toDate(v);
        if (!d.isValid()) conversionError();
        const QString s = v.toString().trimmed();
        const int sp = s.indexOf(' ');
        QTime tm = sp > 0 ? ParseTimeText(s.mid(sp + 1)) : QTime(0, 0);
        if (!tm.isValid()) tm = QTime(0, 0);
        return QDateTime(d, tm);
    }
    if (isIntegerType(t)) {
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
        if (isWholeNumber(v)) {
            const qlonglong n = v.toLongLong();
            if (!inIntegerRange(t, double(n))) conversionError();
            return n;
        }
        const double d = std::nearbyint(numberOf(v)); // halves to even
        if (!inIntegerRange(t, d)) conversionError();
        return static_cast<qlonglong>(d);
    }
    if (t == QLatin1String("CURRENCY")) return QVariant::fromValue(ToCurrency(v));
    if (isRealType(t)) {
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1.0 : 0.0;
        const double d = numberOf(v);
        if ((t == QLatin1String("FLOAT") || t == QLatin1String("REAL")) && std::fabs(d) > kSingleMax) {
            conversionError();
        }
        return d;
    }
    if (t.startsWith(QLatin1String("TEXT")) || t.contains(QLatin1String("CHAR")) || t == QLatin1String("LONGTEXT")) {
        QString s;
        if (v.typeId() == QMetaType::Bool) s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QDate) s = v.toDate().toString(QStringLiteral("M/d/yyyy"));
        else s = v.toString();
        if (size > 0 && s.size() > size)
            throw Error(errFieldTooSmall, QStringLiteral("The field is too small to accept the amount of data you "
                                                         "attempted to add.  Try inserting or pasting less data."));
        Q_UNUSED(field);
        return s;
    }
    return v;
}

void Exec(sqlite3 *db, const QString &sql) {
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc, sql);
}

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

// ---------------------------------------------------------------------------
// Connections

namespace {

std::atomic<int> gBusyTimeout{3000};

std::mutex gMutex;
// Idle connections kept for the next opening of the same file.
std::vector<std::shared_ptr<Conn>> gIdle;
// Passwords this process has given for files, so that links to them can be
// attached again at a later opening without keeping any password in a file.
QHash<QString, QString> gKnownPasswords;
// (canonical path, password hash) pairs already verified in this process.
QHash<QString, QString> gVerified;
// A link as a file keeps it in dao_links: its name, the linked file's path
// and the table there.
struct Link {
    QString name, path, source;
};
// Links this process attaches to every connection to a file it may not
// write (by the file's canonical path), kept nowhere else and gone when the
// process ends (TableDefs::AppendForSession).
QHash<QString, std::vector<Link>> gSessionLinks;

constexpr int kMaxIdle = 8;

// Canonical paths, remembered: resolving one reads every link on the way.
QString canonical(const QString &path) {
    static std::mutex mutex;
    static QHash<QString, QString> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = known.constFind(path);
        if (it != known.constEnd()) return it.value();
    }
    const QString c = QFileInfo(path).canonicalFilePath();
    if (c.isEmpty()) return QFileInfo(path).absoluteFilePath(); // not there yet: not remembered
    std::lock_guard<std::mutex> lock(mutex);
    if (known.size() > 256) known.clear();
    known.insert(path, c);
    return c;
}

QString metaValue(sqlite3 *db, const QString &key, bool *hasMeta = nullptr) {
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT value FROM dao_meta WHERE key = ?", -1, &raw, nullptr);
    const StatementHandle st(raw);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        if (msg.startsWith(QLatin1String("no such table"))) {
            if (hasMeta) *hasMeta = false;
            return QString();
        }
        ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
    }
    if (hasMeta) *hasMeta = true;
    BindValue(raw, 1, key);
    QString v;
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0)));
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
    return v;
}

// Writes one value of the layer's table dao_meta (made when missing).
void setMetaValue(sqlite3 *db, const QString &key, const QString &value) {
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS dao_meta (key TEXT PRIMARY KEY, value TEXT)"));
    Stmt st(db, QStringLiteral("INSERT OR REPLACE INTO dao_meta (key, value) VALUES (?, ?)"));
    st.bind(1, key);
    st.bind(2, value);
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_DONE) ThrowSqlite(db, rc, QStringLiteral("dao_meta"));
}

void checkPassword(Conn &c, const QString &password) {
    if (c.passwordChecked && c.password == password) return;
    bool hasMeta = false;
    const QString stored = metaValue(c.db(), QStringLiteral("password"), &hasMeta);
    const auto accepted = [&] {
        c.passwordChecked = true;
        c.password = password;
    };
    if (stored.isEmpty()) return accepted(); // no password set
    const QString key = c.path + '\n' + stored;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gVerified.find(key);
        if (it != gVerified.end() && it.value() == password) return accepted();
    }
    if (!platform::VerifySecret(stored, password)) throw Error(errNotValidPassword, QStringLiteral("Not a valid password."));
    std::lock_guard<std::mutex> lock(gMutex);
    gVerified.insert(key, password);
    accepted();
}

// Bumped whenever this process appends or deletes a link: connections then
// look at the file's links again.
std::atomic<quint64> gLinksGeneration{1};

// A link appended or deleted through a connection: the others look at the
// file's links again; this one knows them, unless it still has a link to
// try again.
void linksChangedHere(Conn &c) {
    const bool current = c.linksGeneration == gLinksGeneration.load();
    const quint64 generation = ++gLinksGeneration;
    if (current) c.linksGeneration = generation;
}

// Re-attaches the linked tables the file keeps, as temporary views.
void attachLinks(Conn &c) {
    const quint64 generation = gLinksGeneration.load();
    if (c.linksGeneration == generation) return;
    c.linksGeneration = generation;
    std::vector<Link> links;
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(c.db(), "SELECT name, dbpath, source FROM dao_links", -1, &st, nullptr);
    const StatementHandle owner(st);
    if (prepared != SQLITE_OK) {
        // A file without links; anything else (a lock) is looked at again
        // at the next opening.
        if (!QString::fromUtf8(sqlite3_errmsg(c.db())).startsWith(QLatin1String("no such table"))) {
            c.linksGeneration = 0;
            return;
        }
    } else {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            links.push_back({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)))});
        }
        if (rc != SQLITE_DONE) {
            c.linksGeneration = 0;
            return;
        }
    }
    // The links of this run, under the names the file does not define.
    std::vector<Link> session;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        session = gSessionLinks.value(c.path);
    }
    for (const Link &s : session) {
        bool defined = false;
        for (const Link &l : links) defined = defined || l.name.compare(s.name, Qt::CaseInsensitive) == 0;
        if (!defined) links.push_back(s);
    }
    // Links dropped through another connection go away here too.
    for (const QString &name : c.attached.keys()) {
        bool listed = false;
        for (const Link &l : links) listed = listed || l.name.toLower() == name;
        if (!listed) DetachLink(c, name);
    }
    for (const Link &l : links) {
        if (c.attached.contains(l.name.toLower())) continue;
        try {
            AttachLink(c, l.name, l.path, l.source, KnownPassword(l.path));
        } catch (const Error &e) {
            // The linked file is missing, locked or its password unknown
            // here: the link stays defined, and queries that use it fail as
            // Jet's would. The connection tries again at its next opening;
            // a refused password only once the process learns another one
            // (RememberPassword), so a program that was never given it does
            // not pay the password check at every opening.
            if (e.Number != errNotValidPassword) c.linksGeneration = 0;
        }
    }
}

} // namespace

QString KnownPassword(const QString &path) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gKnownPasswords.value(canonical(path));
}

void RememberPassword(const QString &path, const QString &password) {
    std::lock_guard<std::mutex> lock(gMutex);
    const QString key = canonical(path);
    auto it = gKnownPasswords.find(key);
    if (it != gKnownPasswords.end() && it.value() == password) return;
    gKnownPasswords.insert(key, password);
    // Links to the file that a connection could not attach without it are
    // tried again.
    ++gLinksGeneration;
}

void AttachLink(Conn &c, const QString &name, const QString &path, const QString &source, const QString &password) {
    if (!QFileInfo::exists(path))
        throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    // The linked file's own password guards it as an opening would.
    {
        Database probe = OpenDatabase(path, false, true, QStringLiteral(";PWD=") + password);
        probe.Close();
    }
    const QString schema = QStringLiteral("lnk_") + QString::number(qHash(name.toLower()), 16);
    if (c.attached.contains(name.toLower())) DetachLink(c, name);
    Exec(c.db(), QStringLiteral("ATTACH DATABASE %1 AS %2").arg(QuoteLiteral(path), QuoteIdentifier(schema)));
    try {
        Exec(c.db(), QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%3")
                       .arg(QuoteIdentifier(name), QuoteIdentifier(schema), QuoteIdentifier(source)));
    } catch (...) {
        sqlite3_exec(c.db(), QStringLiteral("DETACH DATABASE %1").arg(QuoteIdentifier(schema)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        throw;
    }
    c.attached.insert(name.toLower(), schema);
    ForgetSchema(c);
}

void DetachLink(Conn &c, const QString &name) {
    auto it = c.attached.find(name.toLower());
    if (it == c.attached.end()) return;
    const QString schema = it.value();
    c.attached.erase(it);
    sqlite3_exec(c.db(), QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(QuoteIdentifier(name)).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(c.db(), QStringLiteral("DETACH DATABASE %1").arg(QuoteIdentifier(schema)).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    ForgetSchema(c);
}

DatabaseImpl::~DatabaseImpl() {
    {
        std::lock_guard<std::mutex> lock(cancel->mutex);
        cancel->db = nullptr;
    }
    if (conn && progress && conn->db()) sqlite3_progress_handler(conn->db(), 0, nullptr, nullptr);
    ReturnConnection(std::move(conn));
}

void ReturnConnection(std::shared_ptr<Conn> conn) {
    if (!conn || !conn->db()) return; // closed at the program's end
    // An unfinished transaction is rolled back, as Jet does when a
    // workspace closes; then the connection waits for the next opening.
    if (!sqlite3_get_autocommit(conn->db())) sqlite3_exec(conn->db(), "ROLLBACK", nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(gMutex);
    if (static_cast<int>(gIdle.size()) < kMaxIdle) gIdle.push_back(std::move(conn));
}

sqlite3 *DatabaseImpl::db() const {
    if (closed || !conn || !conn->db()) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    return conn->db();
}

void SetBusyTimeout(int ms) { gBusyTimeout = ms; }
int BusyTimeout() { return gBusyTimeout; }

void ReleaseConnections(const QString &path) {
    std::vector<std::shared_ptr<Conn>> drop;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const QString c = path.isEmpty() ? QString() : canonical(path);
        for (auto it = gIdle.begin(); it != gIdle.end();) {
            if (c.isEmpty() || (*it)->path == c) {
                drop.push_back(*it);
                it = gIdle.erase(it);
            } else ++it;
        }
    }
    // Closing happens outside the lock.
}

// ---------------------------------------------------------------------------
// The end of the program

namespace {

// Every connection that exists, pooled or in use.
std::mutex gOpenMutex;
std::unordered_set<Conn *> gOpen;

// Statements CloseEveryConnection finalized while an owner still held them:
// the owner's own finalize passes them over. Forgotten when a connection
// opens again (the owners have gone by then).
std::atomic<bool> gHasOrphans{false};
std::mutex gOrphanMutex;
std::unordered_set<sqlite3_stmt *> gOrphans;

void forgetOrphans() {
    if (!gHasOrphans.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(gOrphanMutex);
    gOrphans.clear();
    gHasOrphans = false;
}

// A connection gives up everything it holds of its file: the canceller
// stops reaching it, its statements are finalized (the cached ones and any
// an owner still holds, as a list stopped in the middle by the end) and an
// open transaction is rolled back.
void quieten(Conn &c) {
    sqlite3 *db = c.db();
    if (!db) return;
    if (const auto target = c.cancel.lock()) {
        std::lock_guard<std::mutex> lock(target->mutex);
        target->db = nullptr;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    c.statements.clear();
    while (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr)) {
        {
            std::lock_guard<std::mutex> lock(gOrphanMutex);
            gOrphans.insert(st);
            gHasOrphans = true;
        }
        sqlite3_finalize(st);
    }
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

Conn::Conn() {
    std::lock_guard<std::mutex> lock(gOpenMutex);
    gOpen.insert(this);
}

Conn::~Conn() {
    std::lock_guard<std::mutex> lock(gOpenMutex);
    gOpen.erase(this);
}

void FinalizeOwned(sqlite3_stmt *st) {
    if (gHasOrphans.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(gOrphanMutex);
        if (gOrphans.erase(st)) return;
    }
    sqlite3_finalize(st);
}

void CloseEveryConnection() {
    std::vector<std::shared_ptr<Conn>> idle;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        idle.swap(gIdle);
    }
    std::vector<Conn *> open;
    {
        std::lock_guard<std::mutex> lock(gOpenMutex);
        open.assign(gOpen.begin(), gOpen.end());
    }
    // First no connection of this process holds a snapshot or a lock that
    // would stop another one's checkpoint.
    for (Conn *c : open) quieten(*c);
    // The log of each file is written back once, by a connection that may
    // write it; closing the last connection to a file removes the log.
    QSet<QString> written;
    for (Conn *c : open) {
        sqlite3 *db = c->db();
        if (!db) continue;
        if (!written.contains(c->path) && sqlite3_db_readonly(db, "main") == 0) {
            written.insert(c->path);
            sqlite3_busy_timeout(db, EndCheckpointWaitMs);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        c->handle.reset();
    }
    idle.clear();
}

namespace {

// A file of this process's user that others may read or write is made its
// owner's only (the database, its log and its shared-memory file hold the
// calls and the users' password hashes). Files of other users are left alone.
void tightenFile(const QByteArray &path) {
    struct stat sb;
    if (::stat(path.constData(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_uid != ::geteuid()) return;
    if (sb.st_mode & (S_IRWXG | S_IRWXO)) ::chmod(path.constData(), sb.st_mode & S_IRWXU);
}

// Whether this process may write a file and make its log and
// shared-memory files beside it.
bool writable(const QString &path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

// A connection that reads only. SQLite reads a file in WAL mode only where
// its shared-memory file exists or can be made; a file on read-only media
// (or in another user's folder, without one) is opened as immutable: nobody
// can be writing it there.
ConnectionHandle openReadOnly(const QString &canon, const QString &path) {
    ConnectionHandle h = OpenHandle(canon, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, path);
    const int rc = sqlite3_exec(h.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((rc & 0xff) != SQLITE_CANTOPEN && (rc & 0xff) != SQLITE_READONLY) return h;
    h.reset();
    const QByteArray uri = "file:" + QUrl::fromLocalFile(canon).toEncoded(QUrl::FullyEncoded).mid(7) + "?immutable=1";
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    ConnectionHandle immutable(raw);
    if (opened != SQLITE_OK) ThrowSqlite(nullptr, opened, path);
    RegisterJetCollation(raw);
    return immutable;
}

} // namespace

std::shared_ptr<Conn> OpenConnection(const QString &path, bool readOnly) {
    // One look at the file; the reasons of a failure are sought only then.
    struct stat sb;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &sb) != 0 || S_ISDIR(sb.st_mode)) {
        const QFileInfo fi(path);
        if (path.isEmpty() || !fi.dir().exists())
            throw Error(errInvalidPath, QStringLiteral("'%1' isn't a valid path.  Make sure that the path name is spelled "
                                                       "correctly and that you are connected to the server on which the "
                                                       "file resides.").arg(path));
        throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    const QString canon = canonical(path);
    const dev_t dev = sb.st_dev;
    const ino_t ino = sb.st_ino;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (auto it = gIdle.begin(); it != gIdle.end(); ++it) {
            if ((*it)->path == canon && (*it)->readOnly == readOnly && (*it)->dev == dev && (*it)->ino == ino) {
                auto c = *it;
                gIdle.erase(it);
                // A file that was read-only when this connection opened it
                // may be writable now: such a connection is not reused.
                if (!readOnly && sqlite3_db_readonly(c->db(), "main") == 1 && writable(canon)) break;
                sqlite3_busy_timeout(c->db(), gBusyTimeout);
                return c;
            }
        }
        // Connections to a replaced file are stale.
        for (auto it = gIdle.begin(); it != gIdle.end();) {
            if ((*it)->path == canon && ((*it)->dev != dev || (*it)->ino != ino)) it = gIdle.erase(it);
            else ++it;
        }
    }
    auto c = std::make_shared<Conn>();
    c->path = canon;
    c->dev = dev;
    c->ino = ino;
    c->readOnly = readOnly;
    const bool reading = readOnly || !writable(canon);
    c->handle = reading ? openReadOnly(canon, path) : OpenHandle(canon, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, path);
    // Only a database file is made owner-only, before the first read makes
    // its logs: a file that is refused keeps its mode and its bytes.
    CheckDatabaseFile(c->db(), path);
    for (const char *suffix : {"", "-wal", "-shm"}) tightenFile(QFile::encodeName(canon) + suffix);
    int rc;
    sqlite3_extended_result_codes(c->db(), 1);
    sqlite3_busy_timeout(c->db(), gBusyTimeout);
    // The first read finds a file that is no database, or a damaged one.
    rc = sqlite3_exec(c->db(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Error e = SqliteError(c->db(), rc, path);
        if (e.Number == errUnrecognizedFormat)
            throw Error(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        throw e;
    }
    if (!reading) {
        sqlite3_exec(c->db(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(c->db(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // A log that grew while a reader held a snapshot shrinks to 32 MB at its next restart.
        sqlite3_exec(c->db(), "PRAGMA journal_size_limit=33554432", nullptr, nullptr, nullptr);
    }
    RegisterJetFunctions(c->db());
    return c;
}

Database OpenDatabase(const QString &path, bool exclusive, bool readOnly, const QString &connect) {
    Q_UNUSED(exclusive);
    auto conn = OpenConnection(path, readOnly);
    const QString password = PasswordFromConnect(connect);
    checkPassword(*conn, password);
    if (!password.isEmpty()) RememberPassword(path, password);
    attachLinks(*conn);
    Database db;
    db.d = std::make_shared<DatabaseImpl>();
    db.d->conn = std::move(conn);
    db.d->name = path;
    db.d->cancel->db = db.d->conn->db();
    db.d->conn->cancel = db.d->cancel;
    return db;
}

QString PasswordFromConnect(const QString &connect) {
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(connect);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString DatabaseFromConnect(const QString &connect) {
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*DATABASE=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(connect);
    return m.hasMatch() ? m.captured(1) : QString();
}

// ---------------------------------------------------------------------------
// Database

QString Database::Name() const { return d ? d->name : QString(); }
bool Database::Updatable() const { return sqlite3_db_readonly(d->db(), "main") == 0; }
void Database::Close() {
    if (!d) return;
    d->closed = true;
    d.reset();
}

QueryCanceller Database::Canceller() const {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    QueryCanceller c;
    c.target_ = d->cancel;
    return c;
}

void QueryCanceller::Cancel() const {
    if (!target_) return;
    std::lock_guard<std::mutex> lock(target_->mutex);
    if (target_->db) sqlite3_interrupt(target_->db);
}

namespace {
int progressCallback(void *impl) {
    auto *db = static_cast<DatabaseImpl *>(impl);
    return db->progress && db->progress() ? 1 : 0;
}
} // namespace

void Database::SetProgressHandler(std::function<bool()> handler) {
    sqlite3 *h = d->db();
    d->progress = std::move(handler);
    if (d->progress) sqlite3_progress_handler(h, 20000, progressCallback, d.get());
    else sqlite3_progress_handler(h, 0, nullptr, nullptr);
}

long Database::Execute(const QString &sql, int options) {
    Q_UNUSED(options);
    sqlite3 *h = d->db();
    Conn &c = *d->conn;
    const QString translated = TranslateFor(c, sql);
    Stmt st(h, translated);
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) ThrowSqlite(h, rc, translated);
    d->recordsAffected = sqlite3_changes(h);
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(translated).hasMatch()) ForgetSchema(*d->conn);
    return d->recordsAffected;
}

Database Database::Another() const {
    const Conn &c = *d->conn;
    return OpenDatabase(c.path, false, c.readOnly, c.password.isEmpty() ? QString() : QStringLiteral(";PWD=") + c.password);
}

void Database::Optimize() {
    Conn &c = *d->conn;
    sqlite3 *h = d->db();
    if (c.optimized || !Updatable()) return;
    c.optimized = true;
    // Every row of every index is read (no analysis_limit): the planner has
    // only the average number of rows per key of each index, and a sample
    // of the first rows of an index tells nothing of it where one key
    // fills them (the first 100,000 entries of a call table's code or
    // number index all hold the empty code or number). The statistics are
    // made again when a table has grown or shrunk by a tenth since, and
    // once for statistics of an earlier, sampled analysis.
    const QString analysis = QStringLiteral("all");
    try {
        bool current = false;
        {
            Stmt st(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'"));
            current = sqlite3_step(st.st) == SQLITE_ROW;
        }
        // Rows of each table when it was analysed (a table empty then has
        // no statistics).
        QHash<QString, qint64> analysed;
        if (current) {
            Stmt st(h, QStringLiteral("SELECT tbl, max(CAST(stat AS INTEGER)) FROM sqlite_stat1 GROUP BY tbl"));
            while (sqlite3_step(st.st) == SQLITE_ROW)
                analysed.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))),
                                sqlite3_column_int64(st.st, 1));
            current = metaValue(h, QStringLiteral("analysis rows")) == analysis;
        }
        QStringList tables;
        if (current) {
            Stmt st(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
            while (sqlite3_step(st.st) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
        }
        // A change of a thousand rows or fewer never counts: a small table
        // is cheap to plan wrongly, and a whole analysis is not.
        constexpr qint64 kSmallChange = 1000;
        for (const QString &table : tables) {
            if (!current) break;
            Stmt st(h, QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table));
            const qint64 now = sqlite3_step(st.st) == SQLITE_ROW ? sqlite3_column_int64(st.st, 0) : 0;
            const qint64 then = analysed.value(table, 0), change = std::llabs(now - then);
            current = change <= kSmallChange || change * 10 < then;
        }
        if (current) return;
        Exec(h, QStringLiteral("PRAGMA analysis_limit=0"));
        Exec(h, QStringLiteral("ANALYZE"));
        setMetaValue(h, QStringLiteral("analysis rows"), analysis);
        ForgetSchema(c);
    } catch (const Error &) {
    }
}

long Database::RecordsAffected() const { return d ? d->recordsAffected : 0; }

struct CommandImpl {
    std::shared_ptr<DatabaseImpl> db;
    QString sql; // translated
};

Command Database::Prepare(const QString &sql) {
    Conn &c = *d->conn;
    (void)d->db();
    Command cmd;
    cmd.d = std::make_shared<CommandImpl>();
    cmd.d->db = d;
    cmd.d->sql = TranslateFor(c, sql);
    CachedStmt check(c, cmd.d->sql); // a faulty text fails here, not at the first run
    return cmd;
}

long Command::Execute(const QVariantList &values) {
    if (!d) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    sqlite3 *h = d->db->db();
    // The connection keeps the prepared statement (and finalizes it before
    // it closes); the statement is reset when this run ends.
    CachedStmt st(*d->db->conn, d->sql);
    for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) ThrowSqlite(h, rc, d->sql);
    d->db->recordsAffected = sqlite3_changes(h);
    return d->db->recordsAffected;
}

void Database::BeginTrans() {
    if (d->transDepth == 0) Exec(d->db(), QStringLiteral("BEGIN IMMEDIATE"));
    else Exec(d->db(), QStringLiteral("SAVEPOINT t%1").arg(d->transDepth));
    ++d->transDepth;
}

void Database::CommitTrans() {
    if (d->transDepth == 0) throw Error(3034, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    --d->transDepth;
    if (d->transDepth == 0) Exec(d->db(), QStringLiteral("COMMIT"));
    else Exec(d->db(), QStringLiteral("RELEASE t%1").arg(d->transDepth));
}

void Database::Rollback() {
    if (d->transDepth == 0) throw Error(3034, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    --d->transDepth;
    // SQLite rolls a transaction back by itself after some failures (a full
    // disk): there is nothing left to roll back then.
    if (sqlite3_get_autocommit(d->db())) {
        d->transDepth = 0;
        return;
    }
    if (d->transDepth == 0) Exec(d->db(), QStringLiteral("ROLLBACK"));
    else Exec(d->db(), QStringLiteral("ROLLBACK TO t%1; RELEASE t%1").arg(d->transDepth));
}

QStringList Database::TableNames() const {
    QStringList names;
    Stmt st(d->db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                    "AND name NOT LIKE 'dao\\_%' ESCAPE '\\' "
                                    "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'view'"));
    while (sqlite3_step(st.st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
    return names;
}

bool Database::HasTable(const QString &name) const {
    for (const QString &n : TableNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList Database::ColumnNames(const QString &table) const {
    QStringList names;
    d->db();
    for (const ColumnInfo &c : TableColumns(*d->conn, table)) names << c.name;
    if (names.isEmpty())
        throw Error(errNoSuchTable, QStringLiteral("The Microsoft Jet database engine cannot find the input table or query "
                                                   "'%1'. Make sure it exists and that its name is spelled correctly.").arg(table));
    return names;
}

TableDefs Database::TableDefs_() const { return TableDefs(d); }

// ---------------------------------------------------------------------------
// Table definitions

namespace {

// Drops a link of this run from a file's list (gMutex held).
void forgetSessionLink(const QString &file, const QString &name) {
    auto it = gSessionLinks.find(file);
    if (it == gSessionLinks.end()) return;
    std::erase_if(it.value(), [&](const Link &l) { return l.name.compare(name, Qt::CaseInsensitive) == 0; });
}

[[noreturn]] void itemNotFound() { throw Error(errItemNotFound, QStringLiteral("Item not found in this collection.")); }

std::vector<TableDef> listDefs(DatabaseImpl &db) {
    std::vector<TableDef> defs;
    {
        Stmt st(db.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                        "AND name NOT LIKE 'dao\\_%' ESCAPE '\\' ORDER BY name"));
        while (sqlite3_step(st.st) == SQLITE_ROW)
            defs.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))));
    }
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(db.db(), "SELECT name, dbpath, source FROM dao_links ORDER BY name", -1, &st, nullptr);
    const StatementHandle owner(st);
    if (prepared == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            TableDef t(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
            t.Connect = QStringLiteral(";DATABASE=") + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            t.SourceTableName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
            defs.push_back(t);
        }
    }
    return defs;
}

} // namespace

int TableDefs::Count() const { return static_cast<int>(listDefs(*db_).size()); }

TableDef TableDefs::Item(int index) const {
    auto defs = listDefs(*db_);
    if (index < 0 || index >= static_cast<int>(defs.size())) itemNotFound();
    return defs[index];
}

TableDef TableDefs::Item(const QString &name) const {
    for (const TableDef &t : listDefs(*db_))
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return t;
    itemNotFound();
}

bool TableDefs::Contains(const QString &name) const {
    for (const TableDef &t : listDefs(*db_))
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {

// What Append and AppendForSession share: the definition checked, its link
// attached to this connection and the password remembered. The linked
// file's path.
QString attachNewLink(const TableDefs &defs, DatabaseImpl &db, const TableDef &def) {
    if (def.Name.isEmpty() || !def.isLinked())
        throw Error(3264, QStringLiteral("No field defined--cannot append TableDef or Index."));
    if (defs.Contains(def.Name)) throw Error(errObjectExists, QStringLiteral("Object '%1' already exists.").arg(def.Name));
    const QString path = DatabaseFromConnect(def.Connect);
    const QString password = PasswordFromConnect(def.Connect);
    db.db();
    AttachLink(*db.conn, def.Name, path, def.SourceTableName, password);
    RememberPassword(path, password);
    return path;
}

} // namespace

void TableDefs::Append(const TableDef &def) {
    const QString path = attachNewLink(*this, *db_, def);
    Conn &c = *db_->conn;
    // The file keeps where the link points, never the password. A file
    // that refuses it (read-only, locked) keeps this connection without it.
    try {
        Exec(c.db(), QStringLiteral("CREATE TABLE IF NOT EXISTS dao_links (name TEXT PRIMARY KEY COLLATE NOCASE, dbpath TEXT NOT NULL, source TEXT NOT NULL)"));
        Stmt st(c.db(), QStringLiteral("INSERT INTO dao_links (name, dbpath, source) VALUES (?, ?, ?)"));
        st.bind(1, def.Name);
        st.bind(2, path);
        st.bind(3, def.SourceTableName);
        const int rc = sqlite3_step(st.st);
        if (rc != SQLITE_DONE) ThrowSqlite(c.db(), rc, QStringLiteral("dao_links"));
    } catch (...) {
        DetachLink(c, def.Name);
        throw;
    }
    // The file's own link replaces one of this run.
    {
        std::lock_guard<std::mutex> lock(gMutex);
        forgetSessionLink(c.path, def.Name);
    }
    linksChangedHere(c);
    ForgetSchema(c);
}

void TableDefs::AppendForSession(const TableDef &def) {
    const QString path = attachNewLink(*this, *db_, def);
    Conn &c = *db_->conn;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        forgetSessionLink(c.path, def.Name);
        gSessionLinks[c.path].push_back({def.Name, path, def.SourceTableName});
    }
    linksChangedHere(c);
    ForgetSchema(c);
}

void TableDefs::Delete(const QString &name) {
    const TableDef def = Item(name); // 3265 when absent
    Conn &c = *db_->conn;
    db_->db();
    if (def.isLinked()) {
        // The definition goes first: while another program locks the file
        // the link stays both defined and attached.
        {
            Stmt st(c.db(), QStringLiteral("DELETE FROM dao_links WHERE name = ?"));
            st.bind(1, def.Name);
            const int rc = sqlite3_step(st.st);
            if (rc != SQLITE_DONE) ThrowSqlite(c.db(), rc, QStringLiteral("dao_links"));
        }
        DetachLink(c, def.Name);
        linksChangedHere(c);
    } else {
        Exec(c.db(), QStringLiteral("DROP TABLE %1").arg(QuoteIdentifier(def.Name)));
    }
    ForgetSchema(c);
}

// ---------------------------------------------------------------------------
// Creating files and passwords

void SetPassword(const QString &path, const QString &password) {
    ReleaseConnections(path);
    const ConnectionHandle handle = OpenHandle(path, SQLITE_OPEN_READWRITE, path);
    sqlite3 *db = handle.get();
    sqlite3_busy_timeout(db, gBusyTimeout);
    setMetaValue(db, QStringLiteral("password"),
                 password.isEmpty() ? QString() : platform::HashSecret(password, platform::DatabaseHashIterations));
}

void CreateDatabase(const QString &path, const QStringList &scriptFiles, const QString &password) {
    if (QFileInfo::exists(path)) throw Error(3204, QStringLiteral("Database already exists."));
    ConnectionHandle handle;
    try {
        handle = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path);
    } catch (const Error &) {
        throw Error(errCannotOpenFile, QStringLiteral("The Microsoft Jet database engine cannot open the file '%1'.").arg(path));
    }
    sqlite3 *db = handle.get();
    int rc;
    try {
        Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Exec(db, QStringLiteral("BEGIN"));
        Exec(db, QStringLiteral("CREATE TABLE dao_meta (key TEXT PRIMARY KEY, value TEXT);"
                                "CREATE TABLE dao_links (name TEXT PRIMARY KEY COLLATE NOCASE, dbpath TEXT NOT NULL, source TEXT NOT NULL);"));
        for (const QString &file : scriptFiles) {
            QFile f(file);
            if (!f.exists()) continue;
            if (!f.open(QIODevice::ReadOnly)) throw Error(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(file));
            const QByteArray sql = f.readAll();
            char *err = nullptr;
            rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
            if (rc != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err ? err : "");
                sqlite3_free(err);
                throw Error(errReserved, QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), msg));
            }
        }
        Exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        handle.reset();
        QFile::remove(path);
        throw;
    }
    handle.reset();
    SetPassword(path, password);
}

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

qint64 Database::DataVersion() const {
    sqlite3 *h = d ? d->db() : nullptr;
    if (!h) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    Stmt st(h, QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_ROW) ThrowSqlite(h, rc, QStringLiteral("PRAGMA data_version"));
    return sqlite3_column_int64(st.st, 0);
}

} // namespace dao
