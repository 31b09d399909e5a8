/*
 * Keeps one shared, modeless yes/no window for deleting a call, with the caller's side that waits
 * on it. Instance makes the window on first use, and again if it was destroyed. ConfirmDeletion
 * loads the window's texts once, puts the call's text in Label3 and shows the window. It then runs
 * the event loop until a button or Esc sets Tag and hides the window, and reads the answer from
 * Tag. DescribeCall builds that text from a call's fields.
 */
#include "desktop/shell/form18.h"

#include "desktop/shell/pictures.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QApplication>
#include <QPalette>

namespace kolvex {

namespace {
// A QPointer turns null when the window is destroyed, so Instance then makes a new one instead of
// returning a dangling pointer.
QPointer<Form18> unique;
}

Form18::Form18(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form18"));
    setFixedSize(platform::twips(5400), platform::twips(2400));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    QPalette p = Frame1->palette();
    // The frame takes the palette's Base colour as its background, which sets the question area
    // apart from the button strip below it.
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    Frame1->setPalette(p);
    platform::Place(Frame1, 0, 0, 5400, 1560);
    Image1 = new QLabel(Frame1);
    platform::Place(Image1, 240, 240, 480, 480);
    Image1->setPixmap(LoginPicture(Image1->width()));
    Label2 = new QLabel(Frame1);
    platform::Place(Label2, 960, 150, 4320, 450);
    Label1 = new QLabel(Frame1);
    platform::Place(Label1, 960, 630, 4320, 450);
    Label3 = new QLabel(Frame1);
    platform::Place(Label3, 960, 1110, 4320, 375);
    for (QLabel *l : {Label1, Label2, Label3}) l->setWordWrap(true);
    OKButton = new QPushButton(this);
    platform::Place(OKButton, 1320, 1800, 1320, 420);
    CancelButton = new QPushButton(this);
    platform::Place(CancelButton, 2760, 1800, 1320, 420);
    OKButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    setTabOrder(CancelButton, OKButton);
    connect(OKButton, &QPushButton::clicked, this,
            platform::EventProcedure("Form18_OKButton_Click", this, &Form18::OKButton_Click));
    connect(CancelButton, &QPushButton::clicked, this,
            platform::EventProcedure("Form18_CancelButton_Click", this, &Form18::CancelButton_Click));
}

void Form18::Form_Load() {
    using kvshared::Citaj_Poraka;
    setWindowTitle(Citaj_Poraka(520));
    Label2->setText(Citaj_Poraka(521));
    Label1->setText(Citaj_Poraka(522));
    OKButton->setText(Citaj_Poraka(523));
    CancelButton->setText(Citaj_Poraka(524));
    kvshared::SetLanguageFont({Label1, Label2, Label3, OKButton, CancelButton});
    kvshared::SetRegularWeight({Label1, Label2, Label3});
    kvshared::SetLanguageBold({OKButton, CancelButton});
    // Marks the texts as set, so ConfirmDeletion runs Form_Load only for the first question.
    loaded_ = true;
}

void Form18::OKButton_Click() {
    Tag = QStringLiteral("1");
    // Hidden rather than closed: the one instance keeps its texts, and the wait in ConfirmDeletion
    // ends once the window is no longer visible.
    hide();
}

void Form18::CancelButton_Click() {
    Tag = QStringLiteral("0");
    hide();
}

Form18 *Form18::Instance() {
    if (!unique) unique = new Form18;
    return unique;
}

bool ConfirmDeletion(QWidget *caller, const QString &call) {
    // A guarded pointer shows whether the caller is deleted while the question waits.
    QPointer<QWidget> callerWidget(caller);
    Form18 *f = Form18::Instance();
    // One question at a time: a second one (another window's Delete while
    // the first waits) would put its call in place of the first and hand its
    // answer to both.
    if (f->isVisible()) {
        platform::MsgBox(kvshared::Citaj_Poraka(190));
        return false;
    }
    if (!f->Loaded()) f->Form_Load();
    QPointer<Form18> form(f);
    // Taken before showing: a caller already hidden when it asks is not treated as closed, only
    // one that was shown and then hid.
    const bool callerShown = caller && caller->isVisible();
    f->Label3->setText(call);
    f->show();
    f->raise();
    f->activateWindow();
    while (form && form->isVisible()) {
        if (caller && (!callerWidget || (callerShown && !callerWidget->isVisible()))) {
            // The caller went or was closed while it waited: no, and nothing
            // left on screen.
            form->Tag = QStringLiteral("0");
            form->hide();
            return false;
        }
        // Blocking until more events arrive keeps the wait from spinning.
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // A window destroyed during the wait counts as "no".
    return form && form->Tag == QLatin1String("1");
}

QString DescribeCall(dao::Recordset &rs) {
    QStringList parts;
    for (const char *fieldText : {"Data", "Vreme", "Izvor", "Dialed"}) {
        // Each field is formatted with no format string and trimmed. Empty ones are left out, so a
        // call with only a date and a number reads "<date> <number>".
        const QString t = platform::Format(rs.Value(QLatin1String(fieldText)), QString()).trimmed();
        if (!t.isEmpty()) parts << t;
    }
    return parts.join(u' ');
}

} // namespace kolvex
