#include "desktop/calls/form13.h"

#include "desktop/callmodel/querybuilder.h"
#include "desktop/calls/callview.h"
#include "desktop/common/callgrid.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/common/users.h"
#include "platform/boundgrid.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/keypreview.h"
#include "platform/keys.h"
#include "shared/catalogue.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kolvex {

namespace {
QPointer<Form13> unique;

// A text condition: the field starts with the typed text (quotes doubled,
// "*" and "?" keep their meaning).
QString start(const char *fieldText, const QString &textValue) {
    return QStringLiteral("[%1] like ").arg(QLatin1String(fieldText)) + Quotes(textValue + u'*');
}
} // namespace

Form13::Form13(MainWindow *mainWindow, QWidget *parent) : QDialog(parent), main_(mainWindow) {
    setObjectName(QStringLiteral("Form13"));
    setFixedSize(platform::twips(5400), platform::twips(3720));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    platform::Place(Frame1, 120, 120, 5160, 2880);
    Label6 = new QLabel(Frame1);
    Label6->setObjectName(QStringLiteral("Label6"));
    platform::Place(Label6, 120, 60, 4920, 315);
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
    QLineEdit **boxes[] = {&Text1, &Text2, &Text3, &Text4, &Text5};
    for (int i = 0; i < 5; ++i) {
        const int top = 540 + i * 460;
        QLabel *l = *labels[i] = new QLabel(Frame1);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        platform::Place(l, 240, top + 30, 2040, 315);
        QLineEdit *t = *boxes[i] = new QLineEdit(Frame1);
        t->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        platform::Place(t, 2400, top, 2520, 375);
        l->setBuddy(t);
    }
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    platform::Place(Command1, 960, 3150, 1680, 420);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    platform::Place(Command2, 2760, 3150, 1680, 420);
    Command1->setDefault(true);
    Command2->setAutoDefault(false);
    // The window sees the keys before its controls, whichever has the focus.
    auto *keys = new platform::KeyPreview(this);
    keys->KeyDown = [this](int &keyCode, int shift) {
        const int code = keyCode;
        platform::RunEventProcedure(QStringLiteral("Form13_Form_KeyDown"), [&] { Form_KeyDown(code, shift); });
    };
    keys->KeyUp = [this](int &keyCode, int shift) {
        const int code = keyCode;
        platform::RunEventProcedure(QStringLiteral("Form13_Form_KeyUp"), [&] { Form_KeyUp(code, shift); });
    };
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form13_Command1_Click", this, &Form13::Command1_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form13_Command2_Click", this, &Form13::Command2_Click));
}

Form13 *Form13::Instance() { return unique; }

Form13 *Form13::ShowWindow(MainWindow *mainWindow) {
    if (!unique) {
        unique = new Form13(mainWindow, mainWindow);
        unique->Form_Load();
    }
    Form13 *f = unique;
    f->show();
    f->raise();
    f->activateWindow();
    // Where no window manager activates it, it still takes its target now.
    f->Form_Activate();
    return f;
}

void Form13::Form_Load() {
    using kvshared::Citaj_Poraka;
    platform::CentreOnScreen(this);
    setWindowTitle(Citaj_Poraka(150));
    Label6->setText(Citaj_Poraka(151));
    QLabel *labels[] = {Label1, Label2, Label3, Label4, Label5};
    for (int i = 0; i < 5; ++i) labels[i]->setText(Citaj_Poraka(152 + i));
    Command1->setText(Citaj_Poraka(157));
    Command2->setText(Citaj_Poraka(158));
    applyLanguageFont();
}

void Form13::applyLanguageFont() {
    // The heading and the buttons take the language font whole; the field
    // labels keep their designed weight.
    kvshared::SetLanguageFont({Label1, Label2, Label3, Label4, Label5, Label6, Command1, Command2});
    kvshared::SetLanguageBold({Label6, Command1, Command2});
}

void Form13::Form_Activate() {
    QMdiSubWindow *child = main_ ? main_->CurrentChild() : nullptr;
    Target = child ? child->widget() : nullptr;
}

void Form13::Form_KeyDown(int KeyCode, int /*Shift*/) {
    if (KeyCode == platform::vbKeyControl) Command1->setText(kvshared::Citaj_Poraka(159));
}

void Form13::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode == platform::vbKeyControl) Command1->setText(kvshared::Citaj_Poraka(157));
}

