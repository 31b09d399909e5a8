/*
 * Holds the administration gate Form8 and the call grid Form9 it opens. Command1_Click asks Skip
 * whether the entered name and password pass. On success the gate closes and a Form9 runs modally
 * within the same click; on failure a message shows and the gate closes too. Form9 binds Razgovori
 * to a grid whose Delete key goes through the event filter to DeleteRows, which holds a deletion
 * job while rows are removed.
 */
#include "desktop/shell/form8.h"

#include "desktop/common/jobs.h"
#include "desktop/shell/pictures.h"
#include "platform/forms.h"
#include "platform/viewwidths.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/credentials.h"
#include "shared/databases.h"
#include "shared/scramble.h"

#include <QKeyEvent>
#include <algorithm>
#include <limits>

namespace kolvex {

namespace {

// The declared sizes of the call table's extension and line, and of the
// dialled number.
constexpr int kSourceChars = 8, kDialledChars = 32;

// Maps a text to its scrambled form and returns an empty result when scrambling raises; Skip
// treats an empty result as no match.
QString encodeText(const QString &t) {
    try {
        return kvshared::encode(t);
    } catch (const platform::RuntimeError &) {
        return QString(); // no scrambled form: matches nothing
    }
}

} // namespace

Form8::Form8(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form8"));
    setFixedSize(platform::twips(4095), platform::twips(1725));
    Image1 = new QLabel(this);
    platform::Place(Image1, 120, 150, 480, 480);
    Image1->setPixmap(LoginPicture(Image1->width()));
    Label16 = new QLabel(this);
    platform::Place(Label16, 660, 180, 1560, 315);
    // No length limit is passed here, unlike the boxes of the password change window.
    Text16 = platform::LoginBox(this, platform::Echo::Plain);
    platform::Place(Text16, 2280, 150, 1695, 345);
    Label1 = new QLabel(this);
    platform::Place(Label1, 660, 660, 1560, 315);
    Text1 = platform::LoginBox(this, platform::Echo::Password);
    platform::Place(Text1, 2280, 630, 1695, 345);
    Command1 = new QPushButton(this);
    platform::Place(Command1, 1320, 1170, 1260, 420);
    // Enter presses Command1 from either box.
    Command1->setDefault(true);
    Command2 = new QPushButton(this);
    platform::Place(Command2, 2700, 1170, 1260, 420);
    Command2->setAutoDefault(false);
    setTabOrder(Text16, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form8_Command1_Click", this, &Form8::Command1_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form8_Command2_Click", this, &Form8::Command2_Click));
}

void Form8::Form_Load() {
    using kvshared::Citaj_Poraka;
    platform::CentreOnScreen(this);
    Label16->setText(Citaj_Poraka(90));
    Label1->setText(Citaj_Poraka(91));
    Command1->setText(Citaj_Poraka(92));
    Command2->setText(Citaj_Poraka(93));
    setWindowTitle(Citaj_Poraka(96));
    const QList<QWidget *> controls = findChildren<QWidget *>();
    kvshared::SetLanguageFont(controls);
    kvshared::SetRegularWeight(controls);
    kvshared::SetLanguageBold({Command1, Command2});
}

bool Form8::Skip(const QString &nameText, const QString &lozinka) {
    const QString ini = kvshared::state().Pateka_INI;
    // The master name as the gate asks it: a capital first letter, the rest
    // lower case ("Galin"; the login window takes "galin").
    const QString capitalFirst = nameText.left(1).toUpper() + nameText.mid(1).toLower();
    const QString codeName = encodeText(nameText);
    // The name passes either as the plain name, which must already be capitalised exactly like
    // capitalFirst and accepted by Master_Ime ("xYZ" becomes "Xyz" and fails), or as a scrambled
    // match of pozicija3.
    const bool nameOk = (!nameText.isEmpty() && nameText == capitalFirst && kvshared::Master_Ime(nameText)) ||
                       (!codeName.isEmpty() && codeName == kvshared::Citaj_INI(QStringLiteral("pozicija3"), ini,
                                                                            kvshared::KeyForm::Scrambled));
    if (!nameOk) return false;
    const QString codePassword = encodeText(lozinka);
    // The password is checked apart from the name, so either accepted name goes with either
    // accepted password.
    return (!codePassword.isEmpty() &&
            codePassword == kvshared::Citaj_INI(QStringLiteral("pozicija4"), ini, kvshared::KeyForm::Scrambled)) ||
           kvshared::Master_Lozinka(lozinka);
}

void Form8::Command1_Click() {
    const bool ok = Skip(Text16->text(), Text1->text());
    // The gate hides before either outcome, so the grid or the failure message shows alone.
    hide();
    if (ok) {
        done(Accepted);
        // The grid runs modally inside this click handler, after the gate has already been given
        // its Accepted result.
        Form9 grid;
        grid.Form_Load();
        grid.exec();
        return;
    }
    platform::MsgBox(kvshared::Citaj_Poraka(94), platform::vbOKOnly, kvshared::Citaj_Poraka(95));
    done(Rejected);
}

