// The main window: its load and caption, the menu rights per level, the
// child-window states, the status bar, the tool buttons, the Windows menu,
// exit and the splash window's hand-over.
#include "desktop/calls/commondialogopen.h"
#include "desktop/common/printout.h"
#include "desktop/shell/form7.h"
#include "desktop/shell/rights.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

using kolvex::ChildKind;
using kolvex::MDIForma;
using kolvex::PictureButton;
using shell_fixture::Shell;

namespace {

// A child window of the frame standing in for the windows that come with
// their own subsystems: it switches the main window's states on activation
// and on closing as its kind does, and counts its prints.
class TestChild : public QWidget, public kolvex::Printable {
    Q_OBJECT
    Q_INTERFACES(kolvex::Printable)
public:
    TestChild(MDIForma *g, ChildKind kind, const QString &title, QStringList stats = {})
        : g_(g), kind_(kind), stats_(std::move(stats)) {
        setWindowTitle(title);
        resize(200, 120);
        sub = g->AddChildWindow(this);
        connect(g->MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
            if (w == sub) g_->States.Activated(kind_, stats_, this);
        });
    }
    void Print() override { ++prints; }
    int prints = 0;
    QMdiSubWindow *sub;

protected:
    void closeEvent(QCloseEvent *e) override {
        g_->States.Closed(kind_);
        QWidget::closeEvent(e);
    }

private:
    MDIForma *g_;
    ChildKind kind_;
    QStringList stats_;
};

// A child with a printout, and one whose printout the program does not have
// yet: print is switched on for the first only.
class Printable : public QObject, public kolvex::Printable {
    Q_OBJECT
    Q_INTERFACES(kolvex::Printable)
public:
    void Print() override {}
};

class MainWindow : public Shell {
protected:
    MDIForma *open(short level) { return shell_fixture::ShowMainWindow(level); }
};

// The rights by item for levels 0 to 6: H hidden, D disabled, . as designed.
const std::map<QString, const char *> ExpectedRights = {
    {"meniDatotekaOtvori", "DDD...D"},
    {"meniDatotekaLinija", "HHH...H"},
    {"meniPregledRazgovoriInteraktivno", "HH....H"},
    {"meniPregledRecalculate", "HHHHH.H"},
    {"meniPregledPecati", "HH....H"},
    {"meniPregledLinija1", "HHH...H"},
    {"meniPregledExport", "HH....H"},
    {"meniPregledLinija2", "HH....H"},
    {"meniPregledPeriodi", "HHH...H"},
    {"meniAlati", "HH....H"},
    {"meniAlatiLozinka", "HHH...H"},
    {"meniAlatiLinija", "..H...."},
    {"meniAlatiBrisenje", "HHHHHHH"},
    {"meniAlatiLinija1", "HHHHHHH"},
    {"meniAlatiLimit", "HH....H"},
    {"meniAlatiLimitProverka", "HH....H"},
    {"meniAlatiLimitPromena", "HHH...H"},
    {"meniAlatiLinija2", "..H...."},
    {"meniAlatiLokali", "HHH...H"},
    {"meniAlatiTarifa", "HHH...H"},
    {"meniAlatiTelefonskiBroevi", "HHH...H"},
    {"meniAlatiKorisnickiKodovi", "HHH...H"},
    {"meniAlatiIzlezniLinii", "HHH...H"},
    {"meniAlatiLinija3", "..H...."},
    {"meniAlatiProgramskiKorisnici", "HHHHH.H"},
    {"meniAlatiLinija4", "..HHH.."},
    {"meniAlatiOpcii", "HHH...H"},
};
const char *const Untouched[] = {"meniDatoteka", "meniDatotekaIzlez", "meniPregled", "meniPregledRazgovori",
                                 "meniPregledLinija0", "meniPregledTrosoci", "meniPregledLinija", "meniPregledNajdi",
                                 "meniProzoriKaskada", "meniProzoriSosedno", "meniPomos", "meniPomosIndeks",
                                 "meniPomosLinija", "meniPomosZaprogramot"};

