#include "capture/form1.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/fields.h"
#include "capture/form2.h"
#include "capture/frmlogin.h"
#include "capture/globals.h"
#include "capture/izlez.h"
#include "capture/link.h"
#include "capture/notice.h"
#include "capture/queue.h"
#include "capture/profile.h"
#include "capture/record.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/databases.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPointer>
#include <cerrno>

namespace sentrel {

namespace {

// A port that could not be opened, or was lost, is opened again from the
// timer every so many ticks while recording is on.
constexpr int RetrySeconds = 5;

// The recording switch has a row of its own at the foot of the program
// frame, wide enough for its caption: the frames below move down by it.
constexpr int kSwitchRow = 330;
// The window ends this far under its last frame, and under the notice
// line when one shows.
constexpr int kFootMargin = 120;

const QString kOff = QStringLiteral("&Aktiviraj go snimaweto");
const QString kOn = QStringLiteral("&Deaktiviraj go snimaweto");

QString ddmmyyyy(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString setting(const char *key) { return kvshared::Decode(Citaj_INI(QString::fromLatin1(key), Pateka_INI)); }

// The two pictures: a handset beside a device, and the same crossed out.
QPixmap slika(bool linked) {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(QColor(90, 90, 90));
    g.drawRoundedRect(16, 14, 14, 14, 2, 2);        // the device
    g.setBrush(QColor(20, 20, 20));
    g.drawRoundedRect(2, 4, 12, 24, 5, 5);          // the handset
    if (!linked) {
        g.setPen(QPen(QColor(200, 0, 0), 4));
        g.drawLine(3, 3, 29, 29);
        g.drawLine(29, 3, 3, 29);
    }
    return p;
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvel Merudion"));
    setFixedSize(platform::twips(6975), platform::twips(6240 + kSwitchRow));

    Label19 = platform::Placed<QLabel>(this, 150, 180, 6705, 255);
    Frame1 = new QGroupBox(this);
    platform::Place(Frame1, 150, 540, 6675, 1515);
    Label31 = platform::Placed<QLabel>(Frame1, 120, 0, 4000, 255, QStringLiteral("Активност на централата"));
    Label1 = platform::Placed<QLabel>(Frame1, 120, 390, 2000, 255, QStringLiteral("Појдовни разговори:"));
    Label9 = platform::Placed<QLabel>(Frame1, 2200, 390, 900, 255, QStringLiteral("0"));
    Label4 = platform::Placed<QLabel>(Frame1, 3300, 390, 900, 255, QStringLiteral("Време:"));
    Label11 = platform::Placed<QLabel>(Frame1, 4300, 390, 1800, 255);
    Label2 = platform::Placed<QLabel>(Frame1, 120, 660, 2000, 255, QStringLiteral("Дојдовни разговори:"));
    Label10 = platform::Placed<QLabel>(Frame1, 2200, 660, 900, 255, QStringLiteral("0"));
    Label5 = platform::Placed<QLabel>(Frame1, 3300, 660, 900, 255, QStringLiteral("Време:"));
    Label12 = platform::Placed<QLabel>(Frame1, 4300, 660, 1800, 255);
    Label3 = platform::Placed<QLabel>(Frame1, 120, 1080, 2000, 255, QStringLiteral("Вкупно разговори:"));
    Label13 = platform::Placed<QLabel>(Frame1, 2200, 1080, 900, 255, QStringLiteral("0"));
    Label6 = platform::Placed<QLabel>(Frame1, 3300, 1110, 900, 255, QStringLiteral("Време:"));
    Label14 = platform::Placed<QLabel>(Frame1, 4300, 1110, 1800, 255);
    Picture2 = new QLabel(Frame1);
    platform::Place(Picture2, 6240, 600, 300, 300);
    Picture2->setPixmap(slika(false).scaled(Picture2->size()));

    Frame2 = new QGroupBox(this);
    platform::Place(Frame2, 150, 2190, 6675, 1095 + kSwitchRow);
    Label32 = platform::Placed<QLabel>(Frame2, 120, 0, 4000, 255, QStringLiteral("Активност на програмот"));
    Label7 = platform::Placed<QLabel>(Frame2, 120, 390, 2600, 255, QStringLiteral("Снимањето е активно од:"));
    Label15 = platform::Placed<QLabel>(Frame2, 2800, 390, 1400, 255);
    Label17 = platform::Placed<QLabel>(Frame2, 4300, 390, 1400, 255);
    Label8 = platform::Placed<QLabel>(Frame2, 120, 690, 2600, 255, QStringLiteral("Тековна дата и време:"));
    Label16 = platform::Placed<QLabel>(Frame2, 2800, 690, 1400, 255);
    Label18 = platform::Placed<QLabel>(Frame2, 4300, 690, 1400, 255);
    Command1 = new QPushButton(kOff, Frame2);
    platform::Place(Command1, 3720, 1020, 2835, 300);
    Command1->setEnabled(false);

    Frame3 = new QGroupBox(this);
    platform::Place(Frame3, 150, 3420 + kSwitchRow, 6675, 1005);
    Label44 = platform::Placed<QLabel>(Frame3, 120, 0, 4000, 255, QStringLiteral("Комуникација"));
    Label36 = platform::Placed<QLabel>(Frame3, 120, 300, 2600, 255, QStringLiteral("Статус на поврзување:"));
    lblPBXStatus = platform::Placed<QLabel>(Frame3, 2800, 300, 3600, 255, QStringLiteral("Централата не е поврзана"));
    Label21 = platform::Placed<QLabel>(Frame3, 120, 600, 2600, 255, QStringLiteral("Примени карактери:"));
    Label20 = platform::Placed<QLabel>(Frame3, 2800, 600, 1400, 255, QStringLiteral("0"));

    Frame4 = new QGroupBox(this);
    platform::Place(Frame4, 150, 4530 + kSwitchRow, 6675, 1575);
    Label34 = platform::Placed<QLabel>(Frame4, 120, 0, 4000, 255, QStringLiteral("Комуникациони параметри"));
    Label23 = platform::Placed<QLabel>(Frame4, 120, 300, 1900, 255);
    Label22 = platform::Placed<QLabel>(Frame4, 2040, 300, 1000, 255, QStringLiteral("0"));
    Label25 = platform::Placed<QLabel>(Frame4, 120, 600, 1900, 255);
    Label24 = platform::Placed<QLabel>(Frame4, 2040, 600, 600, 255, QStringLiteral("0"));
    Label30 = platform::Placed<QLabel>(Frame4, 2640, 600, 700, 255);
    Label27 = platform::Placed<QLabel>(Frame4, 120, 900, 1900, 255);
    Label26 = platform::Placed<QLabel>(Frame4, 2040, 900, 1000, 255, QStringLiteral("0"));
    Label29 = platform::Placed<QLabel>(Frame4, 120, 1200, 1900, 255);
    Label28 = platform::Placed<QLabel>(Frame4, 2040, 1200, 1000, 255, QStringLiteral("0"));
    Label42 = platform::Placed<QLabel>(Frame4, 3400, 300, 1500, 255, QStringLiteral("CD статус:"));
    lblCDStatus = platform::Placed<QLabel>(Frame4, 5000, 300, 1000, 255, QStringLiteral("False"));
    Label40 = platform::Placed<QLabel>(Frame4, 3400, 600, 1500, 255, QStringLiteral("CTS статус:"));
    lblCTSStatus = platform::Placed<QLabel>(Frame4, 5000, 600, 1000, 255, QStringLiteral("False"));
    Label41 = platform::Placed<QLabel>(Frame4, 3400, 900, 1500, 255, QStringLiteral("DSR статус:"));
    lblDSRStatus = platform::Placed<QLabel>(Frame4, 5000, 900, 1000, 255, QStringLiteral("False"));

    lblNotice = platform::Placed<QLabel>(this, 150, 6150 + kSwitchRow, 6675, 255, QString());
    lblNotice->setWordWrap(true);
    lblNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Picture1 = new QLabel(this);
    platform::Place(Picture1, 6390, 780, 300, 300);
    Picture1->setPixmap(slika(true).scaled(Picture1->size()));
    Picture1->hide(); // it only carries the connected picture for the icon

    StoreTimer = new QTimer(this);
    StoreTimer->setSingleShot(true);
    StoreTimer->setInterval(20);
    connect(StoreTimer, &QTimer::timeout, this, [] { StoreQueued(); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    Comm1 = new platform::Comm(this);
    Comm1->SetReceiveSink(
        [this](qint64 waiting, const platform::Comm::ReadInto &read) { return TakeReceived(waiting, read); });
    connect(Comm1, &platform::Comm::OnComm, this, &Form1::Comm1_OnComm);
    connect(Comm1, &platform::Comm::DeviceLost, this, [this] {
        // The device went away (a pulled adapter, a cut cable): what came
        // before is read, the loss is told, and the timer opens it again.
        Primi_Podatoci();
        PortLost = true;
        RetryCounter = 0;
        Report(NoticeDeviceLost, QStringLiteral("Comm1_OnComm"),
               platform::RuntimeError(platform::comReadFailed, QStringLiteral("The serial device %1 was lost.").arg(Comm1->Device())));
        Proveri_Komunikacionen_Status();
    });

    mnuPopUp = new QMenu(QStringLiteral("PopUp Meni"), this);
    mnuShow = mnuPopUp->addAction(QStringLiteral("Telefonski &razgovori"), this, &Form1::mnuShow_Click);
    mnuTerminal = mnuPopUp->addAction(QStringLiteral("&Terminal"), this, &Form1::mnuTerminal_Click);
    mnuPopUp->addSeparator();
    mnuClose = mnuPopUp->addAction(QStringLiteral("&Izlez"), this, &Form1::mnuClose_Click);
    mnuPopUp->addSeparator();
    mnuAbout = mnuPopUp->addAction(QStringLiteral("Z&a Orvel Sentrel"), this, &Form1::mnuAbout_Click);
    QFont bold = mnuShow->font();
    bold.setBold(true);
    mnuShow->setFont(bold);
    mnuPopUp->setDefaultAction(mnuShow);
    // The same commands in the window's own menu, shown where the desktop
    // has no notification area to hold the icon.
    mnuBar = new QMenuBar(this);
    mnuBar->addAction(mnuTerminal);
    mnuBar->addAction(mnuClose);
    mnuBar->addAction(mnuAbout);
    mnuBar->hide();

    Ikona_Podatoci = new platform::TrayIcon(this);
    Ikona_Podatoci->setMenu(mnuPopUp);
    connect(Ikona_Podatoci, &platform::TrayIcon::doubleClicked, this, &Form1::Picture1_DoubleClick);

    form1 = this;
}

Form1::~Form1() {
    if (form1 == this) {
        form1 = nullptr;
        state().NoticeHook = nullptr;
        state().RefreshStatusHook = nullptr;
        state().SetTypeHook = nullptr;
    }
}

void Form1::ShowNotice(const QString &text, bool alarm) {
    lblNotice->setText(text);
    lblNotice->setToolTip(text);
    // An alarm in dark red; the news that all is well in the window's text
    // colour.
    lblNotice->setStyleSheet(alarm ? QStringLiteral("color: rgb(192,0,0)") : QString());
    FitHeight();
    if (!text.isEmpty()) Ikona_Podatoci->ShowMessage(QStringLiteral("Orvel Sentrel"), text);
}

void Form1::FitHeight() {
    const QWidget *last = Frame4->isHidden() ? Frame3 : Frame4;
    int bottom = last->geometry().bottom() + 1 + platform::twips(kFootMargin);
    const bool notice = !lblNotice->text().isEmpty();
    lblNotice->setHidden(!notice);
    if (notice) {
        lblNotice->setGeometry(lblNotice->x(), bottom, last->width(), lblNotice->heightForWidth(last->width()));
        bottom = lblNotice->geometry().bottom() + 1 + platform::twips(kFootMargin);
    }
    setFixedSize(width(), bottom);
}

bool Form1::RecordingActive() const { return Command1->text() != kOff; }

void Form1::Form_Load() {
    // One handler for the whole load: 424 is shown and the load goes on with
    // its next step; any other error ends the service as below.
    auto step = [](auto &&body) {
        try {
            body();
        } catch (const platform::RuntimeError &e) {
            if (e.Number != 424) throw;
            Zapisi_Greska(QStringLiteral("Form1_Load"), e.Number, e.Description);
            platform::MsgBox(platform::ErrorReport(QStringLiteral("Form1_Load"), e));
        }
    };
    try {
        step([&] {
            Izlez_Dozvolen = false;
            Tajmer_Slobodno = true;
            QPalette pal = palette();
            pal.setColor(QPalette::Window, pal.color(QPalette::Button));
            setPalette(pal);
            setAutoFillBackground(true);
            state().NoticeHook = [this](const QString &text, bool alarm) { ShowNotice(text, alarm); };
            if (!LastNotice().isEmpty()) ShowNotice(LastNotice(), LastNoticeAlarms());
        });
        // The debug mode first: what the start meets (a damaged QUEUE.NUM, a
        // locked database) is written below its banner.
        step([&] {
            Debug_Mod = setting("Debug");
            // The serial line's settings are read here, once: the port is
            // opened (and opened again) with them while the service runs.
            Port = {setting("system"), setting("system1"), setting("system2"), setting("system3"), setting("system4"), setting("system5")};
            if (!DebugEnabled()) {
                Frame4->hide();
            } else {
                Label22->setText(Port.port);
                Label24->setText(Port.speed);
                Label26->setText(Port.parity);
                Label28->setText(Port.handshaking);
                WriteStartEntry();
            }
            FitHeight();
        });
        step([&] {
            Tip_Centrala = setting("PBX");
            Label19->setText(Tip_Centrala);
            Ikona_Podatoci->Add(QIcon(slika(true)), QStringLiteral("Orvel Kolvex Sentrel"));
        });
        // The font, the tariffs and the texts, and below the profile; when
        // the call database refuses now, the built-in texts stay and
        // nothing is cut or stored until a later tick reads them.
        bool answered = false;
        step([&] {
            QuickLook quick;
            answered = ReadCallDatabase();
        });

        const QDateTime now = platform::Now();
        step([&] {
            Broj_Naplatlivi = Broj_Nenaplatlivi = Vkupno_Razgovori = Vkupno_Traenje = 0;
            Traenje_Naplatlivi = Traenje_Nenaplatlivi = 0;
            Pocetna_Data = Tekovna_Data = ddmmyyyy(now.date());
            Pocetno_Vreme = Tekovno_Vreme = QTime(now.time().hour(), now.time().minute(), now.time().second());
            Brojac_Period = Brojac_Skrivanje = 0;
            Skrij_po_Start = true;
        });
        step([&] {
            // A row the database cannot take now (a lock, a full disk) is
            // told and written on a later tick: the port opens all the same.
            if (!answered) {
                PeriodPending = true;
                return;
            }
            try {
                // A lock is waited out on the ticks, not here.
                QuickLook quick;
                AddPeriodRow();
            } catch (const platform::RuntimeError &e) {
                if (!RefusedForNow(e.Number) && e.Number != dao::errReadOnly) throw;
                PeriodPending = true;
                Report(NoticePeriod, QStringLiteral("Form1_Load"), e);
            }
        });
        step([&] {
            QuickLook quick;
            if (answered) answered = ReadProfile();
            state().startWaitsForDatabase = !answered;
        });

        step([&] {
            Vreme_od_PC = setting("Time");
            Ignoriraj_Nenaplatlivi = setting("System10") == QLatin1String("1");
            Ignoriraj_Naplatlivi = setting("System11") == QLatin1String("1");
            const QString minimum = setting("System12");
            if (!minimum.isEmpty()) {
                // The setting is a 16-bit number; the setup tool lets larger
                // ones through. They are limited to the range and told.
                const double value = platform::Val(minimum);
                if (value > 32767.0 || value < -32768.0) {
                    Minimalna_Dolzina = value > 0 ? 32767 : 0;
                    Zapisi_Info(QStringLiteral("Form1_Load"), "System12 = " + minimum + " is out of range; " +
                                                                  QString::number(Minimalna_Dolzina) + " is used.");
                    Notify(NoticeMinimum);
                } else {
                    Minimalna_Dolzina = platform::CInt(value);
                }
            }
        });

        step([&] {
            state().RefreshStatusHook = [] { sentrel::Osvezi_Status(); };
            state().SetTypeHook = [this](const QString &tip) { Ikona_Podatoci->Modify(tip); };
        });
        step([&] {
            if (!platform::TrayIcon::Available()) ShowOwnMenu();
        });
        step([&] {
            // What the last run received and had not stored yet comes first:
            // the queue's lines, and the unfinished line the next bytes
            // complete. New lines are numbered after what the database has
            // stored (asked again before the first line is stored when it
            // cannot tell now). The head of a line the last run could not
            // keep whole goes to REJECTED.TXT; so does what arrives before
            // the first record.
            LoadQueue();
            if (!state().startWaitsForDatabase) {
                QuickLook quick;
                CheckNumberingAtStart();
            }
            BeginAfterStart();
        });
        step([&] { Command1_Click(); });
        Timer1->start();
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("Form1_Load"), e.Number, e.Description);
        if (e.Number == dao::errUnrecognizedFormat) {
            RepairAtLoad();
        } else {
            platform::MsgBox(platform::ErrorReport(QStringLiteral("Form1_Load"), e) +
                             "Database repair unsuccessful! Close all the applications that may be using the database and "
                             "run this program again.");
        }
        Izlez_Dozvolen = true;
        Zatvori();
        platform::EndProgram(platform::ExitFatal);
    }
}

bool Form1::ReadCallDatabase() {
    // Each step stops at the first refusal: the next would only wait on the
    // same lock, and the port waits for the start.
    const long refusals = CallDatabaseRefusals();
    auto answered = [&] { return CallDatabaseRefusals() == refusals; };
    Definiraj_Font();
    if (!answered()) return false;
    try {
        dao::Database db = Otvori_Baza_na_Razgovori();
        if (!answered()) return false;
        if (!db.isValid()) platform::Raise(91);
        kvshared::Napolni_Tarifi(db);
        TariffsUnavailable = false;
    } catch (const platform::RuntimeError &e) {
        if (RefusedForNow(e.Number)) {
            TellRefusal(QStringLiteral("Napolni_Tarifi"), e);
            return false;
        }
        // Told once; the service runs on and stores calls without a price.
        TariffsUnavailable = true;
        Report(NoticeTariffs, QStringLiteral("Napolni_Tarifi"), e);
    }
    // Notices of the service: read while the database is there.
    LoadNoticeTexts();
    if (!answered()) return false;
    const QString tip = Citaj_Poraka(51);
    if (!answered()) return false;
    mnuShow->setText(Citaj_Poraka(41));
    mnuClose->setText(Citaj_Poraka(42));
    mnuAbout->setText(Citaj_Poraka(43));
    mnuTerminal->setText(Citaj_Poraka(44));
    if (!answered()) return false;
    const std::pair<QLabel *, long> captions[] = {
        {Label31, 1}, {Label32, 18}, {Label1, 2},  {Label2, 3},  {Label3, 4},  {Label4, 5},  {Label5, 6},
        {Label6, 7},  {Label7, 8},   {Label8, 9},  {Label34, 60}, {Label23, 62}, {Label25, 63}, {Label30, 64},
        {Label27, 65}, {Label29, 66}, {Label21, 61}, {Label36, 69}, {Label44, 59},
    };
    for (const auto &[l, code] : captions) l->setText(Citaj_Poraka(code));
    if (!answered()) return false;
    kvshared::SetLanguageFont({Label31, Label32, Label1,  Label2,  Label3,  Label4,  Label5,
                               Label6,  Label7,  Label8,  Label15, Label16, Label34, Label23,
                               Label25, Label30, Label27, Label29, Label20, Label22, Label24,
                               Label26, Label28, Label21, Label36, Label44});
    kvshared::SetLanguageBold({Label31, Label32, Label34});
    Ikona_Podatoci->Modify("Orvel Kolvex Sentrel " + QString(QChar(10)) + tip);
    return true;
}

bool Form1::ReadProfile() {
    const long refusals = CallDatabaseRefusals();
    Centrala(Tip_Centrala);
    if (CallDatabaseRefusals() != refusals) return false;
    if (Centrala_ne_Postoi) {
        // No exchange of that type: a person must set another.
        platform::MsgBox(Citaj_Poraka(17));
        Izlez_Dozvolen = true;
        Zatvori();
        platform::EndProgram(platform::ExitFatal);
    }
    return true;
}

void Form1::ReadCallDatabaseAgain() {
    // A lock that still holds does not hold the window up.
    QuickLook quick;
    dao::FullDiskReading start;
    if (!ReadCallDatabase() || !ReadProfile()) return;
    const QString waited = HeldUncut();
    state().startWaitsForDatabase = false;
    Zapisi_Info(QStringLiteral("Timer1_Timer"), QStringLiteral("The call database was read; what the start left is done now."));
    Withdraw(NoticeDatabaseRefused);
    CheckNumberingAtStart();
    // The bytes read meanwhile are cut into lines with the profile now (the
    // assembler's first call since), and answered as it says.
    Unanswered += AnswersFor(waited);
    const bool durable = Obraboti_Bafer(QString());
    if (durable && AllDurable()) AnswerExchange();
    Proveri_Komunikacionen_Status();
    if (Send_Init_String && Comm1->PortOpen()) Comm1->Output(Init_String + "\r\n");
}

void Form1::AddPeriodRow() {
    // Opened without the opener's boxes: its failure is the caller's.
    dao::Database db = dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, false, CallsConnect());
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Periodi_na_snimanje"));
    const QDate start = QDate::fromString(Pocetna_Data, QStringLiteral("dd/MM/yyyy"));
    rs.AddNew();
    rs.Fields("Data_start") = start;
    rs.Fields("Data_end") = start;
    rs.Fields("Vreme_start") = Pocetno_Vreme;
    rs.Fields("Vreme_end") = Pocetno_Vreme;
    rs.Update();
    rs.Close();
    db.Close();
}

void Form1::RepairAtLoad() {
    if (Broj_Popravki >= 2) {
        platform::MsgBox(QStringLiteral("Database repair unsuccessful! Contact Orvel for technical support."));
        Broj_Popravki = 0;
        return;
    }
    try {
        kvshared::RepairCallDatabase(Pateka_Baza_na_Razgovori, CallsConnect(), Broj_Popravki);
    } catch (const platform::RuntimeError &r) {
        // The repair could not run (the file in use elsewhere): said as any
        // other failure of the load.
        Zapisi_Greska(QStringLiteral("Form1_Load"), r.Number, r.Description);
        platform::MsgBox(platform::ErrorReport(QStringLiteral("Form1_Load"), r) +
                         "Database repair unsuccessful! Close all the applications that may be using the database and "
                         "run this program again.");
        return;
    }
    platform::MsgBox(QStringLiteral("The corrupted database was repaired. Run this program again.") + QChar(10) + QChar(10) +
                     QStringLiteral("If this message keeps appearing, contact Orvel for technical support."));
}

void Form1::Command1_Click() {
    if (RecordingActive()) {
        // The switch-off yields. A stop that comes meanwhile (the close box
        // after an authorised stop, another stop) switches off in its turn:
        // it finishes the work left, and this one ends at its next step. One
        // that comes once the port is closed only sets the captions.
        const unsigned mine = ++SwitchOffs;
        auto overtaken = [&] { return SwitchOffs != mine; };
        if (!ClosingPort) {
            // Every character already received is read and stored first:
            // the port is read until a turn of the event loop brings nothing
            // more, or, on a line that never falls quiet, until half of a
            // stop's time is gone (the storing and the end have the rest).
            // What was read by then is journalled or held as any read is.
            const bool stopping = !state().stopDeadline.isForever();
            const QDeadlineTimer reading = stopping ? QDeadlineTimer(state().stopDeadline.remainingTime() / 2)
                                                    : QDeadlineTimer(QDeadlineTimer::Forever);
            qint64 taken;
            do {
                taken = Comm1->Received();
                platform::DoEvents();
                if (overtaken()) return;
                Primi_Podatoci();
            } while (Comm1->PortOpen() && !Comm1->InputHeld() && Comm1->Received() != taken && !reading.hasExpired());
            StoreTimer->stop();
            // A stop stores what was read after the switch-off, within its
            // time, what memory holds first.
            if (!stopping) StoreQueued();
            if (overtaken()) return;
            ClosingPort = true;
            Deaktiviraj_COM_Port();
            ClosingPort = false;
            if (overtaken()) return;
        }
        Frame1->setEnabled(false);
        Command1->setText(kOff);
        setWindowTitle(QStringLiteral("Orvel Kolvex Sentrel - Deactivated"));
    } else {
        Aktiviraj_COM_Port();
        Frame1->setEnabled(true);
        Command1->setText(kOn);
        setWindowTitle(QStringLiteral("Orvel Kolvex Sentrel - Active"));
    }
    Proveri_Komunikacionen_Status();
}

void Form1::Aktiviraj_COM_Port() {
    platform::ResumeNext on([](const platform::RuntimeError &e) { Report(NoticePort, QStringLiteral("Aktiviraj_COM_Port"), e); });
    on([&] { Comm1->setCommPort(platform::CInt(platform::Val(Port.port))); });
    on([&] { Comm1->setSettings(Port.speed + "," + Port.parity.toUpper() + "," + Port.dataBits + "," + Port.stopBits); });
    on([&] { Comm1->setHandshaking(platform::CInt(platform::Val(Port.handshaking))); });
    const bool opened = on([&] { Comm1->setPortOpen(true); });
    if (opened) PortOpened();
    PortLost = !opened;
    RetryCounter = 0;
    if (Send_Init_String) on([&] { Comm1->Output(Init_String + "\r\n"); });
}

void Form1::Deaktiviraj_COM_Port() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == platform::comDeviceNotOpen)
            Report(NoticePort, QStringLiteral("Deaktiviraj_COM_Port"),
                   platform::RuntimeError(e.Number, QStringLiteral("Problems with the COM port. Check if any other application is using it.")));
        else
            Report(NoticePort, QStringLiteral("Deaktiviraj_COM_Port"), e);
    });
    // A port that is already gone needs no closing.
    if (Comm1->PortOpen() || !PortLost) on([&] { Comm1->setPortOpen(false); });
    PortLost = false;
    platform::DoEvents();
}

