// Statements and the values they carry: binding, reading back and the
// conversion of a value for storage in a column of a declared type.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace dao {

// ---------------------------------------------------------------------------
// Statements and values

Stmt::Stmt(sqlite3 *db, const QString &sql) {
    // The text is handed over as UTF-8 with its byte count, so SQLite reads exactly those bytes.
    const QByteArray b = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, b.constData(), b.size(), &st, nullptr);
    // The handle takes the statement straight after preparing; on failure the branch below
    // releases the handle and clears st before throwing.
    owner.reset(st);
    if (rc != SQLITE_OK) {
        owner.reset();
        st = nullptr;
        ThrowSqlite(db, rc, sql);
    }
}

// i is SQLite's parameter index, which starts at 1; the conversion of the value is BindValue's.
void Stmt::bind(int i, const QVariant &v) { BindValue(st, i, v); }

// Statements are cached per connection, keyed by their exact SQL text, so two texts that differ
// only in spacing are prepared separately. The cache owns each statement; this object holds only
// the raw pointer, which stays usable while its entry stays in the cache.
CachedStmt::CachedStmt(Conn &c, const QString &sql) {
    auto it = c.statements.find(sql);
    // A hit skips preparing altogether.
    if (it != c.statements.end()) {
        st = it->second.get();
        return;
    }
    const QByteArray b = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, which fits its
    // place in the cache.
    const int rc = sqlite3_prepare_v3(c.db(), b.constData(), b.size(), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    // As in Stmt, the handle takes the statement before the result is checked, and st is cleared
    // before the throw.
    StatementHandle owner(st);
    if (rc != SQLITE_OK) {
        st = nullptr;
        ThrowSqlite(c.db(), rc, sql);
    }
    // A program that builds many different texts does not fill the cache.
    if (c.statements.size() > 64) c.statements.clear();
    // The handle moves into the cache, which from here on owns the statement st points to.
    c.statements.emplace(sql, std::move(owner));
}

CachedStmt::~CachedStmt() {
    // Nothing to reset when no statement was obtained.
    if (!st) return;
    // Resetting and clearing the bindings returns the shared cached statement to its start with
    // every parameter NULL, so the next CachedStmt on the same text sees neither this one's rows
    // nor its values.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

void CachedStmt::bind(int i, const QVariant &v) { BindValue(st, i, v); }

// Maps a QVariant to a SQLite storage class by its type; the texts chosen for dates and times are
// the forms ColumnValue reads back without a format parser.
void BindValue(sqlite3_stmt *st, int i, const QVariant &v) {
    // An invalid QVariant and a null one of any type both bind SQL NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    // Currency is a user type, so it is recognised by its meta type before the switch on built-in
    // type ids.
    if (v.metaType() == QMetaType::fromType<platform::Currency>()) {
        // Stored as REAL, as every CURRENCY value is.
        sqlite3_bind_double(st, i, v.value<platform::Currency>().toDouble());
        return;
    }
    switch (v.typeId()) {
    // Booleans are stored as the integers 1 and 0.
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
        // Every integer width goes through toLongLong into a 64-bit integer.
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); break;
    case QMetaType::QDate: {
        const QByteArray b = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed
        // when this case ends.
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QTime: {
        // Times are written as HH:mm:ss, the exact 8-byte form CanonicalTime accepts.
        const QByteArray b = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        // A date-time is one text with a single space between date and time, the form ColumnValue
        // parses for DATETIME columns.
        const QByteArray b = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // Byte arrays are the only values stored as BLOB.
        sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Strings and any other type are stored as their toString text.
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    }
}

namespace {

// A whole number stored in a CURRENCY column (out-of-range values clamped).
platform::Currency CurrencyOfInteger(qint64 n) {
    // FromWhole gives no value when n does not fit; the result is then the smallest or largest
    // Currency, picked by the sign of n.
    const auto c = platform::Currency::FromWhole(n);
    return c ? *c : platform::Currency::FromUnits(n < 0 ? std::numeric_limits<qint64>::min()
                                                         : std::numeric_limits<qint64>::max());
}

// Reads n ASCII digits as a decimal number, or -1 when any of them is not a digit; callers pass at
// most 4, so v cannot overflow. Example: "07" gives 7.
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
    // Needs at least 10 bytes with dashes at positions 4 and 7; anything after the tenth byte is
    // ignored.
    if (bytes < 10 || text[4] != '-' || text[7] != '-') return QDate();
    const int y = Digits(text, 4), m = Digits(text + 5, 2), d = Digits(text + 8, 2);
    // A year of 0 or a non-digit fails here; an out-of-range month or day reaches QDate, which
    // then gives an invalid date and the caller falls back.
    if (y < 1 || m < 0 || d < 0) return QDate();
    return QDate(y, m, d);
}

QTime CanonicalTime(const char *text, int bytes) {
    // Only exactly 8 bytes with colons at positions 2 and 5 qualify, so any trailing text makes
    // the result invalid.
    if (bytes != 8 || text[2] != ':' || text[5] != ':') return QTime();
    const int h = Digits(text, 2), m = Digits(text + 3, 2), sec = Digits(text + 6, 2);
    if (h < 0 || m < 0 || sec < 0) return QTime();
    // QTime gives an invalid time for values such as hour 25, and the caller then falls back to
    // Qt's parser.
    return QTime(h, m, sec);
}

} // namespace

// Reads column i of the current row; declType, the column's declared type, picks the Qt type. NULL
// gives an invalid QVariant for every type.
QVariant ColumnValue(sqlite3_stmt *st, int i, const QString &declType) {
    const int t = sqlite3_column_type(st, i);
    if (t == SQLITE_NULL) return QVariant();
    // A BIT column gives a bool from the value's integer form, whatever its storage class: 0 is
    // false, anything else true.
    if (declType == QLatin1String("BIT")) return QVariant(sqlite3_column_int64(st, i) != 0);
    // CURRENCY converts numbers only: a REAL through FromStored, an INTEGER as that whole amount.
    // Text in such a column falls through and comes back as a string.
    if (declType == QLatin1String("CURRENCY") && (t == SQLITE_FLOAT || t == SQLITE_INTEGER))
        return QVariant::fromValue(t == SQLITE_FLOAT ? platform::Currency::FromStored(sqlite3_column_double(st, i))
                                                     : CurrencyOfInteger(sqlite3_column_int64(st, i)));
    if (t == SQLITE_INTEGER) return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    if (t == SQLITE_FLOAT) return QVariant(sqlite3_column_double(st, i));
    if (t == SQLITE_BLOB)
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    // sqlite3_column_bytes is called after sqlite3_column_text, so the count is that of the UTF-8
    // text.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    const int bytes = sqlite3_column_bytes(st, i);
    // The stored forms first; any other text the long way.
    if (declType == QLatin1String("DATE")) {
        // The fast reader takes what BindValue writes; otherwise Qt parses the first ten
        // characters, and text that is no date comes back as the string itself.
        if (const QDate d = CanonicalDate(text, bytes); d.isValid()) return QVariant(d);
        const QString s = QString::fromUtf8(text, bytes);
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant(s);
    }
    if (declType == QLatin1String("TIME")) {
        // Same order for TIME: the fixed 8-byte form, then Qt's HH:mm:ss parse, then the raw text.
        if (const QTime tm = CanonicalTime(text, bytes); tm.isValid()) return QVariant(tm);
        const QString s = QString::fromUtf8(text, bytes);
        const QTime tm = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        return tm.isValid() ? QVariant(tm) : QVariant(s);
    }
    const QString s = QString::fromUtf8(text, bytes);
    if (declType == QLatin1String("DATETIME")) {
        // A full date-time text is tried first; failing that, a text whose first ten characters
        // are a date, such as the date-only text BindValue writes for a QDate, is read as that
        // date at midnight.
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    // Every other declared type, text included, comes back as a QString.
    return QVariant(s);
}

namespace {

// Every failed conversion in ToStorage and ToCurrency ends here with the errTypeConversion error.
[[noreturn]] void conversionError() { throw Error(errTypeConversion, QStringLiteral("Data type conversion error.")); }

// QDate and QDateTime give their date directly; any other value is read from its trimmed text.
QDate toDate(const QVariant &v) {
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // yyyy-MM-dd in the first ten characters is tried first, so a following time is ignored.
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        // The fallbacks read month/day/year with slashes and day.month.year with dots, one or two
        // digits for day and month and four for the year; they are anchored only at the start, so
        // trailing text is ignored. Both expressions are static and compiled once.
        static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
        static const QRegularExpression eu(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"));
        if (auto m = us.match(s); m.hasMatch()) d = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        else if (auto m2 = eu.match(s); m2.hasMatch())
            d = QDate(m2.captured(3).toInt(), m2.captured(2).toInt(), m2.captured(1).toInt());
    }
    // Invalid when no form matched or the numbers make no real date; callers turn that into the
    // conversion error.
    return d;
}

// Any declared type containing INT counts, so INTEGER, TINYINT, SMALLINT and BIGINT all do, plus
// COUNTER.
bool isIntegerType(const QString &t) { return t.contains(QLatin1String("INT")) || t == QLatin1String("COUNTER"); }

// The largest finite single-precision value; FLOAT and REAL columns reject magnitudes above it.
constexpr double kSingleMax = 3.402823466e38;

// Whether a whole number fits a column of an integer type: Byte, Integer,
// Long (AutoNumber too); BIGINT takes SQLite's whole range.
bool inIntegerRange(const QString &t, double d) {
    // Infinity and NaN fit no column.
    if (!std::isfinite(d)) return false;
    // TINYINT takes 0 to 255 only, no negatives.
    if (t == QLatin1String("TINYINT")) return d >= 0 && d <= 255;
    if (t == QLatin1String("SMALLINT")) return d >= -32768 && d <= 32767;
    if (t == QLatin1String("BIGINT")) return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
    // Every other integer type is held to the signed 32-bit range.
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
    // Only these three meta types keep their exact integer value in ToStorage and ToCurrency;
    // other integer widths take the double path through numberOf.
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Long;
}
bool isRealType(const QString &t) {
    // NUMERIC and DECIMAL match with or without a suffix such as a precision.
    return t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("REAL") ||
           t == QLatin1String("CURRENCY") || t.startsWith(QLatin1String("NUMERIC")) || t.startsWith(QLatin1String("DECIMAL"));
}

} // namespace

bool IsTextType(const QString &t) {
    // Matches TEXT with any suffix and any type containing CHAR, such as VARCHAR; LONGTEXT is
    // named too.
    return t.startsWith(QLatin1String("TEXT")) || t.contains(QLatin1String("CHAR")) || t == QLatin1String("LONGTEXT");
}

// True becomes -1 and False 0, text is read exactly by FromText, whole numbers by FromWhole and
// everything else through a double; any step that gives no value raises the conversion error.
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

// Converts a value to what a column of declared type t stores, which BindValue then writes; a null
// or invalid value is stored as NULL for every type, and size limits text columns.
QVariant ToStorage(const QVariant &v, const QString &t, int size, const QString &field) {
    if (!v.isValid() || v.isNull()) return QVariant();
    if (t == QLatin1String("BIT")) {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // True and False are recognised in any case; other text must be a number, and any
            // nonzero number is true.
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok) conversionError();
            return d != 0;
        }
        // Non-text values are true when their number is nonzero or QVariant::toBool says true.
        return v.toDouble() != 0 || v.toBool();
    }
    if (t == QLatin1String("DATE")) {
        const QDate d = toDate(v);
        if (!d.isValid()) conversionError();
        return d;
    }
    if (t == QLatin1String("TIME")) {
        // The time part of a QTime or QDateTime is used as it is; other values go through
        // ParseTimeText on their text.
        QTime tm = v.typeId() == QMetaType::QTime       ? v.toTime()
                   : v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                                                        : ParseTimeText(v.toString());
        if (!tm.isValid()) conversionError();
        return tm;
    }
    if (t == QLatin1String("DATETIME")) {
        // A QDateTime is stored unchanged; other values need a date toDate accepts, and the text
        // after the first space, if there is one, is read as the time.
        if (v.typeId() == QMetaType::QDateTime) return v;
        const QDate d = toDate(v);
        if (!d.isValid()) conversionError();
        const QString s = v.toString().trimmed();
        const int sp = s.indexOf(' ');
        QTime tm = sp > 0 ? ParseTimeText(s.mid(sp + 1)) : QTime(0, 0);
        // A time that cannot be read leaves the date at midnight instead of failing.
        if (!tm.isValid()) tm = QTime(0, 0);
        return QDateTime(d, tm);
    }
    if (isIntegerType(t)) {
        // True is stored as -1 and False as 0 in integer columns.
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
        if (isWholeNumber(v)) {
            const qlonglong n = v.toLongLong();
            // Exact whole numbers are range-checked against the column's type but never rounded.
            if (!inIntegerRange(t, double(n))) conversionError();
            return n;
        }
        // Other values become a number and are rounded before the range check, so 2.5 stores 2 and
        // 3.5 stores 4 in the default rounding mode.
        const double d = std::nearbyint(numberOf(v)); // halves to even
        if (!inIntegerRange(t, d)) conversionError();
        return static_cast<qlonglong>(d);
    }
    if (t == QLatin1String("CURRENCY")) return QVariant::fromValue(ToCurrency(v));
    if (isRealType(t)) {
        // True is -1.0 here as well.
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1.0 : 0.0;
        const double d = numberOf(v);
        // Only FLOAT and REAL, which hold single precision, are limited; DOUBLE, NUMERIC and
        // DECIMAL take any finite double.
        if ((t == QLatin1String("FLOAT") || t == QLatin1String("REAL")) && std::fabs(d) > kSingleMax) {
            conversionError();
        }
        return d;
    }
    if (IsTextType(t)) {
        QString s;
        // Booleans become True or False and dates the M/d/yyyy text; other values their toString.
        if (v.typeId() == QMetaType::Bool) s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QDate) s = v.toDate().toString(QStringLiteral("M/d/yyyy"));
        else s = v.toString();
        // size counts UTF-16 code units of the final text; 0 or a negative size sets no limit.
        if (size > 0 && s.size() > size)
            throw Error(errFieldTooSmall, QStringLiteral("The field is too small to accept the amount of data you "
                                                         "attempted to add.  Try inserting or pasting less data."));
        Q_UNUSED(field);
        return s;
    }
    // Types not recognised above store the value as it is.
    return v;
}

void Exec(sqlite3 *db, const QString &sql) {
    char *err = nullptr;
    // sqlite3_exec runs every statement in the text; its own message buffer is freed, and a
    // failure is reported through ThrowSqlite from the connection, the code and the text.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc, sql);
}

} // namespace dao
