// Which of the program's jobs exclude each other, decided here and nowhere
// else. Every job that reads or writes the calls and lets the message loop
// run (a progress step, a dialog, a box) begins here and holds what it is
// given for its life; a job that a running one excludes is refused:
//
//   - one job at a time in a window: its display (a run, a sort, a re-read
//     of its rows), the deletion of its highlighted call, its print, its
//     export or its meter count;
//   - the jobs that write calls (re-pricing, this program's deletion of a
//     call) run alone: while one runs no other writes and none of the jobs
//     that read the calls begins (a print, an export, a meter count, the
//     limit check), and they begin only while none of those runs, so that
//     no figure is read or stored from two states of the calls;
//   - one limit check at a time.
//
// Jobs that only read the calls (prints, exports and meter counts of other
// windows, the limit check) run side by side: each reads one state of its
// own. A refusal is told with message 190, except where a window's own
// display or deletion is asked for while the window displays or deletes:
// that is left to the window (it shows what is due when its job ends).
//
//     const JobHold job = BeginJob(Job::Repricing);
//     if (!job) return;   // refused, and told
//     ...                 // yields as it needs; the job ends with job
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace kolvex {

enum class Job {
    Display,    // a call view's run, sort or re-read of its rows
    Deletion,   // this program's deletion of calls (a view's Delete, the deletion grid)
    Print,      // a call view's printout
    Export,     // a call view's export to a workbook
    MeterCount, // the meter pulses of a call list
    LimitCheck, // the spending of every limit summed and stored
    Repricing,  // the prices of calls computed and written batch by batch
};

// A job under way: its kind, and the window whose job it is (none for a job
// of the program).
struct RunningJob {
    Job kind;
    QPointer<QObject> window; // null also once the window went
    quint64 number = 0;
};

// The job is under way while a copy of its hold lives.
using JobHold = std::shared_ptr<void>;

// Begins a job of the kind, of window (nullptr: of the program), or refuses
// it (an empty hold) when a running job excludes it, telling the refusal.
JobHold BeginJob(Job kind, QObject *window = nullptr);

// For a command that asks a question before its job begins: true, told as
// BeginJob tells it, when a job of the kind would be refused now.
bool JobRefused(Job kind, const QObject *window = nullptr);

// A job of window is under way (any kind), or one of the kind (of window,
// when one is given).
bool WindowBusy(const QObject *window);
bool JobRunning(Job kind, const QObject *window = nullptr);

// What the owner tells of jobs that have ended.
class JobEnds : public QObject {
    Q_OBJECT
signals:
    // A re-pricing ended (as its hold went): what it stored is there to read.
    void RepricingEnded();
};
JobEnds &EndedJobs();

} // namespace kolvex