void Form1::Proveri_Komunikacionen_Status() {
    platform::ResumeNext on([](const platform::RuntimeError &e) { Report(NoticePort, QStringLiteral("Proveri_Komunikacionen_Status"), e); });
    // The exchange counts as connected while it holds DSR; a device that
    // cannot report its modem lines (a pseudo-terminal, an adapter without
    // them) counts as connected while its port is open.
    bool connected = false;
    on([&] {
        const bool open = Comm1->PortOpen();
        Status_CD = open && Comm1->CDHolding();
        Status_CTS = open && Comm1->CTSHolding();
        Status_DSR = open && Comm1->DSRHolding();
        connected = Status_DSR || (open && !Comm1->ModemLinesKnown());
    });
    auto tf = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    lblCDStatus->setText(tf(Status_CD));
    lblCTSStatus->setText(tf(Status_CTS));
    lblDSRStatus->setText(tf(Status_DSR));
    // While the start waits for the call database the window keeps its
    // built-in texts.
    auto caption = [](long code, const char *builtIn) {
        return state().startWaitsForDatabase ? QString::fromUtf8(builtIn) : Citaj_Poraka(code);
    };
    on([&] {
        // The picture of the first frame and the icon show the same state.
        Picture2->setPixmap(slika(connected).scaled(Picture2->size()));
        if (connected) {
            lblPBXStatus->setText(caption(67, "Централата е поврзана"));
            lblPBXStatus->setStyleSheet(QStringLiteral("color: rgb(0,0,128)"));
            Ikona_Podatoci->Modify(QIcon(slika(true)));
        } else {
            lblPBXStatus->setText(caption(68, "Централата не е поврзана"));
            lblPBXStatus->setStyleSheet(QStringLiteral("color: rgb(192,0,0)"));
            Ikona_Podatoci->Modify(QIcon(slika(false)));
        }
    });
    Zapisi_Info(QStringLiteral("Proveri_Komunikacionen_Status"),
                "PBX_Status_CD = " + tf(Status_CD) + ". PBX_Status_CTS = " + tf(Status_CTS) + ". PBX_Status_DSR = " +
                    tf(Status_DSR) + ". PBX_Connected = " + tf(connected));
}

