#include "desktop/interactive/interaktiven_pregled.h"

#include "desktop/common/callgrid.h"
#include "desktop/calls/printcalls.h"
#include "desktop/callmodel/plan.h"
#include "desktop/common/form14.h"
#include "desktop/common/labelclick.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/shell/rights.h"
#include "desktop/common/users.h"
#include "desktop/state.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/keypreview.h"
#include "platform/pickers.h"
#include "platform/keys.h"
#include "platform/treebeside.h"
#include "shared/catalogue.h"
#include "shared/databases.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <utility>
#include <functional>

namespace kolvex {

namespace {

QPointer<Interaktiven_Pregled> openView;

const QString kRoot = QStringLiteral("r");
const QString kUsersFolder = QStringLiteral("Korisnici");
const QString kLinesFolder = QStringLiteral("Izlezni Linii");
const QString kByDateAndTime = QStringLiteral("Razgovori.Data, Razgovori.Vreme");
// The condition of an empty selection: no call meets it.
const QString kNoCall = QStringLiteral("False");

QString initialDuration() { return QStringLiteral("0:00'00\""); }

// A procedure's handler of this window: "no current record" (3021) passed
// over, any other error reported in a box without a title.
platform::ResumeNext::Handler reporter(const QString &procedure) {
    return [procedure](const platform::RuntimeError &e) {
        if (e.Number == dao::errNoCurrentRecord) return;
        platform::ReportError(procedure, e, platform::ReportForm::Dot, platform::vbOKOnly, QString());
    };
}

// The tree's pictures 1 to 6: root, user or line, the same selected,
// extension, the departments and users folders, the lines folder.
QList<QIcon> treePictures(const QStyle *s) {
    return {s->standardIcon(QStyle::SP_ComputerIcon), s->standardIcon(QStyle::SP_DirClosedIcon),
            s->standardIcon(QStyle::SP_DirOpenIcon),  s->standardIcon(QStyle::SP_FileIcon),
            s->standardIcon(QStyle::SP_DirHomeIcon),  s->standardIcon(QStyle::SP_DriveNetIcon)};
}

// A text that is missing or empty.
bool isBlank(const QVariant &v) { return v.isNull() || v.toString().isEmpty(); }

// The calls of a column that holds nothing: Null or empty.
QString blankIn(const QString &lineEdit) { return '(' + lineEdit + " Is Null OR " + lineEdit + " = '')"; }

// The filter strip's frame inside Frame1 (twips): the tab strip 80 from
// the left and 90 from the top, the pages 100 further in and 320 lower,
// or under the tab strip where its captions need more; the pages end 110
// above the tab strip's bottom and the frame 100 below that.
constexpr int kTabLeft = 80, kTabTop = 90, kTabHeight = 2393;
int pagesTop(const QTabBar *tabs) {
    return std::max(kTabTop + 320, kTabTop + platform::toTwips(tabs->sizeHint().height()));
}

// The selection tree, which tells its window each key press it handled
// and the node that was current before it.
class KeyedTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(int key, QTreeWidgetItem *before)> KeyHandled;

protected:
    void keyPressEvent(QKeyEvent *e) override {
        QTreeWidgetItem *current = currentItem();
        QTreeWidget::keyPressEvent(e);
        if (KeyHandled) KeyHandled(e->key(), current);
    }
};

} // namespace

