// The main window's re-pricing command as a job: what the active child
// gives it to work on, and the run under a progress window with its boxes.
// The computation itself is desktop/callmodel/reprice.h.
#pragma once

#include <QString>

namespace kolvex {

// What the re-pricing command works on: a condition ("" for every call) and
// the call database of the view that gives it (its path and connect text;
// desktop/calls/callview.h); without a path, the call database that `baza`
// names.
struct RepricingTarget {
    QString condition;
    QString filePath;
    QString connection;
};

// The re-pricing command's job on the call database: the calls of the
// condition re-priced in batches under a progress window that advances once
// per batch (its button does not stop the job). An error of the database or
// the tariffs is shown once as "Recalculate_Ceni_na_Razgovori. Error number
// <n>. <description>" and ends the job: the batches committed before it
// keep their new prices, the failed batch is rolled back whole. An empty
// selection shows the no-current-record error. Calls that could not be
// priced are summed up in one box at the end. The job runs alone
// (desktop/common/jobs.h): while another job writes or reads the calls it is
// refused with message 190, and while it runs no such job begins.
// Once its writing ended (before its boxes), every open call view reads
// its rows and figures again (desktop/common/jobs.h: EndedJobs).
void Recalculate_Ceni_na_Razgovori(const RepricingTarget &target, long batchSize = 5000);
void Recalculate_Ceni_na_Razgovori(const QString &condition, long batchSize = 5000);

} // namespace kolvex