void Form1::Comm1_OnComm() {
    try {
        switch (Comm1->CommEvent()) {
        case platform::comEvCD:
            Zapisi_Info(QStringLiteral("Comm1_OnComm"), QStringLiteral("Change in the CD Line"));
            Proveri_Komunikacionen_Status();
            break;
        case platform::comEvCTS:
            Zapisi_Info(QStringLiteral("Comm1_OnComm"), QStringLiteral("Change in the CTS Line"));
            Proveri_Komunikacionen_Status();
            break;
        case platform::comEvDSR:
            Zapisi_Info(QStringLiteral("Comm1_OnComm"), QStringLiteral("Change in the DSR Line"));
            Proveri_Komunikacionen_Status();
            break;
        case platform::comEvReceive: Primi_Podatoci(); break;
        default: break;
        }
    } catch (const platform::RuntimeError &e) {
        Report(NoticePort, QStringLiteral("Comm1_OnComm"), e);
    }
}

bool Form1::TakeReceived(qint64 waiting, const platform::Comm::ReadInto &read) {
    // Runs in the port's own notification, before anything else can: the
    // bytes are read straight into the queue file, then cut into lines that
    // join it with the unfinished rest (synced); only then are they
    // answered and shown. Nothing here yields.
    bool durable = false;
    try {
        QByteArray bytes;
        // Nothing is read when neither the file nor (on a line without flow
        // control) memory can take it: the device keeps it. The bytes keep
        // the time they were read, in the file and in the buffer.
        const QDateTime received = platform::Now();
        if (!JournalRead(waiting, read, &bytes, WithoutFlowControl(), received)) {
            TellPortRead(false, errno);
            return false;
        }
        TellPortRead(true);
        if (bytes.isEmpty()) return true;
        const QString part = QString::fromLatin1(bytes); // one character a byte
        durable = Obraboti_Bafer(part, received);
        // Without the profile nothing is answered either: the bytes are
        // answered once it is read (ReadCallDatabaseAgain).
        if (CutsLines()) {
            Unanswered += AnswersFor(part);
            // A chunk is answered once it is durable; one that is not is
            // answered when the file has taken it.
            if (durable) AnswerExchange();
        }
        AddForTerminal(part);
        if (DebugEnabled()) {
            ApplyCharacters += part.size();
            Label20->setText(QString::number(ApplyCharacters));
        }
    } catch (const platform::RuntimeError &e) {
        Report(NoticeService, QStringLiteral("Primi_Podatoci"), e);
    }
    // What the file could not take holds the port (the device keeps the
    // rest) unless memory takes it.
    return ((durable && AllDurable()) || MayRead(WithoutFlowControl())) && !HeldOffFull();
}

