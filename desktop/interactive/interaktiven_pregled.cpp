#include "desktop/interactive/interaktiven_pregled.h"

#include "desktop/calls/form2.h"
#include "desktop/calls/printcalls.h"
#include "desktop/shell/form14.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/mdiforma.h"
#include "desktop/shell/rights.h"
#include "desktop/shell/users.h"
#include "desktop/state.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/keys.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTabBar>
#include <QTimeEdit>
#include <QTreeWidget>
#include <cmath>

namespace kolvex {

namespace {

QPointer<Interaktiven_Pregled> otvoren;

const QString kKoren = QStringLiteral("r");
const QString kKorisnici = QStringLiteral("Korisnici");
const QString kLinii = QStringLiteral("Izlezni Linii");
const QString kPoDatum = QStringLiteral("Razgovori.Data, Razgovori.Vreme");
// The condition of an empty selection: no call meets it.
const QString kNituEden = QStringLiteral("False");

QString initialDuration() { return QStringLiteral("0:00'00\""); }

// A procedure's handler as the window's Parts have it: 3021 passed over,
// the rest reported in a box without a title.
platform::ResumeNext::Handler javi(const QString &procedura) {
    return [procedura](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord) return;
        platform::ReportError(procedura, e, platform::ReportForm::Dot, platform::vbOKOnly, QString());
    };
}

// The tree's pictures 1 to 6: root, user or line, the same selected,
// extension, the departments and users folders, the lines folder.
QList<QIcon> sliki(const QStyle *s) {
    return {s->standardIcon(QStyle::SP_ComputerIcon), s->standardIcon(QStyle::SP_DirClosedIcon),
            s->standardIcon(QStyle::SP_DirOpenIcon),  s->standardIcon(QStyle::SP_FileIcon),
            s->standardIcon(QStyle::SP_DirHomeIcon),  s->standardIcon(QStyle::SP_DriveNetIcon)};
}

// A text that is missing or empty.
bool prazno(const QVariant &v) { return v.isNull() || v.toString().isEmpty(); }

// A department whose extensions are more than a twentieth of all is counted
// by a pass over the calls.
constexpr qint64 kShareForScan = 20;

// The calls of a column that holds nothing: Null or empty.
QString bezVrednost(const QString &pole) { return '(' + pole + " Is Null OR " + pole + " = '')"; }

} // namespace

class Interaktiven_Pregled::Zafatenost : public BusyMark {
public:
    explicit Zafatenost(Interaktiven_Pregled *f) : BusyMark(f, f->zafaten_) {}
};

// ---------------------------------------------------------------------------
// Controls

