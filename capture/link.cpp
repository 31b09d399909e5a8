#include "capture/link.h"

#include "capture/debuglog.h"
#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "platform/clock.h"
#include "platform/errors.h"

#include <algorithm>

namespace sentrel {

namespace {

// Before the first record after a start: lines that begin none are rests
// of a line cut off before it, kept in REJECTED.TXT rather than dropped by
// the masks. Line ends alone (the LF of a CR LF cut apart) are left as
// they are. Only the lines from `first` on came after the start.
void keepRestsOfCutLines(std::vector<std::pair<QString, QDateTime>> &lines, size_t first) {
    auto it = lines.begin() + qsizetype(std::min(first, lines.size()));
    const auto from = it;
    for (; it != lines.end(); ++it) {
        if (BeginsRecord(it->first)) {
            AwaitingRecord = false;
            break;
        }
        QString text = it->first;
        text.removeIf([](QChar c) { return c == QChar('\n') || c == QChar('\r'); });
        // A text REJECTED.TXT cannot take goes on as a line.
        if (!text.isEmpty() && KeepRejected(it->first, it->second, QStringLiteral("The text came before the first record after the start.")))
            it->first.clear();
    }
    lines.erase(std::remove_if(from, it, [](const auto &l) { return l.first.isEmpty(); }), it);
}

// Whether a text holds nothing but control characters and blanks.
bool Blank(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32 || c.unicode() == 127; });
}

// Where the first record begins in a text (control text before it left
// aside), -1 when none does.
qsizetype firstRecordStart(const QString &text) {
    for (qsizetype p = 0; p < text.size(); ++p)
        if (BeginsRecord(text.mid(p))) return p;
    return -1;
}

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
    // The lines from this index on came after the start (see AwaitingRecord).
    size_t afterStart = AwaitingRecord && ReopenSeam < 0 ? 0 : SIZE_MAX;
    // A piece that cannot be a row: kept in REJECTED.TXT as it came, or,
    // when that file cannot take it, handed on as a line.
    auto keepAside = [&](const QString &piece, const QString &why) {
        if (!Blank(piece) && !KeepRejected(piece, received, why)) lines.emplace_back(piece, received);
    };
    qsizetype from = 0;
    while (from < Bafer_Primeni.size()) {
        qsizetype lineEnd = Bafer_Primeni.indexOf(QChar('\n'), from);
        if (lineEnd < 0) lineEnd = Bafer_Primeni.indexOf(QChar('\r'), from);
        if (lineEnd < 0) {
            if (Bafer_Primeni.size() - from <= BufferBoundary) break;
            // No line end in sight: what has come is kept as one line.
            lineEnd = Bafer_Primeni.size() - 1;
            ReopenSeam = -1;
        }
        if (ReopenSeam >= 0 && ReopenSeam <= from) {
            // The opening came between two lines.
            ReopenSeam = -1;
            if (AwaitingRecord) afterStart = std::min(afterStart, lines.size());
        }
        if (ReopenSeam > from && ReopenSeam <= lineEnd) {
            const qsizetype seam = ReopenSeam;
            ReopenSeam = -1;
            const QString head = Bafer_Primeni.mid(from, seam - from);
            const QString rest = Bafer_Primeni.mid(seam, lineEnd + 1 - seam);
            if (AwaitingRecord && !Blank(head)) {
                // The line runs over a start. Whether the exchange kept the
                // rest of its line or printed on to nobody cannot be told by
                // the bytes: the two are one line only when together they
                // are exactly one record. Otherwise both are kept aside, and
                // a record that begins inside what came is a line of its own.
                afterStart = std::min(afterStart, lines.size());
                if (IsWholeRecord(head + rest)) {
                    lines.emplace_back(head + rest, received);
                    AwaitingRecord = false;
                    from = lineEnd + 1;
                    continue;
                }
                keepAside(head, QStringLiteral("The line was cut off before its end."));
                const qsizetype record = firstRecordStart(rest);
                keepAside(rest.left(record < 0 ? rest.size() : record),
                          QStringLiteral("The text came after a start, without the head of its line."));
                from = record < 0 ? lineEnd + 1 : seam + record;
                continue;
            }
            // The line runs over an opening of the port. When the bytes read
            // after it begin a record, the device was lost in the middle of
            // a line: the part before is a line of its own (what the loss
            // cut off never comes) and the record starts a new one.
            // Otherwise the bytes go on where they stopped.
            if (AwaitingRecord) {
                afterStart = std::min(afterStart, lines.size()); // only control text before the start
            } else if (BeginsRecord(rest)) {
                lines.emplace_back(head, received);
                from = seam;
                continue;
            }
        }
        lines.emplace_back(Bafer_Primeni.mid(from, lineEnd + 1 - from), received);
        from = lineEnd + 1;
    }
    if (AwaitingRecord && afterStart != SIZE_MAX) keepRestsOfCutLines(lines, afterStart);
    Bafer_Zafaten = true;
    Bafer_Primeni.remove(0, from);
    Bafer_Zafaten = false;
    if (ReopenSeam >= 0) ReopenSeam = ReopenSeam > from ? ReopenSeam - from : -1;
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
    RejectCutHead();
    Bafer_Primeni = SavedTail();
    // Whole lines the last run read and did not cut (it waited for the
    // call database, or was killed first) are lines now, not when the next
    // bytes come: everything there came before this start.
    AwaitingRecord = true;
    ReopenSeam = SavedStartSeam() >= 0 ? SavedStartSeam() : Bafer_Primeni.size();
    Obraboti_Bafer(QString());
    ReopenSeam = -1;
    AwaitingRecord = true;
    MarkStartSeam();
}

void AddForTerminal(const QString &part) {
    Tekst_za_Terminal += part;
    if (Tekst_za_Terminal.size() > TerminalBoundary) Tekst_za_Terminal.remove(0, Tekst_za_Terminal.size() - TerminalBoundary);
}

} // namespace sentrel
