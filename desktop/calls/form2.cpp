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
#include "platform/keypreview.h"
#include "platform/keys.h"
#include "platform/print.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/state.h"
#include "shared/tariffs.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>

namespace kolvex {

namespace {

// The outer size of a new list in twips.
constexpr int kWidth = 10135, kHeight = 5400;
// The narrowest a column is dragged to, in twips.
constexpr int kNarrowest = 50;

QString initialDuration() { return QStringLiteral("0:00'00\""); }

} // namespace

Form2::Form2(QWidget *parent) : CallView(parent) {
    setObjectName(QStringLiteral("Form2"));
    resize(platform::twips(kWidth), platform::twips(kHeight));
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
    // A column drag starts from the widths the grid last fitted.
    connect(DBGrid1, &platform::DBGrid::ColumnsFitted, this, [this] {
        for (int i = 0; i < Koloni_na_Formata.size() && i < DBGrid1->ColumnCount(); ++i)
            if (Koloni_na_Formata[i].Shown) Koloni_na_Formata[i].CurrentWidth = DBGrid1->Columns(i).Width();
    });
    connect(DBGrid1, &platform::DBGrid::DblClick, this,
            platform::EventProcedure("Form2_DBGrid1_DblClick", this, &Form2::DBGrid1_DblClick));
    connect(DBGrid1, &platform::DBGrid::MouseDown, this,
            platform::EventProcedure("Form2_DBGrid1_MouseDown", this, &Form2::DBGrid1_MouseDown));
    // The window sees the keys released in it before its controls.
    auto *keys = new platform::KeyPreview(this);
    keys->KeyUp = [this](int &keyCode, int shift) {
        const int code = keyCode;
        platform::RunEventProcedure(QStringLiteral("Form2_KeyUp"), [&] { Form_KeyUp(code, shift); });
    };
}

Form2::~Form2() = default;

QString Form2::RepricingCondition() const { return FormQuery.Condition; }

// ---------------------------------------------------------------------------
// Showing, loading, activation and closing

void Form2::ShowWindow(MainWindow *mainWindow) {
    QPointer<Form2> self(this);
    main_ = mainWindow;
    if (mainWindow) {
        // A new list fills the frame's area, so that its columns have room.
        pane_ = mainWindow->AddChild(this, true);
        connect(mainWindow, &MainWindow::ChildFrameActivated, this,
                platform::EventProcedure("Form2_Form_Activate", [this](QMdiSubWindow *w) {
                    if (w && w == pane_ && shown_) FrameActivated();
                }));
    }
    Form_Load();
    if (!self || closed_) return;
    // A first run without calls leaves the window loaded and unseen; its
    // opener unloads it.
    if (empty_) return;
    shown_ = true;
    if (pane_) {
        const int before = activations_;
        pane_->show();
        mainWindow->BringToFront(pane_);
        // Where the frame tells no activation (its own window not active
        // yet), the new list still takes the panels and commands.
        if (activations_ == before) Form_Activate();
    } else {
        show();
    }
}

void Form2::Form_Load() {
    using kvshared::Citaj_Poraka;
    QPointer<Form2> self(this);
    platform::ResumeNext on([](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Form2_Load"), e); });
    firstShowing_ = true;
    on([&] {
        const short broj = ++state().Broj_na_Pregledi;
        setWindowTitle(Citaj_Poraka(60) + ' ' + QString::number(broj));
    });
    on([&] {
        // Without a query from its opener the list shows every stored call.
        if (FormQuery.Empty()) {
            FormQuery = CallQuery();
            FormQuery.Koloni = Vrati_Lista_na_Koloni(state().Koloni, false);
        }
        SQL_String->setText(FormQuery.Text());
    });
    on([&] { SQL_String_Klot->setText(SQL_String->text()); });
    on([&] {
        Definiraj_Koloni(state().Koloni, false);
        Koloni_na_Formata.clear();
        for (const ViewColumn &k : state().Koloni.Vidlivi_Koloni) {
            GridColumn r;
            r.Expression = k.Expression;
            r.Title = k.Title;
            r.WidthTwips = k.WidthTwips;
            r.Format = k.Format;
            r.Sorting = k.Sorting;
            r.FigureKind = k.FigureKind;
            Koloni_na_Formata << r;
        }
    });
    if (!self) return;
    DBGrid1_HeadClick(0);
}

void Form2::Form_Activate() {
    // Rows and figures of before a write of another connection (a
    // re-pricing job, another program) give way to what is stored.
    QPointer<Form2> self(this);
    BringUpToDate();
    if (self) ShowActivation();
}

void Form2::ShowActivation() {
    ++activations_;
    if (MainWindow *g = MainWindowOf(main_)) g->ChildActivated(ChildKind::CallList, PanelTexts(), this);
}

bool Form2::active() const {
    return shown_ && main_ && pane_ && main_->ActiveChild() == pane_;
}

void Form2::Form_Unload() {
    if (pane_) {
        pane_->close();
        // A frame never shown is not deleted by its close.
        if (pane_) pane_->deleteLater();
    } else {
        close();
        deleteLater();
    }
}

void Form2::closeEvent(QCloseEvent *e) {
    // A job under way stops at its next step.
    closed_ = true;
    if (shown_) {
        shown_ = false;
        MainWindow *g = MainWindowOf(main_);
        if (g)
            platform::RunEventProcedure(QStringLiteral("Form2_Form_Unload"),
                                        [g] { g->ChildClosed(ChildKind::CallList); });
    }
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------------------
// The run

void Form2::Prikazi_Podatoci() {
    // A run asked for while the list has a job waits for nothing: the list
    // reads what is due when its job ends.
    if (IsBusy()) return;
    const std::shared_ptr<void> z = BeginViewJob(Job::Display);
    if (!z) return;
    run();
}

void Form2::Reread() {
    QPointer<Form2> self(this);
    // The call the grid stands on, found again among the rows read anew.
    const CallPlace current = HighlightedCall(*DBGrid1);
    statistics_.reset();
    // A list that lost its calls elsewhere says so in its figures, not in a box.
    rereading_ = true;
    run();
    if (!self) return;
    rereading_ = false;
    if (closed_ || empty_) return;
    // Where it stood when the order kept it there; else found by its index,
    // else its neighbour.
    platform::ReportAndReturn([&] { StandOnCall(*DBGrid1, current); }, [](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Form2_Form_Activate"), e);
    });
}

bool Form2::figuresCurrent(const QString &condition, qint64 version) const {
    return statistics_ && statisticsCondition_ == condition && FiguresAreOf(version);
}

void Form2::renewStatistics(dao::Database &db, const QString &condition, qint64 version) {
    const unsigned computations = state().RepricingJobs;
    if (figuresCurrent(condition, version)) return;
    statistics_.reset();
    statistics_ = Presmetka(db, condition, *this);
    statisticsCondition_ = condition;
    StampFigures(version, computations);
}

QString Form2::wholeResultText() const {
    // The sixteen columns hold the extension's code; the find window matches
    // its number, carried after them.
    return FormQuery.Text(Vrati_Lista_na_Koloni(state().Koloni, true) + QStringLiteral(", Razgovori.Izvor"), kCallViewJoin);
}

void Form2::openWholeResult() {
    dao::Database db = CallDatabase();
    dao::Recordset allRows = db.OpenRecordset(wholeResultText(), dao::dbOpenDynaset);
    Data2->Database = db;
    Data2->setRecordset(allRows);
}

void Form2::run() {
    using kvshared::Citaj_Poraka;
    QPointer<Form2> self(this);
    Progress progress;
    auto alive = [&] { return self && !closed_; };
    // One step under the run's handler; false when the run must end (the
    // window went, or the user gave up on a locked table).
    auto step = [&](auto &&f) -> bool {
        for (;;) {
            if (!alive()) return false;
            try {
                f();
                return true;
            } catch (const std::exception &ex) {
                const platform::RuntimeError e = platform::ToRuntimeError(ex);
                if (e.Number == dao::errNoCurrentRecord) return true;
                if (e.Number == dao::errTableLocked) {
                    const int answer = AskLockedTable(e);
                    if (!alive()) return false;
                    if (answer == platform::vbOK) continue;
                    progress.Zatvori();
                    Form_Unload();
                    return false;
                }
                platform::ReportError(QStringLiteral("Form2_Prikazi_Podatoci"), e);
                return alive();
            }
        }
    };
    auto advance = [&](long n) {
        progress.Advance(n);
        return alive();
    };

    // The grid is drawn once, when the run has set it up, not at every turn
    // of the loop the progress gives on the way.
    struct WithoutDrawing {
        QPointer<QWidget> w;
        explicit WithoutDrawing(QWidget *g) : w(g) { g->setUpdatesEnabled(false); }
        ~WithoutDrawing() {
            if (w) w->setUpdatesEnabled(true);
        }
    } withoutDrawing(DBGrid1);

    // The condition is a part of the query: nothing to cut.
    const QString condition = FormQuery.Condition;
    if (!advance(1) || !advance(1)) return;

    QString message80;
    dao::Database db;
    // The file's data version before the rows are read: figures kept from
    // an earlier version are of other calls.
    qint64 version = 0;
    // The rows and the figures are read in one state of the file, whatever
    // other connections commit meanwhile: the grid holds the calls the
    // figures count. Held until the figures are in.
    std::optional<dao::OneState> oneState;
    if (!step([&] {
            message80 = Citaj_Poraka(80);
            db = CallDatabase();
            if (!db.isValid()) return;
            BeginReading(oneState, condition, !figuresCurrent(condition, db.DataVersion()));
            version = db.DataVersion();
        }) ||
        !advance(1))
        return;

    dao::Recordset rs;
    if (!step([&] { rs = OpenCallView(db, FormQuery); }) || !advance(3)) return;
    // Without the list's rows nothing further can be shown.
    if (!rs.isValid()) return;
    if (!step([&] {
            Data1->Database = db;
            Data1->setRecordset(rs);
            StampRows(version);
        }))
        return;

    bool empty = false;
    if (!step([&] { empty = rs.BOF() && rs.Eof(); })) return;
    if (empty) {
        empty_ = true;
        if (!rereading_) platform::MsgBox(message80);
        if (!alive()) return;
        state().Tekoven_SQL = CallQuery();
        if (hadAnyRows_) {
            // The last call of a list went: an empty full result and
            // figures of nothing, not those of the calls before.
            step([&] { openWholeResult(); });
            if (!alive()) return;
            statistics_ = EmptyStatistics(*this);
            statisticsCondition_ = condition;
            StampFigures(version, state().RepricingJobs);
            ShowFigures(*statistics_);
            if (active()) Form_Activate();
        }
        return;
    }
    empty_ = false;

    if (!step([&] {
            rs.MoveFirst();
            const QModelIndex firstKey = DBGrid1->boundModel()->index(0, 0);
            DBGrid1->setCurrentIndex(firstKey);
        }) ||
        !advance(1))
        return;

    if (!step([&] {
            Definiraj_Koloni(state().Koloni, false);
            for (int i = 0; i < Koloni_na_Formata.size(); ++i) DBGrid1->Columns(i).setCaption(Koloni_na_Formata[i].Title);
        }) ||
        !advance(1))
        return;

    // Total price and statistics: one aggregate over the condition, kept
    // while nothing was written to the file (a re-sort shows the same calls).
    if (!step([&] {
            renewStatistics(db, condition, version);
            Label15->setText(statistics_->PriceText());
        }))
        return;
    // The rest of the list in the figures' state.
    if (!step([&] { EndReading(oneState); })) return;

    if (!step([&] {
            if (firstShowing_) DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont()));
        }))
        return;
    for (int c : {0, 1, 7})
        if (c < DBGrid1->ColumnCount()) DBGrid1->Columns(c).setAlignment(platform::dbgLeft);
    Form_Resize();
    if (!advance(1)) return;

    // The full result: opened, read only by those who walk it.
    if (!step([&] { openWholeResult(); })) return;

    if (statistics_) {
        ShowFigures(*statistics_);
        // The figures' share of the progress: three steps when both sides
        // were counted, one when the search allowed one side.
        const int steps = statistics_->outgoing && statistics_->incoming ? 3 : 1;
        for (int i = 0; i < steps; ++i)
            if (!advance(1)) return;
    }
    progress.Zatvori();
    firstShowing_ = false;
    hadAnyRows_ = true;
    if (active()) Form_Activate();
}

// ---------------------------------------------------------------------------
// Sorting, layout and the grid's reactions

void Form2::DBGrid1_HeadClick(int ColIndex) {
    const std::shared_ptr<void> z = BeginViewJob(Job::Display);
    if (!z) return;
    QPointer<Form2> self(this);
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord) return;
        platform::ReportError(QStringLiteral("Form2_DBGrid1_HeadClick"), e);
    });
    const QString current = FormQuery.Order;
    QString newOne;
    on([] { Definiraj_Koloni(state().Koloni, false); });
    on([&] {
        if (ColIndex < 0 || ColIndex >= Koloni_na_Formata.size()) platform::Raise(9);
        newOne = Koloni_na_Formata[ColIndex].Sorting;
    });
    if (newOne.isEmpty()) return;
    FormQuery.Order = NextSortOrder(current, newOne);
    SQL_String->setText(FormQuery.Text());
    // The grid stays on its call in the new order.
    const CallPlace highlighted = HighlightedCall(*DBGrid1);
    on([&] { run(); });
    if (!self || closed_ || empty_ || !highlighted.rowIndex) return;
    on([&] { StandOnCall(*DBGrid1, {-1, highlighted.rowIndex}); });
}