Interaktiven_Pregled::Interaktiven_Pregled(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Interaktiven_Pregled"));
    resize(platform::twips(12000), platform::twips(7200));
    auto ime = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };

    Drvo1 = new QTreeWidget(this);
    ime(Drvo1, "Drvo1");
    Drvo1->setHeaderHidden(true);
    Drvo1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nodes_ = std::make_unique<Jazli>(Drvo1, sliki(style()));

    Data1 = new platform::DataControl(this);
    ime(Data1, "Data1");
    Data2 = new platform::DataControl(this);
    ime(Data2, "Data2");
    DBGrid1 = new platform::DBGrid(this);
    ime(DBGrid1, "DBGrid1");
    SetUpCallGrid(*DBGrid1, Data1);
    DBGrid1->hide();

    Label_Poraka = new QLabel(this);
    ime(Label_Poraka, "Label_Poraka");
    auto skrieno = [this](QWidget *roditel, const char *name, const QString &text) {
        auto *l = new QLabel(text, roditel);
        l->setObjectName(QLatin1String(name));
        l->hide();
        return l;
    };
    SQL_String = skrieno(this, "SQL_String", QString());
    SQL_String_Klot = skrieno(this, "SQL_String_Klot", QString());
    Frame3 = new QFrame(this);
    ime(Frame3, "Frame3");
    Frame3->hide();
    Label100 = skrieno(Frame3, "Label100", QStringLiteral("0"));
    Label101 = skrieno(Frame3, "Label101", initialDuration());
    Label102 = skrieno(Frame3, "Label102", QStringLiteral("0"));
    Label103 = skrieno(Frame3, "Label103", initialDuration());
    Label104 = skrieno(Frame3, "Label104", QStringLiteral("0"));
    Label105 = skrieno(Frame3, "Label105", initialDuration());
    Label106 = skrieno(Frame3, "Label106", QStringLiteral("0"));
    skrieno(Frame3, "Label5", QStringLiteral("Pojdovni razgovori:"));
    skrieno(Frame3, "Label6", QStringLiteral("Dojdovni razgovori:"));
    skrieno(Frame3, "Label7", QStringLiteral("Vkupno razgovori:"));
    skrieno(Frame3, "Label13", QStringLiteral("Vkupno cena:"));
    for (const char *n : {"Label8", "Label11", "Label12"}) skrieno(Frame3, n, QStringLiteral("Vreme:"));

    // The filter pages: a frame with the tab strip and one frame a page.
    Frame1 = new QFrame(this);
    ime(Frame1, "Frame1");
    TabStrip1 = new QTabBar(Frame1);
    ime(TabStrip1, "TabStrip1");
    for (int i = 0; i < 3; ++i) TabStrip1->addTab(QString());
    // The three tabs share the strip's width, their captions cut to fit.
    TabStrip1->setExpanding(true);
    TabStrip1->setUsesScrollButtons(false);
    TabStrip1->setElideMode(Qt::ElideRight);
    for (int i = 1; i <= 3; ++i) {
        Frame2[i] = new QFrame(Frame1);
        Frame2[i]->setObjectName(QStringLiteral("Frame2_%1").arg(i));
        Frame2[i]->setFrameShape(QFrame::StyledPanel);
        Frame2[i]->hide();
    }
    auto kutija = [](QWidget *roditel, const char *name, int x, int y) {
        auto *c = new QCheckBox(roditel);
        c->setObjectName(QLatin1String(name));
        platform::Place(c, x, y, 255, 255);
        return c;
    };
    auto natpis = [](QWidget *roditel, const char *name, int x, int y, int w) {
        auto *l = new QLabel(roditel);
        l->setObjectName(QLatin1String(name));
        platform::Place(l, x, y, w, 255);
        return l;
    };
    auto den = [](QWidget *roditel, const char *name, int x, int y) {
        auto *d = new QDateEdit(roditel);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        platform::Place(d, x, y, 1500, 315);
        return d;
    };
    auto cas = [](QWidget *roditel, const char *name, int x, int y) {
        auto *t = new QTimeEdit(roditel);
        t->setObjectName(QLatin1String(name));
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        platform::Place(t, x, y, 1200, 315);
        return t;
    };
    auto pole = [](QWidget *roditel, const char *name, int x, int y, int w) {
        auto *t = new QLineEdit(roditel);
        t->setObjectName(QLatin1String(name));
        platform::Place(t, x, y, w, 315);
        return t;
    };
    QFrame *p1 = Frame2[1], *p2 = Frame2[2], *p3 = Frame2[3];
    Check10 = kutija(p1, "Check10", 100, 80);
    Label1 = natpis(p1, "Label1", 100, 480, 900);
    Data_Start1 = den(p1, "Data_Start1", 100, 740);
    Vreme_Start1 = cas(p1, "Vreme_Start1", 1650, 740);
    Label2 = natpis(p1, "Label2", 100, 1120, 900);
    Data_End1 = den(p1, "Data_End1", 100, 1380);
    Vreme_End1 = cas(p1, "Vreme_End1", 1650, 1380);

    Check20 = kutija(p2, "Check20", 100, 80);
    Label3 = natpis(p2, "Label3", 100, 480, 900);
    DTPicker3 = cas(p2, "DTPicker3", 1000, 440);
    Label4 = natpis(p2, "Label4", 100, 840, 900);
    DTPicker4 = cas(p2, "DTPicker4", 1000, 800);
    Label9 = natpis(p2, "Label9", 100, 1200, 900);
    Text4 = pole(p2, "Text4", 1000, 1160, 1200);
    Label10 = natpis(p2, "Label10", 100, 1560, 900);
    Text5 = pole(p2, "Text5", 1000, 1520, 1200);

    Check30 = kutija(p3, "Check30", 100, 80);
    Check[1] = kutija(p3, "Check1", 100, 440);
    Label19 = natpis(p3, "Label19", 400, 440, 1300);
    Check[2] = kutija(p3, "Check2", 100, 800);
    Label21 = natpis(p3, "Label21", 400, 800, 1300);
    Check[3] = kutija(p3, "Check3", 100, 1160);
    Label22 = natpis(p3, "Label22", 400, 1160, 1300);
    Check[4] = kutija(p3, "Check4", 1750, 440);
    Label20 = natpis(p3, "Label20", 2050, 440, 1800);
    Check[6] = kutija(p3, "Check6", 1750, 800);
    Label24 = natpis(p3, "Label24", 2050, 800, 1800);
    Check[5] = kutija(p3, "Check5", 1750, 1160);
    Text2 = pole(p3, "Text2", 2050, 1130, 1000);

    // A page's controls start disabled, as its unticked switch has them.
    Onevozmozi_Period();
    Onevozmozi_Traenje_Cena();
    Onevozmozi_Tip_na_Razgovor();

    using platform::EventProcedure;
    connect(Drvo1, &QTreeWidget::itemClicked, this,
            EventProcedure("Interaktiven_Pregled_Drvo1_NodeClick",
                           [this](QTreeWidgetItem *n, int) { Drvo1_NodeClick(n); }));
    connect(DBGrid1, &platform::DBGrid::HeadClick, this,
            EventProcedure("Interaktiven_Pregled_DBGrid1_HeadClick", this, &Interaktiven_Pregled::DBGrid1_HeadClick));
    connect(TabStrip1, &QTabBar::currentChanged, this,
            EventProcedure("Interaktiven_Pregled_TabStrip1_Click", [this](int) { TabStrip1_Click(); }));
    connect(Check10, &QCheckBox::clicked, this,
            EventProcedure("Interaktiven_Pregled_Check10_Click", [this](bool) { Check10_Click(); }));
    connect(Check20, &QCheckBox::clicked, this,
            EventProcedure("Interaktiven_Pregled_Check20_Click", [this](bool) { Check20_Click(); }));
    connect(Check30, &QCheckBox::clicked, this,
            EventProcedure("Interaktiven_Pregled_Check30_Click", [this](bool) { Check30_Click(); }));
    // The incoming rule follows every change of Check6, a caption's click too.
    connect(Check[6], &QCheckBox::toggled, this,
            EventProcedure("Interaktiven_Pregled_Check6_Click", [this](bool) { Check6_Click(); }));
    for (QObject *o : {static_cast<QObject *>(Label19), static_cast<QObject *>(Label20), static_cast<QObject *>(Label21),
                       static_cast<QObject *>(Label22), static_cast<QObject *>(Label24), static_cast<QObject *>(Text2)})
        o->installEventFilter(this);
    // The window sees the keys before its controls.
    for (QObject *o : {static_cast<QObject *>(this), static_cast<QObject *>(DBGrid1), static_cast<QObject *>(Drvo1)})
        o->installEventFilter(this);
}

Interaktiven_Pregled::~Interaktiven_Pregled() = default;

Interaktiven_Pregled *Interaktiven_Pregled::Otvoren() { return otvoren; }

