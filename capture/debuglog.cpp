#include "capture/debuglog.h"

#include "capture/globals.h"
#include "platform/format.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include <QDateTime>
#include <QFile>

namespace sentrel {

namespace {

QString now() {
    const QDateTime t = platform::Now();
    return platform::FormatShortDate(t.date()) + ' ' + platform::FormatLongTime(t.time());
}

} // namespace

bool Debug_Vklucen() { return Debug_Mod == QLatin1String("1"); }

bool Zapisi_Tekst(const QString &tekst) {
    if (!Debug_Vklucen()) return true;
    // In the current folder, as the file has always been.
    QFile f(QStringLiteral("LOG.TXT"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = tekst.toUtf8();
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void Zapisi_Greska(const QString &procedura, long broj, const QString &opis) {
    Zapisi_Tekst("\r\n* ERROR *  " + now() + ". " + platform::ErrorReport(procedura, broj, opis, platform::ReportForm::Comma) + "\r\n");
}

void Zapisi_Info(const QString &procedura, const QString &tekst) {
    Zapisi_Tekst("\r\n* INFO *  " + now() + ". " + procedura + ". " + tekst + "\r\n");
}

void Zapisi_Pocetok() {
    const QDateTime t = platform::Now();
    const QString stars(57, QChar('*'));
    Zapisi_Tekst("\r\n" + stars + "\r\nOrvel Sentrel was started on " + platform::FormatShortDate(t.date()) + ", " +
                 platform::FormatLongTime(t.time()) + "\r\n" + stars + "\r\n");
}

} // namespace sentrel
