/*
 * Re-prices the calls of a condition in key-ordered batches. It first counts the condition's calls
 * and loads the tariffs once. Each pass then reads up to batchSize rows whose Indeks lies above
 * the last one read, and prices each row in memory. Each batch is written through the temporary
 * table Nova_Cena in a transaction of its own. The progress callback runs after each commit and
 * can end the loop, and the temporary table is created once, emptied per batch and dropped at the
 * end.
 */
#include "desktop/calls/reprice.h"

#include "shared/tariffs.h"

#include <QStringList>
#include <limits>
#include <utility>
#include <vector>

namespace kolvex {

namespace {

// Only this many failed calls are described in prvi_greski, while greski still counts every
// failure.
constexpr int kFirstErrors = 5;
// A batch is split into INSERT statements of this many rows each, so a batch of 5000 calls takes
// 10 INSERTs.
constexpr int kRowsPerInsert = 500;

// Writes the new prices of one batch: into a temporary table, then one
// update over the batch's keys.
void writeBatch(dao::Database &db, const std::vector<std::pair<qint64, double>> &ceni) {
    // The table is emptied first so that rows of the previous batch are not updated a second time.
    db.Execute(QStringLiteral("DELETE FROM temp.Nova_Cena"));
    for (size_t i = 0; i < ceni.size(); i += kRowsPerInsert) {
        QString sql = QStringLiteral("INSERT INTO temp.Nova_Cena (Indeks, Cena) VALUES ");
        const size_t end = std::min(ceni.size(), i + kRowsPerInsert);
        for (size_t k = i; k < end; ++k) {
            if (k > i) sql += ',';
            // Seventeen significant digits are enough for a double to come back from the text with
            // the same value.
            sql += QStringLiteral("(%1,%2)").arg(ceni[k].first).arg(ceni[k].second, 0, 'g', 17);
        }
        db.Execute(sql);
    }
    // The outer IN limits the update to the batch's keys; without it the subquery would set Cena
    // to NULL on every other call.
    db.Execute(QStringLiteral("UPDATE Razgovori SET Cena = (SELECT n.Cena FROM temp.Nova_Cena n WHERE n.Indeks = "
                              "Razgovori.Indeks) WHERE Indeks IN (SELECT Indeks FROM temp.Nova_Cena)"));
}

} // namespace

RezultatNaPresmetka Recalculate_Ceni_na_Razgovori(dao::Database &db, const QString &uslov,
                                                  const NapredokNaPresmetka &napredok, long batchSize) {
    RezultatNaPresmetka r;
    // The condition is put in parentheses so that an OR inside it cannot escape the AND that
    // follows: "A OR B" gives "(A OR B) AND Indeks > 17".
    const QString where = uslov.isEmpty() ? QString() : QStringLiteral("(") + uslov + QStringLiteral(") AND ");
    {
        dao::Recordset n = db.OpenRecordset(QStringLiteral("SELECT Count(*) AS n FROM Razgovori") +
                                                (uslov.isEmpty() ? QString() : QStringLiteral(" WHERE ") + uslov),
                                            dao::dbOpenSnapshot);
        r.vkupno = long(n.Value(QStringLiteral("n")).toLongLong());
    }
    kvshared::Napolni_Tarifi(db);
    const double cenaNaImpuls = kvshared::Cena_na_Impuls();
    db.Execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Nova_Cena (Indeks INTEGER PRIMARY KEY, Cena DOUBLE)"));

    // This starts below any key, so the first batch begins at the smallest Indeks.
    qint64 posleden = std::numeric_limits<qint64>::min();
    std::vector<std::pair<qint64, double>> ceni;
    for (;;) {
        ceni.clear();
        // The query is ordered by Indeks and resumes after the last key read, so no row is read
        // twice even though earlier rows have changed.
        dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT TOP %1 Indeks, Charge, Dialed, Traenje, Vreme, Data FROM Razgovori WHERE %2Indeks > %3 "
                           "ORDER BY Indeks")
                .arg(batchSize)
                .arg(where)
                .arg(posleden),
            dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            const qint64 indeks = rs.Fields(0).Value().toLongLong();
            double cena = 0;
            // Only a charged call is priced; any other call stays at 0.
            if (rs.Fields(1).Value().toBool()) {
                const kvshared::PriceResult p =
                    kvshared::PulsesOfCall(rs.Fields(2).Value(), rs.Fields(3).Value(), rs.Fields(4).Value(), rs.Fields(5).Value());
                if (p.failed) {
                    ++r.greski;
                    if (r.prvi_greski.size() < kFirstErrors) {
                        QStringList numbers;
                        for (long e : p.errors) numbers << QString::number(e);
                        r.prvi_greski << QStringLiteral("%1: %2").arg(indeks).arg(numbers.join(QStringLiteral(", ")));
                    }
                }
                // A call whose pricing failed is still written, priced with the pulses it got.
                cena = cenaNaImpuls * p.pulses;
            }
            ceni.emplace_back(indeks, cena);
            // The rows come in Indeks order, so this ends up as the batch's largest key.
            posleden = indeks;
        }
        // The recordset is closed before the transaction begins, so none is open while the batch
        // is written.
        rs.Close();
        if (ceni.empty()) break;
        db.BeginTrans();
        try {
            writeBatch(db, ceni);
            db.CommitTrans();
        } catch (...) {
            // This undoes the whole batch and passes the error on; batches committed before it
            // keep their prices.
            db.Rollback();
            throw;
        }
        r.presmetani += long(ceni.size());
        if (napredok && !napredok(r.presmetani, r.vkupno)) {
            r.prekinato = true;
            break;
        }
        // A short batch is the last one, which saves an empty query: 12000 calls with a batchSize
        // of 5000 give batches of 5000, 5000 and 2000, and the loop stops after the third.
        if (long(ceni.size()) < batchSize) break;
    }
    db.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.Nova_Cena"));
    return r;
}

} // namespace kolvex