bool Form1::WithoutFlowControl() const { return Comm1->Handshaking() == platform::comNone; }

bool Form1::HeldOffFull() const { return HeldUncutSize() >= kHeldLimit; }

bool Form1::MayReadPort() const { return MayRead(WithoutFlowControl()) && !HeldOffFull(); }

void Form1::PortOpened() {
    // Bytes after an opening may begin a new record while a line cut by the
    // loss of the device, a stop or a kill is still unfinished (see seam.h),
    // also while the start waits for the call database.
    PortOpenedForLines();
    // The device is there: the notice of its loss, or of a port that could
    // not be opened, gives way.
    Withdraw(NoticeDeviceLost);
    Withdraw(NoticePort);
}

void Form1::Primi_Podatoci() {
    // The port is read only while the queue file, or memory, takes what comes.
    Comm1->HoldInput(!MayReadPort());
    // Whatever the port holds is taken now (TakeReceived makes it durable).
    Comm1->InBufferCount();
    // While a stream comes, its lines gather into full batches (fewer
    // commits); what is left is stored as soon as the line falls quiet.
    if (QueueEmpty()) return;
    if (QueuedRecords().size() >= 400) StoreQueued();
    else if (!StoreTimer->isActive()) StoreTimer->start();
}

QString Form1::AnswersFor(const QString &part) {
    if (!Use_Line_Limits) return QString();
    // A failure is told, and the chunk is stored all the same.
    QString answers;
    try {
        const bool enq = platform::CLng(Send_ENQ_String.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0    ? QStringLiteral("-1")
                                        : Send_ENQ_String.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ? QStringLiteral("0")
                                                                                                                      : Send_ENQ_String) != 0;
        auto scan = [&](const QString &what, bool send, const QString &answer) {
            int p = 1;
            while (p < part.size()) {
                const int at = part.indexOf(what, p - 1);
                if (at < 0 || !send) break;
                answers += answer;
                p = at + 1 + 1;
            }
        };
        scan(EOL, enq, ACK_String);
        scan(ACK_String, Send_ACK_String, ENQ_String);
    } catch (const platform::RuntimeError &e) {
        Report(NoticeAnswer, QStringLiteral("Primi_Podatoci"), e);
    }
    return answers;
}

