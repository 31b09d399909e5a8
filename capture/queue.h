// The queue of received record lines: a file of the program folder that
// holds every complete line from the moment it is received until its row is
// stored, and the unfinished line that follows them. A chunk read from the
// serial port is written there and synced before it is acknowledged or
// handled, so a kill or a power loss loses nothing: the next start handles
// what the file holds. Each line carries a number that grows for the life
// of the service; the call database keeps the number of the last line it
// stored (table Redica_na_Zapisi), in the transaction that stores it, so no
// line is stored twice. Numbers never go back, by one rule: lines are
// stored from the file, whose numbering (with QUEUE.NUM) is always at or
// above them, and before lines held in memory are stored straight into the
// database, QUEUE.NUM is synced at or above their numbers
// (ReadyToStoreHeld). A start numbers new lines after QUEUE.NUM and the
// file, so no new line ever looks stored already.
#pragma once

#include "capture/state.h"

#include <QDateTime>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace sentrel {

// The queue file of the program folder, and the file beside it that keeps
// the last number used.
QString QueuePath();
QString NumberFilePath();

// Loads the queue from its file (at start; a missing file is an empty
// queue). The unfinished line it held is given by SavedTail. When the file
// had disowned it (the run ended while lines were held in memory), the
// whole lines in it stay and the head of a cut line after them is given by
// CutHead instead: new bytes never continue it.
void LoadQueue();
// The marks of the unfinished line (see TextMarks): when its characters
// were received and the seams in it. The file keeps them with it, so that
// a kill before a line running over a seam is judged (see seam.h) leaves
// it judged the same way at the next start, and a line cut later keeps
// the time its line end came. SavedMarks gives those of SavedTail.
TextMarks SavedMarks();
// A seam at the end of the unfinished line (a start, an opening of the
// port): written to the file now when it holds the unfinished line as it
// stands, else with it when it is written.
void MarkSeam(const SeamMark &seam);
// The time a character at `at` of a text was received, by its marks
// (`otherwise` when none tells); and the marks of a text that lost its
// first n characters.
QDateTime TimeAt(const QList<ReceivedFrom> &times, qsizetype at, const QDateTime &otherwise);
// Whether two times fall in one second of the clock (a stored time counts
// whole seconds).
bool SameSecond(const QDateTime &a, const QDateTime &b);
void ShiftTimes(QList<ReceivedFrom> &times, qsizetype n);
// The form of the exchange's whole lines (see seam.h), as a short text, is
// kept in the file with the lines: an entry written with the next lines
// after it changed, and in every writing of the file anew, so that a start
// after a kill finds it beside the head of the line it cut. SavedLineForm
// gives the one the file held at load, or the one kept since; empty when
// none.
void KeepLineForm(const QString &form);
QString SavedLineForm();
// The head of a line cut off before the start (see LoadQueue), empty when
// none, and when its last character came; DropCutHead forgets it once it
// is kept elsewhere, and writes the file's unfinished line without it.
QString CutHead();
QDateTime CutHeadTime();
void DropCutHead();
// Empty: no line waits, in the file or in memory.
bool QueueEmpty();
// The lines in the file that wait to be stored, in order.
const std::deque<QueuedRecord> &QueuedRecords();
QString SavedTail();

// Appends lines, and the unfinished line that follows them when tail is
// given (with its marks), to the file with one sync. Lines that an earlier call could not
// write go first. When the file cannot take them (a full disk, a size
// limit) the lines stay in the queue in memory, not durable, and false is
// returned, with the failure in *error. While lines are held so, a call
// with lines (or a tail) only adds them to memory, without a write and
// without an error; a call with neither tries the file again.
bool AddToQueue(const std::vector<std::pair<QString, QDateTime>> &linii, const QString *tail = nullptr,
                QString *error = nullptr, const TextMarks *marks = nullptr);
// Reads bytes of the serial port straight into the file: appends an entry
// for `waiting` bytes received at `received` (now, when not given; its
// time goes with it when the second changed), marked unread, and has
// read() put the port's bytes
// over the marks in the file's pages, so nothing read is ever only in
// memory. The bytes read are given in *bytes (not synced: the lines cut from
// them follow with a sync). When the file cannot take the entry or lines
// still wait to be written: false, with nothing read, so the device keeps
// its bytes; or, with intoMemory (a line without flow control, whose
// exchange cannot be told to wait), the bytes are read into memory, up to
// kHeldLimit characters held, and their lines wait there for the file.
bool JournalRead(qint64 waiting, const std::function<qint64(char *, qint64)> &read, QByteArray *bytes,
                 bool intoMemory = false, const QDateTime &received = QDateTime());
