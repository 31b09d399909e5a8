/*
 * Runs the setup tool's options window, whose pages are stacked frames switched by a tab bar.
 * Form_Load fills the exchange and language lists from the call database, then lays the KVL.INI
 * and KVX.INI settings over the defaults. Saving writes every setting scrambled and ends the
 * program. Ticking a call type writes its Log flag to the database after the user confirms. A
 * serial test terminal runs alongside: received characters pile up in ApplyCharacters, and a 60 ms
 * timer hands them to ShowData, which applies backspaces and line ends to terminal_ and the box.
 */
#include "setup/form1.h"

#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "setup/config.h"
#include "shared/databases.h"
#include "shared/scramble.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <utility>

namespace prelin {

namespace {

// The box's text is cut by CutResult characters once it is longer than Boundary.
constexpr int Boundary = 16000;
constexpr int CutResult = 4096;

// The list order of these texts is the handshake code: protocolCode maps them to 0 to 3, and a
// stored code picks Combo4's index directly.
const QString kNone = QStringLiteral("None");
const QString kXon = QStringLiteral("XON/XOFF");
const QString kRts = QStringLiteral("RTS/CTS");
const QString kRtsXon = QStringLiteral("RTS/CTS and XON/XOFF");

// A control with its caption to the left: the caption from left, the control
// from column.
template <class Control>
Control *withCaption(QLabel *&caption, QWidget *parentWidget, const char *textValue, int left, int top, int column, int width) {
    // The caption sits 60 lower than the control and ends 60 before it; for example, left 240 and
    // column 1800 give a caption 1500 wide.
    caption = platform::Placed<QLabel>(parentWidget, left, top + 60, column - left - 60, 255, QString::fromLatin1(textValue));
    return platform::Placed<Control>(parentWidget, column, top, width, 315);
}

// A text as a literal of a criteria: quoted, its apostrophes doubled.
QString literal(QString text) {
    // For example, O'Brien becomes 'O''Brien', so an apostrophe in a name cannot end the literal
    // early.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// "number. description", and the end of the tool.
[[noreturn]] void reportAndFinish(const platform::RuntimeError &e) {
    // This is the failure handler for loading and for filling the call-type list: after the
    // message the program ends.
    platform::MsgBox(QString::number(e.Number) + ". " + e.Description);
    platform::EndProgram(platform::ExitFatal);
}

// The call database, opened for writing: money stored before it was kept in
// ten-thousandths is rounded the first time.
dao::Database openCallDatabase() {
    // Each caller gets a fresh connection and closes it itself.
    dao::Database db = dao::OpenDatabase(platform::JoinPath(platform::AppPath(), QStringLiteral("log.mdb")), false, false,
                                         ";PWD=" + DeliveredCallsPassword());
    dao::RoundCurrencyColumns(db);
    kvshared::UseJetTextOrder(db);
    return db;
}

// The Sifra of the exchange profile named tip; false when there is none.
bool findExchange(dao::Database &db, const QString &tip, short &sifra) {
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Telefonski_centrali"));
    // Only the first profile of that type counts.
    rs.FindFirst("Tip = " + literal(tip));
    if (rs.NoMatch()) {
        rs.Close();
        return false;
    }
    sifra = platform::CInt(rs.Value(QStringLiteral("Sifra")).toDouble());
    rs.Close();
    return true;
}

// A field that must not be Null (Null cannot become a list item or a tick).
QVariant ne_null(const dao::Recordset &rs, const QString &name) {
    const QVariant v = rs.Value(name);
    // The raised error goes to the caller's handler. In Prikazi_Tipovi_na_Razgovor that handler
    // ends the program.
    if (!v.isValid() || v.isNull()) platform::Raise(platform::errInvalidUseOfNull);
    return v;
}

// The handshake code of a list text, "" for none of the four.
QString protocolCode(const QString &textValue) {
    const QStringList texts{kNone, kXon, kRts, kRtsXon};
    const qsizetype i = texts.indexOf(textValue);
    // For example, "RTS/CTS" gives "2".
    return i < 0 ? QString() : QString::number(i);
}

// A partly checked box also counts as "0".
QString character(const QCheckBox *c) { return c->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"); }

// Writes the scrambled value; after a failure the writer's message (or the
// scrambler's) is followed by the file's own. The order of the calls is the
// order of the lines a new file gets.
void writeSetting(const QString &keyName, const QString &value, const QString &filePath, const QString &datoteka) {
    // ok stays false when Snimi throws, so a thrown error shows two messages: the error's own and
    // the file's.
    bool ok = false;
    try {
        ok = Snimi(keyName, kvshared::encode(value), filePath);
    } catch (const platform::RuntimeError &e) {
        platform::MsgBox(QString::number(e.Number) + ". " + e.Description);
    }
    // Each setting reports its own failure, and the later settings are still written.
    if (!ok) platform::MsgBox("Error writing the file " + datoteka, platform::vbOKOnly, QStringLiteral("Greska"));
}

} // namespace

// Adds received data to the terminal text. A backspace inside Data deletes itself and the
// character before it. A leading backspace deletes the terminal's last character. LF is dropped
// and CR becomes CR LF. For example, Term "ab" with Data "\bc" gives "ac", and Data "xy\bz" adds
// "xz".
void ShowData(QString &Term, QString Data) {
    // With Boundary 16000, a text of 16001 characters loses its first 4096 and keeps 11905 before
    // the data is added.
    if (Term.size() > Boundary) Term.remove(0, CutResult);
    // This is the length after the trim. A leading backspace has nothing to delete in an empty
    // terminal.
    const qsizetype L = Term.size();
    bool chosenItem = false; // the box's last character is replaced
    // Backspaces are searched again after each removal, so a run of them deletes as many
    // characters as there are backspaces.
    for (qsizetype i; (i = Data.indexOf(QChar(8))) >= 0;) {
        if (i == 0) {
            if (L > 0) chosenItem = true;
            Data.remove(0, 1);
        } else {
            Data.remove(i - 1, 2);
        }
    }
    Data.remove(QChar(10));
    Data.replace(QChar(13), QStringLiteral("\r\n"));
    if (chosenItem) Term.chop(1);
    Term += Data;
}

Form1::Form1(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvel Kolvex - Prelin"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Sizes and places are given in twips and converted by the platform layer.
    setFixedSize(platform::twips(7000), platform::twips(6300));

    TabStrip1 = platform::Placed<QTabBar>(this, 120, 120, 6760, 360);
    for (const char *tab : {"General", "Program", "Connection"}) TabStrip1->addTab(QString::fromLatin1(tab));
    // Four frames sit on the same spot and only one is visible at a time. The tab bar has three
    // tabs, so TabStrip1_Click reaches only pages 1 to 3.
    for (int i = 1; i <= 4; ++i) {
        frmOptions[i] = platform::Placed<QFrame>(this, 120, 480, 6760, 5040);
        frmOptions[i]->setFrameShape(QFrame::StyledPanel);
    }

    // Page 1.
    QFrame *p = frmOptions[1];
    Combo1 = withCaption<QComboBox>(Label1, p, "PBX type:", 240, 300, 1800, 3600);
    Combo2 = withCaption<QComboBox>(Label2, p, "Language:", 240, 840, 1800, 3600);
    Combo3 = withCaption<QComboBox>(Label3, p, "Font:", 240, 1380, 1800, 3600);

    // Page 2.
    p = frmOptions[2];
    Frame1 = platform::Placed<QGroupBox>(p, 120, 120, 6480, 960, QStringLiteral("System parameters"));
    Check1 = platform::Placed<QCheckBox>(Frame1, 240, 300, 4000, 255, QStringLiteral("System generated time"));
    Check2 = platform::Placed<QCheckBox>(Frame1, 240, 600, 4000, 255, QStringLiteral("Debug mode"));
    Frame2 = platform::Placed<QGroupBox>(p, 120, 1200, 6480, 3720, QStringLiteral("Logging"));
    TypeOfCallList = platform::Placed<QListWidget>(Frame2, 240, 300, 6000, 1980);
    Check4 = platform::Placed<QCheckBox>(Frame2, 240, 2400, 5000, 255, QStringLiteral("Ignore not charged calls"));
    Check5 = platform::Placed<QCheckBox>(Frame2, 240, 2790, 4700, 255, QStringLiteral("Ignore charged calls with dialed number shorter than"));
    Text2 = platform::Placed<QLineEdit>(Frame2, 5040, 2760, 800, 315, QStringLiteral("0"));
    // The length field stays disabled until Check5 is ticked.
    Text2->setEnabled(false);
    Check6 = platform::Placed<QCheckBox>(Frame2, 240, 3180, 5000, 255, QStringLiteral("Ignore charged calls"));

    // Page 3.
    p = frmOptions[3];
    // The frame is a little wider than it was drawn, so that the longest
    // handshake entry shows whole in the fonts installed here.
    Frame3 = platform::Placed<QGroupBox>(p, 120, 120, 3540, 2880, QStringLiteral("Connection parameters"));
    Text3 = withCaption<QLineEdit>(Label4, Frame3, "Port:", 120, 300, 1140, 2040);
    Text4 = withCaption<QLineEdit>(Label5, Frame3, "Rate:", 120, 720, 1140, 2040);
    Text5 = withCaption<QLineEdit>(Label6, Frame3, "Parity:", 120, 1140, 1140, 2040);
    Text6 = withCaption<QLineEdit>(Label7, Frame3, "Data bits:", 120, 1560, 1140, 2040);
    Text7 = withCaption<QLineEdit>(Label8, Frame3, "Stop bits:", 120, 1980, 1140, 2040);
    // These are the defaults; Citaj_Konfiguracija replaces only those whose stored value is not
    // empty.
    for (const auto &[box, text] : {std::pair{Text3, "1"}, {Text4, "9600"}, {Text5, "N"}, {Text6, "8"}, {Text7, "1"}})
        box->setText(QString::fromLatin1(text));
    Combo4 = withCaption<QComboBox>(Label9, Frame3, "Handshake:", 120, 2400, 1140, 2340);
    txtTerminal = platform::Placed<QPlainTextEdit>(p, 3780, 180, 2860, 4680);
    txtTerminal->setReadOnly(true);
    // Undo is off because the box only grows from received data, and no edit history needs
    // keeping.
    txtTerminal->setUndoRedoEnabled(false);
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setStyleHint(QFont::Monospace);
    txtTerminal->setFont(courier);
    cmdOpenComm = platform::Placed<QPushButton>(p, 120, 3120, 1500, 420, QStringLiteral("Connect"));

    // Page 4.
    p = frmOptions[4];
    Frame4 = platform::Placed<QGroupBox>(p, 120, 120, 4000, 1200, QStringLiteral("Database passwords"));
    Text10 = withCaption<QLineEdit>(Label10, Frame4, "Log.mdb:", 240, 300, 1600, 2200);
    Text11 = withCaption<QLineEdit>(Label11, Frame4, "Rira_zo.mdb:", 240, 720, 1600, 2200);
    // The delivered passwords are the defaults; KVX.INI's option and option1 override them when
    // present.
    Text10->setText(DeliveredCallsPassword());
    Text11->setText(DeliveredMainPassword());
    for (QLineEdit *t : {Text10, Text11}) platform::SetPasswordChar(t);

    Command2 = platform::Placed<QPushButton>(this, 4080, 5640, 1300, 420, QStringLiteral("Prelin"));
    Command3 = platform::Placed<QPushButton>(this, 5580, 5640, 1300, 420, QStringLiteral("End"));

    Comm1 = new platform::Comm(this);
    Timer1 = new QTimer(this);
    // The timer is started only at the end of Form_Load.
    Timer1->setInterval(60);

    // Each handler runs under its procedure name through EventProcedure.
    connect(TabStrip1, &QTabBar::currentChanged, this,
            platform::EventProcedure("Form1_TabStrip1_Click", this, &Form1::TabStrip1_Click));
    connect(Check5, &QCheckBox::toggled, this,
            platform::EventProcedure("Form1_Check5_Click", this, &Form1::Check5_Click));
    connect(Combo1, &QComboBox::activated, this,
            platform::EventProcedure("Form1_Combo1_Click", this, &Form1::Combo1_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form1_Command2_Click", this, &Form1::Command2_Click));
    connect(Command3, &QPushButton::clicked, this,
            platform::EventProcedure("Form1_Command3_Click", this, &Form1::Command3_Click));
    // itemChanged also fires when filling sets the check states; TypeOfCallList_ItemCheck ignores
    // those changes through FillingList.
    connect(TypeOfCallList, &QListWidget::itemChanged, this,
            platform::EventProcedure("Form1_TypeOfCallList_ItemCheck", [this](QListWidgetItem *item) {
                TypeOfCallList_ItemCheck(TypeOfCallList->row(item));
            }));
    connect(cmdOpenComm, &QPushButton::clicked, this,
            platform::EventProcedure("Form1_cmdOpenComm_Click", this, &Form1::cmdOpenComm_Click));
    connect(Comm1, &platform::Comm::OnComm, this,
            platform::EventProcedure("Form1_Comm1_OnComm", this, &Form1::Comm1_OnComm));
    connect(Timer1, &QTimer::timeout, this, platform::EventProcedure("Form1_Timer1_Timer", this, &Form1::Timer1_Timer));
    // These filters feed eventFilter the key-up, double-click and focus-in events the widgets give
    // no signal for.
    Combo1->installEventFilter(this);
    Text2->installEventFilter(this);
}

// The port is released with the Comm object.
Form1::~Form1() = default;

bool Form1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Combo1 && event->type() == QEvent::KeyRelease)
        platform::RunEventProcedure(QStringLiteral("Form1_Combo1_KeyUp"), [this] { Combo1_KeyUp(); });
    else if (watched == Combo1 && event->type() == QEvent::MouseButtonDblClick)
        platform::RunEventProcedure(QStringLiteral("Form1_Combo1_DblClick"), [this] { Combo1_DblClick(); });
    else if (watched == Text2 && event->type() == QEvent::FocusIn)
        platform::RunEventProcedure(QStringLiteral("Form1_Text2_GotFocus"), [this] { Text2_GotFocus(); });
    // The event always continues to the widget after the handler runs.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Loading

void Form1::Form_Load() {
    // Any error in these steps goes to reportAndFinish, which shows it and ends the program.
    platform::ReportAndReturn(
        [&] {
            // The INI paths must be set before Citaj_Konfiguracija reads them.
            DefinePaths();

            dao::Database db = openCallDatabase();
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("Telefonski_centrali"), dao::dbOpenTable);
            for (; !rs.Eof(); rs.MoveNext()) Combo1->addItem(rs.Value(QStringLiteral("Tip")).toString());
            rs.Close();
            db.Close();

            db = openCallDatabase();
            rs = db.OpenRecordset(QStringLiteral("Poraki"), dao::dbOpenTable);
            // Every field of Poraki but the first becomes a language choice. That text later names
            // the column read from Tip_na_Razgovor.
            Combo2->addItems(rs.FieldNames().mid(1));
            rs.Close();
            db.Close();

            Combo3->addItems({QStringLiteral("Kirilica"), QStringLiteral("Latin letters")});
            Combo4->addItems({kNone, kXon, kRts, kRtsXon});
            // Nothing chosen until the settings choose it.
            for (QComboBox *c : {Combo1, Combo2, Combo3, Combo4}) c->setCurrentIndex(-1);

            // The settings are read after all the lists are filled, because they choose items by
            // position.
            Citaj_Konfiguracija();

            for (int i = 2; i <= 4; ++i) frmOptions[i]->hide();
            frmOptions[1]->show();
            ShownPage = 1;
        },
        reportAndFinish);
    Timer1->start();
}

void Form1::Citaj_Konfiguracija() {
    // Each KVL.INI value is decoded here; an empty result means missing or unreadable.
    const auto kvl = [](const char *keyName) { return kvshared::Decode(Citaj_Kluc(QString::fromLatin1(keyName), state().KvlPath)); };

    QLineEdit *const fieldIndexes[] = {Text3, Text4, Text5, Text6, Text7};
    const char *const keys[] = {"system", "system1", "system2", "system3", "system4"};
    // The keys and the fields pair up by position, from system for the port to system4 for the
    // stop bits.
    for (int i = 0; i < 5; ++i) {
        const QString v = kvl(keys[i]);
        if (!v.isEmpty()) fieldIndexes[i]->setText(v);
    }

    const QString protocol = kvl("system5");
    // With no stored code the default is index 3, "RTS/CTS and XON/XOFF". A single digit 0 to 3
    // picks that item, and anything else leaves the handshake unchosen.
    if (protocol.isEmpty()) Combo4->setCurrentIndex(3);
    else if (protocol.size() == 1 && protocol[0] >= '0' && protocol[0] <= '3') Combo4->setCurrentIndex(protocol[0].unicode() - '0');
    else Combo4->setCurrentIndex(-1);

    // A stored exchange or language missing from its list gives -1, so nothing is chosen.
    Combo1->setCurrentIndex(Najdi_Pozicija_vo_Lista(Combo1, kvl("PBX")));
    Combo2->setCurrentIndex(Najdi_Pozicija_vo_Lista(Combo2, kvl("language")));

    const QString font = kvl("font");
    // A value other than "0" or "1" leaves the font unchosen.
    if (font == "0") Combo3->setCurrentIndex(0);
    else if (font == "1") Combo3->setCurrentIndex(1);

    Check1->setChecked(kvl("Time") == "1");
    Check2->setChecked(kvl("Debug") == "1");
    Check4->setChecked(kvl("System10") == "1");
    Check6->setChecked(kvl("System11") == "1");

    // An empty value or "0" means no length filter, and the field then shows "0".
    const QString length = kvl("System12");
    const bool filter = !length.isEmpty() && length != "0";
    // setChecked triggers Check5_Click, which enables Text2. The window is not visible yet, so the
    // focus is not moved.
    Check5->setChecked(filter);
    Text2->setText(filter ? length : QStringLiteral("0"));

    // In KVX.INI, option holds the main database password and option1 holds the call database
    // password.
    const QString option = Citaj_Kluc(QStringLiteral("option"), state().KvxPath);
    if (!option.isEmpty()) Text11->setText(kvshared::Decode(option));
    const QString option1 = Citaj_Kluc(QStringLiteral("option1"), state().KvxPath);
    if (!option1.isEmpty()) Text10->setText(kvshared::Decode(option1));

    // The call-type list is filled only when a stored exchange was found.
    if (Combo1->currentIndex() >= 0) Prikazi_Tipovi_na_Razgovor();
}

// Gives the index of the first item equal to the text, case-sensitive, or -1 when there is none.
short Form1::Najdi_Pozicija_vo_Lista(const QComboBox *list, const QString &textValue) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == textValue) return short(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Pages, boxes and buttons

void Form1::TabStrip1_Click() {
    // With no current tab, currentIndex is -1, page becomes 0, and the click is ignored.
    const short page = short(TabStrip1->currentIndex() + 1);
    if (page == ShownPage || page < 1) return;
    // The new page is shown before the old one is hidden.
    frmOptions[page]->show();
    frmOptions[ShownPage]->hide();
    ShownPage = page;
}

void Form1::Check5_Click() {
    if (Check5->checkState() == Qt::Checked) {
        Text2->setEnabled(true);
        // Focus moves only for a visible window; the call also runs while loading.
        if (isVisible()) Text2->setFocus();
    } else {
        Text2->setEnabled(false);
    }
}

void Form1::Text2_GotFocus() { Text2->selectAll(); }

// A click, a double click and a key release all reload the list for the shown exchange.
void Form1::Combo1_Click() { Prikazi_Tipovi_na_Razgovor(); }
void Form1::Combo1_DblClick() { Prikazi_Tipovi_na_Razgovor(); }
void Form1::Combo1_KeyUp() { Prikazi_Tipovi_na_Razgovor(); }

void Form1::Command3_Click() {
    // EndProgram skips destructors, so the port must be closed first.
    ClosePort();
    platform::EndProgram(platform::ExitNormal);
}

void Form1::ClosePort() {
    // EndProgram skips destructors: the port is closed here.
    try {
        // Errors while closing are ignored so that the program still ends.
        if (Comm1->PortOpen()) Comm1->setPortOpen(false);
    } catch (const platform::RuntimeError &) {
    }
}

// ---------------------------------------------------------------------------
// The save

void Form1::Command2_Click() {
    // These fields are required; the handshake, the ticks, the length and the passwords are not.
    for (const QString &t : {Text3->text(), Text4->text(), Text5->text(), Text6->text(), Text7->text(),
                             Combo1->currentText(), Combo2->currentText(), Combo3->currentText()}) {
        if (t.isEmpty()) {
            platform::MsgBox(QStringLiteral("Please fill in all the fields!"), platform::vbOKOnly, QStringLiteral("Error"));
            return;
        }
    }
    // Kirilica is stored as "0", and any other choice as "1".
    const QString font = Combo3->currentText() == QLatin1String("Kirilica") ? QStringLiteral("0") : QStringLiteral("1");
    // The length is normalised through Val, so "12abc" is stored in the same form as 12. It is "0"
    // when the box is unticked.
    const QString length = Check5->checkState() == Qt::Checked ? platform::PlainNumber(platform::Val(Text2->text()))
                                                                : QStringLiteral("0");

    const QString kvl = QStringLiteral("KVL.INI");
    // Every key is written separately, and a failed write does not stop the ones after it.
    writeSetting(QStringLiteral("system"), Text3->text(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("system1"), Text4->text(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("system2"), Text5->text(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("system3"), Text6->text(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("system4"), Text7->text(), state().KvlPath, kvl);
    const QString protocol = protocolCode(Combo4->currentText());
    // With no handshake chosen, the stored code is left as it was.
    if (!protocol.isEmpty()) writeSetting(QStringLiteral("system5"), protocol, state().KvlPath, kvl);
    writeSetting(QStringLiteral("PBX"), Combo1->currentText(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("language"), Combo2->currentText(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("Time"), character(Check1), state().KvlPath, kvl);
    writeSetting(QStringLiteral("Debug"), character(Check2), state().KvlPath, kvl);
    writeSetting(QStringLiteral("System10"), character(Check4), state().KvlPath, kvl);
    writeSetting(QStringLiteral("System11"), character(Check6), state().KvlPath, kvl);
    writeSetting(QStringLiteral("System12"), length, state().KvlPath, kvl);
    // The call database password goes to both files, as option1.
    writeSetting(QStringLiteral("option1"), Text10->text(), state().KvlPath, kvl);
    writeSetting(QStringLiteral("font"), font, state().KvlPath, kvl);

    const QString kvx = QStringLiteral("KVX.INI");
    writeSetting(QStringLiteral("option"), Text11->text(), state().KvxPath, kvx);
    writeSetting(QStringLiteral("option1"), Text10->text(), state().KvxPath, kvx);
    writeSetting(QStringLiteral("language"), Combo2->currentText(), state().KvxPath, kvx);
    writeSetting(QStringLiteral("font"), font, state().KvxPath, kvx);

    // The program ends after the writes, whatever they reported.
    ClosePort();
    platform::EndProgram(platform::ExitNormal);
}

// ---------------------------------------------------------------------------
// The call types of the chosen exchange

void Form1::Prikazi_Tipovi_na_Razgovor() {
    // The list is cleared first, so it stays empty when the exchange has no profile.
    TypeOfCallList->clear();
    platform::ReportAndReturn(
        [&] {
            dao::Database db = openCallDatabase();
            short sifra = 0;
            if (!findExchange(db, Combo1->currentText(), sifra)) {
                db.Close();
                return;
            }
            dao::Recordset rs = db.OpenRecordset("SELECT * FROM Tip_na_Razgovor WHERE Centrala=" + QString::number(sifra));
            // The language column falls back to English when no language is chosen.
            const QString gridColumn = Combo2->currentIndex() < 0 ? QStringLiteral("English") : Combo2->currentText();
            // The guard clears FillingList on every exit from this block, including a thrown
            // error.
            struct Flag {
                bool &z;
                ~Flag() { z = false; }
            } flag{FillingList};
            FillingList = true;
            for (; !rs.Eof(); rs.MoveNext()) {
                // A Null name or Log value raises an error, and reportAndFinish then ends the
                // program.
                auto *item = new QListWidgetItem(ne_null(rs, gridColumn).toString(), TypeOfCallList);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(ne_null(rs, QStringLiteral("Log")).toBool() ? Qt::Checked : Qt::Unchecked);
            }
            FillingList = false;
            rs.Close();
            db.Close();
        },
        reportAndFinish);
}

// Runs for every change of an item, with the item's row as Item.
void Form1::TypeOfCallList_ItemCheck(int Item) {
    QListWidgetItem *item = TypeOfCallList->item(Item);
    // Changes made while filling are not user ticks, so they are ignored.
    if (!item || item->text().isEmpty() || FillingList) return;
    const QString nameText = item->text();
    // log is the state after the user's click, that is, the value to store.
    const bool log = item->checkState() == Qt::Checked;
    bool written = false;
    if (platform::MsgBox("Do you want to change the logging status of <" + nameText + ">?", platform::vbOKCancel,
                         QStringLiteral("Warning")) == platform::vbOK) {
        // An error is shown without ending the program, and written stays false.
        platform::ReportAndReturn([&] { written = WriteLog(nameText, log); },
                                  [](const platform::RuntimeError &e) {
                                      platform::MsgBox(QString::number(e.Number) + ". " + e.Description);
                                  });
    }
    if (!written) {
        // The former tick, without asking again.
        const QSignalBlocker b(TypeOfCallList);
        // Signals are blocked so that restoring the old tick does not run this handler again.
        item->setCheckState(log ? Qt::Unchecked : Qt::Checked);
        TypeOfCallList->viewport()->update();
    }
}

// Stores log in the row of the chosen exchange's call type named nameText (in the
// shown language's column); false after the message "Error" when there is no
// such profile, column or row.
bool Form1::WriteLog(const QString &nameText, bool log) {
    dao::Database db = openCallDatabase();
    short sifra = 0;
    const QString gridColumn = Combo2->currentIndex() < 0 ? QStringLiteral("English") : Combo2->currentText();
    // The language column is checked case-insensitively before it is used in a criteria.
    bool najden = findExchange(db, Combo1->currentText(), sifra)
                  && db.ColumnNames(QStringLiteral("Tip_na_Razgovor")).contains(gridColumn, Qt::CaseInsensitive);
    if (najden) {
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Tip_na_Razgovor WHERE Centrala=" + QString::number(sifra));
        // The column name is bracketed because language names may contain spaces.
        rs.FindFirst("[" + gridColumn + "] = " + literal(nameText));
        najden = !rs.NoMatch();
        if (najden) {
            rs.Edit();
            rs.Fields(QStringLiteral("Log")) = log;
            rs.Update();
        }
        rs.Close();
    }
    db.Close();
    if (!najden) platform::MsgBox(QStringLiteral("Error"));
    return najden;
}

// ---------------------------------------------------------------------------
// The test terminal

void Form1::cmdOpenComm_Click() {
    // The button's caption holds the connection state. It flips even when opening or closing
    // reported an error.
    if (cmdOpenComm->text() == QLatin1String("Connect")) {
        Aktiviraj_COMM();
        cmdOpenComm->setText(QStringLiteral("Disconnect"));
    } else {
        Deaktiviraj_COMM();
        cmdOpenComm->setText(QStringLiteral("Connect"));
    }
}

void Form1::Aktiviraj_COMM() {
    // Each on(...) step runs by itself: an error is reported, and the next step still runs.
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Aktiviraj_COMM"), e);
    });
    short port = 0;
    QString settings;
    int protocol = platform::comNone;
    // An unreadable port text makes this step fail, and port stays 0.
    on([&] { port = platform::CInt(platform::Val(Text3->text())); });
    on([&] {
        // The settings text joins the rate, the upper-cased parity, the data bits and the stop
        // bits with commas.
        settings = platform::PlainNumber(platform::Val(Text4->text())) + ',' + Text5->text().toUpper() + ','
                   + platform::PlainNumber(platform::Val(Text6->text())) + ','
                   + platform::PlainNumber(platform::Val(Text7->text()));
    });
    const QString codeText = protocolCode(Combo4->currentText());
    // With no handshake chosen, comNone is used.
    if (!codeText.isEmpty()) protocol = codeText.toInt();
    // Port, settings and handshake are all set before the port is opened.
    on([&] { Comm1->setCommPort(port); });
    on([&] { Comm1->setSettings(settings); });
    on([&] { Comm1->setHandshaking(protocol); });
    on([&] { Comm1->setInputLen(1); });
    on([&] { Comm1->setPortOpen(true); });
}

void Form1::Deaktiviraj_COMM() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Deaktiviraj_COMM"), e);
    });
    on([&] { Comm1->setPortOpen(false); });
    platform::DoEvents();
}

void Form1::Comm1_OnComm() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Comm1_OnComm"), e);
    });
    on([&] {
        // Only receive events on an open port are taken. The whole input buffer is then drained
        // into ApplyCharacters for the timer.
        if (Comm1->CommEvent() != platform::comEvReceive || !Comm1->PortOpen()) return;
        while (Comm1->InBufferCount() > 0) ApplyCharacters += Comm1->Input();
    });
}

void Form1::Timer1_Timer() {
    // Errors in the timer are dropped silently, so a failing tick does not raise a message 16
    // times a second.
    platform::ResumeNext on([](const platform::RuntimeError &) {});
    if (!ApplyCharacters.isEmpty()) {
        // ShowData works on a copy. Characters that arrive meanwhile stay queued: with "abc"
        // copied and "d" added, the removal leaves "d".
        const QString copy = ApplyCharacters;
        ShowData(copy);
        on([&] {
            if (ApplyCharacters.size() > copy.size()) ApplyCharacters.remove(0, copy.size());
            else ApplyCharacters.clear();
        });
    }
    on([] { platform::DoEvents(); });
}

void Form1::ShowData(const QString &Data) {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("frmTerminal.Show_Data"), e);
    });
    on([&] {
        const QString before = terminal_;
        prelin::ShowData(terminal_, Data);
        QString display = terminal_;
        // When the old text is still a prefix, only the new tail is appended. A trim or a
        // backspace changes the start, so the whole box is reset instead.
        if (terminal_.startsWith(before)) {
            // Only added: the box grows at its end.
            display = terminal_.mid(before.size());
            QTextCursor c(txtTerminal->document());
            c.movePosition(QTextCursor::End);
            // terminal_ keeps CR LF line ends; the box gets LF only.
            c.insertText(display.remove(QChar(13)));
        } else {
            txtTerminal->setPlainText(display.remove(QChar(13)));
        }
        txtTerminal->moveCursor(QTextCursor::End);
        txtTerminal->ensureCursorVisible();
    });
}

} // namespace prelin