// The last job to end shows, from the event loop, the node chosen while it
// ran.
void Interaktiven_Pregled::LastJobEnding() {
    if (!pendingNode_.isEmpty()) QMetaObject::invokeMethod(this, [this] { showPendingNode(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Controls

Interaktiven_Pregled::Interaktiven_Pregled(QWidget *parent) : CallView(parent) {
    setObjectName(QStringLiteral("Interaktiven_Pregled"));
    resize(platform::twips(12000), platform::twips(7200));
    auto nameText = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };

    auto *tree = new KeyedTree(this);
    Drvo1 = tree;
    nameText(Drvo1, "Drvo1");
    tree->KeyHandled = [this](int key, QTreeWidgetItem *before) {
        platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Drvo1_NodeClick"), [&] { treeKey(key, before); });
    };
    treeKeyTimer_ = new QTimer(this);
    treeKeyTimer_->setSingleShot(true);
    treeKeyTimer_->setInterval(kTreeKeyPause);
    connect(treeKeyTimer_, &QTimer::timeout, this,
            platform::EventProcedure("Interaktiven_Pregled_Drvo1_NodeClick", [this] { ShowChosenNode(Drvo1->currentItem()); }));
    Drvo1->setHeaderHidden(true);
    Drvo1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nodes_ = std::make_unique<Nodes>(Drvo1, treePictures(style()));
    TreeEdge = new platform::SplitHandle(this);
    nameText(TreeEdge, "TreeEdge");
    connect(TreeEdge, &platform::SplitHandle::Moved, this, [this](int left) {
        state().InteractiveTreeWidth = std::max(1, platform::toTwips(left));
        platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Resize"), [this] { Form_Resize(); });
    });

    CreateCallGrid();
    DBGrid1->hide();

    Label_Poraka = new QLabel(this);
    nameText(Label_Poraka, "Label_Poraka");
    auto hiddenLabel = [this](QWidget *parent, const char *name, const QString &text) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->hide();
        return l;
    };
    SQL_String = hiddenLabel(this, "SQL_String", QString());
    SQL_String_Klot = hiddenLabel(this, "SQL_String_Klot", QString());
    Frame3 = new QFrame(this);
    nameText(Frame3, "Frame3");
    Frame3->hide();
    Label100 = hiddenLabel(Frame3, "Label100", QStringLiteral("0"));
    Label101 = hiddenLabel(Frame3, "Label101", initialDuration());
    Label102 = hiddenLabel(Frame3, "Label102", QStringLiteral("0"));
    Label103 = hiddenLabel(Frame3, "Label103", initialDuration());
    Label104 = hiddenLabel(Frame3, "Label104", QStringLiteral("0"));
    Label105 = hiddenLabel(Frame3, "Label105", initialDuration());
    Label106 = hiddenLabel(Frame3, "Label106", QStringLiteral("0"));
    SetFigureLabels(Label100, Label102, Label104, Label101, Label103, Label105, Label106);
    hiddenLabel(Frame3, "Label5", QStringLiteral("Pojdovni razgovori:"));
    hiddenLabel(Frame3, "Label6", QStringLiteral("Dojdovni razgovori:"));
    hiddenLabel(Frame3, "Label7", QStringLiteral("Vkupno razgovori:"));
    hiddenLabel(Frame3, "Label13", QStringLiteral("Vkupno cena:"));
    for (const char *n : {"Label8", "Label11", "Label12"}) hiddenLabel(Frame3, n, QStringLiteral("Vreme:"));

    // The filter pages: a frame with the tab strip and one frame a page,
    // inside a scroll area for a window too narrow for the widest page.
    Frame1 = new QFrame(this);
    nameText(Frame1, "Frame1");
    FilterScroll = new QScrollArea(Frame1);
    nameText(FilterScroll, "FilterScroll");
    FilterScroll->setFrameShape(QFrame::NoFrame);
    FilterScroll->setWidgetResizable(false);
    FilterStrip = new QWidget;
    nameText(FilterStrip, "FilterStrip");
    FilterScroll->setWidget(FilterStrip);
    TabStrip1 = new QTabBar(FilterStrip);
    nameText(TabStrip1, "TabStrip1");
    for (int i = 0; i < 3; ++i) TabStrip1->addTab(QString());
    // The three tabs share the strip's width, which holds their captions
    // whole.
    TabStrip1->setExpanding(true);
    TabStrip1->setUsesScrollButtons(false);
    TabStrip1->setElideMode(Qt::ElideNone);
    for (int i = 1; i <= 3; ++i) {
        Frame2[i] = new QFrame(FilterStrip);
        Frame2[i]->setObjectName(QStringLiteral("Frame2_%1").arg(i));
        Frame2[i]->setFrameShape(QFrame::StyledPanel);
        Frame2[i]->hide();
    }
    // Each page lays out its controls in rows, each control at least as
    // wide as its text.
    auto page = [](QFrame *frame) {
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
        return grid;
    };
    auto named = [](auto *control, const char *name) {
        control->setObjectName(QLatin1String(name));
        return control;
    };
    auto checkBox = [&](QFrame *parent, const char *name) { return named(new QCheckBox(parent), name); };
    auto captionLabel = [&](QFrame *parent, const char *name) { return named(new QLabel(parent), name); };
    auto dateEdit = [&](QFrame *parent, const char *name) {
        auto *d = named(new QDateEdit(parent), name);
        d->setCalendarPopup(true);
        platform::ShowShortDate(d);
        return d;
    };
    auto timeEdit = [&](QFrame *parent, const char *name) {
        auto *t = named(new QTimeEdit(parent), name);
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    auto lineEdit = [&](QFrame *parent, const char *name, int width) {
        auto *t = named(new QLineEdit(parent), name);
        t->setMinimumWidth(platform::twips(width));
        return t;
    };
    QFrame *p1 = Frame2[1], *p2 = Frame2[2], *p3 = Frame2[3];
    QGridLayout *g1 = page(p1);
    Check10 = checkBox(p1, "Check10");
    Label1 = captionLabel(p1, "Label1");
    Data_Start1 = dateEdit(p1, "Data_Start1");
    Vreme_Start1 = timeEdit(p1, "Vreme_Start1");
    Label2 = captionLabel(p1, "Label2");
    Data_End1 = dateEdit(p1, "Data_End1");
    Vreme_End1 = timeEdit(p1, "Vreme_End1");
    g1->addWidget(Check10, 0, 0);
    g1->addWidget(Label1, 1, 0, 1, 2);
    g1->addWidget(Data_Start1, 2, 0);
    g1->addWidget(Vreme_Start1, 2, 1);
    g1->addWidget(Label2, 3, 0, 1, 2);
    g1->addWidget(Data_End1, 4, 0);
    g1->addWidget(Vreme_End1, 4, 1);
    // The times of day in the regional long time; the duration pickers keep
    // a 24-hour count of hours.
    for (QTimeEdit *t : {Vreme_Start1, Vreme_End1}) platform::ShowLongTime(t);

    QGridLayout *g2 = page(p2);
    Check20 = checkBox(p2, "Check20");
    Label3 = captionLabel(p2, "Label3");
    DTPicker3 = timeEdit(p2, "DTPicker3");
    Label4 = captionLabel(p2, "Label4");
    DTPicker4 = timeEdit(p2, "DTPicker4");
    Label9 = captionLabel(p2, "Label9");
    Text4 = lineEdit(p2, "Text4", 1200);
    Label10 = captionLabel(p2, "Label10");
    Text5 = lineEdit(p2, "Text5", 1200);
    g2->addWidget(Check20, 0, 0);
    const std::pair<QLabel *, QWidget *> rows2[] = {{Label3, DTPicker3}, {Label4, DTPicker4}, {Label9, Text4}, {Label10, Text5}};
    for (int r = 0; r < 4; ++r) {
        g2->addWidget(rows2[r].first, r + 1, 0);
        g2->addWidget(rows2[r].second, r + 1, 1);
    }

    QGridLayout *g3 = page(p3);
    Check30 = checkBox(p3, "Check30");
    Check[1] = checkBox(p3, "Check1");
    Label19 = captionLabel(p3, "Label19");
    Check[2] = checkBox(p3, "Check2");
    Label21 = captionLabel(p3, "Label21");
    Check[3] = checkBox(p3, "Check3");
    Label22 = captionLabel(p3, "Label22");
    Check[4] = checkBox(p3, "Check4");
    Label20 = captionLabel(p3, "Label20");
    Check[6] = checkBox(p3, "Check6");
    Label24 = captionLabel(p3, "Label24");
    Check[5] = checkBox(p3, "Check5");
    Text2 = lineEdit(p3, "Text2", 1000);
    g3->addWidget(Check30, 0, 0);
    // Two columns of a box and its caption; the prefix box stands beside Check5.
    const std::pair<QCheckBox *, QWidget *> rows3[][2] = {{{Check[1], Label19}, {Check[4], Label20}},
                                                          {{Check[2], Label21}, {Check[6], Label24}},
                                                          {{Check[3], Label22}, {Check[5], Text2}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            g3->addWidget(rows3[r][c].first, r + 1, 2 * c);
            g3->addWidget(rows3[r][c].second, r + 1, 2 * c + 1);
        }
    // Spare room goes right of and below the controls.
    for (QGridLayout *g : {g1, g2, g3}) {
        g->setColumnStretch(g->columnCount(), 1);
        g->setRowStretch(g->rowCount(), 1);
    }

    // A page's controls start disabled, as its unticked switch has them.
    Onevozmozi_Period();
    Onevozmozi_Traenje_Cena();
    Onevozmozi_Tip_na_Razgovor();

    using platform::EventProcedure;
    connect(Drvo1, &QTreeWidget::itemClicked, this,
            EventProcedure("Interaktiven_Pregled_Drvo1_NodeClick",
                           [this](QTreeWidgetItem *n, int) { ShowChosenNode(n); }));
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
    // The window sees the keys released in any of its controls before the
    // control does; only F5 and Delete act, and go no further. Every other
    // key goes on to its control (a check box ticks on the release of Space).
    auto *keys = new platform::KeyPreview(this);
    keys->KeyUp = [this](int &keyCode, int shift) {
        if (keyCode != platform::vbKeyF5 && keyCode != platform::vbKeyDelete) return;
        const int code = std::exchange(keyCode, 0);
        platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_KeyUp"), [&] { Form_KeyUp(code, shift); });
    };
    // A click in the prefix box.
    Text2->installEventFilter(this);
    const std::pair<QLabel *, void (Interaktiven_Pregled::*)()> labels[] = {
        {Label19, &Interaktiven_Pregled::Label19_Click}, {Label20, &Interaktiven_Pregled::Label20_Click},
        {Label21, &Interaktiven_Pregled::Label21_Click}, {Label22, &Interaktiven_Pregled::Label22_Click},
        {Label24, &Interaktiven_Pregled::Label24_Click}};
    for (const auto &[l, click] : labels)
        OnLabelClick(l, "Interaktiven_Pregled_" + l->objectName() + "_Click", [this, click] { (this->*click)(); },
                     Qt::AllButtons);
}

Interaktiven_Pregled::~Interaktiven_Pregled() = default;

Interaktiven_Pregled *Interaktiven_Pregled::Opened() { return openView; }

// ---------------------------------------------------------------------------
// Showing, loading, activation and closing

Interaktiven_Pregled *Interaktiven_Pregled::ShowWindow(MainWindow *mainWindow) {
    if (Interaktiven_Pregled *f = openView) {
        if (f->frame_) mainWindow->BringToFront(f->frame_);
        return f;
    }
    auto *f = new Interaktiven_Pregled;
    openView = f;
    f->mainWindow_ = mainWindow;
    QPointer<Interaktiven_Pregled> self(f);
    f->Form_Load();
    if (!self) return nullptr;
    if (f->closed_) {
        // Cancel at a locked table: the window goes; the command carries on.
        f->deleteLater();
        return nullptr;
    }
    // The frame fills the main window's area.
    f->frame_ = mainWindow->ShowChild(
        f, QStringLiteral("Interaktiven_Pregled_Form_Activate"), [f] { f->FrameActivated(); }, true);
    if (self) f->Form_Activate();
    return self;
}

void Interaktiven_Pregled::Form_Load() {
    using kvshared::Citaj_Poraka;
    QPointer<Interaktiven_Pregled> self(this);
    Progress progress;
    auto advance = [&] {
        progress.Advance(1);
        return self && !closed_;
    };
    platform::ResumeNext on(reporter(QStringLiteral("Interaktiven_Pregled_Form_Load")));
    on([&] {
        setWindowTitle(Citaj_Poraka(451));
        for (int i = 0; i < 3; ++i) TabStrip1->setTabText(i, Citaj_Poraka(452 + i));
    });
    const std::pair<QLabel *, long> captions[] = {{Label1, 104}, {Label2, 105}, {Label3, 104}, {Label4, 105},
                                                 {Label9, 253}, {Label10, 254}, {Label19, 108}, {Label21, 109},
                                                 {Label22, 110}, {Label20, 111}, {Label24, 113}};
    on([&] {
        for (const auto &[l, message] : captions) l->setText(Citaj_Poraka(message));
    });
    on([&] {
        QList<QWidget *> languageControls{TabStrip1, Label_Poraka};
        for (const auto &[l, message] : captions) languageControls << l;
        kvshared::SetLanguageFont(languageControls, kvshared::state().Font_Golemina);
        kvshared::SetRegularWeight(languageControls);
        DBGrid1->setHeadFont(kvshared::LanguageFont(DBGrid1->HeadFont()));
    });
    on([&] {
        const QDate today = platform::Today();
        Data_Start1->setDate(QDate(today.year(), today.month(), 1));
        Data_End1->setDate(today);
        for (QTimeEdit *t : {Vreme_Start1, Vreme_End1, DTPicker3, DTPicker4}) t->setTime(QTime(0, 0));
    });
    if (!advance()) return;
    Osvezi_Drvo();
    if (!self || closed_ || !advance() || !advance()) return;
    showMessage(504);
    if (!advance()) return;
    query_ = CallQuery();
    query_.Koloni = Vrati_Lista_na_Koloni(state().Koloni, false);
    on([&] {
        SQL_String_Global_Full = query_.Text(Vrati_Lista_na_Koloni(state().Koloni, true), kCallViewJoin);
        SQL_String_Klot->setText(SQL_String_Global_Full);
    });
    if (!advance()) return;
    on([&] {
        SQL_String_Global = query_.Text();
        SQL_String->setText(SQL_String_Global);
        Kopiraj_Koloni();
    });
    if (!advance()) return;
    Tekovna_Strana = 2;
    TabStrip1_Click();
    advance();
}

void Interaktiven_Pregled::Kopiraj_Koloni() {
    Definiraj_Koloni(state().Koloni, false);
    Koloni = state().Koloni.Vidlivi_Koloni;
}

void Interaktiven_Pregled::showPanels(const QStringList &texts) {
    MainWindow *g = MainWindowOf(mainWindow_);
    if (!g) return;
    for (int i = 0; i < 4; ++i)
        if (QLabel *panel = g->StatusPanel(i + 1)) panel->setText(texts.value(i));
}

void Interaktiven_Pregled::Form_Activate() {
    // Rows and figures of before a write of another connection (a
    // re-pricing job, another program) give way to what is stored; the grid
    // stays on its call.
    QPointer<Interaktiven_Pregled> self(this);
    BringUpToDate();
    if (self) ShowActivation();
}

void Interaktiven_Pregled::ShowActivation() {
    // The panels of what the view shows: the prompt's, a node's without
    // calls, or a node's figures.
    const QStringList panels = query_.Condition.isEmpty() ? promptPanels() : hasRows_ ? PanelTexts() : noCallsPanels();
    if (MainWindow *g = MainWindowOf(mainWindow_)) g->ChildActivated(ChildKind::InteractiveView, panels, this);
}

void Interaktiven_Pregled::Reread() {
    QPointer<Interaktiven_Pregled> self(this);
    const auto report = [](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Interaktiven_Pregled_Form_Activate"), e);
    };
    // The call the grid stands on; a view that showed none starts at its
    // first call, as a display does.
    const CallPlace current = hasRows_ ? HighlightedCall(*DBGrid1) : CallPlace{0, 0};
    bool empty = false;
    // The rows and their figures of one state of the file.
    std::optional<dao::OneState> oneState;
    const bool read = platform::ReportAndReturn(
        [&] {
            BeginReading(oneState, query_.Condition);
            openResults();
            dao::Recordset rs = Data1->Recordset();
            empty = !rs.isValid() || (rs.BOF() && rs.Eof());
        },
        report);
    if (!self || closed_ || !read) return;
    MainWindow *g = MainWindowOf(mainWindow_);
    const bool active = g && frame_ && g->ActiveChild() == frame_;
    if (empty) {
        // Every call of the node went meanwhile: the figures of none.
        hasRows_ = false;
        showNoCalls(active);
        return;
    }
    if (!hasRows_) {
        hasRows_ = true;
        Label_Poraka->hide();
        Label_Poraka->clear();
        DBGrid1->show();
    }
    // The figures first: they are those of the rows read, whatever the grid
    // finds of its call.
    Presmetaj_Statistiki();
    if (!self || closed_) return;
    platform::ReportAndReturn([&] { EndReading(oneState); }, report);
    platform::ReportAndReturn(
        [&] {
            showCaptions();
            Form_Resize();
            StandOnCall(*DBGrid1, current);
        },
        report);
    if (active) showPanels(PanelTexts());
}

void Interaktiven_Pregled::Form_Unload() {
    if (frame_) frame_->close();
    else close();
}

void Interaktiven_Pregled::closeEvent(QCloseEvent *e) {
    // A job under way stops at its next step.
    const bool wasOpen = !closed_;
    closed_ = true;
    if (wasOpen && frame_) {
        MainWindow *g = MainWindowOf(mainWindow_);
        if (g)
            platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Form_Unload"),
                                        [g] { g->ChildClosed(ChildKind::InteractiveView); });
    }
    QWidget::closeEvent(e);
}

dao::Database Interaktiven_Pregled::CallDatabase() {
    dao::Database db = CallView::CallDatabase();
    if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
    return db;
}

// ---------------------------------------------------------------------------
// The tree

void Interaktiven_Pregled::Osvezi_Drvo() {
    using kvshared::Citaj_Poraka;
    QPointer<Interaktiven_Pregled> self(this);
    auto alive = [&] { return self && !closed_; };
    // One step under the procedure's handler; false when the filling ends
    // (the window went, or Cancel at a locked table: the window goes).
    auto step = [&](auto &&f) -> bool {
        if (!alive()) return false;
        bool goOn = true;
        platform::ReportAndReturn(
            [&] {
                goOn = kvshared::WhileLocked(
                    [&](const platform::RuntimeError &e) { return AskLockedTable(e) == platform::vbOK && alive(); }, f);
            },
            reporter(QStringLiteral("Osvezi_Drvo")));
        if (!goOn && alive()) Form_Unload();
        return goOn && alive();
    };
    Nodes &tree = *nodes_;
    Label_Poraka->setText(Citaj_Poraka(190));
    Label_Poraka->show();
    tree.Clear();
    dao::Database db;
    if (!step([&] {
            tree.Add(QString(), kRoot, Citaj_Poraka(455), 1);
            db = CallDatabase();
        }))
        return;
    if (!db.isValid()) return;
    Napolni_Drvo_so_Lokali(tree, kRoot, db);
    if (!alive()) return;

    // A group of nodes from a query, each row one node (its key, text and
    // value) under parent unless the tree has it; the filling yields after
    // each row and ends when the window went.
    struct GroupNode {
        QString key, text;
        QVariant value;
    };
    auto fillGroup = [&](const QString &parent, const QString &sql, int image, int selectedImage,
                         const std::function<GroupNode(const dao::Recordset &)> &nodeOf) {
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            const GroupNode n = nodeOf(rs);
            if (!tree.Item(n.key)) tree.Add(parent, n.key, n.text, image, selectedImage)->setData(0, Nodes::ValueRole, n.value);
            platform::DoEvents();
            if (!alive()) return;
        }
    };

    // Extensions with calls and no extension row, by their number.
    if (!step([&] {
            fillGroup(QStringLiteral("Lokali"),
                      QStringLiteral("SELECT r.Izvor FROM (SELECT Izvor FROM Razgovori GROUP BY Izvor) AS r WHERE r.Izvor "
                                     "Is Not Null AND r.Izvor NOT IN (SELECT Lokal FROM Lokali WHERE Lokal Is Not Null)"),
                      4, 0, [](const dao::Recordset &rs) {
                          const QString extension = rs.Value(QStringLiteral("Izvor")).toString();
                          return GroupNode{"Lokali_" + extension.trimmed() + '*', extension + QStringLiteral(" *"), extension};
                      });
        }))
        return;

    // Users by access code: two holders of one name are two nodes; the calls
    // without a holder (no code, an empty one, or a code nobody holds) are
    // one node. The calls are grouped by their code first (the index serves
    // it) and the few groups joined with their holders.
    if (!step([&] {
            tree.Add(kRoot, kUsersFolder, Citaj_Poraka(457), 5);
            fillGroup(kUsersFolder,
                      QStringLiteral("SELECT r.Kod, Korisnici.Ime FROM (SELECT Kod FROM Razgovori GROUP BY Kod) AS r LEFT "
                                     "JOIN Korisnici ON Korisnici.Access_code = r.Kod ORDER BY Korisnici.Ime, r.Kod"),
                      2, 3, [](const dao::Recordset &rs) {
                          const QVariant code = rs.Value(QStringLiteral("Kod")), nameText = rs.Value(QStringLiteral("Ime"));
                          const bool held = !isBlank(code) && !nameText.isNull();
                          return GroupNode{kUsersFolder + '_' + (held ? code.toString().trimmed() : QString()),
                                           held ? nameText.toString() : Citaj_Poraka(459), held ? code : QVariant()};
                      });
        }))
        return;

    // The lines with calls; the calls without a line are one node.
    if (!step([&] {
            tree.Add(kRoot, kLinesFolder, Citaj_Poraka(458), 6);
            fillGroup(kLinesFolder,
                      QStringLiteral("SELECT r.Destinacija, Izlezni_linii.Telefonski_broj FROM (SELECT Destinacija FROM "
                                     "Razgovori GROUP BY Destinacija) AS r LEFT JOIN Izlezni_linii ON "
                                     "Izlezni_linii.Izlezna_linija = r.Destinacija ORDER BY r.Destinacija"),
                      2, 3, [](const dao::Recordset &rs) {
                          const QVariant line = rs.Value(QStringLiteral("Destinacija"));
                          const QVariant number = rs.Value(QStringLiteral("Telefonski_broj"));
                          const bool hasLine = !isBlank(line);
                          QString text = hasLine ? line.toString() : Citaj_Poraka(459);
                          if (hasLine && !number.isNull()) text += QStringLiteral("   ") + number.toString();
                          return GroupNode{kLinesFolder + '_' + (hasLine ? line.toString().trimmed() : QString()), text,
                                           hasLine ? line : QVariant()};
                      });
        }))
        return;
    showMessage(504);
    if (QTreeWidgetItem *root = tree.Item(kRoot)) Drvo1->scrollToItem(root);
    // The tree as wide as its nodes now need.
    Form_Resize();
}

void Interaktiven_Pregled::Drvo1_NodeClick(QTreeWidgetItem *Node) {
    if (!Node) return;
    if (IsBusy()) return;
    const QString key = Nodes::KeyOf(Node);
    const int underscore = int(key.indexOf(u'_'));
    const QString T = underscore < 0 ? key : key.left(underscore);
    const QString V = underscore < 0 ? QString() : key.mid(underscore + 1);
    const QVariant value = Node->data(0, Nodes::ValueRole);
    UslovLokal = false;
    UslovKorisnik = false;
    QString condition;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == dao::errRecordDeleted) return;
        platform::ReportError(QStringLiteral("Interaktiven_Pregled_Drvo1_NodeClick"), e, platform::ReportForm::Dot,
                              platform::vbOKOnly, QString());
    });
    if (T == QLatin1String("Lokali")) {
        UslovLokal = true;
        // An extension with calls but no row keeps its number as data.
        const QString extension = value.isValid() ? value.toString() : V;
        UslovLokalBroj = V.isEmpty() ? QString() : extension;
        if (!V.isEmpty()) condition = "Razgovori.Izvor = " + Quotes(extension);
    } else if (T == kUsersFolder) {
        UslovKorisnik = true;
        if (value.isValid() && !value.isNull()) {
            condition = "Razgovori.Kod = " + Quotes(value.toString());
            UslovKorisnikIme = Node->text(0);
        } else {
            // The folder: the calls without a code; the node of the calls
            // without a holder: those and the codes nobody holds.
            condition = blankIn(QStringLiteral("Razgovori.Kod"));
            if (underscore >= 0)
                condition = '(' + condition +
                            QStringLiteral(" OR Razgovori.Kod NOT IN (SELECT Access_code FROM Korisnici WHERE "
                                           "Access_code Is Not Null))");
            UslovKorisnikIme = QStringLiteral("NULL");
        }
    } else if (T == kLinesFolder) {
        if (underscore >= 0)
            condition = value.isValid() && !value.isNull() ? "Razgovori.Destinacija = " + Quotes(value.toString())
                                                           : blankIn(QStringLiteral("Razgovori.Destinacija"));
    } else if (T == QLatin1String("Sektori")) {
        const long department = V.toLong();
        QString extensionList;
        on([&] {
            dao::Database db = CallDatabase();
            extensionList = Vrati_Lokali_od_Sektor(db, QStringLiteral("Razgovori.Izvor"), department);
            UslovLokal = true;
            UslovLokalBroj = Vrati_Kodovi_od_Sektor(db, department);
        });
        condition = extensionList;
    }
    // The display yields: the window may be gone when it returns.
    QPointer<Interaktiven_Pregled> self(this);
    bool applied = true;
    if (!condition.isEmpty()) on([&] { applied = Prikazi_Podatoci(condition, kByDateAndTime); });
    else showNothing();
    // A filter that failed leaves the node shown before.
    if (self && applied) Posleden_Jazol = key;
}

