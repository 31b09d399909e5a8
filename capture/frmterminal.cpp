#include "capture/frmterminal.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/globals.h"
#include "capture/mainwindow.h"
#include "platform/comm.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/keypreview.h"
#include "shared/catalogue.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

namespace sentrel {

namespace {

// What one ShowData does to the box's text: characters cut from its front,
// whether its last character is replaced, and the text added.
struct Edited {
    qsizetype truncated = 0;
    bool chosenItem = false;
    QString added;
};

Edited apply(QString &Term, QString Data) {
    Edited iz;
    if (Term.size() > TerminalBoundary) {
        iz.truncated = Term.size() - TerminalBoundary;
        Term.remove(0, iz.truncated);
    }
    if (Data.size() > TerminalBoundary) Data = Data.right(TerminalBoundary);
    // Backspaces, first to last: one erases the character before it in Data;
    // with nothing before it, it selects the box's last character (the same
    // one for every such backspace).
    QString d;
    d.reserve(Data.size());
    for (QChar c : Data) {
        if (c != QChar(8)) d += c;
        else if (!d.isEmpty()) d.chop(1);
        else if (!Term.isEmpty()) iz.chosenItem = true;
    }
    d.remove(QChar(10));
    d.replace(QChar(13), QStringLiteral("\r\n"));
    if (iz.chosenItem) Term.chop(1);
    Term += d;
    iz.added = d;
    return iz;
}

// The box shows its text without carriage returns: CR LF is one line break.
qsizetype shown(const QString &s) { return s.size() - s.count(QChar(13)); }

} // namespace

void ShowData(QString &Term, QString Data) { apply(Term, std::move(Data)); }

frmTerminal::frmTerminal(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(platform::twips(9000), platform::twips(6000));

    Frame1 = new QGroupBox(this);
    platform::Place(Frame1, 45, 45, 4800, 1410);
    Label33 = new QLabel(Frame1);
    platform::Place(Label33, 120, 135, 4500, 240);
    const auto red = [this](QLabel *&title, QLabel *&valueLabel, int top) {
        title = new QLabel(Frame1);
        platform::Place(title, 120, top, 1800, 240);
        valueLabel = new QLabel(QStringLiteral("0"), Frame1);
        platform::Place(valueLabel, 1980, top, 900, 240);
    };
    red(Label23, Label22, 390);
    red(Label25, Label24, 630);
    Label30 = new QLabel(Frame1);
    platform::Place(Label30, 2940, 630, 1500, 240);
    red(Label27, Label26, 870);
    red(Label29, Label28, 1110);

    chkReceive = new QCheckBox(this);
    platform::Place(chkReceive, 5040, 240, 285, 255);
    lblReceive = new QLabel(this);
    platform::Place(lblReceive, 5370, 240, 3500, 255);
    chkSend = new QCheckBox(this);
    platform::Place(chkSend, 5040, 600, 285, 255);
    lblSend = new QLabel(this);
    platform::Place(lblSend, 5370, 600, 3500, 255);

    txtTerminal = new QPlainTextEdit(this);
    platform::Place(txtTerminal, 45, 1500, 8900, 4430);
    txtTerminal->setReadOnly(true);
    txtTerminal->setUndoRedoEnabled(false);
    txtTerminal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    txtTerminal->setFont(courier);

    Timer1 = new QTimer(this);
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &frmTerminal::Timer1_Timer);

    // Every character typed reaches the window before its controls, and
    // goes no further; the labels take clicks.
    auto *keys = new platform::KeyPreview(this);
    keys->KeyPress = [this](int &keyAscii) { Form_KeyPress(keyAscii); };
    for (QLabel *l : {lblReceive, lblSend}) l->installEventFilter(this);

    Form_Load();
    Timer1->start();
}