void Form2::Form_Resize() {
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == 9) return;
        platform::ReportError(QStringLiteral("Form2_Resize"), e);
    });
    const QWidget *frame = pane_ ? static_cast<const QWidget *>(pane_.data()) : this;
    const int W = platform::toTwips(frame->width()), H = platform::toTwips(frame->height());
    on([&] {
        const int widthValue = W - 135 >= 0 ? platform::twips(W - 135) : DBGrid1->width();
        const int heightValue = H - 400 >= 0 ? platform::twips(H - 400) : DBGrid1->height();
        DBGrid1->resize(widthValue, heightValue);
        platform::KeepInside(DBGrid1);
    });
    const long w = std::lround(double(platform::toTwips(DBGrid1->width())) - 500);
    float S = 0;
    for (const GridColumn &k : Koloni_na_Formata)
        if (k.Shown) S += float(k.WidthTwips);
    // With no width to share (a grid narrower than the margin, or no shown
    // column with a width) the columns stay as they are: hiding them all
    // would leave them hidden for good.
    const bool deli = w > 0 && S > 0;
    for (int i = 0; i < Koloni_na_Formata.size(); ++i) {
        on([&] {
            GridColumn &k = Koloni_na_Formata[i];
            platform::DBGrid::ColumnRef gridColumn = DBGrid1->Columns(i);
            const double widthValue = deli ? k.WidthTwips * (double(w) / S) : 0;
            if (widthValue > 0 && k.Shown) {
                gridColumn.setWidth(int(std::lround(widthValue)));
                k.CurrentWidth = gridColumn.Width();
            } else if (deli || k.WidthTwips <= 0) {
                gridColumn.setWidth(0);
                gridColumn.setVisible(false);
                k.Shown = false;
            }
            if (!k.Format.isEmpty()) gridColumn.setNumberFormat(k.Format);
            gridColumn.setFigure(k.FigureKind);
        });
    }
    // Each column as wide as what it shows (the text columns give way), and
    // the widths the grid then reports are the ones a column drag starts from.
    if (!deli) return;
    on([&] {
        DBGrid1->FitColumns();
        for (int i = 0; i < Koloni_na_Formata.size() && i < DBGrid1->ColumnCount(); ++i)
            if (Koloni_na_Formata[i].Shown) Koloni_na_Formata[i].CurrentWidth = DBGrid1->Columns(i).Width();
    });
}

