// The main window's keys as an X server delivers them, under a window
// manager (the keys_on_x test runs this suite on Xvfb with openbox; on any
// other platform it skips): Ctrl+F4 closes the active child window,
// Ctrl+Tab activates the next one, Tab leaves a grid (it walks no cells)
// that the arrow keys move in, Space ticks a check box, and the interactive
// view's message in place of its grid leaves no row on the screen. The keys
// are pressed and released on the server (xdotool).
#include "calllist_fixture.h"
#include "common/on_screen.h"
#include "desktop/common/departments.h"
#include "desktop/directories/imenik.h"
#include "desktop/directories/lokali.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "platform/clock.h"
#include "shared/maindb.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kolvex::Form2;

// How long a state is waited for at most: a bound for a machine whose every
// core is busy, not a pace (each wait ends as soon as its state holds).
constexpr int kStateMs = 60000;

class OnX : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (ctest's keys_on_x_desktop runs these on one)";
        CallList::SetUp();
        g->show();
        ASSERT_TRUE(activate(g));
    }
    void TearDown() override {
        if (g) g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
        CallList::TearDown();
    }
    // Presses and releases keys on the X server, into the window that has
    // the focus there.
    static void press(const QString &keys) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0) << keys.toStdString();
    }
    // The window the manager has made active on the server, 0 for none.
    static WId activeOnServer() {
        QProcess p;
        p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        if (!p.waitForFinished(kStateMs) || p.exitCode() != 0) return 0;
        return WId(p.readAllStandardOutput().trimmed().toULongLong());
    }
    // Waits until w is the active window both for the program and on the
    // server (where the keys go), no other window of the program shown (a
    // progress window that a loaded manager maps late takes the focus);
    // the request is repeated while the manager has not followed it.
    static bool activate(QWidget *w) {
        QElapsedTimer asked;
        return QTest::qWaitFor([&] {
            const QWidgetList shown = QApplication::topLevelWidgets();
            const bool alone = std::none_of(shown.begin(), shown.end(), [&](QWidget *o) { return o != w && o->isVisible(); });
            if (alone && QApplication::activeWindow() == w && activeOnServer() == w->winId()) return true;
            if (!asked.isValid() || asked.hasExpired(1000)) {
                w->activateWindow();
                asked.start();
            }
            return false;
        }, kStateMs);
    }
    // Waits until w has the keyboard focus.
    static bool focus(QWidget *w) {
        w->setFocus();
        return QTest::qWaitFor([&] { return w->hasFocus(); }, kStateMs);
    }
    // Several keys in one go, each pressed and released on the server, as
    // fast as a person types them: the program reads them after the last.
    static void pressAll(const QStringList &keys) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0)
            << keys.join(' ').toStdString();
    }
    QWidget *activeChild() const {
        QMdiSubWindow *w = g->MdiArea->activeSubWindow();
        return w ? w->widget() : nullptr;
    }
};