Form9::Form9(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form9"));
    setFixedSize(platform::twips(10305), platform::twips(5685));
    Data1 = new platform::DataControl(this);
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    platform::Place(DBGrid1, 0, 0, 10305, 5070);
    DBGrid1->setDataSource(Data1);
    DBGrid1->setAllowUpdate(false);
    DBGrid1->setAllowAddNew(false);
    DBGrid1->setAllowDelete(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Command2 = new QPushButton(this);
    // (10305 - 1545) / 2 = 4380 twips centres the button under the grid.
    platform::Place(Command2, (10305 - 1545) / 2, 5160, 1545, 405);
    Command2->setAutoDefault(false);
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form9_Command2_Click", this, &Form9::Command2_Click));
    DBGrid1->installEventFilter(this);
}

bool Form9::eventFilter(QObject *o, QEvent *e) {
    if (o == DBGrid1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
        platform::RunEventProcedure(QStringLiteral("Form9_DBGrid1_KeyDown"), [this] { DeleteRows(); });
        // Returning true keeps the grid from handling Delete itself.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Form9::DeleteRows() {
    // Calls are written: refused while a job reads or writes them.
    const JobHold job = BeginJob(Job::Deletion, this);
    // A refused job ends the deletion with nothing removed.
    if (!job) return;
    QList<int> rowCount;
    for (const QModelIndex &i : DBGrid1->selectionModel()->selectedRows()) rowCount << i.row();
    // With no selected row the current one, if any, is deleted; with neither, nothing happens.
    if (rowCount.isEmpty() && DBGrid1->currentIndex().isValid()) rowCount << DBGrid1->currentIndex().row();
    // Rows are deleted highest first, so removing one never shifts the rows still to go: rows 2
    // and 5 go as 5, then 2.
    std::sort(rowCount.begin(), rowCount.end(), std::greater<int>());
    for (int r : rowCount) {
        try {
            DBGrid1->boundModel()->deleteRow(r);
        } catch (const std::exception &e) {
            platform::ReportError(QStringLiteral("Form9_DBGrid1_Delete"), platform::ToRuntimeError(e));
            // The first refused row stops the rest; rows already deleted stay deleted.
            break;
        }
    }
}

void Form9::Form_Load() {
    using kvshared::Citaj_Poraka;
    // Every step is passed over when it fails (an unreadable database gives
    // an empty grid after the opener's own messages).
    platform::ResumeNext on([](const platform::RuntimeError &) {});
    on([&] { platform::CentreOnScreen(this); });
    on([&] {
        dao::Database db = kvshared::OpenCallDatabaseOrRaise();
        Data1->Database = db;
        // Eight columns are read; the steps below index only the columns the grid actually has.
        Data1->setRecordset(db.OpenRecordset(
            QStringLiteral("select Data, Vreme, Izvor, Destinacija, Dialed, Traenje, Tip, Cena from Razgovori"),
            dao::dbOpenDynaset));
    });
    on([&] {
        // Seven widths and captions 222 to 228 cover Data to Tip; Cena, the eighth column, gets
        // neither here.
        const int widths[7] = {1214, 1005, 794, 1214, 3420, 1005, 1110};
        for (int i = 0; i < 7 && i < DBGrid1->ColumnCount(); ++i) {
            DBGrid1->Columns(i).setWidth(widths[i]);
            DBGrid1->Columns(i).setCaption(Citaj_Poraka(222 + i));
        }
    });
    on([&] {
        setWindowTitle(Citaj_Poraka(220));
        Command2->setText(Citaj_Poraka(221));
    });
    on([&] {
        kvshared::SetLanguageFont({Command2, DBGrid1});
        kvshared::SetLanguageBold({Command2, DBGrid1});
        DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont()));
    });
    // Figures and headings whole: the grid and the window widen for them
    // as far as the screen allows, then the type of call gives way, and
    // what still lacks scrolls.
    on([&] {
        using platform::Figure;
        const Figure figures[] = {Figure::Date(), Figure::Time(), Figure::OfDigits(kSourceChars), Figure::OfDigits(kSourceChars),
                                  Figure::OfDigits(kDialledChars), Figure::Whole(), Figure::Text(), Figure::Amount({})};
        for (int i = 0; i < 8 && i < DBGrid1->ColumnCount(); ++i) DBGrid1->Columns(i).setFigure(figures[i]);
        // room is read before any fitting; the final fit allows it plus whatever the widening
        // added.
        const int room = platform::ColumnsRoom(DBGrid1);
        DBGrid1->FitColumns(std::numeric_limits<int>::max());
        const int wider = platform::WidenForColumns(DBGrid1);
        // The button moves by half the added width so it stays centred under the wider grid.
        Command2->move(Command2->x() + wider / 2, Command2->y());
        DBGrid1->FitColumns(room + wider);
        // The window is centred again because it may have grown.
        platform::CentreOnScreen(this);
    });
}

} // namespace kolvex