void Form1::AnswerExchange() {
    if (Unanswered.isEmpty()) return;
    // The answers of all the chunks go out in one write.
    const QString answers = std::move(Unanswered);
    Unanswered.clear();
    try {
        Comm1->Output(answers);
    } catch (const platform::RuntimeError &e) {
        Report(NoticeAnswer, QStringLiteral("Primi_Podatoci"), e);
    }
}

QStringList Form1::PortValues() const { return {Label22->text(), Label24->text(), Label26->text(), Label28->text()}; }

void Form1::SendToExchange(const QString &text) {
    if (!Comm1->PortOpen()) platform::Raise(platform::comPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    Comm1->Output(text);
}

void Form1::Timer1_Timer() {
    if (!Tajmer_Slobodno) return;
    Tajmer_Slobodno = false;
    platform::ResumeNext on([](const platform::RuntimeError &e) { Report(NoticeService, QStringLiteral("Timer1_Timer"), e); });
    const QDateTime now = platform::Now();
    Tekovna_Data = ddmmyyyy(now.date());
    Tekovno_Vreme = QTime(now.time().hour(), now.time().minute(), now.time().second());
    on([&] { Primi_Podatoci(); });
    // A port that could not be opened or was lost is tried again.
    if (RecordingActive() && !Comm1->PortOpen() && ++RetryCounter >= RetrySeconds) {
        RetryCounter = 0;
        on([&] {
            // A device that stays away was told when it went; it is told
            // again at most once an hour, and once when it is back.
            try {
                Comm1->setPortOpen(true);
            } catch (const platform::RuntimeError &e) {
                if (!retryLogged.isValid() || retryLogged.hasExpired(3600 * 1000)) {
                    Zapisi_Greska(QStringLiteral("Timer1_Timer"), e.Number, e.Description);
                    retryLogged.start();
                }
                return;
            }
            PortOpened();
            PortLost = false;
            retryLogged.invalidate();
            Zapisi_Info(QStringLiteral("Timer1_Timer"), QStringLiteral("The serial port was opened again."));
            Proveri_Komunikacionen_Status();
            if (Send_Init_String) Comm1->Output(Init_String + "\r\n");
        });
    }
    // What the start could not read of the call database is read once it
    // answers, before anything is stored.
    if (state().startWaitsForDatabase) on([&] { ReadCallDatabaseAgain(); });
    on([&] {
        Obraboti_Redica();
        // Chunks that were held in memory are answered once they are
        // durable, and the port is read again.
        if (AllDurable() && !state().startWaitsForDatabase) AnswerExchange();
        Comm1->HoldInput(!MayReadPort());
    });
    if (PeriodPending && !state().startWaitsForDatabase) {
        platform::ResumeNext period([](const platform::RuntimeError &) {});
        period([&] {
            QuickLook quick;
            AddPeriodRow();
            PeriodPending = false;
        });
    }
    if (++Brojac_Period >= 60) {
        Brojac_Period = 0;
        platform::ResumeNext period([](const platform::RuntimeError &e) { Report(NoticePeriod, QStringLiteral("Timer1_Timer"), e); });
        period([&] {
            dao::Database db = dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, false, CallsConnect());
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Periodi_na_snimanje"));
            const QDate start = QDate::fromString(Pocetna_Data, QStringLiteral("dd/MM/yyyy"));
            rs.FindFirst(QStringLiteral("[Data_Start] = #%1/%2/%3# and [Vreme_Start] = #%4#")
                             .arg(start.month())
                             .arg(start.day())
                             .arg(start.year())
                             .arg(Pocetno_Vreme.toString(QStringLiteral("H:mm:ss"))));
            if (!rs.NoMatch()) {
                rs.Edit();
                rs.Fields("Data_end") = QDate::fromString(Tekovna_Data, QStringLiteral("dd/MM/yyyy"));
                rs.Fields("Vreme_end") = Tekovno_Vreme;
                rs.Update();
            }
            rs.Close();
            db.Close();
        });
    }
    on([&] { sentrel::Osvezi_Status(); });
    if (Skrij_po_Start && ++Brojac_Skrivanje >= 3) {
        Brojac_Skrivanje = 0;
        Skrij_po_Start = false;
        // Without a notification area the window stays open: minimised, it
        // would look as if the service had not started.
        if (platform::TrayIcon::Available()) HideToTray();
    }
    Tajmer_Slobodno = true;
}

