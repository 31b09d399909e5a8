#include "desktop/mainwindow/mdiforma.h"
#include "desktop/shell/lockedtable.h"

#include "desktop/calls/commondialogopen.h"
#include "desktop/directories/referencegrid.h"
#include "desktop/limits/limit_edit.h"
#include "desktop/calls/form13.h"
#include "desktop/calls/form11.h"
#include "desktop/calls/export.h"
#include "desktop/calls/callview.h"
#include "desktop/common/jobs.h"
#include "desktop/common/printout.h"
#include "desktop/calls/form3.h"
#include "desktop/directories/lokali.h"
#include "desktop/limits/limit_check.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/shell/repricejob.h"
#include "desktop/mainwindow/form4.h"
#include "desktop/shell/form19.h"
#include "desktop/shell/form5.h"
#include "desktop/shell/form6.h"
#include "desktop/directories/imenik.h"
#include "desktop/shell/form7.h"
#include "desktop/shell/form8.h"
#include "desktop/shell/form_opcii.h"
#include "desktop/shell/form_passcheck.h"
#include "desktop/shell/pictures.h"
#include "desktop/mainwindow/menurights.h"
#include "desktop/shell/rights.h"
#include "desktop/state.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/keylocks.h"
#include "shared/catalogue.h"
#include "shared/credentials.h"
#include "shared/databases.h"
#include "shared/state.h"

#include <QAction>
#include <QVector>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace kolvex {

