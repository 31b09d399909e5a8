#include "capture/izlez.h"

#include "capture/authorize.h"
#include "capture/config.h"
#include "capture/stop.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QEvent>
#include <QPointer>
#include <QStyle>

namespace sentrel {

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
    // OK is the default button: a focused button takes Enter itself,
    // elsewhere Enter is OK (keyPressEvent). There is no cancel button: Esc
    // does nothing.
    MakeLogin(this, 1245);
    OKButton->setDefault(true);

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

void Izlez::keyPressEvent(QKeyEvent *e) {
    if (!LoginKey(this, e, false)) QWidget::keyPressEvent(e);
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
        // Lines held in memory that nothing can take now hold the stop back.
        if (!ReadyToStop()) {
            if (self) close();
            return;
        }
        WriteAuthorization(QChar('*'), QStringLiteral("Orvel Sentrel was terminated on "), a.user);
        StopService(ReportError(QStringLiteral("Izlez_Command1_Click")));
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
