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

} // namespace

bool Obraboti_Bafer(const QString &part) {
    Bafer_Zafaten = true;
    Bafer_Primeni += part;
    Bafer_Zafaten = false;
    Active guard;
    // Every complete line is cut off at once; the lines and the unfinished
    // rest go to the queue file together, with one sync, before anything
    // else happens to them.
    const QDateTime received = platform::Now();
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
            for (const auto &[piece, why] : v->aside)
                if (!KeepRejected(piece, received, why)) lines.emplace_back(piece, received);
            if (!v->line.isEmpty()) lines.emplace_back(v->line, received);
            from = v->next;
            continue;
        }
        QString line = Bafer_Primeni.mid(from, lineEnd + 1 - from);
        seam::NoteLine(line);
        lines.emplace_back(std::move(line), received);
        from = lineEnd + 1;
    }
    Bafer_Zafaten = true;
    Bafer_Primeni.remove(0, from);
    Bafer_Zafaten = false;
    seam::Shift(from);
    // The log never stops a line on its way; its failure is told once.
    for (const auto &line : lines) {
        if (!WriteText(line.first + "\r\n") && !state().logFailureTold) {
            state().logFailureTold = true;
            Notify(NoticeLog);
        }
    }
    return TakeLines(lines, &Bafer_Primeni);
}

void BeginAfterStart() {
    const bool headRejected = !CutHead().isEmpty();
    RejectCutHead();
    Bafer_Primeni = SavedTail();
    seam::Restore();
    // A line that ran over an earlier start, and was not judged before a
    // kill, is judged as it would have been then. Whole lines the last run
    // read and did not cut (it waited for the call database, or was killed
    // first) are lines now, not when the next bytes come: everything there
    // came before this start.
    seam::Started(SavedStartSeam() >= 0 ? SavedStartSeam() : Bafer_Primeni.size(), false);
    Obraboti_Bafer(QString());
    // This start's seam lies where the buffer ends when the port opens.
    seam::Started(-1, headRejected);
    MarkStartSeam();
}

void AddForTerminal(const QString &part) {
    Tekst_za_Terminal += part;
    if (Tekst_za_Terminal.size() > TerminalBoundary) Tekst_za_Terminal.remove(0, Tekst_za_Terminal.size() - TerminalBoundary);
}

} // namespace sentrel