TEST_F(OnX, CtrlTabActivatesTheNextChildAndCtrlF4ClosesTheActiveOne) {
    QPointer<Form2> first = all();
    QPointer<Form2> second = all();
    ASSERT_TRUE(first && second);
    QApplication::processEvents();
    ASSERT_EQ(activeChild(), second.data());
    ASSERT_TRUE(activate(g));
    ASSERT_TRUE(focus(second->DBGrid1));

    press("ctrl+Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeChild() == first.data(); }, kStateMs));
    press("ctrl+Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeChild() == second.data(); }, kStateMs));

    press("ctrl+F4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, kStateMs));
    ASSERT_TRUE(first);
    EXPECT_EQ(g->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeChild() == first.data(); }, kStateMs));
    // Closed as by its close box: the main window's commands follow.
    press("ctrl+F4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->MdiArea->subWindowList().isEmpty(); }, kStateMs));
    EXPECT_TRUE(g->meniDatotekaOtvori->isEnabled());
    EXPECT_TRUE(g->isVisible());
}

// A new row typed on a directory grid's new-row line, then (with F5 or
// without) Ctrl+Tab into an open call list: the row is written, which moves
// the file's data version, so the list reads again at its activation; the
// program lives on, the list active and the row stored.
TEST_F(OnX, CtrlTabFromADirectoryGridWhileARowIsTyped) {
    struct Case {
        const char *window;
        bool f5;
        QString number;
    };
    const Case cases[] = {
        {"Imenik", true, "5550123"}, {"Imenik", false, "5550124"},
        {"Lokali", true, "7771"},    {"Lokali", false, "7772"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.f5 ? " with F5 " : " without F5 ") + c.number.toStdString());
        QPointer<Form2> list = all();
        ASSERT_TRUE(list);
        const bool phoneBook = QLatin1String(c.window) == QLatin1String("Imenik");
        platform::DBGrid *grid = nullptr;
        if (phoneBook) {
            g->meniAlatiTelefonskiBroevi_Click();
            QApplication::processEvents();
            ASSERT_TRUE(kolvex::Imenik::Opened());
            grid = kolvex::Imenik::Opened()->DBGrid1;
        } else {
            g->meniAlatiLokali_Click();
            QApplication::processEvents();
            ASSERT_TRUE(kolvex::Lokali::Opened());
            grid = kolvex::Lokali::Opened()->DBGrid1;
        }
        QPointer<QWidget> directory = grid->parentWidget();
        ASSERT_EQ(activeChild(), directory.data());
        ASSERT_TRUE(activate(g));
        grid->setCurrentIndex(grid->model()->index(grid->boundModel()->records(), 0));
        ASSERT_TRUE(focus(grid));

        QStringList keys;
        for (QChar digit : c.number) keys << QString(digit);
        if (c.f5) keys << QStringLiteral("F5");
        keys << QStringLiteral("ctrl+Tab");
        pressAll(keys);

        EXPECT_TRUE(QTest::qWaitFor([&] { return list && activeChild() == list.data(); }, kStateMs));
        const QString stored = [&] {
            dao::Database db = phoneBook ? kvshared::OpenMainDatabase(true) : calls();
            dao::Recordset rs = db.OpenRecordset(phoneBook ? "SELECT Broj FROM Telefonski_imenik WHERE Broj = ?"
                                                           : "SELECT Lokal FROM Lokali WHERE Lokal = ?",
                                                 {c.number}, dao::dbOpenSnapshot);
            return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
        }();
        EXPECT_EQ(stored, c.number);
        // The list read again (its activation's re-read, once the key was
        // delivered) and stays the active child with its calls.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list && QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()); },
                                    kStateMs));
        ASSERT_TRUE(list);
        EXPECT_EQ(activeChild(), list.data());
        EXPECT_GT(list->DBGrid1->boundModel()->records(), 0);
        g->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
}

TEST_F(OnX, TabLeavesTheCallGridAndTheArrowsMoveInIt) {
    QPointer<Form2> f = all();
    ASSERT_TRUE(f);
    QApplication::processEvents();
    f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(0, 0));
    ASSERT_TRUE(activate(g));
    ASSERT_TRUE(focus(f->DBGrid1));
    press("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->DBGrid1->currentIndex().row() == 1; }, kStateMs));
    press("Right");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->DBGrid1->currentIndex().column() == 1; }, kStateMs));
    // Tab walks no cells: it goes on to the next control (the list holds
    // no other, so the focus comes round to the grid again).
    press("Tab");
    press("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->DBGrid1->currentIndex().row() == 2; }, kStateMs));
    EXPECT_EQ(f->DBGrid1->currentIndex().column(), 1);
}

