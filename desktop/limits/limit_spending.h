// The limit check without windows: each limit's spending summed over its
// period, and the result stored in the limit's row. The limit status window
// (limit_check.h) runs it under the progress window and lists the limits.
//
// Each limit is computed first and then written in one update of its row
// (Tekovna_suma, Komentar, Posledna_proverka together), so a sum that fails
// leaves all three as they were. A limit without a valid period or source
// kind keeps its spending and check time; its comment says why it was not
// checked. Spending is exact money (platform::Currency), summed by SQL.
#pragma once

#include "platform/currency.h"
#include "platform/dao.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace kolvex::limits {

// The sum query of one limit (Jet dialect): the stored prices of the calls
// whose column `fieldText` (a column of Razgovori, checked by the caller) equals
// the bound value "?", stamped at or after start, as one aggregate in the
// column Suma (ten-thousandths; Null when no priced call matched).
QString SpendingQuery(const QString &fieldText, const QDateTime &start);

// Runs it on the database: the spending, 0 when no priced call matched.
platform::Currency Spending(dao::Database &db, const QString &fieldText, const QString &source, const QDateTime &start);

// The comment the check stores: the period's text (message 340 + kind), the
// start's date in the short date form and its time in the long time form,
// cut to the column's 60 characters.
QString PeriodDescription(int kind, const QDateTime &start);

// The moment of a check as stored: "MM-DD-YYYY HH:MM:SS", month first and a
// 24-hour clock whatever the regional settings.
QString CheckTime(const QDateTime &moment);
// A stored check time as the list shows it: the regional short date and long
// time. A text in neither the stored form nor the canonical date and time
// form ("YYYY-MM-DD HH:MM:SS") shows as it is stored.
QString CheckTimeShown(const QString &stored);

// The source kinds (Limit_Tip_na_Izvor) whose Pole names a column of
// Razgovori: Sifra and that column's name as the table spells it. A Pole
// that names no column is left out, so no text from data reaches SQL as a
// name unchecked.
QHash<long, QString> SourceColumns(dao::Database &db);

struct CheckProgress {
    // The number of limits, before the first one (not told when there is none).
    std::function<void(long)> started;
    // After each limit; false stops the check there.
    std::function<bool()> next;
    // Asked often while a sum runs (its statement open): true abandons that
    // sum (the limit keeps its values) and stops the check. It must not let
    // the message loop run.
    std::function<bool()> interrupted;
};

struct CheckOutcome {
    long limits = 0;   // rows of Limit
    long checked = 0;  // new spending stored
    long skipped = 0;  // no valid period or source kind: only the comment written
    long failed = 0;   // a sum or its write failed: the row is as it was
    long gone = 0;     // deleted meanwhile (by another program): passed over
    long changed = 0;  // its source kind, source or period changed under every sum: passed over, as stored
    std::optional<platform::RuntimeError> firstFailure;
    bool cancelled = false;
};

// Checks every limit of the database in the table's order, at the clock's
// time (platform::Now()) of each. Every limit is summed in one state of
// the calls (a read transaction on a connection of the check's own, held
// for the whole check), so limits over the same calls store one figure
// whatever another program writes meanwhile. Each result is written into the row of
// the limit's number in a transaction that first compares the row's source
// kind, source and period with those the sum was made for: a limit deleted
// meanwhile is passed over, one changed meanwhile (by another program) is
// summed again for its new definition, so no sum is ever stored under
// another source or period. Failures
// of single limits are counted and the first one kept (a limit passed over
// as changed counts as one: 3197); reading the limits or the kinds failing
// is thrown.
CheckOutcome CheckLimits(dao::Database &db, const CheckProgress &progress = {});

// How the list marks a limit's spending, both amounts compared as they are
// shown (rounded to the shown decimals): above the amount, equal to it, or
// neither (also when either text is no number).
enum class Mark { None, Reached, Exceeded };
Mark MarkOf(const QString &amountShown, const QString &spendingShown);

// The form in which the list shows amounts.
inline const QString AmountFormat = QStringLiteral("#,###,###,##0.00");

// The longest source a limit can match: the declared size of the widest
// call column a source kind names (the dialled number). Lists give a source
// that many digits of room.
constexpr int LongestSource = 32;

} // namespace kolvex::limits