void Form2::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    platform::RunEventProcedure(QStringLiteral("Form2_Form_Resize"), [this] { Form_Resize(); });
}

void Form2::DBGrid1_ColResize(int ColIndex, int *Cancel) {
    const int c = ColIndex, n = int(Koloni_na_Formata.size());
    if (c < 0 || c >= DBGrid1->ColumnCount() || c >= n) return;
    platform::DBGrid::ColumnRef gridColumn = DBGrid1->Columns(c);
    if (!gridColumn.Visible()) {
        gridColumn.setVisible(true);
        gridColumn.setWidth(kNarrowest);
    }
    if (gridColumn.Width() < kNarrowest) gridColumn.setWidth(kNarrowest);
    // The last two columns (the last shown one and the hidden index) keep
    // their widths.
    if (c >= n - 2) {
        *Cancel = 1;
        return;
    }
    if (c + 1 >= DBGrid1->ColumnCount()) return;
    platform::DBGrid::ColumnRef neighbour = DBGrid1->Columns(c + 1);
    GridColumn &kc = Koloni_na_Formata[c], &kn = Koloni_na_Formata[c + 1];
    const int W = gridColumn.Width(), Wc = kc.CurrentWidth, Wn = kn.CurrentWidth, G = neighbour.Width();
    auto takeSelf = [&] {
        // Wider than both stored widths: the neighbour keeps the least.
        neighbour.setWidth(kNarrowest);
        gridColumn.setWidth(Wc + Wn - neighbour.Width());
    };
    if (kc.Shown) {
        if (W > Wc) {
            if (W <= Wc + Wn) neighbour.setWidth(std::max(0, G - (W - Wc)));
            else takeSelf();
        } else {
            neighbour.setWidth(G + (Wc - W));
        }
    } else {
        if (W <= Wc + Wn) neighbour.setWidth(std::max(0, G - W));
        else takeSelf();
        gridColumn.setVisible(true);
        kc.Shown = true;
    }
    kc.CurrentWidth = gridColumn.Width();
    kn.CurrentWidth = neighbour.Width();
}