// ---------------------------------------------------------------------------
// Showing, loading, activation and closing

Interaktiven_Pregled *Interaktiven_Pregled::Prikazi(MDIForma *glavna) {
    if (Interaktiven_Pregled *f = otvoren) {
        if (f->okno_) glavna->MdiArea->setActiveSubWindow(f->okno_);
        return f;
    }
    auto *f = new Interaktiven_Pregled;
    otvoren = f;
    f->glavna_ = glavna;
    QPointer<Interaktiven_Pregled> self(f);
    f->Form_Load();
    if (!self) return nullptr;
    if (f->zatvoren_) {
        // Cancel at a locked table: the window goes; the command carries on.
        f->deleteLater();
        return nullptr;
    }
    const QSize prostor = glavna->MdiArea->viewport()->size();
    f->resize(std::max(prostor.width(), f->width()), std::max(prostor.height(), f->height()));
    f->okno_ = glavna->PrikaziDete(f, QStringLiteral("Interaktiven_Pregled_Form_Activate"), [f] { f->Form_Activate(); });
    // The frame fills the main window's area.
    if (self && f->okno_ && !prostor.isEmpty()) f->okno_->resize(prostor);
    if (self) f->Form_Activate();
    return self;
}

void Interaktiven_Pregled::Form_Load() {
    using kvshared::Citaj_Poraka;
    QPointer<Interaktiven_Pregled> self(this);
    Napredok napredok;
    auto napredi = [&] {
        napredok.Napredi(1);
        return self && !zatvoren_;
    };
    platform::ResumeNext on(javi(QStringLiteral("Interaktiven_Pregled_Form_Load")));
    on([&] {
        setWindowTitle(Citaj_Poraka(451));
        for (int i = 0; i < 3; ++i) TabStrip1->setTabText(i, Citaj_Poraka(452 + i));
    });
    const std::pair<QLabel *, long> natpisi[] = {{Label1, 104}, {Label2, 105}, {Label3, 104}, {Label4, 105},
                                                 {Label9, 253}, {Label10, 254}, {Label19, 108}, {Label21, 109},
                                                 {Label22, 110}, {Label20, 111}, {Label24, 113}};
    on([&] {
        for (const auto &[l, poraka] : natpisi) l->setText(Citaj_Poraka(poraka));
    });
    on([&] {
        QList<QWidget *> jazik{TabStrip1, Label_Poraka};
        for (const auto &[l, poraka] : natpisi) jazik << l;
        kvshared::Postavi_Font_na_Jazik(jazik, kvshared::state().Font_Golemina);
        kvshared::SetRegularWeight(jazik);
        DBGrid1->setHeadFont(kvshared::Font_na_Jazik(DBGrid1->HeadFont()));
    });
    on([&] {
        const QDate denes = platform::Today();
        Data_Start1->setDate(QDate(denes.year(), denes.month(), 1));
        Data_End1->setDate(denes);
        for (QTimeEdit *t : {Vreme_Start1, Vreme_End1, DTPicker3, DTPicker4}) t->setTime(QTime(0, 0));
    });
    if (!napredi()) return;
    Osvezi_Drvo();
    if (!self || zatvoren_ || !napredi() || !napredi()) return;
    showMessage(504);
    if (!napredi()) return;
    upit_ = Upit();
    upit_.Koloni = Vrati_Lista_na_Koloni(false);
    on([&] {
        SQL_String_Global_Full = upit_.Tekst(Vrati_Lista_na_Koloni(true), Join_na_Pregled);
        SQL_String_Klot->setText(SQL_String_Global_Full);
    });
    if (!napredi()) return;
    on([&] {
        SQL_String_Global = upit_.Tekst();
        SQL_String->setText(SQL_String_Global);
        Kopiraj_Koloni();
    });
    if (!napredi()) return;
    Tekovna_Strana = 2;
    TabStrip1_Click();
    napredi();
}

void Interaktiven_Pregled::Kopiraj_Koloni() {
    Definiraj_Koloni(false);
    Koloni = state().Koloni.Vidlivi_Koloni;
}

QStringList Interaktiven_Pregled::Tekstovi_na_Paneli() const {
    using kvshared::Citaj_Poraka;
    return {Label100->text() + ' ' + Citaj_Poraka(70) + ", " + Label101->text() + ' ',
            Label102->text() + ' ' + Citaj_Poraka(71) + ", " + Label103->text() + ' ',
            Citaj_Poraka(72) + ' ' + Label104->text() + ' ' + Citaj_Poraka(73) + ", " + Label105->text() + ' ',
            Citaj_Poraka(471) + ' ' + Label106->text() + ' '};
}

void Interaktiven_Pregled::showPanels(const QStringList &teksti) {
    MDIForma *g = MainWindowOf(glavna_);
    if (!g) return;
    for (int i = 0; i < 4; ++i)
        if (QLabel *panel = g->Panel(i + 1)) panel->setText(teksti.value(i));
}

void Interaktiven_Pregled::Form_Activate() {
    // Figures of before a re-pricing job give way to the job's prices.
    if (hasRows_ && !Zafaten() && repricingJobs_ != state().RepricingJobs) {
        Zafatenost z(this);
        Presmetaj_Statistiki();
    }
    if (MDIForma *g = MainWindowOf(glavna_)) g->Sostojbi.Activated(ChildKind::InteractiveView, Tekstovi_na_Paneli(), this);
}

bool Interaktiven_Pregled::aktivno() const {
    return glavna_ && okno_ && glavna_->MdiArea->activeSubWindow() == okno_;
}

void Interaktiven_Pregled::Form_Unload() {
    if (okno_) okno_->close();
    else close();
}

