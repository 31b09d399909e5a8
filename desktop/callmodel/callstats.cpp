#include "desktop/callmodel/callstats.h"

#include "desktop/callmodel/plan.h"

#include "platform/errors.h"
#include "platform/format.h"

#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// The first key of each range of a pass over the whole table in delovi
// ranges (none when the table is too small to cut).
constexpr long long kRedoviVoDel = 200000;

std::vector<long long> graniciNaDelovi(dao::Database &db) {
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
    std::vector<long long> granici; // the first key of ranges 1 .. delovi - 1
    for (int i = 1; i < delovi; ++i) granici.push_back(lo + raspon * i / delovi);
    return granici;
}

// The condition of range i of a pass cut at granici, with uslov added as it
// stands ("" for every call). The last range is open above, so calls stored
// meanwhile are counted as by one pass.
QString uslovNaDel(const std::vector<long long> &granici, size_t i, const QString &uslov) {
    QStringList d;
    if (i > 0) d << QStringLiteral("Razgovori.Indeks >= %1").arg(granici[i - 1]);
    if (i < granici.size()) d << QStringLiteral("Razgovori.Indeks < %1").arg(granici[i]);
    if (!uslov.isEmpty()) d << QStringLiteral("(") + uslov + QStringLiteral(")");
    return d.join(QStringLiteral(" AND "));
}

// Adds the sums of finished parts; every part is waited for, also after a
// failure, and the first failure is raised once all are back.
Zbirovi soberi(std::vector<std::future<Zbirovi>> &delovi, Zbirovi vkupno, std::exception_ptr greska) {
    for (auto &f : delovi) {
        try {
            vkupno.dodadi(f.get());
        } catch (...) {
            if (!greska) greska = std::current_exception();
        }
    }
    if (greska) std::rethrow_exception(greska);
    return vkupno;
}

// The sums of uslov ("" for every call) in one pass over the whole table:
// each range of the key summed on a connection of its own in a thread of
// its own, the first range on prva here. Once stop (when given) is set,
// every connection of the pass gives up (error 3059).
Zbirovi zbiroviVoDelovi(dao::Database &prva, const QString &uslov, const std::atomic<bool> *stop) {
    auto zapri = [stop](dao::Database &db) {
        if (stop) db.SetProgressHandler([stop] { return stop->load(); });
    };
    zapri(prva);
    const std::vector<long long> granici = graniciNaDelovi(prva);
    std::vector<std::future<Zbirovi>> ostanati;
    for (size_t i = 1; i <= granici.size(); ++i) {
        dao::Database other = prva.Another();
        zapri(other);
        ostanati.push_back(std::async(std::launch::async, [other, uslov = uslovNaDel(granici, i, uslov)]() mutable {
            Zbirovi z = zbirovi(other, uslov);
            other.SetProgressHandler({});
            other.Close();
            return z;
        }));
    }
    Zbirovi prv;
    std::exception_ptr greska;
    try {
        prv = zbirovi(prva, uslovNaDel(granici, 0, uslov));
    } catch (...) {
        greska = std::current_exception();
    }
    if (stop) prva.SetProgressHandler({});
    return soberi(ostanati, prv, greska);
}

// How long SQLite's own plan runs alone before the pass joins it: a narrow
// condition is done by then without a thread or connection more.
constexpr std::chrono::milliseconds kSamoSopstven{40};

// The calls of a condition by two roads: SQLite's own plan here (a narrow
// condition through its index), joined after kSamoSopstven by a pass over
// the whole table in key ranges on connections of its own, with the
// condition kept off every index (a broad condition). The first road to
// finish gives the sums and stops the other, so the cost is that of the
// cheaper road on this file's data, whatever the planner believes. Both
// give the same sums.
Zbirovi zbiroviNaUslov(dao::Database &db, const QString &uslov) {
    std::atomic<bool> sopstvenGotov{false}, patotGotov{false};
    std::mutex m;
    std::condition_variable cv;
    auto pat = std::async(std::launch::async, [&, prototip = db, bezIndeksi = ConditionOffIndexes(uslov, false)]() {
        {
            std::unique_lock<std::mutex> lk(m);
            if (cv.wait_for(lk, kSamoSopstven, [&] { return sopstvenGotov.load(); })) return std::optional<Zbirovi>();
        }
        dao::Database prva = prototip.Another();
        std::optional<Zbirovi> z = zbiroviVoDelovi(prva, bezIndeksi, &sopstvenGotov);
        prva.Close();
        patotGotov = true;
        return z;
    });
    // SQLite's plan gives up once the pass is whole.
    db.SetProgressHandler([&] { return patotGotov.load(); });
    std::optional<Zbirovi> sopstveni;
    std::exception_ptr greska;
    try {
        sopstveni = zbirovi(db, uslov);
    } catch (const dao::Error &e) {
        if (e.Number != dao::errCanceled) greska = std::current_exception();
    } catch (...) {
        greska = std::current_exception();
    }
    db.SetProgressHandler({});
    {
        std::lock_guard<std::mutex> lk(m);
        sopstvenGotov = true;
    }
    cv.notify_all();
    std::optional<Zbirovi> odPatot;
    std::exception_ptr greskaNaPatot;
    try {
        odPatot = pat.get();
    } catch (...) {
        greskaNaPatot = std::current_exception();
    }
    if (sopstveni) return *sopstveni;
    if (odPatot && patotGotov) return *odPatot;
    if (!greska) greska = greskaNaPatot;
    if (!greska) greska = std::make_exception_ptr(dao::Error(dao::errCanceled, QStringLiteral("Operation canceled by user.")));
    std::rethrow_exception(greska);
}

} // namespace

Statistika Presmetaj_Statistika(dao::Database &db, const QString &uslov, const Uslovi &u) {
    Statistika st = Prazna_Statistika(u);
    const Zbirovi z = uslov.isEmpty() ? zbiroviVoDelovi(db, QString(), nullptr) : zbiroviNaUslov(db, uslov);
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