QString Form13::Criterion() const {
    QStringList conditions;
    if (!Text1->text().isEmpty()) {
        // Read in the regional short date form's order; no date, no condition.
        if (const auto dayValue = platform::ShortDateValue(Text1->text()))
            conditions << QStringLiteral("[Data]=#") + DayText(*dayValue) + u'#';
    }
    if (!Text2->text().isEmpty()) conditions << start("Izvor", Text2->text());
    if (!Text3->text().isEmpty()) conditions << start("Destinacija", Text3->text());
    if (!Text4->text().isEmpty()) conditions << start("Dialed", Text4->text());
    if (!Text5->text().isEmpty()) conditions << QStringLiteral("[Traenje]=") + platform::PlainNumber(platform::Val(Text5->text()));
    return conditions.join(QStringLiteral(" and "));
}

namespace {

// Where find next goes on from: the call the grid highlighted and the one
// after it, as the user saw them before the list was read again.
struct FindPlace {
    CallPlace highlighted;
    qint64 next = 0;
};

// The first match at or after a row of the full result; none past its end.
void findFrom(dao::Recordset &rs, const QString &criterion, long row) {
    if (row <= 0) {
        rs.FindFirst(criterion);
        return;
    }
    rs.MoveLast();
    if (row - 1 < rs.AbsolutePosition()) rs.setAbsolutePosition(row - 1);
    rs.FindNext(criterion);
}

// The first match after the highlighted call's place in the full result,
// which runs in the grid's order: after the call itself where the result
// still holds it; where it went, from the call that followed it, else from
// the row that took its place. Without a highlighted row, from the first.
void findNext(dao::Recordset &rs, const QString &criterion, const FindPlace &place) {
    const CallPlace &seen = place.highlighted;
    if (seen.position < 0 || (rs.BOF() && rs.Eof())) {
        rs.FindFirst(criterion);
        return;
    }
    if (RowOfCall(rs, seen) >= 0) {
        rs.FindNext(criterion);
        return;
    }
    // The call that followed it takes its row, unless rows before it went
    // or came too.
    const long next = RowOfCall(rs, {seen.position, place.next});
    findFrom(rs, criterion, next >= 0 ? next : seen.position);
}

} // namespace

void Form13::Command1_Click() {
    QPointer<Form13> self(this);
    platform::ReportAndReturn(
        [&] {
            const QString criterion = Criterion();
            QPointer<QWidget> target = Target;
            // The target's grid over its rows (a call list, the interactive
            // view), and the call it highlights as the user sees it.
            auto *grid = target ? target->findChild<platform::DBGrid *>(QStringLiteral("DBGrid1"), Qt::FindDirectChildrenOnly)
                                : nullptr;
            FindPlace place;
            if (grid) {
                place.highlighted = HighlightedCall(*grid);
                if (place.highlighted.position >= 0) place.next = CallInRow(*grid, place.highlighted.position + 1);
            }
            // The list as the file holds it now.
            if (auto *view = qobject_cast<CallView *>(target.data()); view && !criterion.isEmpty()) view->BringUpToDate();
            if (!self || !target) return;
            auto *source = target ? target->findChild<platform::DataControl *>(QStringLiteral("Data2"), Qt::FindDirectChildrenOnly)
                               : nullptr;
            // No list to search (none active, or it went meanwhile).
            if (!source) return;
            dao::Recordset rs = source->Recordset();
            if (!rs.isValid()) return;
            auto *rowCount = target->findChild<platform::DataControl *>(QStringLiteral("Data1"), Qt::FindDirectChildrenOnly);
            if (!criterion.isEmpty()) {
                if (Command1->text() == kvshared::Citaj_Poraka(159)) rs.FindFirst(criterion);
                else findNext(rs, criterion, place);
                if (!rs.NoMatch() && grid && rowCount)
                    StandOnCall(*grid, {rs.AbsolutePosition(), rs.Value(QStringLiteral("Indeks")).toLongLong()});
            }
            if (rs.NoMatch()) platform::MsgBox(kvshared::Citaj_Poraka(160), platform::vbOKOnly);
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Form13_Command1_Click"), e); });
    if (!self) return;
    show();
    raise();
    activateWindow();
}

void Form13::Command2_Click() {
    // Unloaded: the typed texts go with it.
    hide();
    deleteLater();
}

bool Form13::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate)
        platform::RunEventProcedure(QStringLiteral("Form13_Form_Activate"), [&] { Form_Activate(); });
    return QDialog::event(e);
}

} // namespace kolvex