void Interaktiven_Pregled::ShowChosenNode(QTreeWidgetItem *Node) {
    if (!Node) return;
    treeKeyTimer_->stop();
    if (IsBusy()) {
        pendingNode_ = Nodes::KeyOf(Node);
        return;
    }
    pendingNode_.clear();
    Drvo1_NodeClick(Node);
}

void Interaktiven_Pregled::showPendingNode() {
    if (closed_ || IsBusy() || pendingNode_.isEmpty()) return;
    QTreeWidgetItem *n = nodes_->Item(pendingNode_);
    pendingNode_.clear();
    if (n) platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Drvo1_NodeClick"), [&] { Drvo1_NodeClick(n); });
}

void Interaktiven_Pregled::treeKey(int key, QTreeWidgetItem *before) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        ShowChosenNode(Drvo1->currentItem());
        break;
    default:
        // Moving through the tree shows the node it rests on.
        if (Drvo1->currentItem() != before) treeKeyTimer_->start();
    }
}

void Interaktiven_Pregled::showNothing() {
    // Nothing selected: the prompt, no figures in the panels, and no query
    // for print, find, export or re-pricing to work on.
    query_.Condition.clear();
    query_.Order.clear();
    hasRows_ = false;
    applied_ = *this;
    Data1->setRecordset(dao::Recordset());
    Data2->setRecordset(dao::Recordset());
    showMessage(504);
    showPanels(promptPanels());
}

