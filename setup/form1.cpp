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

// The box's text is cut by Rez characters once it is longer than Granica.
constexpr int Granica = 16000;
constexpr int Rez = 4096;

const QString kNone = QStringLiteral("None");
const QString kXon = QStringLiteral("XON/XOFF");
const QString kRts = QStringLiteral("RTS/CTS");
const QString kRtsXon = QStringLiteral("RTS/CTS and XON/XOFF");

// A new control of the parent, placed (twips); args go before the parent.
template <class Kontrola, class... Args>
Kontrola *nov(QWidget *roditel, int left, int top, int width, int height, Args &&...args) {
    auto *k = new Kontrola(std::forward<Args>(args)..., roditel);
    platform::Place(k, left, top, width, height);
    return k;
}

// A control with its caption to the left: the caption from left, the control
// from column.
template <class Kontrola>
Kontrola *so_natpis(QLabel *&natpis, QWidget *roditel, const char *tekst, int left, int top, int column, int width) {
    natpis = nov<QLabel>(roditel, left, top + 60, column - left - 60, 255, QString::fromLatin1(tekst));
    return nov<Kontrola>(roditel, column, top, width, 315);
}

// A text as a literal of a criteria: quoted, its apostrophes doubled.
QString literal(QString text) {
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// "number. description", and the end of the tool.
[[noreturn]] void prijavi_i_zavrsi(const platform::RuntimeError &e) {
    platform::MsgBox(QString::number(e.Number) + ". " + e.Description);
    platform::EndProgram(platform::ExitFatal);
}

// The call database, opened for writing: money stored before it was kept in
// ten-thousandths is rounded the first time.
dao::Database otvori_baza() {
    dao::Database db = dao::OpenDatabase(platform::JoinPath(platform::AppPath(), QStringLiteral("log.mdb")), false, false,
                                         ";PWD=" + Dostavena_Lozinka_Razgovori());
    dao::RoundCurrencyColumns(db);
    kvshared::UseJetTextOrder(db);
    return db;
}

// The Sifra of the exchange profile named tip; false when there is none.
bool najdi_centrala(dao::Database &db, const QString &tip, short &sifra) {
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Telefonski_centrali"));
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
    if (!v.isValid() || v.isNull()) platform::Raise(platform::errInvalidUseOfNull);
    return v;
}

// The handshake code of a list text, "" for none of the four.
QString kod_na_protokol(const QString &tekst) {
    const QStringList texts{kNone, kXon, kRts, kRtsXon};
    const qsizetype i = texts.indexOf(tekst);
    return i < 0 ? QString() : QString::number(i);
}

QString znak(const QCheckBox *c) { return c->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"); }

// Writes the scrambled value; after a failure the writer's message (or the
// scrambler's) is followed by the file's own. The order of the calls is the
// order of the lines a new file gets.
void zapisi(const QString &kluc, const QString &vrednost, const QString &pateka, const QString &datoteka) {
    bool ok = false;
    try {
        ok = Snimi(kluc, kvshared::encode(vrednost), pateka);
    } catch (const platform::RuntimeError &e) {
        platform::MsgBox(QString::number(e.Number) + ". " + e.Description);
    }
    if (!ok) platform::MsgBox("Error writing the file " + datoteka, platform::vbOKOnly, QStringLiteral("Greska"));
}

} // namespace

void ShowData(QString &Term, QString Data) {
    if (Term.size() > Granica) Term.remove(0, Rez);
    const qsizetype L = Term.size();
    bool izbran = false; // the box's last character is replaced
    for (qsizetype i; (i = Data.indexOf(QChar(8))) >= 0;) {
        if (i == 0) {
            if (L > 0) izbran = true;
            Data.remove(0, 1);
        } else {
            Data.remove(i - 1, 2);
        }
    }
    Data.remove(QChar(10));
    Data.replace(QChar(13), QStringLiteral("\r\n"));
    if (izbran) Term.chop(1);
    Term += Data;
}

Form1::Form1(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvel Kolvex - Prelin"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(platform::twips(7000), platform::twips(6300));

    TabStrip1 = nov<QTabBar>(this, 120, 120, 6760, 360);
    for (const char *tab : {"General", "Program", "Connection"}) TabStrip1->addTab(QString::fromLatin1(tab));
    for (int i = 1; i <= 4; ++i) {
        frmOptions[i] = nov<QFrame>(this, 120, 480, 6760, 5040);
        frmOptions[i]->setFrameShape(QFrame::StyledPanel);
    }

    // Page 1.
    QFrame *p = frmOptions[1];
    Combo1 = so_natpis<QComboBox>(Label1, p, "PBX type:", 240, 300, 1800, 3600);
    Combo2 = so_natpis<QComboBox>(Label2, p, "Language:", 240, 840, 1800, 3600);
    Combo3 = so_natpis<QComboBox>(Label3, p, "Font:", 240, 1380, 1800, 3600);

    // Page 2.
    p = frmOptions[2];
    Frame1 = nov<QGroupBox>(p, 120, 120, 6480, 960, QStringLiteral("System parameters"));
    Check1 = nov<QCheckBox>(Frame1, 240, 300, 4000, 255, QStringLiteral("System generated time"));
    Check2 = nov<QCheckBox>(Frame1, 240, 600, 4000, 255, QStringLiteral("Debug mode"));
    Frame2 = nov<QGroupBox>(p, 120, 1200, 6480, 3720, QStringLiteral("Logging"));
    TypeOfCallList = nov<QListWidget>(Frame2, 240, 300, 6000, 1980);
    Check4 = nov<QCheckBox>(Frame2, 240, 2400, 5000, 255, QStringLiteral("Ignore not charged calls"));
    Check5 = nov<QCheckBox>(Frame2, 240, 2790, 4700, 255, QStringLiteral("Ignore charged calls with dialed number shorter than"));
    Text2 = nov<QLineEdit>(Frame2, 5040, 2760, 800, 315, QStringLiteral("0"));
    Text2->setEnabled(false);
    Check6 = nov<QCheckBox>(Frame2, 240, 3180, 5000, 255, QStringLiteral("Ignore charged calls"));

    // Page 3.
    p = frmOptions[3];
    // The frame is a little wider than it was drawn, so that the longest
    // handshake entry shows whole in the fonts installed here.
    Frame3 = nov<QGroupBox>(p, 120, 120, 3540, 2880, QStringLiteral("Connection parameters"));
    Text3 = so_natpis<QLineEdit>(Label4, Frame3, "Port:", 120, 300, 1140, 2040);
    Text4 = so_natpis<QLineEdit>(Label5, Frame3, "Rate:", 120, 720, 1140, 2040);
    Text5 = so_natpis<QLineEdit>(Label6, Frame3, "Parity:", 120, 1140, 1140, 2040);
    Text6 = so_natpis<QLineEdit>(Label7, Frame3, "Data bits:", 120, 1560, 1140, 2040);
    Text7 = so_natpis<QLineEdit>(Label8, Frame3, "Stop bits:", 120, 1980, 1140, 2040);
    for (const auto &[box, text] : {std::pair{Text3, "1"}, {Text4, "9600"}, {Text5, "N"}, {Text6, "8"}, {Text7, "1"}})
        box->setText(QString::fromLatin1(text));
    Combo4 = so_natpis<QComboBox>(Label9, Frame3, "Handshake:", 120, 2400, 1140, 2340);
    txtTerminal = nov<QPlainTextEdit>(p, 3780, 180, 2860, 4680);
    txtTerminal->setReadOnly(true);
    txtTerminal->setUndoRedoEnabled(false);
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setStyleHint(QFont::Monospace);
    txtTerminal->setFont(courier);
    cmdOpenComm = nov<QPushButton>(p, 120, 3120, 1500, 420, QStringLiteral("Connect"));

    // Page 4.
    p = frmOptions[4];
    Frame4 = nov<QGroupBox>(p, 120, 120, 4000, 1200, QStringLiteral("Database passwords"));
    Text10 = so_natpis<QLineEdit>(Label10, Frame4, "Log.mdb:", 240, 300, 1600, 2200);
    Text11 = so_natpis<QLineEdit>(Label11, Frame4, "Rira_zo.mdb:", 240, 720, 1600, 2200);
    Text10->setText(Dostavena_Lozinka_Razgovori());
    Text11->setText(Dostavena_Lozinka_Glavna());
    for (QLineEdit *t : {Text10, Text11}) platform::SetPasswordChar(t);

    Command2 = nov<QPushButton>(this, 4080, 5640, 1300, 420, QStringLiteral("Prelin"));
    Command3 = nov<QPushButton>(this, 5580, 5640, 1300, 420, QStringLiteral("End"));

    Comm1 = new platform::Comm(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(60);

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
    connect(TypeOfCallList, &QListWidget::itemChanged, this,
            platform::EventProcedure("Form1_TypeOfCallList_ItemCheck", [this](QListWidgetItem *item) {
                TypeOfCallList_ItemCheck(TypeOfCallList->row(item));
            }));
    connect(cmdOpenComm, &QPushButton::clicked, this,
            platform::EventProcedure("Form1_cmdOpenComm_Click", this, &Form1::cmdOpenComm_Click));
    connect(Comm1, &platform::Comm::OnComm, this,
            platform::EventProcedure("Form1_Comm1_OnComm", this, &Form1::Comm1_OnComm));
    connect(Timer1, &QTimer::timeout, this, platform::EventProcedure("Form1_Timer1_Timer", this, &Form1::Timer1_Timer));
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
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Loading

void Form1::Form_Load() {
    platform::ReportAndReturn(
        [&] {
            Definiraj_Pateki();

            dao::Database db = otvori_baza();
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("Telefonski_centrali"), dao::dbOpenTable);
            for (; !rs.Eof(); rs.MoveNext()) Combo1->addItem(rs.Value(QStringLiteral("Tip")).toString());
            rs.Close();
            db.Close();

            db = otvori_baza();
            rs = db.OpenRecordset(QStringLiteral("Poraki"), dao::dbOpenTable);
            Combo2->addItems(rs.FieldNames().mid(1));
            rs.Close();
            db.Close();

            Combo3->addItems({QStringLiteral("Kirilica"), QStringLiteral("Latin letters")});
            Combo4->addItems({kNone, kXon, kRts, kRtsXon});
            // Nothing chosen until the settings choose it.
            for (QComboBox *c : {Combo1, Combo2, Combo3, Combo4}) c->setCurrentIndex(-1);

            Citaj_Konfiguracija();

            for (int i = 2; i <= 4; ++i) frmOptions[i]->hide();
            frmOptions[1]->show();
            Prikazana_Strana = 1;
        },
        prijavi_i_zavrsi);
    Timer1->start();
}

void Form1::Citaj_Konfiguracija() {
    const auto kvl = [](const char *kluc) { return kvshared::Decode(Citaj_Kluc(QString::fromLatin1(kluc), state().Pateka_KVL)); };

    QLineEdit *const polinja[] = {Text3, Text4, Text5, Text6, Text7};
    const char *const kluci[] = {"system", "system1", "system2", "system3", "system4"};
    for (int i = 0; i < 5; ++i) {
        const QString v = kvl(kluci[i]);
        if (!v.isEmpty()) polinja[i]->setText(v);
    }

    const QString protokol = kvl("system5");
    if (protokol.isEmpty()) Combo4->setCurrentIndex(3);
    else if (protokol.size() == 1 && protokol[0] >= '0' && protokol[0] <= '3') Combo4->setCurrentIndex(protokol[0].unicode() - '0');
    else Combo4->setCurrentIndex(-1);

    Combo1->setCurrentIndex(Najdi_Pozicija_vo_Lista(Combo1, kvl("PBX")));
    Combo2->setCurrentIndex(Najdi_Pozicija_vo_Lista(Combo2, kvl("language")));

    const QString font = kvl("font");
    if (font == "0") Combo3->setCurrentIndex(0);
    else if (font == "1") Combo3->setCurrentIndex(1);

    Check1->setChecked(kvl("Time") == "1");
    Check2->setChecked(kvl("Debug") == "1");
    Check4->setChecked(kvl("System10") == "1");
    Check6->setChecked(kvl("System11") == "1");

    const QString dolzina = kvl("System12");
    const bool filter = !dolzina.isEmpty() && dolzina != "0";
    Check5->setChecked(filter);
    Text2->setText(filter ? dolzina : QStringLiteral("0"));

    const QString option = Citaj_Kluc(QStringLiteral("option"), state().Pateka_KVX);
    if (!option.isEmpty()) Text11->setText(kvshared::Decode(option));
    const QString option1 = Citaj_Kluc(QStringLiteral("option1"), state().Pateka_KVX);
    if (!option1.isEmpty()) Text10->setText(kvshared::Decode(option1));

    if (Combo1->currentIndex() >= 0) Prikazi_Tipovi_na_Razgovor();
}

short Form1::Najdi_Pozicija_vo_Lista(const QComboBox *lista, const QString &tekst) {
    for (int i = 0; i < lista->count(); ++i)
        if (lista->itemText(i) == tekst) return short(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Pages, boxes and buttons

void Form1::TabStrip1_Click() {
    const short strana = short(TabStrip1->currentIndex() + 1);
    if (strana == Prikazana_Strana || strana < 1) return;
    frmOptions[strana]->show();
    frmOptions[Prikazana_Strana]->hide();
    Prikazana_Strana = strana;
}

void Form1::Check5_Click() {
    if (Check5->checkState() == Qt::Checked) {
        Text2->setEnabled(true);
        if (isVisible()) Text2->setFocus();
    } else {
        Text2->setEnabled(false);
    }
}

void Form1::Text2_GotFocus() { Text2->selectAll(); }

void Form1::Combo1_Click() { Prikazi_Tipovi_na_Razgovor(); }
void Form1::Combo1_DblClick() { Prikazi_Tipovi_na_Razgovor(); }
void Form1::Combo1_KeyUp() { Prikazi_Tipovi_na_Razgovor(); }

void Form1::Command3_Click() {
    Zatvori_Port();
    platform::EndProgram(platform::ExitNormal);
}

void Form1::Zatvori_Port() {
    // EndProgram skips destructors: the port is closed here.
    try {
        if (Comm1->PortOpen()) Comm1->setPortOpen(false);
    } catch (const platform::RuntimeError &) {
    }
}

// ---------------------------------------------------------------------------
// The save

void Form1::Command2_Click() {
    for (const QString &t : {Text3->text(), Text4->text(), Text5->text(), Text6->text(), Text7->text(),
                             Combo1->currentText(), Combo2->currentText(), Combo3->currentText()}) {
        if (t.isEmpty()) {
            platform::MsgBox(QStringLiteral("Please fill in all the fields!"), platform::vbOKOnly, QStringLiteral("Error"));
            return;
        }
    }
    const QString font = Combo3->currentText() == QLatin1String("Kirilica") ? QStringLiteral("0") : QStringLiteral("1");
    const QString dolzina = Check5->checkState() == Qt::Checked ? platform::PlainNumber(platform::Val(Text2->text()))
                                                                : QStringLiteral("0");

    const QString kvl = QStringLiteral("KVL.INI");
    zapisi(QStringLiteral("system"), Text3->text(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("system1"), Text4->text(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("system2"), Text5->text(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("system3"), Text6->text(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("system4"), Text7->text(), state().Pateka_KVL, kvl);
    const QString protokol = kod_na_protokol(Combo4->currentText());
    if (!protokol.isEmpty()) zapisi(QStringLiteral("system5"), protokol, state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("PBX"), Combo1->currentText(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("language"), Combo2->currentText(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("Time"), znak(Check1), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("Debug"), znak(Check2), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("System10"), znak(Check4), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("System11"), znak(Check6), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("System12"), dolzina, state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("option1"), Text10->text(), state().Pateka_KVL, kvl);
    zapisi(QStringLiteral("font"), font, state().Pateka_KVL, kvl);

    const QString kvx = QStringLiteral("KVX.INI");
    zapisi(QStringLiteral("option"), Text11->text(), state().Pateka_KVX, kvx);
    zapisi(QStringLiteral("option1"), Text10->text(), state().Pateka_KVX, kvx);
    zapisi(QStringLiteral("language"), Combo2->currentText(), state().Pateka_KVX, kvx);
    zapisi(QStringLiteral("font"), font, state().Pateka_KVX, kvx);

    Zatvori_Port();
    platform::EndProgram(platform::ExitNormal);
}

// ---------------------------------------------------------------------------
// The call types of the chosen exchange

void Form1::Prikazi_Tipovi_na_Razgovor() {
    TypeOfCallList->clear();
    platform::ReportAndReturn(
        [&] {
            dao::Database db = otvori_baza();
            short sifra = 0;
            if (!najdi_centrala(db, Combo1->currentText(), sifra)) {
                db.Close();
                return;
            }
            dao::Recordset rs = db.OpenRecordset("SELECT * FROM Tip_na_Razgovor WHERE Centrala=" + QString::number(sifra));
            const QString kolona = Combo2->currentIndex() < 0 ? QStringLiteral("English") : Combo2->currentText();
            struct Zname {
                bool &z;
                ~Zname() { z = false; }
            } zname{Se_Polni_Listata};
            Se_Polni_Listata = true;
            for (; !rs.Eof(); rs.MoveNext()) {
                auto *item = new QListWidgetItem(ne_null(rs, kolona).toString(), TypeOfCallList);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(ne_null(rs, QStringLiteral("Log")).toBool() ? Qt::Checked : Qt::Unchecked);
            }
            Se_Polni_Listata = false;
            rs.Close();
            db.Close();
        },
        prijavi_i_zavrsi);
}

void Form1::TypeOfCallList_ItemCheck(int Item) {
    QListWidgetItem *item = TypeOfCallList->item(Item);
    if (!item || item->text().isEmpty() || Se_Polni_Listata) return;
    const QString ime = item->text();
    const bool log = item->checkState() == Qt::Checked;
    bool zapisano = false;
    if (platform::MsgBox("Do you want to change the logging status of <" + ime + ">?", platform::vbOKCancel,
                         QStringLiteral("Warning")) == platform::vbOK) {
        platform::ReportAndReturn([&] { zapisano = Zapisi_Log(ime, log); },
                                  [](const platform::RuntimeError &e) {
                                      platform::MsgBox(QString::number(e.Number) + ". " + e.Description);
                                  });
    }
    if (!zapisano) {
        // The former tick, without asking again.
        const QSignalBlocker b(TypeOfCallList);
        item->setCheckState(log ? Qt::Unchecked : Qt::Checked);
        TypeOfCallList->viewport()->update();
    }
}

// Stores log in the row of the chosen exchange's call type named ime (in the
// shown language's column); false after the message "Error" when there is no
// such profile, column or row.
bool Form1::Zapisi_Log(const QString &ime, bool log) {
    dao::Database db = otvori_baza();
    short sifra = 0;
    const QString kolona = Combo2->currentIndex() < 0 ? QStringLiteral("English") : Combo2->currentText();
    bool najden = najdi_centrala(db, Combo1->currentText(), sifra)
                  && db.ColumnNames(QStringLiteral("Tip_na_Razgovor")).contains(kolona, Qt::CaseInsensitive);
    if (najden) {
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Tip_na_Razgovor WHERE Centrala=" + QString::number(sifra));
        rs.FindFirst("[" + kolona + "] = " + literal(ime));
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
    if (cmdOpenComm->text() == QLatin1String("Connect")) {
        Aktiviraj_COMM();
        cmdOpenComm->setText(QStringLiteral("Disconnect"));
    } else {
        Deaktiviraj_COMM();
        cmdOpenComm->setText(QStringLiteral("Connect"));
    }
}

void Form1::Aktiviraj_COMM() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Aktiviraj_COMM"), e);
    });
    short port = 0;
    QString postavki;
    int protokol = platform::comNone;
    on([&] { port = platform::CInt(platform::Val(Text3->text())); });
    on([&] {
        postavki = platform::PlainNumber(platform::Val(Text4->text())) + ',' + Text5->text().toUpper() + ','
                   + platform::PlainNumber(platform::Val(Text6->text())) + ','
                   + platform::PlainNumber(platform::Val(Text7->text()));
    });
    const QString kod = kod_na_protokol(Combo4->currentText());
    if (!kod.isEmpty()) protokol = kod.toInt();
    on([&] { Comm1->setCommPort(port); });
    on([&] { Comm1->setSettings(postavki); });
    on([&] { Comm1->setHandshaking(protokol); });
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
        if (Comm1->CommEvent() != platform::comEvReceive || !Comm1->PortOpen()) return;
        while (Comm1->InBufferCount() > 0) Primeni_Znaci += Comm1->Input();
    });
}

void Form1::Timer1_Timer() {
    platform::ResumeNext on([](const platform::RuntimeError &) {});
    if (!Primeni_Znaci.isEmpty()) {
        const QString kopija = Primeni_Znaci;
        ShowData(kopija);
        on([&] {
            if (Primeni_Znaci.size() > kopija.size()) Primeni_Znaci.remove(0, kopija.size());
            else Primeni_Znaci.clear();
        });
    }
    on([] { platform::DoEvents(); });
}

void Form1::ShowData(const QString &Data) {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("frmTerminal.Show_Data"), e);
    });
    on([&] {
        const QString pred = terminal_;
        prelin::ShowData(terminal_, Data);
        QString prikaz = terminal_;
        if (terminal_.startsWith(pred)) {
            // Only added: the box grows at its end.
            prikaz = terminal_.mid(pred.size());
            QTextCursor c(txtTerminal->document());
            c.movePosition(QTextCursor::End);
            c.insertText(prikaz.remove(QChar(13)));
        } else {
            txtTerminal->setPlainText(prikaz.remove(QChar(13)));
        }
        txtTerminal->moveCursor(QTextCursor::End);
        txtTerminal->ensureCursorVisible();
    });
}

} // namespace prelin