TEST_F(OnX, SpaceTicksTheInteractiveViewsBoxesAndTabLeavesItsGrid) {
    using kolvex::Interaktiven_Pregled;
    g->meniPregledRazgovoriInteraktivno_Click();
    QApplication::processEvents();
    Interaktiven_Pregled *v = Interaktiven_Pregled::Opened();
    ASSERT_TRUE(v);
    ASSERT_TRUE(activate(g));
    QCheckBox *switches[] = {v->Check10, v->Check20, v->Check30};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        v->TabStrip1->setCurrentIndex(page - 1);
        QCheckBox *box = switches[page - 1];
        ASSERT_TRUE(focus(box));
        press("space");
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked(); }, kStateMs));
        EXPECT_FALSE(box->isDown());
    }
    ASSERT_TRUE(focus(v->Check[1]));
    press("space");
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->Check[1]->isChecked(); }, kStateMs));

    for (QCheckBox *box : switches) box->click(); // the pages off: every call of the node
    QTreeWidgetItem *extension = nullptr;
    for (QTreeWidgetItemIterator it(v->Drvo1); *it && !extension; ++it)
        if (kolvex::Nodes::KeyOf(*it) == "Lokali_101") extension = *it;
    ASSERT_TRUE(extension);
    v->Drvo1_NodeClick(extension);
    ASSERT_TRUE(v->DBGrid1->isVisible());
    ASSERT_TRUE(activate(g)); // the progress window of the display had the focus
    ASSERT_TRUE(focus(v->DBGrid1));
    press("Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v->DBGrid1->hasFocus(); }, kStateMs));
    EXPECT_TRUE(v->isAncestorOf(QApplication::focusWidget()));
}

// Ctrl+I, a department with calls shown by Enter, this month's period ticked
// by Space (the calls are of another month), Enter on the department again,
// then on another department: the screen shows the message alone where the
// grid was, none of the rows shown before.
TEST_F(OnX, TheInteractiveViewsMessageLeavesNoRowOnTheScreen) {
    using kolvex::Interaktiven_Pregled;
    platform::SetClock(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
    {
        dao::Database db = calls();
        db.Execute("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'Sales', 0), (2, 'Support', 0)");
    }
    press("ctrl+i");
    ASSERT_TRUE(QTest::qWaitFor([] { return Interaktiven_Pregled::Opened() != nullptr; }, kStateMs));
    QPointer<Interaktiven_Pregled> v = Interaktiven_Pregled::Opened();
    auto node = [&](const QString &key) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == key) return *it;
        return nullptr;
    };
    // The node chosen in the tree, then Enter, until the view shows what
    // `shown` tells (a display's progress window takes the focus from the
    // main window while it is shown).
    auto enterOn = [&](const QString &key, const std::function<bool()> &shown) {
        QTreeWidgetItem *n = node(key);
        ASSERT_TRUE(n) << key.toStdString();
        ASSERT_TRUE(activate(g));
        v->Drvo1->setCurrentItem(n);
        ASSERT_TRUE(focus(v->Drvo1));
        press("Return");
        ASSERT_TRUE(QTest::qWaitFor([&] { return v && v->Posleden_Jazol == key && !v->IsBusy() && shown(); }, kStateMs));
    };
    auto colours = [&] { return on_screen::ColoursIn(v->DBGrid1, v->Label_Poraka); };
    enterOn("Sektori_1", [&] { return v->DBGrid1->isVisible(); });
    EXPECT_EQ(v->DBGrid1->boundModel()->records(), 4);
    ASSERT_TRUE(activate(g));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colours() > 1; }, kStateMs)) << "the rows are not on the screen";

    ASSERT_TRUE(focus(v->Check10));
    press("space");
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Check10->isChecked(); }, kStateMs));
    for (const char *key : {"Sektori_1", "Sektori_2"}) {
        SCOPED_TRACE(key);
        enterOn(key, [&] { return v->Label_Poraka->text() == msg(503); });
        EXPECT_FALSE(v->DBGrid1->isVisible());
        ASSERT_TRUE(activate(g));
        EXPECT_TRUE(QTest::qWaitFor([&] { return colours() == 1; }, kStateMs)) << "rows left around the message";
    }
}

} // namespace
