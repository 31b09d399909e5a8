#include "capture/link.h"

#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "capture/seam.h"
#include "platform/clock.h"
#include "platform/errors.h"

#include <optional>

namespace sentrel {

namespace {

// Clears the flag whatever way the loop is left.
struct Active {
    Active() { Obrabotka_Aktivna = true; }
    ~Active() { Obrabotka_Aktivna = false; }
};

// The marks of the buffer, as the queue file keeps them beside it.
TextMarks marks() { return {state().bufferTimes, seam::Seams()}; }

// Characters from `at` on came at `received`: a mark where the second
// changes (the stored time counts whole seconds).
void noteTime(qsizetype at, const QDateTime &received) {
    QList<ReceivedFrom> &times = state().bufferTimes;
    if (!times.isEmpty() && SameSecond(times.back().time, received)) return;
    times.push_back({at, received});
}

} // namespace

bool CutsLines() { return !state().startWaitsForDatabase; }

bool Obraboti_Bafer(const QString &part) { return Obraboti_Bafer(part, platform::Now()); }

bool Obraboti_Bafer(const QString &part, const QDateTime &received) {
    const qsizetype chunkFrom = Bafer_Primeni.size();
    Bafer_Zafaten = true;
    Bafer_Primeni += part;
    Bafer_Zafaten = false;
    if (!part.isEmpty()) noteTime(chunkFrom, received);
    if (!CutsLines()) {
        // Without the profile nothing is cut: the text stays unfinished,
        // durable with its times and seams, until it is read.
        if (state().uncutFrom < 0) state().uncutFrom = chunkFrom;
        return TakeLines({}, &Bafer_Primeni, marks());
    }
    state().uncutFrom = -1;
    Active guard;
    // Every complete line is cut off at once; the lines and the unfinished
    // rest go to the queue file together, with one sync, before anything
    // else happens to them. A line's time is when its last character came.
    auto timeOf = [&](qsizetype last) { return last >= chunkFrom ? received : TimeAt(state().bufferTimes, last, received); };
    std::vector<std::pair<QString, QDateTime>> lines;
    qsizetype from = 0;
    while (from < Bafer_Primeni.size()) {
        qsizetype lineEnd = Bafer_Primeni.indexOf(QChar('\n'), from);
        if (lineEnd < 0) lineEnd = Bafer_Primeni.indexOf(QChar('\r'), from);
        if (lineEnd < 0) {
            if (Bafer_Primeni.size() - from <= BufferBoundary) break;
            // No line end in sight: what has come is kept as one line.
            lineEnd = Bafer_Primeni.size() - 1;
            seam::Drop();
        }
        // The line that runs over a start or an opening of the port.
        if (const std::optional<seam::Verdict> v = seam::Judge(Bafer_Primeni, from, lineEnd)) {
            // A piece REJECTED.TXT cannot take goes on as a line.
            for (const seam::Piece &piece : v->aside)
                if (!KeepRejected(piece.text, timeOf(piece.last), piece.why)) lines.emplace_back(piece.text, timeOf(piece.last));
            if (!v->line.isEmpty()) {
                seam::NoteLine(v->line);
                lines.emplace_back(v->line, timeOf(v->lineLast));
            }
            from = v->next;
            continue;
        }
        QString line = Bafer_Primeni.mid(from, lineEnd + 1 - from);
        seam::NoteLine(line);
        lines.emplace_back(std::move(line), timeOf(lineEnd));
        from = lineEnd + 1;
    }
    Bafer_Zafaten = true;
    Bafer_Primeni.remove(0, from);
    Bafer_Zafaten = false;
    seam::Shift(from);
    if (Bafer_Primeni.isEmpty()) state().bufferTimes.clear();
    else ShiftTimes(state().bufferTimes, from);
    // The log never stops a line on its way; its failure is told once.
    for (const auto &line : lines) {
        if (!WriteText(line.first + "\r\n") && !state().logFailureTold) {
            state().logFailureTold = true;
            Notify(NoticeLog);
        }
    }
    return TakeLines(lines, &Bafer_Primeni, marks());
}

QString HeldUncut() { return state().uncutFrom >= 0 ? Bafer_Primeni.mid(state().uncutFrom) : QString(); }

qsizetype HeldUncutSize() { return state().uncutFrom >= 0 ? Bafer_Primeni.size() - state().uncutFrom : 0; }

void BeginAfterStart() {
    const bool headRejected = !CutHead().isEmpty();
    RejectCutHead();
    Bafer_Primeni = SavedTail();
    const TextMarks saved = SavedMarks();
    state().bufferTimes = saved.times;
    state().uncutFrom = -1;
    // The seams of earlier starts and openings whose lines were not judged
    // (a kill came first, or the start waited for the call database), and
    // this start's: the bytes read from here on came after it. Kept in the
    // queue file, so a kill before its line is judged leaves it.
    seam::Restore(saved.seams);
    seam::Started(Bafer_Primeni.size(), headRejected);
    MarkSeam(seam::Seams().back());
    // Whole lines the last run read and did not cut came before this
    // start: they are cut now, or once the profile is read.
    Obraboti_Bafer(QString());
}

void PortOpenedForLines() {
    // Kept in the queue file too: a kill before the line over it is judged
    // leaves it to the next start.
    const qsizetype seams = seam::Seams().size();
    seam::PortOpened(Bafer_Primeni.size());
    if (seam::Seams().size() > seams) MarkSeam(seam::Seams().back());
}

void AddForTerminal(const QString &part) {
    Tekst_za_Terminal += part;
    if (Tekst_za_Terminal.size() > TerminalBoundary) Tekst_za_Terminal.remove(0, Tekst_za_Terminal.size() - TerminalBoundary);
}

} // namespace sentrel