namespace {

// The menu tree in display order. A menu's items follow it; parent names the
// menu that holds the entry. Entries with a command run it when chosen; an
// entry without one is in the menu only when it is a separator, a menu with
// an entry of its own in it, or an item that has no command by design.
struct Entry {
    QAction *MDIForma::*member;
    const char *name;
    const char *parent;   // "" for the menu bar
    const char *design;   // the caption at design time; "-" a separator
    long message;         // the caption's message, 0 for none
    const char *shortcut;
    bool enabled;         // at design time
    bool visible;
    bool menu;
    void (MDIForma::*click)();
    bool noCommand;       // in the menu, and does nothing
};

#define M(x) &MDIForma::x, #x
const Entry Entries[] = {
    {M(meniDatoteka), "", "&Datoteka", 10, "", true, true, true, nullptr, false},
    {M(meniDatotekaOtvori), "meniDatoteka", "&Otvori.....", 11, "Ctrl+O", true, true, false, &MDIForma::meniDatotekaOtvori_Click, false},
    {M(meniDatotekaLinija), "meniDatoteka", "-", 0, "", true, true, false, nullptr, false},
    {M(meniDatotekaIzlez), "meniDatoteka", "&Izlez", 12, "", true, true, false, &MDIForma::meniDatotekaIzlez_Click, false},
    {M(meniPregled), "", "&Pregled", 20, "", true, true, true, nullptr, false},
    {M(meniPregledRazgovori), "meniPregled", "&Razgovori", 21, "Ctrl+N", true, true, false, &MDIForma::meniPregledRazgovori_Click, false},
    {M(meniPregledRazgovoriInteraktivno), "meniPregled", "&Interaktiven pregled na razgovori", 450, "Ctrl+I", true, true, false, &MDIForma::meniPregledRazgovoriInteraktivno_Click, false},
    {M(meniPregledLinija0), "meniPregled", "-", 0, "", true, true, false, nullptr, false},
    {M(meniPregledTrosoci), "meniPregled", "Presmetka na &trosoci", 22, "", false, true, false, &MDIForma::meniPregledTrosoci_Click, false},
    {M(meniPregledRecalculate), "meniPregled", "&Azuriranje na trosoci", 462, "", true, true, false, &MDIForma::meniPregledRecalculate_Click, false},
    {M(meniPregledLinija), "meniPregled", "-", 0, "", true, true, false, nullptr, false},
    {M(meniPregledPecati), "meniPregled", "&Pecati", 23, "Ctrl+P", false, true, false, &MDIForma::meniPregledPecati_Click, false},
    {M(meniPregledNajdi), "meniPregled", "&Najdi", 24, "Ctrl+F", false, true, false, &MDIForma::meniPregledNajdi_Click, false},
    {M(meniPregledLinija1), "meniPregled", "-", 0, "", true, true, false, nullptr, false},
    {M(meniPregledExport), "meniPregled", "Export View", 550, "Ctrl+E", true, true, false, &MDIForma::meniPregledExport_Click, false},
    {M(meniPregledLinija2), "meniPregled", "-", 0, "", true, true, false, nullptr, false},
    {M(meniPregledPeriodi), "meniPregled", "Periodi na &snimanje", 25, "", true, true, false, &MDIForma::meniPregledPeriodi_Click, false},
    {M(meniProzori), "", "&Prozori", 30, "", true, false, true, nullptr, false},
    {M(meniProzoriKaskada), "meniProzori", "&Kaskada", 31, "", true, true, false, &MDIForma::meniProzoriKaskada_Click, false},
    {M(meniProzoriSosedno), "meniProzori", "&Sosedno", 32, "", true, true, false, &MDIForma::meniProzoriSosedno_Click, false},
    {M(meniAlati), "", "&Alati", 40, "", true, true, true, nullptr, false},
    {M(meniAlatiLozinka), "meniAlati", "Promena na &lozinka", 41, "", true, true, false, &MDIForma::meniAlatiLozinka_Click, false},
    {M(meniAlatiLinija), "meniAlati", "-", 0, "", true, true, false, nullptr, false},
    {M(meniAlatiBrisenje), "meniAlati", "&Administracija na glavnata baza", 42, "", true, true, false, &MDIForma::meniAlatiBrisenje_Click, false},
    {M(meniAlatiLinija1), "meniAlati", "-", 0, "", true, true, false, nullptr, false},
    {M(meniAlatiLimit), "meniAlati", "Limit na troso&ci", 270, "", true, true, true, nullptr, false},
    {M(meniAlatiLimitProverka), "meniAlatiLimit", "&Proverka", 271, "Ctrl+L", true, true, false, &MDIForma::meniAlatiLimitProverka_Click, false},
    {M(meniAlatiLimitPromena), "meniAlatiLimit", "Prom&ena", 272, "", true, true, false, &MDIForma::meniAlatiLimitPromena_Click, false},
    {M(meniAlatiLinija2), "meniAlati", "-", 0, "", true, true, false, nullptr, false},
    {M(meniAlatiLokali), "meniAlati", "&Lokali", 430, "", true, true, false, &MDIForma::meniAlatiLokali_Click, false},
    {M(meniAlatiTarifa), "meniAlati", "&Tarifni zoni", 43, "", true, true, false, &MDIForma::meniAlatiTarifa_Click, false},
    {M(meniAlatiTelefonskiBroevi), "meniAlati", "Telefonski &broevi", 44, "Ctrl+T", true, true, false, &MDIForma::meniAlatiTelefonskiBroevi_Click, false},
    {M(meniAlatiKorisnickiKodovi), "meniAlati", "&Korisnicki kodovi", 45, "", true, true, false, &MDIForma::meniAlatiKorisnickiKodovi_Click, false},
    {M(meniAlatiIzlezniLinii), "meniAlati", "&Izlezni linii", 46, "", true, true, false, &MDIForma::meniAlatiIzlezniLinii_Click, false},
    {M(meniAlatiLinija3), "meniAlati", "-", 0, "", true, true, false, nullptr, false},
    {M(meniAlatiProgramskiKorisnici), "meniAlati", "&Programski korisnici", 480, "", true, true, false, &MDIForma::meniAlatiProgramskiKorisnici_Click, false},
    {M(meniAlatiLinija4), "meniAlati", "-", 0, "", true, true, false, nullptr, false},
    {M(meniAlatiOpcii), "meniAlati", "&Opcii", 47, "", true, true, false, &MDIForma::meniAlatiOpcii_Click, false},
    {M(meniPomos), "", "P&omos", 50, "", true, true, true, nullptr, false},
    {M(meniPomosIndeks), "meniPomos", "&Indeks", 51, "F1", true, true, false, nullptr, true},
    {M(meniPomosLinija), "meniPomos", "-", 0, "", true, true, false, nullptr, false},
    {M(meniPomosZaprogramot), "meniPomos", "Z&a programot", 52, "", true, true, false, &MDIForma::meniPomosZaprogramot_Click, false},
};
#undef M

bool separatorEntry(const Entry &e) { return QLatin1String(e.design) == QLatin1String("-"); }

// Whether an entry has something to show: a command (or none by design), or
// for a menu an entry of its own that has.
bool hasContent(const Entry &e) {
    if (!e.menu) return e.click || e.noCommand;
    for (const Entry &child : Entries)
        if (QLatin1String(child.parent) == QLatin1String(e.name) && !separatorEntry(child) && hasContent(child)) return true;
    return false;
}

// Tool buttons: left and size in twips.
struct ButtonPlace {
    PictureButton *MDIForma::*member;
    const char *name;
    ToolPicture picture;
    int left, width, height;
};
const ButtonPlace Buttons[] = {
    {&MDIForma::slikaNew, "slikaNew", ToolPicture::NewSearch, 135, 330, 330},
    {&MDIForma::slikaOpen, "slikaOpen", ToolPicture::Open, 510, 330, 330},
    {&MDIForma::SlikaPrint, "SlikaPrint", ToolPicture::Print, 1050, 375, 345},
    {&MDIForma::SlikaNewFolder, "SlikaNewFolder", ToolPicture::NewFolder, 1590, 375, 345},
    {&MDIForma::SlikaBrisiFolder, "SlikaBrisiFolder", ToolPicture::DeleteFolder, 2010, 375, 345},
};

// The strip: a move over its own background is the strip's event.
class Strip : public QWidget {
public:
    Strip(MDIForma *owner) : QWidget(owner), owner_(owner) { setMouseTracking(true); }
protected:
    void mouseMoveEvent(QMouseEvent *) override {
        platform::RunEventProcedure(QStringLiteral("MDIForma_Picture1_MouseMove"), [this] { owner_->Picture1_MouseMove(); });
    }
private:
    MDIForma *owner_;
};

// A child frame's title bar with the border above it: the frame's top
// margin, and the step of a cascade.
int titleBarOf(const QMdiSubWindow *w) {
    return std::max(w->contentsMargins().top(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w));
}

// The children an arrangement moves: shown and not minimised, bottom to top.
QList<QMdiSubWindow *> arrangedChildren(const QMdiArea *area, const QMdiSubWindow *except = nullptr) {
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *w : area->subWindowList(QMdiArea::StackingOrder))
        if (w != except && w->isVisible() && !w->isMinimized()) shown << w;
    return shown;
}

