/*
 * Checks a typed name and password against the call database and writes the debug-log block of an
 * accepted authorisation. Every run-time error in these steps is shown in a box with the caller's
 * procedure name, and the steps after it still run.
 */
#include "capture/authorize.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "shared/credentials.h"

#include <QDateTime>

namespace sentrel {

// The lambda captures `procedure` by value, so it stays usable after the caller's string is gone.
platform::ResumeNext::Handler ReportError(const QString &procedure) {
    return [procedure](const platform::RuntimeError &e) {
        platform::MsgBox(platform::ErrorReport(procedure, e, platform::ReportForm::NewLine));
    };
}

Avtorizacija Authorize(const QString &nameText, const QString &lozinka, const QString &procedure) {
    platform::ResumeNext on(ReportError(procedure));
    dao::Database db;
    on([&] { db = Otvori_Baza_na_Razgovori(); });
    // The same error handler goes to the credential check, so its errors are reported under the
    // caller's procedure name too.
    const kvshared::LoginName n = kvshared::CheckLogin(db, nameText, lozinka, ReportError(procedure));
    on([&] {
        // Closing is skipped when the open failed and left an invalid object.
        if (db.isValid()) db.Close();
    });

    Avtorizacija a;
    // The master login is named by its role: its name is a secret of the
    // installation and has no place in a readable log.
    a.user = n.Master ? QStringLiteral("master login") : n.Login;
    // Refusal is tested first, and the master login skips the level test. For example, an accepted
    // non-master of level 3 gets LowLevel, and the master gets Allowed at any level.
    if (!n.Accepted) a.outcome = Avtorizacija::Refused;
    else if (!n.Master && n.Nivo < 5) a.outcome = Avtorizacija::LowLevel;
    else a.outcome = Avtorizacija::Allowed;
    return a;
}

void WriteAuthorization(QChar character, const QString &eventObject, const QString &user) {
    const QDateTime t = platform::Now();
    // The line is the character repeated 57 times.
    const QString lineText(57, character);
    const QString crlf = QStringLiteral("\r\n");
    WriteText(lineText + crlf + eventObject + platform::FormatShortDate(t.date()) + ", " + platform::FormatLongTime(t.time()) +
              crlf + "Authorization by user <" + user + ">" + crlf + lineText + crlf + crlf);
}

} // namespace sentrel
