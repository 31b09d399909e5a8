#include "desktop/calls/form2.h"

#include "desktop/callmodel/columns.h"
#include "desktop/callmodel/plan.h"
#include "desktop/callmodel/printlayout.h"
#include "desktop/callmodel/wording.h"
#include "desktop/calls/form3.h"
#include "desktop/calls/printcalls.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/shell/rights.h"
#include "desktop/state.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/keys.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/state.h"
#include "shared/tariffs.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>

namespace kolvex {

namespace {

// The outer size of a new list in twips.
constexpr int kSirina = 10135, kVisina = 5400;
// The narrowest a column is dragged to, in twips.
constexpr int kNajtesna = 50;

QString initialDuration() { return QStringLiteral("0:00'00\""); }

} // namespace

Form2::Form2(QWidget *parent) : CallView(parent) {
    setObjectName(QStringLiteral("Form2"));
    resize(platform::twips(kSirina), platform::twips(kVisina));
    CreateCallGrid();
    auto label = [this](const char *name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->hide();
        return l;
    };
    SQL_String = label("SQL_String", QString());
    SQL_String_Klot = label("SQL_String_Klot", QString());
    Label7 = label("Label7", QStringLiteral("0"));
    Label8 = label("Label8", QStringLiteral("0"));
    Label9 = label("Label9", QStringLiteral("0"));
    Label10 = label("Label10", initialDuration());
    Label11 = label("Label11", initialDuration());
    Label12 = label("Label12", initialDuration());
    Label15 = label("Label15", QStringLiteral("0"));
    SetFigureLabels(Label7, Label8, Label9, Label10, Label11, Label12, Label15);

    connect(DBGrid1, &platform::DBGrid::HeadClick, this,
            platform::EventProcedure("Form2_DBGrid1_HeadClick", this, &Form2::DBGrid1_HeadClick));
    connect(DBGrid1, &platform::DBGrid::ColResize, this,
            platform::EventProcedure("Form2_DBGrid1_ColResize", this, &Form2::DBGrid1_ColResize));
    connect(DBGrid1, &platform::DBGrid::DblClick, this,
            platform::EventProcedure("Form2_DBGrid1_DblClick", this, &Form2::DBGrid1_DblClick));
    connect(DBGrid1, &platform::DBGrid::MouseDown, this,
            platform::EventProcedure("Form2_DBGrid1_MouseDown", this, &Form2::DBGrid1_MouseDown));
    // The window sees the keys before its controls.
    DBGrid1->installEventFilter(this);
    installEventFilter(this);
}

Form2::~Form2() = default;

QString Form2::Uslov_za_Presmetka() const { return Upit_na_Formata.Uslov; }

// ---------------------------------------------------------------------------
// Showing, loading, activation and closing

void Form2::Prikazi(MainWindow *glavna) {
    QPointer<Form2> self(this);
    glavna_ = glavna;
    if (glavna) {
        // A new list fills the frame's area, so that its columns have room.
        okno_ = glavna->AddChild(this, true);
        connect(glavna, &MainWindow::ChildFrameActivated, this,
                platform::EventProcedure("Form2_Form_Activate", [this](QMdiSubWindow *w) {
                    if (w && w == okno_ && prikazan_) Form_Activate();
                }));
    }
    Form_Load();
    if (!self || closed_) return;
    // A first run without calls leaves the window loaded and unseen; its
    // opener unloads it.
    if (prazen_) return;
    prikazan_ = true;
    if (okno_) {
        const int pred = aktivacii_;
        okno_->show();
        glavna->BringToFront(okno_);
        // Where the frame tells no activation (its own window not active
        // yet), the new list still takes the panels and commands.
        if (aktivacii_ == pred) Form_Activate();
    } else {
        show();
    }
}

void Form2::Form_Load() {
    using kvshared::Citaj_Poraka;
    QPointer<Form2> self(this);
    platform::ResumeNext on([](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Form2_Load"), e); });
    prvoPrikazuvanje_ = true;
    on([&] {
        const short broj = ++state().Broj_na_Pregledi;
        setWindowTitle(Citaj_Poraka(60) + ' ' + QString::number(broj));
    });
    on([&] {
        // Without a query from its opener the list shows every stored call.
        if (Upit_na_Formata.Prazen()) {
            Upit_na_Formata = Upit();
            Upit_na_Formata.Koloni = Vrati_Lista_na_Koloni(state().Koloni, false);
        }
        SQL_String->setText(Upit_na_Formata.Tekst());
    });
    on([&] { SQL_String_Klot->setText(SQL_String->text()); });
    on([&] {
        Definiraj_Koloni(state().Koloni, false);
        Koloni_na_Formata.clear();
        for (const KolonaPregled &k : state().Koloni.Vidlivi_Koloni) {
            Kolona r;
            r.Izraz = k.Izraz;
            r.Naslov = k.Naslov;
            r.Sirina = k.Sirina;
            r.Format = k.Format;
            r.Sortiranje = k.Sortiranje;
            r.Brojka = k.Brojka;
            Koloni_na_Formata << r;
        }
    });
    if (!self) return;
    DBGrid1_HeadClick(0);
}

void Form2::Form_Activate() {
    // Figures of before a re-pricing job give way to the job's prices.
    if (statistika_ && imaloRedovi_ && !prazen_ && !IsBusy() && FiguresRepriced()) {
        BusyJob z(this);
        platform::ReportAndReturn(
            [&] {
                dao::Database db = CallDatabase();
                obnoviStatistika(db, uslovNaStatistika_, db.DataVersion());
                ShowFigures(*statistika_);
            },
            [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Form2_Activate"), e); });
    }
    MainWindow *g = MainWindowOf(glavna_);
    ++aktivacii_;
    if (g) g->ChildActivated(ChildKind::CallList, Tekstovi_na_Paneli(), this);
}

bool Form2::aktivno() const {
    return prikazan_ && glavna_ && okno_ && glavna_->ActiveChild() == okno_;
}

void Form2::Form_Unload() {
    if (okno_) {
        okno_->close();
        // A frame never shown is not deleted by its close.
        if (okno_) okno_->deleteLater();
    } else {
        close();
        deleteLater();
    }
}

void Form2::closeEvent(QCloseEvent *e) {
    // A job under way stops at its next step.
    closed_ = true;
    if (prikazan_) {
        prikazan_ = false;
        MainWindow *g = MainWindowOf(glavna_);
        if (g)
            platform::RunEventProcedure(QStringLiteral("Form2_Form_Unload"),
                                        [g] { g->ChildClosed(ChildKind::CallList); });
    }
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------------------
// The run

void Form2::Prikazi_Podatoci() {
    if (IsBusy()) return;
    BusyJob z(this);
    izvrsi();
}

void Form2::obnoviStatistika(dao::Database &db, const QString &uslov, qint64 verzija) {
    const unsigned presmetki = state().RepricingJobs;
    if (statistika_ && uslovNaStatistika_ == uslov && FiguresAreOf(verzija)) return;
    statistika_.reset();
    statistika_ = Presmetka(db, uslov, *this);
    uslovNaStatistika_ = uslov;
    StampFigures(verzija, presmetki);
}

QString Form2::tekstNaCelRezultat() const {
    // The sixteen columns hold the extension's code; the find window matches
    // its number, carried after them.
    return Upit_na_Formata.Tekst(Vrati_Lista_na_Koloni(state().Koloni, true) + QStringLiteral(", Razgovori.Izvor"), Join_na_Pregled);
}

void Form2::otvoriCelRezultat() {
    dao::Database db = CallDatabase();
    dao::Recordset site = db.OpenRecordset(tekstNaCelRezultat(), dao::dbOpenDynaset);
    Data2->Database = db;
    Data2->setRecordset(site);
}

void Form2::izvrsi() {
    using kvshared::Citaj_Poraka;
    QPointer<Form2> self(this);
    Napredok napredok;
    auto ziv = [&] { return self && !closed_; };
    // One step under the run's handler; false when the run must end (the
    // window went, or the user gave up on a locked table).
    auto cekor = [&](auto &&f) -> bool {
        for (;;) {
            if (!ziv()) return false;
            try {
                f();
                return true;
            } catch (const std::exception &ex) {
                const platform::RuntimeError e = platform::ToRuntimeError(ex);
                if (e.Number == dao::errNoCurrentRecord) return true;
                if (e.Number == dao::errTableLocked) {
                    const int odgovor = AskLockedTable(e);
                    if (!ziv()) return false;
                    if (odgovor == platform::vbOK) continue;
                    napredok.Zatvori();
                    Form_Unload();
                    return false;
                }
                platform::ReportError(QStringLiteral("Form2_Prikazi_Podatoci"), e);
                return ziv();
            }
        }
    };
    auto napredi = [&](long n) {
        napredok.Napredi(n);
        return ziv();
    };

    // The grid is drawn once, when the run has set it up, not at every turn
    // of the loop the progress gives on the way.
    struct BezCrtanje {
        QPointer<QWidget> w;
        explicit BezCrtanje(QWidget *g) : w(g) { g->setUpdatesEnabled(false); }
        ~BezCrtanje() {
            if (w) w->setUpdatesEnabled(true);
        }
    } bezCrtanje(DBGrid1);

    // The condition is a part of the query: nothing to cut.
    const QString uslov = Upit_na_Formata.Uslov;
    if (!napredi(1) || !napredi(1)) return;

    QString poraka80;
    dao::Database db;
    // The file's data version before the rows are read: figures kept from
    // an earlier version are of other calls.
    qint64 verzija = 0;
    if (!cekor([&] {
            poraka80 = Citaj_Poraka(80);
            db = CallDatabase();
            if (db.isValid()) verzija = db.DataVersion();
        }) ||
        !napredi(1))
        return;

    dao::Recordset rs;
    if (!cekor([&] { rs = OpenCallView(db, Upit_na_Formata); }) || !napredi(3)) return;
    // Without the list's rows nothing further can be shown.
    if (!rs.isValid()) return;
    if (!cekor([&] {
            Data1->Database = db;
            Data1->setRecordset(rs);
        }))
        return;

    bool prazen = false;
    if (!cekor([&] { prazen = rs.BOF() && rs.Eof(); })) return;
    if (prazen) {
        prazen_ = true;
        platform::MsgBox(poraka80);
        if (!ziv()) return;
        state().Tekoven_SQL = Upit();
        if (imaloRedovi_) {
            // The last call of a list went: an empty full result and
            // figures of nothing, not those of the calls before.
            cekor([&] { otvoriCelRezultat(); });
            if (!ziv()) return;
            statistika_ = Prazna_Statistika(*this);
            uslovNaStatistika_ = uslov;
            StampFigures(verzija, state().RepricingJobs);
            ShowFigures(*statistika_);
            if (aktivno()) Form_Activate();
        }
        return;
    }
    prazen_ = false;

    if (!cekor([&] {
            rs.MoveFirst();
            const QModelIndex prva = DBGrid1->boundModel()->index(0, 0);
            DBGrid1->setCurrentIndex(prva);
        }) ||
        !napredi(1))
        return;

    if (!cekor([&] {
            Definiraj_Koloni(state().Koloni, false);
            for (int i = 0; i < Koloni_na_Formata.size(); ++i) DBGrid1->Columns(i).setCaption(Koloni_na_Formata[i].Naslov);
        }) ||
        !napredi(1))
        return;

    // Total price and statistics: one aggregate over the condition, kept
    // while nothing was written to the file (a re-sort shows the same calls).
    if (!cekor([&] {
            obnoviStatistika(db, uslov, verzija);
            Label15->setText(statistika_->TekstCena());
        }))
        return;

    if (!cekor([&] {
            if (prvoPrikazuvanje_) DBGrid1->setHeadFont(kvshared::Font_na_Jazik(DBGrid1->HeadFont()));
        }))
        return;
    for (int c : {0, 1, 7})
        if (c < DBGrid1->ColumnCount()) DBGrid1->Columns(c).setAlignment(platform::dbgLeft);
    Form_Resize();
    if (!napredi(1)) return;

    // The full result: opened, read only by those who walk it.
    if (!cekor([&] { otvoriCelRezultat(); })) return;

    if (statistika_) {
        ShowFigures(*statistika_);
        // The figures' share of the progress: three steps when both sides
        // were counted, one when the search allowed one side.
        const int cekori = statistika_->odlezni && statistika_->dojdovni ? 3 : 1;
        for (int i = 0; i < cekori; ++i)
            if (!napredi(1)) return;
    }
    napredok.Zatvori();
    prvoPrikazuvanje_ = false;
    imaloRedovi_ = true;
    if (aktivno()) Form_Activate();
}

// ---------------------------------------------------------------------------
// Sorting, layout and the grid's reactions

void Form2::DBGrid1_HeadClick(int ColIndex) {
    if (IsBusy()) return;
    BusyJob z(this);
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord) return;
        platform::ReportError(QStringLiteral("Form2_DBGrid1_HeadClick"), e);
    });
    const QString tekovno = Upit_na_Formata.Redosled;
    QString novo;
    on([] { Definiraj_Koloni(state().Koloni, false); });
    on([&] {
        if (ColIndex < 0 || ColIndex >= Koloni_na_Formata.size()) platform::Raise(9);
        novo = Koloni_na_Formata[ColIndex].Sortiranje;
    });
    if (novo.isEmpty()) return;
    Upit_na_Formata.Redosled = NextSortOrder(tekovno, novo);
    SQL_String->setText(Upit_na_Formata.Tekst());
    on([&] { izvrsi(); });
}

void Form2::Form_Resize() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == 9) return;
        platform::ReportError(QStringLiteral("Form2_Resize"), e);
    });
    const QWidget *okvir = okno_ ? static_cast<const QWidget *>(okno_.data()) : this;
    const int W = platform::toTwips(okvir->width()), H = platform::toTwips(okvir->height());
    on([&] {
        const int sirina = W - 135 >= 0 ? platform::twips(W - 135) : DBGrid1->width();
        const int visina = H - 400 >= 0 ? platform::twips(H - 400) : DBGrid1->height();
        DBGrid1->resize(sirina, visina);
        platform::KeepInside(DBGrid1);
    });
    const long w = std::lround(double(platform::toTwips(DBGrid1->width())) - 500);
    float S = 0;
    for (const Kolona &k : Koloni_na_Formata)
        if (k.Prikazana) S += float(k.Sirina);
    // With no width to share (a grid narrower than the margin, or no shown
    // column with a width) the columns stay as they are: hiding them all
    // would leave them hidden for good.
    const bool deli = w > 0 && S > 0;
    for (int i = 0; i < Koloni_na_Formata.size(); ++i) {
        on([&] {
            Kolona &k = Koloni_na_Formata[i];
            platform::DBGrid::ColumnRef kolona = DBGrid1->Columns(i);
            const double sirina = deli ? k.Sirina * (double(w) / S) : 0;
            if (sirina > 0 && k.Prikazana) {
                kolona.setWidth(int(std::lround(sirina)));
                k.Tekovna_Sirina = kolona.Width();
            } else if (deli || k.Sirina <= 0) {
                kolona.setWidth(0);
                kolona.setVisible(false);
                k.Prikazana = false;
            }
            if (!k.Format.isEmpty()) kolona.setNumberFormat(k.Format);
            kolona.setFigure(k.Brojka);
        });
    }
    // Figures and headings whole: the text columns give them room, and the
    // widths the grid then reports are the ones a column drag starts from.
    if (!deli) return;
    on([&] {
        DBGrid1->FitColumns();
        for (int i = 0; i < Koloni_na_Formata.size() && i < DBGrid1->ColumnCount(); ++i)
            if (Koloni_na_Formata[i].Prikazana) Koloni_na_Formata[i].Tekovna_Sirina = DBGrid1->Columns(i).Width();
    });
}