const char *const PanelTips[] = {"Dojdovni razgovori vo tekovniot pregled", "Pojdovni razgovori vo tekovniot pregled",
                                 "Vkupno razgovori vo tekovniot pregled", "Vkupno trosoci vo tekovniot pregled"};

} // namespace

MDIForma::MDIForma(QWidget *parent) : MainWindow(parent), States(*this) {
    setObjectName(QStringLiteral("MDIForma"));
    setWindowTitle(QStringLiteral("Orvel Merudion"));
    resize(platform::twips(kWidth), platform::twips(kHeight));
    buildMenus();

    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Picture1 = new Strip(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(platform::twips(440));
    layout->addWidget(Picture1);
    Picture5 = new QWidget(centre);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setFixedHeight(0);
    layout->addWidget(Picture5);
    MdiArea = new QMdiArea(centre);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A child that cannot be made small enough (or is moved out) is reached
    // by scrolling; a change of the area's size fits the children into it.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->viewport()->installEventFilter(this);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::ChildFrameActivated);
    // Ctrl+F4 closes the active child as its close box does, with the same
    // questions, whatever binding the desktop gives the key; Ctrl+Tab and
    // Ctrl+Shift+Tab are the area's own.
    auto *closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    closeChild->setObjectName(QStringLiteral("CloseChildKey"));
    connect(closeChild, &QShortcut::activated, MdiArea, &QMdiArea::closeActiveSubWindow);
    layout->addWidget(MdiArea, 1);
    setCentralWidget(centre);
    buildToolStrip();
    buildStatusBar();
}

MDIForma::~MDIForma() {
    // The area and its frames go after this part of the window: what they
    // would still send here (an activation as their children go, a state
    // change, a viewport event) reaches nothing.
    if (MdiArea) {
        MdiArea->viewport()->removeEventFilter(this);
        for (QMdiSubWindow *w : MdiArea->subWindowList()) w->disconnect(this);
        MdiArea->disconnect(this);
    }
    // The caption hook goes with the window.
    kvshared::state().CallDatabaseChanged = nullptr;
    if (state().Main == this) state().Main = nullptr;
}

void MDIForma::buildMenus() {
    QHash<QString, QMenu *> menus;
    for (const Entry &e : Entries) {
        QAction *a = nullptr;
        QMenu *parent = menus.value(QLatin1String(e.parent));
        const bool present = separatorEntry(e) || hasContent(e);
        if (e.menu) {
            auto *m = new QMenu(QString::fromUtf8(e.design), this);
            menus.insert(QLatin1String(e.name), m);
            a = m->menuAction();
            if (present) {
                if (parent) parent->addMenu(m);
                else menuBar()->addMenu(m);
            }
        } else {
            // A separator carries no text (one with text is a section heading).
            a = new QAction(separatorEntry(e) ? QString() : QString::fromUtf8(e.design), this);
            if (separatorEntry(e)) a->setSeparator(true);
            if (*e.shortcut) a->setShortcut(QKeySequence(QLatin1String(e.shortcut)));
            if (present && parent) parent->addAction(a);
            if (e.click) {
                const auto click = e.click;
                connect(a, &QAction::triggered, this,
                        platform::EventProcedure("MDIForma_" + QLatin1String(e.name) + "_Click", this, click));
            }
        }
        a->setObjectName(QLatin1String(e.name));
        a->setEnabled(e.enabled);
        a->setVisible(e.visible);
        this->*e.member = a;
        if (present) inMenu_ << a;
    }
    if (QMenu *windows = meniProzori->menu<QMenu *>())
        connect(windows, &QMenu::aboutToShow, this,
                platform::EventProcedure("MDIForma_meniProzori_Click", this, &MDIForma::fillWindowsMenu));
}

void MDIForma::buildToolStrip() {
    for (const ButtonPlace &b : Buttons) {
        const int w = platform::twips(b.width), h = platform::twips(b.height);
        const std::array<QPixmap, 3> pics = ToolPictures(b.picture, w, h);
        auto *button = new PictureButton(QLatin1String(b.name), pics[0], pics[1], pics[2], Picture1);
        platform::Place(button, b.left, 45, b.width, b.height);
        this->*b.member = button;
        const QString name = "MDIForma_" + QLatin1String(b.name);
        connect(button, &PictureButton::MouseMove, this,
                platform::EventProcedure(name + "_MouseMove", [this, button](int bt, int sh, int x, int y) {
                    Slika_MouseMove(button, bt, sh, x, y);
                }));
        connect(button, &PictureButton::MouseDown, this,
                platform::EventProcedure(name + "_MouseDown", [this, button] { Slika_MouseDown(button); }));
        connect(button, &PictureButton::MouseUp, this,
                platform::EventProcedure(name + "_MouseUp", [this, button] { Slika_MouseUp(button); }));
        connect(button, &PictureButton::Click, this,
                platform::EventProcedure(name + "_Click", [this, button] { Slika_Click(button); }));
    }
    slikaNew->setEnabled(VoMeni(meniPregledRazgovori));
}

void MDIForma::buildStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 7; ++i) {
        auto *panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        if (i < 4) {
            panel->setToolTip(QLatin1String(PanelTips[i]));
            StatusBar1->addWidget(panel, 1);
        } else {
            panel->setAlignment(Qt::AlignCenter);
            panel->setMinimumWidth(platform::twips(600));
            StatusBar1->addPermanentWidget(panel);
        }
        panels_ << panel;
    }
    Panel(5)->setText(QStringLiteral("CAPS"));
    Panel(6)->setText(QStringLiteral("NUM"));
    Panel(7)->setText(QStringLiteral("INS"));
    locks_ = std::make_unique<platform::KeyboardLocks>();
    connect(locks_.get(), &platform::KeyboardLocks::Changed, this,
            platform::EventProcedure("MDIForma_showLocks", this, &MDIForma::showLocks));
    showLocks();
}