TEST_F(MainWindow, RightsPerLevel) {
    Printable printout;
    for (short level = 0; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        MDIForma *g = open(level);
        for (const auto &[item, letters] : ExpectedRights) {
            SCOPED_TRACE(item.toStdString());
            QAction *a = g->Item(item);
            ASSERT_TRUE(a);
            const char want = letters[level];
            EXPECT_EQ(a->isVisible(), want != 'H');
            if (item == "meniDatotekaOtvori") { EXPECT_EQ(a->isEnabled(), want == '.'); }
            EXPECT_EQ(kolvex::Allowed(item, level), want == '.');
        }
        for (const char *item : Untouched) EXPECT_TRUE(g->Item(item)->isVisible()) << item;
        // The tool buttons follow their commands.
        EXPECT_EQ(g->slikaOpen->isEnabled(), level >= 3 && level <= 5);
        EXPECT_FALSE(g->SlikaPrint->isEnabled());
        g->States.Activated(ChildKind::CallList, {"a", "b", "c", "d"}, &printout);
        EXPECT_EQ(g->SlikaPrint->isEnabled(), level >= 2 && level <= 5);
        EXPECT_EQ(g->meniPregledPecati->isEnabled(), level >= 2 && level <= 5);
        g->States.Closed(ChildKind::CallList);
        EXPECT_EQ(g->meniDatotekaOtvori->isEnabled(), level >= 3 && level <= 5);
        EXPECT_EQ(g->slikaOpen->isEnabled(), level >= 3 && level <= 5);
        delete g;
    }
    // The table names exactly the items above.
    EXPECT_EQ(kolvex::RightsItems().size(), qsizetype(ExpectedRights.size()));
}

TEST_F(MainWindow, MenusWithoutAnItemTheLevelMayUseAreHidden) {
    // The menus shown on the bar per level (the Windows menu waits for a
    // child). At level 2 the limit status is the one Tools item left; levels
    // outside 1 to 5 have level 1's menus.
    const std::pair<short, QStringList> shown[] = {
        {0, {"meniDatoteka", "meniPregled", "meniPomos"}},
        {1, {"meniDatoteka", "meniPregled", "meniPomos"}},
        {2, {"meniDatoteka", "meniPregled", "meniAlati", "meniPomos"}},
        {3, {"meniDatoteka", "meniPregled", "meniAlati", "meniPomos"}},
        {5, {"meniDatoteka", "meniPregled", "meniAlati", "meniPomos"}},
        {6, {"meniDatoteka", "meniPregled", "meniPomos"}},
        {-1, {"meniDatoteka", "meniPregled", "meniPomos"}},
    };
    for (const auto &[level, menus] : shown) {
        SCOPED_TRACE("level " + std::to_string(level));
        MDIForma *g = open(level);
        QStringList bar;
        for (QAction *a : g->menuBar()->actions())
            if (a->isVisible()) bar << a->objectName();
        EXPECT_EQ(bar, menus);
        // Every menu shown holds an item the level may use.
        for (QAction *a : g->menuBar()->actions()) {
            if (!a->isVisible()) continue;
            bool usable = false;
            for (QAction *item : a->menu<QMenu *>()->actions())
                usable = usable || (!item->isSeparator() && item->isVisible() && kolvex::Allowed(item->objectName(), level));
            EXPECT_TRUE(usable) << a->objectName().toStdString();
        }
        delete g;
    }
}

TEST_F(MainWindow, CommandsAskTheRightsThemselves) {
    // Level 1: the open command does nothing, whoever calls it (a shortcut,
    // the tool button, a child that enabled it): no dialog is shown.
    MDIForma *g = open(1);
    g->meniDatotekaOtvori->setEnabled(true);
    g->slikaOpen->setEnabled(true);
    g->meniDatotekaOtvori_Click();
    g->Slika_Click(g->slikaOpen);
    auto *child = new TestChild(g, ChildKind::CallList, "list"); // the frame owns it
    g->MdiArea->setActiveSubWindow(child->sub);
    g->meniPregledPecati->setEnabled(true);
    g->meniPregledPecati_Click();
    EXPECT_EQ(child->prints, 0);
    delete g;

    // Level 5: the open command shows the chooser and makes the link again,
    // also when the choice is cancelled.
    g = open(5);
    {
        dao::Database db = calls();
        kvshared::Izbrisi_Tabela_od_Baza(db, kvshared::LinkName);
    }
    ASSERT_FALSE(linkPresent());
    kolvex::InstallCallDatabaseChooser();
    platform::ScriptedResponder ui;
    ui.thenCancel();
    g->meniDatotekaOtvori_Click();
    EXPECT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(linkPresent());
}