void frmTerminal::Form_Load() {
    setWindowTitle(QStringLiteral("Orvel Kolvex Sentrel Terminal"));
    lblReceive->setText(Citaj_Poraka(121));
    lblSend->setText(Citaj_Poraka(120));
    Label33->setText(Citaj_Poraka(60));
    Label23->setText(Citaj_Poraka(62));
    Label25->setText(Citaj_Poraka(63));
    Label30->setText(Citaj_Poraka(64));
    Label27->setText(Citaj_Poraka(65));
    Label29->setText(Citaj_Poraka(66));
    chkReceive->setChecked(true);
    chkSend->setChecked(false);
    kvshared::SetLanguageFont({Label33}, false);
    kvshared::SetLanguageFont({Label23, Label25, Label30, Label27, Label29, lblSend, lblReceive});
    // The port values as the main window shows them.
    if (form1) {
        const QStringList port = form1->PortValues();
        QLabel *const labels[] = {Label22, Label24, Label26, Label28};
        for (int i = 0; i < 4 && i < port.size(); ++i) labels[i]->setText(port[i]);
    }
}

bool frmTerminal::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(e);
}

void frmTerminal::Form_Activate() { txtTerminal->setFocus(); }

void frmTerminal::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void frmTerminal::Form_Resize() {
    const int widthValue = platform::toTwips(width()) - 100;
    const int heightValue = platform::toTwips(height()) - 1570;
    if (widthValue > 0) txtTerminal->resize(platform::twips(widthValue), txtTerminal->height());
    if (heightValue > 0) txtTerminal->resize(txtTerminal->width(), platform::twips(heightValue));
}

bool frmTerminal::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (watched == lblReceive) lblReceive_Click();
        else if (watched == lblSend) lblSend_Click();
    }
    return QWidget::eventFilter(watched, e);
}

void frmTerminal::Form_KeyPress(int &KeyAscii) {
    // A closed port (recording switched off) or no main window: the key is
    // reported, and neither sent nor shown.
    try {
        if (!form1) platform::Raise(platform::comPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
        form1->SendToExchange(KeyAscii == 13 ? QStringLiteral("\r\n") : QString(QChar(KeyAscii)));
        if (chkSend->isChecked()) ShowData(QString(QChar(KeyAscii)));
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("frmTerminal.Form_KeyPress"), e.Number, e.Description);
        platform::MsgBox(platform::ErrorReport(QStringLiteral("frmTerminal.Form_KeyPress"), e));
    }
    // The key never reaches the text box.
    KeyAscii = 0;
}

void frmTerminal::ShowData(const QString &Data) {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("frmTerminal.Show_Data"), e.Number, e.Description);
        platform::MsgBox(platform::ErrorReport(QStringLiteral("frmTerminal.Show_Data"), e));
    });
    on([&] {
        // The same change on the box's text and on what it shows.
        const QString before = text_;
        const Edited iz = apply(text_, Data);
        QTextCursor c(txtTerminal->document());
        c.beginEditBlock();
        if (iz.truncated > 0) {
            c.setPosition(0);
            c.setPosition(int(shown(before.left(iz.truncated))), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.movePosition(QTextCursor::End);
        // The replaced last character; a carriage return shows as nothing.
        if (iz.chosenItem && before.at(before.size() - 1) != QChar(13)) c.deletePreviousChar();
        QString display = iz.added;
        c.insertText(display.remove(QChar(13)));
        c.endEditBlock();
        txtTerminal->moveCursor(QTextCursor::End);
        txtTerminal->ensureCursorVisible();
    });
}

void frmTerminal::lblReceive_Click() { chkReceive->setChecked(!chkReceive->isChecked()); }

void frmTerminal::lblSend_Click() { chkSend->setChecked(!chkSend->isChecked()); }

void frmTerminal::Timer1_Timer() {
    platform::ResumeNext on([](const platform::RuntimeError &) {});
    if (!chkReceive->isChecked()) {
        // What arrives while the box is off is dropped, not shown later.
        on([] { Tekst_za_Terminal.clear(); });
    } else if (!Tekst_za_Terminal.isEmpty()) {
        const QString copy = Tekst_za_Terminal;
        on([&] { ShowData(copy); });
        on([&] { Tekst_za_Terminal.remove(0, copy.size()); });
    }
    on([] { platform::DoEvents(); });
}

frmTerminal *ShowFrmTerminal() {
    QPointer<QWidget> &window = state().terminalWindow;
    if (!window) {
        window = new frmTerminal;
        // In the middle of the screen's free area, whole: left to the window
        // manager, it went where there was room beside the service's window,
        // down to the screen's edge.
        platform::CentreOnScreen(window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return static_cast<frmTerminal *>(window.data());
}

} // namespace sentrel