void MDIForma::showLocks() {
    // A lock that is on shows its name; one that is off shows it greyed.
    Panel(5)->setEnabled(locks_->CapsLock());
    Panel(6)->setEnabled(locks_->NumLock());
    Panel(7)->setEnabled(locks_->Insert());
}

QAction *MDIForma::Item(const QString &name) const {
    for (const Entry &e : Entries)
        if (name == QLatin1String(e.name)) return this->*e.member;
    return nullptr;
}

bool MDIForma::VoMeni(const QAction *item) const { return inMenu_.contains(const_cast<QAction *>(item)); }

void MDIForma::setCaption(const QString &path) { setWindowTitle(QStringLiteral("Orvel Merudion - ") + path); }

void MDIForma::MDIForm_Load() {
    platform::ResumeNext on([](const platform::RuntimeError &) {});
    for (const Entry &e : Entries)
        if (e.message) {
            QAction *a = this->*e.member;
            on([&] { a->setText(kvshared::Citaj_Poraka(e.message)); });
        }
    on([&] {
        kvshared::SetLanguageFont({StatusBar1});
        kvshared::SetRegularWeight({StatusBar1});
        for (QLabel *panel : panels_) panel->setFont(StatusBar1->font());
    });
    on([] { kvshared::Update_Lokacija_na_Razgovori(); });
    on([&] { setCaption(kvshared::state().Pateka_Baza_na_Razgovori); });
    on([&] { Primeni_Prava_na_Korisnik(*this); });
    kvshared::state().CallDatabaseChanged = [this](const QString &path) { setCaption(path); };
    state().Glavna_Forma_Vcitana = true;
}