void Interaktiven_Pregled::closeEvent(QCloseEvent *e) {
    // A job under way stops at its next step.
    const bool bese = !zatvoren_;
    zatvoren_ = true;
    if (bese && okno_) {
        MDIForma *g = MainWindowOf(glavna_);
        if (g)
            platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Form_Unload"),
                                        [g] { g->Sostojbi.Closed(ChildKind::InteractiveView); });
    }
    QWidget::closeEvent(e);
}

dao::Database Interaktiven_Pregled::baza() {
    dao::Database db = baza_.Get();
    if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
    return db;
}

// ---------------------------------------------------------------------------
// The tree

void Interaktiven_Pregled::Osvezi_Drvo() {
    using kvshared::Citaj_Poraka;
    QPointer<Interaktiven_Pregled> self(this);
    auto ziv = [&] { return self && !zatvoren_; };
    // One step under the procedure's handler; false when the filling ends
    // (the window went, or Cancel at a locked table: the window goes).
    auto cekor = [&](auto &&f) -> bool {
        if (!ziv()) return false;
        bool dalje = true;
        platform::ReportAndReturn(
            [&] {
                dalje = kvshared::WhileLocked(
                    [&](const platform::RuntimeError &e) { return AskLockedTable(e) == platform::vbOK && ziv(); }, f);
            },
            javi(QStringLiteral("Osvezi_Drvo")));
        if (!dalje && ziv()) Form_Unload();
        return dalje && ziv();
    };
    Jazli &j = *nodes_;
    Label_Poraka->setText(Citaj_Poraka(190));
    Label_Poraka->show();
    j.Clear();
    dao::Database db;
    if (!cekor([&] {
            j.Add(QString(), kKoren, Citaj_Poraka(455), 1);
            db = baza();
        }))
        return;
    if (!db.isValid()) return;
    Napolni_Drvo_so_Lokali(j, kKoren, db);
    if (!ziv()) return;

    // Extensions with calls and no extension row, by their number.
    if (!cekor([&] {
            dao::Recordset rs = db.OpenRecordset(
                QStringLiteral("SELECT r.Izvor FROM (SELECT Izvor FROM Razgovori GROUP BY Izvor) AS r WHERE r.Izvor Is "
                               "Not Null AND r.Izvor NOT IN (SELECT Lokal FROM Lokali WHERE Lokal Is Not Null)"),
                dao::dbOpenSnapshot);
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString lokal = rs.Value(QStringLiteral("Izvor")).toString();
                const QString kluc = "Lokali_" + lokal.trimmed() + '*';
                if (!j.Item(kluc)) j.Add(QStringLiteral("Lokali"), kluc, lokal + QStringLiteral(" *"), 4)->setData(0, Jazli::ValueRole, lokal);
                platform::DoEvents();
                if (!ziv()) return;
            }
        }))
        return;

    // Users by access code: two holders of one name are two nodes; the calls
    // without a holder (no code, an empty one, or a code nobody holds) are
    // one node. The calls are grouped by their code first (the index serves
    // it) and the few groups joined with their holders.
    if (!cekor([&] {
            j.Add(kKoren, kKorisnici, Citaj_Poraka(457), 5);
            dao::Recordset rs = db.OpenRecordset(
                QStringLiteral("SELECT r.Kod, Korisnici.Ime FROM (SELECT Kod FROM Razgovori GROUP BY Kod) AS r LEFT JOIN "
                               "Korisnici ON Korisnici.Access_code = r.Kod ORDER BY Korisnici.Ime, r.Kod"),
                dao::dbOpenSnapshot);
            for (; !rs.Eof(); rs.MoveNext()) {
                const QVariant kod = rs.Value(QStringLiteral("Kod")), ime = rs.Value(QStringLiteral("Ime"));
                const bool imetel = !prazno(kod) && !ime.isNull();
                const QString kluc = kKorisnici + '_' + (imetel ? kod.toString().trimmed() : QString());
                if (!j.Item(kluc)) {
                    QTreeWidgetItem *n = j.Add(kKorisnici, kluc, imetel ? ime.toString() : Citaj_Poraka(459), 2, 3);
                    n->setData(0, Jazli::ValueRole, imetel ? kod : QVariant());
                }
                platform::DoEvents();
                if (!ziv()) return;
            }
        }))
        return;

    // The lines with calls; the calls without a line are one node.
    if (!cekor([&] {
            j.Add(kKoren, kLinii, Citaj_Poraka(458), 6);
            dao::Recordset rs = db.OpenRecordset(
                QStringLiteral("SELECT r.Destinacija, Izlezni_linii.Telefonski_broj FROM (SELECT Destinacija FROM Razgovori "
                               "GROUP BY Destinacija) AS r LEFT JOIN Izlezni_linii ON Izlezni_linii.Izlezna_linija = "
                               "r.Destinacija ORDER BY r.Destinacija"),
                dao::dbOpenSnapshot);
            for (; !rs.Eof(); rs.MoveNext()) {
                const QVariant linija = rs.Value(QStringLiteral("Destinacija"));
                const QVariant broj = rs.Value(QStringLiteral("Telefonski_broj"));
                const bool ima = !prazno(linija);
                QString tekst = ima ? linija.toString() : Citaj_Poraka(459);
                if (ima && !broj.isNull()) tekst += QStringLiteral("   ") + broj.toString();
                const QString kluc = kLinii + '_' + (ima ? linija.toString().trimmed() : QString());
                if (!j.Item(kluc)) j.Add(kLinii, kluc, tekst, 2, 3)->setData(0, Jazli::ValueRole, ima ? linija : QVariant());
                platform::DoEvents();
                if (!ziv()) return;
            }
        }))
        return;
    showMessage(504);
    if (QTreeWidgetItem *koren = j.Item(kKoren)) Drvo1->scrollToItem(koren);
}

