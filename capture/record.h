// What a call record line becomes: cut, checked, classified, filtered,
// priced and stored as one row of Razgovori, with the counters of the main
// window advanced. Every line goes through the queue file first (see
// queue.h): it is durable before it is handled, and its row is stored from
// there in bounded batches, exactly once, in arrival order.
#pragma once

#include "capture/state.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace sentrel {

// The main window refreshes its labels and the icon's tip through the hooks
// of the state object (RefreshStatusHook, SetTypeHook).

// Processes one complete line (with the line end it arrived with): it joins
// the queue and, unless the database is refusing, is stored at once.
void Vnesi_nov_Zapis(const QString &lineText);

// Whether the road above reads every field of a line as it stands, with
// nothing left empty for a fault of the line: its fields cut, its date and
// time fitting their masks and naming a day and a time of day, its
// duration, ring time and (in money) the exchange's price fitting theirs.
// The filters are no part of it: a line they drop is read all the same.
// Pure: no log, no notice, no database.
bool MakesExactRow(const QString &lineText);

// The lines cut from one received chunk, with the unfinished line that
// follows them and its marks: written to the queue file with one sync. Returns true when
// everything received so far is durable (the chunk may be acknowledged);
// false when the file could not take it and it is held in memory (told as
// a notice).
bool TakeLines(const std::vector<std::pair<QString, QDateTime>> &linii, const QString *tail, const TextMarks &marks = {});
// After each reading of the port into the queue file: taken false when the
// file could take none of what waited (the device keeps it, on a line with
// flow control), err the failure's errno. The full disk is told once (unless
// lines held in memory tell it already), until the file takes bytes again.
void TellPortRead(bool taken, int err = 0);
// Keeps a text that cannot be a record in REJECTED.TXT (when, why, the
// text), told as a notice; false when the file cannot take it.
bool KeepRejected(const QString &text, const QDateTime &received, const QString &why);
// At start: the head of a line cut off before it (see CutHead) goes to
// REJECTED.TXT, and the queue file forgets it.
void RejectCutHead();

// Stores the queue in batches of a few hundred lines, each committed before
// the window gets its turn, unless the database refused last time (the
// timer then tries again).
void StoreQueued();

// Stores what the queue holds, in order, until it is empty or the database
// refuses. Called at start and on every tick of the main window; writes
// first what the queue file could not take before.
void Obraboti_Redica();

// At start, before the port is opened: the numbering of new lines goes on
// after the call database's last stored line (see CheckNumbering). When
// the database cannot be reached, storing asks it before its first line.
void CheckNumberingAtStart();

// Whether the database refused last time: lines wait for the next tick.
bool QueueWaiting();

// Before the service ends, without yielding, until the deadline: what
// memory holds (lines the queue file could not take) is written to the
// file or, when the file cannot take it, stored straight into the
// database after every line of the file, each once; the file's lines are
// stored; both are tried again while they refuse. A drain that yielded
// between its batches is overtaken. Lines of the file not stored in time
// stay there for the next start; then the file is made small. What neither
// took stays held (HeldCount, UnwrittenTail), its bytes no longer in the
// file, for the caller to hand on; *why says why. Returns whether the
// queue is empty.
bool StoreBeforeEnd(const QDeadlineTimer &deadline, QString *why = nullptr);
// The same for what memory holds only, while the service runs on (before
// an authorised stop): true when nothing is held any more; else *why says
// why.
bool StoreHeld(const QDeadlineTimer &deadline, QString *why = nullptr);

// The tip text for the current counters (at most 63 characters).
QString TipText();

} // namespace sentrel