// Whether everything received so far is in the file (or stored) and synced.
bool AllDurable();
// What is held in memory because the file could not take it: a bound of
// more than an hour of a busy line (9,600 baud is 960 characters a second).
inline constexpr qint64 kHeldLimit = 8 * 1024 * 1024;
qint64 HeldCharacters();
// Whether the port may be read now: everything is durable, or (intoMemory)
// memory holds less than its bound. Past the bound the port is not read,
// as with flow control.
bool MayRead(bool intoMemory);

// The lines held in memory because the file could not take them; they
// follow the lines of the file. HeldRecord gives one as a queued line,
// HeldBytes as it was received.
size_t HeldCount();
QueuedRecord HeldRecord(size_t i);
QByteArray HeldBytes(size_t i);
// Drops the held lines numbered up to and including broj: they were stored
// straight into the database (at a stop, when the file could not take them).
void RemoveHeldUntil(qint64 broj);
// Before held lines are stored straight into the database (at a stop,
// when the file cannot take them): the file loses what it holds beyond its
// last sync (bytes of those lines), its unfinished line is marked as not
// its own (see LoadQueue), and QUEUE.NUM is synced with the last number
// given out. False, with the cause in *error, when any of it fails: the
// held lines must then not be stored straight.
bool ReadyToStoreHeld(QString *error = nullptr);
// After held lines were stored straight into the database, while every line
// of the file is stored too: the file is cut to nothing in place (a full
// disk has no room for a new file beside it) and written anew with the
// numbering and the unfinished line, so that a later start finds nothing of
// what was stored. A file that took lines meanwhile is left as it is.
// Returns false, with the failure in *error, when the unfinished line could
// not be written (the file then holds none).
bool ResetQueueFile(QString *error);
// Cuts off what was written to the file after its last sync (bytes of the
// port whose lines the file could not take), so that the file holds none
// of the lines held in memory. False when the file could not be cut.
bool DropUnsyncedEntries();
// Tests: the steps of storing held lines (ReadyToStoreHeld is step 1, the
// batches count on from 2, ResetQueueFile's steps from 101).
void HeldStep(int n);
// The unfinished line when the file does not hold it as it stands, else
// an empty text.
QString UnwrittenTail();

// Drops the lines stored up to and including the one numbered broj, in
// the order the numbers were given (an older build's numbers across the
// 64-bit wrap-around too; a line in range is never taken as stored by a
// number out of range; lines numbered before the database was asked
// stay), and notes in the file that they are stored: a start drops them
// again whatever the database's last number reads then. When the queue is
// left empty and the file has grown past 1 MB, the file is made small
// again. A file loaded from an earlier run is made small at the first call
// (keeping what waits) and again once nothing waits.
void RemoveUntil(qint64 broj);
// Writes the file an earlier run left anew once nothing of it waits, when
// the file itself told that its lines are stored (so no contact with the
// database made it small): quietly, the old file staying when it cannot.
void TidyQueue();
// Writes the file anew with only what waits, when it holds lines already
// stored: a new file beside it, synced, renamed over it, the folder synced.
// Raises a run-time error when it cannot; the old file then stays whole.
void CompactQueue();
// The numbering must follow what the database has stored (last, its last
// stored number). Every start numbers new lines after the largest of
// QUEUE.NUM, the queue file and its lines until the database is asked;
// lines numbered so that are not above last (QUEUE.NUM or the file lost or
// old), and numbers out of range, are numbered anew after last, and new
// lines are numbered after last in any case (a last out of range counts
// as 0). Raises a run-time error when the file cannot be written with the
// new numbers (nothing may be stored then). Returns true when lines were
// numbered anew.
bool CheckNumbering(qint64 last);
// A line number in the range the service gives out: far beyond any life
// of a service (a thousand lines a second for thirty thousand years), far
// below where a 64-bit number wraps.
inline constexpr qint64 kMostNumber = 1'000'000'000'000'000;
inline bool SaneNumber(qint64 n) { return n >= 0 && n <= kMostNumber; }
// The last number given out.
qint64 LastNumber();

// A text as one line of a file: backslash, CR, LF and Tab escaped.
QString EscapeLine(const QString &text);

// Forgets the queue in memory (tests simulate a restart with it).
void ForgetQueue();

} // namespace sentrel
