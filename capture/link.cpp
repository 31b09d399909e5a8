#include "capture/link.h"

#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/record.h"
#include "platform/errors.h"
#include "platform/forms.h"

namespace sentrel {

namespace {

// Clears the flag whatever way the loop is left.
struct Aktivna {
    Aktivna() { Obrabotka_Aktivna = true; }
    ~Aktivna() { Obrabotka_Aktivna = false; }
};

void report(const QString &procedure, const platform::RuntimeError &e) {
    Zapisi_Greska(procedure, e.Number, e.Description);
    platform::MsgBox(procedure + ". Error number " + QString::number(e.Number) + ". " + e.Description);
}

} // namespace

void Obraboti_Bafer(const QString &del) {
    Bafer_Zafaten = true;
    Bafer_Primeni += del;
    Bafer_Zafaten = false;
    if (Obrabotka_Aktivna) return; // the running loop takes the new characters
    Aktivna guard;
    while (!Bafer_Primeni.isEmpty()) {
        int kraj = Bafer_Primeni.indexOf(QChar('\n'));
        if (kraj < 0) kraj = Bafer_Primeni.indexOf(QChar('\r'));
        if (kraj < 0) {
            if (Bafer_Primeni.size() <= Bafer_Granica) {
                platform::DoEvents();
                break;
            }
            // No line end in sight: what has come is kept as one line.
            kraj = Bafer_Primeni.size() - 1;
        }
        Bafer_Zafaten = true;
        const QString linija = Bafer_Primeni.left(kraj + 1);
        Bafer_Primeni.remove(0, kraj + 1);
        Bafer_Zafaten = false;
        // The log never stops the line on its way; its failure is told once.
        static bool logFailureTold = false;
        if (!Zapisi_Tekst(linija + "\r\n") && !logFailureTold) {
            logFailureTold = true;
            report(QStringLiteral("Obraboti_Bafer"), platform::RuntimeError(platform::errDeviceIO, platform::ErrorText(platform::errDeviceIO)));
        }
        try {
            Vnesi_nov_Zapis(linija);
        } catch (const platform::RuntimeError &e) {
            // The record procedure reports its own errors; anything that
            // still comes through is reported here and the loop goes on.
            report(QStringLiteral("Obraboti_Bafer"), e);
        }
        platform::DoEvents();
    }
}

void Dodadi_za_Terminal(const QString &del) {
    Tekst_za_Terminal += del;
    if (Tekst_za_Terminal.size() > Terminal_Granica) Tekst_za_Terminal.remove(0, Tekst_za_Terminal.size() - Terminal_Granica);
}

} // namespace sentrel