void Form2::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Form2_Form_Resize"), [this] { Form_Resize(); });
}

void Form2::DBGrid1_ColResize(int ColIndex, int *Cancel) {
    const int c = ColIndex, n = int(Koloni_na_Formata.size());
    if (c < 0 || c >= DBGrid1->ColumnCount() || c >= n) return;
    platform::DBGrid::ColumnRef kolona = DBGrid1->Columns(c);
    if (!kolona.Visible()) {
        kolona.setVisible(true);
        kolona.setWidth(kNajtesna);
    }
    if (kolona.Width() < kNajtesna) kolona.setWidth(kNajtesna);
    // The last two columns (the last shown one and the hidden index) keep
    // their widths.
    if (c >= n - 2) {
        *Cancel = 1;
        return;
    }
    if (c + 1 >= DBGrid1->ColumnCount()) return;
    platform::DBGrid::ColumnRef sosed = DBGrid1->Columns(c + 1);
    Kolona &kc = Koloni_na_Formata[c], &kn = Koloni_na_Formata[c + 1];
    const int W = kolona.Width(), Wc = kc.Tekovna_Sirina, Wn = kn.Tekovna_Sirina, G = sosed.Width();
    auto zemiSe = [&] {
        // Wider than both stored widths: the neighbour keeps the least.
        sosed.setWidth(kNajtesna);
        kolona.setWidth(Wc + Wn - sosed.Width());
    };
    if (kc.Prikazana) {
        if (W > Wc) {
            if (W <= Wc + Wn) sosed.setWidth(std::max(0, G - (W - Wc)));
            else zemiSe();
        } else {
            sosed.setWidth(G + (Wc - W));
        }
    } else {
        if (W <= Wc + Wn) sosed.setWidth(std::max(0, G - W));
        else zemiSe();
        kolona.setVisible(true);
        kc.Prikazana = true;
    }
    kc.Tekovna_Sirina = kolona.Width();
    kn.Tekovna_Sirina = sosed.Width();
}

