// The seam of a restart: where the bytes read after a start, or after the
// port was opened again, meet the unfinished line read before them, and
// what the line that runs over it becomes. The state it needs (where the
// seam lies, whether it is a start's, the form of the exchange's lines) is
// this module's alone (state().seam); the line assembler asks it about
// every line it cuts.
//
// A stop or a kill may cut a line the exchange is printing. Whether the
// exchange kept the rest of that line (it waited, or the cable held it) or
// printed it to nobody cannot be told for sure by the bytes, so the line
// that runs over a start is one line exactly when head and rest together
// have the form of this exchange's own lines and the storing road makes
// one exact row of them (MakesExactRow, record.h: the one reader of
// fields). The form: as long as the exchange's last whole line that began
// a record (control text before it and its line end aside; the blanks it
// prints after its last field count), with its line end, in the separated
// layout with as many Tabs, blanks wherever the profile reads no field, no
// other control character, and no second record beginning inside. The form
// is kept in the queue file with the lines, so a kill does not lose it.
// Before the first whole line ever (or with a queue file of an older
// build, which kept no form) there is no form: the line does not join. An
// exchange whose lines differ in length keeps a cut line only when it is
// as long as the last whole line. Otherwise the head and the
// rest go to REJECTED.TXT byte for byte, even a blank rest; a record, or a
// page (a form feed), that begins inside the rest is a line of its own.
// What no rule on the bytes can tell: the exchange going on inside another
// line at exactly the head's length makes a line of this form, which joins.
//
// A start after the queue file had disowned the head of a line (lines were
// held in memory when the run ended) has already kept that head in
// REJECTED.TXT (RejectCutHead): what comes up to the next line end is kept
// beside it in the same way. A start without a head (the run ended between
// two lines, or a kill took the head from memory) keeps what comes first,
// up to its line end, in REJECTED.TXT when it begins neither a record nor
// a page (a form feed) and holds more than blanks: the rest of a line whose
// head is lost. A page header that begins with a form feed is a line like
// any other after a start too: the masks pass it over.
//
// An opening of the port while the service runs (the device came back)
// ends the unfinished line when the bytes read after it begin a record:
// what was cut off then never comes. Otherwise they go on where they
// stopped.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace sentrel::seam {

// At start, once the queue file is loaded: the form of the exchange's
// lines comes back from it.
void Restore();
// A start: the seam lies at `at` in the buffer (-1: where the buffer ends
// when the port opens); headRejected when the start kept a cut line's head
// in REJECTED.TXT.
void Started(qsizetype at, bool headRejected);
// The port was opened with `buffered` characters in the buffer, not yet
// cut into lines.
void PortOpened(qsizetype buffered);

// What a line that runs over the seam becomes.
struct Verdict {
    QString line;                              // a line for the queue; empty: none
    std::vector<std::pair<QString, QString>> aside; // pieces for REJECTED.TXT, with why
    qsizetype next = 0;                        // where in the buffer the cutting goes on
};
// The line of the buffer from `from` to `lineEnd` (its line end included):
// what becomes of it when the seam lies inside it (or at its beginning,
// after a start that kept a head in REJECTED.TXT). Nothing when it is a
// line like any other; the seam is judged once.
std::optional<Verdict> Judge(const QString &buffer, qsizetype from, qsizetype lineEnd);
// A line like any other was cut: when it began a record and has another
// form than the last one, its form is the exchange's now, kept in the
// queue file with it.
void NoteLine(const QString &line);
// The buffer lost its first n characters (cut into lines).
void Shift(qsizetype n);
// The buffer was handed on without a line end: there is no seam in it.
void Drop();

} // namespace sentrel::seam
