#include "capture/frmlogin.h"

#include "capture/authorize.h"
#include "capture/config.h"
#include "capture/frmterminal.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>

namespace sentrel {

frmLogin::frmLogin(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(platform::twips(5400), platform::twips(1950));

    Image2 = new QLabel(this);
    platform::Place(Image2, 120, 120, 480, 480);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    // A focused button takes Enter itself; elsewhere Enter is OK and Esc is
    // Cancel (keyPressEvent).
    MakeLogin(this, 210);
    OKButton->setDefault(true);

    Form_Load();
    Timer1->start();
}

void frmLogin::Form_Load() {
    setWindowTitle(Citaj_Poraka(130));
    Label10->setText(Citaj_Poraka(85));
    Label11->setText(Citaj_Poraka(86));
    OKButton->setText(Citaj_Poraka(83));
    CancelButton->setText(Citaj_Poraka(84));
    kvshared::SetLanguageFont({Label10, Label11, Text16, Text1, OKButton, CancelButton});
    kvshared::SetLanguageBold({Label10, Label11, OKButton, CancelButton});
}

bool frmLogin::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(e);
}

void frmLogin::keyPressEvent(QKeyEvent *e) {
    if (!LoginKey(this, e, true)) QWidget::keyPressEvent(e);
}

void frmLogin::Form_Activate() { Text16->setFocus(); }

void frmLogin::OKButton_Click() {
    // One attempt per opening: the timer stops as the attempt begins, so it
    // cannot close the window under the attempt's boxes.
    Timer1->stop();
    QPointer<frmLogin> self(this);
    const Avtorizacija a = Authorize(Text16->text(), Text1->text(), QStringLiteral("frmLogin_OKButton_Click"));
    if (a.outcome == Avtorizacija::Allowed) {
        WriteAuthorization(QChar('-'), QStringLiteral("Terminal was shown on "), a.user);
        ShowFrmTerminal();
    } else {
        platform::MsgBox(Citaj_Poraka(a.outcome == Avtorizacija::Refused ? 87 : 131), platform::vbOKOnly, Citaj_Poraka(88));
    }
    // The user chooses the terminal item to retry. The window may have been
    // closed while the box was up.
    if (self) close();
}

void frmLogin::CancelButton_Click() { close(); }

void frmLogin::Timer1_Timer() { close(); }

} // namespace sentrel