void MDIForma::MDIForm_Activate() {
    if (!state().Prvo_Aktiviranje) return;
    state().Prvo_Aktiviranje = false;
    if (state().Splash) state().Splash->Form_Unload();
    States.ApplyNoChild(true);
    if (Allowed(meniPregledRazgovori->objectName())) Form3::ShowWindow(this);
}

void MDIForma::MDIForm_Unload() {
    MDIForm_Terminate();
    platform::EndProgram();
}

void MDIForma::MDIForm_Terminate() { kvshared::RemovePhoneBookLink(QStringLiteral("MDIForm_Terminate")); }

bool MDIForma::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::Resize && watched == MdiArea->viewport() && !isMinimized())
        for (QMdiSubWindow *w : MdiArea->subWindowList()) FitChild(w, true);
    return QMainWindow::eventFilter(watched, e);
}

bool MDIForma::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate)
        platform::RunEventProcedure(QStringLiteral("MDIForma_MDIForm_Activate"), [this] { MDIForm_Activate(); });
    return QMainWindow::event(e);
}

void MDIForma::closeEvent(QCloseEvent *e) {
    // The children close first, each with its own closing; one that stays
    // keeps the program running.
    MdiArea->closeAllSubWindows();
    if (!MdiArea->subWindowList().isEmpty()) {
        e->ignore();
        return;
    }
    e->accept();
    platform::RunEventProcedure(QStringLiteral("MDIForma_MDIForm_Unload"), [this] { MDIForm_Unload(); });
}

MDIForma *MDIForma::ShowWindow() {
    auto *g = qobject_cast<MDIForma *>(state().Main.data());
    if (!g) {
        g = new MDIForma;
        state().Main = g;
        g->MDIForm_Load();
        // At its design size in the middle of the screen, so that the search
        // form of the first activation is centred over a placed window. A
        // design size the screen's free area cannot hold with a frame around
        // it opens maximised: the window system then fits the window, frame
        // included, to the free area, whatever frame it draws.
        bool fits = true;
        if (QScreen *screen = g->screen()) {
            const QSize room = screen->availableGeometry().size();
            fits = g->width() < room.width() && g->height() < room.height();
            g->resize(g->size().boundedTo(room));
        }
        platform::CentreOnScreen(g);
        if (!fits) g->setWindowState(g->windowState() | Qt::WindowMaximized);
    }
    g->show();
    g->activateWindow();
    // The first activation, also where the window system activates nothing
    // (no window manager); it runs once whichever comes first.
    g->MDIForm_Activate();
    return g;
}

// Commands.

void MDIForma::meniDatotekaOtvori_Click() {
    if (!Allowed(meniDatotekaOtvori->objectName())) return;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == platform::errObjectUnloaded) return;
        platform::ReportError(QStringLiteral("meniDatotekaOtvori_Click"), e);
    });
    on([] { CommonDialogOpen::ShowWindow(false); });
    // Cancel at a lock leaves the link the file defines, attached at every
    // opening.
    on([] {
        kvshared::Definiraj_Linkovi_kon_Tabeli(
            [](const platform::RuntimeError &e) { return AskLockedTable(e) == platform::vbOK; });
    });
}

void MDIForma::meniDatotekaIzlez_Click() {
    MDIForm_Terminate();
    platform::EndProgram();
}

void MDIForma::meniPregledRazgovori_Click() {
    if (!Allowed(meniPregledRazgovori->objectName())) return;
    Form3::ShowWindow(this);
}

void MDIForma::meniPregledPecati_Click() {
    if (!Allowed(meniPregledPecati->objectName())) return;
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    if (!active || !active->widget()) return;
    if (auto *printable = qobject_cast<Printable *>(active->widget())) printable->Print();
}

void MDIForma::meniPregledNajdi_Click() {
    if (!Allowed(meniPregledNajdi->objectName())) return;
    Form13::ShowWindow(this);
}