bool Form1::Zatvori() {
    if (Izlez_Dozvolen) {
        if (RecordingActive()) Command1_Click();
        Timer1->stop();
        Ikona_Podatoci->Delete();
        return false;
    }
    HideToTray();
    return true;
}

void Form1::HideToTray() {
    showMinimized();
    // Without a notification area the window is the only way back to the
    // service: it stays, minimised.
    if (platform::TrayIcon::Available()) hide();
}

void Form1::ShowOwnMenu() {
    if (!mnuBar->isHidden()) return;
    const int h = mnuBar->sizeHint().height();
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != mnuBar && !w->isWindow()) w->move(w->x(), w->y() + h);
    setFixedSize(width(), height() + h);
    mnuBar->setGeometry(0, 0, width(), h);
    mnuBar->show();
}

void Form1::closeEvent(QCloseEvent *event) {
    // Without a notification area nothing would bring a hidden window back:
    // the close box asks for the authorised stop, as Exit does.
    if (!Izlez_Dozvolen && !platform::TrayIcon::Available()) {
        event->ignore();
        mnuClose_Click();
        return;
    }
    if (Zatvori()) event->ignore();
    else event->accept();
}

void Form1::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void Form1::Form_Resize() {
    if ((windowState() & Qt::WindowMinimized) && platform::TrayIcon::Available()) hide();
}

