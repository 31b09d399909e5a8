/*
 * Appends one error entry to LOG.TXT in the current folder while state().Zapisuvaj_Log is on,
 * stamped with the current date and time and worded by platform::ErrorReport in its comma form.
 */
#include "shared/errlog.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/format.h"

#include <QFile>

namespace kvshared {

void Zapisi_Greska(const QString &procedure, long broj, const QString &description) {
    if (!state().Zapisuvaj_Log) return;
    const QDateTime now = platform::Now();
    const QString entry = "\r\n* ERROR *  " + platform::FormatShortDate(now.date()) + u' ' +
                          platform::FormatLongTime(now.time()) + ". " +
                          platform::ErrorReport(procedure, broj, description, platform::ReportForm::Comma) + "\r\n";
    QFile f(QStringLiteral("LOG.TXT"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) platform::Raise(platform::errPathFileAccess);
    const QByteArray bytes = entry.toUtf8();
    // A write shorter than the entry raises a device error rather than passing silently.
    if (f.write(bytes) != bytes.size()) platform::Raise(platform::errDeviceIO);
}

} // namespace kvshared
