/*
 * Builds the SQL text of a call search from the search form's state and records what the search
 * was, for display. Izgradi_SQL runs build and turns any raised runtime error into a report. build
 * first validates the fields, then fills the CallConditions texts, then joins the terms into the
 * WHERE condition of a CallQuery. The literal helpers write dates as #M/D/YYYY# and times as
 * #HH:MM:SS#, while the Condition*Text helpers give readable forms. CallQuery::Text assembles the
 * statement, and NextSortOrder toggles a sort on repeated clicks.
 */
#include "desktop/callmodel/querybuilder.h"

#include "platform/errors.h"
#include "platform/format.h"

#include <QStringList>
#include <cmath>

namespace kolvex {

namespace {

// Doubles each single quote, so it's becomes 'it''s'.
QString quoted(const QString &text) {
    QString t = text;
    t.replace('\'', QStringLiteral("''"));
    return '\'' + t + '\'';
}

// A time of day in the query, in the canonical form.
QString timeLiteral(long seconds) {
    // Hours are not wrapped at 24: 3725 seconds give #01:02:05#.
    return QStringLiteral("#%1:%2:%3#")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

// A time or duration field's whole part; beyond a Long it is an overflow
// (error 6), as is a value Val cannot hold.
long fieldValue(const QString &text) { return platform::CLng(std::trunc(platform::Val(text))); }

// f holds two rows of hours, minutes and seconds: row 0 at indexes 0 to 2, row 1 at 3 to 5. The
// fields 1, 30 and 0 give 5400.
long fieldSeconds(const std::array<QString, 6> &f, int row) {
    return fieldValue(f[row * 3]) * 3600 + fieldValue(f[row * 3 + 1]) * 60 + fieldValue(f[row * 3 + 2]);
}

// A duration field's whole text must be a number (blanks around it allowed).
bool wholeNumber(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

QString number(double v) { return platform::PlainNumber(v); }

// Patterns on the dialled number for the three named classes, used by ClassTerms.
const QString kInternational = QStringLiteral("[Dialed] like '00*'");
const QString kLongDistance = QStringLiteral("[Dialed] like '0[1-6,8-9]*'");
const QString kMobile = QStringLiteral("[Dialed] like '07*'");

} // namespace

// DayText between # marks.
QString DateLiteral(const QDate &d) { return '#' + DayText(d) + '#'; }

QString RangeTerm(const QString &field, double lo, double hi) {
    // A bound of 0 or less is open: lo 60 with hi 0 gives ">= 60", lo 0 with hi 120 gives "<=
    // 120", and both 0 give ">= 0".
    if (hi <= 0) return field + QStringLiteral(" >= ") + number(lo);
    if (lo > 0) return QStringLiteral("%1 Between %2 and %3").arg(field, number(lo), number(hi));
    return field + QStringLiteral(" <= ") + number(hi);
}

QString SpanOfDays(const QDate &S, const QDate &E, const QString &t1, const QString &t2) {
    // A middle part appears only when at least one whole day lies between S and E. From the 1st to
    // the 3rd, the 2nd is taken whole; from the 1st to the 2nd, only the two edge parts remain. t1
    // and t2 arrive already as literals.
    if (S.addDays(1) <= E.addDays(-1))
        return QStringLiteral("(([Data] = %1 and [Vreme] >= %2) or ([Data] between %3 and %4) or ([Data] = %5 and [Vreme] <= %6))")
            .arg(DateLiteral(S), t1, DateLiteral(S.addDays(1)), DateLiteral(E.addDays(-1)), DateLiteral(E), t2);
    return QStringLiteral("(([Data] = %1 and [Vreme] >= %2) or ([Data] = %3 and [Vreme] <= %4))")
        .arg(DateLiteral(S), t1, DateLiteral(E), t2);
}

QString ClassTerms(const DialledClasses &c) {
    QString t;
    // Local-and-others keeps every call except the unticked named classes; the user prefix has no
    // effect in this branch.
    if (c.localAndOthers) {
        if (!c.international) t += QStringLiteral(" and not ") + kInternational;
        if (!c.longDistance) t += QStringLiteral(" and not ") + kLongDistance;
        if (!c.mobile) t += QStringLiteral(" and not ") + kMobile;
    } else {
        // Otherwise the ticked classes are joined by OR, in parentheses only when there is more
        // than one.
        QStringList classes;
        if (c.international) classes << kInternational;
        if (c.longDistance) classes << kLongDistance;
        if (c.mobile) classes << kMobile;
        if (c.prefix) classes << QStringLiteral("[Dialed] like ") + quoted(c.prefixText + '*');
        if (classes.size() == 1) t += QStringLiteral(" and ") + classes.first();
        else if (classes.size() > 1) t += QStringLiteral(" and (") + classes.join(QStringLiteral(" or ")) + ')';
    }
    // Incoming means uncharged calls; otherwise any ticked class limits the search to charged
    // ones. Every piece starts with " and " for the caller to strip.
    if (c.incoming) t += QStringLiteral(" and Razgovori.Charge=False");
    else if (c.international || c.longDistance || c.mobile || c.localAndOthers || c.prefix)
        t += QStringLiteral(" and Razgovori.Charge=True");
    return t;
}

QString CallQuery::Text() const { return Text(Koloni, kCallViewJoin); }

QString CallQuery::Text(const QString &columns, const QString &sources) const {
    // sources follows columns with no separator added.
    QString t = QStringLiteral("SELECT ") + columns + sources;
    if (!Condition.isEmpty()) t += QStringLiteral(" WHERE ") + Condition;
    if (!Order.isEmpty()) t += QStringLiteral(" ORDER BY ") + Order;
    return t;
}

QString NextSortOrder(const QString &current, const QString &clicked) {
    if (clicked != current) return clicked;
    const int comma = int(clicked.indexOf(u','));
    // Clicking the current order again makes its first key descending: "[Data],[Vreme]" becomes
    // "[Data] DESC,[Vreme]". The next click then differs from the current order, so it returns to
    // ascending. An order with one key never changes.
    return comma < 0 ? clicked : clicked.left(comma) + QStringLiteral(" DESC,") + clicked.mid(comma + 1);
}

QString DayText(const QDate &d) { return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year()); }

QString ConditionTimeText(long secondCount) {
    // Hours wrap at 24 and show on a 12-hour clock: 0 gives "12:00:00 AM", 46800 gives "1:00:00
    // PM".
    const long h = secondCount / 3600 % 24;
    const int h12 = h % 12 == 0 ? 12 : int(h % 12);
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h12)
        .arg(secondCount / 60 % 60, 2, 10, QChar('0'))
        .arg(secondCount % 60, 2, 10, QChar('0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString ConditionDurationText(long secondCount) {
    // Hours are unbounded and unpadded: 3725 gives "1:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(secondCount / 3600)
        .arg(secondCount / 60 % 60, 2, 10, QChar('0'))
        .arg(secondCount % 60, 2, 10, QChar('0'));
}

// A non-negative price gets a leading space; a negative one gets none.
QString ConditionPriceText(double cena) { return (cena < 0 ? QString() : QStringLiteral(" ")) + number(cena); }

namespace {

// The build itself; an error it raises ends it (see Izgradi_SQL).
BuildResult build(const SearchState &s, CallConditions &u, const QString &columns,
                  const DepartmentLookup &departments) {
    BuildResult r;
    // Returns r with only its message set; nothing in u has been written at the one point where it
    // is used.
    auto fail = [&](const QString &message) {
        r.message = message;
        return r;
    };

    // Checks first, so that a failed build sets nothing: the duration fields
    // of a ticked duration group, and the days of a ticked date group.
    if (s.duration)
        for (const QString &f : s.traenje)
            if (!wholeNumber(f)) platform::Raise(platform::errTypeMismatch);
    // Both dates are checked even when the date group is unticked, since they also become
    // periodFrom and periodTo.
    if (!s.dataStart.isValid() || !s.dataEnd.isValid()) platform::Raise(platform::errTypeMismatch);

    // Extension or department, by its key.
    QString extensionTerm, extensionText;
    switch (s.extensionNumber.kind) {
    case ChosenExtension::Nothing: break;
    case ChosenExtension::Sektor: {
        if (!departments.Lokali || !departments.Codes)
            return fail(QStringLiteral("Internal error. Could not find specified extension information."));
        const QString list = departments.Lokali(QStringLiteral("[Izvor]"), s.extensionNumber.departmentId);
        // A department with no extensions still gets a term on a fixed [Izvor] value, so the
        // extension filter is not dropped.
        extensionTerm = list.isEmpty() ? QStringLiteral("[Izvor]='NEMA_LOKALI'") : '(' + list + ')';
        extensionText = departments.Codes(s.extensionNumber.departmentId);
        break;
    }
    case ChosenExtension::Lokal:
        extensionTerm = QStringLiteral("[Izvor]=") + quoted(s.extensionNumber.extensionNumber);
        extensionText = s.extensionNumber.textValue;
        break;
    }
    // The chosen extension counts only when its group is ticked; otherwise both the condition and
    // UslovLokal leave it out.
    const bool extensionNumber = s.extension && s.extensionNumber.kind != ChosenExtension::Nothing;
    u.UslovLokal = extensionNumber;
    u.UslovLokalBroj = extensionNumber ? extensionText : QString();

    // Values.
    const QString prefix = s.Text2;
    const QString accessCode = s.hasUser ? s.accessCode : QString();
    const QDate S = s.dataStart, E = s.dataEnd;
    // The time fields are read even when the time group is off, so an overflowing one still fails
    // the build.
    const long t1 = fieldSeconds(s.vreme, 0), t2 = fieldSeconds(s.vreme, 1);
    const long dMin = s.duration ? fieldSeconds(s.traenje, 0) : 0, dMax = s.duration ? fieldSeconds(s.traenje, 1) : 0;
    const double pMin = platform::Val(s.Text4), pMax = platform::Val(s.Text5);

    // The search conditions.
    u.UslovData = s.days;
    // Each group's sub-texts are written only when the group is ticked; when it is not, the
    // earlier values in u stay.
    if (s.days) {
        u.UslovDataStart = DayText(S);
        u.UslovDataEnd = DayText(E);
    }
    u.UslovVreme = s.timeOfDay;
    if (s.timeOfDay) {
        u.UslovVremeStart = ConditionTimeText(t1);
        u.UslovVremeEnd = ConditionTimeText(t2);
    }
    u.UslovTraenje = s.duration;
    if (s.duration) {
        u.UslovTraenjeOd = ConditionDurationText(dMin);
        u.UslovTraenjeDo = ConditionDurationText(dMax);
    }
    u.UslovCena = s.price;
    if (s.price) {
        u.UslovCenaOd = ConditionPriceText(pMin);
        u.UslovCenaDo = ConditionPriceText(pMax);
    }
    u.UslovBroj = s.dialled;
    if (s.dialled) {
        u.UslovBrojMegjunaroden = s.international;
        u.UslovBrojMegjumesen = s.longDistance;
        u.UslovBrojMobilen = s.mobile;
        u.UslovBrojLokalen = s.localAndOthers;
        u.UslovBrojKorisnicki = s.userPrefix;
        if (s.userPrefix) u.UslovBrojKorisnickiBroj = prefix;
        u.UslovBrojDojdoven = s.incoming;
    }
    u.UslovKorisnik = s.user;
    if (s.user) u.UslovKorisnikIme = s.hasUser ? s.nameText : QString();

    r.periodFrom = S;
    r.periodTo = E;

    // Terms.
    QStringList terms;
    if (extensionNumber && !extensionTerm.isEmpty()) terms << extensionTerm;
    const long T2 = t2 == 0 ? 86399 : t2; // an end of 00:00:00 is the end of the day
    // Reversed bounds are a window across midnight.
    const QString window = t1 > T2 ? QStringLiteral("([Vreme] >= %1 or [Vreme] <= %2)").arg(timeLiteral(t1), timeLiteral(T2))
                                   : QStringLiteral("[Vreme] between %1 and %2").arg(timeLiteral(t1), timeLiteral(T2));
    if (s.days && !s.timeOfDay) {
        terms << QStringLiteral("([Data] Between %1 and %2)").arg(DateLiteral(S), DateLiteral(E));
    } else if (s.days && s.timeOfDay) {
        // On one day the time window applies to that day. Across days, SpanOfDays applies t1 only
        // on the first day and T2 only on the last, and takes every day between whole.
        if (E == S)
            terms << QStringLiteral("([Data] = %1 and %2)").arg(DateLiteral(S), window);
        else
            terms << SpanOfDays(S, E, timeLiteral(t1), timeLiteral(T2));
    } else if (s.timeOfDay) {
        // Without dates, a start of 0 leaves only the upper bound.
        if (t1 > T2) terms << window;
        else if (t1 > 0) terms << QStringLiteral("([Vreme] Between %1 and %2)").arg(timeLiteral(t1), timeLiteral(T2));
        else terms << QStringLiteral("([Vreme] <= %1)").arg(timeLiteral(T2));
    }
    if (s.duration) terms << RangeTerm(QStringLiteral("[Traenje]"), dMin, dMax);
    if (s.price) terms << RangeTerm(QStringLiteral("[Cena]"), pMin, pMax);
    QString condition = terms.join(QStringLiteral(" and "));
    if (s.dialled)
        condition += ClassTerms({s.international, s.longDistance, s.mobile, s.localAndOthers, s.userPrefix, s.incoming, prefix});
    // accessCode is empty without a user, making the term Razgovori.Kod=''.
    if (s.user) condition += QStringLiteral(" and Razgovori.Kod=") + quoted(accessCode);
    // ClassTerms and the user term each begin with " and "; with no earlier term, that leading
    // piece is stripped, so a search on the user alone gives a condition starting
    // "Razgovori.Kod=".
    if (condition.startsWith(QStringLiteral(" and "))) condition = condition.mid(5);

    // Order is not set here.
    r.query.Koloni = columns;
    r.query.Condition = condition;
    r.success = true;
    return r;
}

} // namespace

BuildResult Izgradi_SQL(const SearchState &s, CallConditions &u, const QString &columns,
                        const DepartmentLookup &departments) {
    // Any error ends the build with the builder's own report ("Izgradi_SQL,
    // me, Error number <n>" LF "<description>"): an overflowing field or
    // price, a duration that is no number. Conditions set before it stay.
    BuildResult r;
    platform::ReportAndReturn([&] { r = build(s, u, columns, departments); },
                              [&](const platform::RuntimeError &e) {
                                  // A failed build returns a fresh result whose only content is
                                  // the report, whatever build had filled in.
                                  r = BuildResult{};
                                  r.message = platform::ErrorReport(QStringLiteral("Izgradi_SQL, me"), e,
                                                                    platform::ReportForm::CommaNewLine);
                              });
    return r;
}

} // namespace kolvex