QStringList Interaktiven_Pregled::promptPanels() {
    // No node's figures under the prompt (the labels may keep those of a
    // node shown before): the panels as the view opens.
    const QString zero = QStringLiteral("0"), none = initialDuration();
    return PanelTexts({zero, zero, zero, none, none, none, zero});
}

void Interaktiven_Pregled::showMessage(long message) {
    // The grid's area is drawn anew: hidden while a display holds off its
    // drawing, the grid would leave its last rows on the screen.
    if (!DBGrid1->isHidden()) {
        DBGrid1->hide();
        update(DBGrid1->geometry());
    }
    Label_Poraka->setText(kvshared::Citaj_Poraka(message));
    Label_Poraka->show();
    Form_Resize();
}

// ---------------------------------------------------------------------------
// The display

QString Interaktiven_Pregled::RepricingCondition() const { return query_.Condition.isEmpty() ? kNoCall : query_.Condition; }

FilterPages Interaktiven_Pregled::Pages() const {
    FilterPages p;
    auto ticked = [](const QCheckBox *c) { return c->checkState() == Qt::Checked; };
    p.Check10 = ticked(Check10);
    p.Check20 = ticked(Check20);
    p.Check30 = ticked(Check30);
    for (int i = 1; i <= 6; ++i) p.Check[i] = ticked(Check[i]);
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

std::optional<QString> Interaktiven_Pregled::Izgradi_SQL() {
    std::optional<QString> condition;
    platform::ReportAndReturn(
        [&] {
            bool built = false;
            const QString c = kolvex::Izgradi_SQL(Pages(), *this, &built);
            if (built) condition = c;
        },
        [](const platform::RuntimeError &e) {
            platform::ReportError(QStringLiteral("Izgradi_SQL, me"), e, platform::ReportForm::NewLine);
        });
    return condition;
}

void Interaktiven_Pregled::openResults() {
    dao::Database db = CallDatabase();
    // The rows are of the file as it is now.
    StampRows(db.DataVersion());
    SQL_String_Global = query_.Text();
    SQL_String->setText(SQL_String_Global);
    // The sixteen columns hold the extension's code; find matches its
    // number, carried after them.
    CallQuery full = query_;
    full.Koloni = Vrati_Lista_na_Koloni(state().Koloni, true) + QStringLiteral(", Razgovori.Izvor");
    SQL_String_Global_Full = full.Text();
    SQL_String_Klot->setText(SQL_String_Global_Full);
    // Both opened with the plan that suits the condition on this file.
    Data2->Database = db;
    Data2->setRecordset(OpenCallView(db, full));
    Data1->Database = db;
    Data1->setRecordset(OpenCallView(db, query_));
}

bool Interaktiven_Pregled::Prikazi_Podatoci(const QString &condition, const QString &order) {
    using kvshared::Citaj_Poraka;
    if (IsBusy()) return true;
    const std::shared_ptr<void> z = BeginViewJob(Job::Display);
    if (!z) return true;
    QPointer<Interaktiven_Pregled> self(this);
    Progress progress;
    auto alive = [&] { return self && !closed_; };
    auto advance = [&](int n = 1) {
        for (int i = 0; i < n; ++i) progress.Advance(1);
        return alive();
    };
    platform::ResumeNext on(reporter(QStringLiteral("Interaktiven_Pregled_Prikazi_Podatoci")));
    // The grid is drawn once, when the display has set it up.
    DBGrid1->setUpdatesEnabled(false);
    struct NoRedraw {
        QPointer<QWidget> w;
        ~NoRedraw() {
            if (w) w->setUpdatesEnabled(true);
        }
    } noRedraw{DBGrid1};

    const std::optional<QString> built = Izgradi_SQL();
    if (!built) {
        // The conditions as the grid shows them.
        static_cast<CallConditions &>(*this) = applied_;
        return false;
    }
    applied_ = *this;
    const QString filter = *built;
    query_.Koloni = Vrati_Lista_na_Koloni(state().Koloni, false);
    query_.Condition = filter.isEmpty() ? condition : condition + QStringLiteral(" AND ") + filter;
    query_.Order = order;
    hasRows_ = false;
    on([&] { Kopiraj_Koloni(); });
    if (!advance()) return true;
    // The rows and their figures of one state of the file.
    std::optional<dao::OneState> oneState;
    on([&] { BeginReading(oneState, query_.Condition); });
    on([&] { openResults(); });
    if (!advance()) return true;
    bool empty = true;
    on([&] {
        dao::Recordset rs = Data1->Recordset();
        empty = !rs.isValid() || (rs.BOF() && rs.Eof());
    });
    if (empty) {
        showNoCalls();
        return true;
    }
    hasRows_ = true;
    Label_Poraka->hide();
    Label_Poraka->clear();
    DBGrid1->show();
    on([&] { DBGrid1->setCurrentIndex(DBGrid1->boundModel()->index(0, 0)); });
    if (!advance()) return true;
    on([&] { showCaptions(); });
    if (!advance()) return true;
    Presmetaj_Statistiki();
    on([&] { EndReading(oneState); });
    if (!advance()) return true;
    showPanels(PanelTexts());
    if (!advance(4)) return true;
    Form_Resize();
    advance();
    return true;
}

QStringList Interaktiven_Pregled::noCallsPanels() {
    using kvshared::Citaj_Poraka;
    const QString zero = QStringLiteral("00:00'00\"");
    return {"0 " + Citaj_Poraka(70) + ", " + zero, "0 " + Citaj_Poraka(71) + ", " + zero,
            Citaj_Poraka(72) + " 0 " + Citaj_Poraka(73) + ", " + zero, Citaj_Poraka(471) + QStringLiteral(" 0.00 ")};
}

void Interaktiven_Pregled::showNoCalls(bool panels) {
    showMessage(503);
    state().Tekoven_SQL = CallQuery();
    // The statistics labels keep those of before; the panels (here and at
    // every activation while the node has no calls) are of none.
    if (panels) showPanels(noCallsPanels());
}

void Interaktiven_Pregled::showCaptions() {
    for (int i = 0; i < Koloni.size() && i < DBGrid1->ColumnCount(); ++i)
        DBGrid1->Columns(i).setCaption(Koloni[i].Title);
}

void Interaktiven_Pregled::Presmetaj_Statistiki() {
    platform::ResumeNext on(reporter(QStringLiteral("Interaktiven_Pregled_Presmetaj_Statistiki")));
    on([&] {
        dao::Database db = CallDatabase();
        // The version before the figures: a write after them makes the next
        // sort count again.
        StampFigures(db.DataVersion(), state().RepricingJobs);
        // Both sides are always counted, whatever classes the pages choose.
        ShowFigures(ComputeStatistics(db, query_.Condition, CallConditions()));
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
    const bool incoming = Check[6]->checkState() == Qt::Checked;
    for (int i = 1; i <= 5; ++i) {
        if (incoming) Check[i]->setChecked(false);
        Check[i]->setEnabled(!incoming);
    }
    Text2->setEnabled(!incoming);
}

void Interaktiven_Pregled::toggleClass(int number) {
    QCheckBox *c = Check[number];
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
    const int chosen = TabStrip1->currentIndex() + 1;
    if (chosen == Tekovna_Strana || chosen < 1 || chosen > 3) return;
    Frame2[chosen]->show();
    if (Tekovna_Strana >= 1 && Tekovna_Strana <= 3) Frame2[Tekovna_Strana]->hide();
    Tekovna_Strana = chosen;
}

// ---------------------------------------------------------------------------
// Sorting, refresh and deletion

void Interaktiven_Pregled::DBGrid1_HeadClick(int ColIndex) {
    // Nothing shown: nothing to sort.
    if (query_.Condition.isEmpty()) return;
    if (ColIndex < 0 || ColIndex >= Koloni.size()) platform::Raise(9);
    const std::shared_ptr<void> z = BeginViewJob(Job::Display);
    if (!z) return;
    // The grid stays on its call in the new order.
    const CallPlace highlighted = HighlightedCall(*DBGrid1);
    const QString previous = query_.Order;
    query_.Order = NextSortOrder(previous, Koloni[ColIndex].Sorting);
    // The rows and their figures of one state of the file.
    std::optional<dao::OneState> oneState;
    BeginReading(oneState, query_.Condition);
    try {
        openResults();
    } catch (...) {
        // The previous sort stays.
        query_.Order = previous;
        platform::ReportAndReturn([&] { openResults(); }, [](const platform::RuntimeError &) {});
        throw;
    }
    showCaptions();
    Form_Resize();
    StandOnCall(*DBGrid1, {-1, highlighted.rowIndex});
    // The same calls, unless something was written since the figures.
    if (hasRows_ && !FiguresAreOf(CallDatabase().DataVersion())) {
        Presmetaj_Statistiki();
        showPanels(PanelTexts());
    }
}

bool Interaktiven_Pregled::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease && watched == Text2)
        platform::RunEventProcedure(QStringLiteral("Interaktiven_Pregled_Text2_Click"), [this] { Text2_Click(); });
    return QWidget::eventFilter(watched, event);
}

void Interaktiven_Pregled::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode == platform::vbKeyF5) {
        if (!Posleden_Jazol.isEmpty()) Drvo1_NodeClick(nodes_->Item(Posleden_Jazol));
        return;
    }
    if (KeyCode != platform::vbKeyDelete || !MayDeleteCalls()) return;
    if (!hasRows_ || !DBGrid1->isVisible()) return;
    QPointer<Interaktiven_Pregled> self(this);
    {
        const std::shared_ptr<void> z = BeginViewJob(Job::Deletion);
        if (!z || !DeleteCurrentCall(QStringLiteral("Interaktiven_Pregled_KeyUp"))) return;
    }
    // The node again, as F5 shows it, then the neighbouring call.
    if (!Posleden_Jazol.isEmpty()) Drvo1_NodeClick(nodes_->Item(Posleden_Jazol));
    if (!self || closed_) return;
    if (hasRows_) Pozicija_na_Zapis_Vrati();
}