TEST_F(MainWindow, LoadSetsCaptionMenusAndTheNoChildState) {
    MDIForma *g = open(5);
    EXPECT_TRUE(kolvex::state().Glavna_Forma_Vcitana);
    EXPECT_FALSE(kolvex::state().Prvo_Aktiviranje);
    EXPECT_EQ(g->windowTitle(), "Orvel Merudion - " + CallDatabase::calls);
    EXPECT_EQ(g->meniDatoteka->text(), msg(10));
    EXPECT_EQ(g->meniDatotekaOtvori->text(), msg(11));
    EXPECT_EQ(g->meniPregledExport->text(), msg(550));
    EXPECT_EQ(g->meniAlatiLimit->text(), msg(270));
    EXPECT_EQ(g->meniPomosZaprogramot->text(), msg(52));
    EXPECT_EQ(g->meniDatotekaOtvori->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(g->meniPomosIndeks->shortcut(), QKeySequence("F1"));
    EXPECT_TRUE(g->meniDatotekaLinija->isSeparator());
    // The menu bar holds only what the program has: commands whose windows
    // come later are not in it.
    QStringList bar;
    for (QAction *a : g->menuBar()->actions()) bar << a->objectName();
    EXPECT_EQ(bar, QStringList({"meniDatoteka", "meniPregled", "meniProzori", "meniAlati", "meniPomos"}));
    EXPECT_TRUE(g->VoMeni(g->meniAlatiOpcii));
    EXPECT_TRUE(g->VoMeni(g->meniPregledPeriodi));
    EXPECT_TRUE(g->VoMeni(g->meniDatotekaOtvori));
    EXPECT_TRUE(g->VoMeni(g->meniPregledPecati));
    EXPECT_TRUE(g->VoMeni(g->meniPregledRazgovori));
    EXPECT_TRUE(g->VoMeni(g->meniAlatiTarifa));
    EXPECT_TRUE(g->VoMeni(g->meniAlatiLimitProverka));
    EXPECT_TRUE(g->VoMeni(g->meniAlatiLimitPromena));
    EXPECT_TRUE(g->VoMeni(g->meniPregledRazgovoriInteraktivno));
    EXPECT_TRUE(g->slikaNew->isEnabled());
    // The no-child state.
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(g->Panel(i)->isEnabled()) << i;
    EXPECT_EQ(g->Panel(1)->text(), msg(74));
    EXPECT_EQ(g->Panel(2)->text(), msg(75));
    EXPECT_EQ(g->Panel(3)->text(), msg(76));
    EXPECT_EQ(g->Panel(4)->text(), msg(470));
    EXPECT_EQ(g->Panel(1)->toolTip(), "Dojdovni razgovori vo tekovniot pregled");
    EXPECT_EQ(g->Panel(4)->toolTip(), "Vkupno trosoci vo tekovniot pregled");
    EXPECT_FALSE(g->meniProzori->isVisible());
    for (QAction *a : {g->meniPregledNajdi, g->meniPregledPecati, g->meniPregledTrosoci, g->meniPregledRecalculate,
                       g->meniPregledExport})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // A later activation does nothing.
    g->Panel(1)->setText("x");
    g->MDIForm_Activate();
    EXPECT_EQ(g->Panel(1)->text(), "x");

    // Another call database chosen while the window is loaded shows in the caption.
    const QString other = pf.makeCallsDb("other.mdb");
    kolvex::InstallCallDatabaseChooser();
    platform::ScriptedResponder ui;
    ui.thenText(other);
    g->meniDatotekaOtvori_Click();
    EXPECT_EQ(g->windowTitle(), "Orvel Merudion - " + other);
}

// The expected states: for each member, what a row does (K keep, I on, O off).
struct Expected {
    ChildKind kind;
    const char *activation; // panels open print newF delF otvori prozori najdi pecati trosoci recalc export brisenje
    const char *closing;
};
const Expected ExpectedStates[] = {
    {ChildKind::CallList, "IKIOOOIIIIIIO", "OKOOOIOOOOOOI"},
    {ChildKind::InteractiveView, "IKIOOOIIIKKKO", "OKOOOIOOOOOOI"},
    {ChildKind::PhoneBook, "OKIOOOIOIOOOI", "KKKKKIOKKKKKK"},
    {ChildKind::Extensions, "OOIIIOIOIOOOI", "KIOOOIOKKKKKK"},
    {ChildKind::Grid, "OKOOOOIOOOOOI", "KKKKKIOKKKKKK"},
};

TEST_F(MainWindow, ChildStatesPerKindAtLevelsOneAndFive) {
    Printable printout;
    QObject withoutPrintout;
    for (short level : {1, 5})
    for (const QObject *child : std::initializer_list<const QObject *>{&printout, &withoutPrintout}) {
        MDIForma *g = open(level);
        auto members = [g] {
            return std::vector<std::pair<const char *, QObject *>>{
                {"panels", g->Panel(1)}, {"slikaOpen", g->slikaOpen}, {"SlikaPrint", g->SlikaPrint},
                {"SlikaNewFolder", g->SlikaNewFolder}, {"SlikaBrisiFolder", g->SlikaBrisiFolder},
                {"meniDatotekaOtvori", g->meniDatotekaOtvori}, {"meniProzori", g->meniProzori},
                {"meniPregledNajdi", g->meniPregledNajdi}, {"meniPregledPecati", g->meniPregledPecati},
                {"meniPregledTrosoci", g->meniPregledTrosoci}, {"meniPregledRecalculate", g->meniPregledRecalculate},
                {"meniPregledExport", g->meniPregledExport}, {"meniAlatiBrisenje", g->meniAlatiBrisenje}};
        };
        auto state = [](const char *name, QObject *o) {
            if (QString(name) == "meniProzori") return static_cast<QAction *>(o)->isVisible();
            if (auto *a = qobject_cast<QAction *>(o)) return a->isEnabled();
            return static_cast<QWidget *>(o)->isEnabled();
        };
        auto allowed = [level](const char *name) {
            const QString n(name);
            if (n == "slikaOpen") return kolvex::Allowed("meniDatotekaOtvori", level);
            if (n == "SlikaPrint") return kolvex::Allowed("meniPregledPecati", level);
            return kolvex::Allowed(n, level);
        };
        for (const Expected &e : ExpectedStates) {
            for (bool closing : {false, true}) {
                SCOPED_TRACE("level " + std::to_string(level) + " kind " + std::to_string(int(e.kind)) +
                             (closing ? " closing" : " activation") + (child == &printout ? "" : " without printout"));
                // From a known state: everything on, then the row.
                for (auto [name, o] : members()) {
                    if (auto *a = qobject_cast<QAction *>(o)) QString(name) == "meniProzori" ? a->setVisible(true) : a->setEnabled(true);
                    else static_cast<QWidget *>(o)->setEnabled(true);
                }
                if (closing) g->States.Closed(e.kind);
                else g->States.Activated(e.kind, {"s1", "s2", "s3", "s4"}, child);
                const char *row = closing ? e.closing : e.activation;
                int i = 0;
                for (auto [name, o] : members()) {
                    char want = row[i++];
                    // Print is switched on only for a child with a printout.
                    if (want == 'I' && child != &printout &&
                        (QString(name) == "SlikaPrint" || QString(name) == "meniPregledPecati"))
                        want = 'O';
                    const bool on = want == 'K' || (want == 'I' && (QString(name) == "panels" || QString(name) == "meniProzori" ||
                                                                    QString(name).startsWith("SlikaNew") ||
                                                                    QString(name).startsWith("SlikaBrisi") || allowed(name)));
                    // A hidden menu item reads as disabled.
                    auto *a = qobject_cast<QAction *>(o);
                    if (a && QString(name) != "meniProzori" && !kolvex::Allowed(name, level) &&
                        kolvex::MenuRight(name, level) == kolvex::Right::Hidden)
                        EXPECT_FALSE(state(name, o)) << name;
                    else
                        EXPECT_EQ(state(name, o), on) << name;
                }
                if (!closing && row[0] == 'I') { EXPECT_EQ(g->Panel(2)->text(), "s2"); }
                if (row[0] == 'O') { EXPECT_EQ(g->Panel(2)->text(), msg(75)); }
            }
        }
        delete g;
    }
}

TEST_F(MainWindow, ChildrenSwitchTheStatesAsTheyAreActivatedAndClosed) {
    MDIForma *g = open(3);
    g->resize(900, 700);
    auto *list = new TestChild(g, ChildKind::CallList, "Calls 1", {"10 out", "5 in", "15 calls", "42.50"});
    list->show();
    g->MdiArea->setActiveSubWindow(list->sub);
    EXPECT_TRUE(g->meniProzori->isVisible());
    EXPECT_EQ(g->Panel(4)->text(), "42.50");
    EXPECT_TRUE(g->Panel(4)->isEnabled());
    EXPECT_TRUE(g->SlikaPrint->isEnabled());
    EXPECT_FALSE(g->meniDatotekaOtvori->isEnabled());
    auto *grid = new TestChild(g, ChildKind::Grid, "Tariff zones");
    grid->show();
    g->MdiArea->setActiveSubWindow(grid->sub);
    EXPECT_FALSE(g->Panel(4)->isEnabled());
    EXPECT_FALSE(g->SlikaPrint->isEnabled());
    EXPECT_FALSE(g->meniPregledPecati->isEnabled());
    g->MdiArea->setActiveSubWindow(list->sub);
    EXPECT_EQ(g->Panel(1)->text(), "10 out");
    EXPECT_TRUE(g->meniPregledPecati->isEnabled());
    // Print and its tool button reach the active child as Printable.
    g->meniPregledPecati_Click();
    g->Slika_Click(g->SlikaPrint);
    EXPECT_EQ(list->prints, 2);

    // The Windows menu lists the children and activates the one chosen.
    QMenu *windows = g->meniProzori->menu<QMenu *>();
    emit windows->aboutToShow();
    QStringList titles;
    QAction *gridItem = nullptr;
    for (QAction *a : windows->actions())
        if (!a->isSeparator() && a != g->meniProzoriKaskada && a != g->meniProzoriSosedno) {
            titles << a->text();
            if (a->text().contains("Tariff")) gridItem = a;
        }
    EXPECT_EQ(titles, QStringList({"&1 Calls 1", "&2 Tariff zones"}));
    ASSERT_TRUE(gridItem);
    gridItem->trigger();
    EXPECT_EQ(g->MdiArea->activeSubWindow(), grid->sub);

    // Tile: one under another, each as wide as the frame.
    g->meniProzoriSosedno_Click();
    const int width = g->MdiArea->viewport()->width();
    EXPECT_EQ(list->sub->geometry().width(), width);
    EXPECT_EQ(grid->sub->geometry().width(), width);
    EXPECT_EQ(list->sub->geometry().left(), 0);
    EXPECT_NE(list->sub->geometry().top(), grid->sub->geometry().top());
    EXPECT_FALSE(list->sub->geometry().intersects(grid->sub->geometry()));
    g->meniProzoriKaskada_Click();
    EXPECT_TRUE(list->sub->geometry().intersects(grid->sub->geometry()));

    // Closing the call list gives the no-child state; the grid left open
    // then switches its own row on top of it when it is activated again.
    list->sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(g->Panel(1)->isEnabled());
    EXPECT_EQ(g->Panel(1)->text(), msg(74));
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
}

TEST_F(MainWindow, StatusBarLocksFollowTheKeys) {
    MDIForma *g = open(5);
    ASSERT_EQ(g->StatusBar1->findChildren<QLabel *>().size(), 7);
    EXPECT_EQ(g->Panel(5)->text(), "CAPS");
    EXPECT_EQ(g->Panel(6)->text(), "NUM");
    EXPECT_EQ(g->Panel(7)->text(), "INS");
    // Offscreen the display tells nothing: off until a press is seen.
    for (int i = 5; i <= 7; ++i) EXPECT_FALSE(g->Panel(i)->isEnabled()) << i;
    struct Case { Qt::Key key; int panel; } cases[] = {{Qt::Key_CapsLock, 5}, {Qt::Key_NumLock, 6}, {Qt::Key_Insert, 7}};
    for (const Case &c : cases) {
        QTest::keyClick(g->MdiArea, c.key);
        EXPECT_TRUE(g->Panel(c.panel)->isEnabled()) << c.panel;
        QTest::keyClick(g->MdiArea, c.key);
        EXPECT_FALSE(g->Panel(c.panel)->isEnabled()) << c.panel;
    }
    // Other keys change nothing; a key passed up through parents counts once.
    QTest::keyClick(g->Panel(1), Qt::Key_A);
    QTest::keyClick(g->Panel(1), Qt::Key_Insert);
    EXPECT_TRUE(g->Panel(7)->isEnabled());
    EXPECT_FALSE(g->Panel(5)->isEnabled());
}

TEST_F(MainWindow, PictureButtonStates) {
    MDIForma *g = open(5);
    using L = PictureButton::Look;
    PictureButton *b = g->SlikaPrint;
    const int w = b->WidthTw(), h = b->HeightTw();
    struct Step { const char *what; std::function<void()> act; L print, open; };
    const Step steps[] = {
        {"move over print", [&] { g->Slika_MouseMove(b, 0, 0, 30, 30); }, L::Raised, L::Normal},
        {"move onto open", [&] { g->Slika_MouseMove(g->slikaOpen, 0, 0, 30, 30); }, L::Normal, L::Raised},
        {"strip background", [&] { g->Picture1_MouseMove(); }, L::Normal, L::Normal},
        {"left down", [&] { g->Slika_MouseDown(b); }, L::Pressed, L::Normal},
        {"left drag inside", [&] { g->Slika_MouseMove(b, 1, 0, 30, 30); }, L::Pressed, L::Normal},
        {"left drag off", [&] { g->Slika_MouseMove(b, 1, 0, w + 15, 30); }, L::Raised, L::Normal},
        {"X = 0 is outside", [&] { g->Slika_MouseMove(b, 1, 0, 0, 30); }, L::Raised, L::Normal},
        {"Y = 0 is inside", [&] { g->Slika_MouseMove(b, 1, 0, 30, 0); }, L::Pressed, L::Normal},
        {"right edge inside", [&] { g->Slika_MouseMove(b, 1, 0, w, h); }, L::Pressed, L::Normal},
        {"Y < 0 outside", [&] { g->Slika_MouseMove(b, 1, 0, 30, -15); }, L::Raised, L::Normal},
        {"left and right held: raised", [&] { g->Slika_MouseMove(b, 3, 0, 30, 30); }, L::Raised, L::Normal},
        {"release", [&] { g->Slika_MouseUp(b); }, L::Normal, L::Normal},
        {"right down", [&] { g->Slika_MouseDown(b); }, L::Pressed, L::Normal},
        {"right drag: raised", [&] { g->Slika_MouseMove(b, 2, 0, 30, 30); }, L::Raised, L::Normal},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(b->look(), s.print) << s.what;
        EXPECT_EQ(g->slikaOpen->look(), s.open) << s.what;
    }
    // The three pictures of each button differ.
    for (PictureButton *p : g->Pictures()) {
        EXPECT_NE(p->Holder(L::Normal).toImage(), p->Holder(L::Raised).toImage()) << p->objectName().toStdString();
        EXPECT_NE(p->Holder(L::Raised).toImage(), p->Holder(L::Pressed).toImage());
    }
}

TEST_F(MainWindow, PictureButtonClicksWithTheMouse) {
    MDIForma *g = open(5);
    g->show();
    auto &list = *new TestChild(g, ChildKind::CallList, "list", {"1", "2", "3", "4"});
    list.show();
    g->MdiArea->setActiveSubWindow(list.sub);
    ASSERT_TRUE(g->SlikaPrint->isEnabled());
    QTest::mouseClick(g->SlikaPrint, Qt::LeftButton);
    EXPECT_EQ(list.prints, 1);
    EXPECT_EQ(g->SlikaPrint->look(), PictureButton::Normal);
    QTest::mouseClick(g->SlikaPrint, Qt::RightButton);
    EXPECT_EQ(list.prints, 2);
    // Released off the button: no command.
    QTest::mousePress(g->SlikaPrint, Qt::LeftButton);
    EXPECT_EQ(g->SlikaPrint->look(), PictureButton::Pressed);
    QTest::mouseRelease(g->SlikaPrint, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(list.prints, 2);
    EXPECT_EQ(g->SlikaPrint->look(), PictureButton::Normal);
    // A disabled button runs nothing.
    g->States.Activated(ChildKind::Grid);
    QTest::mouseClick(g->SlikaPrint, Qt::LeftButton);
    EXPECT_EQ(list.prints, 2);
}

TEST_F(MainWindow, AboutClosesOnAClickNotOnKeys) {
    kolvex::Form7 about;
    about.Form_Load();
    EXPECT_EQ(about.Label1->text(), msg(1) + '\n' + msg(2));
    EXPECT_EQ(about.Label3->text(), msg(4) + '\n' + msg(5) + '\n' + msg(6));
    EXPECT_EQ(about.Label4->text(), msg(7));
    EXPECT_EQ(about.Label4->font().family(), "MS Sans Serif");
    EXPECT_EQ(about.Label1->font().pointSize(), kvshared::state().Font_Golemina);
    about.open();
    QTest::keyClick(&about, Qt::Key_Escape);
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_TRUE(about.isVisible());
    QTest::mouseClick(about.Label2, Qt::RightButton);
    EXPECT_FALSE(about.isVisible());

    // The about command shows it modal and returns once it is clicked.
    MDIForma *g = open(1);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<kolvex::Form7 *>(QApplication::activeModalWidget());
        shown = f != nullptr;
        if (f) QTest::mouseClick(f->Image2, Qt::LeftButton);
    });
    g->meniPomosZaprogramot_Click();
    EXPECT_TRUE(shown);
}