void Form2::DBGrid1_MouseDown(int /*Button*/, int /*Shift*/, int X, int Y) { Namesti_Tekovna_Kelija(X, Y); }

void Form2::Namesti_Tekovna_Kelija(int X, int Y) {
    // Any cell under the pointer, the first visible row and the first
    // column included.
    const int red = DBGrid1->RowContaining(Y), kolona = DBGrid1->ColContaining(X);
    if (red < 0 || kolona < 0) return;
    DBGrid1->setRow(red);
    DBGrid1->setCol(kolona);
}

void Form2::DBGrid1_DblClick() {
    const int c = DBGrid1->Col();
    if (c < 0 || c >= DBGrid1->ColumnCount()) return;
    const QString naslov = DBGrid1->Columns(c).Caption();
    for (const KolonaPregled &k : state().Koloni.Vidlivi_Koloni) {
        if (k.Naslov != naslov) continue;
        if (k.Izraz == QLatin1String("Razgovori.Dialed")) {
            // The number as the grid shows it; none for a call without one.
            const QString broj = DBGrid1->Columns(c).Text();
            MainWindow *g = MainWindowOf(glavna_);
            Form3::Prikazi_so_Broj(g, broj);
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Deleting a call

bool Form2::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyRelease && (watched == DBGrid1 || watched == this)) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->isAutoRepeat()) {
            platform::RunEventProcedure(QStringLiteral("Form2_KeyUp"), [&] {
                Form_KeyUp(platform::KeyCode(k->key(), k->modifiers()), platform::ShiftState(k->modifiers()));
            });
        }
        // Handled here once: the grid's release would reach the window too.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form2::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode != platform::vbKeyDelete || !MayDeleteCalls()) return;
    if (IsBusy()) return;
    BusyJob z(this);
    QPointer<Form2> self(this);
    const QString procedura = QStringLiteral("Form2_KeyUp");
    if (!DeleteCurrentCall(procedura)) return;
    platform::ResumeNext on(DeletionReporter(procedura));
    // The figures are of other calls now.
    statistika_.reset();
    on([&] { izvrsi(); });
    if (!self || closed_) return;
    Pozicija_na_Zapis_Vrati();
}

void Form2::Pozicija_na_Zapis_Zapomni() {
    if (!isVisible()) return;
    RememberNeighbour(Data1->Recordset(), Zapamten_Indeks, QStringLiteral("Form2_Pozicija_na_Zapis_Zapomni"));
}

void Form2::Pozicija_na_Zapis_Vrati() {
    if (!isVisible()) return;
    platform::ReportAndReturn([&] { Pokazi_Razgovor(-1, Zapamten_Indeks); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("Form2_Pozicija_na_Zapis_Vrati"), e);
                              });
}

void Form2::Pokazi_Razgovor(long pozicija, qint64 indeks) { ShowCallInGrid(*DBGrid1, Data1->Recordset(), pozicija, indeks); }

// ---------------------------------------------------------------------------
// The wording of the conditions and the printout

QString Form2::Vrati_Uslov_String() const { return kolvex::Vrati_Uslov_String(*this); }

QString Form2::Dodadi_String(const QString &String1, const QString &String2) {
    return kolvex::Dodadi_String(String1, String2);
}

void Form2::FillPrintout(CallsPrintout &p) const {
    p.Procedure = QStringLiteral("Pregled.Pecati");
    p.Query = tekstNaCelRezultat();
}

} // namespace kolvex