void Interaktiven_Pregled::Drvo1_NodeClick(QTreeWidgetItem *Node) {
    if (!Node) return;
    if (Zafaten()) return;
    const QString kluc = Jazli::KeyOf(Node);
    const int crta = int(kluc.indexOf(u'_'));
    const QString T = crta < 0 ? kluc : kluc.left(crta);
    const QString V = crta < 0 ? QString() : kluc.mid(crta + 1);
    const QVariant vrednost = Node->data(0, Jazli::ValueRole);
    UslovLokal = false;
    UslovKorisnik = false;
    statsCondition_.clear();
    QString uslov;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Interaktiven_Pregled_Drvo1_NodeClick"), e, platform::ReportForm::Dot,
                              platform::vbOKOnly, QString());
    });
    if (T == QLatin1String("Lokali")) {
        UslovLokal = true;
        // An extension with calls but no row keeps its number as data.
        const QString lokal = vrednost.isValid() ? vrednost.toString() : V;
        UslovLokalBroj = V.isEmpty() ? QString() : lokal;
        if (!V.isEmpty()) uslov = "Razgovori.Izvor = " + Navodnici(lokal);
    } else if (T == kKorisnici) {
        UslovKorisnik = true;
        if (vrednost.isValid() && !vrednost.isNull()) {
            uslov = "Razgovori.Kod = " + Navodnici(vrednost.toString());
            UslovKorisnikIme = Node->text(0);
        } else {
            // The folder: the calls without a code; the node of the calls
            // without a holder: those and the codes nobody holds.
            uslov = bezVrednost(QStringLiteral("Razgovori.Kod"));
            if (crta >= 0)
                uslov = '(' + uslov +
                        QStringLiteral(" OR Razgovori.Kod NOT IN (SELECT Access_code FROM Korisnici WHERE Access_code "
                                       "Is Not Null))");
            UslovKorisnikIme = QStringLiteral("NULL");
        }
    } else if (T == kLinii) {
        if (crta >= 0)
            uslov = vrednost.isValid() && !vrednost.isNull() ? "Razgovori.Destinacija = " + Navodnici(vrednost.toString())
                                                              : bezVrednost(QStringLiteral("Razgovori.Destinacija"));
    } else if (T == QLatin1String("Sektori")) {
        const long sektor = V.toLong();
        QString lokali;
        on([&] {
            dao::Database db = baza();
            lokali = Vrati_Lokali_od_Sektor(db, QStringLiteral("Razgovori.Izvor"), sektor);
            UslovLokal = true;
            UslovLokalBroj = Vrati_Kodovi_od_Sektor(db, sektor);
            // A department with a large share of the extensions has a large
            // share of the calls: its figures come faster from a pass over
            // the table than from its extensions' index (the unary plus
            // keeps SQLite off the index).
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Count(*) AS n FROM Lokali"), dao::dbOpenSnapshot);
            const qint64 sviLokali = rs.Value(QStringLiteral("n")).toLongLong();
            if (!lokali.isEmpty() && DepartmentExtensions(db, sektor).size() * kShareForScan > sviLokali)
                statsCondition_ = Vrati_Lokali_od_Sektor(db, QStringLiteral("+Razgovori.Izvor"), sektor);
        });
        uslov = lokali;
    }
    if (!uslov.isEmpty()) on([&] { Prikazi_Podatoci(uslov, kPoDatum); });
    else showNothing();
    Posleden_Jazol = kluc;
}

void Interaktiven_Pregled::showNothing() {
    // Nothing selected: the prompt, and no query for print, find, export or
    // re-pricing to work on.
    upit_.Uslov.clear();
    upit_.Redosled.clear();
    hasRows_ = false;
    Data1->setRecordset(dao::Recordset());
    Data2->setRecordset(dao::Recordset());
    showMessage(504);
}

void Interaktiven_Pregled::showMessage(long poraka) {
    DBGrid1->hide();
    Label_Poraka->setText(kvshared::Citaj_Poraka(poraka));
    Label_Poraka->show();
    Form_Resize();
}

// ---------------------------------------------------------------------------
// The display

QString Interaktiven_Pregled::Uslov_za_Presmetka() const { return upit_.Uslov.isEmpty() ? kNituEden : upit_.Uslov; }

FilterPages Interaktiven_Pregled::Pages() const {
    FilterPages p;
    auto stiklirano = [](const QCheckBox *c) { return c->checkState() == Qt::Checked; };
    p.Check10 = stiklirano(Check10);
    p.Check20 = stiklirano(Check20);
    p.Check30 = stiklirano(Check30);
    for (int i = 1; i <= 6; ++i) p.Check[i] = stiklirano(Check[i]);
    p.Text2 = Text2->text();
    p.Data_Start1 = Data_Start1->date();
    p.Data_End1 = Data_End1->date();
    p.Vreme_Start1 = Vreme_Start1->time();
    p.Vreme_End1 = Vreme_End1->time();
    p.DTPicker3 = DTPicker3->time();
    p.DTPicker4 = DTPicker4->time();
    p.Text4 = Text4->text();
    p.Text5 = Text5->text();
    return p;
}

QString Interaktiven_Pregled::Izgradi_SQL() {
    QString uslov;
    platform::ReportAndReturn([&] { uslov = kolvex::Izgradi_SQL(Pages(), *this); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("Izgradi_SQL, me"), e, platform::ReportForm::NewLine);
                              });
    return uslov;
}