TEST_F(MainWindow, ExitRemovesTheLinkAndEnds) {
    kvshared::Definiraj_Linkovi_kon_Tabeli();
    MDIForma *g = open(2);
    ASSERT_TRUE(linkPresent());
    EXPECT_THROW(g->meniDatotekaIzlez_Click(), platform::ProgramEnded);
    EXPECT_FALSE(linkPresent());
    // Already without a link: still ends normally.
    EXPECT_THROW(g->MDIForm_Unload(), platform::ProgramEnded);
}

TEST_F(MainWindow, SplashShowsTheMainWindowOnTheThirdTick) {
    kolvex::state().Nivo_na_Korisnik = 2;
    kolvex::state().Startuvanje_Zavrseno = true;
    kolvex::state().Prvo_Aktiviranje = true;
    kolvex::Form4 *splash = kolvex::Form4::ShowWindow();
    splash->Timer1->stop(); // the test ticks it
    splash->Timer1_Timer();
    splash->Timer1_Timer();
    EXPECT_FALSE(kolvex::state().Main);
    QPointer<kolvex::Form4> alive(splash);
    // The main window's load and first activation unload the splash inside
    // this tick, before the search form comes up; the search form's modal
    // loop may delete it there, and the tick survives that.
    shell_fixture::SearchForms searches([&](kolvex::Form3 *f) {
        ASSERT_TRUE(kolvex::state().Main);
        EXPECT_TRUE(kolvex::state().Main->isVisible());
        if (alive) {
            EXPECT_TRUE(alive->Unloaded());
            EXPECT_FALSE(alive->isVisible());
            EXPECT_FALSE(alive->Timer1->isActive());
        }
        f->Command2_Click();
    });
    splash->Timer1_Timer();
    EXPECT_EQ(searches.shown, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(kolvex::state().Splash);
}

TEST_F(MainWindow, SplashWithoutAFinishedStartEndsTheProgramOnTick181) {
    kolvex::Form4 *splash = kolvex::Form4::ShowWindow();
    splash->Timer1->stop();
    EXPECT_EQ(splash->Label2->text(), msg(3));
    for (int i = 1; i <= 180; ++i) {
        if (i == 11) kolvex::state().Startuvanje_Zavrseno = true; // too late
        splash->Timer1_Timer();
    }
    EXPECT_EQ(splash->Ticks(), 180);
    EXPECT_FALSE(kolvex::state().Main);
    EXPECT_THROW(splash->Timer1_Timer(), platform::ProgramEnded);
    // Losing activation before the main window was shown changes nothing.
    splash->Form_Deactivate();
    EXPECT_FALSE(splash->Unloaded());
}

} // namespace

#include "mainwindow_test.moc"