void Form2::DBGrid1_MouseDown(int /*Button*/, int /*Shift*/, int X, int Y) { Namesti_Tekovna_Kelija(X, Y); }

void Form2::Namesti_Tekovna_Kelija(int X, int Y) {
    // Any cell under the pointer, the first visible row and the first
    // column included.
    const int red = DBGrid1->RowContaining(Y), gridColumn = DBGrid1->ColContaining(X);
    if (red < 0 || gridColumn < 0) return;
    DBGrid1->setRow(red);
    DBGrid1->setCol(gridColumn);
}

void Form2::DBGrid1_DblClick() {
    const int c = DBGrid1->Col();
    if (c < 0 || c >= DBGrid1->ColumnCount()) return;
    const QString title = DBGrid1->Columns(c).Caption();
    for (const ViewColumn &k : state().Koloni.Vidlivi_Koloni) {
        if (k.Title != title) continue;
        if (k.Expression == QLatin1String("Razgovori.Dialed")) {
            // The number as the grid shows it; none for a call without one.
            const QString broj = DBGrid1->Columns(c).Text();
            MainWindow *g = MainWindowOf(main_);
            Form3::ShowWithNumber(g, broj);
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Deleting a call

void Form2::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode != platform::vbKeyDelete || !MayDeleteCalls()) return;
    const std::shared_ptr<void> z = BeginViewJob(Job::Deletion);
    if (!z) return;
    QPointer<Form2> self(this);
    const QString procedure = QStringLiteral("Form2_KeyUp");
    if (!DeleteCurrentCall(procedure)) return;
    platform::ResumeNext on(DeletionReporter(procedure));
    // The figures are of other calls now.
    statistics_.reset();
    on([&] { run(); });
    if (!self || closed_) return;
    Pozicija_na_Zapis_Vrati();
}

void Form2::Pozicija_na_Zapis_Zapomni() {
    if (!isVisible()) return;
    platform::ReportAndReturn([&] { RememberNeighbourCall(); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("Form2_Pozicija_na_Zapis_Zapomni"), e);
                              });
    RememberedIndex = neighbour_.rowIndex;
}

void Form2::Pozicija_na_Zapis_Vrati() {
    if (!isVisible()) return;
    neighbour_.rowIndex = RememberedIndex;
    platform::ReportAndReturn([&] { ShowNeighbourCall(); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("Form2_Pozicija_na_Zapis_Vrati"), e);
                              });
}

void Form2::ShowCall(long position, qint64 rowIndex) { StandOnCall(*DBGrid1, {position, rowIndex}); }

// ---------------------------------------------------------------------------
// The wording of the conditions and the printout

QString Form2::Vrati_Uslov_String() const { return kolvex::Vrati_Uslov_String(*this); }

QString Form2::Dodadi_String(const QString &String1, const QString &String2) {
    return kolvex::Dodadi_String(String1, String2);
}

void Form2::FillPrintout(CallsPrintout &p) const {
    p.Procedure = QStringLiteral("Pregled.Pecati");
    p.Query = wholeResultText();
}

} // namespace kolvex