void Interaktiven_Pregled::openResults() {
    dao::Database db = baza();
    SQL_String_Global = upit_.Tekst();
    SQL_String->setText(SQL_String_Global);
    // The sixteen columns hold the extension's code; find matches its
    // number, carried after them.
    SQL_String_Global_Full = upit_.Tekst(Vrati_Lista_na_Koloni(true) + QStringLiteral(", Razgovori.Izvor"), Join_na_Pregled);
    SQL_String_Klot->setText(SQL_String_Global_Full);
    Data2->Database = db;
    Data2->setRecordset(db.OpenRecordset(SQL_String_Global_Full, dao::dbOpenDynaset));
    Data1->Database = db;
    Data1->setRecordset(db.OpenRecordset(SQL_String_Global, dao::dbOpenDynaset));
}

void Interaktiven_Pregled::Prikazi_Podatoci(const QString &uslov, const QString &redosled) {
    using kvshared::Citaj_Poraka;
    if (Zafaten()) return;
    Zafatenost z(this);
    QPointer<Interaktiven_Pregled> self(this);
    Napredok napredok;
    auto ziv = [&] { return self && !zatvoren_; };
    auto napredi = [&](int n = 1) {
        for (int i = 0; i < n; ++i) napredok.Napredi(1);
        return ziv();
    };
    platform::ResumeNext on(javi(QStringLiteral("Interaktiven_Pregled_Prikazi_Podatoci")));
    // The grid is drawn once, when the display has set it up.
    DBGrid1->setUpdatesEnabled(false);
    struct Crtanje {
        QPointer<QWidget> w;
        ~Crtanje() {
            if (w) w->setUpdatesEnabled(true);
        }
    } crtanje{DBGrid1};

    const QString filter = Izgradi_SQL();
    upit_.Koloni = Vrati_Lista_na_Koloni(false);
    upit_.Uslov = filter.isEmpty() ? uslov : uslov + QStringLiteral(" AND ") + filter;
    if (!statsCondition_.isEmpty() && !filter.isEmpty()) statsCondition_ += QStringLiteral(" AND ") + filter;
    upit_.Redosled = redosled;
    hasRows_ = false;
    on([&] { Kopiraj_Koloni(); });
    if (!napredi()) return;
    on([&] { openResults(); });
    if (!napredi()) return;
    bool prazen = true;
    on([&] {
        dao::Recordset rs = Data1->Recordset();
        prazen = !rs.isValid() || (rs.BOF() && rs.Eof());
    });
    if (prazen) {
        showMessage(503);
        state().Tekoven_SQL = Upit();
        const QString nula = QStringLiteral("00:00'00\"");
        showPanels({"0 " + Citaj_Poraka(70) + ", " + nula, "0 " + Citaj_Poraka(71) + ", " + nula,
                       Citaj_Poraka(72) + " 0 " + Citaj_Poraka(73) + ", " + nula, Citaj_Poraka(471) + QStringLiteral(" 0.00 ")});
        return;
    }
    hasRows_ = true;
    Label_Poraka->hide();
    Label_Poraka->clear();
    DBGrid1->show();
    on([&] { DBGrid1->setCurrentIndex(DBGrid1->boundModel()->index(0, 0)); });
    if (!napredi()) return;
    on([&] {
        for (int i = 0; i < Koloni.size() && i < DBGrid1->ColumnCount(); ++i) DBGrid1->Columns(i).setCaption(Koloni[i].Naslov);
    });
    if (!napredi()) return;
    Presmetaj_Statistiki();
    if (!napredi()) return;
    showPanels(Tekstovi_na_Paneli());
    if (!napredi(4)) return;
    Form_Resize();
    napredi();
}

void Interaktiven_Pregled::Presmetaj_Statistiki() {
    platform::ResumeNext on(javi(QStringLiteral("Interaktiven_Pregled_Presmetaj_Statistiki")));
    on([&] {
        dao::Database db = baza();
        // The version before the figures: a write after them makes the next
        // sort count again.
        dataVersion_ = db.DataVersion();
        repricingJobs_ = state().RepricingJobs;
        // Both sides are always counted, whatever classes the pages choose.
        const Statistika st = Presmetaj_Statistika(db, statsCondition_.isEmpty() ? upit_.Uslov : statsCondition_, Uslovi());
        Label106->setText(st.TekstCena());
        Label101->setText(Sekundi_vo_Tekst(st.traenjeOdlezni));
        Label100->setText(QString::number(st.brojOdlezni));
        Label103->setText(Sekundi_vo_Tekst(st.traenjeDojdovni));
        Label102->setText(QString::number(st.brojDojdovni));
        Label104->setText(QString::number(st.Broj()));
        Label105->setText(Sekundi_vo_Tekst(st.Traenje()));
    });
}

// ---------------------------------------------------------------------------
// The filter pages

void Interaktiven_Pregled::Ovozmozi_Period() {
    for (QWidget *w : std::initializer_list<QWidget *>{Data_Start1, Data_End1, Vreme_Start1, Vreme_End1, Label1, Label2})
        w->setEnabled(true);
}
void Interaktiven_Pregled::Onevozmozi_Period() {
    for (QWidget *w : std::initializer_list<QWidget *>{Data_Start1, Data_End1, Vreme_Start1, Vreme_End1, Label1, Label2})
        w->setEnabled(false);
}
void Interaktiven_Pregled::Ovozmozi_Traenje_Cena() {
    for (QWidget *w : std::initializer_list<QWidget *>{DTPicker3, DTPicker4, Text4, Text5, Label3, Label4, Label9, Label10})
        w->setEnabled(true);
}
void Interaktiven_Pregled::Onevozmozi_Traenje_Cena() {
    for (QWidget *w : std::initializer_list<QWidget *>{DTPicker3, DTPicker4, Text4, Text5, Label3, Label4, Label9, Label10})
        w->setEnabled(false);
}
void Interaktiven_Pregled::Ovozmozi_Tip_na_Razgovor() {
    for (QWidget *w : std::initializer_list<QWidget *>{Text2, Check[1], Check[2], Check[3], Check[4], Check[5], Check[6],
                                                      Label19, Label21, Label22, Label20, Label24})
        w->setEnabled(true);
}
void Interaktiven_Pregled::Onevozmozi_Tip_na_Razgovor() {
    for (QWidget *w : std::initializer_list<QWidget *>{Text2, Check[1], Check[2], Check[3], Check[4], Check[5], Check[6],
                                                      Label19, Label21, Label22, Label20, Label24})
        w->setEnabled(false);
}

