#include "desktop/interactive/filterbuilder.h"

#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"

namespace kolvex {

namespace {

// A picker's hours, minutes and seconds (a picker without a value is
// midnight).
QTime wholeSeconds(const QTime &t) { return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : QTime(0, 0); }

long seconds(const QTime &t) { return t.hour() * 3600L + t.minute() * 60L + t.second(); }

// A time of day in the condition: #h:m:s# without leading zeros, whatever
// the locale (8:05:00 is #8:5:0#).
QString timeLiteral(const QTime &t) {
    return QStringLiteral("#%1:%2:%3#").arg(t.hour()).arg(t.minute()).arg(t.second());
}

// The build itself; an error it raises ends it (see Izgradi_SQL).
QString build(const FilterPages &p, CallConditions &u) {
    const auto &c = p.Check;

    // The values of the pages. The days must be days while the period page
    // is on; the prices are read only while their page is on, so a text
    // left in a switched-off box never stops the filter.
    const QDate S = p.Data_Start1, E = p.Data_End1;
    if (p.Check10 && (!S.isValid() || !E.isValid())) platform::Raise(platform::errTypeMismatch);
    const QTime T1 = wholeSeconds(p.Vreme_Start1), T2 = wholeSeconds(p.Vreme_End1);
    const QTime shortest = wholeSeconds(p.DTPicker3), longest = wholeSeconds(p.DTPicker4);
    const double P1 = p.Check20 ? platform::Val(p.Text4) : 0;
    const double P2 = p.Check20 ? platform::Val(p.Text5) : 0;

    // The condition variables, in the system's forms, for the printout.
    u.UslovData = u.UslovVreme = p.Check10;
    u.UslovDataStart = p.Check10 ? platform::FormatShortDate(S) : QString();
    u.UslovDataEnd = p.Check10 ? platform::FormatShortDate(E) : QString();
    u.UslovVremeStart = p.Check10 ? platform::FormatLongTime(T1) : QString();
    u.UslovVremeEnd = p.Check10 ? platform::FormatLongTime(T2) : QString();
    u.UslovTraenje = u.UslovCena = p.Check20;
    u.UslovTraenjeOd = p.Check20 ? platform::FormatLongTime(shortest) : QString();
    u.UslovTraenjeDo = p.Check20 ? platform::FormatLongTime(longest) : QString();
    u.UslovCenaOd = p.Check20 ? platform::CStr(P1) : QString();
    u.UslovCenaDo = p.Check20 ? platform::CStr(P2) : QString();
    u.UslovBroj = p.Check30;
    if (p.Check30) {
        u.UslovBrojMegjunaroden = c[1];
        u.UslovBrojMegjumesen = c[2];
        u.UslovBrojMobilen = c[3];
        u.UslovBrojLokalen = c[4];
        u.UslovBrojKorisnicki = c[5];
        u.UslovBrojDojdoven = c[6];
        if (c[5]) u.UslovBrojKorisnickiBroj = p.Text2;
    }

    // The terms. The period is one span from T1 on the first day to T2 on
    // the last; an end of 00:00:00 is the end of that day. On one day the
    // bounds stay in the order picked (the data layer takes a Between's
    // bounds either way round, so 22:00 to 02:00 is 02:00 to 22:00).
    QString condition;
    if (p.Check10) {
        const QString t1 = timeLiteral(T1), t2 = timeLiteral(T2 == QTime(0, 0) ? QTime(23, 59, 59) : T2);
        condition += QStringLiteral(" and ") +
                 (S == E ? QStringLiteral("([Data] = %1 and [Vreme] between %2 and %3)").arg(DateLiteral(S), t1, t2)
                         : SpanOfDays(S, E, t1, t2));
    }
    if (p.Check20) {
        condition += QStringLiteral(" and ") + RangeTerm(QStringLiteral("[Traenje]"), seconds(shortest), seconds(longest));
        condition += QStringLiteral(" and ") + RangeTerm(QStringLiteral("[Cena]"), P1, P2);
    }
    if (p.Check30) condition += ClassTerms({c[1], c[2], c[3], c[4], c[5], c[6], p.Text2});
    if (condition.startsWith(QStringLiteral(" and "))) condition = condition.mid(5);
    return condition;
}

} // namespace

QString Izgradi_SQL(const FilterPages &pages, CallConditions &conditions, bool *built) {
    // An error ends the build with the builder's report ("Izgradi_SQL, me,
    // Error number <n>" LF "<description>") and an empty condition; the
    // variables written before it keep their values. Over values the only
    // errors are a price beyond a Double (6) and a missing day (13); no
    // record or object is read, so none is passed over.
    QString condition;
    const bool ok = platform::ReportAndReturn([&] { condition = build(pages, conditions); },
                              [&](const platform::RuntimeError &e) {
                                  condition.clear();
                                  platform::ReportError(QStringLiteral("Izgradi_SQL, me"), e,
                                                        platform::ReportForm::CommaNewLine);
                              });
    if (built) *built = ok;
    return condition;
}

} // namespace kolvex
