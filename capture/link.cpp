#include "capture/link.h"

#include "capture/debuglog.h"
#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/record.h"
#include "platform/clock.h"
#include "platform/errors.h"

#include <algorithm>

namespace sentrel {

namespace {

// Whether text read after the port was opened again begins a record of the
// profile: its field A, cut as the profile cuts a line, is a valid date.
bool BeginsRecord(const QString &text) {
    const QString date = CutFields(text).A;
    if (!CheckDate(date, Date_Format)) return false;
    try {
        DateFromField(date, Date_Format);
        return true;
    } catch (const platform::RuntimeError &) {
        return false; // its parts name no day
    }
}

// Before the first record after a start: lines that begin none are rests
// of a line cut off before it, kept in REJECTED.TXT rather than dropped by
// the masks. Line ends alone (the LF of a CR LF cut apart) are left as
// they are.
void keepRestsOfCutLines(std::vector<std::pair<QString, QDateTime>> &lines) {
    auto it = lines.begin();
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
    lines.erase(std::remove_if(lines.begin(), it, [](const auto &l) { return l.first.isEmpty(); }), it);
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
        if (ReopenSeam > from && ReopenSeam <= lineEnd) {
            // The line runs over an opening of the port. When the bytes read
            // after it begin a record, the device was lost in the middle of
            // a line: the part before is a line of its own (what the loss
            // cut off never comes) and the record starts a new one.
            // Otherwise the bytes go on where they stopped.
            const qsizetype seam = ReopenSeam;
            ReopenSeam = -1;
            if (BeginsRecord(Bafer_Primeni.mid(seam, lineEnd + 1 - seam))) {
                lines.emplace_back(Bafer_Primeni.mid(from, seam - from), received);
                from = seam;
                continue;
            }
        }
        lines.emplace_back(Bafer_Primeni.mid(from, lineEnd + 1 - from), received);
        from = lineEnd + 1;
    }
    if (AwaitingRecord) keepRestsOfCutLines(lines);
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

void AddForTerminal(const QString &part) {
    Tekst_za_Terminal += part;
    if (Tekst_za_Terminal.size() > TerminalBoundary) Tekst_za_Terminal.remove(0, Tekst_za_Terminal.size() - TerminalBoundary);
}

} // namespace sentrel