void Interaktiven_Pregled::Check10_Click() {
    if (Check10->checkState() == Qt::Checked) Ovozmozi_Period();
    else Onevozmozi_Period();
}
void Interaktiven_Pregled::Check20_Click() {
    if (Check20->checkState() == Qt::Checked) Ovozmozi_Traenje_Cena();
    else Onevozmozi_Traenje_Cena();
}
void Interaktiven_Pregled::Check30_Click() {
    if (Check30->checkState() == Qt::Checked) Ovozmozi_Tip_na_Razgovor();
    else Onevozmozi_Tip_na_Razgovor();
}

void Interaktiven_Pregled::Check6_Click() {
    const bool dojdovni = Check[6]->checkState() == Qt::Checked;
    for (int i = 1; i <= 5; ++i) {
        if (dojdovni) Check[i]->setChecked(false);
        Check[i]->setEnabled(!dojdovni);
    }
    Text2->setEnabled(!dojdovni);
}

void Interaktiven_Pregled::toggleClass(int broj) {
    QCheckBox *c = Check[broj];
    if (!c->isEnabled()) return;
    c->setCheckState(c->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
void Interaktiven_Pregled::Label19_Click() { toggleClass(1); }
void Interaktiven_Pregled::Label21_Click() { toggleClass(2); }
void Interaktiven_Pregled::Label22_Click() { toggleClass(3); }
void Interaktiven_Pregled::Label20_Click() { toggleClass(4); }
void Interaktiven_Pregled::Label24_Click() { toggleClass(6); }
void Interaktiven_Pregled::Text2_Click() {
    if (Check[5]->isEnabled()) Check[5]->setChecked(true);
}

void Interaktiven_Pregled::TabStrip1_Click() {
    const int izbrana = TabStrip1->currentIndex() + 1;
    if (izbrana == Tekovna_Strana || izbrana < 1 || izbrana > 3) return;
    Frame2[izbrana]->show();
    if (Tekovna_Strana >= 1 && Tekovna_Strana <= 3) Frame2[Tekovna_Strana]->hide();
    Tekovna_Strana = izbrana;
}

// ---------------------------------------------------------------------------
// Sorting, refresh and deletion

void Interaktiven_Pregled::DBGrid1_HeadClick(int ColIndex) {
    // Nothing shown: nothing to sort.
    if (upit_.Uslov.isEmpty() || Zafaten()) return;
    if (ColIndex < 0 || ColIndex >= Koloni.size()) platform::Raise(9);
    Zafatenost z(this);
    const QString staro = upit_.Redosled;
    upit_.Redosled = NextSortOrder(staro, Koloni[ColIndex].Sortiranje);
    try {
        openResults();
    } catch (...) {
        // The previous sort stays.
        upit_.Redosled = staro;
        platform::ReportAndReturn([&] { openResults(); }, [](const platform::RuntimeError &) {});
        throw;
    }
    for (int i = 0; i < Koloni.size() && i < DBGrid1->ColumnCount(); ++i) DBGrid1->Columns(i).setCaption(Koloni[i].Naslov);
    Form_Resize();
    // The same calls, unless something was written since the figures.
    if (hasRows_ && (baza().DataVersion() != dataVersion_ || repricingJobs_ != state().RepricingJobs)) {
        Presmetaj_Statistiki();
        showPanels(Tekstovi_na_Paneli());
    }
}

bool Interaktiven_Pregled::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyRelease && (watched == this || watched == DBGrid1 || watched == Drvo1)) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->isAutoRepeat())
            platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_KeyUp"), [&] {
                Form_KeyUp(platform::KeyCode(k->key(), k->modifiers()), platform::ShiftState(k->modifiers()));
            });
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const std::pair<QObject *, void (Interaktiven_Pregled::*)()> klikovi[] = {
            {Label19, &Interaktiven_Pregled::Label19_Click}, {Label20, &Interaktiven_Pregled::Label20_Click},
            {Label21, &Interaktiven_Pregled::Label21_Click}, {Label22, &Interaktiven_Pregled::Label22_Click},
            {Label24, &Interaktiven_Pregled::Label24_Click}, {Text2, &Interaktiven_Pregled::Text2_Click}};
        for (const auto &[o, klik] : klikovi)
            if (watched == o)
                platform::RunEventProcedure("Interaktiven_Pregled_" + o->objectName() + "_Click", [&] { (this->*klik)(); });
    }
    return QWidget::eventFilter(watched, event);
}