void MDIForma::meniPregledTrosoci_Click() {
    // Enabled while a call list is active (the child states) and the
    // rights allow it; a shortcut cannot reach it otherwise.
    if (!Allowed(meniPregledTrosoci->objectName()) || !meniPregledTrosoci->isEnabled()) return;
    Form11::ShowWindow(this);
}

void MDIForma::meniPregledRecalculate_Click() {
    if (!Allowed(meniPregledRecalculate->objectName())) return;
    // A job under way that re-pricing may not run beside: refused before
    // the question (and asked again once it is answered).
    if (JobRefused(Job::Repricing)) return;
    if (platform::MsgBox(kvshared::Citaj_Poraka(460), platform::vbOKCancel, kvshared::Citaj_Poraka(461)) != platform::vbOK)
        return;
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    // Another child, or none: every call of the call database `baza` names.
    auto *view = active ? qobject_cast<CallView *>(active->widget()) : nullptr;
    Recalculate_Ceni_na_Razgovori(view ? view->Repricing() : RepricingTarget{});
}

void MDIForma::meniPregledExport_Click() {
    if (!Allowed(meniPregledExport->objectName())) return;
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    QPointer<CallView> view = active ? qobject_cast<CallView *>(active->widget()) : nullptr;
    if (!view) return;
    // The export reads again first: the window shows what the workbook gets.
    Export_View(view->Source(), QStringLiteral("Excel"));
}

void MDIForma::meniProzoriKaskada_Click() {
    // Each child keeps its size as far as the area below and right of its
    // place allows, one title bar below and right of the one under it, so
    // that every title bar shows; the top one stays on top.
    const QRect area = ChildArea();
    int i = 0;
    for (QMdiSubWindow *w : arrangedChildren(MdiArea)) {
        if (w->isMaximized()) w->showNormal();
        const QPoint at = cascadePlace(w, i++);
        QSize size = w->size();
        if (!area.isEmpty()) size = size.boundedTo(QSize(area.right() + 1 - at.x(), area.bottom() + 1 - at.y()));
        w->setGeometry(QRect(at, size.expandedTo(w->minimumSizeHint())));
        w->raise();
    }
}

void MDIForma::meniProzoriSosedno_Click() {
    // One under another, each as wide as the frame, sharing its height
    // alike, and none lower than its child needs (the others share the
    // rest; where the leasts take more than the area, it scrolls).
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *w : MdiArea->subWindowList())
        if (w->isVisible() && !w->isMinimized()) shown << w;
    if (shown.isEmpty()) return;
    QVector<int> least;
    for (QMdiSubWindow *w : shown) {
        if (w->isMaximized()) w->showNormal();
        least << w->minimumSizeHint().height();
    }
    const QRect area = MdiArea->viewport()->rect();
    // The share: the room of those not held at their least, alike.
    QVector<bool> held(least.size(), false);
    int share = 0;
    for (bool again = true; again;) {
        again = false;
        int room = area.height(), sharing = 0;
        for (int i = 0; i < least.size(); ++i) {
            if (held[i]) room -= least[i];
            else ++sharing;
        }
        share = sharing ? room / sharing : 0;
        for (int i = 0; i < least.size(); ++i)
            if (!held[i] && least[i] > share) held[i] = again = true;
    }
    int top = 0;
    for (int i = 0; i < shown.size(); ++i) {
        int h = held[i] ? least[i] : share;
        // The last one sharing takes what the division left.
        if (i + 1 == shown.size()) h = std::max(h, area.height() - top);
        shown[i]->setGeometry(0, top, area.width(), h);
        top += h;
    }
}

void MDIForma::meniPomosZaprogramot_Click() {
    Form7 about(this);
    about.Form_Load();
    about.exec();
}

void MDIForma::meniAlatiTelefonskiBroevi_Click() {
    if (!Allowed(meniAlatiTelefonskiBroevi->objectName())) return;
    Imenik::ShowWindow(this);
}

void MDIForma::meniPregledRazgovoriInteraktivno_Click() {
    if (!Allowed(meniPregledRazgovoriInteraktivno->objectName())) return;
    Interaktiven_Pregled::ShowWindow(this);
}

void MDIForma::meniPregledPeriodi_Click() {
    if (!Allowed(meniPregledPeriodi->objectName())) return;
    Form6::ShowWindow(this);
}

