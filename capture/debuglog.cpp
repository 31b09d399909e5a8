/*
 * Builds the debug log's entries (error, info, start banner) and appends each one through
 * `WriteText`. Each entry carries the current date and time in the platform's short-date and
 * long-time formats. When debug mode is off, nothing is written.
 */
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

// Only the exact text "1" turns debug mode on; "01" or "1 " do not.
bool DebugEnabled() { return Debug_Mod == QLatin1String("1"); }

bool WriteText(const QString &textValue) {
    // Counts as success, because there is nothing to write.
    if (!DebugEnabled()) return true;
    // In the current folder, as the file has always been.
    QFile f(QStringLiteral("LOG.TXT"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = textValue.toUtf8();
    // The error is also checked after closing, because a failed flush on close shows only there.
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void Zapisi_Greska(const QString &procedure, long broj, const QString &description) {
    WriteText("\r\n* ERROR *  " + now() + ". " + platform::ErrorReport(procedure, broj, description, platform::ReportForm::Comma) + "\r\n");
}

void Zapisi_Info(const QString &procedure, const QString &textValue) {
    WriteText("\r\n* INFO *  " + now() + ". " + procedure + ". " + textValue + "\r\n");
}

void WriteStartEntry() {
    const QDateTime t = platform::Now();
    // The same 57-character width as the authorisation block's lines.
    const QString stars(57, QChar('*'));
    WriteText("\r\n" + stars + "\r\nOrvel Sentrel was started on " + platform::FormatShortDate(t.date()) + ", " +
              platform::FormatLongTime(t.time()) + "\r\n" + stars + "\r\n");
}

} // namespace sentrel
