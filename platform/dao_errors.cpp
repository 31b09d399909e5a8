// The failures of SQLite as Jet's errors.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QRegularExpression>
#include <unistd.h>

namespace dao {

// ---------------------------------------------------------------------------
// Errors

namespace {

// The host name is looked up once, on the first call, and cached. Passing size minus one keeps the
// zeroed last byte as a terminator. If the lookup fails, "localhost" is used.
QString hostName() {
    static const QString h = [] {
        char buf[256] = {};
        return ::gethostname(buf, sizeof buf - 1) == 0 ? QString::fromLocal8Bit(buf) : QStringLiteral("localhost");
    }();
    return h;
}

// The table an SQL text writes to, for the text of a lock error.
QString targetTable(const QString &sql) {
    // The pattern captures the name after INSERT [OR x] INTO, UPDATE, DELETE FROM, or the first
    // FROM of a SELECT, skipping an opening double quote. For example, `insert or replace into
    // "Orders" (a)` yields Orders.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM|SELECT\\b.*?\\bFROM)\\s+\"?([^\\s\"(]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The message always names user 'Admin' and the local host, whoever holds the lock.
Error TableLockedError(const QString &table) {
    return Error(errTableLocked,
                 QStringLiteral("Table '%1' is exclusively locked by user 'Admin' on machine '%2'.").arg(table, hostName()));
}

Error DiskFullError() { return Error(errDiskFull, QStringLiteral("Not enough space on disk.")); }

Error DataChangedError() {
    return Error(errDataChanged, QStringLiteral("The database engine stopped the process because you and another user are "
                                                "attempting to change the same data at the same time."));
}

// Invalid and null values count as the same. Two nulls are equal, and a null never equals a
// non-null value. Otherwise the types must also match, so int 1 and double 1.0 differ.
bool SameValue(const QVariant &a, const QVariant &b) {
    const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
    if (aNull || bNull) return aNull == bNull;
    return a.metaType() == b.metaType() && a == b;
}

Error SqliteError(sqlite3 *db, int rc, const QString &context) {
    // An extended code keeps its primary code in the low byte. For example,
    // SQLITE_CONSTRAINT_UNIQUE 2067 & 0xff gives 19, which is SQLITE_CONSTRAINT.
    const int primary = rc & 0xff;
    // With a connection, its last error message is used. Without one, the generic text for the
    // code is used.
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        QString table = targetTable(context);
        // When the context is not recognised as a write or select, the whole context text stands
        // in as the table name.
        if (table.isEmpty()) table = context;
        return TableLockedError(table);
    }
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.")
                                                .arg(db ? QString::fromUtf8(sqlite3_db_filename(db, "main")) : context));
    case SQLITE_READONLY:
        // A file read as it stood on a full disk is read-only for want of
        // room, and said so.
        if (db && ReadsAsItStoodOnAFullDisk(db)) return DiskFullError();
        return Error(errReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    case SQLITE_INTERRUPT:
        return Error(errCanceled, QStringLiteral("Operation canceled by user."));
    case SQLITE_FULL:
        return DiskFullError();
    case SQLITE_IOERR:
        return Error(3043, QStringLiteral("Disk or network error."));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return Error(errCannotOpenFile, QStringLiteral("The Microsoft Jet database engine cannot open the file '%1'. "
                                                       "It is already opened exclusively by another user, or you need "
                                                       "permission to view its data.").arg(context));
    case SQLITE_CONSTRAINT:
        // This check compares the full extended code, not just the primary one.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Error(errDuplicateKey,
                         QStringLiteral("The changes you requested to the table were not successful because they "
                                        "would create duplicate values in the index, primary key, or relationship. "
                                        "Change the data in the field or fields that contain duplicate data, remove "
                                        "the index, or redefine the index to permit duplicate entries and try again."));
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            // The pattern captures the column after the table prefix. For example, "NOT NULL
            // constraint failed: Orders.Qty" gives Qty; if the message does not match, the name is
            // left empty.
            static const QRegularExpression nn(QStringLiteral("NOT NULL constraint failed: \\w+\\.(\\w+)"));
            auto m = nn.match(msg);
            return Error(3314, QStringLiteral("The field '%1' can't contain a Null value because the Required property "
                                              "for this field is set to True.  Enter a value in this field.")
                                   .arg(m.hasMatch() ? m.captured(1) : QString()));
        }
        // Every other constraint failure, such as CHECK or a foreign key, is reported as a
        // validation-rule error.
        return Error(3317, QStringLiteral("One or more values are prohibited by the validation rule set for the table."));
    default:
        // Codes not mapped above fall through to matching on the message text.
        break;
    }
    // An optional schema prefix is dropped, so "no such table: main.Orders" gives Orders.
    static const QRegularExpression noTable(QStringLiteral("^no such (?:table|view): (?:\\w+\\.)?(.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    if (auto m = noTable.match(msg); m.hasMatch())
        return Error(errNoSuchTable, QStringLiteral("The Microsoft Jet database engine cannot find the input table or "
                                                    "query '%1'. Make sure it exists and that its name is spelled "
                                                    "correctly.").arg(m.captured(1)));
    if (auto m = noColumn.match(msg); m.hasMatch())
        return Error(errTooFewParameters, QStringLiteral("Too few parameters. Expected 1."));
    // The context text, not the SQLite message, is quoted in the syntax error.
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("unrecognized token")))
        return Error(errSyntax, QStringLiteral("Syntax error in query expression '%1'.").arg(context));
    // In the fallback, the raw result code and the SQLite message are kept in the text.
    return Error(errReserved, QStringLiteral("Reserved error (%1); there is no message for this error. %2").arg(rc).arg(msg));
}

// ThrowSqlite throws the mapped error so that callers can check a result code and raise in one
// call.
void ThrowSqlite(sqlite3 *db, int rc, const QString &context) { throw SqliteError(db, rc, context); }

} // namespace dao
