// The main window's keys as an X server delivers them, under a window
// manager (the keys_on_x test runs this suite on Xvfb with openbox; on any
// other platform it skips): Ctrl+F4 closes the active child window,
// Ctrl+Tab activates the next one, Tab leaves a grid (it walks no cells)
// that the arrow keys move in, and Space ticks a check box. The keys are
// pressed and released on the server (xdotool).
#include "calllist_fixture.h"
#include "desktop/common/departments.h"
#include "desktop/interactive/interaktiven_pregled.h"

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

} // namespace
