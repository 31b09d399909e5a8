/*
 * Works out a search's call statistics and their display texts: counts and durations of outgoing
 * and incoming calls, and the total price. Prazna_Statistika decides from the conditions which
 * sides apply. Presmetaj_Statistika fills those sides from a single aggregate query, taking
 * charged calls as outgoing and the rest as incoming. Durations convert between seconds and the
 * h:m'ss" text.
 */
#include "desktop/calls/callstats.h"

#include "platform/errors.h"
#include "platform/format.h"

namespace kolvex {

namespace {
// Shown for a side the search excludes; computed texts are not padded.
const QString kInitialDuration = QStringLiteral("0:00'00\"");
}

QString Sekundi_vo_Tekst(long sekundi) {
    // Division and remainder towards zero, as the duration labels count.
    const long h = sekundi / 3600, r = sekundi % 3600;
    // 3725 s gives "1:2'5\"", with minutes and seconds unpadded.
    return QStringLiteral("%1:%2'%3\"").arg(h).arg(r / 60).arg(r % 60);
}

long Tekst_vo_Sekundi(const QString &tekst) {
    const int p1 = tekst.indexOf(':'), p2 = tekst.indexOf('\''), p3 = tekst.indexOf('"');
    // Each separator must follow the previous one; otherwise errInvalidCall is raised.
    if (p1 < 0 || p2 <= p1 || p3 <= p2) platform::Raise(platform::errInvalidCall);
    const double h = platform::Val(tekst.left(p1));
    const double m = platform::Val(tekst.mid(p1 + 1, p2 - p1 - 1));
    const double s = platform::Val(tekst.mid(p2 + 1, p3 - p2 - 1));
    // Fractions are summed and then rounded half to even, so "0:0'2.5\"" gives 2 s.
    return long(platform::RoundHalfEvenLL(h * 3600 + m * 60 + s));
}

QString Statistika::TekstOdlezniBroj() const { return odlezni ? QString::number(brojOdlezni) : QStringLiteral("0"); }
QString Statistika::TekstDojdovniBroj() const { return dojdovni ? QString::number(brojDojdovni) : QStringLiteral("0"); }
QString Statistika::TekstBroj() const { return QString::number(Broj()); }
QString Statistika::TekstOdlezniTraenje() const { return odlezni ? Sekundi_vo_Tekst(traenjeOdlezni) : kInitialDuration; }
QString Statistika::TekstDojdovniTraenje() const {
    return dojdovni ? Sekundi_vo_Tekst(traenjeDojdovni) : kInitialDuration;
}
QString Statistika::TekstTraenje() const { return Sekundi_vo_Tekst(Traenje()); }
// A price sum that is Null, as with no rows, shows 0.00.
QString Statistika::TekstCena() const { return platform::Format(cena.value_or(0.0), QStringLiteral("#,###,###,##0.00")); }

Statistika Prazna_Statistika(const Uslovi &u) {
    Statistika st;
    // Which sides the search allows: incoming only, outgoing only, or both.
    const bool samoDojdovni = u.UslovBroj && u.UslovBrojDojdoven;
    // Incoming ticked means incoming only; a class ticked without incoming means outgoing only;
    // UslovBroj with no class ticked keeps both.
    const bool samoOdlezni = u.UslovBroj && !u.UslovBrojDojdoven &&
                             (u.UslovBrojMegjunaroden || u.UslovBrojMegjumesen || u.UslovBrojMobilen ||
                              u.UslovBrojLokalen || u.UslovBrojKorisnicki);
    st.odlezni = !samoDojdovni;
    st.dojdovni = !samoOdlezni;
    return st;
}

Statistika Presmetaj_Statistika(dao::Database &db, const QString &uslov, const Uslovi &u) {
    Statistika st = Prazna_Statistika(u);
    QString sql = QStringLiteral(
        "SELECT Count(*) AS n, Sum(Razgovori.Charge=True) AS no, Sum(Razgovori.Traenje) AS t, "
        "Sum(Razgovori.Traenje * (Razgovori.Charge=True)) AS tout, Sum(Razgovori.Cena) AS c FROM Razgovori");
    if (!uslov.isEmpty()) sql += QStringLiteral(" WHERE ") + uslov;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    const long n = rs.Value(QStringLiteral("n")).toLongLong();
    const long no = rs.Value(QStringLiteral("no")).toLongLong();
    const long t = rs.Value(QStringLiteral("t")).toLongLong();
    const long tout = rs.Value(QStringLiteral("tout")).toLongLong();
    const QVariant c = rs.Value(QStringLiteral("c"));
    rs.Close();
    if (st.odlezni) {
        st.brojOdlezni = no;
        st.traenjeOdlezni = tout;
    }
    if (st.dojdovni) {
        // Incoming is the remainder: n=10, no=7, t=600, tout=450 gives 3 calls and 150 s.
        st.brojDojdovni = n - no;
        st.traenjeDojdovni = t - tout;
    }
    // cena stays unset when the sum is Null.
    if (c.isValid() && !c.isNull()) st.cena = c.toDouble();
    return st;
}

} // namespace kolvex
