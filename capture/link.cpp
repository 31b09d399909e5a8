#include "capture/link.h"

#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/record.h"
#include "platform/clock.h"

namespace sentrel {

namespace {

// Clears the flag whatever way the loop is left.
struct Aktivna {
    Aktivna() { Obrabotka_Aktivna = true; }
    ~Aktivna() { Obrabotka_Aktivna = false; }
};

} // namespace

bool Obraboti_Bafer(const QString &del) {
    Bafer_Zafaten = true;
    Bafer_Primeni += del;
    Bafer_Zafaten = false;
    Aktivna guard;
    // Every complete line is cut off at once; the lines and the unfinished
    // rest go to the queue file together, with one sync, before anything
    // else happens to them.
    const QDateTime received = platform::Now();
    std::vector<std::pair<QString, QDateTime>> lines;
    qsizetype from = 0;
    while (from < Bafer_Primeni.size()) {
        qsizetype kraj = Bafer_Primeni.indexOf(QChar('\n'), from);
        if (kraj < 0) kraj = Bafer_Primeni.indexOf(QChar('\r'), from);
        if (kraj < 0) {
            if (Bafer_Primeni.size() - from <= Bafer_Granica) break;
            // No line end in sight: what has come is kept as one line.
            kraj = Bafer_Primeni.size() - 1;
        }
        lines.emplace_back(Bafer_Primeni.mid(from, kraj + 1 - from), received);
        from = kraj + 1;
    }
    Bafer_Zafaten = true;
    Bafer_Primeni.remove(0, from);
    Bafer_Zafaten = false;
    // The log never stops a line on its way; its failure is told once.
    for (const auto &line : lines) {
        if (!Zapisi_Tekst(line.first + "\r\n") && !state().logFailureTold) {
            state().logFailureTold = true;
            Notify(NoticeLog);
        }
    }
    return TakeLines(lines, &Bafer_Primeni);
}

void Dodadi_za_Terminal(const QString &del) {
    Tekst_za_Terminal += del;
    if (Tekst_za_Terminal.size() > Terminal_Granica) Tekst_za_Terminal.remove(0, Tekst_za_Terminal.size() - Terminal_Granica);
}

} // namespace sentrel
