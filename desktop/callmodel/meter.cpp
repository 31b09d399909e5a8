#include "desktop/callmodel/meter.h"

#include "shared/tariffs.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace kolvex {

namespace {

// The condition of the list with a further term.
QString iUslov(const QString &uslov, const QString &dodatok) {
    return uslov.isEmpty() ? dodatok : QStringLiteral("(") + uslov + QStringLiteral(") AND ") + dodatok;
}

// A call's line as the table keys it: Null and empty alike.
QString linijaOd(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

} // namespace

platform::Currency TrosokNaImpulsi(double impulsi, double cenaNaImpuls) {
    return dao::ToCurrency(QVariant(cenaNaImpuls * impulsi));
}

RezultatNaImpulsi Impulsi_po_Linii(dao::Database &db, const Upit &upit, double cenaNaImpuls,
                                   const NapredokNaImpulsi &napredok, long batchSize) {
    RezultatNaImpulsi r;
    QHash<QString, ImpulsiNaLinija> linii;
    auto linija = [&](const QString &ime) -> ImpulsiNaLinija & {
        auto it = linii.find(ime);
        if (it == linii.end()) it = linii.insert(ime, ImpulsiNaLinija{ime, 0, {}});
        return *it;
    };

    // The charged calls with a stored price other than 0: summed per line.
    {
        dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT Razgovori.Destinacija AS d, SumCurrency(Razgovori.Cena) AS c FROM Razgovori WHERE ") +
                iUslov(upit.Uslov, QStringLiteral("Razgovori.Charge=True AND Razgovori.Cena <> 0")) +
                QStringLiteral(" GROUP BY Razgovori.Destinacija"),
            dao::dbOpenForwardOnly);
        for (; !rs.Eof(); rs.MoveNext()) {
            const platform::Currency c = platform::Currency::FromUnits(rs.Fields(1).Value().toLongLong());
            if (c.isZero()) continue; // prices of both signs that cancel: still counted calls
            ImpulsiNaLinija &l = linija(linijaOd(rs.Fields(0).Value()));
            l.trosok += c;
            l.impulsi += c.toDouble() / cenaNaImpuls;
        }
    }

    // The charged calls without a stored price, priced in key order by
    // batches; the keys of those that cost 0 are kept (ascending) so the
    // walk for the order passes them over.
    const QString bezCena = iUslov(upit.Uslov, QStringLiteral("Razgovori.Charge=True AND Razgovori.Cena Is Null"));
    long vkupno = 0;
    {
        dao::Recordset n = db.OpenRecordset(QStringLiteral("SELECT Count(*) AS n FROM Razgovori WHERE ") + bezCena,
                                            dao::dbOpenSnapshot);
        vkupno = long(n.Value(QStringLiteral("n")).toLongLong());
    }
    if (napredok && !napredok(0, vkupno)) {
        r.prekinato = true;
        return r;
    }
    std::vector<qint64> bezTrosok;
    if (vkupno > 0) {
        kvshared::Napolni_Tarifi(db);
        long gotovi = 0;
        qint64 posleden = std::numeric_limits<qint64>::min();
        for (;;) {
            long voSerija = 0;
            {
                dao::Recordset rs = db.OpenRecordset(
                    QStringLiteral("SELECT TOP %1 Razgovori.Indeks, Razgovori.Destinacija, Razgovori.Dialed, "
                                   "Razgovori.Traenje, Razgovori.Vreme, Razgovori.Data FROM Razgovori WHERE %2 AND "
                                   "Razgovori.Indeks > %3 ORDER BY Razgovori.Indeks")
                        .arg(batchSize)
                        .arg(QStringLiteral("(") + bezCena + QStringLiteral(")"))
                        .arg(posleden),
                    dao::dbOpenForwardOnly);
                for (; !rs.Eof(); rs.MoveNext()) {
                    posleden = rs.Fields(0).Value().toLongLong();
                    ++voSerija;
                    const kvshared::PriceResult p = kvshared::PulsesOfCall(rs.Fields(2).Value(), rs.Fields(3).Value(),
                                                                           rs.Fields(4).Value(), rs.Fields(5).Value());
                    if (p.failed) ++r.neuspesni;
                    const platform::Currency trosok = TrosokNaImpulsi(p.pulses, cenaNaImpuls);
                    if (trosok.isZero()) {
                        bezTrosok.push_back(posleden);
                        continue;
                    }
                    ImpulsiNaLinija &l = linija(linijaOd(rs.Fields(1).Value()));
                    l.impulsi += p.pulses;
                    l.trosok += trosok;
                }
            }
            gotovi += voSerija;
            if (napredok && !napredok(gotovi, vkupno)) {
                r.prekinato = true;
                return r;
            }
            if (voSerija < batchSize) break;
        }
    }
    if (linii.isEmpty()) return r;

    // The order: the list's counted calls in the list's order until every
    // line has been met (the lines of a long list usually all come early).
    Upit redosled = upit;
    redosled.Uslov = iUslov(upit.Uslov, QStringLiteral("Razgovori.Charge=True AND (Razgovori.Cena Is Null OR "
                                                       "Razgovori.Cena <> 0)"));
    dao::Recordset rs = db.OpenRecordset(
        redosled.Tekst(QStringLiteral("Razgovori.Indeks, Razgovori.Destinacija, Razgovori.Cena"), Join_na_Pregled),
        dao::dbOpenForwardOnly);
    r.linii.reserve(size_t(linii.size()));
    QSet<QString> postaveni;
    for (; !rs.Eof() && postaveni.size() < linii.size(); rs.MoveNext()) {
        if (rs.Fields(2).IsNull() &&
            std::binary_search(bezTrosok.begin(), bezTrosok.end(), rs.Fields(0).Value().toLongLong()))
            continue;
        const QString ime = linijaOd(rs.Fields(1).Value());
        auto it = linii.constFind(ime);
        // A call of a line that is not listed (its prices add to 0), or of
        // one already placed.
        if (it == linii.constEnd() || postaveni.contains(ime)) continue;
        postaveni.insert(ime);
        r.linii.push_back(*it);
    }
    rs.Close();
    // Calls stored meanwhile may bring a line the walk did not meet: last.
    for (const ImpulsiNaLinija &l : std::as_const(linii))
        if (!postaveni.contains(l.linija)) r.linii.push_back(l);
    return r;
}

} // namespace kolvex
