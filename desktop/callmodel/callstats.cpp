#include "desktop/callmodel/callstats.h"

#include "platform/errors.h"
#include "platform/format.h"

#include <QStringList>
#include <QThread>
#include <algorithm>
#include <exception>
#include <future>
#include <vector>

namespace kolvex {

namespace {
const QString kInitialDuration = QStringLiteral("0:00'00\"");
}

QString Sekundi_vo_Tekst(long sekundi) {
    // Division and remainder towards zero, as the duration labels count.
    const long h = sekundi / 3600, r = sekundi % 3600;
    return QStringLiteral("%1:%2'%3\"").arg(h).arg(r / 60).arg(r % 60);
}

long Tekst_vo_Sekundi(const QString &tekst) {
    const int p1 = tekst.indexOf(':'), p2 = tekst.indexOf('\''), p3 = tekst.indexOf('"');
    if (p1 < 0 || p2 <= p1 || p3 <= p2) platform::Raise(platform::errInvalidCall);
    const double h = platform::Val(tekst.left(p1));
    const double m = platform::Val(tekst.mid(p1 + 1, p2 - p1 - 1));
    const double s = platform::Val(tekst.mid(p2 + 1, p3 - p2 - 1));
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
QString Statistika::TekstCena() const {
    return platform::Format(cena.value_or(platform::Currency()), QStringLiteral("#,###,###,##0.00"));
}

Statistika Prazna_Statistika(const Uslovi &u) {
    Statistika st;
    // Which sides the search allows: incoming only, outgoing only, or both.
    const bool samoDojdovni = u.UslovBroj && u.UslovBrojDojdoven;
    const bool samoOdlezni = u.UslovBroj && !u.UslovBrojDojdoven &&
                             (u.UslovBrojMegjunaroden || u.UslovBrojMegjumesen || u.UslovBrojMobilen ||
                              u.UslovBrojLokalen || u.UslovBrojKorisnicki);
    st.odlezni = !samoDojdovni;
    st.dojdovni = !samoOdlezni;
    return st;
}

namespace {

// The sums of one aggregate pass.
struct Zbirovi {
    long long n = 0, odlezni = 0, traenje = 0, traenjeOdlezni = 0;
    std::optional<platform::Currency> cena;
    void dodadi(const Zbirovi &z) {
        n += z.n;
        odlezni += z.odlezni;
        traenje += z.traenje;
        traenjeOdlezni += z.traenjeOdlezni;
        if (z.cena) cena = cena.value_or(platform::Currency()) + *z.cena;
    }
};

Zbirovi zbirovi(dao::Database &db, const QString &uslov) {
    QString sql = QStringLiteral(
        "SELECT Count(*) AS n, Sum(Razgovori.Charge=True) AS no, Sum(Razgovori.Traenje) AS t, "
        "Sum(Razgovori.Traenje * (Razgovori.Charge=True)) AS tout, SumCurrency(Razgovori.Cena) AS c FROM Razgovori");
    if (!uslov.isEmpty()) sql += QStringLiteral(" WHERE ") + uslov;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    Zbirovi z;
    z.n = rs.Value(QStringLiteral("n")).toLongLong();
    z.odlezni = rs.Value(QStringLiteral("no")).toLongLong();
    z.traenje = rs.Value(QStringLiteral("t")).toLongLong();
    z.traenjeOdlezni = rs.Value(QStringLiteral("tout")).toLongLong();
    const QVariant c = rs.Value(QStringLiteral("c"));
    if (c.isValid() && !c.isNull()) z.cena = platform::Currency::FromUnits(c.toLongLong()); // ten-thousandths
    rs.Close();
    return z;
}

// Every call: a full pass over the table. A large table is cut into ranges
// of the key, each summed on a connection of its own in a thread of its
// own, and the sums added; the first range is summed here. The last range
// is open above, so calls stored meanwhile are counted as by one pass.
constexpr long long kRedoviVoDel = 200000;

Zbirovi zbiroviNaSite(dao::Database &db) {
    // Each bound alone, so that SQLite reads it from the end of the key
    // (both in one query would read every row).
    auto granica = [&](const char *f) {
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT %1(Indeks) AS g FROM Razgovori").arg(QLatin1String(f)),
                                             dao::dbOpenSnapshot);
        const long long g = rs.Value(QStringLiteral("g")).toLongLong();
        rs.Close();
        return g;
    };
    const long long lo = granica("Min"), hi = granica("Max");
    const long long raspon = hi - lo + 1;
    const int delovi = int(std::min<long long>(std::max(1, std::min(QThread::idealThreadCount(), 4)),
                                               raspon / kRedoviVoDel));
    if (delovi < 2) return zbirovi(db, QString());
    std::vector<long long> granici; // the first key of ranges 1 .. delovi - 1
    for (int i = 1; i < delovi; ++i) granici.push_back(lo + raspon * i / delovi);
    auto uslovNaDel = [&](int i) {
        QStringList d;
        if (i > 0) d << QStringLiteral("Razgovori.Indeks >= %1").arg(granici[size_t(i - 1)]);
        if (i < delovi - 1) d << QStringLiteral("Razgovori.Indeks < %1").arg(granici[size_t(i)]);
        return d.join(QStringLiteral(" AND "));
    };
    std::vector<std::future<Zbirovi>> ostanati;
    for (int i = 1; i < delovi; ++i)
        ostanati.push_back(std::async(std::launch::async, [other = db.Another(), uslov = uslovNaDel(i)]() mutable {
            Zbirovi z = zbirovi(other, uslov);
            other.Close();
            return z;
        }));
    Zbirovi vkupno;
    std::exception_ptr greska;
    try {
        vkupno = zbirovi(db, uslovNaDel(0));
    } catch (...) {
        greska = std::current_exception();
    }
    // Every thread is waited for, also after a failure.
    for (auto &f : ostanati) {
        try {
            vkupno.dodadi(f.get());
        } catch (...) {
            if (!greska) greska = std::current_exception();
        }
    }
    if (greska) std::rethrow_exception(greska);
    return vkupno;
}

} // namespace

Statistika Presmetaj_Statistika(dao::Database &db, const QString &uslov, const Uslovi &u) {
    Statistika st = Prazna_Statistika(u);
    const Zbirovi z = uslov.isEmpty() ? zbiroviNaSite(db) : zbirovi(db, uslov);
    if (st.odlezni) {
        st.brojOdlezni = long(z.odlezni);
        st.traenjeOdlezni = long(z.traenjeOdlezni);
    }
    if (st.dojdovni) {
        st.brojDojdovni = long(z.n - z.odlezni);
        st.traenjeDojdovni = long(z.traenje - z.traenjeOdlezni);
    }
    st.cena = z.cena;
    return st;
}

} // namespace kolvex