void MDIForma::meniAlatiLozinka_Click() {
    if (!Allowed(meniAlatiLozinka->objectName())) return;
    // The master login is no program user: the check refuses whatever is
    // typed, and no window here changes it. Said at once, with the command
    // that does.
    if (kvshared::Master_Ime(state().Tekoven_Korisnik)) {
        platform::MsgBox(kvshared::Citaj_Poraka(604), platform::vbOKOnly | platform::vbInformation,
                         kvshared::Citaj_Poraka(210));
        return;
    }
    bool confirmed = false;
    // A database failure in the check is shown and counts as a refusal.
    platform::ReportAndReturn([&] { confirmed = Proveri_Lozinka(); },
                              [](const platform::RuntimeError &e) {
                                  platform::ReportError(QStringLiteral("meniAlatiLozinka_Click"), e);
                              });
    if (!confirmed) return;
    Form5 f(this);
    if (!f.Form_Load()) return;
    f.Form_Activate();
    f.exec();
}

void MDIForma::meniAlatiLokali_Click() {
    if (!Allowed(meniAlatiLokali->objectName())) return;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (e.Number == platform::errObjectUnloaded) return;
        platform::ReportError(QStringLiteral("MDIForma_MeniAlatiLokali_Click"), e, platform::ReportForm::Dot, platform::vbOKOnly,
                              QString());
    });
    on([this] { Lokali::ShowWindow(this); });
}

void MDIForma::meniAlatiLimitProverka_Click() {
    if (!Allowed(meniAlatiLimitProverka->objectName())) return;
    Limit_Check::ShowWindow(this);
}

void MDIForma::meniAlatiBrisenje_Click() {
    if (!Allowed(meniAlatiBrisenje->objectName())) return;
    Form8 f(this);
    f.Form_Load();
    f.exec();
}

void MDIForma::meniAlatiProgramskiKorisnici_Click() {
    if (!Allowed(meniAlatiProgramskiKorisnici->objectName())) return;
    Form19 f(this);
    f.Form_Load();
    f.exec();
}

void MDIForma::meniAlatiLimitPromena_Click() {
    if (!Allowed(meniAlatiLimitPromena->objectName())) return;
    Limit_Edit::ShowWindow(this);
}

void MDIForma::meniAlatiTarifa_Click() {
    if (!Allowed(meniAlatiTarifa->objectName())) return;
    Form12::ShowWindow(this);
}

void MDIForma::meniAlatiKorisnickiKodovi_Click() {
    if (!Allowed(meniAlatiKorisnickiKodovi->objectName())) return;
    Form16::ShowWindow(this);
}

void MDIForma::meniAlatiIzlezniLinii_Click() {
    if (!Allowed(meniAlatiIzlezniLinii->objectName())) return;
    Form17::ShowWindow(this);
}

void MDIForma::meniAlatiOpcii_Click() {
    if (!Allowed(meniAlatiOpcii->objectName())) return;
    Form_Opcii f(this);
    f.Form_Load();
    f.exec();
}

void MDIForma::fillWindowsMenu() {
    QMenu *windows = meniProzori->menu<QMenu *>();
    for (QAction *a : windowItems_) {
        windows->removeAction(a);
        a->deleteLater();
    }
    windowItems_.clear();
    const QList<QMdiSubWindow *> children = MdiArea->subWindowList();
    if (children.isEmpty()) return;
    windowItems_ << windows->addSeparator();
    int n = 0;
    for (QMdiSubWindow *child : children) {
        QAction *a = windows->addAction(QStringLiteral("&%1 %2").arg(++n).arg(child->windowTitle()));
        a->setCheckable(true);
        a->setChecked(child == MdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, platform::EventProcedure("MDIForma_meniProzori_Click", [this, child] {
                    MdiArea->setActiveSubWindow(child);
                }));
        windowItems_ << a;
    }
}

QMdiSubWindow *MDIForma::ShowChildWindow(QWidget *child, const QString &activateProcedure, std::function<void()> activate,
                                         bool fill) {
    QMdiSubWindow *pane = AddChildWindow(child, fill);
    connect(MdiArea, &QMdiArea::subWindowActivated, child,
            platform::EventProcedure(activateProcedure, [pane, activate = std::move(activate)](QMdiSubWindow *w) {
                if (w == pane) activate();
            }));
    pane->show();
    MdiArea->setActiveSubWindow(pane);
    return pane;
}