void Form1::Picture1_DoubleClick() {
    if (isHidden() || (windowState() & Qt::WindowMinimized)) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        showNormal();
    } else {
        HideToTray();
    }
}

void Form1::mnuShow_Click() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
}

void Form1::mnuTerminal_Click() {
    if (!loginWindow) loginWindow = new frmLogin;
    loginWindow->show();
    loginWindow->raise();
    loginWindow->activateWindow();
}

void Form1::mnuClose_Click() {
    if (!stopWindow) stopWindow = new Izlez;
    stopWindow->show();
    stopWindow->raise();
    stopWindow->activateWindow();
}

void Form1::mnuAbout_Click() {
    if (!aboutWindow) aboutWindow = new Form2;
    aboutWindow->show();
    aboutWindow->raise();
    aboutWindow->activateWindow();
}

void Osvezi_Status() {
    auto *main = dynamic_cast<Form1 *>(form1);
    if (!main) return;
    Form1 &f = *main;
    f.Label9->setText(QString::number(Broj_Naplatlivi));
    f.Label10->setText(QString::number(Broj_Nenaplatlivi));
    f.Label13->setText(QString::number(Vkupno_Razgovori));
    f.Label15->setText(f.Pocetna_Data);
    f.Label16->setText(f.Tekovna_Data);
    f.Label11->setText(Format_Traenje(long(Traenje_Naplatlivi)));
    f.Label12->setText(Format_Traenje(long(Traenje_Nenaplatlivi)));
    f.Label14->setText(Format_Traenje(Vkupno_Traenje));
    f.Label17->setText(Format_Traenje(Sekundi_od_Vreme(f.Pocetno_Vreme)));
    f.Label18->setText(Format_Traenje(Sekundi_od_Vreme(f.Tekovno_Vreme)));
}

} // namespace sentrel
