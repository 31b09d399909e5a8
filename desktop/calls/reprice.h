// Re-pricing of stored calls with the current tariff zones.
#pragma once

#include "platform/dao.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace kolvex {

// Told the number of calls before the first batch (0 done) and the calls
// done so far after every batch; returning false stops after that batch
// (what is committed stays). An empty condition is never told.
using NapredokNaPresmetka = std::function<bool(long gotovi, long vkupno)>;

struct RezultatNaPresmetka {
    long presmetani = 0;      // rows written
    long vkupno = 0;          // rows of the condition
    long greski = 0;          // calls whose pricing failed (priced 0 or as far as it got)
    QStringList prvi_greski;  // the first few: call index and the error
    bool prekinato = false;
};

// Recomputes Cena of every call of the condition over Razgovori ("" for all
// calls): a charged call gets the pulse price times Presmetaj's pulses, any
// other 0. The tariff table is loaded once. Rows are written in batches of
// batchSize, each batch its own transaction; the progress is told after each
// commit (no transaction is open while it runs, so it may yield). Pricing
// errors are collected, never shown per call. Errors of the database or the
// tariffs go to the caller.
RezultatNaPresmetka Recalculate_Ceni_na_Razgovori(dao::Database &db, const QString &uslov,
                                                  const NapredokNaPresmetka &napredok = {}, long batchSize = 5000);

// The condition a child window of the main window gives for re-pricing: its
// Uslov_za_Presmetka, called by name (never its sort). No child, or a child
// without it: "" (every call).
QString RepricingCondition(QObject *child);

// What the re-pricing command works on: a condition and the call database
// of the list that gives it (its path and connect text, called by name as
// CallDatabasePath and CallDatabaseConnect); without a path, the call
// database that `baza` names.
struct RepricingTarget {
    QString uslov;
    QString pateka;
    QString konekcija;
};
RepricingTarget RepricingTargetOf(QObject *child);

// The re-pricing command's job on the call database: the calls of the
// condition re-priced in batches under a progress window that advances once
// per batch (its button does not stop the job). An error of the database or
// the tariffs is shown once as "Recalculate_Ceni_na_Razgovori. Error number
// <n>. <description>" and ends the job: the batches committed before it
// keep their new prices, the failed batch is rolled back whole. An empty
// selection shows the no-current-record error. Calls that could not be
// priced are summed up in one box at the end.
// Open lists renew their figures at their next activation or sort.
void Recalculate_Ceni_na_Razgovori(const RepricingTarget &cel, long batchSize = 5000);
void Recalculate_Ceni_na_Razgovori(const QString &uslov, long batchSize = 5000);

} // namespace kolvex