QMdiSubWindow *MDIForma::AddChildWindow(QWidget *child, bool fill) {
    // The child's design size is the size its constructor gave it: the frame
    // goes around that (a child without a layout has no size hint of its own,
    // and its frame would open collapsed to the title bar).
    const QSize designText = child->size();
    QMdiSubWindow *w = MdiArea->addSubWindow(child);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The frame keeps its title bar in its top margin.
    QMargins frame = w->contentsMargins();
    frame.setTop(titleBarOf(w));
    w->resize(designText.grownBy(frame));
    // Restored from minimised or maximised, it comes back inside the area
    // as the area is now.
    connect(w, &QMdiSubWindow::windowStateChanged, this, [this, w](Qt::WindowStates, Qt::WindowStates now) {
        if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized))) FitChild(w, true);
    });
    const QRect area = ChildArea();
    if (fill && !area.isEmpty()) {
        w->setGeometry(area);
    } else {
        // On top of the others: its own title bar is seen wherever it
        // stands inside the area.
        w->move(cascadePlace(w, int(arrangedChildren(MdiArea, w).size())));
        FitChild(w);
    }
    return w;
}

QRect MDIForma::ChildArea() const {
    // Before the window is shown the viewport has no size of its own yet.
    return MdiArea->isVisible() ? MdiArea->viewport()->rect() : QRect();
}

void MDIForma::FitChild(QMdiSubWindow *w, bool inPlace) const {
    const QRect area = ChildArea();
    if (!w || area.isEmpty() || w->isMinimized() || w->isMaximized()) return;
    // A frame larger than the area shrinks to it (the child lays itself out
    // again); one whose child asks for more keeps that, and the area scrolls.
    const QSize least = w->minimumSizeHint();
    const auto fit = [inPlace](int &at, int &length, int from, int room, int leastLength) {
        const int end = from + room;
        if (at >= from && at + length <= end) return;
        if (inPlace && at >= from && end - at >= std::max(leastLength, std::min(length, room / 2))) {
            length = end - at;
            return;
        }
        length = std::max(leastLength, std::min(length, room));
        at = std::max(from, std::min(at, end - length));
    };
    int x = w->x(), y = w->y(), width = w->width(), height = w->height();
    fit(x, width, area.left(), area.width(), least.width());
    fit(y, height, area.top(), area.height(), least.height());
    if (QRect(x, y, width, height) != w->geometry()) w->setGeometry(x, y, width, height);
}

QPoint MDIForma::cascadePlace(const QMdiSubWindow *w, int index) const {
    // Down the diagonal one title bar at a time, starting again at the top
    // left corner before a child would keep less than half the area.
    const QRect area = ChildArea();
    const int step = std::max(1, titleBarOf(w));
    const int places = area.isEmpty() ? 1 : 1 + std::min(area.width(), area.height()) / 2 / step;
    const int k = index % places;
    return area.topLeft() + QPoint(k * step, k * step);
}

// The tool-button strip.

QList<PictureButton *> MDIForma::Pictures() const { return {slikaNew, slikaOpen, SlikaPrint, SlikaNewFolder, SlikaBrisiFolder}; }

void MDIForma::Picture1_MouseMove() {
    for (PictureButton *b : Pictures()) b->Show(PictureButton::Normal);
}

void MDIForma::Slika_MouseMove(PictureButton *b, int button, int /*shift*/, int x, int y) {
    for (PictureButton *other : Pictures()) other->Show(other == b ? PictureButton::Raised : PictureButton::Normal);
    if (button == 1) {
        const bool outside = x <= 0 || x > b->WidthTw() || y < 0 || y > b->HeightTw();
        b->Show(outside ? PictureButton::Raised : PictureButton::Pressed);
    }
}

void MDIForma::Slika_MouseDown(PictureButton *b) { b->Show(PictureButton::Pressed); }

void MDIForma::Slika_MouseUp(PictureButton *b) { b->Show(PictureButton::Normal); }

void MDIForma::Slika_Click(PictureButton *b) {
    b->repaint();
    if (b == slikaNew) meniPregledRazgovori_Click();
    else if (b == slikaOpen) meniDatotekaOtvori_Click();
    else if (b == SlikaPrint) meniPregledPecati_Click();
    // The department buttons work on the extensions window while it is
    // shown (its operations report their own errors).
    else if (Lokali *l = Lokali::Opened(); l && l->isVisible()) {
        if (b == SlikaNewFolder) l->Kreiraj_Nov_Sektor();
        else if (b == SlikaBrisiFolder) l->Brisi_Sektor();
    }
}

} // namespace kolvex
