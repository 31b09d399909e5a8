// The seam of a restart: where the bytes read after a start, or after the
// port was opened again, meet the unfinished line read before them, and
// what the line that runs over it becomes. The state it needs (where the
// seams lie, the form of the exchange's lines, whether a page is being
// printed) is this module's alone (state().seam); the line assembler asks
// it about every line it cuts.
//
// A stop or a kill may cut a line the exchange is printing. Whether the
// exchange kept the rest of that line (it waited, or the cable held it) or
// printed it to nobody cannot be told for sure by the bytes, so the line
// that runs over a start is one line exactly when head and rest together
// have the form of this exchange's own lines and the storing road makes
// one exact row of them (MakesExactRow, record.h: the one reader of
// fields). The form is what the layout fixes, as the exchange's whole
// lines that began a record showed it:
// - its line end, in every layout;
// - in the separated layout, the number of Tabs, while every whole line
//   had the same; never the length (numbers and prices differ in it);
// - in fixed columns, the length (control text before it and the line end
//   aside, the blanks it prints after its last field included) while every
//   whole line had the same: an exchange that pads its lines; once two
//   differed (it does not pad), the length is no part of it;
// and, in every layout, no other control character and no second record
// beginning inside. Whatever the exchange prints where the profile reads
// no field (marks after the last field, flags between fields) is part of
// its lines: it is neither looked at nor required blank. The form is kept
// in the queue file with the lines, so a kill does not lose it. Before the
// first whole line ever (or with a queue file of an older build, which
// kept no form) there is no form: the line does not join. Otherwise the
// head and the rest go to REJECTED.TXT byte for byte, even a blank rest;
// a record, or a page (a form feed), that begins inside the rest is a line
// of its own.
//
// What the bytes cannot tell apart, per layout, is another line going on
// where it makes a line of that form: in fixed columns with padded lines,
// at exactly the head's length; in the separated layout, inside the same
// field as the cut (as many Tabs before it); in fixed columns without
// padding, wherever the storing road reads the pieces as one call (at the
// head's length, and where the other line brings text under the columns
// read after the cut that fits them).
//
// A start after the queue file had disowned the head of a line (lines were
// held in memory when the run ended) has already kept that head in
// REJECTED.TXT (RejectCutHead): what comes up to the next line end is kept
// beside it in the same way. A start without a head (the run ended between
// two lines, or a kill took the head from memory) keeps what comes first,
// up to its line end, in REJECTED.TXT when it begins neither a record nor
// a page (a form feed), holds more than blanks, and no page is being
// printed: the rest of a line whose head is lost. A page (its form-feed
// line and the heading lines after it, up to its first record) is passed
// over by the masks after a start as in normal running, also when the
// start came inside it.
//
// An opening of the port while the service runs (the device came back)
// ends the unfinished line when the bytes read after it begin a record:
// what was cut off then never comes. Otherwise they go on where they
// stopped.
//
// Seams are kept in the queue file with the unfinished text (see
// TextMarks), so a kill before the line over them was judged leaves them
// to the next start; two starts in a row while the database refuses
// leave two.
#pragma once

#include "capture/state.h"

#include <QString>
#include <optional>
#include <vector>

namespace sentrel::seam {

// At start, once the queue file is loaded: the form of the exchange's
// lines comes back from it, and the seams its unfinished text kept.
void Restore(const QList<SeamMark> &seams);
// A start: its seam lies at `at` in the buffer; headRejected when the start
// kept a cut line's head in REJECTED.TXT.
void Started(qsizetype at, bool headRejected);
// The port was opened with `buffered` characters in the buffer, not yet
// cut into lines.
void PortOpened(qsizetype buffered);
// The seams not yet judged, in order.
const QList<SeamMark> &Seams();

// A piece of the buffer kept in REJECTED.TXT, and why; `last` is where its
// last character lies in the buffer.
struct Piece {
    QString text;
    QString why;
    qsizetype last = 0;
};
// What a line that runs over a seam becomes.
struct Verdict {
    QString line;              // a line for the queue; empty: none
    qsizetype lineLast = 0;    // where its last character lies in the buffer
    std::vector<Piece> aside;  // pieces for REJECTED.TXT
    qsizetype next = 0;        // where in the buffer the cutting goes on
};
// The line of the buffer from `from` to `lineEnd` (its line end included):
// what becomes of it when a seam lies inside it (or at its beginning,
// after a start). Nothing when it is a line like any other; each seam is
// judged once.
std::optional<Verdict> Judge(const QString &buffer, qsizetype from, qsizetype lineEnd);
// A line like any other was cut: when it began a record and shows another
// form than the one kept (or a page began or ended), the form kept changes,
// and goes to the queue file with it.
void NoteLine(const QString &line);
// The buffer lost its first n characters (cut into lines).
void Shift(qsizetype n);
// The same for seams of a text kept elsewhere (the queue file's).
void ShiftSeams(QList<SeamMark> &seams, qsizetype n);
// The buffer was handed on without a line end: there is no seam in it.
void Drop();

} // namespace sentrel::seam
