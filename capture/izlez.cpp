#include "capture/izlez.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/form1.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/record.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/program.h"
#include "shared/catalogue.h"
#include "shared/credentials.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QStyle>

namespace sentrel {

namespace {

// The report of a run-time error in an authorisation's button.
platform::ResumeNext::Handler report(const QString &procedure) {
    return [procedure](const platform::RuntimeError &e) {
        platform::MsgBox(platform::ErrorReport(procedure, e, platform::ReportForm::NewLine));
    };
}

} // namespace

Avtorizacija Authorize(const QString &nameText, const QString &lozinka, const QString &procedure) {
    platform::ResumeNext on(report(procedure));
    dao::Database db;
    on([&] { db = Otvori_Baza_na_Razgovori(); });
    const kvshared::LoginName n = kvshared::CheckLogin(db, nameText, lozinka, report(procedure));
    on([&] {
        if (db.isValid()) db.Close();
    });

    Avtorizacija a;
    // The master login is named by its role: its name is a secret of the
    // installation and has no place in a readable log.
    a.user = n.Master ? QStringLiteral("master login") : n.Login;
    if (!n.Accepted) a.outcome = Avtorizacija::Refused;
    else if (!n.Master && n.Nivo < 5) a.outcome = Avtorizacija::LowLevel;
    else a.outcome = Avtorizacija::Allowed;
    return a;
}

void WriteAuthorization(QChar character, const QString &eventObject, const QString &user) {
    const QDateTime t = platform::Now();
    const QString lineText(57, character);
    const QString crlf = QStringLiteral("\r\n");
    WriteText(lineText + crlf + eventObject + platform::FormatShortDate(t.date()) + ", " + platform::FormatLongTime(t.time()) +
              crlf + "Authorization by user <" + user + ">" + crlf + lineText + crlf + crlf);
}

void StopService(const platform::ResumeNext::Handler &onError) {
    // Well within the 90 seconds a system shutdown waits.
    const QDeadlineTimer deadline(kStopSeconds * 1000);
    Izlez_Dozvolen = true;
    // The main window stops recording (every character received is read)
    // and removes its icon. Without a main window nothing holds the service
    // back; a failing close still ends it.
    bool cancelled = false;
    platform::ResumeNext on(onError);
    if (form1) on([&] { cancelled = form1->Zatvori(); });
    if (cancelled) return;
    // Every line read is stored before the end, also when the stop came
    // while a drain was yielding; what the database does not take in time
    // stays in the queue file.
    on([&] { StoreBeforeEnd(deadline); });
    platform::EndProgram(platform::ExitNormal);
}

void StopOnSignal(int signal) {
    const QString name = platform::SignalName(signal);
    Zapisi_Info(QStringLiteral("StopOnSignal"), "Orvel Sentrel is stopping on " + name + ".");
    // No box may hold a shutdown up: a failure of the stop is a notice.
    StopService([](const platform::RuntimeError &e) { Report(NoticeService, QStringLiteral("StopOnSignal"), e); });
}

Izlez::Izlez(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(platform::twips(5400), platform::twips(2760));

    Image1 = new QLabel(this);
    platform::Place(Image1, 120, 120, 480, 480);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Label1 = new QLabel(this);
    platform::Place(Label1, 720, 120, 4560, 495);
    Label1->setWordWrap(true);
    Label2 = new QLabel(this);
    platform::Place(Label2, 720, 660, 4560, 495);
    Label2->setWordWrap(true);
    // No default and no cancel button: Enter presses only a focused button,
    // Esc does nothing.
    MakeLogin(this, 1245);

    Form_Load();
    Timer1->start();
}

void Izlez::Form_Load() {
    setWindowTitle(Citaj_Poraka(80));
    Label1->setText(Citaj_Poraka(81));
    Label2->setText(Citaj_Poraka(82));
    OKButton->setText(Citaj_Poraka(83));
    CancelButton->setText(Citaj_Poraka(84));
    Label10->setText(Citaj_Poraka(85));
    Label11->setText(Citaj_Poraka(86));
    kvshared::SetLanguageFont({Label1, Label2, Label10, Label11, Text16, Text1, OKButton, CancelButton});
    kvshared::SetLanguageBold({Label1, Label2, Label10, Label11, OKButton, CancelButton});
}

bool Izlez::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(e);
}

void Izlez::Form_Activate() { Text16->setFocus(); }

void Izlez::OKButton_Click() {
    // After an attempt the window waits without a time limit: the timer
    // stops before the boxes of the attempt, so it cannot close the window
    // under them.
    Timer1->stop();
    QPointer<Izlez> self(this);
    const Avtorizacija a = Authorize(Text16->text(), Text1->text(), QStringLiteral("Izlez_Command1_Click"));
    if (a.outcome == Avtorizacija::Allowed) {
        WriteAuthorization(QChar('*'), QStringLiteral("Orvel Sentrel was terminated on "), a.user);
        StopService(report(QStringLiteral("Izlez_Command1_Click")));
    } else {
        platform::MsgBox(Citaj_Poraka(a.outcome == Avtorizacija::Refused ? 87 : 89), platform::vbOKOnly, Citaj_Poraka(88));
        // The window may have been closed while the box was up.
        if (!self) return;
        Text16->clear();
        Text1->clear();
        Text16->setFocus();
    }
}

void Izlez::CancelButton_Click() { close(); }

void Izlez::Timer1_Timer() { close(); }

} // namespace sentrel