void Interaktiven_Pregled::Pozicija_na_Zapis_Zapomni() {
    platform::ReportAndReturn([&] { RememberNeighbourCall(); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("Interaktiven_Pregled_Pozicija_na_Zapis_Zapomni"), e);
                              });
    Zapomnet_Indeks = neighbour_.rowIndex;
}

void Interaktiven_Pregled::Pozicija_na_Zapis_Vrati() {
    neighbour_.rowIndex = Zapomnet_Indeks;
    platform::ReportAndReturn([&] { ShowNeighbourCall(); },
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

QSize Interaktiven_Pregled::FilterStripNeeds() const {
    using platform::toTwips;
    int pageW = 0, pageH = 0;
    for (int i = 1; i <= 3; ++i) {
        const QSize s = Frame2[i]->minimumSizeHint();
        pageW = std::max(pageW, toTwips(s.width()));
        pageH = std::max(pageH, toTwips(s.height()));
    }
    const int tabW = std::max(pageW + 220, toTwips(TabStrip1->sizeHint().width()));
    const int tabH = std::max(kTabHeight, pagesTop(TabStrip1) + pageH + 110 - kTabTop);
    return {kTabLeft + tabW + 80, tabH + 100};
}

QSize Interaktiven_Pregled::minimumSizeHint() const {
    // The strip whole (with the scroll bar of a narrow window) and
    // kLeastTreeRows rows of the tree above it, as the layout gives the tree
    // the window's outer height less the strip and 450 twips, of which the
    // frame around the view takes its title bar and border.
    const int row = std::max(Drvo1->sizeHintForRow(0), Drvo1->fontMetrics().height());
    const int tree = kLeastTreeRows * row + 2 * Drvo1->frameWidth();
    const int strip = platform::twips(FilterStripNeeds().height()) + FilterScroll->horizontalScrollBar()->sizeHint().height();
    int frame = 0;
    if (auto *pane = qobject_cast<const QMdiSubWindow *>(parentWidget()))
        frame = pane->contentsMargins().top() + pane->contentsMargins().bottom();
    return {0, tree + strip + std::max(0, platform::twips(450) - frame)};
}

void Interaktiven_Pregled::Form_Resize() {
    using platform::twips;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Interaktiven_Pregled_Resize"), e);
    });
    // The layout measures from the sub-window around the view, also in the
    // first resize, which comes while the main window makes that frame
    // (before frame_ is set): measured from the view itself, the first
    // layout would be a title bar short and move at the next.
    const QWidget *frame = frame_ ? static_cast<const QWidget *>(frame_.data()) : this;
    if (auto *pane = qobject_cast<const QMdiSubWindow *>(parentWidget())) frame = pane;
    const int W = platform::toTwips(frame->width()), H = platform::toTwips(frame->height());
    auto positiveOr = [](int v, int previous) { return v > 0 ? v : previous; };
    on([] { Definiraj_Koloni(state().Koloni, false); });
    // The strip is a fifth of the window, wider where a page or the tab
    // captions need it, up to half the window; a narrower window scrolls it.
    const QSize need = FilterStripNeeds();
    const int tabH = need.height() - 100;
    const int stripW = std::max(W / 5, std::min(need.width(), W / 2));
    const int stripContentW = std::max(stripW, need.width());
    int frame1H = need.height();
    if (stripContentW > stripW) frame1H += platform::toTwips(FilterScroll->horizontalScrollBar()->sizeHint().height());
    // The columns shown and their kinds before the widths: the grid's least
    // width bounds the tree's.
    double T = 0;
    for (const ViewColumn &k : Koloni) T += k.WidthTwips;
    const bool shares = !DBGrid1->isHidden() && T > 0;
    for (int i = 0; shares && i < Koloni.size() && i < DBGrid1->ColumnCount(); ++i)
        on([&] {
            platform::DBGrid::ColumnRef column = DBGrid1->Columns(i);
            column.setVisible(Koloni[i].WidthTwips > 0);
            if (Koloni[i].WidthTwips <= 0) column.setWidth(0);
            if (!Koloni[i].Format.isEmpty()) column.setNumberFormat(Koloni[i].Format);
            column.setFigure(Koloni[i].FigureKind);
        });
    const int treeW = TreeWidth(W, stripW);
    int treeH = H / 20 * 11;
    if (H - frame1H - 450 > 0) treeH = H - frame1H - 450;
    // A title bar higher than the window's measure allows must not push the
    // strip out of sight.
    const int inner = platform::toTwips(height());
    if (treeH + frame1H > inner && inner - frame1H > 0) treeH = inner - frame1H;
    on([&] { Drvo1->setGeometry(0, 0, twips(treeW), twips(treeH)); });
    on([&] {
        Frame1->setGeometry(0, twips(treeH), twips(stripW), twips(frame1H));
        FilterScroll->setGeometry(0, 0, twips(stripW), twips(frame1H));
        FilterStrip->resize(twips(stripContentW), twips(need.height()));
    });
    const int tabW = positiveOr(stripContentW - 160, platform::toTwips(TabStrip1->width()));
    on([&] { TabStrip1->setGeometry(twips(kTabLeft), twips(kTabTop), twips(tabW), TabStrip1->sizeHint().height()); });
    const int top = pagesTop(TabStrip1);
    for (int i = 1; i <= 3; ++i)
        on([&] {
            const int w = positiveOr(tabW - 220, platform::toTwips(Frame2[i]->width()));
            const int h = positiveOr(kTabTop + tabH - 110 - top, platform::toTwips(Frame2[i]->height()));
            Frame2[i]->setGeometry(twips(kTabLeft + 100), twips(top), twips(w), twips(h));
        });
    // The edge between the tree and the grid takes the room of the margin
    // beside the grid.
    const int gridLeft = treeW + platform::SplitHandle::WidthTwips;
    const int gridW = positiveOr(W - treeW - 150 - (platform::SplitHandle::WidthTwips - 20), platform::toTwips(DBGrid1->width()));
    const int gridH = positiveOr(H - 420, platform::toTwips(DBGrid1->height()));
    on([&] {
        DBGrid1->setGeometry(twips(gridLeft), twips(20), twips(gridW), twips(gridH));
        platform::KeepInside(DBGrid1);
    });
    on([&] {
        TreeEdge->setGeometry(twips(treeW), 0, twips(platform::SplitHandle::WidthTwips), DBGrid1->geometry().bottom() + 1);
    });
    on([&] {
        Label_Poraka->adjustSize();
        const int w = platform::toTwips(Label_Poraka->width());
        const int left = gridLeft + (gridW - w) / 2 > 0 ? gridLeft + (gridW - w) / 2 : gridLeft;
        Label_Poraka->move(twips(left), twips(20 + gridH / 2));
    });
    if (DBGrid1->isHidden()) return;
    const long w = std::lround(double(gridW) - 500);
    // With no width to share the columns stay as they are.
    if (w <= 0 || T <= 0) return;
    for (int i = 0; i < Koloni.size() && i < DBGrid1->ColumnCount(); ++i)
        on([&] {
            const double x = double(w) / T * Koloni[i].WidthTwips;
            if (x > 0) DBGrid1->Columns(i).setWidth(int(std::lround(x)));
        });
    // Figures and headings whole: the text columns give them room.
    on([&] { DBGrid1->FitColumns(); });
}

int Interaktiven_Pregled::TreeWidth(int W, int stripW) {
    // Beside the tree: the edge and the grid's margin.
    const int beside = 150 + platform::SplitHandle::WidthTwips - 20;
    return platform::TreeWidthBeside(Drvo1, DBGrid1, W, beside, 500, stripW, state().InteractiveTreeWidth);
}

// ---------------------------------------------------------------------------
// The printout

void Interaktiven_Pregled::FillPrintout(CallsPrintout &p) const {
    p.Procedure = QStringLiteral("Interaktiven_Pregled.Pecati");
    // Nothing shown: an empty selection, no call printed.
    p.Query = query_.Condition.isEmpty() ? QString() : SQL_String_Global_Full;
    // The labels keep the figures of a node shown before: on paper only
    // while they describe the calls printed.
    p.Statistics = hasRows_;
    p.SpacesBeforeTitle = true;
}

} // namespace kolvex