void Interaktiven_Pregled::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode == platform::vbKeyF5) {
        if (!Posleden_Jazol.isEmpty()) Drvo1_NodeClick(nodes_->Item(Posleden_Jazol));
        return;
    }
    if (KeyCode != platform::vbKeyDelete || !MayDeleteCalls() || Zafaten()) return;
    if (!hasRows_ || !DBGrid1->isVisible()) return;
    QPointer<Interaktiven_Pregled> self(this);
    const auto prijavi = [](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Interaktiven_Pregled_KeyUp"), e);
    };
    dao::Recordset rs;
    bool najden = false;
    QString razgovor;
    {
        Zafatenost z(this);
        const bool ok = platform::ReportAndReturn(
            [&] {
                const QVariant indeks = Data1->Recordset().Value(QStringLiteral("Indeks"));
                if (!indeks.isValid() || indeks.isNull()) platform::Raise(platform::errInvalidUseOfNull);
                rs = baza().OpenRecordset(QStringLiteral("SELECT * FROM RAZGOVORI WHERE Indeks = ") +
                                              QString::number(indeks.toLongLong()),
                                          dao::dbOpenDynaset);
                najden = !(rs.BOF() && rs.Eof());
                if (najden) razgovor = DescribeCall(rs);
            },
            prijavi);
        if (!ok || !najden) return;
        const bool da = Potvrdi_Brisenje(this, razgovor);
        if (!self || zatvoren_ || !da) return;
        platform::ResumeNext on(prijavi);
        on([&] { Pozicija_na_Zapis_Zapomni(); });
        on([&] { rs.Delete(); });
    }
    // The node again, as F5 shows it, then the neighbouring call.
    if (!Posleden_Jazol.isEmpty()) Drvo1_NodeClick(nodes_->Item(Posleden_Jazol));
    if (!self || zatvoren_) return;
    if (hasRows_) Pozicija_na_Zapis_Vrati();
}

void Interaktiven_Pregled::Pozicija_na_Zapis_Zapomni() {
    RememberNeighbour(Data1->Recordset(), Zapomnet_Indeks, QStringLiteral("Interaktiven_Pregled_Pozicija_na_Zapis_Zapomni"));
}

void Interaktiven_Pregled::Pozicija_na_Zapis_Vrati() {
    platform::ReportAndReturn([&] { ShowCallInGrid(*DBGrid1, Data1->Recordset(), -1, Zapomnet_Indeks); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("Interaktiven_Pregled_Pozicija_na_Zapis_Vrati"), e);
                              });
}

// ---------------------------------------------------------------------------
// Layout

void Interaktiven_Pregled::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Resize"), [this] { Form_Resize(); });
}

void Interaktiven_Pregled::Form_Resize() {
    using platform::twips;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Interaktiven_Pregled_Resize"), e);
    });
    const QWidget *okvir = okno_ ? static_cast<const QWidget *>(okno_.data()) : this;
    const int W = platform::toTwips(okvir->width()), H = platform::toTwips(okvir->height());
    auto pozitivno = [](int v, int staro) { return v > 0 ? v : staro; };
    on([] { Definiraj_Koloni(false); });
    const int tabH = 2393, frame1H = tabH + 100;
    int drvoW = W / 5, drvoH = H / 20 * 11;
    if (H - frame1H - 450 > 0) drvoH = H - frame1H - 450;
    on([&] { Drvo1->setGeometry(0, 0, twips(drvoW), twips(drvoH)); });
    on([&] { Frame1->setGeometry(0, twips(drvoH), twips(W / 5), twips(frame1H)); });
    const int tabLeft = 80, tabTop = 90;
    const int tabW = pozitivno(W / 5 - 160, platform::toTwips(TabStrip1->width()));
    on([&] { TabStrip1->setGeometry(twips(tabLeft), twips(tabTop), twips(tabW), TabStrip1->sizeHint().height()); });
    for (int i = 1; i <= 3; ++i)
        on([&] {
            const int w = pozitivno(tabW - 220, platform::toTwips(Frame2[i]->width()));
            Frame2[i]->setGeometry(twips(tabLeft + 100), twips(tabTop + 320), twips(w), twips(tabH - 430));
        });
    const int gridLeft = drvoW + 20;
    const int gridW = pozitivno(W - drvoW - 150, platform::toTwips(DBGrid1->width()));
    const int gridH = pozitivno(H - 420, platform::toTwips(DBGrid1->height()));
    on([&] { DBGrid1->setGeometry(twips(gridLeft), twips(20), twips(gridW), twips(gridH)); });
    on([&] {
        Label_Poraka->adjustSize();
        const int w = platform::toTwips(Label_Poraka->width());
        const int left = gridLeft + (gridW - w) / 2 > 0 ? gridLeft + (gridW - w) / 2 : gridLeft;
        Label_Poraka->move(twips(left), twips(20 + gridH / 2));
    });
    if (DBGrid1->isHidden()) return;
    const long w = std::lround(double(gridW) - 500);
    double T = 0;
    for (const KolonaPregled &k : Koloni) T += k.Sirina;
    // With no width to share the columns stay as they are.
    if (w <= 0 || T <= 0) return;
    for (int i = 0; i < Koloni.size() && i < DBGrid1->ColumnCount(); ++i)
        on([&] {
            platform::DBGrid::ColumnRef kolona = DBGrid1->Columns(i);
            const double x = double(w) / T * Koloni[i].Sirina;
            if (x > 0) {
                kolona.setWidth(int(std::lround(x)));
                kolona.setVisible(true);
            } else {
                kolona.setWidth(0);
                kolona.setVisible(false);
            }
            if (!Koloni[i].Format.isEmpty()) kolona.setNumberFormat(Koloni[i].Format);
        });
}

// ---------------------------------------------------------------------------
// The printout

void Interaktiven_Pregled::Pecati() {
    if (Zafaten()) {
        platform::MsgBox(kvshared::Citaj_Poraka(190));
        return;
    }
    Zafatenost busy(this);
    QPointer<Interaktiven_Pregled> self(this);
    CallsPrintout p;
    p.Procedure = QStringLiteral("Interaktiven_Pregled.Pecati");
    p.Database = [this] { return baza(); };
    // Nothing shown: an empty selection, no call printed.
    p.Query = upit_.Uslov.isEmpty() ? QString() : SQL_String_Global_Full;
    p.Conditions = *this;
    p.ChargedDuration = Label101->text();
    p.UnchargedDuration = Label103->text();
    p.TotalDuration = Label105->text();
    p.Alive = [self] { return self && !self->zatvoren_; };
    PrintCalls(p);
}

} // namespace kolvex
